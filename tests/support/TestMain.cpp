// The main of every test executable: a child run when started with
// "--child NAME", GoogleTest otherwise.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "TestSupport.h"

int main(int argc, char** argv) {
    int wargc = 0;
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
    if (wargv && wargc >= 3 && wcscmp(wargv[1], L"--child") == 0) {
        const int code = ts::DispatchChild(wargc, wargv);
        LocalFree(wargv);
        return code;
    }
    if (wargv) LocalFree(wargv);
    // Crashes and failed asserts must not wait on a dialog under Wine.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A filter or shard that selects nothing would pass having tested
    // nothing: an entry that runs no test fails.
    if (result == 0 && !GTEST_FLAG_GET(list_tests) && testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "no test matched the filter: nothing was tested\n");
        return 1;
    }
    return result;
}
