/*
 * Checks the launcher at three depths: the argument parser called directly, the real launcher
 * process started with a given command line, and that process while an instance window is already
 * listening. In the process tests lt::RunLauncher takes the arguments and the value the module's
 * entry is to return, and the lt::Run it gives back holds the exit code and, when a module was
 * called, a report of the record and argument it got. A run that loads nothing shows as exit code
 * 0 and no report. The token key comes from a volume serial, which is why several tests encode
 * their records again for this machine.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "CallerLog.h"
#include "ChildCommandLine.h"
#include "ChildToken.h"
#include "ChildTokenKey.h"
#include "EventRecorder.h"
#include "GoldenTokens.h"
#include "Handles.h"
#include "InstallPaths.h"
#include "InstanceWindow.h"
#include "KnownFolders.h"
#include "LaunchArgument.h"
#include "LaunchSupport.h"
#include "VolumeSerial.h"

namespace {

// Not 0, so a launcher that passes on the entry's result cannot be confused with one that stopped
// and exited with 0.
constexpr int kEntryResult = 4242;

// googletest calls SetUpTestSuite once for each suite, and the fixtures derived from this one
// inherit it, so InstallProducts runs several times in one test program and must put up with being
// repeated.
class Launcher : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(lt::InstallProducts()); }
};

// ---- the argument parser on its own ----

struct ParseCase {
    const char* name;
    const wchar_t* argument;  // null: no argument
    // For kStop rows the test returns before it looks at the record, so their mode and blockKind
    // are only fillers.
    launch::Step step;
    uint8_t mode;
    uint32_t blockKind;
};

class ParseArgument : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseArgument, GivesTheModeAndWhetherToLoad) {
    const ParseCase& c = GetParam();
    wchar_t buffer[launch::kArgumentChars];
    launch::CopyArgument(c.argument, buffer);
    LaunchRecord r;
    // The junk fill proves that the parser writes the checked fields itself: a role it left alone
    // would read as 0xCC and not as 0.
    memset(&r, 0xCC, sizeof r);
    EXPECT_EQ(launch::ParseArgument(c.argument != nullptr, buffer, 0, &r), c.step);
    if (c.step == launch::Step::kStop) return;
    EXPECT_EQ(r.mode, c.mode);
    EXPECT_EQ(r.blockKind, c.blockKind);
    EXPECT_EQ(r.role, 0);
    EXPECT_EQ(r.moduleName[0], '\0');
}

// 3 + 150 + 4 = 157 characters, longer than a token. This string and the next live at namespace
// scope because the table below keeps only their c_str() pointers, which must stay valid while the
// tests run.
const std::wstring kLongPath = L"C:\\" + std::wstring(150, L'a') + L".mp4";
// 100 + 1 + 27 = 128 characters, exactly the length of a token, so the length cannot be what
// rejects it; the blank has to.
const std::wstring kBlankAt100 = std::wstring(100, L'k') + L" " + std::wstring(27, L'k');

// Only the lengths 1 and 8 load here; 0, 2, 7 and 9 stop. Eight characters are read as a
// hexadecimal window handle, and kLoadIfWindow leaves it to a later step to find out whether that
// window exists. An upper-case digit counts as 0: 0001a2B4 is read as 0001a204.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseArgument,
    testing::Values(ParseCase{"none", nullptr, launch::Step::kLoad, kLaunchNone, 0},
                    ParseCase{"l", L"l", launch::Step::kLoad, kLaunchLibrary, 0},
                    ParseCase{"i", L"i", launch::Step::kLoad, kLaunchInstall, 0},
                    ParseCase{"s", L"s", launch::Step::kLoad, kLaunchShow, 0},
                    ParseCase{"upperS", L"S", launch::Step::kLoad, kLaunchNone, 0},
                    ParseCase{"x", L"x", launch::Step::kLoad, kLaunchNone, 0},
                    ParseCase{"hex", L"00001234", launch::Step::kLoadIfWindow, kLaunchWindow, 0x1234},
                    ParseCase{"upperHexCountsZero", L"0001a2B4", launch::Step::kLoadIfWindow, kLaunchWindow,
                              0x0001A204},
                    ParseCase{"empty", L"", launch::Step::kStop, 0, 0},
                    ParseCase{"two", L"ab", launch::Step::kStop, 0, 0},
                    ParseCase{"seven", L"0000123", launch::Step::kStop, 0, 0},
                    ParseCase{"nine", L"000012345", launch::Step::kStop, 0, 0},
                    ParseCase{"127", L"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"
                                     L"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                              launch::Step::kStop, 0, 0},
                    ParseCase{"longPath", kLongPath.c_str(), launch::Step::kStop, 0, 0},
                    ParseCase{"blankInToken", kBlankAt100.c_str(), launch::Step::kStop, 0, 0}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ParseArgumentToken, A200CharacterTokenIsCutTo128AndDecoded) {
    const GoldenToken& g = kGoldenTokens[2];
    // 128 token characters and 72 more make 200; the extra ones must be dropped without disturbing
    // the token.
    std::wstring arg = std::wstring(g.token) + std::wstring(72, L'f');
    wchar_t buffer[launch::kArgumentChars];
    launch::CopyArgument(arg.c_str(), buffer);
    EXPECT_EQ(std::wstring(buffer), std::wstring(g.token));
    LaunchRecord r;
    // The key comes from the serial in the table, not from this machine's drive, so the result is
    // the same everywhere. It has to be an ASSERT, since r is worth comparing only after the token
    // was decoded.
    ASSERT_EQ(launch::ParseArgument(true, buffer, token::KeyFromSerial(g.serial), &r), launch::Step::kLoad);
    EXPECT_EQ(RecordHex(r), std::string(g.recordHex));
}

// An empty module name stands for appcore; any accepted name gets .dll appended. Backslash, colon,
// dot and blank are refused, which keeps a record from naming a path or another extension.
TEST(ModuleFileName, NamesTheRecordsModuleOrAppcoreAndRefusesUnsafeNames) {
    LaunchRecord r = {};
    wchar_t name[32];
    ASSERT_TRUE(launch::ModuleFileName(r, name));
    EXPECT_STREQ(name, L"appcore.dll");
    strcpy(r.moduleName, "tbchild");
    ASSERT_TRUE(launch::ModuleFileName(r, name));
    EXPECT_STREQ(name, L"tbchild.dll");
    for (const char* bad : {"..\\appcore", "C:", "x.y", "a b"}) {
        strcpy(r.moduleName, bad);
        EXPECT_FALSE(launch::ModuleFileName(r, name)) << bad;
    }
    memset(r.moduleName, 'a', sizeof r.moduleName);  // no terminator in the field
    // The field is full of letters that would be accepted, so the refusal can only come from the
    // missing terminator.
    EXPECT_FALSE(launch::ModuleFileName(r, name));
}

// ---- the real launcher process ----

struct LetterCase {
    const char* name;
    // Command line text that follows the program path, quotes included.
    const wchar_t* arguments;
    uint8_t mode;
    const wchar_t* argument;  // what the entry gets
};

class LauncherForm : public Launcher, public testing::WithParamInterface<LetterCase> {};

TEST_P(LauncherForm, ReachesAppcoreWithItsModeAndArgument) {
    const LetterCase& c = GetParam();
    const lt::Run run = lt::RunLauncher(c.arguments, kEntryResult);
    ASSERT_TRUE(run.reported);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kEntryResult));
    EXPECT_STREQ(run.report.module, "appcore");
    EXPECT_EQ(run.report.record.mode, c.mode);
    EXPECT_EQ(run.report.record.blockKind, 0u);
    EXPECT_STREQ(run.report.argument, c.argument);
    // Once the mode is cleared, all 192 hex digits must be 0, so a lone letter may set nothing
    // else in the record. The copy is needed because run is const.
    LaunchRecord zeroRest = run.report.record;
    zeroRest.mode = 0;
    EXPECT_EQ(RecordHex(zeroRest), std::string(192, '0'));
}

// The mode is chosen by exact case, yet the argument is handed on as typed: S gives kLaunchNone
// and still arrives as S. The quoted row shows that the quotes are gone before the letter is
// looked at.
INSTANTIATE_TEST_SUITE_P(Table, LauncherForm,
                         testing::Values(LetterCase{"none", L"", kLaunchNone, L""},
                                         LetterCase{"l", L"l", kLaunchLibrary, L"l"},
                                         LetterCase{"i", L"i", kLaunchInstall, L"i"},
                                         LetterCase{"s", L"s", kLaunchShow, L"s"},
                                         LetterCase{"upperS", L"S", kLaunchNone, L"S"},
                                         LetterCase{"quoted", L"\"s\"", kLaunchShow, L"s"}),
                         [](const testing::TestParamInfo<LetterCase>& info) { return std::string(info.param.name); });

struct StopCase {
    const char* name;
    // Owns its text, unlike LetterCase, because several rows are put together at run time.
    std::wstring arguments;
};

class LauncherStops : public Launcher, public testing::WithParamInterface<StopCase> {};

TEST_P(LauncherStops, LoadsNothingAndExitsWithZero) {
    const lt::Run run = lt::RunLauncher(GetParam().arguments, kEntryResult);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.reported) << "module was called with " << run.report.module;
}

LaunchRecord WithModule(const char* name) {
    LaunchRecord r = {};
    r.role = kRoleChild;
    r.mode = kLaunchChild;
    // No terminator is copied. Shorter names end at the zeros the record starts with, while a name
    // that fills the field leaves it unterminated, which one row below relies on.
    memcpy(r.moduleName, name, strlen(name));
    return r;
}

// Encodes with the key the launcher derives for itself on this machine, so the token decodes and
// the run can only stop at the module. With a foreign key it could stop earlier, and the rows
// below would prove nothing about module names.
std::wstring TokenOnThisMachine(const LaunchRecord& r) {
    wchar_t t[token::kLength + 1];
    token::Encode(r, ChildTokenKeyFor(GetUserProgramFilesFolder()), t);
    return t;
}

// googletest evaluates these values when it registers the tests, before any SetUpTestSuite, so the
// key must be available without the installed products. The letters l and s each load on their own
// but stop when given together. 0001a2B4 gets through the parser and stops because 0x0001A204 is
// no window. The names tbmissing and tbnoentry are well formed, so those rows get past the name
// check.
INSTANTIATE_TEST_SUITE_P(
    Table, LauncherStops,
    testing::Values(StopCase{"emptyArgument", L"\"\""}, StopCase{"twoCharacters", L"ab"},
                    StopCase{"twoArguments", L"l s"}, StopCase{"noWindow", L"0001a2B4"},
                    StopCase{"zeroWindow", L"00000000"},
                    StopCase{"longMissingPath", L"\"" + kLongPath + L"\""},
                    // A token may name a module only by a plain short name.
                    StopCase{"climbingModuleName", TokenOnThisMachine(WithModule("..\\Orvn Video\\appcore"))},
                    StopCase{"moduleNameWithoutTerminator", TokenOnThisMachine(WithModule("abcdefghijklmnopqrstu"))},
                    StopCase{"missingModule", TokenOnThisMachine(WithModule("tbmissing"))},
                    StopCase{"moduleWithoutEntry", TokenOnThisMachine(WithModule("tbnoentry"))}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(Launcher, AWindowHandleReachesAppcoreOnlyWhenItIsAWindow) {
    HWND window = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    wchar_t hex[16];
    // Window handles carry only 32 significant bits even in 64-bit processes, so eight digits hold
    // one. They must be lower case for the parser to read them correctly.
    swprintf(hex, 16, L"%08x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)));
    const lt::Run run = lt::RunLauncher(hex, kEntryResult);
    // The window has to exist for the whole run, because the launcher checks the handle. It goes
    // before the assertions so that a failing one does not leave it behind.
    DestroyWindow(window);
    ASSERT_TRUE(run.reported);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kEntryResult));
    EXPECT_EQ(run.report.record.mode, kLaunchWindow);
    EXPECT_EQ(run.report.record.blockKind, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)));
    EXPECT_STREQ(run.report.argument, hex);
}

// The committed records, through the real launcher, in tokens made with the
// key of the serial this machine's drive has (a fresh Wine prefix has
// 0x43000000, the table's; another prefix may not).
TEST_F(Launcher, DecodesTheCommittedRecordsWithThisMachinesSerial) {
    uint32_t serial = 0;
    ASSERT_TRUE(GetVolumeSerialOf(GetUserProgramFilesFolder().c_str(), &serial));
    const uint16_t key = token::KeyFromSerial(serial);
    int checked = 0;
    for (const GoldenToken& g : kGoldenTokens) {
        if (strncmp(g.name, "e2e_", 4) != 0) continue;
        const LaunchRecord expected = GoldenRecord(g);
        wchar_t text[token::kLength + 1];
        token::Encode(expected, key, text);
        // The text depends on the key, so it can be compared with the committed one only where the
        // serials agree; the decoded record below must match on any machine.
        if (serial == g.serial) EXPECT_STREQ(text, g.token) << g.name;
        const lt::Run run = lt::RunLauncher(text, 77);
        ASSERT_TRUE(run.reported) << g.name;
        EXPECT_EQ(run.exitCode, 77u) << g.name;
        EXPECT_STREQ(run.report.module, expected.moduleName[0] ? expected.moduleName : "appcore") << g.name;
        EXPECT_EQ(RecordHex(run.report.record), std::string(g.recordHex)) << g.name;
        EXPECT_STREQ(run.report.argument, text) << g.name;
        ++checked;
    }
    // Catches a name filter that matches nothing and lets the loop pass unchecked. Adding or
    // removing an e2e_ row changes this number.
    EXPECT_EQ(checked, 3);
}

TEST_F(Launcher, ALongerTokenArgumentIsCutTo128) {
    const GoldenToken& g = kGoldenTokens[2];
    uint32_t serial = 0;
    ASSERT_TRUE(GetVolumeSerialOf(GetUserProgramFilesFolder().c_str(), &serial));
    wchar_t text[token::kLength + 1];
    token::Encode(GoldenRecord(g), token::KeyFromSerial(serial), text);
    const lt::Run run = lt::RunLauncher(std::wstring(text) + std::wstring(72, L'f'), 5);
    ASSERT_TRUE(run.reported);
    EXPECT_EQ(run.exitCode, 5u);
    EXPECT_EQ(RecordHex(run.report.record), std::string(g.recordHex));
    // The entry gets the argument after the cut, so the report shows the bare token and not the
    // 200 characters that were typed.
    EXPECT_STREQ(run.report.argument, text);
}

// The engine side builds the line and starts it; the child module gets the
// very record that was built.
TEST_F(Launcher, BuiltChildCommandLineStartsTheLauncherWhichCallsTheNamedModule) {
    tb::CallerLog log;
    ASSERT_TRUE(log.Create(ts::UniqueName(L"log")));
    struct ActiveLog {  // never left pointing at this test's log
        // Both globals belong to the whole process. The guard is declared after log and therefore
        // destroyed before it, so they are reset while the log still exists, also when an
        // assertion returns early.
        explicit ActiveLog(EventLog* l) { ActiveEventLog = l; ProcessRole = 2; }
        ~ActiveLog() { ActiveEventLog = nullptr; ProcessRole = 0; }
    } active(log.log());
    wchar_t line[childline::kCommandLineChars] = {};
    wchar_t tokenText[childline::kTokenChars] = {};
    ASSERT_EQ(BuildChildCommandLine(line, tokenText, kLaunchChild, kRoleChild, 0, 0x20000011, 3, L"inst-e2e", "tbchild"),
              res::kOk);
    LaunchRecord built;
    // Makes the expected record from the same values as the command line above; the two calls must
    // be changed together.
    ASSERT_TRUE(FillChildRecord(&built, kLaunchChild, kRoleChild, 0, 0x20000011, 3, L"inst-e2e", "tbchild"));
    // The callback returns the process handle, or null when the start failed. The thread handle is
    // not passed on, so it is closed here.
    const lt::Run run = lt::RunWith(kEntryResult, [&]() -> HANDLE {
        PROCESS_INFORMATION pi = {};
        if (!StartChildProcess(line, STARTF_FORCEOFFFEEDBACK, &pi)) return nullptr;
        CloseHandle(pi.hThread);
        return pi.hProcess;
    });
    ASSERT_TRUE(run.reported);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kEntryResult));
    EXPECT_STREQ(run.report.module, "tbchild");
    EXPECT_EQ(RecordHex(run.report.record), RecordHex(built));
    // The entry sees only the token, without the program path that stands before it in the line.
    EXPECT_STREQ(run.report.argument, tokenText);

    // Sends the same line through the active log. Only the second of the two records is compared;
    // in it 0x20000011 appears in hexadecimal without its prefix, and the module name comes last.
    LogChildCommandLine(15, line);
    auto records = log.Decode();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].code, 6);
    EXPECT_EQ(records[1].text, "5|3|5|0|20000011|tbchild");
}

// Each line fails for its own reason: it is empty, has no opening quote, has nothing between the
// quotes, or names a program that does not exist. No process starts, so pi holds no handles to
// close.
TEST(StartChildProcess, RefusesLinesWithoutAQuotedProgram) {
    PROCESS_INFORMATION pi = {};
    EXPECT_FALSE(StartChildProcess(L"", 0, &pi));
    EXPECT_FALSE(StartChildProcess(L"orvnview.exe token", 0, &pi));
    EXPECT_FALSE(StartChildProcess(L"\"\" token", 0, &pi));
    EXPECT_FALSE(StartChildProcess(L"\"C:\\no such folder\\orvnview.exe\" token", 0, &pi));
}

// ---- forwarding to a running instance ----

class Forwarding : public Launcher {
protected:
    void SetUp() override { ASSERT_TRUE(instance_.Start()); }
    void TearDown() override { instance_.Stop(); }
    std::wstring MakeFile(const wchar_t* name) {
        const std::wstring path = dir_.File(name);
        // Only the file's existence matters, so it stays empty. The handle is opened without
        // sharing and is closed on return, before the launcher runs.
        UniqueHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        // ASSERT_TRUE cannot be used in a function that returns a value.
        EXPECT_TRUE(f);
        return path;
    }
    tb::InstanceWindow instance_;
    ts::TempDir dir_;
};

TEST_F(Forwarding, AnExistingDocumentPathIsForwardedAsTheWholeCommandLine) {
    const std::wstring doc = MakeFile(L"my clip.mp4");
    const std::wstring program = lt::Installed(install::kLauncherFile);
    const lt::Run run = lt::RunLauncher(L"\"" + doc + L"\"", kEntryResult);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.reported);
    auto got = instance_.Received();
    ASSERT_EQ(got.size(), 1u);
    const std::wstring line = L"\"" + program + L"\" \"" + doc + L"\"";
    // The terminator is added as a counted string, because a literal holding only a zero would
    // append nothing.
    EXPECT_EQ(got[0], line + std::wstring(1, L'\0')) << "the text and its terminator";
}

TEST_F(Forwarding, SeveralExistingPathsAreForwardedButAMissingOneStopsIt) {
    // b is the folder itself: a directory counts as an existing path just as a file does.
    const std::wstring a = MakeFile(L"a.png"), b = dir_.path();
    lt::Run run = lt::RunLauncher(L"\"" + a + L"\" \"" + b + L"\"");
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(instance_.Received().size(), 1u);
    run = lt::RunLauncher(L"\"" + a + L"\" \"" + dir_.File(L"missing.png") + L"\"");
    EXPECT_EQ(run.exitCode, 0u);
    // Received keeps what came earlier, so a count still at 1 means that the second run added
    // nothing: one missing path holds back the existing one too.
    EXPECT_EQ(instance_.Received().size(), 1u);
}

TEST_F(Forwarding, ALongExistingPathIsForwardedAndNeverDecoded) {
    const std::wstring folder = dir_.File(std::wstring(100, L'k').c_str());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring doc = folder + L"\\clip.mp4";
    { UniqueHandle f(CreateFileW(doc.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)); }
    // The folder name and \clip.mp4 give 109 characters, so the temporary directory has to supply
    // the other 19. A shorter path could not be taken for a token, and the test would prove
    // nothing.
    ASSERT_GE(doc.size(), 128u);
    // Passed without quotes, so the temporary path must contain no blank, or it would arrive as
    // several arguments.
    const lt::Run run = lt::RunLauncher(doc, kEntryResult);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.reported);
    EXPECT_EQ(instance_.Received().size(), 1u);
}

TEST_F(Forwarding, LettersAndTokensAreNotForwarded) {
    const lt::Run run = lt::RunLauncher(L"s", kEntryResult);
    EXPECT_TRUE(run.reported);
    const lt::Run child = lt::RunLauncher(kGoldenTokens[1].token, kEntryResult);
    EXPECT_TRUE(child.reported);
    // The instance window listens during both runs, so an empty list means that nothing was sent,
    // not that nobody was there to get it.
    EXPECT_TRUE(instance_.Received().empty());
}

}  // namespace
