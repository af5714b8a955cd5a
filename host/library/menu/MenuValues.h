// The UI engine's side of a menu: the record stream as the engine's own
// values, kept in order, then handed to the page as one flat array.
#pragma once

#include <cstddef>
#include <vector>

#include "MenuRecords.h"
#include "UIEngineApi.h"

class MenuValues : public menu::iMenuSink {
public:
    MenuValues() = default;
    ~MenuValues() override;  // releases every value still held
    MenuValues(const MenuValues&) = delete;
    MenuValues& operator=(const MenuValues&) = delete;

    void Int(int32_t value) override;
    void Bool(bool value) override;
    void Text(const wchar_t* text) override;
    void Placeholder() override;

    // One array of every value in order (an empty array when there is none);
    // the values held here are released. The array is the caller's.
    UIValue TakeArray();
    void Clear();
    size_t size() const { return values_.size(); }

private:
    // A value that cannot be kept (out of memory) is released before the
    // exception leaves.
    void Append(UIValue value);

    std::vector<UIValue> values_;
};
