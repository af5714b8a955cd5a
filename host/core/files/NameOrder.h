// The order of names in the folder walks: the user's default locale with
// linguistic case folding (CompareStringEx), ties kept in listing order.
#pragma once

#include <string>
#include <vector>

namespace nameorder {

// True when a sorts before b.
bool Less(const std::wstring& a, const std::wstring& b);

// Sorts `items` by `name(item)` ascending; items with equal names keep
// the order they came in.
template <class T, class Name>
void Sort(std::vector<T>& items, Name name);

}  // namespace nameorder

#include <algorithm>

template <class T, class Name>
void nameorder::Sort(std::vector<T>& items, Name name) {
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return Less(name(a), name(b)); });
}
