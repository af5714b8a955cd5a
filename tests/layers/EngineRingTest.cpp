// The engine's side of the layer protocol where it must not wait for a
// layer under the store lock: the ring of retired layers, a layer whose
// thread outlives its bound, promotion's neighbours and the text refresh
// from the caller's thread.
#include <windows.h>

#include <process.h>

#include <atomic>
#include <vector>

#include "EngineLoopFixture.h"
#include "StoreLock.h"

namespace {

using namespace engine_loop;

// A layer that only waits for its WM_QUIT, and then takes the store lock
// (as a real layer does in a handler it still runs), or, for `hang`, waits
// for the test's release whatever it is told.
class ProbeLayer : public cMediaLayer {
public:
    ProbeLayer(bool hang, HANDLE release, std::atomic<int>* deleted)
        : hang_(hang), release_(release), deleted_(deleted) {}
    ~ProbeLayer() override { ++*deleted_; }
    uint32_t Run() override {
        if (hang_) {
            WaitForSingleObject(release_, INFINITE);
            return 0;
        }
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        }
        storelock::ExclusiveGuard lock(shared);
        return 0;
    }

private:
    bool hang_;
    HANDLE release_;
    std::atomic<int>* deleted_;
};

class ProbeHost : public cSrcHost {
public:
    using cSrcHost::cSrcHost;
    static bool hang;
    static HANDLE release;
    static std::atomic<int> deleted;

protected:
    cMediaLayer* NewLayer() override {
        auto* layer = new ProbeLayer(hang, release, &deleted);
        if (hang) layer->destroyWaitMs = 200;
        return layer;
    }
};
bool ProbeHost::hang = false;
HANDLE ProbeHost::release = nullptr;
std::atomic<int> ProbeHost::deleted{0};

// Layers that, told to end, wait (a bounded while) until every layer made
// has been told too, and note how many were ending at once at most.
class BarrierLayer : public cMediaLayer {
public:
    static std::atomic<int> made, told, ending, most;
    uint32_t Run() override {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        }
        ++told;
        const int now = ++ending;
        for (int seen = most.load(); seen < now && !most.compare_exchange_weak(seen, now);) {
        }
        const DWORD start = GetTickCount();
        while (told.load() < made.load() && GetTickCount() - start < kBarrierMs) Sleep(5);
        --ending;
        return 0;
    }
    static constexpr DWORD kBarrierMs = 1500;
};
std::atomic<int> BarrierLayer::made{0}, BarrierLayer::told{0}, BarrierLayer::ending{0}, BarrierLayer::most{0};

class BarrierHost : public cSrcHost {
public:
    using cSrcHost::cSrcHost;

protected:
    cMediaLayer* NewLayer() override {
        ++BarrierLayer::made;
        return new BarrierLayer();
    }
};

// Layers that only count the text refreshes they are told of; each thread
// has its queue before the engine can post to it.
class TextCountingHost : public cSrcHost {
public:
    using cSrcHost::cSrcHost;
    int Refreshes(cMediaLayer* layer) {
        AcquireSRWLockShared(&lock_);
        int n = 0;
        for (cMediaLayer* l : refreshed_) n += l == layer;
        ReleaseSRWLockShared(&lock_);
        return n;
    }

protected:
    bool StartLayerThread(cMediaLayer* layer) override {
        auto* start = new Start{this, layer, UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr))};
        const HANDLE queued = start->queued.get();
        unsigned id = 0;
        layer->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Body, start, 0, &id));
        if (!layer->thread) {
            delete start;
            return false;
        }
        layer->threadId = id;
        WaitForSingleObject(queued, 10000);
        return true;
    }

private:
    struct Start {
        TextCountingHost* host;
        cMediaLayer* layer;
        UniqueHandle queued;
    };
    static unsigned __stdcall Body(void* p) {
        Start* start = static_cast<Start*>(p);
        TextCountingHost* host = start->host;
        cMediaLayer* layer = start->layer;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        SetEvent(start->queued.get());
        delete start;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message != WM_APP) continue;
            AcquireSRWLockExclusive(&host->lock_);
            host->refreshed_.push_back(layer);
            ReleaseSRWLockExclusive(&host->lock_);
        }
        return 0;
    }
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<cMediaLayer*> refreshed_;
};

class EngineRing : public EngineLoop {
protected:
    void SetUp() override {
        EngineLoop::SetUp();
        release_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ProbeHost::release = release_.get();
        ProbeHost::deleted = 0;
    }
    void TearDown() override {
        SetEvent(release_.get());
        EngineLoop::TearDown();
        ProbeHost::hang = false;
    }
    // Retires the current layer `n` times by going back and forth.
    void Retire(int n) {
        const std::vector<int32_t> items = Items();
        ASSERT_GE(items.size(), 2u);
        for (int i = 0; i < n; ++i) Post(MSG_ENG_GOTO_ITEM, items[(i + 1) % 2]);
        Settle();
    }
    int LayerEvents(int code, const std::string& text) {
        int n = 0;
        for (auto& r : log_.Decode()) n += r.tag == layer::kLogTag && r.code == code && r.text == text;
        return n;
    }
    UniqueHandle release_;
};

TEST_F(EngineRing, TheLayerPushedOutOfTheRingIsDestroyedOnceTheStoreLockIsFree) {
    StartEngineAs<ProbeHost>();
    cMediaLayer* first = host_->currentLayer;
    ASSERT_NE(first, nullptr);
    char name[16];
    snprintf(name, sizeof name, "u%x", first->layerNumber);
    Retire(engine::kRetiredLayers);
    EXPECT_EQ(ProbeHost::deleted, 0) << "32 retired layers stay";
    EXPECT_EQ(host_->retired[0], first);
    Retire(1);
    // Its thread took the store lock as it ended: under the engine's lock
    // that would have been a deadlock until the bound, then a leak.
    ASSERT_TRUE(WaitFor([&] { return LayerEvents(32, name) == 1; }, 20000));
    EXPECT_EQ(ProbeHost::deleted, 1);
    EXPECT_EQ(LayerEvents(32, std::string(name) + " leak!"), 0);
    EXPECT_NE(host_->retired[0], first);
}

TEST_F(EngineRing, ALayerWhoseThreadOutlivesItsBoundIsKeptNotFreed) {
    ProbeHost::hang = true;
    StartEngineAs<ProbeHost>();
    cMediaLayer* first = host_->currentLayer;
    char name[16];
    snprintf(name, sizeof name, "u%x", first->layerNumber);
    Retire(engine::kRetiredLayers + 1);
    ASSERT_TRUE(WaitFor([&] { return LayerEvents(32, std::string(name) + " leak!") == 1; }, 20000));
    EXPECT_EQ(ProbeHost::deleted, 0) << "never deleted under its running thread";
    SetEvent(release_.get());  // now the threads end, and the engine's end frees the rest
}

// The engine's end tells every retired layer to end before it waits for
// any, so they end together: waited for one after another, 32 slow layers
// would take 32 times one layer's time against the caller's bound.
TEST_F(EngineRing, TheEnginesEndTellsEveryRetiredLayerBeforeWaitingForAny) {
    BarrierLayer::made = BarrierLayer::told = BarrierLayer::ending = BarrierLayer::most = 0;
    StartEngineAs<BarrierHost>();
    Retire(8);
    const int made = BarrierLayer::made.load();
    ASSERT_GE(made, 9);
    engine::Destroy(host_);
    host_ = nullptr;
    EXPECT_EQ(BarrierLayer::told.load(), made) << "every layer ended";
    EXPECT_EQ(BarrierLayer::most.load(), made) << "a layer was waited for before the others were told";
}

TEST_F(EngineRing, PromotionPublishesTheNeighboursUnderTheStoreLock) {
    StartEngineAs<InertLayers>();
    const std::vector<int32_t> items = Items();
    ASSERT_GE(items.size(), 2u);
    Post(MSG_ENG_SET_QUICK, 1);
    Post(MSG_ENG_GOTO_ITEM, items[1]);
    Settle();
    cMediaLayer* chosen = host_->nextLayer;
    ASSERT_NE(chosen, nullptr);
    const int32_t before = shared()->currentItemId;
    ASSERT_NE(before, items[1]);
    {
        storelock::ExclusiveGuard lock(shared());
        Post(MSG_ENG_LAYER_4, 0, chosen->layerNumber);
        Sleep(300);
        EXPECT_EQ(shared()->currentItemId, before) << "the neighbours wait for the lock";
        EXPECT_EQ(ui_.Count(MSG_UI_CURRENT_ITEM), 0);
    }
    ASSERT_TRUE(ui_.WaitFor(MSG_UI_CURRENT_ITEM));
    EXPECT_EQ(shared()->currentItemId, items[1]);
}

// The caller swaps the text tables while the engine changes layers: the
// overlays of the layer that is current on the engine thread hear of it.
TEST_F(EngineRing, NewTextsReachTheLayerThatIsCurrentOnTheEngineThread) {
    StartEngineAs<TextCountingHost>();
    auto* counting = static_cast<TextCountingHost*>(host_);
    cMediaLayer* old = host_->currentLayer;
    const std::vector<int32_t> items = Items();
    ASSERT_GE(items.size(), 2u);
    auto texts = [&](cMediaLayer* l) { return counting->Refreshes(l); };
    {
        storelock::ExclusiveGuard lock(shared());
        Post(MSG_ENG_GOTO_ITEM, items[1]);  // the engine waits for the lock in the middle of the change
        Sleep(100);
        engine::SetTextTables(host_, tables_.fallback.get(), tables_.current.get());
    }
    ASSERT_TRUE(WaitFor([&] { return host_->currentLayer != old && texts(host_->currentLayer) == 1; }));
    Settle();
    EXPECT_EQ(texts(old), 0);
}

}  // namespace
