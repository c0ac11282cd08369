// The instrument racks: which devices a rack shows, how its panels stack, the host panels' size
// and visibility, the background of rack rails and the popup menu of the rack panels. A failing
// call of the workspace, a device or a view passes to the caller as an exception.
#include "views/Form_InstrumentHolder.h"

#include "RTL/COMPONENTS/XP/XPImages.h"
#include "RTL/ExternalForm.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_HostStatus.h"
#include "RTL/RT_TextHelpers.h"
#include "devices/Manage_Notifications.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "devices/Manage_LinkDevices.h"
#include "grid/dxBar.h"
#include "os/Input.h"
#include "os/resources/Resources.h"
#include "rtl/KeptAnswers.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/ExtCtrls.h"

#include <algorithm>
#include <memory>

namespace gorvik {

namespace {

// Name of the RCDATA resource that LoadRailPicture reads; a module without it makes every rack's
// construction raise EResNotFound.
constexpr const char* kRailResource = "RACKRAIL";
// Height of one rail band: the hidden RackImage is this tall, and EraseBackground steps down the
// client area by it.
constexpr int kRailPitch = 20;
constexpr int kFormClientHeight = 119;
// Action that a device must support to be listed under "Show/Hide Instruments..." in the popup
// menu.
constexpr const char* kShowViewerAction = "ShowViewer";

// The racks that exist: the host panels are sized over all of them.
std::vector<TInstrumentHolderForm*>& LiveRacks() {
    // Function-local static, so the list exists before the first rack is built. Each rack's
    // constructor adds it and its destructor erases it. ResizeRackPanels reads the sizes of every
    // rack in this list.
    static std::vector<TInstrumentHolderForm*> racks;
    return racks;
}

// The device's view; nil when it has none.
rtl::ComPtr<IInstrumentView> ViewOf(INexusDevice* device) {
    // CheckResult raises on a failing result. A device that succeeds without giving a view leaves
    // the pointer nil.
    rtl::ComPtr<IInstrumentView> view;
    rtl::CheckResult(device->GetInstrumentView(view.put()));
    return view;
}

// The view of a device that says it has one; nil otherwise.
rtl::ComPtr<IInstrumentView> OfferedViewOf(INexusDevice* device) {
    // The device is asked HasInstrumentView first, and GetInstrumentView is called only on a yes.
    // ViewOf alone skips that question.
    rtl::BOOL32 has = rtl::kFalse32;
    rtl::CheckResult(device->HasInstrumentView(has));
    return rtl::FromBool32(has) ? ViewOf(device) : nullptr;
}

// A nil port, or a port that does not yield the internal interface, counts as not live.
bool IsOnLivePort(IDeviceLink_Internal& link) {
    const auto port = rtl::ComPtr<INexusPort>(link.GetPort()).As<INexusPort_Internal>();
    return port && port->GetPortKind() == kPortKindLive;
}

std::u16string FullPathOf(IProject* project) {
    std::u16string path;
    rtl::CheckResult(project->GetFullPath(path));
    return path;
}

std::u16string ConfigurationOf(IDeviceLink& link) {
    std::u16string name;
    rtl::CheckResult(link.GetConfigurationName(name));
    return name;
}

// The index of the device's JTAG port among the library's ports; -1 when not found.
int32_t JTagPortIndexOf(INexusDevice& device) {
    // A device without a chain leaves the port nil, and the lookup still runs with it. The index
    // starts at -1, so a lookup that sets nothing yields -1.
    rtl::ComPtr<IJTagChannel> chain;
    rtl::CheckResult(device.GetChain(chain.put()));
    rtl::ComPtr<IJtagPort> port;
    if (chain)
        rtl::CheckResult(chain->GetJtagPort(port.put()));
    int32_t index = -1;
    rtl::CheckResult(FindJTagPortIndex(port.get(), index));
    return index;
}

// Whether the chain holds, at the link's place, the device the link names.
bool ChainHoldsLinkedDevice(IDeviceLink& link) {
    // A link without a chain device is never held. Otherwise both names are narrowed and compared
    // with rtl::SameText.
    rtl::ComPtr<IJTagDevice> chainDevice;
    rtl::CheckResult(link.GetChainDevice(chainDevice.put()));
    if (!chainDevice)
        return false;
    std::u16string chainName;
    rtl::CheckResult(chainDevice->GetName(chainName));
    std::u16string linkName;
    rtl::CheckResult(link.GetDeviceName(linkName));
    return rtl::SameText(Narrow(chainName), Narrow(linkName));
}

// "1/2: U7 (LAX_1K)" for a device with a core, else the place and the device's display name.
std::string InstrumentCaption(IDeviceLink_Internal& link, INexusDevice& device) {
    // The position text and ": " always lead. Without a core, the device's display name follows
    // instead of designator and reference.
    std::string caption = link.GetPositionText() + ": ";
    rtl::ComPtr<INexusCore> core;
    rtl::CheckResult(link.GetCore(core.put()));
    if (core) {
        std::u16string designator, reference;
        rtl::CheckResult(core->GetComponentDesignator(designator));
        rtl::CheckResult(core->GetLibraryReference(reference));
        return caption + Narrow(designator) + " (" + Narrow(reference) + ")";
    }
    std::u16string name;
    rtl::CheckResult(device.GetDisplayName(name));
    return caption + Narrow(name);
}

// Read-only stream over a module's resource bytes.
class TRailBytes : public rtl::TCustomMemoryStream {
public:
    // The stream points at the resource's bytes in place. Write returns 0, so nothing is ever
    // written through it.
    TRailBytes(const void* data, size_t size) { SetPointer(const_cast<void*>(data), static_cast<int64_t>(size)); }
    int32_t Write(const void*, int32_t) override { return 0; }
};

// The rail picture built into the module, as the compressed bitmap stores it.
void LoadRailPicture(vcl::TPicture& picture) {
    const os::HMODULE module = vcl::HInstance();
    const os::HRSRC resource = os::FindResource(module, kRailResource, os::RT_RCDATA);
    if (!resource)
        throw vcl::EResNotFound(std::string("Resource ") + kRailResource + " not found");
    // LockResource over LoadResource gives the resource's bytes, and SizeofResource gives their
    // count.
    TRailBytes bytes(os::LockResource(os::LoadResource(module, resource)), os::SizeofResource(module, resource));
    const auto bitmap = std::make_unique<TCompressedBitmap>();
    bitmap->ReadData(bytes);
    picture.SetGraphic(bitmap.get());
}

} // namespace

// ---- Rack panels ---------------------------------------------------------------------------------------

TInstrumentPanel::TInstrumentPanel(TInstrumentHolderForm* rack, IInstrumentView* view)
    : TXPExtPanel(rack), Rack(rack), View(view) {
    // A height of 300 holds only until LayoutPanel sets the height from the view.
    SetParent(rack);
    SetHeight(300);
    SetDoubleBuffered(true);
    SetKind(epkSimple);
    SetColor(vcl::clBlack);
    SetBorderColor(vcl::clBlack);
    SetShowBorder(true);
    SetTransparent(false);
    // The panel and its view holder both send mouse-downs to the rack. BuildPopupMenu maps a
    // holder back to its parent panel.
    const auto handler = [rack](vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x,
                                int y) { rack->BuildPopupMenu(sender, button, shift, x, y); };
    OnMouseDown = handler;
    ViewHolder = vcl::Create<TExternalFormComponent>(this);
    ViewHolder->SetParent(this);
    ViewHolder->OnMouseDown = handler;
    ViewHolder->SetExternalForm(view);
}

TInstrumentPanel::~TInstrumentPanel() = default;

// Only the view's width and height are used. The holder sits one band of kRackPanelBand below the
// panel's top, at the panel's full width, and the view is moved to 0,0 inside it. The panel's
// height becomes band plus view height, so a view 200 high gives kRackPanelBand + 200.
void TInstrumentPanel::LayoutPanel() {
    int32_t left = 0, top = 0, width = 0, height = 0;
    rtl::CheckResult(View->GetViewBounds(left, top, width, height));
    ViewHolder->SetBounds(0, kRackPanelBand, GetWidth(), height);
    rtl::CheckResult(View->SetViewBounds(0, 0, width, height));
    SetHeight(ViewHolder->GetTop() + ViewHolder->GetHeight());
    ViewHolder->Show();
}

// ---- The racks -----------------------------------------------------------------------------------------

const TInstrumentHolderForm::TRackKind TInstrumentHolderForm::kSoftDeviceRack = {
    "Instrument Rack - Soft Devices", "NexusInstrumentPanel", &INexusWorkspace_Internal::GetSoftDeviceCount,
    &INexusWorkspace_Internal::GetSoftDevice, &INexusPort::GetSoftDeviceCount, &INexusPort::GetSoftDevice};
// Each kind holds a caption, the host panel name and four member pointers: the workspace's count
// and link-by-index, used by GetDeviceCount and GetDeviceLink, and the port's count and
// link-by-index, used when walking the ports. FKind points at one of these statics, which last as
// long as the program.
const TInstrumentHolderForm::TRackKind TInstrumentHolderForm::kBoardControllerRack = {
    "Instrument Rack - Treskel Controllers", "TreskelDevicePanel", &INexusWorkspace_Internal::GetBoardCount,
    &INexusWorkspace_Internal::GetBoard, &INexusPort::GetBoardCount, &INexusPort::GetBoard};
const TInstrumentHolderForm::TRackKind TInstrumentHolderForm::kHardDeviceRack = {
    "Instrument Rack - Hard Devices", "PhysicalDevicePanel", &INexusWorkspace_Internal::GetHardDeviceCount,
    &INexusWorkspace_Internal::GetHardDevice, &INexusPort::GetHardDeviceCount, &INexusPort::GetHardDevice};

// Rails are drawn from RackImage's bitmap by EraseBackground. The image itself stays hidden.
TInstrumentHolderForm::TInstrumentHolderForm(vcl::TComponent* owner) : TServerPanelForm(owner) {
    ReadFormResource([this](vcl::TReader& reader) {
        SetBorderStyle(vcl::TBorderStyle::bsNone);
        SetClientWidth(kRackWidth);
        SetClientHeight(kFormClientHeight);
        SetDoubleBuffered(true);
        RackImage = vcl::Create<vcl::TImage>(this);
        reader.ReadComponent(RackImage, [&] {
            RackImage->SetName("RackImage");
            RackImage->SetParent(this);
            RackImage->SetVisible(false);
            RackImage->SetBounds(0, 0, kRackWidth, kRailPitch);
            // A missing rail resource raises here, out of the constructor, before the rack is
            // added to LiveRacks.
            LoadRailPicture(*RackImage->GetPicture());
        });
        PopupManager = vcl::Create<grid::TdxBarManager>(this);
        reader.ReadComponent(PopupManager, [&] {
            PopupManager->SetName("PopupManager");
            PopupManager->SetStyle(grid::TdxBarManagerStyle::bmsFlat);
            PopupManager->SetShowShadows(true);
            PopupManager->SetUseSystemFont(true);
        });
    });
    // The previous window procedure is captured, so RackWindowProc can pass on every message it
    // does not handle.
    auto inherited = WindowProc;
    WindowProc = [this, inherited](vcl::TMessage& message) { RackWindowProc(message, inherited); };
    // Closing a rack only hides it.
    OnClose = [](vcl::TObject*, vcl::TCloseAction& action) { action = vcl::TCloseAction::caHide; };
    // Racks start as soft-device racks. The derived racks call SetRackKind again in their own
    // constructors.
    SetRackKind(kSoftDeviceRack);
    LiveRacks().push_back(this);
}

// The panels went with the form's components.
TInstrumentHolderForm::~TInstrumentHolderForm() { std::erase(LiveRacks(), this); }

// Switching kind also resets the rack width and content height. The next LayoutPanels recomputes
// the content height.
void TInstrumentHolderForm::SetRackKind(const TRackKind& kind) {
    FKind = &kind;
    SetCaption(kind.Caption);
    FRackWidth = kRackWidth;
    FContentHeight = kInitialRackContentHeight;
}

// With no workspace the count is 0. Otherwise the kind's workspace accessor is called through its
// member pointer.
int32_t TInstrumentHolderForm::GetDeviceCount() {
    const auto workspace = NexusWorkspace;
    return workspace ? ((*workspace).*FKind->Count)() : 0;
}

// The index goes straight to the workspace's link-by-index accessor. It is not the position in
// GetDeviceLinks.
rtl::ComPtr<IDeviceLink_Internal> TInstrumentHolderForm::GetDeviceLink(int32_t index) {
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return nullptr;
    return rtl::ComPtr<IDeviceLink>(((*workspace).*FKind->Link)(index)).As<IDeviceLink_Internal>();
}

// Ports are walked in workspace order and nil ports are skipped. Within a port, links go in the
// port's order, and each one, even nil, reaches visit. With no workspace nothing is visited.
template <class Visit>
void TInstrumentHolderForm::ForEachLinkOfKind(Visit&& visit) {
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return;
    int32_t ports = 0;
    rtl::CheckResult(workspace->GetPortCount(ports));
    for (int32_t p = 0; p < ports; ++p) {
        rtl::ComPtr<INexusPort> port;
        rtl::CheckResult(workspace->GetPort(p, port.put()));
        if (!port)
            continue;
        int32_t count = 0;
        rtl::CheckResult((port.get()->*FKind->PortCount)(count));
        for (int32_t i = 0; i < count; ++i) {
            rtl::ComPtr<IDeviceLink> link;
            rtl::CheckResult((port.get()->*FKind->PortLink)(i, link.put()));
            visit(link);
        }
    }
}

// Order is port by port, then position within the port. ShowPopupMenu tags its items with
// positions in this vector.
std::vector<rtl::ComPtr<IDeviceLink_Internal>> TInstrumentHolderForm::GetDeviceLinks() {
    std::vector<rtl::ComPtr<IDeviceLink_Internal>> links;
    ForEachLinkOfKind([&](const rtl::ComPtr<IDeviceLink>& link) { links.push_back(link.As<IDeviceLink_Internal>()); });
    return links;
}

TInstrumentHolderForm::TOfferedViews TInstrumentHolderForm::GetOfferedViews() {
    // Every notification reaches these views; a refresh of every link sends one per link, so the
    // walk over the links is kept for the refresh.
    return FOffered.Get([this] {
        // Only devices that answer yes to HasInstrumentView add their views, in link order.
        auto views = std::make_shared<std::vector<rtl::ComPtr<IInstrumentView>>>();
        ForEachLinkOfKind([&](const rtl::ComPtr<IDeviceLink>& link) {
            if (const auto device = DeviceOf(link.get()))
                if (auto view = OfferedViewOf(device.get()))
                    views->push_back(std::move(view));
        });
        return TOfferedViews(std::move(views));
    });
}

std::string TInstrumentHolderForm::GetPanelName() const { return FKind->PanelName; }

// A nil view matches nothing. Only visible panels match, compared by view pointer, so a hidden
// panel that has not yet been removed is not found.
TInstrumentPanel* TInstrumentHolderForm::FindPanel(IInstrumentView* view) const {
    if (!view)
        return nullptr;
    for (const auto& panel : FPanels)
        if (panel->GetVisible() && panel->View == view)
            return panel;
    return nullptr;
}

// Uses ViewOf, not OfferedViewOf, so a device that reports no view but still returns one can match
// a panel.
bool TInstrumentHolderForm::HasInstrument(IDeviceLink* link) {
    const auto device = DeviceOf(link);
    return device && FindPanel(ViewOf(device.get()).get());
}

// ---- Rebuild and layout ---------------------------------------------------------------------------------

void TInstrumentHolderForm::RebuildRack() {
    // A hidden rack defers the rebuild unless a rebuild is being forced. CM_VISIBLECHANGED runs
    // the deferred one once the rack is visible.
    if (!GetVisible() && !FForcedRebuild) {
        FRebuildPending = true;
        return;
    }
    FRebuildPending = false;
    // Without panels there is nothing to refresh or take off.
    if (FPanels.empty())
        return;
    // Mark and sweep: every panel is unmarked, and RefreshPanel marks those that still have a
    // device on a live port. The unmarked rest are closed and removed. With no hardware present,
    // no panel is marked, so all of them go.
    for (const auto& panel : FPanels)
        panel->Seen = false;
    rtl::BOOL32 present = rtl::kFalse32;
    if (const auto workspace = NexusWorkspace)
        rtl::CheckResult(workspace->IsHardwarePresent(present));
    if (rtl::FromBool32(present)) {
        for (const auto& link : GetDeviceLinks()) {
            const auto device = DeviceOf(link.get());
            if (!device || !IsOnLivePort(*link))
                continue;
            if (TInstrumentPanel* panel = FindPanel(ViewOf(device.get()).get()))
                RefreshPanel(*panel, *link);
        }
    }
    bool removed = false;
    // Walks backwards so an erase never shifts a panel still to be visited. With three panels, i
    // takes 2, 1, then 0.
    for (size_t i = FPanels.size(); i-- > 0;) {
        if (FPanels[i]->Seen)
            continue;
        // Held for the duration of the view's CloseView.
        const rtl::TKeptAnswersChange closed;
        rtl::CheckResult(FPanels[i]->View->CloseView());
        RemovePanelAt(i);
        removed = true;
    }
    // When nothing was removed, the layout and host panel size are left alone.
    if (!removed)
        return;
    LayoutPanels();
    if (FPanels.empty())
        SetHostPanelVisible(false);
    else
        ResizeRackPanels();
}

// Both indexes reset to -1, so a device not found at its chain place sorts before all others in
// OrderByJTagId.
void TInstrumentHolderForm::RefreshPanel(TInstrumentPanel& panel, IDeviceLink_Internal& link) {
    panel.PortIndex = -1;
    panel.ChainIndex = -1;
    if (ChainHoldsLinkedDevice(link)) {
        // DeviceOf is not nil here, because RebuildRack refreshes only links that have a device.
        panel.PortIndex = JTagPortIndexOf(*DeviceOf(&link));
        rtl::CheckResult(link.GetChainIndex(panel.ChainIndex));
    }
    panel.Seen = true;
    rtl::CheckResult(panel.View->UpdateView());
    rtl::ComPtr<IFPGAProject> project;
    rtl::CheckResult(link.GetFPGAProject(project.put()));
    // An FPGA project gives the design path and configuration. Without one, empty strings are
    // passed.
    if (project)
        rtl::CheckResult(panel.View->SetDesign(FullPathOf(project.get()), ConfigurationOf(link)));
    else
        rtl::CheckResult(panel.View->SetDesign(u"", u""));
}

// A panel is always hidden and unlisted at once. During a mouse handler it is parked in
// FRetiredPanels rather than freed, since the handler may still be running on it.
void TInstrumentHolderForm::RemovePanelAt(size_t index) {
    TInstrumentPanel* panel = FPanels[index];
    FPanels.erase(FPanels.begin() + static_cast<std::ptrdiff_t>(index));
    panel->Hide();
    if (FMouseHandlers > 0)
        FRetiredPanels.push_back(panel);
    else
        vcl::FreeObject(panel);
}

// Nested handlers are counted. Only the outermost exit hands the parked panels to
// TDelayedDestroyer. It is noexcept because it runs from a destructor.
void TInstrumentHolderForm::LeaveMouseHandler() noexcept {
    if (--FMouseHandlers > 0)
        return;
    for (TInstrumentPanel* panel : FRetiredPanels) {
        try {
            TDelayedDestroyer::Create(panel);
        } catch (const std::exception&) {
            // Nothing can free the panel later: it goes now rather than never.
            vcl::FreeObject(panel);
        }
    }
    FRetiredPanels.clear();
}

// Starting at minus one band places the first panel's band above the client top. Panels 100 and
// 150 high end with y at 250 - kRackPanelBand, giving a content height of 250 unless
// kLeastRackContentHeight is larger. Hidden panels and panels without a view are skipped.
void TInstrumentHolderForm::LayoutPanels() {
    int y = -kRackPanelBand;
    // Panels never grow wider than the rack width, even in a wider client area.
    const int width = std::min(GetClientWidth(), FRackWidth);
    for (const auto& panel : FPanels) {
        if (!panel->GetVisible() || !panel->View)
            continue;
        panel->SetBounds(0, y, width, panel->GetHeight());
        panel->LayoutPanel();
        y += panel->GetHeight();
    }
    FContentHeight = std::max(y + kRackPanelBand, kLeastRackContentHeight);
}

// Every rack's host panel gets the same size: the widest rack width and the tallest content height
// among all live racks. Racks with content heights 250 and 400 both get 400. Without a host GUI
// manager nothing is resized.
void TInstrumentHolderForm::ResizeRackPanels() {
    if (LiveRacks().empty())
        return;
    int width = 0;
    int height = 0;
    for (const TInstrumentHolderForm* rack : LiveRacks()) {
        width = std::max(width, rack->FRackWidth);
        height = std::max(height, rack->FContentHeight);
    }
    const auto manager = HostGUIManager();
    if (!manager)
        return;
    for (const TInstrumentHolderForm* rack : LiveRacks())
        rtl::CheckResult(manager->SetPanelSize(rtl::Utf8ToUtf16(rack->GetPanelName()), width, height));
}

void TInstrumentHolderForm::SetHostPanelVisible(bool visible) {
    if (const auto manager = HostGUIManager())
        rtl::CheckResult(manager->SetPanelVisible(rtl::Utf8ToUtf16(GetPanelName()), rtl::ToBool32(visible)));
}

// Panels not in the list are ignored. With A B C D, moving A onto C gives B C A D, and moving D
// onto B gives A D B C. Either way the source takes the target's place and the panels between them
// shift by one.
void TInstrumentHolderForm::MovePanel(TInstrumentPanel* source, TInstrumentPanel* target) {
    const auto find = [this](const TInstrumentPanel* panel) {
        return std::find(FPanels.begin(), FPanels.end(), panel);
    };
    const auto from = find(source);
    const auto to = find(target);
    if (from == FPanels.end() || to == FPanels.end())
        return;
    if (from < to)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
    LayoutPanels();
}

// The key is port index times 65536 plus chain index. Port 1, chain 2 gives 65538 and port 0,
// chain 5 gives 5. Unlocated panels give -65537 and come first. The sort is stable, so equal keys
// keep their order, and int64 keeps the product from overflowing.
void TInstrumentHolderForm::OrderByJTagId() {
    const auto key = [](const TInstrumentPanel& panel) {
        return static_cast<int64_t>(panel.PortIndex) * 65536 + panel.ChainIndex;
    };
    std::stable_sort(FPanels.begin(), FPanels.end(),
                     [&key](const auto& a, const auto& b) { return key(*a) < key(*b); });
    LayoutPanels();
}

// ---- Showing and hiding instruments ------------------------------------------------------------------------

void TInstrumentHolderForm::ShowInstrument(IDeviceLink* link) {
    // A link without a device changes nothing. A device already shown only makes the host panel
    // visible and resized.
    const auto device = DeviceOf(link);
    if (!device)
        return;
    if (!HasInstrument(link)) {
        if (const auto view = OfferedViewOf(device.get())) {
            // Owned and parented by the rack. The design comes from the link's project, whereas
            // RefreshPanel uses the FPGA project.
            auto* panel = new TInstrumentPanel(this, view.get());
            FPanels.push_back(panel);
            rtl::ComPtr<IProject> project;
            rtl::CheckResult(link->GetProject(project.put()));
            if (project)
                rtl::CheckResult(view->SetDesign(FullPathOf(project.get()), ConfigurationOf(*link)));
            panel->Show();
            rtl::ForgetKeptAnswers(); // a view shown may be one the device has just made
            {
                // Forces the rebuild even on a hidden rack, so the new panel gets its indexes and
                // design at once. The flag is restored after. When no hardware is present, or the
                // link is not on a live port, this rebuild takes the new panel off again.
                const rtl::TTemporaryChange forced(FForcedRebuild, true);
                RebuildRack();
            }
            LayoutPanels();
        }
    }
    SetHostPanelVisible(true);
    ResizeRackPanels();
}

void TInstrumentHolderForm::HideInstrument(IDeviceLink* link) {
    const auto device = DeviceOf(link);
    if (!device)
        return;
    // Only a visible panel is found, so hiding an instrument twice does nothing the second time.
    TInstrumentPanel* panel = FindPanel(ViewOf(device.get()).get());
    if (!panel)
        return;
    // The panel is hidden before its view closes. RemovePanelAt then frees it, or parks it while a
    // mouse handler is running.
    panel->Hide();
    const rtl::TKeptAnswersChange closed;
    rtl::CheckResult(panel->View->CloseView());
    const auto at = std::find(FPanels.begin(), FPanels.end(), panel);
    RemovePanelAt(static_cast<size_t>(at - FPanels.begin()));
    LayoutPanels();
    if (FPanels.empty())
        SetHostPanelVisible(false);
    else
        ResizeRackPanels();
}

// The menu item's tag carries the link index. A sender that is not a component, or a link without
// a device, is ignored.
void TInstrumentHolderForm::ToggleInstrument(vcl::TObject* sender) {
    const auto* item = dynamic_cast<vcl::TComponent*>(sender);
    if (!item)
        return;
    const auto link = GetDeviceLink(static_cast<int32_t>(item->GetTag()));
    if (!DeviceOf(link.get()))
        return;
    if (HasInstrument(link.get()))
        HideInstrument(link.get());
    else
        ShowInstrument(link.get());
}

// ---- Notifications and idle ---------------------------------------------------------------------------------

void TInstrumentHolderForm::HandleNotification(rtl::IInterface* notification) {
    // A hard-device change that carries a link goes only to RebuildForDevice. Every other notice
    // is counted or rebuilds here.
    if (const auto nexus = rtl::ComPtr<rtl::IInterface>(notification).As<INexusNotification>()) {
        int32_t code = 0;
        rtl::CheckResult(nexus->GetCode(code));
        const auto* carrier = code == kNexusHardDeviceChanged
                                  ? dynamic_cast<const TNexusNotificationWithInterface*>(nexus.get())
                                  : nullptr;
        if (carrier && carrier->Link) {
            RebuildForDevice(carrier->Link.get());
        } else {
            if (code == kNexusBeginUpdate)
                ++FUpdateNesting;
            // Only the end of the outermost update runs a rebuild that was put off. An end with no
            // update open is ignored.
            if (code == kNexusEndUpdate && FUpdateNesting > 0 && --FUpdateNesting == 0 && FRebuildAfterUpdate) {
                FRebuildAfterUpdate = false;
                RebuildRack();
            }
            // Any other notice rebuilds at once, even inside an update.
            if (code != kNexusBeginUpdate && code != kNexusEndUpdate)
                RebuildRack();
            // This code additionally lays out the panels and resizes the host panels.
            if (code == 11) {
                LayoutPanels();
                ResizeRackPanels();
            }
        }
    }
    // Every view of the rack's kind hears every notice, also about another device: a soft device's
    // or a board's view follows the FPGA it lives in.
    const auto views = GetOfferedViews();
    // The views receive the notification in every case, including notices that are not Nexus
    // notifications.
    for (const auto& view : *views)
        rtl::CheckResult(view->HandleNotification(notification));
}

// The link is looked up by identity among its own port's links of this rack's kind. A nil link, or
// one without a port, is not of the kind.
bool TInstrumentHolderForm::IsLinkOfKind(IDeviceLink* link) const {
    const auto internal = rtl::ComPtr<IDeviceLink>(link).As<IDeviceLink_Internal>();
    const rtl::ComPtr<INexusPort> port = internal ? internal->GetPort() : nullptr;
    if (!port)
        return false;
    int32_t count = 0;
    rtl::CheckResult((port.get()->*FKind->PortCount)(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IDeviceLink> listed;
        rtl::CheckResult((port.get()->*FKind->PortLink)(i, listed.put()));
        if (listed.get() == link)
            return true;
    }
    return false;
}

// A changed device of another kind cannot change what this rack shows; one of its kind changes it
// once, at the end of the update it comes in.
void TInstrumentHolderForm::RebuildForDevice(IDeviceLink* link) {
    if (!IsLinkOfKind(link))
        return;
    if (FUpdateNesting > 0)
        FRebuildAfterUpdate = true;
    else
        RebuildRack();
}

// Each visible panel with a view gets a fresh tick notification.
void TInstrumentHolderForm::ProcessIdle() {
    // A view may show or hide instruments during its tick, which changes the panels and frees a
    // hidden one: the ticks go through a copy, skip panels gone meanwhile, and hold the view they
    // call, whose panel may go during the call.
    const std::vector<TInstrumentPanel*> panels = FPanels;
    for (TInstrumentPanel* panel : panels) {
        if (std::find(FPanels.begin(), FPanels.end(), panel) == FPanels.end())
            continue;
        if (!panel->GetVisible() || !panel->View)
            continue;
        const rtl::ComPtr<IInstrumentView> view = panel->View;
        const auto tick = TNexusNotification::Create(kNexusInstrumentTick);
        rtl::CheckResult(view->HandleNotification(tick.get()));
    }
}

// ---- Messages -------------------------------------------------------------------------------------------------

void TInstrumentHolderForm::RackWindowProc(vcl::TMessage& message,
                                           const std::function<void(vcl::TMessage&)>& inherited) {
    // The background erase is handled here alone, without the inherited procedure, so the default
    // erase does not paint over the rails.
    switch (message.Msg) {
    case os::WM_ERASEBKGND:
        EraseBackground(message);
        return;
    case vcl::CM_VISIBLECHANGED:
        // The inherited handler goes first, so GetVisible already reports the new state when a
        // deferred rebuild is checked.
        inherited(message);
        if (GetVisible() && FRebuildPending)
            RebuildRack();
        return;
    default:
        inherited(message);
    }
}

// The rail picture down the left of the client area, one band every 20 pixels.
void TInstrumentHolderForm::EraseBackground(vcl::TMessage& message) {
    // For WM_ERASEBKGND the WParam carries the device context.
    const auto dc = reinterpret_cast<os::HDC>(message.WParam);
    const bool doubleBuffered = GetDoubleBuffered();
    const int saved = os::SaveDC(dc);
    SetDoubleBuffered(false);
    // Restores double buffering and the saved DC state on every exit, including when a blit
    // raises.
    struct TRestore {
        TInstrumentHolderForm* Form;
        os::HDC Dc;
        int Saved;
        bool DoubleBuffered;
        ~TRestore() {
            Form->SetDoubleBuffered(DoubleBuffered);
            os::RestoreDC(Dc, Saved);
        }
    } restore{this, dc, saved, doubleBuffered};
    vcl::TBitmap* rail = RackImage->GetPicture()->GetBitmap();
    const int height = GetClientHeight();
    // With a client height of 119, bands are drawn at y = 0, 20, 40, 60, 80 and 100.
    for (int y = 0; y < height; y += kRailPitch)
        os::BitBlt(dc, 0, y, rail->GetWidth(), rail->GetHeight(), rail->GetCanvas()->GetHandle(), 0, 0, os::SRCCOPY);
    // A nonzero result reports the background as erased.
    message.Result = 1;
}

// ---- Mouse on a rack panel ------------------------------------------------------------------------------------

void TInstrumentHolderForm::BuildPopupMenu(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState,
                                           int, int) {
    // The drag's loop and the menu dispatch messages that may take panels off the rack, the one
    // under the mouse included; those stay until the handler has returned.
    ++FMouseHandlers;
    // The count is always decremented, even when the drag or the menu raises. Buttons other than
    // left and right are counted too, but do nothing.
    struct TLeave {
        TInstrumentHolderForm& Rack;
        ~TLeave() { Rack.LeaveMouseHandler(); }
    } leave{*this};
    if (button == vcl::mbLeft) {
        // The sender is either the panel or its view holder, whose parent is the panel.
        auto* panel = dynamic_cast<TInstrumentPanel*>(sender);
        if (!panel)
            if (auto* control = dynamic_cast<vcl::TControl*>(sender))
                panel = dynamic_cast<TInstrumentPanel*>(control->GetParent());
        if (panel)
            TInstrumentPanelDragger(panel).Execute();
        return;
    }
    if (button == vcl::mbRight)
        ShowPopupMenu();
}

// The menu is freed when this method returns.
void TInstrumentHolderForm::ShowPopupMenu() {
    os::POINT at{};
    os::GetCursorPos(&at);
    auto* menu = vcl::Create<grid::TdxBarPopupMenu>(PopupManager);
    const rtl::TScopeExit freeMenu([menu] { vcl::FreeObject(menu); });
    const auto addButton = [&](grid::TdxBarItemLinks* links, const std::string& caption) {
        auto* button = vcl::Create<grid::TdxBarButton>(menu);
        button->SetBarManager(PopupManager);
        button->SetCaption(caption);
        links->Add(button);
        return button;
    };
    addButton(menu->GetItemLinks(), "Order By JTAG ID")->OnClick = [this](vcl::TObject*) { OrderByJTagId(); };
    auto* resize = addButton(menu->GetItemLinks(), "Resize Panel To Fit");
    // Without a host GUI manager the flag stays false, so "Resize Panel To Fit" is disabled.
    rtl::BOOL32 sizable = rtl::kFalse32;
    if (const auto manager = HostGUIManager())
        rtl::CheckResult(manager->IsPanelSizable(rtl::Utf8ToUtf16(GetPanelName()), sizable));
    resize->SetEnabled(rtl::FromBool32(sizable));
    resize->OnClick = [this](vcl::TObject*) { ResizeRackPanels(); };
    auto* instruments = vcl::Create<grid::TdxBarSubItem>(menu);
    instruments->SetBarManager(PopupManager);
    instruments->SetCaption("Show/Hide Instruments...");
    menu->GetItemLinks()->Add(instruments)->SetBeginGroup(true);
    const auto links = GetDeviceLinks();
    // Only devices that support the action are listed. Each item is checked when its view has a
    // visible panel, and its tag holds its position in GetDeviceLinks.
    for (int32_t i = 0; i < static_cast<int32_t>(links.size()); ++i) {
        const auto& link = links[static_cast<size_t>(i)];
        const auto device = DeviceOf(link.get());
        if (!device)
            continue;
        rtl::BOOL32 supported = rtl::kFalse32;
        rtl::CheckResult(device->SupportsAction(rtl::Utf8ToUtf16(kShowViewerAction), supported));
        if (!rtl::FromBool32(supported))
            continue;
        auto* item = addButton(instruments->GetItemLinks(), InstrumentCaption(*link, *device));
        item->SetButtonStyle(grid::TdxBarButtonStyle::bsChecked);
        item->SetDown(FindPanel(ViewOf(device.get()).get()) != nullptr);
        item->SetTag(i);
        item->OnClick = [this](vcl::TObject* sender) { ToggleInstrument(sender); };
    }
    menu->Popup(at.x, at.y);
}

// ---- The other racks -------------------------------------------------------------------------------------------

TTreskelDeviceHolderForm::TTreskelDeviceHolderForm(vcl::TComponent* owner) : TInstrumentHolderForm(owner) {
    // Replaces the soft-device kind set by the base constructor, caption included.
    SetRackKind(kBoardControllerRack);
}

TTreskelDeviceHolderForm::~TTreskelDeviceHolderForm() = default;

TPhysicalDeviceHolderForm::TPhysicalDeviceHolderForm(vcl::TComponent* owner) : TInstrumentHolderForm(owner) {
    // Same as above, for hard devices.
    SetRackKind(kHardDeviceRack);
}

TPhysicalDeviceHolderForm::~TPhysicalDeviceHolderForm() = default;

} // namespace gorvik
