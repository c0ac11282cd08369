/*
 * Implements the stage that downloads an embedded project's program into a target device through
 * the host's embedded downloader. The stage keeps the project as path text and looks the open
 * project up again each time it is needed. A successful download stores the program's date in
 * LastDownloadTime. HasOutput compares that date with the program's current date, so the stage
 * counts as done until a rebuild gives the program a later date. Changing to a different path
 * renames the stage and clears the stored date.
 */
#include "devices/Manage_DownloadFlows.h"

#include "RTL/RT_TextHelpers.h"
#include "devices/Manage_ProjectLinks.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "rtl/SysUtils.h"

namespace gorvik {

namespace {

// The host's downloader; raises when the host offers none, since the stage can neither tell its
// state nor run without it.
rtl::ComPtr<IEmbeddedDownloader> RequireDownloader() {
    rtl::ComPtr<IEmbeddedDownloader> downloader;
    GetEmbeddedDownloader(downloader);
    if (!downloader)
        throw rtl::Exception("The host offers no embedded downloader");
    return downloader;
}

} // namespace

// The base stage starts with three empty texts; Create and SetProjectText fill in the name,
// caption and description afterwards.
TFlowStage_DownloadEmbeddedProject::TFlowStage_DownloadEmbeddedProject(INexusDevice* target)
    : TProcessFlowStage({}, {}, {}), Target(target) {}

// A nil project leaves the path text empty, so the stage keeps its default empty texts. Otherwise
// the project's full path goes through SetProjectText, which also names the stage.
rtl::ComPtr<TFlowStage_DownloadEmbeddedProject> TFlowStage_DownloadEmbeddedProject::Create(IProject* project,
                                                                                         INexusDevice* target) {
    rtl::ComPtr<TFlowStage_DownloadEmbeddedProject> stage(
        rtl::MakeCounted<TFlowStage_DownloadEmbeddedProject>(target));
    if (project) {
        std::u16string path;
        rtl::CheckResult(project->GetFullPath(path));
        stage->SetProjectText(rtl::Utf16ToUtf8(path));
    }
    return stage;
}

rtl::ComPtr<IProject> TFlowStage_DownloadEmbeddedProject::GetFlowProject() { return FindOpenProject(ProjectText); }

// The old text is compared before the base call stores the new one, so renaming happens only on a
// real change. For example, a path ending in "Blink.PrjEmb" gives the name "Download Blink". The
// base setter runs in every case.
void TFlowStage_DownloadEmbeddedProject::SetProjectText(const std::string& text) {
    if (!SameTextAscii(text, ProjectText)) {
        const std::string name = rtl::ChangeFileExt(rtl::ExtractFileName(text), "");
        LastDownloadTime = 0;
        Name = "Download " + name;
        Caption = "Download " + name;
        Description = "Download hex file for " + name;
    }
    TProcessFlowStage::SetProjectText(text);
}

// The downloader is not asked until a download has happened. Worked values: a stored date of 5 and
// a program date of 5 count as done; a program date of 6 means a rebuild since the download, so
// the stage is not done.
bool TFlowStage_DownloadEmbeddedProject::HasOutput() {
    if (LastDownloadTime == 0)
        return false;
    double programDate = 0;
    rtl::CheckResult(RequireDownloader()->GetProgramDate(GetFlowProject().get(), programDate));
    return !(programDate > LastDownloadTime);
}

// A nil target fails before the downloader is looked up; a missing downloader raises instead of
// failing. The date is stored only after a successful download, so a failed run keeps the previous
// state.
TProcessFlowResult TFlowStage_DownloadEmbeddedProject::Execute(IProcessFlowRunner*) {
    if (!Target)
        return prFailed;
    rtl::ComPtr<IEmbeddedDownloader> downloader = RequireDownloader();
    rtl::ComPtr<IProject> project = GetFlowProject();
    rtl::BOOL32 succeeded = rtl::kFalse32;
    rtl::CheckResult(downloader->DownloadProject(project.get(), Target.get(), succeeded));
    if (!rtl::FromBool32(succeeded))
        return prFailed;
    double programDate = 0;
    rtl::CheckResult(downloader->GetProgramDate(project.get(), programDate));
    LastDownloadTime = programDate;
    return prDone;
}

} // namespace gorvik
