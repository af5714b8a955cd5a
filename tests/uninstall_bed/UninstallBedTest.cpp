// The uninstaller end to end, in the throwaway prefix of the uninstall bed
// (scripts/make-uninstall-prefix.sh): a planted installation with running
// stand-in instances, a silent run, a listing of the prefix before and after,
// and the report caught by a loopback receiver. It removes the product's
// real folders and keys, so it refuses to run in any other prefix.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Handles.h"
#include "InstallPaths.h"
#include "LoopbackServer.h"
#include "ProductNames.h"
#include "ReportDecoder.h"
#include "StartedProcess.h"
#include "StopRunningInstances.h"
#include "TestInstaller.h"
#include "TestSupport.h"

namespace {

// The report alphabet as the receiver knows it (see make_report_golden.py).
constexpr char kAlphabet[] = "LwV6fEpOzY9iHsR2bAlKvU5eDoNyX8hGrQ1a_kJuT4dCnMxW7gFqP0Z-jItS3cBm";
// SetUp looks for this file before it changes anything, so no test body runs where the file is
// missing.
constexpr wchar_t kBedMark[] = L"C:\\orvn-uninstall-bed.txt";
// The path reaches the child processes through an environment variable. The first test expects the
// file to be absent after the run, so SetUp has to clear one left by an earlier run.
constexpr wchar_t kFalseInterpreterMark[] = L"C:\\false-interpreter-ran.txt";

std::wstring Built(const wchar_t* file) {
    wchar_t path[MAX_PATH];
    install::BesideModule(nullptr, file, path);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\'));
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// What is in `a` and not in `b`, so the order of the arguments gives the meaning: (before, after)
// yields what went, (after, before) what was added. std::set_difference needs both ranges sorted,
// which std::set provides.
std::vector<std::wstring> Difference(const std::set<std::wstring>& a, const std::set<std::wstring>& b) {
    std::vector<std::wstring> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

std::wstring Lines(const std::vector<std::wstring>& items) {
    std::wstring text;
    for (const std::wstring& i : items) text += L"\n  " + i;
    return text;
}

using Process = rt::StartedProcess;
using rt::Quoted;

// Matches by image name alone, ignoring case, so a cmd.exe from any folder counts as running.
bool InterpreterRuns() {
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the structure's size is filled in first.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        if (lstrcmpiW(entry.szExeFile, L"cmd.exe") == 0) return true;
    }
    return false;
}

// The clean-up has finished once no interpreter runs (nothing else in the
// bed starts one); bounded only to catch a hang.
bool WaitForCleanup() {
    // 1200 rounds of 100 ms give about two minutes. The script gives up after 60 tries with a
    // pause of about one second between them, so its longest normal run fits. Call this only after
    // the uninstaller has ended; earlier, the interpreter might not have been started yet and its
    // absence would prove nothing.
    for (int i = 0; i < 1200; ++i) {
        if (!InterpreterRuns()) return true;
        Sleep(100);
    }
    return false;
}

// Each test gets a new receiver and a newly planted installation. The settings travel as
// environment variables, which child processes inherit, so they must be in place before a test
// starts one.
class UninstallBed : public testing::Test {
protected:
    void SetUp() override {
        // This check has to stay first. A failed ASSERT leaves SetUp at once and googletest then
        // skips the test body, so nothing is planted or removed.
        ASSERT_TRUE(Exists(kBedMark)) << "not the uninstall bed's prefix: refusing to remove the product here";
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(tb::PlantInstallation(Built(L"uninstall.exe"), &planted));
        DeleteFileW(kFalseInterpreterMark);
        SetEnvironmentVariableW(L"TB_FALSE_INTERPRETER_MARK", kFalseInterpreterMark);
        SetEnvironmentVariableA("ORVN_REPORT_ADDRESS", server.Address("/uninstall").c_str());
    }
    // The address belongs to this test's receiver, which goes with the fixture; the variable must
    // not outlive it.
    void TearDown() override { SetEnvironmentVariableA("ORVN_REPORT_ADDRESS", nullptr); }

    // Returns 1000 when the program could not be started, which fails the callers' comparison with
    // 0.
    DWORD RunSilently(const std::wstring& program) {
        Process run;
        if (!run.Start(Quoted(program) + L" /SILENT")) return 1000;
        return run.ExitCode(300000);
    }

    rt::LoopbackServer server;
    tb::Installation planted;
};

TEST_F(UninstallBed, SilentRunStopsInstancesAndRemovesExactlyTheInstallation) {
    const install::InstanceNames& names = install::kInstanceNames;
    const std::wstring launcher = Quoted(planted.installFolder + L"\\" + install::kLauncherFile);
    const std::wstring saver = Quoted(planted.installFolder + L"\\" + install::kScreenSaverFile);
    const std::wstring ready[4] = {ts::UniqueName(L"r"), ts::UniqueName(L"r"), ts::UniqueName(L"r"), ts::UniqueName(L"r")};
    // The job carries the name from the second probe, the same probe whose mutex and window class
    // the stubborn instance receives. It must exist before that instance starts, because the
    // handle is passed to Start.
    UniqueHandle job(CreateJobObjectA(nullptr, names.probes[1].jobName));
    ASSERT_TRUE(job);
    // Four cases: one closes when asked, one has to be ended through its job, one has no mutex or
    // window class and can be told only by its image, and one must survive because it runs from
    // another folder.
    Process obeying, stubborn, imageOnly, decoy;
    ASSERT_TRUE(obeying.Start(launcher + L" obey " + ready[0] + L" " + Quoted(names.probes[0].mutexName) + L" " +
                                  Quoted(names.probes[0].windowClass),
                              ready[0]));
    ASSERT_TRUE(stubborn.Start(launcher + L" stubborn " + ready[1] + L" " + Quoted(names.probes[1].mutexName) + L" " +
                                   Quoted(names.probes[1].windowClass),
                               ready[1], job.get()));
    ASSERT_TRUE(imageOnly.Start(saver + L" idle " + ready[2], ready[2]));
    ASSERT_TRUE(decoy.Start(L"\"C:\\Elsewhere\\orvnview.exe\" idle " + ready[3], ready[3]));

    // Listed only after all four instances have reported ready, so what they create while starting
    // is not taken for the uninstaller's work.
    const std::set<std::wstring> filesBefore = tb::ListFiles(L"C:");
    const std::set<std::wstring> keysBefore = tb::ListKeys();
    // A planted path missing already at this point would later show up as a wrong removal; failing
    // here names the path instead.
    for (const std::wstring& path : planted.paths) ASSERT_TRUE(filesBefore.count(path)) << path;

    EXPECT_EQ(RunSilently(planted.installFolder + L"\\uninstall.exe"), 0u);
    ASSERT_TRUE(WaitForCleanup()) << "the clean-up never ended";

    // The exit codes show how each instance ended, not merely that it is gone.
    EXPECT_EQ(obeying.ExitCode(0), 0u);                            // closed on request
    EXPECT_EQ(stubborn.ExitCode(0), uninstall::kJobExitCode);       // ended with its job
    EXPECT_EQ(imageOnly.ExitCode(0), uninstall::kImageExitCode);    // ended by image name
    EXPECT_EQ(decoy.ExitCode(0), STILL_ACTIVE);                    // same name, not the product's folder
    EXPECT_FALSE(Exists(kFalseInterpreterMark)) << "a cmd.exe beside the uninstaller ran";

    const std::set<std::wstring> filesAfter = tb::ListFiles(L"C:");
    const std::vector<std::wstring> gone = Difference(filesBefore, filesAfter);
    // Equality checks both directions: a planted path left behind fails, and so does a removed
    // path that was never planted.
    EXPECT_EQ(std::set<std::wstring>(gone.begin(), gone.end()), planted.paths) << "gone:" << Lines(gone);
    // The only new files: the machine identifier, kept for a later install.
    for (const std::wstring& added : Difference(filesAfter, filesBefore)) {
        EXPECT_NE(added.find(std::wstring(L"\\AppData\\Local\\") + install::kMachineIdFolder), std::wstring::npos)
            << added;
    }
    const std::vector<std::wstring> keysGone = Difference(keysBefore, tb::ListKeys());
    EXPECT_EQ(std::set<std::wstring>(keysGone.begin(), keysGone.end()), planted.keys) << "gone:" << Lines(keysGone);

    // The report: one request, both payloads decoding to what this machine is.
    const std::vector<std::string> requests = server.Requests();
    // An ASSERT, because the first element is read next and an empty list has none.
    ASSERT_EQ(requests.size(), 1u);
    auto parameters = rt::QueryParameters(requests[0]);
    const rt::Decoded a = rt::DecodePayload(parameters["a"], kAlphabet);
    const rt::Decoded b = rt::DecodePayload(parameters["b"], kAlphabet);
    ASSERT_TRUE(a.ok && a.compressed && b.ok && b.compressed) << requests[0];
    // The language identifier serves as a locale identifier with the default sort order: 0x0409
    // becomes "en-US", so the payload would read "l=en-US".
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    LCIDToLocaleName(GetUserDefaultUILanguage(), locale, LOCALE_NAME_MAX_LENGTH, 0);
    EXPECT_EQ(std::string(a.bytes.begin(), a.bytes.end()), "l=" + Narrow(locale));

    const std::string payloadB(b.bytes.begin(), b.bytes.end());
    // Payload b is a list of fields separated by '|'. The first is itself encoded text in the same
    // alphabet, so it is cut out and decoded a second time.
    const std::string machineIdText = payloadB.substr(0, payloadB.find('|'));
    const rt::Decoded id = rt::DecodePayload(machineIdText, kAlphabet);
    ASSERT_TRUE(id.ok) << payloadB;
    wchar_t appData[MAX_PATH];
    ExpandEnvironmentStringsW(L"%LOCALAPPDATA%", appData, MAX_PATH);
    // The reported identifier must equal the one stored on disk, which shows that the uninstaller
    // sent the identifier that stays behind and not a passing one.
    UniqueHandle file(CreateFileW((std::wstring(appData) + L"\\" + install::kMachineIdFolder + L"\\" +
                                   install::kMachineIdFile).c_str(),
                                  GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    uint8_t bytes[32];
    DWORD read = 0;
    ReadFile(file.get(), bytes, sizeof bytes, &read, nullptr);
    // Only the bytes actually read are compared, so a shorter file does not bring in the unused
    // rest of the buffer.
    EXPECT_EQ(id.bytes, std::vector<uint8_t>(bytes, bytes + read));
    // The bed's prefix is Windows 10 version 1903; the planted main file is 3.4.5.6.
    EXPECT_EQ(payloadB.substr(machineIdText.size()), "|2|1|101903|OrvnVideo|3.4.5");
}

TEST_F(UninstallBed, CopyRunFromAnotherFolderRemovesNothingThere) {
    const std::wstring tools = L"C:\\Elsewhere\\Tools & More";
    // A run that stopped early may have left the folder, and CreateDirectoryW fails on an existing
    // one.
    tb::RemoveTree(tools);
    ASSERT_TRUE(CreateDirectoryW(tools.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW((Built(L"uninstall.exe") + L"\\uninstall.exe").c_str(), (tools + L"\\uninstall.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((Built(L"uninstall.exe") + L"\\tbinstance.exe").c_str(), (tools + L"\\orvnview.exe").c_str(), FALSE));
    UniqueHandle notes(CreateFileW((tools + L"\\notes.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // Closed at once: the file was opened without sharing, and an open handle would itself prevent
    // its deletion, so the test could pass for the wrong reason.
    notes.reset();
    const std::set<std::wstring> toolsBefore = tb::ListFiles(tools);
    const std::set<std::wstring> installBefore = tb::ListFiles(planted.installFolder);

    EXPECT_EQ(RunSilently(tools + L"\\uninstall.exe"), 0u);
    ASSERT_TRUE(WaitForCleanup());

    EXPECT_EQ(tb::ListFiles(tools), toolsBefore);
    EXPECT_TRUE(Exists(tools));
    // Nor the installation's folder: that copy is not the installed uninstaller.
    EXPECT_EQ(tb::ListFiles(planted.installFolder), installBefore);
    // The copy still reports, with the version of the main file beside it.
    ASSERT_EQ(server.Requests().size(), 1u);
    const rt::Decoded b = rt::DecodePayload(rt::QueryParameters(server.Requests()[0])["b"], kAlphabet);
    ASSERT_TRUE(b.ok);
    const std::string payloadB(b.bytes.begin(), b.bytes.end());
    // The identifier at the front varies, so only the last six characters, "|3.4.5", are compared.
    EXPECT_EQ(payloadB.substr(payloadB.size() - 6), "|3.4.5");
    tb::RemoveTree(tools);
}

// Here the uninstaller's code runs as a DLL inside a program from another folder. The folder to
// remove must come from the module that holds the code, not from the executable of the process.
TEST_F(UninstallBed, ModuleLoadedByACallerElsewhereJudgesByItsOwnFolder) {
    const std::wstring host = L"C:\\Elsewhere\\Host";
    tb::RemoveTree(host);
    ASSERT_TRUE(CreateDirectoryW(host.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW((Built(L"uninstall.exe") + L"\\tbloader.exe").c_str(), (host + L"\\tbloader.exe").c_str(), FALSE));
    const std::set<std::wstring> hostBefore = tb::ListFiles(host);

    Process caller;
    ASSERT_TRUE(caller.Start(Quoted(host + L"\\tbloader.exe") + L" " + Quoted(planted.installFolder + L"\\tbuninstall.dll") +
                             L" SI"));
    // The loader must have ended before the folder can go, since Windows does not delete the file
    // of a loaded module.
    EXPECT_EQ(caller.ExitCode(300000), 0u);
    ASSERT_TRUE(WaitForCleanup());

    EXPECT_FALSE(Exists(planted.installFolder));  // the module's folder is the installation
    EXPECT_EQ(tb::ListFiles(host), hostBefore);    // the caller's folder is not
    EXPECT_EQ(server.Requests().size(), 1u);
    tb::RemoveTree(host);
}

}  // namespace
