// The Devices view form: its life, the update nesting that keeps the row area from drawing while the
// workspace changes, the notifications that keep the port rows in step with the workspace, and the
// horizontal layout of the rows with the height split between the rows and the core grid.
#include "views/Form_NexusWorkbench.h"

#include "RTL/COMPONENTS/XP/XPControls.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_Dialogs.h"
#include "RTL/RT_HostStatus.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/Rt_forms.h"
#include "devices/Manage_NexusPorts.h"
#include "devices/Manage_Notifications.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "grid/dxTL.h"
#include "os/Messages.h"
#include "os/Painting.h"
#include "os/Screen.h"
#include "os/Windowing.h"
#include "rtl/Classes.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "views/Form_NexusWorkbench_Internal.h"
#include "views/Manage_Panels.h"

#include <algorithm>

namespace gorvik {

namespace {

constexpr int32_t kRowGap = 4;
// The core grid keeps at least this much of the height.
constexpr int32_t kCoreGridMinimum = 100;

// The object behind an interface, as the same object answers for every interface it has.
rtl::ComPtr<rtl::IInterface> IdentityOf(rtl::IInterface* object) {
    rtl::ComPtr<rtl::IInterface> identity;
    if (object)
        object->QueryInterface(rtl::IInterface::IID, identity.put_void());
    return identity;
}

bool IsShowingDevices(INexusPort* port) {
    int32_t boards = 0;
    int32_t hard = 0;
    int32_t soft = 0;
    rtl::CheckResult(port->GetBoardCount(boards));
    rtl::CheckResult(port->GetHardDeviceCount(hard));
    rtl::CheckResult(port->GetSoftDeviceCount(soft));
    return boards > 0 || hard > 0 || soft > 0;
}

std::string PortIdOf(INexusPort* port) {
    std::u16string id;
    rtl::CheckResult(port->GetPortId(id));
    return rtl::Utf16ToUtf8(id);
}

// What a workspace notification of code 6 carries; nil without data.
TNexusPortChainsData* ChainsDataOf(const rtl::ComPtr<rtl::IInterface>& notification) {
    const auto data = notification.As<INexusNotificationData>();
    if (!data)
        return nullptr;
    void* carried = nullptr;
    rtl::CheckResult(data->GetData(&carried));
    return static_cast<TNexusPortChainsData*>(carried);
}

// The link a workspace notification of code 8 carries, taken over as counted.
rtl::ComPtr<IDeviceLink_Hard> HardLinkOf(const rtl::ComPtr<rtl::IInterface>& notification) {
    const auto data = notification.As<INexusNotificationData>();
    if (!data)
        return nullptr;
    void* carried = nullptr;
    rtl::CheckResult(data->GetData(&carried));
    const auto object = rtl::ComPtr<rtl::IInterface>::Adopt(static_cast<rtl::IInterface*>(carried));
    return object ? object.As<IDeviceLink_Hard>() : nullptr;
}

// Drawing back on after an update, and every window of the control that shows painted once, now:
// one invalidation of the whole tree in place of a refresh of each control, which painted a row
// again for each label on it. Only what `area` (in the control's client coordinates; nil: all of
// it) covers is painted, so rows scrolled out of the row area's view are left alone.
void EndViewUpdate(vcl::TWinControl* control, const os::RECT* area) {
    if (!control || !control->HandleAllocated())
        return;
    control->Perform(os::WM_SETREDRAW, 1, 0);
    os::RedrawWindow(control->GetHandle(), area, nullptr,
                     os::RDW_INVALIDATE | os::RDW_ERASE | os::RDW_FRAME | os::RDW_ALLCHILDREN | os::RDW_UPDATENOW);
}

} // namespace

// ---- State ----------------------------------------------------------------------------------------

TNexusWorkbenchFormState::TNexusWorkbenchFormState(TNexusWorkbenchForm& form)
    : Site(form), PlaceholderPort(CreateNexusPort(nullptr, kPortKindStored)),
      PortChoices(std::make_unique<rtl::TStringList>()), DragObject(std::make_unique<TDragDeviceObject>()) {
    PortChoices->SetCaseSensitive(false);
}

TNexusWorkbenchFormState::~TNexusWorkbenchFormState() = default;

void TNexusWorkbenchForm::TStateDeleter::operator()(TNexusWorkbenchFormState* state) const noexcept {
    delete state;
}

// ---- Life ------------------------------------------------------------------------------------------

TNexusWorkbenchForm::TNexusWorkbenchForm(vcl::TComponent* owner, IServerDocument* document)
    : TServerEditorForm(owner), FState(new TNexusWorkbenchFormState(*this)) {
    FState->Document = document;
    ReadFormResource([this](vcl::TReader& reader) { Design(reader); });
    LoadImages();
    DoCreate();
}

// The drag object, the port choices and groups, the rows' list, the settings, the shown ports and
// the placeholder port go with the state; the rows themselves went with the form's controls. The
// command set keeps its view uncounted: a form that goes while it is seen withdraws it, as hiding
// does.
TNexusWorkbenchForm::~TNexusWorkbenchForm() {
    if (!FState->CommandsSeeView)
        return;
    try {
        UpdateCommandsView(true);
    } catch (...) {
        rtl::KeepAsErrorInfo(); // nothing can report it from here
    }
}

TNexusWorkbenchFormState& TNexusWorkbenchForm::GetState() const {
    return *FState;
}

IDevicesViewSite& TNexusWorkbenchForm::GetSite() {
    return FState->Site;
}

vcl::TImage* TNexusWorkbenchForm::GetViewImage(std::string_view name) const {
    const auto found = FState->Images.find(name);
    if (found == FState->Images.end())
        throw rtl::EArgumentException("The Devices view has no picture " + std::string(name) + ".");
    return found->second;
}

int32_t TNexusWorkbenchForm::GetPortPanelCount() const {
    return static_cast<int32_t>(FState->PortRows.size());
}

TNexusPortPanel* TNexusWorkbenchForm::GetPortPanel(int32_t index) const {
    return FState->PortRows.at(static_cast<size_t>(index));
}

// ---- Events ----------------------------------------------------------------------------------------

void TNexusWorkbenchForm::FormCreate(vcl::TObject*) {
    Panel_MainGradient->SetBeginColor(GetLightBtnFaceColor());
    Panel_MainGradient->SetEndColor(vcl::clBtnFace);
    Panel_TopControls->SetDoubleBuffered(true);
    FState->ScrollBoxWrapper = std::make_unique<TScrollBoxWrapper>(ScrollBox_Workbench);
    // Scrolling moves the row area: rows that come into sight then take the notices they missed.
    FState->SavedRowAreaWindowProc = Panel_Workbench->WindowProc;
    Panel_Workbench->WindowProc = [this](vcl::TMessage& message) { RowAreaWindowProc(message); };
    Grid_NexusCores->SetNodeClass<grid::TdxTreeListNodeWithInterface>();
    Grid_NexusCores->SetImages(&GetMainImageList());
    Shape_TopSpacer->GetPen()->SetStyle(vcl::TPenStyle::psClear);
    Shape_BottomSpacer->GetPen()->SetStyle(vcl::TPenStyle::psClear);
}

void TNexusWorkbenchForm::FormDestroy(vcl::TObject*) {
    FState->ScrollBoxWrapper.reset();
    if (FState->SavedRowAreaWindowProc) {
        Panel_Workbench->WindowProc = std::move(FState->SavedRowAreaWindowProc);
        FState->SavedRowAreaWindowProc = nullptr;
    }
}

void TNexusWorkbenchForm::RowAreaWindowProc(vcl::TMessage& message) {
    FState->SavedRowAreaWindowProc(message);
    if (message.Msg == os::WM_WINDOWPOSCHANGED)
        RefreshPortPanelsInSight();
}

// A view that opens has its current hard device selected (the first shown one when it has none), as
// at the end of every update of the workspace: the command set sees the view from its showing on,
// as hiding takes it away, even while the workspace stays quiet.
void TNexusWorkbenchForm::FormShow(vcl::TObject*) {
    Check_GoLive->SetEnabled(false);
    RefreshAll();
    UpdateHeights(true);
    SelectDeviceLink(GetCurrentHardDevice().get());
}

void TNexusWorkbenchForm::FormHide(vcl::TObject*) {
    UpdateCommandsView(true);
}

void TNexusWorkbenchForm::FormResize(vcl::TObject*) {
    BeginControlUpdate(Panel_MainGradient);
    const rtl::TScopeExit endView([this] { EndViewUpdate(Panel_MainGradient, nullptr); });
    const rtl::TBracket update([this] { BeginUpdate(); }, [this] { EndUpdate(false); });
    UpdateHeights(false);
    LayoutPortPanels(); // runs when the update ends
    UpdateHeights(true);
}

// The host's shortcuts work while the view has the focus; the key goes on to the view as well.
void TNexusWorkbenchForm::FormKeyDown(vcl::TObject*, uint16_t& key, vcl::TShiftState) {
    if (const rtl::ComPtr<IGUIManager> manager = HostGUIManager())
        manager->ProcessKey(key);
}

// ---- Update nesting --------------------------------------------------------------------------------

void TNexusWorkbenchForm::BeginUpdate() {
    TNexusWorkbenchFormState& state = *FState;
    if (state.InsideEndUpdate)
        return;
    if (state.UpdateNesting == 0)
        BeginControlUpdate(Panel_Workbench);
    ++state.UpdateNesting;
}

// An end without its begin (a view opened while the workspace was inside an update) does nothing:
// the nesting never goes below 0, so drawing is not left off for good.
void TNexusWorkbenchForm::EndUpdate(bool reselect) {
    TNexusWorkbenchFormState& state = *FState;
    if (state.InsideEndUpdate || state.UpdateNesting == 0)
        return;
    if (--state.UpdateNesting > 0)
        return;
    state.InsideEndUpdate = true;
    const rtl::TScopeExit leave([&state] { state.InsideEndUpdate = false; });
    const rtl::TScopeExit endView([this] {
        const os::RECT shown = ShownRowArea();
        EndViewUpdate(Panel_Workbench, &shown);
        ProcessPaintMessages();
    });
    if (reselect)
        SelectDeviceLink(GetCurrentHardDevice().get());
    if (state.LayoutPending)
        LayoutPortPanels();
    UpdateHeights(true);
    RefreshPortPanelsInSight();
}

// ---- Notifications ---------------------------------------------------------------------------------

void TNexusWorkbenchForm::HandleNotification(rtl::IInterface* notification) {
    const rtl::ComPtr<rtl::IInterface> object(notification);
    if (!object)
        return;
    int32_t code = 0;
    if (const auto nexus = object.As<INexusNotification>()) {
        rtl::CheckResult(nexus->GetCode(code));
        switch (code) {
        case kNexusBeginUpdate:
            BeginUpdate();
            break;
        case kNexusEndUpdate:
            EndUpdate(true);
            break;
        case kNexusHardwareChanged:
            RefreshLiveState();
            break;
        case kNexusDevicesChanged:
            RebuildPortPanels();
            break;
        case kNexusChainsChanged:
            if (TNexusPortChainsData* data = ChainsDataOf(object))
                RefreshPortRows(data->Port.get(), data->Channels.Bits);
            break;
        case kNexusProjectLinksChanged:
            RefreshProjects();
            break;
        case kNexusHardDeviceChanged:
            if (const auto link = HardLinkOf(object))
                RefreshHardDevicePanels(link.get());
            break;
        default:
            break;
        }
        return;
    }
    if (const auto host = object.As<IHostSystemNotification>()) {
        rtl::CheckResult(host->GetCode(code));
        if (code == kHostStarted) {
            FormResize(this);
            if (NexusWorkspace && !NexusWorkspace->FindPortById(FState->ShownChoice.PortId))
                ShowPortChoice("ALL", "All Connected Devices");
        } else if (code == kHostClosing) {
            // Written while the rows still know their ports; the rows let the model go also when
            // writing fails, since the workspace goes next.
            const rtl::TScopeExit detach([this] { DetachPortPanels(); });
            WriteDevicesViewOutput(*this);
        }
        return;
    }
    if (const auto system = object.As<ISystemNotification>()) {
        rtl::CheckResult(system->GetCode(code));
        if (code == kPreferencesChanged)
            UpdateLiveBox();
    }
}

// ---- Port rows -------------------------------------------------------------------------------------

void TNexusWorkbenchForm::RebuildPortPanels() {
    TNexusWorkbenchFormState& state = *FState;
    const rtl::TBracket update([this] { BeginUpdate(); }, [this] { EndUpdate(false); });
    state.ShownPorts.clear();
    if (const auto workspace = NexusWorkspace) {
        int32_t count = 0;
        rtl::CheckResult(workspace->GetPortCount(count));
        for (int32_t i = 0; i < count; ++i) {
            rtl::ComPtr<INexusPort> port;
            rtl::CheckResult(workspace->GetPort(i, port.put()));
            const auto internal = port ? port.As<INexusPort_Internal>() : nullptr;
            if (!internal)
                continue;
            const std::string id = PortIdOf(internal.get());
            bool visible = state.DefaultVisibility;
            if (const int32_t setting = state.PortSettings.IndexOf(id); setting >= 0)
                visible = state.PortSettings.GetItem(setting).Visible;
            else
                state.PortSettings.Add(id, state.DefaultVisibility);
            if (visible)
                state.ShownPorts.push_back(internal);
        }
    }

    std::vector<TNexusPortPanel*> oldRows = std::move(state.PortRows);
    state.PortRows.clear();
    bool virtualShown = false;
    bool devicesShown = false;
    for (const auto& port : state.ShownPorts) {
        virtualShown = virtualShown || port->GetPortKind() == kPortKindVirtual;
        devicesShown = devicesShown || IsShowingDevices(port.get());
        const auto kept = std::find_if(oldRows.begin(), oldRows.end(), [&](TNexusPortPanel* row) {
            return row->GetPort() && rtl::SameObject(row->GetPort(), port.get());
        });
        if (kept != oldRows.end()) {
            state.PortRows.push_back(*kept);
            oldRows.erase(kept);
            continue;
        }
        auto* row = new TNexusPortPanel(state.Site, Panel_Workbench, port.get());
        state.PortRows.push_back(row);
        row->OnContextPopup = [this](vcl::TObject* sender, vcl::TPoint mousePos, bool& handled) {
            PortRowContextPopup(sender, mousePos, handled);
        };
        row->RebuildRows(kAllChannelFlags);
        row->UpdatePlaceholders(kAllChannelFlags);
        row->RefreshConfigurationCombos();
        row->RefreshDevicePanels();
    }
    if (!virtualShown && !devicesShown) {
        auto* row = new TNexusPortPanel(state.Site, Panel_Workbench, state.PlaceholderPort.get());
        state.PortRows.push_back(row);
        row->UpdatePlaceholders(kAllChannelFlags);
    }
    // The context port is held only while its port is shown.
    if (state.ContextPort && std::none_of(state.ShownPorts.begin(), state.ShownPorts.end(), [&](const auto& port) {
            return rtl::SameObject(port.get(), state.ContextPort.get());
        }))
        state.ContextPort = nullptr;
    for (auto row = oldRows.rbegin(); row != oldRows.rend(); ++row) {
        state.RowsToRefresh.erase(*row);
        (*row)->SetVisible(false);
        vcl::FreeObject(*row);
    }

    state.PortRowsByPort.clear();
    for (TNexusPortPanel* row : state.PortRows)
        if (const rtl::ComPtr<rtl::IInterface> identity = IdentityOf(row->GetPort()))
            state.PortRowsByPort.emplace(identity.get(), row);

    LayoutPortPanels();
    RebuildPortGroups();
    state.PortChoicesValid = false;
}

TNexusPortPanel* TNexusWorkbenchForm::FindPortPanel(INexusPort* port) {
    const rtl::ComPtr<rtl::IInterface> identity = IdentityOf(port);
    if (!identity)
        return nullptr;
    const auto found = FState->PortRowsByPort.find(identity.get());
    return found != FState->PortRowsByPort.end() ? found->second : nullptr;
}

void TNexusWorkbenchForm::RefreshPortRows(INexusPort* port, int32_t flags) {
    TNexusPortPanel* row = FindPortPanel(port);
    if (!row)
        return;
    const int32_t before = row->GetNaturalWidth();
    row->RebuildRows(flags);
    const int32_t after = row->GetNaturalWidth();
    if (after == before)
        SetPortPanelBounds(row, row->GetLeft(), after == 0 ? 0 : row->GetWidth());
    else
        LayoutPortPanels();
    if ((flags & (kChannelHardFlag | kChannelSoftFlag)) != 0)
        row->RefreshConfigurationCombos();
    row->UpdatePlaceholders(flags);
}

void TNexusWorkbenchForm::RefreshHardDevicePanels(IDeviceLink* hardLink) {
    UpdateLiveBoxEnabled();
    ProcessPaintMessages();
    const auto link = rtl::ComPtr<IDeviceLink>(hardLink).As<IDeviceLink_Internal>();
    if (!link)
        return;
    TNexusPortPanel* row = FindPortPanel(link->GetPort().get());
    if (!row)
        return;
    // Every flow run refreshes every device a few times; on a big bench almost all rows lie
    // outside the scroll box, and refreshing them would cost the run more than its own device.
    if (!IsPortPanelInSight(*row)) {
        FState->RowsToRefresh.insert(row);
        return;
    }
    RefreshRowPanelsOf(row, hardLink);
}

// The row's panels of one hard device link and of the soft devices it holds, or of every hard
// device when the link is nil; then the status texts of what was refreshed.
void TNexusWorkbenchForm::RefreshRowPanelsOf(TNexusPortPanel* row, IDeviceLink* hardLink) {
    int32_t flags = 0;
    if (hardLink) {
        if (TDeviceLinkPanel* panel = row->FindDevicePanel(pcHard, hardLink)) {
            panel->Refresh();
            flags |= kChannelHardFlag;
        }
    } else {
        for (int32_t i = 0; i < row->GetRowPanelCount(pcHard); ++i) {
            row->GetRowPanel(pcHard, i)->Refresh();
            flags |= kChannelHardFlag;
        }
    }
    for (int32_t i = 0; i < row->GetRowPanelCount(pcSoft); ++i) {
        TDeviceLinkPanel* panel = row->GetRowPanel(pcSoft, i);
        const auto soft = panel->GetDeviceLink()
                              ? rtl::ComPtr<IDeviceLink>(panel->GetDeviceLink()).As<IDeviceLink_Soft>()
                              : nullptr;
        if (!soft)
            continue;
        const auto owner = soft->GetHardDeviceLink();
        if (owner && (!hardLink || rtl::SameObject(owner.get(), hardLink))) {
            panel->Refresh();
            flags |= kChannelSoftFlag;
        }
    }
    row->UpdateStatusTexts(flags);
}

// The part of the row area the scroll box shows, in the row area's coordinates.
os::RECT TNexusWorkbenchForm::ShownRowArea() const {
    return vcl::Bounds(-Panel_Workbench->GetLeft(), -Panel_Workbench->GetTop(), ScrollBox_Workbench->GetClientWidth(),
                       ScrollBox_Workbench->GetClientHeight());
}

// Whether some part of the row lies in the part of the row area the scroll box shows. The one test
// of what is out of sight: the rows' flow strips ask it too, through the site.
bool TNexusWorkbenchForm::IsPortPanelInSight(const vcl::TControl& row) const {
    if (!row.GetVisible() || row.GetWidth() <= 0)
        return false;
    const os::RECT shown = ShownRowArea();
    const os::RECT bounds = vcl::Bounds(row.GetLeft(), row.GetTop(), row.GetWidth(), row.GetHeight());
    os::RECT common{};
    return os::IntersectRect(&common, &bounds, &shown) != 0;
}

// Rows that missed device notices while out of sight take them now that they can be seen. Inside
// an update the end of the update does it, once the rows have their places.
void TNexusWorkbenchForm::RefreshPortPanelsInSight() {
    TNexusWorkbenchFormState& state = *FState;
    if (state.RowsToRefresh.empty() || state.UpdateNesting > 0 || state.RefreshingRowsInSight)
        return;
    const rtl::TTemporaryChange refreshing(state.RefreshingRowsInSight, true);
    std::vector<TNexusPortPanel*> due;
    for (TNexusPortPanel* row : state.RowsToRefresh)
        if (IsPortPanelInSight(*row))
            due.push_back(row);
    for (TNexusPortPanel* row : due) {
        state.RowsToRefresh.erase(row);
        RefreshRowPanelsOf(row, nullptr);
    }
}

void TNexusWorkbenchForm::RefreshConfigurationCombos() {
    for (TNexusPortPanel* row : FState->PortRows)
        row->RefreshConfigurationCombos();
}

// The rows stay on screen until the next rebuild, holding nothing of the model.
void TNexusWorkbenchForm::DetachPortPanels() {
    for (TNexusPortPanel* row : FState->PortRows)
        row->DetachDevicePanels();
    FState->PortRowsByPort.clear();
    FState->RowsToRefresh.clear();
    FState->ShownPorts.clear();
    FState->ContextPort = nullptr;
}

TPortRowLayout LayOutPortRows(const std::vector<int32_t>& naturalWidths, int32_t clientWidth) {
    int64_t total = 0;
    int32_t shown = 0;
    size_t lastShown = 0;
    for (size_t i = 0; i < naturalWidths.size(); ++i)
        if (naturalWidths[i] > 0) {
            total += naturalWidths[i];
            ++shown;
            lastShown = i;
        }
    const int32_t gaps = shown > 0 ? kRowGap * (shown - 1) : 0;
    double factor = 1;
    if (total > 0 && gaps + total < clientWidth)
        factor = static_cast<double>(clientWidth - gaps) / static_cast<double>(total);

    TPortRowLayout layout;
    int32_t x = 0;
    for (size_t i = 0; i < naturalWidths.size(); ++i) {
        int32_t width = 0;
        if (naturalWidths[i] > 0)
            width = factor != 1 && i == lastShown ? clientWidth - x
                                                  : static_cast<int32_t>(rtl::Round(naturalWidths[i] * factor));
        layout.Lefts.push_back(x);
        layout.Widths.push_back(width);
        if (width > 0)
            x += width + kRowGap;
    }
    if (!naturalWidths.empty())
        x -= kRowGap;
    layout.AreaWidth = std::max(clientWidth, x);
    return layout;
}

void TNexusWorkbenchForm::LayoutPortPanels() {
    TNexusWorkbenchFormState& state = *FState;
    if (state.UpdateNesting > 0) {
        state.LayoutPending = true;
        return;
    }
    state.LayoutPending = false;
    if (state.PortRows.empty())
        return;
    std::vector<int32_t> widths;
    for (TNexusPortPanel* row : state.PortRows)
        widths.push_back(row->GetNaturalWidth());
    const TPortRowLayout layout = LayOutPortRows(widths, ScrollBox_Workbench->GetClientWidth());
    for (size_t i = 0; i < state.PortRows.size(); ++i)
        SetPortPanelBounds(state.PortRows[i], layout.Lefts[i], layout.Widths[i]);
    Panel_Workbench->SetWidth(layout.AreaWidth);
    RefreshPortPanelsInSight();
}

// The row area takes the height the rows need, the core grid the rest but at least 100 pixels;
// neither height goes below 0 in a short window.
void TNexusWorkbenchForm::SplitHeights() {
    const int32_t available = Panel_MainGradient->GetHeight() -
                              (2 * Panel_MainGradient->GetBorderWidth() + Panel_TopControls->GetHeight() +
                               Shape_TopSpacer->GetHeight() + Shape_BottomSpacer->GetHeight());
    int32_t rows = available - kCoreGridMinimum;
    if (ScrollBox_Workbench->GetClientWidth() < Panel_Workbench->GetWidth())
        rows -= os::GetSystemMetrics(os::SM_CYHSCROLL);
    rows = std::max(0, std::min(rows, Panel_Workbench->GetHeight()));
    ScrollBox_Workbench->SetClientHeight(rows);
    Panel_NexusCores->SetHeight(std::max(0, available - ScrollBox_Workbench->GetHeight()));
}

void TNexusWorkbenchForm::UpdateHeights(bool full) {
    TNexusWorkbenchFormState& state = *FState;
    if (Panel_Workbench->GetWidth() < ScrollBox_Workbench->GetClientWidth())
        Panel_Workbench->SetWidth(ScrollBox_Workbench->GetClientWidth());
    if (!full)
        return;
    if (!state.PortRows.empty())
        Panel_Workbench->SetHeight(state.PortRows.front()->GetHeight());
    // A vertical scroll bar that comes or goes with the split changes the width the rows have:
    // they are laid out again, and the split follows their new width once more.
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t clientWidth = ScrollBox_Workbench->GetClientWidth();
        SplitHeights();
        if (ScrollBox_Workbench->GetClientWidth() == clientWidth || state.PortRows.empty())
            return;
        LayoutPortPanels();
        if (state.UpdateNesting > 0)
            return;
    }
}

void TNexusWorkbenchForm::RefreshAll() {
    const rtl::TBracket update([this] { BeginUpdate(); }, [this] { EndUpdate(false); });
    UpdateLiveBox();
    RebuildPortPanels();
    RefreshProjects();
    RefreshLiveState();
    // Not while a flow runs, as every other time the box is enabled.
    UpdateLiveBoxEnabled();
}

void TNexusWorkbenchForm::RefreshLiveState() {
    UpdateConnectionStatus();
    SyncPortChoiceWithLive();
}

void TNexusWorkbenchForm::RefreshProjects() {
    FillCoresGrid();
    RefreshConfigurationCombos();
}

} // namespace gorvik
