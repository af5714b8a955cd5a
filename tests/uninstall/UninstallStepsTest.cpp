// The uninstaller's steps that call Windows, each in this test's own folders,
// keys and object names (the product's own names are used only in the
// throwaway prefix of the uninstall bed).
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CleanupProcess.h"
#include "Handles.h"
#include "InstallPaths.h"
#include "LoopbackServer.h"
#include "MachineIdFile.h"
#include "PackPayload.h"
#include "ProductNames.h"
#include "ProductVersion.h"
#include "Removals.h"
#include "ReportCodec.h"
#include "ReportDecoder.h"
#include "ReportSender.h"
#include "ReportTexts.h"
#include "StartedProcess.h"
#include "StopRunningInstances.h"
#include "TestSupport.h"
#include "cSysInfo.h"

namespace {

std::wstring Beside(const wchar_t* file) {
    wchar_t path[MAX_PATH];
    install::BesideModule(nullptr, file, path);
    return path;
}

// True for folders and hidden entries as well as plain files, since it asks for attributes only.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Replaces a file that is already there. A failed ASSERT leaves this helper only, and the calling
// test runs on.
void WriteFileBytes(const std::wstring& path, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr));
    ASSERT_TRUE(file) << "cannot write the fixture";
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// One read of at most 256 bytes, which is enough for the small fixtures here. A missing file and
// an empty one both give an empty text.
std::string ReadFileBytes(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return {};
    char buffer[256];
    DWORD read = 0;
    ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr);
    return std::string(buffer, read);
}

// A stand-in instance: `program` with `args`, the second of which is
// replaced by the name of its ready event.
struct Instance : rt::StartedProcess {
    // Each start draws a new event name, so that two instances in one test cannot report ready for
    // each other. The name goes to the program on its command line and to the base class, which
    // creates the event before the process runs. Callers pass an empty text in second place to
    // hold the position.
    bool Start(const std::wstring& program, const std::vector<std::wstring>& args, HANDLE job = nullptr) {
        const std::wstring readyName = ts::UniqueName(L"ready");
        std::wstring line = rt::Quoted(program);
        for (size_t i = 0; i < args.size(); ++i) line += L" " + rt::Quoted(i == 1 ? readyName : args[i]);
        return StartedProcess::Start(line, readyName, job);
    }
    // The default of 30 seconds is for a process that is expected to end. Tests that expect one to
    // be running still pass 0, which looks once and does not wait.
    DWORD ExitCode(DWORD waitMs = 30000) { return StartedProcess::ExitCode(waitMs); }
};

// Names of this test only; the images match nothing unless a test says so.
install::InstanceNames TestNames(const std::wstring (&n)[6]) {
    // n[0] and n[1] are the mutex and window class of the first probe, n[2] and n[3] those of the
    // second, n[4] and n[5] the two image names. The pointers handed over here are valid only
    // while n lives, so the tests keep their NameSet in scope for as long as they use the result.
    return {{{n[0].c_str(), n[1].c_str(), install::kCloseInstanceMessage, "orvnt-no-job-a"},
             {n[2].c_str(), n[3].c_str(), install::kQuitMessage, "orvnt-no-job-b"}},
            {{n[4].c_str(), L"\\no such folder\\"}, {n[5].c_str(), L"\\no such folder\\"}}};
}

struct NameSet {
    std::wstring n[6] = {ts::UniqueName(L"m1"), ts::UniqueName(L"c1"), ts::UniqueName(L"m2"),
                         ts::UniqueName(L"c2"), L"orvnt-none-a.exe", L"orvnt-none-b.exe"};
};

// The instance gets the mutex and class names of the first probe. Start returns once the instance
// has said it is ready, so the stop request does not race with its start-up. Exit code 0 is
// checked because an instance that was still running after the wait would give STILL_ACTIVE.
TEST(StopRunningInstances, ObeyingInstanceEndsOnItsRequest) {
    NameSet s;
    Instance obeying;
    ASSERT_TRUE(obeying.Start(Beside(L"tbinstance.exe"), {L"obey", L"", s.n[0], s.n[1]}));
    EXPECT_TRUE(uninstall::StopRunningInstances(TestNames(s.n)));
    EXPECT_EQ(obeying.ExitCode(), 0u);
    // The probe's own mutex is gone again.
    EXPECT_EQ(UniqueHandle(OpenMutexW(SYNCHRONIZE, FALSE, s.n[0].c_str())).get(), nullptr);
}

TEST(StopRunningInstances, WithoutTheMutexNoWindowIsAsked) {
    NameSet s;
    // A window of the probe's class, but its mutex has another name.
    Instance bystander;
    ASSERT_TRUE(bystander.Start(Beside(L"tbinstance.exe"), {L"obey", L"", ts::UniqueName(L"other"), s.n[1]}));
    uninstall::StopRunningInstances(TestNames(s.n));
    // A single look without waiting: the window's class matched, but the process has to be running
    // still. The destructor of Instance ends it afterwards.
    EXPECT_EQ(bystander.ExitCode(0), STILL_ACTIVE);
    // Opening a mutex fails when nobody has it open, so this also shows that the stop call left
    // neither of the two probe mutexes behind.
    for (const std::wstring& mutex : {s.n[0], s.n[2]}) {
        EXPECT_EQ(UniqueHandle(OpenMutexW(SYNCHRONIZE, FALSE, mutex.c_str())).get(), nullptr) << mutex;
    }
}

// A job of the instance's name; its mutex exists and is free, so the probe
// goes straight on to the job.
struct JobFixture {
    // Job names are narrow here while UniqueName gives wide text, so the characters are copied one
    // by one, which fits plain ASCII names. Members are initialised in the order they are
    // declared: jobName has to stand before job, and s before mutex, since each is used to create
    // the next.
    std::string jobName = [] {
        const std::wstring w = ts::UniqueName(L"job");
        return std::string(w.begin(), w.end());
    }();
    UniqueHandle job{CreateJobObjectA(nullptr, jobName.c_str())};
    NameSet s;
    UniqueHandle mutex{CreateMutexW(nullptr, FALSE, s.n[0].c_str())};
    install::InstanceNames Names() {
        install::InstanceNames names = TestNames(s.n);
        // Replaces the job name that matches nothing in the first probe; the second probe and the
        // images keep names that find nothing.
        names.probes[0].jobName = jobName.c_str();
        return names;
    }
};

TEST(StopRunningInstances, EndsTheInstancesJob) {
    JobFixture f;
    Instance member;
    // Start puts the process into the job while it is still suspended, so it does not run a single
    // instruction outside. It is given neither mutex nor window class, which leaves the job as the
    // way to reach it.
    ASSERT_TRUE(member.Start(Beside(L"tbinstance.exe"), {L"idle", L""}, f.job.get()));
    uninstall::StopRunningInstances(f.Names());
    EXPECT_EQ(member.ExitCode(), uninstall::kJobExitCode);
}

// Runs in a child process and reports through its exit code. 3 means that the go event could not
// be opened or did not come; 7 means that the stop call returned and the child is still alive. All
// names but the mutex and the job are ones that match nothing.
TS_CHILD(StopFromInsideTheJob) {
    // args: mutex name, job name, go event (set once the child is in the job)
    const std::string job(args[1].begin(), args[1].end());
    UniqueHandle go(OpenEventW(SYNCHRONIZE, FALSE, args[2].c_str()));
    if (!go || WaitForSingleObject(go.get(), 60000) != WAIT_OBJECT_0) return 3;
    const std::wstring none = L"orvnt-none.exe";
    install::InstanceNames names = {{{args[0].c_str(), L"orvnt-no-class", install::kCloseInstanceMessage, job.c_str()},
                                     {L"orvnt-no-mutex", L"orvnt-no-class", install::kQuitMessage, "orvnt-no-job"}},
                                    {{none.c_str(), L"\\x\\"}, {none.c_str(), L"\\x\\"}}};
    uninstall::StopRunningInstances(names);
    return 7;
}

// The child is already running when it is put into the job, so it has to wait for the go event.
// Without that it could call the stop before it is a member, and the test would pass without
// trying the case.
TEST(StopRunningInstances, DoesNotEndItselfThroughItsOwnJob) {
    JobFixture f;
    const std::wstring goName = ts::UniqueName(L"go");
    UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, goName.c_str()));
    UniqueHandle child(
        ts::StartChild("StopFromInsideTheJob", {f.s.n[0], std::wstring(f.jobName.begin(), f.jobName.end()), goName}));
    ASSERT_TRUE(child);
    ASSERT_TRUE(AssignProcessToJobObject(f.job.get(), child.get()));
    SetEvent(go.get());
    ASSERT_EQ(WaitForSingleObject(child.get(), 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(child.get(), &code);
    // Had the job been ended with the child in it, the child would not have come as far as its
    // return of 7.
    EXPECT_EQ(code, 7u);
}

TEST(StopRunningInstances, EndsProductImagesOnlyInTheirFolder) {
    ts::TempDir inside, outside;
    const std::wstring image = L"orvnt-victim.exe";
    // The same program under the same name in both folders, so only the path can tell the two
    // processes apart.
    for (const ts::TempDir* dir : {&inside, &outside}) {
        ASSERT_TRUE(CopyFileW(Beside(L"tbinstance.exe").c_str(), dir->File(image.c_str()).c_str(), FALSE));
    }
    // In a folder of its own: file names compare without case.
    ASSERT_TRUE(CreateDirectoryW(inside.File(L"other").c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(Beside(L"tbinstance.exe").c_str(), inside.File(L"other\\Orvnt-Victim.exe").c_str(), FALSE));
    Instance victim, elsewhere, otherCase;
    ASSERT_TRUE(victim.Start(inside.File(image.c_str()), {L"idle", L""}));
    ASSERT_TRUE(elsewhere.Start(outside.File(image.c_str()), {L"idle", L""}));
    // This one lies below the same folder as the victim, so its path matches the fragment too and
    // nothing but the letter case of its name can spare it.
    ASSERT_TRUE(otherCase.Start(inside.File(L"other\\Orvnt-Victim.exe"), {L"idle", L""}));
    NameSet s;
    install::InstanceNames names = TestNames(s.n);
    // The closing backslash ends the fragment at a whole folder name, so a longer name that merely
    // begins the same does not fit it.
    const std::wstring fragment = inside.path() + L"\\";
    names.images[0] = {image.c_str(), fragment.c_str()};
    uninstall::StopRunningInstances(names);
    // Waiting for the victim comes first; the other two are then looked at without a wait.
    EXPECT_EQ(victim.ExitCode(), uninstall::kImageExitCode);
    EXPECT_EQ(elsewhere.ExitCode(0), STILL_ACTIVE);
    EXPECT_EQ(otherCase.ExitCode(0), STILL_ACTIVE);  // image names compare exactly
}

TEST(Removals, PlainFilesGoHiddenFilesAndSubFoldersStay) {
    ts::TempDir programs;
    const std::wstring menu = programs.File(install::kStartMenuFolder);
    struct Case {
        bool withSubFolder;
        bool folderStays;
    };
    // The first round leaves the folder empty, so it goes as well. In the second a subfolder is in
    // the way: the files go, but the subfolder and with it the menu folder stay.
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        CreateDirectoryW(menu.c_str(), nullptr);
        WriteFileBytes(menu + L"\\Orvn Video.lnk", "x");
        WriteFileBytes(menu + L"\\Uninstall.lnk", "x");
        if (c.withSubFolder) CreateDirectoryW((menu + L"\\Extras").c_str(), nullptr);
        uninstall::RemoveStartMenuFolder(programs.path());
        EXPECT_FALSE(Exists(menu + L"\\Orvn Video.lnk"));
        EXPECT_FALSE(Exists(menu + L"\\Uninstall.lnk"));
        EXPECT_EQ(Exists(menu), c.folderStays);
        EXPECT_EQ(Exists(menu + L"\\Extras"), c.withSubFolder);
        EXPECT_TRUE(Exists(programs.path()));
        // Clears the subfolder away for the part below; in the first round there is none and the
        // call simply fails.
        RemoveDirectoryW((menu + L"\\Extras").c_str());
    }
    // The folder is still there from the second round, so this call normally changes nothing.
    CreateDirectoryW(menu.c_str(), nullptr);
    WriteFileBytes(menu + L"\\hidden.ini", "x", FILE_ATTRIBUTE_HIDDEN);
    // True although the hidden file stays: the result does not say that the folder is empty. A
    // folder that is missing gives false.
    EXPECT_TRUE(uninstall::DeleteFilesInFolder(menu));
    EXPECT_TRUE(Exists(menu + L"\\hidden.ini"));
    EXPECT_FALSE(uninstall::DeleteFilesInFolder(programs.File(L"missing")));
}

TEST(Removals, ShortcutAndTemporaryFoldersAreTheProductsOnly) {
    ts::TempDir desktop, temp;
    WriteFileBytes(desktop.File(L"Orvn Video.lnk"), "x");
    WriteFileBytes(desktop.File(L"Orvn Video.url"), "x");
    WriteFileBytes(desktop.File(L"Other.lnk"), "x");
    // The match takes in the whole file name: the same name with another extension stays, and so
    // does another shortcut.
    uninstall::RemoveDesktopShortcut(desktop.path());
    EXPECT_FALSE(Exists(desktop.File(L"Orvn Video.lnk")));
    EXPECT_TRUE(Exists(desktop.File(L"Orvn Video.url")));
    EXPECT_TRUE(Exists(desktop.File(L"Other.lnk")));

    for (const wchar_t* name : {L"OrvnVideo.tmp", L"OrvnVideo Downloads", L"Other"}) {
        CreateDirectoryW(temp.File(name).c_str(), nullptr);
        // A file in each folder makes sure that the product's folders are removed with their
        // contents, as RemoveDirectoryW alone would fail on them.
        WriteFileBytes(temp.File(name) + L"\\part.bin", "x");
    }
    WriteFileBytes(temp.File(L"loose.txt"), "x");
    uninstall::CleanTempFolders(temp.path());
    EXPECT_FALSE(Exists(temp.File(L"OrvnVideo.tmp")));
    EXPECT_FALSE(Exists(temp.File(L"OrvnVideo Downloads")));
    EXPECT_TRUE(Exists(temp.File(L"Other\\part.bin")));
    EXPECT_TRUE(Exists(temp.File(L"loose.txt")));
}

TEST(Removals, AnUnknownBaseFolderTouchesNothingRelative) {
    // With no folder to work below, no step may fall back to the current one.
    ts::TempDir current;
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    // The fixtures are laid out under the current folder exactly where a relative path would find
    // them. If this call failed, the steps below would run against the folder the tests were
    // started in, hence the ASSERT.
    ASSERT_TRUE(SetCurrentDirectoryW(current.path().c_str()));
    CreateDirectoryW(current.File(install::kStartMenuFolder).c_str(), nullptr);
    WriteFileBytes(current.File(L"Orvn Video\\Orvn Video.lnk"), "x");
    WriteFileBytes(current.File(L"Orvn Video.lnk"), "x");
    CreateDirectoryW(current.File(L"OrvnVideo.tmp").c_str(), nullptr);
    WriteFileBytes(current.File(L"OrvnVideo.tmp\\part.bin"), "x");
    uninstall::RemoveStartMenuFolder(L"");
    uninstall::RemoveDesktopShortcut(L"");
    uninstall::CleanTempFolders(L"");
    // Switched back before the checks and before the temporary folder goes out of scope, because
    // Windows does not delete a folder that is a process's current one.
    SetCurrentDirectoryW(before);
    EXPECT_TRUE(Exists(current.File(L"Orvn Video\\Orvn Video.lnk")));
    EXPECT_TRUE(Exists(current.File(L"Orvn Video.lnk")));
    EXPECT_TRUE(Exists(current.File(L"OrvnVideo.tmp\\part.bin")));
}

// Keeps a test's keys below one base key of its own. The destructor removes whatever is left
// there, also after a failed ASSERT has ended the test early.
struct KeyFixture {
    std::wstring base = L"Software\\" + ts::UniqueName(L"key");
    ~KeyFixture() { RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str()); }
    // RegCreateKeyExW creates the missing keys along the path too, so one call builds a whole
    // branch.
    void Make(const std::wstring& sub) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (base + L"\\" + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS)
            << sub.size();
        UniqueRegKey owned(key);
        // Four bytes are the letter and its terminator, at two bytes per character. The value
        // makes sure that the keys to be deleted are not bare.
        RegSetValueExW(key, L"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
    }
    // An empty name asks for the base key itself.
    bool Has(const std::wstring& sub) {
        HKEY key = nullptr;
        const bool found = RegOpenKeyExW(HKEY_CURRENT_USER, (sub.empty() ? base : base + L"\\" + sub).c_str(), 0,
                                         KEY_READ, &key) == ERROR_SUCCESS;
        UniqueRegKey owned(key);
        return found;
    }
};

TEST(DeleteRegistryTree, RemovesTheWholeTreeAndKeepsItsParent) {
    KeyFixture f;
    f.Make(L"Product\\Settings\\Deep\\Deeper");
    f.Make(L"Product\\Playlists");
    f.Make(L"Sibling");
    EXPECT_TRUE(uninstall::DeleteRegistryTree((f.base + L"\\Product").c_str()));
    EXPECT_FALSE(f.Has(L"Product"));
    EXPECT_TRUE(f.Has(L"Sibling"));
    // A key that is not there counts as deleted.
    EXPECT_TRUE(uninstall::DeleteRegistryTree((f.base + L"\\Product").c_str()));
    // An empty path would mean the root key and everything below it, so it must be refused and not
    // treated like a key that is already gone.
    EXPECT_FALSE(uninstall::DeleteRegistryTree(L""));
}

TEST(DeleteRegistryTree, PathsLongerThanAnyBufferEnd) {
    KeyFixture f;
    // Three levels of 200-character names: the paths below pass 520 characters.
    const std::wstring part(200, L'k');
    f.Make(L"Product\\" + part + L"\\" + part + L"\\" + part);
    // A second branch below the first long name, so the delete meets a key with more than one
    // child on its way back up.
    f.Make(L"Product\\" + part + L"\\second");
    bool result = false;
    // Runs on a thread of its own so that a delete that never ends fails the test after 60 seconds
    // and does not hang the whole run. The result is read only after the wait has shown that the
    // thread is finished.
    UniqueHandle worker(ts::StartThread([&] { result = uninstall::DeleteRegistryTree((f.base + L"\\Product").c_str()); }));
    ASSERT_EQ(WaitForSingleObject(worker.get(), 60000), WAIT_OBJECT_0) << "the delete loops";
    EXPECT_TRUE(result);
    EXPECT_FALSE(f.Has(L"Product"));
    EXPECT_TRUE(f.Has(L""));
}

// Gives an empty text when the value is missing, so callers have to check the length before they
// take it apart.
std::wstring MachineGuid() {
    wchar_t guid[256];
    cSysInfo::ReadMachineText(report::kMachineGuidKey, report::kMachineGuidValue, guid, 256);
    return guid;
}

TEST(LoadMachineId, MakesATwentyByteFileFromTheMachineGuid) {
    ts::TempDir base;
    const std::string text = report::LoadMachineId(base.path(), L"Orvnt Id");
    // The reader takes up to 256 bytes, so a size of 20 is the file's real length and not a cut.
    const std::string file = ReadFileBytes(base.File(L"Orvnt Id\\") + install::kMachineIdFile);
    ASSERT_EQ(file.size(), 20u);
    const rt::Decoded d = rt::DecodePayload(text, report::ReportAlphabet());
    ASSERT_TRUE(d.ok);
    // Ties the returned text to the stored file: decoding the one gives exactly the bytes of the
    // other.
    EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), file);
    const std::wstring guid = MachineGuid();
    // On a machine without a usable GUID the first word cannot be predicted, so only the size and
    // the round trip are checked there.
    if (guid.size() >= 36) {
        // The first eight hex digits are the first word, stored lowest byte first. For 19708b93
        // the file would begin with 0x93 and have 0x19 as its fourth byte.
        const uint32_t first = wcstoul(guid.substr(0, 8).c_str(), nullptr, 16);
        EXPECT_EQ(static_cast<uint8_t>(file[0]), first & 0xFF);
        EXPECT_EQ(static_cast<uint8_t>(file[3]), first >> 24);
    }
    // Loaded again, the same identifier.
    EXPECT_EQ(report::LoadMachineId(base.path(), L"Orvnt Id"), text);
}

TEST(LoadMachineId, OldFilesAreKeptOtherSizesReplaced) {
    ts::TempDir base;
    CreateDirectoryW(base.File(L"Id").c_str(), nullptr);
    const std::wstring path = base.File(L"Id\\") + install::kMachineIdFile;
    // Sixteen characters, the shorter of the two sizes that are accepted.
    const std::string old = "0123456789abcdef";
    WriteFileBytes(path, old);
    const rt::Decoded d = rt::DecodePayload(report::LoadMachineId(base.path(), L"Id"), report::ReportAlphabet());
    ASSERT_TRUE(d.ok);
    // The fifth word is filled up with fours in the text that is returned. The file itself keeps
    // its 16 bytes, as the next check shows, so an old file is not rewritten on loading.
    EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), old + "\x04\x04\x04\x04");
    EXPECT_EQ(ReadFileBytes(path), old);

    // Seven bytes fit neither size, so the load has to write a new file of 20 bytes in place of
    // this one.
    WriteFileBytes(path, "seven b");
    report::LoadMachineId(base.path(), L"Id");
    EXPECT_EQ(ReadFileBytes(path).size(), 20u);

    // A folder where the file should be: nothing can be made, no text.
    DeleteFileW(path.c_str());
    // A folder under the file's name makes opening it as a file fail, for reading as well as for
    // writing.
    CreateDirectoryW(path.c_str(), nullptr);
    EXPECT_EQ(report::LoadMachineId(base.path(), L"Id"), "");
}

// Three parts of the version are kept, one byte each, and the fourth is dropped. A file without a
// version resource and a file that does not exist both give kUnknownVersion.
TEST(ProductVersion, FromTheMainFilesVersionResource) {
    EXPECT_EQ(product::ReadFileVersion(Beside(L"tbinstance.exe").c_str()), 0x03040500u);  // 3.4.5.6 in its resource
    EXPECT_EQ(product::ReadFileVersion(Beside(L"tbloader.exe").c_str()), product::kUnknownVersion);  // none
    EXPECT_EQ(product::ReadFileVersion(Beside(L"no-such-file.exe").c_str()), product::kUnknownVersion);
    EXPECT_EQ(product::VersionText(product::kUnknownVersion), L"1.1.1");
    // Each part is 16 bits wide and is cut to its low byte: 0x0102 becomes 02, then follow 03 and
    // 04. The 5 is the fourth part and leaves 00.
    EXPECT_EQ(product::PackVersion(0x01020003, 0x00040005), 0x02030400u);
}

// Names are not all of the form xx-YY. bs-Latn-BA has a script part and needs 11 characters with
// its terminator, where en-US needs 6.
TEST(SysInfo, LocaleNamesUpToTheLongestFit) {
    struct Case {
        LANGID language;
        const wchar_t* name;
    };
    for (const Case& c : {Case{0x0409, L"en-US"}, Case{0x141A, L"bs-Latn-BA"}, Case{0x0C0A, L"es-ES"}}) {
        wchar_t name[LOCALE_NAME_MAX_LENGTH];
        cSysInfo::LocaleName(c.language, name);
        EXPECT_STREQ(name, c.name) << std::hex << c.language;
    }
}

// Goes the whole way: packing, sending, receiving and decoding. The first payload is packed here,
// while the second is built from the separate facts given to SendReportRequest, so both have to be
// decoded from the received target.
TEST(SendReportRequest, OneGetCarriesBothPayloadsToTheService) {
    rt::LoopbackServer server;
    ASSERT_TRUE(server.ok());
    const std::string address = server.Address("/report");
    // Sends the report to the test's own server. The variable holds for the whole process, so it
    // is taken away again right after the request, before later tests run.
    SetEnvironmentVariableA(report::kReportAddressVariable, address.c_str());
    const std::string a = "l=en-US";
    const std::string encodedA = report::PackPayload(reinterpret_cast<const uint8_t*>(a.data()), a.size(), true);
    EXPECT_TRUE(report::SendReportRequest(encodedA, "101903", "MACHINEIDTEXT", 0x03040500));
    SetEnvironmentVariableA(report::kReportAddressVariable, nullptr);
    const std::string target = server.WaitForRequest(30000);
    ASSERT_EQ(target.compare(0, 8, "/report?"), 0) << target;
    // Not const, because looking up a name with [] adds it when it is missing. A missing parameter
    // then gives an empty text, which the decoder refuses, and the ASSERT below catches it.
    auto parameters = rt::QueryParameters(target);
    const rt::Decoded da = rt::DecodePayload(parameters["a"], report::ReportAlphabet());
    const rt::Decoded db = rt::DecodePayload(parameters["b"], report::ReportAlphabet());
    ASSERT_TRUE(da.ok && db.ok);
    EXPECT_EQ(std::string(da.bytes.begin(), da.bytes.end()), a);
    EXPECT_EQ(std::string(db.bytes.begin(), db.bytes.end()), "MACHINEIDTEXT|2|1|101903|OrvnVideo|3.4.5");
    // Both payloads have to travel in one request; a retry or a second request would show up in
    // this count.
    EXPECT_EQ(server.Requests().size(), 1u);
}

// The clean-up script run by the real interpreter on folders whose names
// carry blanks and '&'.
TEST(CleanupProcess, RemovesTheFolderAndAnEmptyParentOnly) {
    struct Case {
        bool parentHasMore;
    };
    // Each round has a folder tree of its own, so nothing is left over from the one before. The
    // rounds differ in one file next to the install folder, which decides whether the vendor
    // folder may go.
    for (const Case& c : {Case{false}, Case{true}}) {
        ts::TempDir root;
        const std::wstring vendor = root.File(L"Jo & Ann Vendor");
        const std::wstring install = vendor + L"\\Orvn & Video";
        CreateDirectoryW(vendor.c_str(), nullptr);
        CreateDirectoryW(install.c_str(), nullptr);
        CreateDirectoryW((install + L"\\sub dir").c_str(), nullptr);
        WriteFileBytes(install + L"\\a file.txt", "x");
        WriteFileBytes(install + L"\\sub dir\\b.txt", "x");
        if (c.parentHasMore) WriteFileBytes(vendor + L"\\other.txt", "x");
        WriteFileBytes(root.File(L"beside.txt"), "x");

        // The script lies in the root and not in the folder it removes, so it does not lose its
        // own file half way.
        const std::wstring script = uninstall::WriteCleanupScript(root.path());
        ASSERT_FALSE(script.empty());
        const cleanup::Plan plan = cleanup::PlanCleanup(install, install, vendor);
        ASSERT_TRUE(plan.removeFolders);
        const std::wstring interpreter = uninstall::InterpreterPath();
        // The call does not report when the script is done, so the loop below looks for the script
        // file every 100 ms, 600 times at most, which is about a minute. Its disappearance is the
        // sign that the folders can be checked.
        ASSERT_TRUE(uninstall::StartCleanupProcess(interpreter, cleanup::CommandLine(interpreter, script, plan)));
        // The script deletes itself last.
        for (int i = 0; i < 600 && Exists(script); ++i) Sleep(100);
        EXPECT_FALSE(Exists(script)) << "the script did not finish";
        EXPECT_FALSE(Exists(install));
        EXPECT_EQ(Exists(vendor), c.parentHasMore);
        // A file next to the vendor folder must survive in both rounds, so the clean-up may not
        // climb higher than the vendor folder.
        EXPECT_TRUE(Exists(root.File(L"beside.txt")));
    }
}

}  // namespace

namespace {

// DONT_RESOLVE_DLL_REFERENCES maps the file without calling its entry point or loading what it
// imports, yet its export table can still be searched by name.
TEST(UninstallProgram, ExportsExactlyDoAndSi) {
    // Mapped only: nothing of the program runs.
    UniqueModule program(LoadLibraryExW(Beside(L"uninstall.exe").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
    ASSERT_TRUE(program);
    EXPECT_NE(GetProcAddress(program.get(), "DO"), nullptr);
    EXPECT_NE(GetProcAddress(program.get(), "SI"), nullptr);
    // GetProcAddress compares names exactly, so decorated forms such as DO@0 would be exports of
    // their own and a caller that asks for DO would not find them.
    for (const char* other : {"DO@0", "_DO", "UninstallDo", "UninstallSilent"}) {
        EXPECT_EQ(GetProcAddress(program.get(), other), nullptr) << other;
    }
}

}  // namespace

namespace {

TEST(SysInfo, WindowsElevenFromItsBuildNumber) {
    struct Case {
        const wchar_t* build;
        const wchar_t* release;
        const wchar_t* text;
    };
    // The number 11 starts at build 22000: 21999 and an empty build still give 10. The release
    // text is put straight behind it, so 11 and 21H2 make 1121H2.
    const Case cases[] = {{L"22000", L"21H2", L"1121H2"}, {L"22631", L"", L"11"}, {L"21999", L"", L"10"},
                          {L"18362", L"1903", L"101903"}, {L"", L"", L"10"},
                          // A release text too long for the field is cut, never overrun.
                          {L"19045", L"0123456789012345678901234567890123456789", L"1001234567890123456789012345678"}};
    for (const Case& c : cases) {
        // Room for 31 characters and the terminator, so the overlong release keeps 29 of its 40
        // characters behind the 10.
        wchar_t text[32];
        cSysInfo::TenOrLater(c.build, c.release, text);
        EXPECT_STREQ(text, c.text) << c.build;
    }
}

}  // namespace

namespace {

TEST(SysInfo, RegistryTextsComeBackTerminated) {
    const std::wstring key = L"Software\\" + ts::UniqueName(L"machine");
    HKEY created = nullptr;
    // Writing below HKEY_LOCAL_MACHINE normally needs elevated rights; without them the test ends
    // here as failed.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    UniqueRegKey owned(created);
    // Stored without its terminator, and one that does not fit the reader's buffer.
    RegSetValueExW(created, L"bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"abcXYZ"), 3 * sizeof(wchar_t));
    const std::wstring longer(100, L'L');
    RegSetValueExW(created, L"long", 0, REG_SZ, reinterpret_cast<const BYTE*>(longer.c_str()),
                   static_cast<DWORD>((longer.size() + 1) * sizeof(wchar_t)));
    wchar_t text[64];
    // The buffer is filled with '#' so that a missing terminator would show. Six bytes were stored
    // under "bare", which are the letters abc and no zero, so the reader has to add the end
    // itself.
    wmemset(text, L'#', 64);
    cSysInfo::ReadMachineText(key.c_str(), L"bare", text, 64);
    EXPECT_STREQ(text, L"abc");
    // 101 characters with the terminator do not fit into 64. The result is an empty text and not
    // the first part of the value, the same as for a value that is missing.
    cSysInfo::ReadMachineText(key.c_str(), L"long", text, 64);
    EXPECT_STREQ(text, L"");
    cSysInfo::ReadMachineText(key.c_str(), L"missing", text, 64);
    EXPECT_STREQ(text, L"");
    // Closed before the delete, because Windows keeps a deleted key around until its last handle
    // is closed.
    owned.reset();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
}

}  // namespace
