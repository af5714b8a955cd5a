// Requests: finding or making the entry of an item id, classifying the item
// and queueing the entry.
#include <cstdio>
#include <cwchar>

#include "EngineParams.h"
#include "FileHelpers.h"
#include "FixedTexts.h"
#include "SampleDescriptor.h"
#include "SrwGuard.h"
#include "ThumbScramble.h"
#include "VideoId.h"
#include "cUIThumbs.h"

namespace {

// Cuts the title to 63 characters; a null title becomes an empty one.
void CopyTitle(ThumbEntry* e, const wchar_t* title) {
    wcsncpy(e->title, title ? title : L"", 63);
    e->title[63] = 0;
}

// Wide text to the entry's narrow url: the ANSI code page, at most 259 bytes.
void SetUrl(ThumbEntry* e, const wchar_t* text) {
    e->url[0] = 0;
    if (!text || !*text) return;
    char buffer[1024];
    // Text that needs more than 1024 bytes makes the conversion fail, and the url stays empty.
    // Text of 300 bytes converts and is then cut to 259.
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) return;
    strncpy(e->url, buffer, sizeof e->url - 1);
    e->url[sizeof e->url - 1] = 0;
}

// Stands in for descriptor texts that are null, which neither wcstol nor the name formatting may
// be given.
const wchar_t* Or(const wchar_t* text) { return text ? text : L""; }

// The file name is a hash of a name built from three of the descriptor's numbers, so the same
// sample leads to the same file and an earlier download is found again.
void ClassifyVideoSample(ThumbEntry* e, const std::wstring& text) {
    std::wstring buffer(text.size() + 1, L'\0');
    VideoDescriptor d = {};
    ParseVideoDescriptor(text.c_str(), &buffer[0], &d);
    wchar_t name[32];
    swprintf(name, 32, fixed::kVideoSampleNameFormat, d.numbers[0], d.numbers[1], d.numbers[4]);
    e->type = THUMB_AV1_CLIP;
    MakeHashName(e->fileName, name, 15);
    // QueueEntry and CollectFetches compare the file's size with this to tell a complete clip from
    // a partial one.
    e->expectedSize = d.numbers[4];
    SetUrl(e, Or(d.texts[1]));
}

// Like the video case, but the name comes from two texts and a number, and the file has to be
// descrambled before decoding.
void ClassifyImageSample(ThumbEntry* e, const std::wstring& text) {
    std::wstring buffer(text.size() + 1, L'\0');
    ImageDescriptor d = {};
    ParseImageDescriptor(text.c_str(), &buffer[0], &d);
    wchar_t name[32];
    swprintf(name, 32, fixed::kImageSampleNameFormat, Or(d.texts[1]), Or(d.texts[2]), d.number);
    e->type = THUMB_SCRAMBLED_WEBP;
    MakeHashName(e->fileName, name, 15);
    e->fileName[59] = 0;
    // The seed comes from the same two texts as the name, read as decimal numbers; text that is no
    // number counts as 0. DecodeEntry needs it to descramble the file.
    e->seed = thumbs::ScrambleSeed(static_cast<int32_t>(wcstol(Or(d.texts[1]), nullptr, 10)),
                                   static_cast<int32_t>(wcstol(Or(d.texts[2]), nullptr, 10)));
    SetUrl(e, Or(d.texts[3]));
}

void ClassifyWebVideo(ThumbEntry* e, const std::wstring& text) {
    // A leading star means a built-in picture and no download. The character after it is kept in
    // url[0], where DecodeEntry looks for it: "*3" picks the second blob, while any other
    // character, or a lone "*", picks the first.
    if (!text.empty() && text[0] == L'*') {
        e->type = THUMB_BUILTIN_WEBP;
        e->url[0] = static_cast<char>(text.size() > 1 ? (text[1] & 0xFF) : 0);
        e->url[1] = 0;
        return;
    }
    e->type = THUMB_IMAGE_FILE;
    // The video id, cut to 15 characters, serves both as the file name and as the part of the
    // preview link that varies.
    const std::wstring id = ExtractVideoId(text.c_str());
    wcsncpy(e->fileName, id.c_str(), 15);
    e->fileName[15] = 0;
    char narrowId[16] = {};
    WideCharToMultiByte(CP_ACP, 0, e->fileName, -1, narrowId, sizeof narrowId - 1, nullptr, nullptr);
    snprintf(e->url, sizeof e->url, fixed::kPreviewLinkFormat, narrowId);
}

}  // namespace

void cUIThumbs::Classify(ThumbEntry* e, const ThumbItem& item) {
    const std::wstring& text = item.text;
    // Tested first, so a web video is never read as a sample, whatever character its text starts
    // with.
    if (item.kind.source == SRC_URL &&
        (item.kind.media == MEDIA_WEB_VIDEO || item.kind.media == MEDIA_WEB_VIDEO_IN_LIST)) {
        ClassifyWebVideo(e, text);
    } else if (!text.empty() && text[0] == L'~') {
        // The third character picks the kind of sample. Shorter text gives the value 0, which is
        // not the digit '0' and matches neither case.
        const wchar_t kind = text.size() > 2 ? text[2] : 0;
        if (kind == L'0')
            ClassifyVideoSample(e, text);
        else if (kind == L'3')
            ClassifyImageSample(e, text);
        // Any other sample stays a shell entry with no path: it decodes to
        // nothing and is free for another try.
    } else {
        e->type = THUMB_SHELL;
        // The shell is given the play path, not the item's text.
        e->path = item.playPath;
    }
}

// An entry without a file name yields the folder itself. The separator is added only where it is
// missing, and the length is bounded in case the folder text has no terminator.
std::wstring cUIThumbs::ThumbFile(const ThumbEntry* e) const {
    std::wstring path(instance->thumbFolder, wcsnlen(instance->thumbFolder, 259));
    if (e->fileName[0]) {
        if (!path.empty() && path.back() != L'\\') path += L'\\';
        path += e->fileName;
    }
    return path;
}

uint32_t cUIThumbs::ThumbFileSize(const ThumbEntry* e) const { return QueryFileSize(ThumbFile(e).c_str()); }

// Needs queueLock held and busy already set. An entry whose file is on disk goes straight to
// decoding, the others to the fetch queue.
void cUIThumbs::QueueEntry(ThumbEntry* e) {
    if (!running()) return;
    bool present = true;
    // Shell and built-in pictures need no file in the thumbnail folder, so they never wait for a
    // fetch.
    if (e->type != THUMB_SHELL && e->type != THUMB_BUILTIN_WEBP) {
        const uint32_t size = ThumbFileSize(e);
        present = size != 0 && (e->type != THUMB_AV1_CLIP || size == static_cast<uint32_t>(e->expectedSize));
    }
    (present ? decodeQueue_ : fetchQueue_).push_back(e);
    // Keeps the count that HandOutFetch reads without the lock in step with the queue.
    InterlockedExchange(&fetchWaiting_, static_cast<LONG>(fetchQueue_.size()));
    SetEvent(wake_.get());
}

// Never waits for a picture: it returns true if one is ready, otherwise makes sure the entry is
// under way and returns false.
bool cUIThumbs::RequestThumb(int32_t id, const wchar_t* title) {
    SrwExclusive hold(queueLock);
    const int32_t now = LogClock();
    if (ThumbEntry* e = FindEntry(id)) {
        bool queue = false;
        {
            SrwExclusive entryHold(e->lock);
            CopyTitle(e, title);
            e->lastUse = now;
            if (InterlockedCompareExchange(&e->ready, 0, 0) > 0) return true;
            // A busy entry is already queued, being fetched or being decoded. One that is neither
            // ready nor busy, such as after a failed decode, gets another try.
            if (InterlockedCompareExchange(&e->busy, 0, 0) <= 0) {
                InterlockedExchange(&e->busy, 1);
                queue = true;
            }
        }
        if (queue) QueueEntry(e);
        return false;
    }
    // An id the current list does not hold makes no entry.
    ThumbItem item;
    if (!items_ || !items_->FindItem(id, &item)) return false;
    auto owned = std::make_unique<ThumbEntry>();
    ThumbEntry* e = owned.get();
    e->id = id;
    e->lastUse = now;
    CopyTitle(e, title);
    Classify(e, item);
    // A plain write is enough, as no other thread can reach the entry before it is listed and
    // queued below.
    e->busy = 1;
    byId_[id] = e;
    // entries_ owns the entry and byId_ only points to it. Moving the unique_ptr does not move the
    // entry, so e stays valid.
    entries_.push_back(std::move(owned));
    QueueEntry(e);
    return false;
}
