// The thumbnail service against plain pools doing the same work in the same
// run: 2,000 scrambled WebP thumbnails (from the first request to the last
// ready message), and 200 first frames of 1080p AV1 clips, with the peak
// private bytes of each side.
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Av1FirstFrame.h"
#include "BenchTimer.h"
#include "EngineMessages.h"
#include "EngineParams.h"
#include "FileHelpers.h"
#include "FixedTexts.h"
#include "Handles.h"
#include "SampleDescriptor.h"
#include "ThumbPixels.h"
#include "ThumbScramble.h"
#include "WebPThumb.h"
#include "cUIThumbs.h"

namespace {

// Times the thumbnail service and a plain thread pool on the same files, first scrambled WebP
// pictures and then AV1 clips, and prints the ratio and the peak memory of both. wmain writes the
// sample files under the names and descriptors the service is asked about, then RunService posts
// requests and counts the answers on a message window, while RunPool hands file indices to
// threads. PeakPrivate samples memory around these runs. The samples must be on disk and in a
// BenchItems map before a run starts, and are deleted at the end.
constexpr int kWebPCount = 2000;
constexpr int kClipCount = 200;
constexpr int kPoolThreads = 64;

// Cuts the path at its last backslash twice, dropping the program name and then its folder:
// C:\b\bin\x.exe leads to C:\b\tests\thumbfix.
std::wstring BenchFixture(const wchar_t* name) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dir(exe);
    dir.resize(dir.find_last_of(L'\\'));
    dir.resize(dir.find_last_of(L'\\'));
    return dir + L"\\tests\\thumbfix\\" + name;
}

// The vector is allocated 4 bytes larger than the file and then cut to what was read. The spare
// room stays as capacity, so a caller that grows the result by 4 does not cause another
// allocation. An empty result is how wmain notices a missing fixture.
std::vector<uint8_t> ReadAll(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return bytes;
    LARGE_INTEGER size;
    GetFileSizeEx(file.get(), &size);
    bytes.resize(static_cast<size_t>(size.QuadPart) + 4);
    DWORD n = 0;
    ReadFile(file.get(), bytes.data(), static_cast<DWORD>(size.QuadPart), &n, nullptr);
    bytes.resize(n);
    return bytes;
}

void WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD n = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
}

std::wstring Scrambled(const std::wstring& plain) {
    // One unit more than the text leaves room for a terminator; the resize below drops it, so that
    // it does not become part of the descriptor.
    std::wstring raw(plain.size() + 1, L'\0');
    ScrambleDescriptor(plain.c_str(), &raw[0]);
    raw.resize(plain.size());
    return raw;
}
// Builds the first three units of a descriptor. The first and third are already XORed with
// fixed::kDescriptorXor before the caller passes the whole text through Scrambled; the letter
// between them is not. The WebP items use kind 3 and the clips kind 0.
std::wstring Lead(wchar_t kind) {
    std::wstring s;
    s += static_cast<wchar_t>(L'~' ^ fixed::kDescriptorXor);
    s += L'a';
    s += static_cast<wchar_t>(kind ^ fixed::kDescriptorXor);
    return s;
}

// The sample items the bench asks about.
class BenchItems : public ThumbItemSource {
public:
    // An unknown id returns false and leaves the output untouched. The map has no lock: wmain
    // fills it before RunService starts and leaves it alone during the run.
    bool FindItem(int32_t id, ThumbItem* out) override {
        auto it = items.find(id);
        if (it == items.end()) return false;
        *out = it->second;
        return true;
    }
    std::map<int32_t, ThumbItem> items;
};

// Peak private bytes while a phase runs, sampled by a thread of its own.
class PeakPrivate {
public:
    PeakPrivate() : thread_(CreateThread(nullptr, 0, Sample, this, 0, nullptr)) {}
    ~PeakPrivate() { Stop(); }
    // Sets the flag and waits for the sampler, so the plain peak_ is read only after its last
    // write. Dropping the handle lets the destructor call this again without a second wait.
    size_t Stop() {
        stop_ = true;
        if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
        thread_.reset();
        return peak_;
    }

private:
    static DWORD WINAPI Sample(void* self) {
        auto* p = static_cast<PeakPrivate*>(self);
        while (!p->stop_) {
            PROCESS_MEMORY_COUNTERS_EX c = {};
            c.cb = sizeof c;
            // Wine leaves PrivateUsage at 0; the committed bytes are in
            // PagefileUsage there as on Windows.
            if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&c), sizeof c)) {
                const size_t now = c.PrivateUsage ? c.PrivateUsage : c.PagefileUsage;
                if (now > p->peak_) p->peak_ = now;
            }
            // Samples are at least about a millisecond apart, so a shorter peak can be missed.
            Sleep(1);
        }
        return 0;
    }
    std::atomic<bool> stop_{false};
    size_t peak_ = 0;
    // Declared last because members are initialised in this order: the thread starts in the
    // constructor and reads stop_ and peak_ at once.
    UniqueHandle thread_;
};

// Points into RunPool's own frame, which stays valid because RunPool waits for its threads before
// it returns.
struct PoolWork {
    std::atomic<int>* next;
    int count;
    const std::function<void(int)>* work;
};

DWORD WINAPI PoolThread(void* p) {
    auto* c = static_cast<PoolWork*>(p);
    // fetch_add gives each index to exactly one thread. Every thread takes one index past the end
    // before it stops, so 64 threads over 200 items leave the counter at 264.
    for (int i; (i = c->next->fetch_add(1)) < c->count;) (*c->work)(i);
    return 0;
}

// A plain pool: `threads` threads take the next index until `count`.
double RunPool(int count, int threads, const std::function<void(int)>& work) {
    std::atomic<int> next{0};
    std::vector<UniqueHandle> pool;
    PoolWork ctx{&next, count, &work};
    // The clock starts before the threads are created, so their start-up counts towards the
    // baseline.
    const double t0 = bench::NowSeconds();
    for (int i = 0; i < threads; ++i) pool.emplace_back(CreateThread(nullptr, 0, PoolThread, &ctx, 0, nullptr));
    for (auto& h : pool) WaitForSingleObject(h.get(), INFINITE);
    return bench::NowSeconds() - t0;
}

// The service: requests for every id, then the ready messages counted on a
// window of this thread. Seconds from the first request to the last message.
int readyCount = 0;

// Runs on the thread that owns the window, inside RunService's message loop, so a plain int is
// enough for the count.
LRESULT CALLBACK CountReady(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == MSG_UI_THUMB_READY) ++readyCount;
    return DefWindowProcW(h, m, w, l);
}

double RunService(InstanceBlock* instance, BenchItems* items, int count) {
    int& ready = readyCount;
    // The count outlives a call, and the clip run would otherwise begin with the WebP run's total.
    ready = 0;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = CountReady;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"orvn-bench-thumbs";
    RegisterClassW(&wc);
    // A message-only window: it is never shown and exists to receive the ready messages.
    HWND window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    auto params = std::make_unique<EngineParams>();
    cUIThumbs thumbs(params.get(), instance, nullptr, nullptr, nullptr, window);
    thumbs.SetItemSource(items);
    thumbs.Start();
    const double t0 = bench::NowSeconds();
    // Ids start at 1, like the keys of the item maps.
    for (int id = 1; id <= count; ++id) thumbs.RequestThumb(id, L"t");
    // Every request is answered by a message unless its decode failed: a
    // spell without progress ends the wait and the figure is reported short.
    int seen = 0;
    DWORD lastProgress = GetTickCount();
    // Holds the time of the latest progress, so an idle spell at the end is not counted; with no
    // answer at all the result is 0 seconds.
    double last = t0;
    // The 30 seconds run from the last progress, not from the start, so a slow but moving run is
    // not cut off.
    while (ready < count && GetTickCount() - lastProgress < 30000) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (ready != seen) {
            seen = ready;
            lastProgress = GetTickCount();
            last = bench::NowSeconds();
        }
        // The queue has just been emptied, so this sleeps until something new arrives or 50 ms
        // pass, which lets the time limit be checked. It is skipped once the last message is in.
        if (ready < count) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    const double seconds = last - t0;
    if (ready < count) printf("only %d of %d thumbnails became ready\n", ready, count);
    // The service is stopped while the window it was given still exists. The class can be
    // unregistered only after the window is gone, and the second run registers the same name
    // again.
    thumbs.Stop();
    DestroyWindow(window);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
    return seconds;
}

// A ratio at or below the goal prints ok: 2.4 s against 2.0 s is 1.20, within 1.3. A zero baseline
// gives ratio 0 instead of a division by zero, and the memory line is left out when both peaks are
// 0.
void Line(const char* name, double ours, double baseline, double goal, size_t oursPeak, size_t basePeak) {
    const double ratio = baseline > 0 ? ours / baseline : 0;
    printf("%-44s %8.3f s  baseline %8.3f s  ratio %5.2f  goal <= %.2f  %s\n", name, ours, baseline, ratio, goal,
           ratio <= goal ? "ok" : "OVER");
    if (oursPeak || basePeak)
        printf("%-44s peak private %7.1f MiB  baseline %7.1f MiB\n", "", oursPeak / 1048576.0, basePeak / 1048576.0);
}

// dav1d calls this when it is done with wrapped data. The bytes belong to the vector in decode, so
// there is nothing to free.
void KeepFrame(const uint8_t*, void*) {}

}  // namespace

int wmain() {
    const std::wstring folder = bench::TempFolder(L"orvn-bench-thumbs");
    auto instance = std::make_unique<InstanceBlock>();
    memset(instance.get(), 0, sizeof(InstanceBlock));
    wcsncpy(instance->thumbFolder, folder.c_str(), 259);
    wcscpy(instance->instanceName, L"orvn-bench-thumbs");

    // Scrambled WebP: one picture under 2,000 sample names.
    std::vector<uint8_t> webp = ReadAll(BenchFixture(L"thumb.webp"));
    const std::vector<uint8_t> clip = ReadAll(BenchFixture(L"hd.ivf"));
    if (webp.empty() || clip.empty()) {
        printf("fixtures missing: build test_thumbs first\n");
        return 1;
    }
    const size_t webpSize = webp.size();
    webp.resize(webpSize + 4);
    // Built from the same 12 and 34 that appear in the sample names and descriptors below; the
    // three places have to change together.
    const int32_t seed = thumbs::ScrambleSeed(12, 34);
    // Run on the plain picture, this produces the scrambled one. It relies on Descramble undoing
    // itself with the same seed, since the pool applies it again before decoding.
    thumbs::Descramble(webp.data(), webpSize, seed);
    webp.resize(webpSize);
    BenchItems webpItems;
    std::vector<std::wstring> webpFiles;
    for (int id = 1; id <= kWebPCount; ++id) {
        wchar_t name[32], file[61];
        swprintf(name, 32, fixed::kImageSampleNameFormat, L"12", L"34", id);
        MakeHashName(file, name, 15);
        // Ends the WebP names after 59 characters at most; the clip names below are not cut.
        file[59] = 0;
        webpFiles.push_back(folder + L"\\" + file);
        WriteAll(webpFiles.back(), webp);
        ThumbItem item;
        item.kind.source = SRC_FILE;
        item.text = Scrambled(Lead(L'3') + L"|12|34|u|x|" + std::to_wstring(id * 8) + L"|");
        webpItems.items[id] = item;
    }
    size_t peakService = 0, peakPool = 0;
    double service, pool;
    {
        PeakPrivate peak;
        service = RunService(instance.get(), &webpItems, kWebPCount);
        peakService = peak.Stop();
    }
    {
        // The pool keeps each picture, as the service keeps it for the page.
        std::vector<thumbs::Picture> kept(kWebPCount);
        PeakPrivate peak;
        // Each index is handed out once, so the threads write to different elements of kept and
        // need no lock. Index 0 is the file of id 1.
        pool = RunPool(kWebPCount, kPoolThreads, [&](int i) {
            std::vector<uint8_t> data = ReadAll(webpFiles[i]);
            const size_t size = data.size();
            data.resize(size + 4);
            thumbs::Descramble(data.data(), size, seed);
            thumbs::DecodeWebP(data.data(), size, &kept[i]);
        });
        peakPool = peak.Stop();
    }
    Line("2,000 scrambled WebP thumbnails", service, pool, 1.3, peakService, peakPool);

    // AV1: one 1080p clip under 200 sample names.
    BenchItems clipItems;
    std::vector<std::wstring> clipFiles;
    for (int id = 1; id <= kClipCount; ++id) {
        wchar_t name[32], file[61];
        swprintf(name, 32, fixed::kVideoSampleNameFormat, id, 2, static_cast<unsigned>(clip.size()));
        MakeHashName(file, name, 15);
        clipFiles.push_back(folder + L"\\" + file);
        WriteAll(clipFiles.back(), clip);
        wchar_t numbers[64];
        // The id and the file size are written in hexadecimal, so id 200 with a clip of 1,000,000
        // bytes gives c8 and f4240. The same two values go into the file name above.
        swprintf(numbers, 64, L"|%x|2|3|4|%x|t0|u|t2", id, static_cast<unsigned>(clip.size()));
        ThumbItem item;
        item.kind.source = SRC_FILE;
        item.text = Scrambled(Lead(L'0') + numbers);
        clipItems.items[id] = item;
    }
    double dav1dAlone;
    {
        PeakPrivate peak;
        service = RunService(instance.get(), &clipItems, kClipCount);
        peakService = peak.Stop();
    }
    // One clip from disk to first frame, with or without the conversion into a picture. The
    // context works on the bytes in data, so it is closed before that vector goes out of scope.
    auto decode = [&](int i, bool convert) {
        std::vector<uint8_t> data = ReadAll(clipFiles[i]);
        Av1Context c;
        if (!OpenAv1Context(&c, data.data(), data.size())) return;
        thumbs::Picture picture;
        if (convert && thumbs::AllocPicture(&picture, c.width, c.height))
            DecodeFirstAv1Frame(&c, picture.pixels.get());
        if (!convert) {
            // dav1d alone: the first frame in, its picture out, nothing converted.
            ivf::Frame f;
            ivf::ReadFrame(data.data(), data.size(), ivf::kFirstFrame, &f);
            // Wraps the frame without copying it, so the vector must stay alive until dav1d lets
            // go of the data.
            dav1d_data_wrap(&c.data, f.data, f.size, KeepFrame, nullptr);
            dav1d_send_data(c.decoder, &c.data);
            Dav1dPicture p = {};
            // Zero means a picture came out; its reference is given back at once, because only the
            // decoding time matters here.
            if (dav1d_get_picture(c.decoder, &p) == 0) dav1d_picture_unref(&p);
        }
        CloseAv1Context(&c);
    };
    {
        PeakPrivate peak;
        pool = RunPool(kClipCount, kPoolThreads, [&](int i) { decode(i, true); });
        peakPool = peak.Stop();
    }
    // Runs without a memory sampler, which is why its line below passes 0 for both peaks.
    dav1dAlone = RunPool(kClipCount, kPoolThreads, [&](int i) { decode(i, false); });
    // The pool drops each picture: 200 of them at 1080p would not fit in a
    // 32-bit process, and the service's entries keep theirs.
    Line("200 first frames of 1080p AV1 clips", service, pool, 1.3, peakService, peakPool);
    Line("  the same against dav1d alone (no conversion)", service, dav1dAlone, 1.3, 0, 0);

    for (const auto& f : webpFiles) DeleteFileW(f.c_str());
    for (const auto& f : clipFiles) DeleteFileW(f.c_str());
    // Works only on an empty folder, so the sample files have to be deleted first.
    RemoveDirectoryW(folder.c_str());
    return 0;
}
