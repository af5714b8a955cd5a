/*
 * Checks how the command line for a child process is built and how a given line is logged. The
 * building tests pass a fixed site to BuildChildCommandLineAt, except one that uses this machine's
 * own folder, and check the line as text or decode its token back into a LaunchRecord. Refused
 * input must leave both output buffers as they were and write one event. The diagnostic tests
 * start from a line built the same way, change its token or argument count, and look at which
 * event LogChildCommandLineAt writes.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "CallerLog.h"
#include "ChildCommandLine.h"
#include "ChildToken.h"
#include "ChildTokenKey.h"
#include "EventRecorder.h"
#include "GoldenTokens.h"
#include "InstallPaths.h"
#include "KnownFolders.h"
#include "TestSupport.h"

namespace {

// Every test writes into its own log; the site is fixed so expectations do
// not depend on the machine.
class ChildLine : public testing::Test {
protected:
    // The log has to exist before ActiveEventLog points at it. The key for serial 0x43000000 is
    // 0x4300 ^ 0x0000 ^ 0x6B2D = 0x282D.
    void SetUp() override {
        ASSERT_TRUE(log_.Create(ts::UniqueName(L"log")));
        ActiveEventLog = log_.log();
        ProcessRole = 2;
        site_.programFiles = L"C:\\pf";
        site_.key = token::KeyFromSerial(0x43000000);
        // The '#' marks tell an untouched buffer from a written one: a built line starts with a
        // quote, and '#' is no token symbol. The closing zero keeps both buffers readable as
        // strings even when nothing is written.
        wmemset(line_, L'#', childline::kCommandLineChars);
        line_[childline::kCommandLineChars - 1] = 0;
        wmemset(token_, L'#', childline::kTokenChars);
        token_[childline::kTokenChars - 1] = 0;
    }
    // The log is a member of the fixture, so the global pointer must be cleared before the fixture
    // goes away.
    void TearDown() override {
        ActiveEventLog = nullptr;
        ProcessRole = 0;
    }
    std::vector<tb::LogRecord> Records() { return log_.Decode(); }
    // Only meaningful after a build that returned kOk: decoding with a wrong key or other text
    // gives other bytes, not an error.
    LaunchRecord DecodeToken() const {
        LaunchRecord r;
        token::Decode(token_, site_.key, &r);
        return r;
    }
    // Looks at a place near each end of both buffers, so a write that stops early and a clearing
    // of the whole buffer both show.
    bool OutputsUntouched() const {
        return line_[0] == L'#' && line_[258] == L'#' && token_[0] == L'#' && token_[127] == L'#';
    }

    tb::CallerLog log_;
    ChildLaunchSite site_;
    wchar_t line_[childline::kCommandLineChars];
    wchar_t token_[childline::kTokenChars];
};

TEST_F(ChildLine, QuotesTheLauncherPathAndCarriesTheTokenAsSecondArgument) {
    ASSERT_EQ(BuildChildCommandLineAt(site_, line_, token_, 5, 5, 0, 0x10000007, 2, L"inst-golden", nullptr),
              res::kOk);
    EXPECT_EQ(std::wstring(line_), L"\"C:\\pf\\Orvn\\Orvn Video\\orvnview.exe\" " + std::wstring(token_));
    // The same record as the committed vector made apart from this code.
    EXPECT_STREQ(kGoldenTokens[1].name, "e2e_player_default_module");
    EXPECT_EQ(std::wstring(token_), std::wstring(kGoldenTokens[1].token));
}

// Nearly all the values passed differ, so two swapped arguments would show in the decoded record.
// The number 5 comes back as mode, 6 as role, 1 as blockKind and 9 as instanceIndex.
TEST_F(ChildLine, FillsEveryFieldOfTheRecord) {
    ASSERT_EQ(BuildChildCommandLineAt(site_, line_, token_, 5, 6, 1, 0x3000002A, 9, L"wall", "player-1"), res::kOk);
    const LaunchRecord r = DecodeToken();
    EXPECT_EQ(r.role, 6);
    EXPECT_EQ(r.instanceIndex, 9);
    EXPECT_EQ(r.mode, 5);
    EXPECT_EQ(r.reserved3, 0);
    EXPECT_EQ(r.blockKind, 1u);
    EXPECT_EQ(r.blockNumber, 0x3000002Au);
    EXPECT_STREQ(r.moduleName, "player-1");
    EXPECT_EQ(std::string(r.instanceTail, 5), std::string("wall\0", 5));
}

// The name has 70 units, of which units 0 to 62 are kept; the last one kept is 'K' (62 % 26 = 10).
// Unit 5 is 0x263A and arrives as 0x3A. With all 63 bytes in use there is no terminator, so the
// field is compared by length and must not be read as a string.
TEST_F(ChildLine, InstanceNameContributesItsFirst63UnitsWithoutTerminator) {
    std::wstring name;
    for (int i = 0; i < 70; ++i) name += static_cast<wchar_t>(L'A' + i % 26);
    name[5] = 0x263A;  // only the low byte of a unit is kept
    ASSERT_EQ(BuildChildCommandLineAt(site_, line_, token_, 5, 5, 0, 0, 0, name.c_str(), nullptr), res::kOk);
    const LaunchRecord r = DecodeToken();
    std::string expected;
    for (int i = 0; i < 63; ++i) expected += static_cast<char>(name[i] & 0xFF);
    EXPECT_EQ(std::string(r.instanceTail, 63), expected);
}

// The buffers are not refilled between the names, so each refusal has to come before anything is
// written. The first name has 25 letters and is logged with only its first 21, while the shorter
// second one is logged whole.
TEST_F(ChildLine, RefusesAnUnsafeModuleNameAndLogsIt) {
    for (const char* bad : {"abcdefghijklmnopqrstuvwxy", "..\\..\\evil", "kernel32.dll"}) {
        EXPECT_TRUE(res::Failed(BuildChildCommandLineAt(site_, line_, token_, 5, 5, 0, 0, 0, L"x", bad))) << bad;
        EXPECT_TRUE(OutputsUntouched()) << bad;
    }
    auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].tag, childline::kLogTag);
    EXPECT_EQ(records[0].code, childline::kEvRefused);
    EXPECT_EQ(records[0].text, "DPC!m:abcdefghijklmnopqrstu");
    EXPECT_EQ(records[1].text, "DPC!m:..\\..\\evil");
}

TEST_F(ChildLine, EmptyModuleNameMeansTheDefaultModule) {
    ASSERT_EQ(BuildChildCommandLineAt(site_, line_, token_, 5, 5, 0, 0, 0, L"x", ""), res::kOk);
    EXPECT_EQ(DecodeToken().moduleName[0], '\0');
}

// With the 100-letter folder the line would take 263 characters: 103 for the folder, 29 for the
// parts below it, 2 quotes, a blank and 128 for the token. With 40 letters it takes 203.
TEST_F(ChildLine, ALineThatWouldNotFitIsNotBuiltAtAll) {
    // 260 less the quotes, the blank, the token and the installation's own
    // parts leaves about 80 characters for the folder: 100 do not fit.
    site_.programFiles = L"C:\\" + std::wstring(100, L'p');
    EXPECT_EQ(BuildChildCommandLineAt(site_, line_, token_, 5, 5, 0, 0, 0, L"x", nullptr),
              res::FromWin32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_TRUE(OutputsUntouched());
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, childline::kEvRefused);
    EXPECT_EQ(records[0].text, "DPC!len");

    site_.programFiles = L"C:\\" + std::wstring(40, L'p');  // still fits
    EXPECT_EQ(BuildChildCommandLineAt(site_, line_, token_, 5, 5, 0, 0, 0, L"x", nullptr), res::kOk);
}

// The token must decode with the key derived from the same folder that the launcher path starts
// with; a key from another drive would give other field values.
TEST_F(ChildLine, OnThisMachineUsesTheProgramFilesFolderAndTheKeyOfItsDrive) {
    ASSERT_EQ(BuildChildCommandLine(line_, token_, 5, 5, 0, 3, 1, L"inst", "tbchild"), res::kOk);
    wchar_t launcher[MAX_PATH];
    ASSERT_TRUE(install::InstallPath(GetUserProgramFilesFolder(), install::kLauncherFile, launcher));
    EXPECT_EQ(std::wstring(line_), L"\"" + std::wstring(launcher) + L"\" " + token_);
    LaunchRecord r;
    token::Decode(token_, ChildTokenKeyFor(GetUserProgramFilesFolder()), &r);
    EXPECT_EQ(r.blockNumber, 3u);
    EXPECT_STREQ(r.moduleName, "tbchild");
}

struct DiagnosticCase {
    const char* name;
    int tokenLength;   // -1: the good token
    int extraArgs;
    int code;          // the one event expected, or 329 followed by 6
};

// Joins the table's parameter to the ChildLine fixture, so each case gets a new log and fresh
// buffers.
class ChildLineDiagnostic : public ChildLine, public testing::WithParamInterface<DiagnosticCase> {};

TEST_P(ChildLineDiagnostic, LogsTheFirstFailingCheckOrTheDecodedFields) {
    const DiagnosticCase& c = GetParam();
    ASSERT_EQ(BuildChildCommandLineAt(site_, line_, token_, 5, 5, 0, 0x3000002A, 1, L"inst-golden", "tbchild"),
              res::kOk);
    std::wstring line = line_;
    // From 64 up, the argument is the first 64 symbols of the real token filled up with 'k':
    // length 130 means 66 of them. Shorter ones are 'k' throughout. As 'k' belongs to the token
    // alphabet, only the length is wrong in these cases.
    if (c.tokenLength >= 0) line = L"\"C:\\pf\\orvnview.exe\" " + std::wstring(token_).substr(0, 64) +
                                   std::wstring(c.tokenLength > 64 ? c.tokenLength - 64 : 0, L'k');
    if (c.tokenLength >= 0 && c.tokenLength < 64) line = L"\"C:\\pf\\orvnview.exe\" " + std::wstring(c.tokenLength, L'k');
    for (int i = 0; i < c.extraArgs; ++i) line += L" more";
    LogChildCommandLineAt(&site_, 15, line.c_str());
    auto records = Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].tag, 15);
    EXPECT_EQ(records[0].code, c.code);
    if (c.code == 329) {
        // Copying unit by unit into a narrow string works because these lines are plain ASCII.
        EXPECT_EQ(records[0].text, std::string(line.begin(), line.end()));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].code, 6);
        // The 1 is the instance index, and the block number is written in hexadecimal without a
        // prefix. The instance name does not appear.
        EXPECT_EQ(records[1].text, "5|1|5|0|3000002a|tbchild");
    } else {
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].text, "DPC:" + std::string(line.begin(), line.end()));
    }
}

// Lengths 127 and 129 lie on either side of a good token and both give 332; from 129 to 130 the
// event changes to 331. The case name becomes part of the test name, so it must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, ChildLineDiagnostic,
                         testing::Values(DiagnosticCase{"good", -1, 0, 329}, DiagnosticCase{"threeArgs", -1, 1, 330},
                                         DiagnosticCase{"short", 127, 0, 332}, DiagnosticCase{"tiny", 8, 0, 332},
                                         DiagnosticCase{"long129", 129, 0, 332},
                                         DiagnosticCase{"long130", 130, 0, 331}),
                         [](const testing::TestParamInfo<DiagnosticCase>& info) { return std::string(info.param.name); });

// A null site stands for a folder that could not be found. The line itself has two arguments, yet
// neither it nor any check result is logged.
TEST_F(ChildLine, DiagnosticWithoutTheFolderLogsUPF) {
    LogChildCommandLineAt(nullptr, 15, L"\"a\" b");
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, 0);
    EXPECT_EQ(records[0].text, "UPF");
}

}  // namespace
