// The small HTML subset the stand-in reads, and its CSS selector subset.
#include <cctype>
#include <cstring>

#include "MemoryState.h"

namespace mem {

namespace {

// Elements that take no content: the parser doesn't look for a closing tag after them. The list is
// in lower case because tags are lowered before the comparison.
const char* const kVoidTags[] = {"meta", "link", "br", "img", "input", "hr", "base", "col", "source"};

bool IsVoid(const std::string& tag) {
    for (const char* t : kVoidTags)
        if (tag == t) return true;
    return false;
}

std::string Lower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which bytes above 127 can
    // be when char is signed.
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// Works in one pass and doesn't read its own output again, so an escaped ampersand followed by
// "lt;" yields those literal characters and not a less-than sign. Unknown entities stay as
// written.
std::string Unescape(const std::string& s) {
    static const struct { const char* name; char c; } kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool done = false;
        if (s[i] == '&')
            for (auto& e : kEntities)
                if (s.compare(i, strlen(e.name), e.name) == 0) {
                    out += e.c;
                    i += strlen(e.name);
                    done = true;
                    break;
                }
        if (!done) out += s[i++];
    }
    return out;
}

// Whitespace runs become one space; the ends are trimmed.
std::string Collapse(const std::string& s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (isspace(static_cast<unsigned char>(c))) {
            // A space is only noted here and written once another character follows, so a trailing
            // run vanishes. A leading run is dropped because the output is still empty.
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// A recursive descent parser whose methods all advance the one position `i`. It keeps a reference
// to the markup, which must outlive it, and `references` may be null when the caller doesn't want
// the list.
struct Parser {
    const std::string& s;
    size_t i = 0;
    std::vector<std::string>* references;

    bool At(const char* text) const { return s.compare(i, strlen(text), text) == 0; }
    void SkipSpace() {
        while (i < s.size() && isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    // Returns an empty string without moving when no name character is next, which callers use to
    // detect broken syntax.
    std::string Name() {
        const size_t start = i;
        while (i < s.size() && (isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == '_' || s[i] == ':'))
            ++i;
        return s.substr(start, i - start);
    }

    // Reads "<tag attrs>" after the "<"; false on a broken tag.
    bool OpenTag(Element*& e, bool& selfClosed) {
        const std::string tag = Lower(Name());
        if (tag.empty()) return false;
        // Set before the attributes are read, so that after a failure the caller can still put the
        // element into the tree, where it is freed with the rest.
        e = NewElement(tag);
        selfClosed = false;
        for (;;) {
            SkipSpace();
            if (i >= s.size()) return false;
            // This is the one place where a slash is accepted between attributes. Elsewhere Name
            // returns nothing and the tag is rejected.
            if (At("/>")) {
                i += 2;
                selfClosed = true;
                return true;
            }
            if (s[i] == '>') {
                ++i;
                return true;
            }
            const std::string name = Lower(Name());
            if (name.empty()) return false;
            SkipSpace();
            // Stays empty for an attribute without an equals sign, so a bare "disabled" is present
            // with an empty value.
            std::string value;
            if (i < s.size() && s[i] == '=') {
                ++i;
                SkipSpace();
                if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                    const char quote = s[i++];
                    const size_t end = s.find(quote, i);
                    if (end == std::string::npos) return false;
                    value = s.substr(i, end - i);
                    i = end + 1;
                } else {
                    // An unquoted value runs to white space or the closing bracket and takes a
                    // slash with it: in a tag ending in "a=b/" the value is "b/" and the tag
                    // doesn't count as self-closed.
                    const size_t start = i;
                    while (i < s.size() && !isspace(static_cast<unsigned char>(s[i])) && s[i] != '>') ++i;
                    value = s.substr(start, i - start);
                }
            }
            // Entities are decoded after the value's end has been found, so an escaped quote
            // inside a quoted value doesn't cut it short.
            const std::wstring wide = Widen(Unescape(value));
            SetAttribute(e, name, wide.c_str());
            // Collects the addresses a page loads, in document order and with duplicates kept.
            if (references && ((tag == "link" && name == "href") || ((tag == "script" || tag == "img") && name == "src")))
                references->push_back(Unescape(value));
        }
    }

    // Children of `parent` up to its closing tag (or the end at the top).
    bool Content(Element* parent) {
        // Gathers the element's own text from between its children into one string. With "a "
        // before a child and " c" after it, the result is "a c"; the child's position in the text
        // is not kept.
        std::string text;
        while (i < s.size()) {
            // Must be tested before the general declaration case below, which stops at the first
            // closing bracket and would end a comment too early if its text contains one.
            if (At("<!--")) {
                const size_t end = s.find("-->", i);
                if (end == std::string::npos) return false;
                i = end + 3;
            } else if (At("<!") || At("<?")) {
                const size_t end = s.find('>', i);
                if (end == std::string::npos) return false;
                i = end + 1;
            } else if (At("</")) {
                i += 2;
                const std::string tag = Lower(Name());
                const size_t end = s.find('>', i);
                if (end == std::string::npos) return false;
                i = end + 1;
                // A closing tag has to match the element being read; there is no recovery as in a
                // browser. At the top level the parent is "#top", which Name can't produce, so a
                // stray closing tag fails the parse.
                if (tag != parent->tag) return false;
                break;
            } else if (s[i] == '<') {
                ++i;
                Element* e = nullptr;
                bool selfClosed = false;
                const bool ok = OpenTag(e, selfClosed);
                // Inserted even when the tag was broken, so that the tree owns the element and
                // releasing the top frees it.
                if (e) Insert(e, parent, kUIAppend);
                if (!ok) return false;
                if (selfClosed || IsVoid(e->tag)) continue;
                // Script and style bodies are taken raw up to their closing tag, without decoding
                // or collapsing, so a less-than sign in a script doesn't start an element.
                if (e->tag == "script" || e->tag == "style") {
                    const std::string close = "</" + e->tag;
                    const size_t end = s.find(close, i);
                    if (end == std::string::npos) return false;
                    e->text = Widen(s.substr(i, end - i));
                    i = s.find('>', end);
                    if (i == std::string::npos) return false;
                    ++i;
                    continue;
                }
                if (!Content(e)) return false;
            } else {
                text += s[i++];
            }
        }
        // Entities are decoded before white space is collapsed, so a non-breaking space, decoded
        // to a plain one, merges with its neighbours.
        parent->text = Widen(Collapse(Unescape(text)));
        return true;
    }
};

// One compound selector: tag, #id, .class, [attr] and [attr=value].
struct Compound {
    // An empty tag or id sets no condition on the element.
    std::string tag, id;
    std::vector<std::string> classes;
    std::vector<std::pair<std::string, std::string>> attributes;  // value "\x01": presence only
    bool child = false;  // joined to the one before by ">"
};

// Splits the selector into compounds from left to right. "div > p.note" gives a tag "div", then a
// tag "p" with the class "note" and `child` set. Commas, pseudo-classes and other combinators
// return false.
bool ParseSelector(const std::string& text, std::vector<Compound>& out) {
    size_t i = 0;
    bool child = false;
    auto name = [&]() {
        const size_t start = i;
        while (i < text.size() && (isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-' || text[i] == '_'))
            ++i;
        return text.substr(start, i - start);
    };
    while (i < text.size()) {
        if (isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        if (text[i] == '>') {
            child = true;
            ++i;
            continue;
        }
        Compound c;
        c.child = child;
        child = false;
        bool star = false;
        if (text[i] == '*') {
            star = true;
            ++i;
        }
        c.tag = Lower(name());
        while (i < text.size() && !isspace(static_cast<unsigned char>(text[i])) && text[i] != '>') {
            const char k = text[i++];
            if (k == '#') {
                c.id = name();
                if (c.id.empty()) return false;
            } else if (k == '.') {
                c.classes.push_back(name());
                if (c.classes.back().empty()) return false;
            } else if (k == '[') {
                const std::string attribute = Lower(name());
                if (attribute.empty()) return false;
                // The marker differs from an empty string because [name=""] asks for an empty
                // value, while [name] accepts whatever value is there.
                std::string value = "\x01";
                if (i < text.size() && text[i] == '=') {
                    ++i;
                    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                        const char quote = text[i++];
                        const size_t end = text.find(quote, i);
                        if (end == std::string::npos) return false;
                        value = text.substr(i, end - i);
                        i = end + 1;
                    } else {
                        const size_t start = i;
                        while (i < text.size() && text[i] != ']') ++i;
                        value = text.substr(start, i - start);
                    }
                }
                if (i >= text.size() || text[i] != ']') return false;
                ++i;
                c.attributes.emplace_back(attribute, value);
            } else {
                return false;
            }
        }
        // A compound without conditions is valid just when it was written as a star.
        if (c.tag.empty() && c.id.empty() && c.classes.empty() && c.attributes.empty() && !star)
            return false;
        out.push_back(c);
    }
    // Refuses an empty selector and one that starts with ">", which has nothing on its left to
    // relate to.
    return !out.empty() && !out.front().child;
}

bool HasClass(const Element* e, const std::string& name) {
    const std::wstring* list = FindAttribute(e, "class");
    if (!list) return false;
    // The padding makes the search match whole names: " big " is not found in " bigger ", but is
    // found in " red big ".
    const std::string classes = " " + Narrow(*list) + " ";
    return classes.find(" " + name + " ") != std::string::npos;
}

bool MatchOne(const Element* e, const Compound& c) {
    if (!c.tag.empty() && e->tag != c.tag) return false;
    if (!c.id.empty()) {
        const std::wstring* id = FindAttribute(e, "id");
        if (!id || Narrow(*id) != c.id) return false;
    }
    for (auto& k : c.classes)
        if (!HasClass(e, k)) return false;
    for (auto& a : c.attributes) {
        const std::wstring* v = FindAttribute(e, a.first);
        if (!v) return false;
        if (a.second != "\x01" && Narrow(*v) != a.second) return false;
    }
    return true;
}

// Matches the chain ending at compound `k` against `e`, its ancestors below `root`.
bool MatchChain(const Element* e, const std::vector<Compound>& chain, int k, const Element* root) {
    // Works from right to left: the element itself must fit the last compound before its ancestors
    // are tried for the earlier ones.
    if (!MatchOne(e, chain[k])) return false;
    if (k == 0) return true;
    for (const Element* a = e->parent; a && a != root; a = a->parent) {
        // For a descendant each ancestor is tried, not just the nearest fit, because a nearer one
        // may fail further left in the chain. After ">" the loop stops at the parent.
        if (MatchChain(a, chain, k - 1, root)) return true;
        if (chain[k].child) return false;
    }
    return false;
}

// Visits each element before its children, which gives document order. The root itself is not
// tested, and the collected pointers carry no reference.
void Walk(Element* e, const std::vector<Compound>& chain, Element* root, std::vector<Element*>& out) {
    for (Element* c : e->children) {
        if (MatchChain(c, chain, static_cast<int>(chain.size()) - 1, root)) out.push_back(c);
        Walk(c, chain, root, out);
    }
}

}  // namespace

Element* ParseMarkup(const std::string& markup, std::vector<std::string>* references) {
    // A holder for the top level; the first element found is the result.
    Element* top = NewElement("#top");
    Hold(top);
    Parser p{markup, 0, references};
    const bool ok = p.Content(top);
    Element* result = nullptr;
    // The first top-level element becomes the result; further ones are freed with the holder. A
    // failed parse or markup without elements gives null, though `references` may already have
    // entries.
    if (ok && !top->children.empty()) {
        result = top->children.front();
        // Without this reference Detach would free the element, as it then has neither parent nor
        // document. The reference passes to the caller, who must release it.
        Hold(result);
        Detach(result);
    }
    Release(top);
    return result;
}

bool Select(Element* root, const std::string& selector, std::vector<Element*>& out) {
    std::vector<Compound> chain;
    if (!ParseSelector(selector, chain)) return false;
    Walk(root, chain, root, out);
    return true;
}

// Writes the element's text before its children, so mixed content comes out regrouped. Nothing is
// escaped, and elements without content get a closing tag too, so this is a readable dump rather
// than input to parse again.
std::string RenderElement(const Element* e) {
    std::string out = "<" + e->tag;
    for (auto& a : e->attributes) out += " " + a.first + "=\"" + Narrow(a.second) + "\"";
    out += ">";
    out += Narrow(e->text);
    for (const Element* c : e->children) out += RenderElement(c);
    return out + "</" + e->tag + ">";
}

}  // namespace mem
