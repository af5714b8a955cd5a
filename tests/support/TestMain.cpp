// The main of every test executable: a child run when started with
// "--child NAME", GoogleTest otherwise.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
