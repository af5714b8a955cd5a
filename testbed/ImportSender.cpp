/*
 * Packs path and title pairs into one wide-character text and sends it by WM_COPYDATA, blocking
 * until the window answers or the bound runs out.
 */
#include "ImportSender.h"

namespace tb {

std::vector<wchar_t> ImportPayload(const std::vector<ImportPair>& pairs) {
    std::vector<wchar_t> text;
    for (const ImportPair& p : pairs) {
        // Only the path is scrambled: path "A" (0x41 ^ 0x16 = 0x57) with title "B" gives "W*B*"
        // and a terminator, 10 bytes in all.
        for (wchar_t c : p.path) text.push_back(static_cast<wchar_t>(c ^ kSenderScramble));
        text.push_back(L'*');
        text.insert(text.end(), p.title.begin(), p.title.end());
        text.push_back(L'*');
    }
    text.push_back(0);
    return text;
}

bool SendImportPairs(HWND window, const std::vector<ImportPair>& pairs, DWORD_PTR* answer, DWORD boundMs) {
    std::vector<wchar_t> payload = ImportPayload(pairs);
    COPYDATASTRUCT cds = {1, static_cast<DWORD>(payload.size() * sizeof(wchar_t)), payload.data()};
    DWORD_PTR result = 0;
    const bool sent = SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG,
                                          boundMs, &result) != 0;
    if (answer) *answer = result;
    return sent;
}

}  // namespace tb
