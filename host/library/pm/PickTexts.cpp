#include "PickTexts.h"

#include "PickRequest.h"
#include "TextTables.h"

namespace pm {

namespace {

constexpr const wchar_t* kSection = L"S";

struct Text {
    const wchar_t* key;
    const wchar_t* fallback;
};

constexpr Text kTitles[] = {
    {L"Pk_TitleItems", L"Add to the playlist"},
    {L"Pk_TitleTree", L"Add folders to the tree"},
    {L"Pk_TitleFolder", L"New folder playlist"},
    {L"Pk_TitleZip", L"New zipped folder playlist"},
};
constexpr Text kAdd = {L"Pk_Add", L"Add"};
constexpr Text kCancel = {L"Pk_Cancel", L"Cancel"};
constexpr Text kFilters[picker::kFilterCount] = {
    {L"Pk_Videos", L"Videos"},
    {L"Pk_Pictures", L"Pictures"},
    {L"Pk_Audio", L"Audio"},
    {L"Pk_Zips", L"Zipped folders"},
    {L"Pk_All", L"All files"},
};

const wchar_t* Lookup(const Text& t) {
    const wchar_t* text = LookupText(kSection, t.key);
    return text ? text : t.fallback;
}

}  // namespace

void FillPickTexts(PickRequest* request, PickPurpose purpose) {
    request->title = Lookup(kTitles[static_cast<int>(purpose)]);
    request->buttonText = Lookup(kAdd);
    request->cancelText = Lookup(kCancel);
    for (int i = 0; i < picker::kFilterCount; ++i) request->filterNames[i] = Lookup(kFilters[i]);
}

}  // namespace pm
