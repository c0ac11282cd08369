// The configuration combo under a hard device: the project configurations of the host's design
// workspace that can go into the device, told apart by their project's path where their names
// coincide, and the binding of the chosen one to the device.
#include "views/Manage_Panels.h"

#include "views/Form_NexusWorkbench_Site.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"
#include "RTL/COMPONENTS/XP/XPCombo.h"
#include "RTL/RT_TextHelpers.h"
#include "devices/Manage_Notifications.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/Graphics.h"
#include "vcl/PostedCall.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace gorvik {

namespace {

constexpr const char* kNoConfigurationsText = "[No Compatible Project Configurations Found]";
// How the device model joins the names of a project's configurations.
constexpr std::string_view kConfigurationSeparator = ", ";

// A file name without folder and extension.
std::string BareFileName(std::string_view path) {
    return rtl::ChangeFileExt(rtl::ExtractFileName(path), "");
}

std::string ProjectPathOf(IProjectLink* projectLink) {
    std::u16string path;
    if (projectLink)
        rtl::CheckResult(projectLink->GetProjectPath(path));
    return Narrow(path);
}

// The configuration names of the model's list: each name quoted, joined by ", ". A name keeps its
// blanks, and a quoted name its ", " too.
std::vector<std::string> SplitConfigurationNames(std::string_view text) {
    std::vector<std::string> names;
    while (!text.empty()) {
        size_t end = std::string_view::npos;
        if (text.front() == '"') {
            // A quoted name ends at a quote that the separator or the end of the text follows.
            for (size_t quote = text.find('"', 1); quote != std::string_view::npos;
                 quote = text.find('"', quote + 1))
                if (quote + 1 == text.size() || text.substr(quote + 1).starts_with(kConfigurationSeparator)) {
                    end = quote + 1;
                    break;
                }
        }
        if (end == std::string_view::npos)
            end = text.find(kConfigurationSeparator);
        const std::string name = UnquoteText(text.substr(0, end));
        if (!name.empty())
            names.push_back(name);
        if (end == std::string_view::npos || end >= text.size())
            break;
        text.remove_prefix(std::min(text.size(), end + kConfigurationSeparator.size()));
    }
    return names;
}

// Whether a project of the workspace is offered for the device: every project but an embedded one,
// which must target the device by name or be built for the device's processor.
bool IsProjectOffered(IProjectLink& projectLink, IDeviceLink& link) {
    rtl::ComPtr<IProject> project;
    rtl::CheckResult(projectLink.GetProject(project.put()));
    const auto embedded = project.As<IEmbeddedProject>();
    if (!embedded)
        return true;
    std::u16string target;
    std::u16string deviceName;
    rtl::CheckResult(embedded->GetTargetDeviceName(target));
    rtl::CheckResult(link.GetDeviceName(deviceName));
    if (rtl::SameText(Narrow(target), Narrow(deviceName)))
        return true;
    rtl::ComPtr<INexusDevice> device;
    rtl::CheckResult(link.GetDevice(device.put()));
    if (!device)
        return false;
    rtl::ComPtr<rtl::IInterface> partInfo;
    rtl::CheckResult(device->GetProcessorInfo(partInfo.put()));
    const auto processor = partInfo.As<IProcessorPartInfo>();
    if (!processor)
        return false;
    std::u16string processorName;
    rtl::CheckResult(processor->GetProcessorName(processorName));
    if (processorName.empty())
        return false;
    std::u16string projectProcessor;
    rtl::CheckResult(embedded->GetProcessorName(projectProcessor));
    return rtl::SameText(Narrow(processorName), Narrow(projectProcessor));
}

// The view answers once per update: asking the workspace walks every hard device.
bool IsWorkspaceBusy(const TNexusPortPanel* row) {
    if (row)
        return !row->GetSite().IsWorkspaceIdle();
    const rtl::ComPtr<INexusWorkspace_Internal> workspace = NexusWorkspace;
    return !workspace || workspace->IsBusy();
}

} // namespace

// ---- TProjectComboItemWrapper ------------------------------------------------------------------------

TProjectComboItemWrapper::TProjectComboItemWrapper(IProjectLink* projectLink,
                                                   const std::string& configurationName)
    : FProjectLink(projectLink), FConfigurationName(configurationName),
      FText(BareFileName(ProjectPathOf(projectLink)) + " / " + BareFileName(configurationName)),
      FDisplayText(FText) {}

void TProjectComboItemWrapper::SetShowPath(bool value) {
    if (value == FShowPath)
        return;
    FShowPath = value;
    if (!value) {
        FDisplayText = FText;
        return;
    }
    std::u16string fullPath;
    rtl::ComPtr<IProject> project;
    if (FProjectLink)
        rtl::CheckResult(FProjectLink->GetProject(project.put()));
    if (project)
        rtl::CheckResult(project->GetFullPath(fullPath));
    // A project that is not open is told apart by the path of its link.
    const std::string path = project ? Narrow(fullPath) : ProjectPathOf(FProjectLink.get());
    FDisplayText = FText + " [" + path + "]";
}

// ---- The combo of TDeviceLinkPanel_Hard -------------------------------------------------------------

void TDeviceLinkPanel_Hard::ClearConfigurationCombo(bool placeholder) {
    // The items point at the entries: they go first.
    if (FConfigurationCombo)
        FConfigurationCombo->GetItems()->Clear();
    FComboEntries.clear();
    if (!placeholder || !FConfigurationCombo)
        return;
    FConfigurationCombo->GetItems()->Add(kNoConfigurationsText);
    FConfigurationCombo->SetItemIndex(0);
}

void TDeviceLinkPanel_Hard::FillConfigurationCombo() {
    const rtl::ComPtr<INexusWorkspace_Internal> workspace = NexusWorkspace;
    const auto hardLink = FDeviceLink.As<IDeviceLink_Hard>();
    if (!workspace || !hardLink || !FConfigurationCombo)
        return;
    const rtl::TTemporaryChange filling(FFillingCombo, true);
    ClearConfigurationCombo(false);

    int32_t projectCount = 0;
    rtl::CheckResult(workspace->GetProjectLinkCount(projectCount));
    for (int32_t i = 0; i < projectCount; ++i) {
        rtl::ComPtr<IProjectLink> projectLink;
        rtl::CheckResult(workspace->GetProjectLink(i, projectLink.put()));
        if (!projectLink || !IsProjectOffered(*projectLink, *hardLink))
            continue;
        for (const std::string& configuration :
             SplitConfigurationNames(hardLink->GetMatchingConfigurations(projectLink.get())))
            FComboEntries.push_back(
                std::make_unique<TProjectComboItemWrapper>(projectLink.get(), configuration));
    }

    for (size_t i = 0; i < FComboEntries.size(); ++i) {
        if (FComboEntries[i]->GetShowPath())
            continue;
        for (size_t j = i + 1; j < FComboEntries.size(); ++j)
            if (FComboEntries[j]->GetText() == FComboEntries[i]->GetText()) {
                FComboEntries[j]->SetShowPath(true);
                FComboEntries[i]->SetShowPath(true);
            }
    }

    TXPListBoxStrings* items = FConfigurationCombo->GetItems();
    items->BeginUpdate();
    // The item text is what the closed combo shows: like-named entries carry their project's path
    // there too, as in the list.
    for (const auto& entry : FComboEntries)
        items->AddObject(entry->GetDisplayText(), entry.get());
    items->EndUpdate();

    if (FComboEntries.empty()) {
        ClearConfigurationCombo(true);
        FConfigurationCombo->SetEnabled(false);
    } else {
        FConfigurationCombo->SetEnabled(!IsWorkspaceBusy(FPortRow) && hardLink->HasMatchingProject());
    }

    int selected = -1;
    rtl::ComPtr<IProject> project;
    rtl::CheckResult(hardLink->GetProject(project.put()));
    if (project) {
        std::u16string fullPath;
        std::u16string configuration;
        rtl::CheckResult(project->GetFullPath(fullPath));
        rtl::CheckResult(hardLink->GetConfigurationName(configuration));
        for (size_t i = 0; i < FComboEntries.size() && selected < 0; ++i)
            if (rtl::SameText(ProjectPathOf(FComboEntries[i]->GetProjectLink()), Narrow(fullPath)) &&
                rtl::SameText(FComboEntries[i]->GetConfigurationName(), Narrow(configuration)))
                selected = static_cast<int>(i);
    }
    if (!FComboEntries.empty())
        FConfigurationCombo->SetItemIndex(selected);
    FConfigurationCombo->SetHint(
        selected >= 0 ? ProjectPathOf(FComboEntries[static_cast<size_t>(selected)]->GetProjectLink())
                      : std::string());
}

void TDeviceLinkPanel_Hard::RefreshConfigurationComboState() {
    if (!FConfigurationCombo)
        return;
    TXPListBoxStrings* items = FConfigurationCombo->GetItems();
    if (items->GetCount() == 0 || rtl::SameText(items->Get(0), kNoConfigurationsText)) {
        FConfigurationCombo->SetEnabled(false);
        return;
    }
    const auto hardLink = FDeviceLink.As<IDeviceLink_Hard>();
    FConfigurationCombo->SetEnabled(!IsWorkspaceBusy(FPortRow) && hardLink && hardLink->HasMatchingProject());
}

void TDeviceLinkPanel_Hard::ConfigurationComboChange(vcl::TObject* sender) {
    if (FFillingCombo || !FConfigurationCombo || sender != FConfigurationCombo)
        return;
    const int index = FConfigurationCombo->GetItemIndex();
    TXPListBoxStrings* items = FConfigurationCombo->GetItems();
    if (index < 0 || index >= items->GetCount())
        return;
    const auto* entry = dynamic_cast<TProjectComboItemWrapper*>(items->GetObject(index));
    if (!entry)
        return;
    const auto hardLink =
        rtl::ComPtr<IDeviceLink>(reinterpret_cast<IDeviceLink*>(FConfigurationCombo->GetTag()))
            .As<IDeviceLink_Hard>();
    if (!hardLink)
        return;
    FPendingLink = hardLink;
    FPendingProject = entry->GetProjectLink();
    FPendingConfiguration = entry->GetConfigurationName();
    // Bound once the handler has returned, since the binding rebuilds the rows and so the combo.
    vcl::PostCall(this, [this] { AssignPendingConfiguration(); });
}

void TDeviceLinkPanel_Hard::AssignPendingConfiguration() {
    const rtl::ComPtr<IDeviceLink_Hard> link = std::move(FPendingLink);
    const rtl::ComPtr<IProjectLink> projectLink = std::move(FPendingProject);
    const std::string configuration = std::move(FPendingConfiguration);
    FPendingLink = nullptr;
    FPendingProject = nullptr;
    FPendingConfiguration.clear();
    const rtl::ComPtr<INexusWorkspace_Internal> workspace = NexusWorkspace;
    if (!link || !workspace)
        return;
    // The assignment's notifications rebuild the rows: this panel and its combo may be gone after
    // it, so only the values held here are used.
    workspace->SendNotification(TNexusNotification::Create(kNexusBeginUpdate).get());
    const rtl::TScopeExit endUpdate(
        [&workspace] { workspace->SendNotification(TNexusNotification::Create(kNexusEndUpdate).get()); });
    link->AssignProject(projectLink.get(), configuration);
}

void TDeviceLinkPanel_Hard::ConfigurationComboEnter(vcl::TObject* sender) {
    TNexusPortPanel* row = FPortRow;
    auto* component = dynamic_cast<vcl::TComponent*>(sender);
    if (auto* link = component ? reinterpret_cast<IDeviceLink*>(component->GetTag()) : nullptr)
        row->GetSite().SelectDeviceLink(link);
    row->CloseOpenStageLists();
}

void TDeviceLinkPanel_Hard::ConfigurationComboDrawItem(vcl::TWinControl* control, int index,
                                                       const vcl::TRect& rect, TOwnerDrawState state) {
    auto* drawn = dynamic_cast<vcl::TCustomControl*>(control);
    if (!drawn || !FConfigurationCombo)
        return;
    vcl::TCanvas* canvas = drawn->GetCanvas();
    canvas->GetFont()->Assign(GetFont());
    canvas->GetBrush()->SetStyle(vcl::TBrushStyle::bsSolid);
    const bool selected = state.Contains(odSelected);
    canvas->GetBrush()->SetColor(selected ? vcl::clHighlight : vcl::clWindow);
    canvas->FillRect(rect);
    TXPListBoxStrings* items = FConfigurationCombo->GetItems();
    if (index < 0 || index >= items->GetCount())
        return;
    const auto* entry = dynamic_cast<TProjectComboItemWrapper*>(items->GetObject(index));
    const std::string text = entry ? entry->GetDisplayText() : items->Get(index);
    DrawXPText(canvas, rect, rtl::Utf8ToUtf16(text), GetFont(),
               selected ? vcl::clHighlightText : vcl::clWindowText, xtaLeft, xtlCenter, xtfNoPrefix, xteEnd);
}

} // namespace gorvik
