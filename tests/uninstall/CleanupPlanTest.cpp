// What the clean-up may remove, and the command line and names it is given.
#include <gtest/gtest.h>

#include <string>

#include "CleanupPlan.h"
#include "ProductNames.h"
#include "RunOptions.h"

namespace {

// The blank and the ampersand are deliberate: the command interpreter would split an unquoted path
// at either. kInstall is built from kVendor and therefore has to follow it.
const std::wstring kVendor = L"C:\\users\\Jo & Ann\\AppData\\Local\\Programs\\Orvn";
const std::wstring kInstall = kVendor + L"\\Orvn Video";

// Removal needs the program's own folder to be the installation itself. Letter case and a trailing
// backslash don't matter, but a folder one level below or above is refused, as is an empty path.
TEST(CleanupPlan, RemovesOnlyWhenItsOwnFolderIsTheInstallation) {
    struct Case {
        const wchar_t* label;
        std::wstring own;
        bool remove;
    };
    const Case cases[] = {
        {L"the installation", kInstall, true},
        {L"other case, trailing backslash", L"c:\\USERS\\jo & ann\\appdata\\local\\programs\\orvn\\orvn video\\", true},
        {L"a copy elsewhere", L"C:\\Elsewhere\\Tools", false},
        {L"a folder below the installation", kInstall + L"\\bin", false},
        {L"the vendor folder", kVendor, false},
        {L"a drive root", L"C:\\", false},
        {L"empty", L"", false},
    };
    for (const Case& c : cases) {
        const cleanup::Plan plan = cleanup::PlanCleanup(c.own, kInstall, kVendor);
        EXPECT_EQ(plan.removeFolders, c.remove) << c.label;
        if (c.remove) {
            EXPECT_TRUE(cleanup::SameFolder(plan.installFolder, kInstall)) << c.label;
            EXPECT_TRUE(cleanup::SameFolder(plan.parentFolder, kVendor)) << c.label;
        }
    }
}

TEST(CleanupPlan, PathsTheInterpreterWouldChangeAreNotHandedToIt) {
    struct Case {
        std::wstring path;
        bool safe;
    };
    // Quotes protect blanks, '&', '^' and parentheses, but the interpreter expands percent signs
    // even inside quotes, and a quote or line break would end the argument early. The last path
    // has only harmless characters, so its length alone rules it out.
    const Case cases[] = {
        {L"C:\\users\\Jo & Ann\\x", true},  // blanks and '&' stand quoted
        {L"C:\\users\\a^b!c(d)\\x", true},
        {L"C:\\users\\50%\\x", false},     // %...% would be expanded
        {L"C:\\users\\a\"b\\x", false},
        {L"C:\\users\\a\nb", false},
        {L"relative\\x", false},
        {L"\\\\server\\share\\x", false},
        {L"C:\\" + std::wstring(300, L'a'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanup::IsSafeForCommandLine(c.path), c.safe) << c.path;
    const std::wstring vendor = L"C:\\users\\50%\\Programs\\Orvn";
    // Own folder and installation are equal here, so the percent sign is the only ground for
    // refusing.
    EXPECT_FALSE(cleanup::PlanCleanup(vendor + L"\\Orvn Video", vendor + L"\\Orvn Video", vendor).removeFolders);
}

// A trailing backslash is dropped before the last component is cut off. "C:\a" gives "C:\" with
// its backslash, because a bare "C:" means the current folder on that drive. A drive root and a
// name without a backslash have no parent and give an empty string.
TEST(CleanupPlan, ParentIsTheFolderAbove) {
    EXPECT_EQ(cleanup::ParentFolder(L"C:\\a\\b\\"), L"C:\\a");
    EXPECT_EQ(cleanup::ParentFolder(L"C:\\a"), L"C:\\");
    EXPECT_EQ(cleanup::ParentFolder(L"C:\\"), L"");
    EXPECT_EQ(cleanup::ParentFolder(L"noslash"), L"");
}

TEST(CleanupPlan, CommandLineQuotesEveryPath) {
    const cleanup::Plan plan = cleanup::PlanCleanup(kInstall, kInstall, kVendor);
    const std::wstring line =
        cleanup::CommandLine(L"C:\\windows\\system32\\cmd.exe", L"C:\\users\\Jo & Ann\\Temp\\s.cmd", plan);
    // With /s the interpreter strips just the first and last quote after /c, which is why the
    // whole command stands in an extra pair and the inner quotes survive. /v:off keeps '!'
    // literal, and /d skips AutoRun commands.
    EXPECT_EQ(line, L"\"C:\\windows\\system32\\cmd.exe\" /d /q /v:off /s /c \"\"C:\\users\\Jo & Ann\\Temp\\s.cmd\" "
                    L"\"C:\\users\\Jo & Ann\\AppData\\Local\\Programs\\Orvn\\Orvn Video\" "
                    L"\"C:\\users\\Jo & Ann\\AppData\\Local\\Programs\\Orvn\"\"");
    // No plan to remove, or a script path the interpreter would change: no line.
    EXPECT_EQ(cleanup::CommandLine(L"C:\\windows\\system32\\cmd.exe", L"C:\\s.cmd", cleanup::Plan()), L"");
    // The plan is valid here, so the script path alone causes the empty line.
    EXPECT_EQ(cleanup::CommandLine(L"C:\\windows\\system32\\cmd.exe", L"C:\\50%\\s.cmd", plan), L"");
}

TEST(CleanupPlan, ScriptNameAndText) {
    const uint8_t tail[8] = {0x87, 0x12, 0x75, 0x3c, 0xeb, 0xae, 0xb0, 0xaa};
    const std::wstring name = cleanup::ScriptFileName(0x19708b93, 0x2724, 0x4662, tail);
    // The tail is split after two bytes: 87 12 becomes "8712" and the other six become
    // "753cebaeb0aa". The whole name has 45 characters, within the limit of 59 below.
    EXPECT_EQ(name, L"orvn-19708b93-2724-4662-8712-753cebaeb0aa.cmd");
    EXPECT_LE(name.size(), 59u);
    const std::string script = cleanup::ScriptText();
    EXPECT_LE(script.size(), 1039u);
    // Every line ends CRLF: the interpreter reads scripts line by line.
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '\n') EXPECT_TRUE(i > 0 && script[i - 1] == '\r') << i;
    }
    // The folders come only as the quoted arguments, never unquoted.
    for (size_t at = script.find("%~"); at != std::string::npos; at = script.find("%~", at + 1)) {
        // "%~" strips the quotes from a batch argument, so the script has to put its own directly
        // before it.
        EXPECT_EQ(script[at - 1], '"') << at;
    }
}

TEST(RunOptions, SilentSwitches) {
    struct Case {
        const wchar_t* argument;
        bool silent;
    };
    // Case is ignored but the form is not: "SI" counts without a slash, whereas "SILENT" needs one
    // and "/S" is no match.
    const Case cases[] = {{L"SI", true},        {L"si", true},     {L"/SILENT", true}, {L"/silent", true},
                          {L"/VerySilent", true}, {L"SILENT", false}, {L"/S", false},     {L"", false}};
    for (const Case& c : cases) {
        wchar_t program[] = L"uninstall.exe";
        // argv wants writable characters, so the literal is copied first; &argument[0] is valid
        // for the empty string too.
        std::wstring argument = c.argument;
        wchar_t* argv[] = {program, &argument[0]};
        EXPECT_EQ(uninstall::IsSilentRun(2, argv), c.silent) << c.argument;
    }
    wchar_t program[] = L"uninstall.exe";
    wchar_t* alone[] = {program};
    EXPECT_FALSE(uninstall::IsSilentRun(1, alone));
}

TEST(RunOptions, FarewellTargetCarriesBothVersions) {
    EXPECT_EQ(uninstall::FarewellTarget(L"3.4.5", L"10"), L"https://orvn.invalid/uninstalled?v=3.4.5&os=10");
    // A version of 250 characters doesn't fit, and the result is an empty string rather than a
    // shortened address.
    EXPECT_EQ(uninstall::FarewellTarget(L"3.4.5", std::wstring(250, L'1').c_str()), L"");
}

TEST(ProductNames, RemovalNamesMustBeProductSpecific) {
    using namespace install::names;
    struct Case {
        const wchar_t* key;
        bool ok;
    };
    // The vendor's own key is the shortest one accepted. A leading or doubled backslash is refused
    // even when the vendor name is present.
    const Case keys[] = {{L"Software\\Orvn\\Orvn Video", true}, {L"Software\\Orvn", true},
                         {L"Software", false},                 {L"Software\\", false},
                         {L"Software\\Other", false},           {L"Software\\Orvn\\\\x", false},
                         {L"\\Software\\Orvn", false},          {L"", false}};
    for (const Case& c : keys) EXPECT_EQ(IsProductKey(c.key, L"Orvn"), c.ok) << c.key;
    // A component is a single name, so dots that climb, backslashes and wildcards are refused.
    const Case components[] = {{L"Orvn Video", true}, {L"", false},     {L".", false},          {L"..", false},
                               {L"Orvn\\..", false},  {L"Other", false}, {L"Orvn*", false}};
    for (const Case& c : components) EXPECT_EQ(IsProductComponent(c.key, L"Orvn"), c.ok) << c.key;
    // A format needs exactly one %ls: "x.tmp" has none, and "%ls%ls" has one too many.
    const Case formats[] = {{L"%ls.tmp", true}, {L"", false}, {L"x.tmp", false}, {L"%ls\\..", false}, {L"%ls%ls", false}};
    for (const Case& c : formats) EXPECT_EQ(IsProductFormat(c.key), c.ok) << c.key;
}

}  // namespace
