// What the overlays show, apart from how they draw it: the message text a
// layer status asks for, the texts' keys in the caller's text tables, and
// captions that carry a number.
#pragma once

#include <cstddef>
#include <cstdint>

namespace overlay {

// Section and keys of the overlays' texts in the caller's text tables.
constexpr wchar_t kSection[] = L"S";
constexpr wchar_t kKeyUrlMissing[] = L"Ov_UrlMissing";      // a link that gives nothing to play
constexpr wchar_t kKeyFileMissing[] = L"Ov_FileMissing";    // a local file missing or empty
constexpr wchar_t kKeyFailureC[] = L"Ov_CannotDecode";      // status 0x80040841
constexpr wchar_t kKeyFailureD[] = L"Ov_CannotOpen";        // status 0x80040842
constexpr wchar_t kKeyNoItem[] = L"Ov_NoItems";             // the playlist has no item
constexpr wchar_t kKeyLoading[] = L"Ov_Loading";            // loading caption without progress
constexpr wchar_t kKeyLoadingProgress[] = L"Ov_LoadingProgress";  // ... with the progress value

// Shown when the tables hold no text for a status (at most 63 characters).
constexpr wchar_t kFallbackText[] = L"This item cannot be shown";
// The loading caption when the tables hold none.
constexpr wchar_t kFallbackLoading[] = L"Loading";

// Longest text an overlay shows (the player's failure text is 512 units).
constexpr int kTextChars = 512;
// Longest caption with a number.
constexpr int kCaptionChars = 260;

enum class MessageText { kKeep, kUrlMissing, kFileMissing, kPlayerText, kFailureC, kFailureD, kNoItem };

// The message text for a layer status; kKeep for a status the overlay does
// not know (the text it shows stays as it was).
MessageText TextForStatus(int32_t status, uint8_t sourceForm);
// The table key of a text; null for kKeep and kPlayerText.
const wchar_t* KeyOf(MessageText text);

// True when `text` holds exactly one integer conversion (%d or %i, with
// optional flags and width) and no other '%'.
bool IsSingleIntegerFormat(const wchar_t* text);
// `text` formatted with `number` when it is such a format, else the text, a
// space and the number; cut to fit `out`, always terminated.
void FormatWithNumber(wchar_t* out, size_t outChars, const wchar_t* text, int number);

}  // namespace overlay
