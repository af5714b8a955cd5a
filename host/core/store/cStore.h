// The playlist store in named shared memory: this process's table of the
// main block and the pool blocks it has mapped. The engine side creates the
// main block (creator side), the UI side opens it (opener side); either may
// grow a pool, and the other maps the new block on first use or in Reopen.
#pragma once

#include <windows.h>

#include <string>

#include "Handles.h"
#include "cStoreCore.h"

namespace store {
constexpr int kLogTag = 21;
// "%s%d%d%s": prefix, instance index, block number, instance name.
constexpr const wchar_t* kMainPrefix = L"mzkbm";
constexpr const wchar_t* kLinkPrefix = L"mzkbl";
constexpr const wchar_t* kStringPrefix = L"mzkbs";
constexpr const wchar_t* kItemPrefix = L"mzkbi";
constexpr int kMaxNameChars = 260;  // the instance name is bounded to this

std::wstring BlockName(const wchar_t* prefix, int instanceIndex, int block, const wchar_t* instanceName);
}  // namespace store

class cStore : public cStoreCore {
public:
    cStore();
    ~cStore() override;

    // Creator side: creates (or opens) the main block, clears its first
    // 65,536 bytes, starts every list head empty and makes the first block
    // of each pool. A block that exists already is reset under the
    // exclusive store lock, its lock word kept. Null when the main block cannot be
    // created or mapped whole.
    EngineSharedBlock* Create(const wchar_t* instanceName, int instanceIndex);

    // Opener side: maps the main block and every existing pool block by
    // name and clears reopenFlag. Null when the main block is missing or
    // smaller than it must be.
    EngineSharedBlock* Open(const wchar_t* instanceName, int instanceIndex);

    // Maps the pool blocks another side added (when reopenFlag is set).
    void Reopen();

    // Opener and creator teardown: every view unmapped, every handle closed.
    void Close();
    void Destroy();

    bool IsMapped(Pool pool, int block) const;
    int instanceIndex() const { return instanceIndex_; }
    const wchar_t* instanceName() const { return instanceName_; }

protected:
    void* MapBlock(Pool pool, int block) override;
    void* CreateBlock(Pool pool, int block) override;

private:
    struct Pair {
        UniqueHandle mapping;
        UniqueView view;
        void* volatile published = nullptr;  // set once the view is usable
    };
    Pair* Pairs(Pool pool);
    const Pair* Pairs(Pool pool) const;
    void SetNames(const wchar_t* instanceName, int instanceIndex);
    void Teardown();
    void MapAllBlocks();

    int instanceIndex_ = -1;
    wchar_t instanceName_[store::kMaxNameChars + 1] = {};
    UniqueHandle mainMapping_;
    UniqueView mainView_;
    // Mapping runs under this lock so threads of one process that reach the
    // same unmapped block at once make one view, not two.
    SRWLOCK mapLock_ = SRWLOCK_INIT;
    Pair linkPairs_[store::kMaxLinkBlocks];
    Pair stringPairs_[store::kMaxStringBlocks];
    Pair itemPairs_[store::kMaxItemBlocks];
};
