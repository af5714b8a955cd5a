// cLibrary: the playlist list and its file, playlist headers in place, the
// counters, the sample texts, the demo playlists and the legacy import.
#include <windows.h>
#include <shlwapi.h>

#include <SimpleIni.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "FixedTexts.h"
#include "FileHelpers.h"
#include "InstallPaths.h"
#include "ItemPlaylistFile.h"
#include "MediaKind.h"
#include "PlaylistListFile.h"
#include "TextTables.h"
#include "YouTubePlaylistFile.h"
#include "cLibrary.h"
#include "cRecordFile.h"
#include "cStoreCore.h"

namespace {

// Keeps the playlist list in the shared block in step with the list file and with the playlist
// files in the library folder. Loading and scanning add entries that carry only a number;
// ValidatePlaylists then takes name and type from each file's header and drops entries without a
// usable one. A new playlist gets its number from a counter file, then an entry, then its file,
// and the dirty flag makes the next SavePlaylistList write the numbers out. The demo playlists and
// the legacy import take the same route through AddPlaylistEntry.
enum Event {
    kListLoadStart = 241, kListLoaded = 242, kListLoadFailed = 243,
    kListSaveStart = 244, kListSaved = 245, kListSaveFailed = 246,
    kDemoStart = 247, kDemoDone = 248,
};

// The two counters are separate files, so deleting the name counter leaves the playlist numbers
// alone.
constexpr const wchar_t* kPlaylistCounter = L"plg";
constexpr const wchar_t* kNameCounter = L"pln";
// A playlist file is named by this prefix and eight hexadecimal digits, with no extension: the
// scan reads opl0000001A as number 26.
constexpr const wchar_t* kPlaylistPrefix = L"opl";
// Must equal the length of kPlaylistPrefix: it is both the length compared and the offset at which
// the digits start.
constexpr int kPrefixChars = 3;
constexpr int kNumberDigits = 8;
// Tries before giving up on a counter that keeps naming taken numbers.
constexpr int kNumberTries = 4096;

// The order is the index into samples_: section YPL fills samples_[4], which CreateDemoPlaylists
// hands to the YouTube playlist.
constexpr const wchar_t* kSampleSections[cLibrary::kSampleCount] = {L"0", L"1", L"2", L"3", L"YPL"};

constexpr const wchar_t* kTextSection = fixed::kSampleTextSection;
constexpr const wchar_t* kDemoNameKey = L"Smpl_DemoPlaylist";
constexpr const wchar_t* kYtNameKey = L"Smpl_YtPlaylist";
constexpr const wchar_t* kDemoNameDefault = L"Demo";
constexpr const wchar_t* kYtNameDefault = L"YouTube";

// The legacy list: an INI file below LocalAppData, legacy files beside it.
constexpr const wchar_t* kLegacyFolder = L"Legacy";  // below the vendor folder
constexpr const wchar_t* kLegacyListName = L"lists.ini";
constexpr const wchar_t* kLegacySection = L"Lists";
constexpr const wchar_t* kLegacyCountKey = L"count";
constexpr const wchar_t* kLegacyExtension = L".kql";
// Searched for in the whole path and with exact case, so a legacy file below such a folder is not
// imported.
constexpr const wchar_t* kLegacySkipMarker = L"\\samples\\";
// Bounds the length table that is allocated from the file's own count: 65536 items need 65536 * 4
// = 262144 bytes.
constexpr uint32_t kLegacyMaxItems = 65536;
constexpr unsigned long kLegacyMaxLists = 10000;
constexpr uint32_t kLegacyMaxPathUnits = 32766;

// Packs the first character into the lowest byte, which is how four characters in a file look when
// read as a little-endian uint32_t: "KQL4" gives 0x344C514B. The array size of 5 admits only
// four-character literals with their terminator.
uint32_t Tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

// Exactly eight hexadecimal digits naming 1 to 0x7FFFFFFF; -1 otherwise.
int64_t ParseNumberDigits(const wchar_t* digits) {
    // Eight digits reach 0xFFFFFFFF, which a 32-bit signed value could not hold; in 64 bits it
    // stays positive and fails the range check.
    int64_t v = 0;
    for (int i = 0; i < kNumberDigits; ++i) {
        const wchar_t c = digits[i];
        int d;
        if (c >= L'0' && c <= L'9') d = c - L'0';
        else if ((c | 0x20) >= L'a' && (c | 0x20) <= L'f') d = (c | 0x20) - L'a' + 10;
        else return -1;
        v = v * 16 + d;
    }
    return listfile::ValidPlaylistNumber(v) ? v : -1;
}

}  // namespace

// The first record must be exactly one PlaylistHeader long. `version` is set as soon as the magic
// matches, so it can change although the call then fails; `out` is written only on success.
bool cLibrary::ReadPlaylistHeader(PlaylistHeader* out, int32_t number, uint32_t* version) {
    wchar_t path[kPathChars];
    if (!GetPlaylistFilePath(path, number)) return false;
    cRecordFile f;
    uint32_t head[2];
    PlaylistHeader h;
    if (!f.OpenRead(path) || !f.Read(head, sizeof head) || head[0] != rec::kMagic) return false;
    *version = head[1];
    if (!f.ReadRecordHeader() || f.recordLength != sizeof(PlaylistHeader) || !f.Read(&h, sizeof h)) return false;
    // The name comes from the file and may fill its array without a terminator, yet
    // ValidatePlaylists uses it as a C string.
    h.name[260] = 0;
    *out = h;
    return true;
}

// Rewrites only the start of an existing file: Create puts back magic and version, and the record
// has a fixed size, so what follows keeps its place. Pass the version that ReadPlaylistHeader
// gave, or the file is marked with another one. Nothing is written once the store has an error.
bool cLibrary::WritePlaylistHeader(const PlaylistHeader& header, int32_t number, uint32_t version) {
    wchar_t path[kPathChars];
    if (!GetPlaylistFilePath(path, number) || shared_->storeError) return false;
    cRecordFile f(version);
    return f.Create(path, cRecordFile::kOpenExisting) && f.WriteRecordHeader(sizeof(PlaylistHeader)) &&
           f.Write(&header, sizeof header);
}

// Takes over the string index `name`: it ends up in the entry, or is freed here when no item can
// be allocated, so callers must not free it. Failure is not returned; LoadPlaylistList sees it
// from the count.
void cLibrary::AppendPlaylistEntry(int32_t number, int32_t name, int32_t type) {
    int32_t index;
    StoreItem* r = store_->AllocItem(&index);
    if (index < 0) {
        if (name >= 0) store_->FreeString(name);
        return;
    }
    r->id = number;
    r->text = name;
    // For a playlist entry text2 holds the PLT_ type and not a string index, so it must never be
    // passed to FreeString.
    r->text2 = type;
    store_->ListAppend(&shared_->playlistList, r, index);
}

// All or nothing: a file that cannot be read or parsed, or an entry that does not fit the store,
// leaves the list empty. The entries have no name and type 0 until ValidatePlaylists has run.
bool cLibrary::LoadPlaylistList() {
    LogEvent(kLogSource, kListLoadStart, nullptr);
    ClearPlaylistList();
    std::vector<uint8_t> bytes;
    std::vector<int32_t> numbers;
    bool read = ioEnabled_ && cRecordFile::ReadAll(listFile_, bytes) &&
                listfile::Parse(bytes.data(), bytes.size(), numbers);
    for (size_t i = 0; read && i < numbers.size(); ++i) {
        const int32_t before = shared_->playlistList.count;
        AppendPlaylistEntry(numbers[i], store::kNone, 0);
        // The count must grow by one for each number. With 3 entries and a full store it stays at
        // 3, which ends the loop and discards the list.
        read = shared_->playlistList.count == before + 1;
    }
    if (!read) ClearPlaylistList();
    LogEvent(kLogSource, read ? kListLoaded : kListLoadFailed, nullptr);
    return read;
}

bool cLibrary::SavePlaylistList() {
    if (!shared_->playlistListDirty) return true;
    if (shared_->storeError) return false;  // the flag stays set
    LogEvent(kLogSource, kListSaveStart, nullptr);
    std::vector<int32_t> numbers;
    const StoreList& list = shared_->playlistList;
    bool complete = true;
    int32_t i = list.first;
    for (int32_t n = 0; n < list.count; ++n) {
        // A chain that ends before its count fails the save, so the file never loses entries that
        // way: with a count of 5 and three linked items, the fourth pass stops here.
        if (i < 0) { complete = false; break; }
        const StoreItem* r = store_->GetItem(i);
        numbers.push_back(r->id);
        i = r->next;
    }
    const bool written = complete && WriteWholeFile(listFile_, listfile::Build(numbers));
    // Cleared only after a complete write, so a failed save is tried again on the next call.
    if (written) shared_->playlistListDirty = 0;
    LogEvent(kLogSource, written ? kListSaved : kListSaveFailed, nullptr);
    return written;
}

void cLibrary::ClearPlaylistList() {
    StoreList* list = &shared_->playlistList;
    int32_t index = list->first;
    // Bounded by the count as well as by the end of the chain, so a chain that loops cannot keep
    // this running.
    for (int32_t n = list->count; index >= 0 && n > 0; --n) {
        const StoreItem* r = store_->GetItem(index);
        if (r->text >= 0) store_->FreeString(r->text);
        // The item must not be read once freed, so the walk goes on with the index that FreeItem
        // returns.
        index = store_->FreeItem(index);
    }
    *list = {store::kNone, store::kNone, 0};
}

// Adds the playlist files that the list does not name yet. The dirty flag is left as it is, so a
// scan alone causes no save.
void cLibrary::ScanPlaylistFiles() {
    if (!ioEnabled_) return;
    wchar_t pattern[kPathChars];
    CopyTruncated(pattern, libraryFolder_, kPathChars - 1);
    if (!PathAppendW(pattern, L"*.*")) return;
    WIN32_FIND_DATAW fd;
    UniqueFind find(FindFirstFileW(pattern, &fd));
    if (!find) return;
    do {
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY)) continue;
        // Exactly 3 + 8 = 11 characters; this also guarantees ParseNumberDigits its eight
        // characters behind the prefix.
        if (wcslen(fd.cFileName) != kPrefixChars + kNumberDigits) continue;
        if (_wcsnicmp(fd.cFileName, kPlaylistPrefix, kPrefixChars) != 0) continue;
        const int64_t number = ParseNumberDigits(fd.cFileName + kPrefixChars);
        // A valid number is at most 0x7FFFFFFF, so the cast loses nothing. Listed numbers are
        // skipped, which keeps a scan after a load from adding duplicates.
        if (number < 0 || FindPlaylistEntry(static_cast<int32_t>(number), nullptr)) continue;
        AppendPlaylistEntry(static_cast<int32_t>(number), store::kNone, 0);
    } while (FindNextFileW(find.get(), &fd));
}

// Gives the entries their name and type from the files. A file that cannot be opened counts like a
// missing one: the entry goes, while the file is not touched.
void cLibrary::ValidatePlaylists() {
    // Runs from the end because removal shifts the later positions: dropping position 4 leaves 3
    // to 0, still to be visited, where they were.
    for (int pos = shared_->playlistList.count - 1; pos >= 0; --pos) {
        int32_t index;
        StoreItem* e = store_->ListAt(&shared_->playlistList, pos, &index);
        if (!e) continue;
        PlaylistHeader h = {};
        uint32_t version = 0;
        const bool read = ReadPlaylistHeader(&h, e->id, &version);
        const uint8_t t = h.type;
        if (read && (t == PLT_ITEMS || t == PLT_FOLDER || t == PLT_ZIP || t == PLT_TREE || t == PLT_YOUTUBE)) {
            e->text2 = t;
            // An entry validated before already owns a name, which would be lost in the store if
            // it were just overwritten.
            if (e->text >= 0) store_->FreeString(e->text);
            e->text = store_->AddString(h.name);
        } else {
            // Unlinked and freed: a dropped entry is not needed again.
            const int32_t gone = store_->ListRemoveAt(&shared_->playlistList, pos);
            if (gone >= 0) {
                StoreItem* r = store_->GetItem(gone);
                if (r->text >= 0) store_->FreeString(r->text);
                store_->FreeItem(gone);
            }
        }
    }
}

bool cLibrary::PlaylistFileExists(int32_t number) const {
    wchar_t path[kPathChars];
    return GetPlaylistFilePath(path, number) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Returns a number that neither an entry nor a file uses, or 0 when there is none. Each try
// advances the counter file, so if it yields 1, 2 and 3 and all are taken, the fourth try can
// return 4.
int32_t cLibrary::NewPlaylistNumber() {
    if (!ioEnabled_) return 0;
    for (int tries = 0; tries < kNumberTries; ++tries) {
        int32_t n = IncrementCounterFile(libraryFolder_, kPlaylistCounter);
        // A result of 0 or less means an unusable counter file. It is deleted and started afresh,
        // which is one way numbers already in use come up again.
        if (n <= 0) {
            DeleteFileW(CounterPath(kPlaylistCounter).c_str());
            n = IncrementCounterFile(libraryFolder_, kPlaylistCounter);
            if (n <= 0) return 0;  // the counter cannot be kept at all
        }
        // A number in use by an entry or a file is skipped, never reused.
        if (!FindPlaylistEntry(n, nullptr) && !PlaylistFileExists(n)) return n;
    }
    return 0;
}

void cLibrary::ResetNameCounter() {
    if (ioEnabled_) DeleteFileW(CounterPath(kNameCounter).c_str());
}

// Unlike NewPlaylistNumber this does not check whether the number is in use, and the result can
// still be 0 or less when the second attempt fails too.
int32_t cLibrary::NextNameNumber() {
    if (!ioEnabled_) return 0;  // no counter relative to the current folder
    int32_t n = IncrementCounterFile(libraryFolder_, kNameCounter);
    if (n <= 0) {
        ResetNameCounter();
        n = IncrementCounterFile(libraryFolder_, kNameCounter);
    }
    return n;
}

// Makes the entry only; the caller writes the file under the returned number. 0 means that no
// number was available and nothing was added.
int32_t cLibrary::AddPlaylistEntry(const wchar_t* name, uint8_t type) {
    const int32_t number = NewPlaylistNumber();
    if (number <= 0) return 0;
    AppendPlaylistEntry(number, store_->AddString(name ? name : L""), type);
    shared_->playlistListDirty = 1;
    return number;
}

void cLibrary::LoadSamples(const void* text, uint32_t size) {
    // Emptied first, so that missing or unreadable data leaves empty texts and not those of an
    // earlier call.
    for (auto& s : samples_) s[0] = 0;
    if (!text || size == 0) return;
    CSimpleIniCaseW ini;
    ini.SetUnicode();
    if (ini.LoadData(static_cast<const char*>(text), size) < 0) return;
    for (int i = 0; i < kSampleCount; ++i)
        CopyTruncated(samples_[i], ini.GetValue(kSampleSections[i], L"p", L""), kSampleChars);
}

int32_t cLibrary::CreateDemoPlaylists() {
    LogEvent(kLogSource, kDemoStart, nullptr);
    ResetNameCounter();
    const wchar_t* demoName = LookupText(kTextSection, kDemoNameKey);
    // LookupText gives null when neither table has the key and may give an empty fallback text;
    // the constant replaces both.
    if (!demoName || !*demoName) demoName = kDemoNameDefault;
    const int32_t first = AddPlaylistEntry(demoName, PLT_ITEMS);
    if (first > 0) CreateDemoItemsPlaylistFile(first, demoName);
    const wchar_t* ytName = LookupText(kTextSection, kYtNameKey);
    if (!ytName || !*ytName) ytName = kYtNameDefault;
    const int32_t second = AddPlaylistEntry(ytName, PLT_YOUTUBE);
    if (second > 0) CreateYouTubePlaylistFile(second, samples_[4], ytName);
    shared_->playlistListDirty = 1;
    LogEvent(kLogSource, kDemoDone, nullptr);
    return first;
}

void cLibrary::ImportLegacyPlaylists() {
    std::wstring folder = legacyBase_.empty() ? LocalAppDataFolder() : legacyBase_;
    if (folder.empty()) return;
    folder = folder + L"\\" + install::kVendorFolder + L"\\" + kLegacyFolder;
    CSimpleIniCaseW ini;
    ini.SetUnicode();
    if (ini.LoadFile((folder + L"\\" + kLegacyListName).c_str()) < 0) return;
    const wchar_t* countText = ini.GetValue(kLegacySection, kLegacyCountKey, nullptr);
    if (!countText) return;
    // The count comes from the file: it is bounded, and the keys end at the
    // first one missing, so a crafted count cannot hold the store lock long.
    const unsigned long count = std::min(wcstoul(countText, nullptr, 10), kLegacyMaxLists);
    for (unsigned long i = 0; i < count; ++i) {
        // Room enough for the largest 32-bit index: 4294967295 with the "f" and the terminator
        // takes 12 units.
        wchar_t nameKey[14], fileKey[14];
        swprintf(nameKey, 14, L"%lu", i);
        // List i has its name under "i" and its file name, without extension, under "if": keys "0"
        // and "0f" describe the first one.
        swprintf(fileKey, 14, L"%luf", i);
        const wchar_t* file = ini.GetValue(kLegacySection, fileKey, nullptr);
        if (!file) break;
        if (!*file) continue;
        const wchar_t* name = ini.GetValue(kLegacySection, nameKey, L"");
        ImportLegacyPlaylist(name, (folder + L"\\" + file + kLegacyExtension).c_str());
    }
}

// Everything is read and checked before AddPlaylistEntry is called, so a rejected file uses up no
// number and leaves no entry.
void cLibrary::ImportLegacyPlaylist(const wchar_t* name, const wchar_t* legacyPath) {
    if (!legacyPath || wcsstr(legacyPath, kLegacySkipMarker)) return;
    cRecordFile f;
    uint32_t header[8];
    uint32_t second[8];
    if (!f.OpenRead(legacyPath) || !f.Read(header, sizeof header) || header[0] != rec::kMagic) return;
    const uint32_t tag = header[1];
    // The number of items for KQL4; for the three other tags it is the length of the path in
    // UTF-16 units.
    const uint32_t count = header[2];
    if (tag == Tag("KQL4")) {
        // The second block of 32 bytes is read only to move past it; its values are not used.
        if (count == 0 || count > kLegacyMaxItems || !f.Read(second, sizeof second)) return;
        // Two 16-bit lengths per item: 3 items make 6 values, or 12 bytes, which is the count * 4
        // read next.
        std::vector<uint16_t> lengths(count * 2);
        if (!f.Read(lengths.data(), count * 4)) return;
        // The whole conversion is read first: a legacy file cut short makes
        // no playlist rather than one its reader rejects.
        itemfile::Playlist p;
        p.header = itemfile::MakeHeader(name, PLT_ITEMS);
        p.settings.animationMode = 4;
        p.lastItemId = static_cast<int32_t>(count) + 1;
        for (uint32_t i = 0; i < count; ++i) {
            // In the length table the title comes before the path, but the texts themselves follow
            // in the opposite order, path first.
            const uint16_t titleLength = lengths[2 * i], pathLength = lengths[2 * i + 1];
            if (titleLength > store::kMaxStringLength || pathLength > store::kMaxStringLength) return;
            uint8_t ignored[32];
            std::wstring path(pathLength, L'\0'), title(titleLength, L'\0');
            // An empty path or title is no failure, since Read returns true at once for 0 bytes.
            if (!f.Read(ignored, sizeof ignored) || !f.Read(&path[0], pathLength * 2u) ||
                !f.Read(&title[0], titleLength * 2u))
                return;
            itemfile::Item item;
            item.id = static_cast<int32_t>(i + 1);
            MediaKind kind;
            ClassifyMedia(&kind, path.c_str(), false);
            memcpy(item.mediaKind, &kind, 4);
            if (title.empty()) {
                // The file name without its extension, "_" as blanks.
                const wchar_t* base = PathFindFileNameW(path.c_str());
                title = base;
                // The distance to the dot is the length to keep: for My_Clip.mp4 it is 7, which
                // leaves My_Clip and, after the loop, "My Clip".
                if (const wchar_t* dot = FindExtension(base)) title.resize(static_cast<size_t>(dot - base));
                for (auto& c : title) if (c == L'_') c = L' ';
            }
            // Moved last, because the media kind and the title made from the file name are both
            // taken from `path`.
            item.path = std::move(path);
            item.title = std::move(title);
            p.items.push_back(std::move(item));
        }
        const int32_t number = AddPlaylistEntry(name, PLT_ITEMS);
        wchar_t target[kPathChars];
        if (number > 0 && GetPlaylistFilePath(target, number)) WriteNewFile(target, itemfile::Build(p));
        return;
    }
    const bool folder = tag == Tag("KQLF"), zip = tag == Tag("KQLZ"), list = tag == Tag("KQLY");
    if (!folder && !zip && !list) return;
    if (!f.Read(second, sizeof second) || count > kLegacyMaxPathUnits || count > store::kMaxStringLength) return;
    std::wstring path(count, L'\0');
    if (!f.Read(&path[0], count * 2)) return;
    // Cuts the text at its first null, so that the checks below see the real path: 10 stored units
    // with a null at index 8 become 8.
    path.resize(wcslen(path.c_str()));
    if (list) {
        if (!youtubefile::UrlFits(path.c_str())) return;  // its reader would reject it on every load
        const int32_t number = AddPlaylistEntry(name, PLT_YOUTUBE);
        if (number > 0) CreateYouTubePlaylistFile(number, path.c_str(), name);
    } else {
        // The reader takes only absolute entry paths.
        if (!itemfile::IsAbsolutePath(path)) return;
        const int32_t number = AddPlaylistEntry(name, zip ? PLT_ZIP : PLT_FOLDER);
        if (number > 0) CreateFolderPlaylistFile(number, name, path.c_str(), zip);
    }
}
