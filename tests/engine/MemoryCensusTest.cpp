// The soak's memory census: committed bytes filed by owner, so a growth
// can be told as ours or the platform's.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MemoryCensus.h"

namespace {

constexpr size_t kBlock = 8u << 20;
constexpr long long kBlockKb = kBlock / 1024;

long long WindowsKb(const tb::ResidentParts& r) {
    return r.runtimeHeap + r.threadStacks + r.otherWindows + r.otherHeaps;
}
long long UnixKb(const tb::ResidentParts& r) { return r.unixArenas + r.unixOther; }

// An allocation made and touched between two takes lands in its owner's
// part, and nowhere else.
struct Placement {
    const char* name;
    void* (*allocate)(size_t);
    void (*release)(void*);
    long long tb::ResidentParts::*part;
};

void* FromRuntime(size_t n) { return malloc(n); }
void ToRuntime(void* p) { free(p); }
void* FromVirtual(size_t n) { return VirtualAlloc(nullptr, n, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE); }
void ToVirtual(void* p) { VirtualFree(p, 0, MEM_RELEASE); }
void* FromProcessHeap(size_t n) { return HeapAlloc(GetProcessHeap(), 0, n); }
void ToProcessHeap(void* p) { HeapFree(GetProcessHeap(), 0, p); }

class CensusPlacement : public testing::TestWithParam<Placement> {};

TEST_P(CensusPlacement, ATouchedBlockIsFiledByItsOwner) {
    const Placement& c = GetParam();
    const tb::MemoryCensus before = tb::MemoryCensus::Take();
    ASSERT_TRUE(before.resident.Read());
    void* block = c.allocate(kBlock);
    ASSERT_NE(block, nullptr);
    memset(block, 0x5a, kBlock);
    const tb::MemoryCensus after = tb::MemoryCensus::Take();
    c.release(block);
    const long long grown = after.resident.*c.part - before.resident.*c.part;
    EXPECT_GE(grown, kBlockKb * 9 / 10) << c.name;
    EXPECT_LE(grown, kBlockKb + 1024) << c.name;
    // The rest moved by far less than the block.
    EXPECT_LT((WindowsKb(after.resident) - WindowsKb(before.resident)) - grown, kBlockKb / 4) << c.name;
    EXPECT_LT(UnixKb(after.resident) - UnixKb(before.resident), kBlockKb / 4) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Owners, CensusPlacement,
                         testing::Values(Placement{"C runtime", FromRuntime, ToRuntime,
                                                   &tb::ResidentParts::runtimeHeap},
                                         Placement{"VirtualAlloc", FromVirtual, ToVirtual,
                                                   &tb::ResidentParts::otherWindows},
                                         Placement{"process heap", FromProcessHeap, ToProcessHeap,
                                                   &tb::ResidentParts::otherHeaps}),
                         [](const testing::TestParamInfo<Placement>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// The parts add up to what the system reports as committed (under Wine,
// the process's resident anonymous memory), read by another way.
TEST(MemoryCensus, PartsAddUpToTheReportedCommittedBytes) {
    const tb::MemoryCensus c = tb::MemoryCensus::Take();
    ASSERT_TRUE(c.resident.Read());
    PROCESS_MEMORY_COUNTERS m = {};
    m.cb = sizeof m;
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m));
    const long long reported = static_cast<long long>(m.PagefileUsage / 1024);
    EXPECT_GT(c.resident.Total(), 0);
    EXPECT_LT(std::llabs(c.resident.Total() - reported), reported / 20 + 512)
        << "census " << c.resident.Total() << " KiB, reported " << reported << " KiB";
}

}  // namespace
