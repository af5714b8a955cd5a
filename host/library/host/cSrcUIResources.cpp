// The UI host's archive entries, samples, texts and the manager's close.
#include <cwchar>
#include <string>

#include "EventRecorder.h"
#include "PageNames.h"
#include "TextTables.h"
#include "UIValues.h"
#include "cSrcUI.h"

// Asks archive281 before archive282, so an entry present in both comes from the first. The caller
// owns the returned buffer and releases it with FreeArchiveBuffer, as LoadSamples does; a miss
// gives null and size 0.
void* cSrcUI::GetArchiveData(uint32_t* size, const wchar_t* name) {
    uint32_t ignored = 0;
    if (!size) size = &ignored;
    *size = 0;
    char narrow[uihost::kMaxEntryNameBytes + 1];
    // A name that does not fit 259 bytes with its terminator is no entry.
    const int bytes = name ? WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof narrow, nullptr, nullptr) : 0;
    // The count includes the terminator, so an empty name gives 1 and is still looked up; 0 means
    // a null name or a failed conversion.
    if (bytes > 0) {
        for (const cResourceArchive* archive : {archive281, archive282}) {
            if (!archive) continue;
            if (void* data = archive->ReadEntry(narrow, size)) return data;
        }
    }
    LogEventFormatW(ActiveEventLog, logSource, 82, L" e- %.200ls", name ? name : L"");
    *size = 0;
    return nullptr;
}

void cSrcUI::LoadSamples() {
    LogEvent(logSource, 39, nullptr);
    if (shared) shared->uiWindow = hwnd;
    struct Entry {
        ArchiveBuffer& buffer;
        const wchar_t* name;
    } const entries[] = {{samplesText, L"smpls"}, {sampleBlobA, L"smplyv"}, {sampleBlobB, L"smplyl"}};
    for (const Entry& e : entries) {
        // Freeing the previous buffer first lets a repeated load replace the samples without
        // leaking them. A missing entry leaves null and size 0.
        FreeArchiveBuffer(e.buffer.data);
        e.buffer.data = GetArchiveData(&e.buffer.size, e.name);
    }
}

void cSrcUI::StopManager() {
    if (!pm) return;
    const bool ended = pm->Stop();
    LogEvent(10, 31, nullptr);
    pm->StopThumbnails();
    LogEvent(10, 32, nullptr);
    if (ended) {
        pm->Delete();
    } else {
        // Its thread runs on: the manager and the store it works on stay
        // (leaked) rather than being freed under it.
        LogEvent(logSource, uihost::kEventManagerLeft, nullptr);
        managerLeft_ = true;
    }
    pm = nullptr;
}

void cSrcUI::FreeSamples() {
    for (ArchiveBuffer* b : {&samplesText, &sampleBlobA, &sampleBlobB}) {
        FreeArchiveBuffer(b->data);
        *b = ArchiveBuffer();
    }
}

void cSrcUI::ClosePlaylistManager() {
    LogEvent(logSource, 43, nullptr);
    StopManager();
    // The samples go last because the manager received raw pointers to them in Start.
    FreeSamples();
    LogEvent(logSource, 44, nullptr);
}

namespace {
// A text the tables lack reaches a page function as an empty text.
const wchar_t* Text(const wchar_t* section, const wchar_t* key) {
    const wchar_t* text = LookupText(section, key);
    return text ? text : L"";
}
}  // namespace

// Element texts take the lookup result as it is, null included, while arguments of page functions
// pass through Text and become empty instead.
void cSrcUI::RefreshTexts() {
    if (!script) return;  // no page yet: BuildPage puts the tables in place
    for (const page::TextTarget& t : page::kFirstTexts)
        script->SetElementText(t.selector, LookupText(t.section, t.key));
    UIValue r = script->Call4(page::kControlTexts, uivalue::Text(Text(page::kSectionShared, page::kControlStop)),
                              uivalue::Text(Text(page::kSectionPage, page::kControlPause)),
                              uivalue::Text(Text(page::kSectionPage, page::kControlPrevious)),
                              uivalue::Text(Text(page::kSectionPage, page::kControlNext)));
    uivalue::Clear(r);
    for (const page::TextTarget& t : page::kMoreTexts)
        script->SetElementText(t.selector, LookupText(t.section, t.key));
    const wchar_t* t1 = Text(page::kSectionPage, page::kListEmpty);
    const wchar_t* t2 = Text(page::kSectionPage, page::kListHintShort);
    const wchar_t* t3 = Text(page::kSectionPage, page::kListHintLong);
    const wchar_t* t4 = Text(page::kSectionPage, page::kListShuffle);
    // Lengths are compared in the current language: 12 against 20 characters picks t3, and a tie
    // also picks t3 because the comparison is strict.
    const wchar_t* longer = wcslen(t2) > wcslen(t3) ? t2 : t3;
    r = script->Call3(page::kListTexts, uivalue::Text(t1), uivalue::Text(longer), uivalue::Text(t4));
    uivalue::Clear(r);
}
