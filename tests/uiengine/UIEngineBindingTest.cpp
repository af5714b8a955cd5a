// Binding the UI engine: a memory.dll the process loaded already, else the
// one in the binding module's own folder, never by the search order; no
// table without the export.
#include <gtest/gtest.h>

#include "MemoryEngine.h"
#include "TestSupport.h"
#include "UIEngineBinding.h"

namespace {

std::wstring ExeFolder() { return uiengine::OwnFolder(); }

TEST(UIEngineBinding, TakesTheTableFromMemoryDllInItsOwnFolder) {
    tb::MemoryEngine engine;
    ASSERT_TRUE(engine.Load());
    UniqueModule module;
    const UIEngineApi* api = uiengine::BindFromFolder(ExeFolder(), module);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api, engine.api());
    EXPECT_EQ(api->size, sizeof(UIEngineApi));
    EXPECT_TRUE(module);
    EXPECT_EQ(GetUIEngineApi(), api);
    EXPECT_EQ(GetUIEngineApi(), GetUIEngineApi());
}

TEST(UIEngineBinding, NeverTakesAMemoryDllFromTheCurrentFolder) {
    ts::TempDir empty;
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    // memory.dll is in the current folder and beside the program: the
    // search order would find it, a full path does not.
    ASSERT_TRUE(SetCurrentDirectoryW(ExeFolder().c_str()));
    UniqueModule module;
    const UIEngineApi* api = uiengine::BindFromFolder(empty.path() + L"\\", module);
    SetCurrentDirectoryW(saved);
    EXPECT_EQ(api, nullptr);
    EXPECT_FALSE(module);
}

TEST(UIEngineBinding, ALibraryWithoutTheExportGivesNoTableAndIsFreed) {
    ts::TempDir folder;
    const std::wstring fake = folder.File(L"memory.dll");
    ASSERT_TRUE(CopyFileW((ExeFolder() + L"tbnoentry.dll").c_str(), fake.c_str(), FALSE));
    UniqueModule module;
    EXPECT_EQ(uiengine::BindFromFolder(folder.path() + L"\\", module), nullptr);
    EXPECT_FALSE(module);
    EXPECT_EQ(GetModuleHandleW(fake.c_str()), nullptr) << "the library is freed again";
}

// In a process of its own, where no memory.dll is loaded yet: a copy loaded
// from `args[0]` (as a caller that brings its own engine does) is the one
// bound, and the one beside the program is never loaded.
TS_CHILD(bind_loaded) {
    if (GetModuleHandleW(uiengine::kLibraryName)) return 2;
    UniqueModule own(LoadLibraryW((args.at(0) + L"\\memory.dll").c_str()));
    if (!own) return 3;
    auto get = reinterpret_cast<UIEngineApiExportFn>(reinterpret_cast<void*>(GetProcAddress(own.get(), "JIHuYBjSY")));
    UniqueModule module;
    const UIEngineApi* api = uiengine::Bind(ExeFolder(), module);
    if (!api || !get || api != get()) return 4;
    if (module.get() != own.get()) return 5;
    if (GetModuleHandleW((ExeFolder() + L"memory.dll").c_str())) return 6;
    if (GetUIEngineApi() != api) return 7;
    return 0;
}

TEST(UIEngineBinding, TakesAMemoryDllTheProcessLoadedBeforeTheOneBesideIt) {
    ts::TempDir own;
    ASSERT_TRUE(CopyFileW((ExeFolder() + L"memory.dll").c_str(), own.File(L"memory.dll").c_str(), FALSE));
    EXPECT_EQ(ts::RunChild("bind_loaded", {own.path()}, 60000), 0);
}

// The folder comes without its trailing "\", which would quote the quote.
TS_CHILD(bind_or_exit) {
    uiengine::BindOrExit(args.at(0) + L"\\");
    return 0;  // reached only with a table
}

TEST(UIEngineBinding, NoTableEndsTheProcessWithMinusOne) {
    ts::TempDir empty;
    struct Case {
        std::wstring folder;
        DWORD exitCode;
    } const cases[] = {{empty.path(), 0xFFFFFFFFu}, {ExeFolder().substr(0, ExeFolder().size() - 1), 0u}};
    for (const Case& c : cases) {
        UniqueHandle child(ts::StartChild("bind_or_exit", {c.folder}));
        ASSERT_TRUE(child);
        ASSERT_EQ(WaitForSingleObject(child.get(), 60000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(child.get(), &code);
        EXPECT_EQ(code, c.exitCode);
    }
}

}  // namespace
