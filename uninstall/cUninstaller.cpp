/*
 * Carries out the whole uninstall in one pass, from stopping running instances to launching the
 * final cleanup process. The product version is read from the launcher file early and then feeds
 * both the farewell target and the report. Removing the installation folder is only prepared here,
 * as a script and a command line, and is started last, once the report call has returned.
 */
#include "cUninstaller.h"

#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>

#include "CleanupProcess.h"
#include "KnownFolders.h"
#include "ProductNames.h"
#include "ProductVersion.h"
#include "Removals.h"
#include "ReportSender.h"
#include "RunOptions.h"
#include "StopRunningInstances.h"
#include "cSysInfo.h"

uint32_t ProductVersion = 0;

namespace {

std::wstring TempFolder() {
    wchar_t temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    // GetTempPathW returns 0 on failure and the required size when the buffer is too short, so
    // both cases yield an empty path.
    return n > 0 && n < MAX_PATH ? temp : L"";
}

}  // namespace

int cUninstaller::Run(bool silent) {
    uninstall::StopRunningInstances(install::kInstanceNames);
    const cSysInfo info;

    // Beside this module, which may be loaded by a process elsewhere.
    const std::wstring ownFolder = uninstall::OwnModuleFolder();
    const std::wstring productFile = uninstall::JoinPath(ownFolder, install::kLauncherFile);
    ProductVersion = productFile.empty() ? product::kUnknownVersion : product::ReadFileVersion(productFile.c_str());
    const std::wstring versionText = product::VersionText(ProductVersion);

    if (!silent) {
        const std::wstring target = uninstall::FarewellTarget(versionText, info.osVersion);
        if (!target.empty()) {
            SHELLEXECUTEINFOW execute = {};
            execute.cbSize = sizeof execute;
            // 60 bytes is the 32-bit layout; a 64-bit build stops here.
            static_assert(sizeof execute == 60, "SHELLEXECUTEINFOW");
            execute.lpVerb = L"open";
            execute.lpFile = target.c_str();
            execute.nShow = SW_SHOWNORMAL;
            ShellExecuteExW(&execute);
        }
    }

    uninstall::RemoveStartMenuFolder(KnownFolder(FOLDERID_Programs));
    uninstall::RemoveDesktopShortcut(KnownFolder(FOLDERID_Desktop));
    uninstall::DeleteRegistryTree(install::kRegistryKey);
    const std::wstring temp = TempFolder();
    // Runs before the cleanup script is written to the same temp path, so it cannot delete that
    // script.
    uninstall::CleanTempFolders(temp);

    // The installation folder goes only when this module lies in it.
    const cleanup::Plan plan = uninstall::PlanForThisModule();
    const std::wstring interpreter = uninstall::InterpreterPath();
    std::wstring script, commandLine;
    if (plan.removeFolders) {
        script = uninstall::WriteCleanupScript(temp);
        if (!script.empty()) commandLine = cleanup::CommandLine(interpreter, script, plan);
        // Without a command line nothing would run the script, so it is not left behind.
        if (commandLine.empty() && !script.empty()) DeleteFileW(script.c_str());
    }

    report::SendUninstallReport(info, ProductVersion, KnownFolder(FOLDERID_LocalAppData));

    uninstall::StartCleanupProcess(interpreter, commandLine);
    return 0;
}
