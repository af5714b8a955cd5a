// The decode of one entry, on a worker thread of its own.
#include <new>

#include "Av1FirstFrame.h"
#include "EngineMessages.h"
#include "EventRecorder.h"
#include "Handles.h"
#include "ImageFileThumb.h"
#include "ShellThumbnail.h"
#include "SrwGuard.h"
#include "ThumbScramble.h"
#include "WebPThumb.h"
#include "cUIThumbs.h"

using namespace thumbsvc;

unsigned __stdcall cUIThumbs::ThumbWorker(void* record) {
    auto* r = static_cast<WorkerRecord*>(record);
    cUIThumbs* owner = r->owner;
    for (;;) {
        WaitForSingleObject(r->go.get(), INFINITE);
        if (InterlockedCompareExchange(&owner->workersEnd_, 0, 0)) break;
        owner->Decode(r);
        SetEvent(owner->wake_.get());
    }
    return 0;
}

void cUIThumbs::EndWorkers() {
    // Called once no worker is busy: each thread waits on its `go`.
    InterlockedExchange(&workersEnd_, 1);
    for (WorkerRecord& w : workers_) {
        if (!w.thread) continue;
        SetEvent(w.go.get());
        WaitForSingleObject(w.thread.get(), INFINITE);
        w.thread.reset();
        w.go.reset();
    }
}

bool cUIThumbs::ReadThumbFile(ThumbEntry* e, size_t* size) {
    UniqueHandle file(CreateFileW(ThumbFile(e).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file.get(), &length) || length.QuadPart < 0 || length.QuadPart >= thumbslot::kSizeLimit)
        return false;
    const DWORD bytes = static_cast<DWORD>(length.QuadPart);
    // Four spare bytes: the descramble works on whole words.
    e->fileData = thumbs::AllocAligned(bytes + 4);
    if (!e->fileData) return false;
    memset(e->fileData.get() + bytes, 0, 4);
    DWORD read = 0;
    if (!ReadFile(file.get(), e->fileData.get(), bytes, &read, nullptr) || read != bytes) return false;
    *size = bytes;
    return true;
}

bool cUIThumbs::DecodeEntry(ThumbEntry* e, thumbs::Picture* picture) {
    switch (e->type) {
    case THUMB_IMAGE_FILE:
        return thumbs::DecodeImageFile(ThumbFile(e).c_str(), picture);
    case THUMB_BUILTIN_WEBP: {
        const bool second = e->url[0] == '3';
        return thumbs::DecodeWebP(second ? blobB_ : blobA_, second ? blobBSize_ : blobASize_, picture);
    }
    case THUMB_SCRAMBLED_WEBP: {
        size_t size = 0;
        if (!ReadThumbFile(e, &size)) return false;
        thumbs::Descramble(e->fileData.get(), size, e->seed);
        return thumbs::DecodeWebP(e->fileData.get(), size, picture);
    }
    case THUMB_AV1_CLIP: {
        size_t size = 0;
        if (!ReadThumbFile(e, &size)) return false;
        // The decoder is closed here: its input points into fileData, which
        // goes when this decode ends.
        Av1Context context;
        if (!OpenAv1Context(&context, e->fileData.get(), size)) return false;
        int result = kAv1DecoderFailed;
        if (thumbs::AllocPicture(picture, context.width, context.height))
            result = DecodeFirstAv1Frame(&context, picture->pixels.get());
        CloseAv1Context(&context);
        return result == kAv1Decoded;
    }
    case THUMB_SHELL:
        return thumbs::ShellThumbnail(shell_, e->path.c_str(), kShellSize, picture);
    default:
        return false;
    }
}

void cUIThumbs::Decode(WorkerRecord* record) {
    ThumbEntry* e = record->entry;
    thumbs::Picture picture;
    bool ok = false;
    try {
        ok = DecodeEntry(e, &picture);
    } catch (const std::bad_alloc&) {
        // Out of memory is a failed decode, not the end of the process.
        LogEvent(logSource, kEvDecodeNoMemory, nullptr);
        ok = false;
    } catch (...) {
        ok = false;
    }
    e->fileData.reset();
    {
        SrwExclusive hold(e->lock);
        if (ok) {
            e->pixels = std::move(picture.pixels);
            e->width = picture.width;
            e->height = picture.height;
            e->lastUse = LogClock();
            InterlockedExchange(&e->ready, 1);
            if (notifyWindow) PostMessageW(notifyWindow, MSG_UI_THUMB_READY, static_cast<WPARAM>(e->id), 0);
        }
        InterlockedExchange(&e->busy, 0);
    }
    // Last: a reset frees the entry as soon as no worker record is busy.
    InterlockedExchange(&record->busy, 0);
}
