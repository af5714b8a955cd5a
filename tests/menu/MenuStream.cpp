/*
 * Turns a menu's flat stream of values into records that tests can compare. ReadArray copies the
 * elements of an engine array into Tokens, the same form that RecordingSink produces, so Decode
 * can take either source. Decode walks the tokens with a Reader, which holds the position and
 * writes the first error into the caller's string. Once that string is filled, further reads give
 * empty values and the loop ends. Shape then reduces the decoded records to short names for
 * comparing their order.
 */
#include "MenuStream.h"

#include "UIEngineBinding.h"
#include "UIValues.h"

namespace mt {

// Appends to tokens without clearing them. If an element cannot be fetched it also returns false,
// and the elements read before it stay in the vector.
bool ReadArray(const UIValue& array, std::vector<Token>* tokens) {
    const UIEngineApi* api = GetUIEngineApi();
    int32_t count = 0;
    if (api->ValueElementCount(&array, &count) != kUIOk) return false;
    for (int32_t i = 0; i < count; ++i) {
        // A new holder for each element, destroyed at the end of the pass, so no element outlives
        // its turn.
        cUIValue element;
        if (api->ValueNthElement(&array, i, element.get()) != kUIOk) return false;
        uint32_t units = 0;
        Token t;
        switch (uivalue::TypeOf(element.value(), &units)) {
        case kUIInt: t.type = Token::kInt; break;
        case kUIBool: t.type = Token::kBool; break;
        // For a string, the units tell a symbol from plain text. Any other string kind becomes
        // kOther, which Decode rejects, yet its text is still read so that a failing test can show
        // it.
        case kUIString: t.type = units == kUIStringSymbol ? Token::kSymbol : units == kUIStringPlain ? Token::kText
                                                                                                   : Token::kOther;
            t.text = uivalue::ReadText(element.value());
            break;
        default: t.type = Token::kOther; break;
        }
        // Booleans are read as integers too; Reader::Bool later tests the number against zero.
        if (t.type == Token::kInt || t.type == Token::kBool) uivalue::ReadInt(element.value(), &t.number);
        tokens->push_back(t);
    }
    return true;
}

namespace {

// A cursor over tokens it does not own, so the vector and the error string must outlive it. The
// string is also the failure flag and has to be empty at the start.
class Reader {
public:
    Reader(const std::vector<Token>& tokens, std::string* error) : tokens_(tokens), error_(error) {}
    bool AtEnd() const { return at_ >= tokens_.size(); }
    bool Failed() const { return !error_->empty(); }

    int32_t Int(const char* what) { return Take(Token::kInt, what).number; }
    bool Bool(const char* what) { return Take(Token::kBool, what).number != 0; }
    std::wstring Text(const char* what) { return Take(Token::kText, what).text; }
    // A string or the placeholder symbol.
    std::wstring TextOrSymbol(const char* what, bool* symbol) {
        *symbol = !AtEnd() && tokens_[at_].type == Token::kSymbol;
        // Asking for text when the value is not a symbol lets Take report a number or a missing
        // value as an error.
        return Take(*symbol ? Token::kSymbol : Token::kText, what).text;
    }
    // Keeps the first error, since later ones only follow from it. The position is that of the
    // next unread value: a stream holding just the kind 9 reports value 1, because the kind has
    // already been read.
    void Fail(const std::string& why) {
        if (error_->empty()) *error_ = why + " at value " + std::to_string(at_);
    }

private:
    // Moves on only after a match. On failure it returns a shared empty token, so callers get 0,
    // false or an empty text and need no check of their own.
    const Token& Take(Token::Type type, const char* what) {
        static const Token none;
        if (Failed()) return none;
        if (AtEnd()) {
            Fail(std::string("stream ends before ") + what);
            return none;
        }
        const Token& t = tokens_[at_];
        if (t.type != type) {
            Fail(std::string("wrong type for ") + what);
            return none;
        }
        ++at_;
        return t;
    }

    const std::vector<Token>& tokens_;
    std::string* error_;
    size_t at_ = 0;
};

}  // namespace

std::vector<Record> Decode(const std::vector<Token>& tokens, std::string* error) {
    // Has to come before the first read, as an old message would make the Reader count as failed
    // at once.
    error->clear();
    Reader in(tokens, error);
    std::vector<Record> out;
    while (!in.AtEnd() && !in.Failed()) {
        Record r;
        r.kind = in.Int("a record kind");
        switch (r.kind) {
        case menu::MENU_ROW:
            r.id = in.Int("a row id");
            r.label = in.Text("a row label");
            r.text = in.TextOrSymbol("a row's value text", &r.placeholder);
            // The symbol's name was read into text. The swap moves it to symbol and leaves text
            // empty, so a placeholder cannot pass for a value text.
            if (r.placeholder) std::swap(r.symbol, r.text);
            break;
        case menu::MENU_CHECKBOX:
            r.id = in.Int("a box id");
            r.label = in.Text("a box label");
            r.checked = in.Bool("a box state");
            break;
        case menu::MENU_LIST:
            r.id = in.Int("a list id");
            r.count = in.Int("an option count");
            r.current = in.Int("a current value");
            // Checked before the options are read. A count of 65 or -1 sets the error, and the
            // loop below then does not run.
            if (r.count < 0 || r.count > 64) in.Fail("option count " + std::to_string(r.count));
            for (int32_t i = 0; i < r.count && !in.Failed(); ++i) {
                Option o;
                o.value = in.Int("an option value");
                o.text = in.Text("an option text");
                r.options.push_back(o);
            }
            break;
        case menu::MENU_CHECKBOX_ROW:
            r.boxId = in.Int("the box id");
            r.id = in.Int("the row id");
            r.label = in.Text("the row label");
            r.text = in.Text("the row text");
            r.boxLabel = in.Text("the box label");
            r.checked = in.Bool("the box state");
            if (r.boxId != menu::kCheckboxRowBoxId || r.id != menu::kCheckboxRowRowId) in.Fail("check-box row ids");
            break;
        case menu::MENU_MARK:
            r.value = in.Int("the mark's value");
            if (r.value != 0) in.Fail("mark value");
            break;
        case menu::MENU_TURN_FLIP:
            r.id = in.Int("the control id");
            r.value = in.Int("the turn-and-flip byte");
            if (r.id != menu::kTurnFlipId) in.Fail("turn-and-flip id");
            break;
        // Records carry no length, so the end of an unknown one cannot be found and decoding stops
        // here.
        default: in.Fail("record kind " + std::to_string(r.kind)); break;
        }
        // A record that failed halfway is dropped; the whole ones before it are still returned.
        if (!in.Failed()) out.push_back(r);
    }
    return out;
}

std::vector<std::string> Shape(const std::vector<Record>& records) {
    std::vector<std::string> out;
    for (const Record& r : records) {
        switch (r.kind) {
        case menu::MENU_ROW: out.push_back("R" + std::to_string(r.id)); break;
        case menu::MENU_CHECKBOX: out.push_back("C" + std::to_string(r.id)); break;
        case menu::MENU_LIST: out.push_back("L" + std::to_string(r.id)); break;
        case menu::MENU_CHECKBOX_ROW: out.push_back("B" + std::to_string(r.boxId) + "/" + std::to_string(r.id)); break;
        case menu::MENU_MARK: out.push_back("M"); break;
        case menu::MENU_TURN_FLIP: out.push_back("T" + std::to_string(r.id)); break;
        default: out.push_back("?"); break;
        }
    }
    return out;
}

}  // namespace mt
