// The stage that downloads an embedded project's program into its processor through the host's
// embedded downloader. It remembers the program date of its last download, so the download counts
// as done until a new build gives the program a later date; a different project makes it forget.
#pragma once

#include "contracts/RTL/Rt_NexusDevices.h"
#include "devices/RTL/Rt_ProcessFlow.h"
#include "rtl/Interfaces.h"

#include <string>

namespace gorvik {

class TFlowStage_DownloadEmbeddedProject : public TProcessFlowStage {
public:
    static rtl::ComPtr<TFlowStage_DownloadEmbeddedProject> Create(IProject* project, INexusDevice* target);

    // A path other than the current one (letter case ignored) renames the stage and forgets the
    // last download.
    void SetProjectText(const std::string& text) override;
    TProcessFlowResult Execute(IProcessFlowRunner* context) override;
    bool HasOutput() override;
    rtl::TDateTime GetOutputDate() override { return LastDownloadTime; }
    std::string GetInputFileName() override { return {}; }
    std::string GetOutputFileName() override { return {}; }

    // The project open at ProjectText; nil when it is not open.
    rtl::ComPtr<IProject> GetFlowProject();

    rtl::TDateTime LastDownloadTime = 0;
    rtl::ComPtr<INexusDevice> Target;

protected:
    explicit TFlowStage_DownloadEmbeddedProject(INexusDevice* target);
};

} // namespace gorvik
