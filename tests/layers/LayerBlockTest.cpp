// The LayerBlock's name and its creation: the name the engine gives a block
// is the one a player rebuilds from its token, and a block that already
// exists under that name is handed over empty.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "ChildCommandLine.h"
#include "ChildToken.h"
#include "LayerBlockMapping.h"
#include "TestSupport.h"

namespace {

struct NameCase {
    int index;
    uint32_t layer;
    const wchar_t* instance;
    const wchar_t* name;
};

TEST(LayerBlockName, FollowsTheKindIndexLayerNameFormat) {
    const NameCase cases[] = {
        {0, 7, L"N", L"007N"},
        {3, 1025, L"inst", L"031025inst"},
        {12, 256, L"", L"012256"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(LayerBlockName(c.index, c.layer, c.instance), c.name) << c.name;
}

TEST(LayerBlockName, ANameBeyond260CharactersIsNoName) {
    const std::wstring longName(300, L'x');
    EXPECT_EQ(LayerBlockName(0, 7, longName.c_str()), L"");
}

// The player knows only its token: every slot of a layer finds the block the
// engine named, whatever the slot bits of the block number.
TEST(LayerBlockName, ThePlayerBuildsTheSameNameFromItsToken) {
    const std::wstring instance = L"Desk-01";
    for (int slot = 0; slot < 4; ++slot) {
        LaunchRecord record;
        ASSERT_TRUE(FillChildRecord(&record, kLaunchChild, kRoleChild, 0, layerblock::BlockNumber(0x1234, slot), 9,
                                    instance.c_str(), "tbplayer"));
        wchar_t symbols[token::kLength + 1];
        token::Encode(record, 0x5A5A, symbols);
        LaunchRecord decoded = {};
        token::Decode(symbols, 0x5A5A, &decoded);
        EXPECT_EQ(LayerBlockNameFor(decoded), LayerBlockName(9, 0x1234, instance.c_str())) << slot;
        EXPECT_EQ(layerblock::SlotOf(decoded.blockNumber), slot);
    }
}

TEST(LayerBlockMapping, ANewBlockIsZeroAndOfTheBlockSize) {
    const std::wstring name = ts::UniqueName(L"lb");
    LayerBlockMapping mapping;
    ASSERT_EQ(mapping.Create(name), res::kOk);
    EXPECT_FALSE(mapping.tookOver());
    const auto* bytes = reinterpret_cast<const uint8_t*>(mapping.block());
    EXPECT_EQ(std::count(bytes, bytes + layerblock::kSize, 0), layerblock::kSize);
    MEMORY_BASIC_INFORMATION info = {};
    ASSERT_NE(VirtualQuery(bytes, &info, sizeof info), 0u);
    EXPECT_GE(info.RegionSize, static_cast<SIZE_T>(layerblock::kSize));
}

// An orphaned player of an earlier run can keep a block of the same name
// alive; the new layer must not inherit its windows, states or path.
TEST(LayerBlockMapping, ABlockLeftUnderTheNameIsZeroedBeforeUse) {
    const std::wstring name = ts::UniqueName(L"lb");
    UniqueHandle orphan(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, layerblock::kSize, name.c_str()));
    ASSERT_TRUE(orphan);
    UniqueView old(MapViewOfFile(orphan.get(), FILE_MAP_ALL_ACCESS, 0, 0, layerblock::kSize));
    ASSERT_TRUE(old);
    memset(old.get(), 0xAB, layerblock::kSize);

    LayerBlockMapping mapping;
    ASSERT_EQ(mapping.Create(name), res::kOk);
    EXPECT_TRUE(mapping.tookOver());
    const auto* bytes = reinterpret_cast<const uint8_t*>(mapping.block());
    EXPECT_EQ(std::count(bytes, bytes + layerblock::kSize, 0), layerblock::kSize);
    EXPECT_EQ(static_cast<const uint8_t*>(old.get())[853], 0) << "one block, seen by both";
}

TEST(LayerBlockMapping, OpeningAMissingBlockFails) {
    LayerBlockMapping mapping;
    EXPECT_TRUE(res::Failed(mapping.Open(ts::UniqueName(L"none"))));
    EXPECT_EQ(mapping.block(), nullptr);
}

}  // namespace
