// The stand-in player as the engine will meet it: started by the real
// launcher from a child token, it opens the LayerBlock the token names and
// does what its item's script says, reporting to a window that stands in
// for the layer's.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "CallerLog.h"
#include "ChildCommandLine.h"
#include "EventRecorder.h"
#include "LaunchSupport.h"
#include "LayerBlockMapping.h"
#include "LayerMessages.h"
#include "StandInPlayer.h"
#include "UiRecorder.h"

namespace {

constexpr DWORD kWaitMs = 20000;  // a cold launcher under a loaded Wine

// The test process plays the layer: it owns the shared block, the window that takes the reports
// and the event log. The player runs as a separate process, so each check on it goes through one
// of these three or its exit code.
class StandInPlayer : public testing::Test {
protected:
    // All of this must exist before a player starts, since the player gets the log's name from the
    // environment and the window from the block. If an ASSERT fails here, the test body is skipped
    // but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(lt::InstallProducts());
        logName_ = ts::UniqueName(L"log");
        ASSERT_TRUE(log_.Create(logName_));
        SetEnvironmentVariableW(tbplayer::kLogVariable, logName_.c_str());
        instance_ = ts::UniqueName(L"pl");
        ASSERT_EQ(mapping_.Create(LayerBlockName(0, kLayer, instance_.c_str())), res::kOk);
        ASSERT_TRUE(layer_.Start());
        block()->layerWindow = layer_.window();
    }
    // Some tests leave their player running, and a hanging one wouldn't end by itself. The wait of
    // 0 ms only asks whether the process is still alive.
    void TearDown() override {
        for (auto& p : processes_) {
            if (WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT) TerminateProcess(p.get(), 9);
        }
        SetEnvironmentVariableW(tbplayer::kLogVariable, nullptr);
    }
    LayerBlock* block() { return mapping_.block(); }

    // Writes the item's script and starts the player of `slot`.
    HANDLE Start(const std::string& script, int slot = 0, DWORD* mainThread = nullptr) {
        const std::wstring item = dir_.File(L"item.tbp");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the player can open it.
        std::ofstream(item.c_str(), std::ios::binary) << script;
        wcscpy(block()->itemPath, item.c_str());
        wchar_t line[childline::kCommandLineChars] = {};
        wchar_t symbols[childline::kTokenChars] = {};
        // The slot reaches the player only through the block number in the token. The block itself
        // was created once for the layer, so one mapping serves whichever slot is started.
        if (res::Failed(BuildChildCommandLine(line, symbols, kLaunchChild, kRoleChild, 0,
                                              layerblock::BlockNumber(kLayer, slot), 0, instance_.c_str(),
                                              tbplayer::kModuleName)))
            return nullptr;
        PROCESS_INFORMATION pi = {};
        if (!StartChildProcess(line, STARTF_FORCEOFFFEEDBACK, &pi)) return nullptr;
        UniqueHandle thread(pi.hThread);
        if (mainThread) *mainThread = pi.dwThreadId;
        // processes_ owns the handle from here on; callers get a borrowed copy that they must not
        // close. The thread handle is closed on return, but the thread's id stays usable while the
        // thread runs.
        processes_.emplace_back(pi.hProcess);
        return pi.hProcess;
    }
    int Logged(int code) {
        int n = 0;
        for (auto& r : log_.Decode()) n += r.tag == tbplayer::kLogTag && r.code == code;
        return n;
    }
    // The player logs from its own process at its own pace, so the log is decoded again every 5 ms
    // until the code turns up or kWaitMs has passed.
    bool WaitLogged(int code) {
        const DWORD start = GetTickCount();
        while (Logged(code) == 0) {
            if (GetTickCount() - start > kWaitMs) return false;
            Sleep(5);
        }
        return true;
    }
    // 0xDEAD stands for a player that didn't end in time or whose code couldn't be read. It
    // differs from the codes expected here, 0, 3 and 4, so a timeout can't pass for an exit.
    static DWORD ExitCode(HANDLE process) {
        DWORD code = 0;
        return WaitForSingleObject(process, kWaitMs) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code) ? code
                                                                                                            : 0xDEAD;
    }

    static constexpr uint32_t kLayer = 0x107;
    ts::TempDir dir_;
    tb::CallerLog log_;
    std::wstring logName_, instance_;
    LayerBlockMapping mapping_;
    tb::UiRecorder layer_;
    std::vector<UniqueHandle> processes_;
};

TEST_F(StandInPlayer, ComesUpReportsItsWindowsObeysAndEndsOnStopRequest) {
    HANDLE p = Start("up\nduration 12.5\n", 2);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(layer_.WaitFor(MSG_LAYER_CHILD_1, 1, kWaitMs));
    EXPECT_EQ(layer_.Messages()[0].lParam, 2) << "the slot from the token";
    const HWND display = block()->displayWindow[2];
    const HWND control = block()->controlWindow[2];
    ASSERT_TRUE(IsWindow(display));
    ASSERT_TRUE(IsWindow(control));
    EXPECT_TRUE(GetWindowLongW(display, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_FLOAT_EQ(block()->duration, 12.5f);
    // Only the entry of the player's own slot is filled; slot 0 stays empty.
    EXPECT_EQ(block()->displayWindow[0], nullptr);

    ASSERT_TRUE(PostMessageW(control, MSG_PLAYER_PAUSE, 0, 0));
    // The pause must be seen in the log before the stop is requested, or the player might end with
    // the message still in its queue.
    ASSERT_TRUE(WaitLogged(tbplayer::ReceivedCode(MSG_PLAYER_PAUSE)));
    // The stop is a byte in the shared block rather than a message, set for this slot alone.
    layerblock::SetByte(&block()->stopRequest[2], 1);
    EXPECT_EQ(ExitCode(p), 0u);
    EXPECT_EQ(Logged(tbplayer::kStopRequest), 1);
}

TEST_F(StandInPlayer, EndsOnWmQuitToItsMainThread) {
    DWORD mainThread = 0;
    HANDLE p = Start("up\n", 0, &mainThread);
    // Posting to a thread fails while it has no message queue, so the test waits for the player's
    // report first.
    ASSERT_TRUE(layer_.WaitFor(MSG_LAYER_CHILD_1, 1, kWaitMs));
    ASSERT_TRUE(PostThreadMessageW(mainThread, WM_QUIT, 0, 0));
    EXPECT_EQ(ExitCode(p), 0u);
    EXPECT_EQ(Logged(tbplayer::kQuit), 1);
}

// The restart reason is put in the block before the start and decides how "up" is reported: 1
// gives MSG_LAYER_CHILD_2 and 2 gives MSG_LAYER_CHILD_3, while the tests that leave it alone wait
// for MSG_LAYER_CHILD_1. The name becomes part of the test's name, so it must be unique and
// without spaces.
struct ReportCase {
    const char* name;
    const char* script;
    uint8_t restartReason;
    UINT message;
    WPARAM wParam;
};

class StandInReports : public StandInPlayer, public testing::WithParamInterface<ReportCase> {};

TEST_P(StandInReports, SendsWhatTheScriptSays) {
    block()->restartReason = GetParam().restartReason;
    ASSERT_NE(Start(GetParam().script), nullptr);
    ASSERT_TRUE(layer_.WaitFor(GetParam().message, 1, kWaitMs));
    // Other messages may be recorded too, such as the report of "up" before a kind or title, so
    // only those of the expected type are compared.
    for (const auto& m : layer_.Messages()) {
        if (m.message == GetParam().message) EXPECT_EQ(m.wParam, GetParam().wParam);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, StandInReports,
    testing::Values(ReportCase{"RestartAfterNewHeight", "up", 1, MSG_LAYER_CHILD_2, 0},
                    ReportCase{"RestartAfterFinish", "up", 2, MSG_LAYER_CHILD_3, 0},
                    ReportCase{"Failure", "status 80040842", 0, MSG_LAYER_STATUS, 0x80040842},
                    ReportCase{"Kind", "up\nkind 3", 0, MSG_LAYER_MEDIA_KIND, 3},
                    ReportCase{"Title", "up\ntitle A Title", 0, MSG_LAYER_TITLE, 0},
                    ReportCase{"Finish", "up\nduration 0.2\nwait 200\nend", 0, MSG_LAYER_CHILD_DONE, 0}),
    [](const auto& info) { return info.param.name; });

// The number in the script is read as hexadecimal, and the words after it become the error text.
// Both are checked as soon as the message arrives, so the player must write them before it
// reports.
TEST_F(StandInPlayer, AFailureWritesStatusAndErrorText) {
    ASSERT_NE(Start("status 80040819 No codec here"), nullptr);
    ASSERT_TRUE(layer_.WaitFor(MSG_LAYER_STATUS, 1, kWaitMs));
    EXPECT_EQ(block()->status, layerblock::kStatusPlayerText);
    EXPECT_STREQ(block()->errorText, L"No codec here");
    EXPECT_EQ(block()->displayWindow[0], nullptr) << "a failed player shows nothing";
}

TEST_F(StandInPlayer, AFinishedChildSetsItsStateBeforeItReports) {
    ASSERT_NE(Start("up\nduration 0.1\ntitle T\nend"), nullptr);
    ASSERT_TRUE(layer_.WaitFor(MSG_LAYER_CHILD_DONE, 1, kWaitMs));
    // There is no polling here on purpose: a player that reported first and set its state
    // afterwards could be caught by this check.
    EXPECT_EQ(layerblock::ReadByte(&block()->childState[0]), layerblock::kChildFinished);
    EXPECT_STREQ(block()->reportedTitle, L"T");
}

// The player of slot 0 skips the line marked @1 and goes on to "up". As "up" comes later in the
// script, its report shows that the status line has already been passed, which gives the count of
// 0 its meaning.
TEST_F(StandInPlayer, ASlotPrefixLimitsALineToThatSlot) {
    ASSERT_NE(Start("@1 status 80040841\nup", 0), nullptr);
    ASSERT_TRUE(layer_.WaitFor(MSG_LAYER_CHILD_1, 1, kWaitMs));
    EXPECT_EQ(layer_.Count(MSG_LAYER_STATUS), 0);
}

TEST_F(StandInPlayer, AHangingPlayerIgnoresQuitAndStop) {
    DWORD mainThread = 0;
    HANDLE p = Start("up\nhang", 0, &mainThread);
    ASSERT_TRUE(layer_.WaitFor(MSG_LAYER_CHILD_1, 1, kWaitMs));
    ASSERT_TRUE(PostThreadMessageW(mainThread, WM_QUIT, 0, 0));
    layerblock::SetByte(&block()->stopRequest[0], 1);
    // The quit does arrive and is logged; the player just doesn't act on it. Waiting for that
    // record makes sure the 300 ms below start after the quit was received. TearDown then
    // terminates the process.
    ASSERT_TRUE(WaitLogged(tbplayer::kQuit));
    EXPECT_EQ(WaitForSingleObject(p, 300), static_cast<DWORD>(WAIT_TIMEOUT)) << "still there after both";
}

// "up" stands after "die" and so is never reached. The exit code 3 tells this end from a normal
// one, which gives 0.
TEST_F(StandInPlayer, ADyingPlayerEndsBeforeReporting) {
    HANDLE p = Start("die\nup");
    EXPECT_EQ(ExitCode(p), 3u);
    EXPECT_EQ(layer_.Count(MSG_LAYER_CHILD_1), 0);
}

TEST_F(StandInPlayer, APlayerCanDieHoldingTheRingLock) {
    HANDLE p = Start("lockdie");
    EXPECT_EQ(ExitCode(p), 4u);
    // The lock is a value in the log's shared block, so it outlives the process that took it and
    // nothing in the system frees it. The test therefore has to release it itself.
    EXPECT_EQ(log_.block()->ringLock, 1) << "left held for the layer to recover";
    ForceReleaseRingLock(log_.log());
}

}  // namespace
