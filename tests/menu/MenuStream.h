// A menu's record stream as the tests see it: a sink that records every
// value, a reader of the UI engine's array, and a decoder that checks the
// stream record by record (kinds, ids, counts, value types, symbol versus
// string) and fails on anything the page could not read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MenuRecords.h"
#include "UIEngineApi.h"

namespace mt {

struct Token {
    enum Type { kInt, kBool, kText, kSymbol, kOther } type = kOther;
    int32_t number = 0;
    std::wstring text;
};

class RecordingSink : public menu::iMenuSink {
public:
    void Int(int32_t value) override { tokens.push_back({Token::kInt, value, {}}); }
    void Bool(bool value) override { tokens.push_back({Token::kBool, value ? 1 : 0, {}}); }
    void Text(const wchar_t* text) override { tokens.push_back({Token::kText, 0, text ? text : L""}); }
    void Placeholder() override { tokens.push_back({Token::kSymbol, 0, {}}); }
    std::vector<Token> tokens;
};

// The elements of an array value; false when it is no array.
bool ReadArray(const UIValue& array, std::vector<Token>* tokens);

struct Option {
    int32_t value = 0;
    std::wstring text;
};

struct Record {
    int32_t kind = 0;
    int32_t id = 0;               // row, box, list or control id; 50 for the check-box row
    int32_t boxId = 0;            // the check-box row's box
    std::wstring label;           // row or box label
    std::wstring text;            // value text (rows, the check-box row)
    bool placeholder = false;     // the row carries the placeholder symbol
    std::wstring symbol;          // its name, as the engine holds it
    std::wstring boxLabel;        // the check-box row's box label
    bool checked = false;
    int32_t count = 0;            // lists
    int32_t current = 0;
    std::vector<Option> options;
    int32_t value = 0;            // the mark's value, the turn-and-flip byte
};

// The records; on a malformed stream `error` says where, and the records
// decoded so far are returned.
std::vector<Record> Decode(const std::vector<Token>& tokens, std::string* error);

// Short names of the records in order: "R38" a row, "R32777" an inactive
// row, "C24" a check box, "L39" a list, "B47/50" the check-box row, "M" the
// mark, "T46" the turn-and-flip control.
std::vector<std::string> Shape(const std::vector<Record>& records);

}  // namespace mt
