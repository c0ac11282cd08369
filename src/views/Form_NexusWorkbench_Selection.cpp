// What a Devices view tells the workspace's command set: the shown ports and their devices by a
// running index, the current port and devices (held by port id and positions, so they survive
// rebuilds of the model), how a selection changes them, the dotted outline of the current soft
// device, the context port of a running menu or action, the port rows' context menu and the run
// test that keeps clicks and menus off while a run is reported.
#include "views/Form_NexusWorkbench.h"

#include "RTL/RT_ClientServerInterface.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "views/Form_NexusWorkbench_Internal.h"
#include "views/Manage_Panels.h"
#include "views/Manage_Workbench_Internal.h"

#include <exception>
#include <string>

namespace gorvik {

namespace {

// Name of the host context menu that PortRowContextPopup shows, and only for a row of the virtual
// port.
constexpr const char* kNoDeviceMenu = "MNGorvik_NoDevice";

using TPortCount = rtl::HRESULT (INexusPort::*)(int32_t&);
using TPortLink = rtl::HRESULT (INexusPort::*)(int32_t, IDeviceLink**);

// The port's id converted from UTF-16 to UTF-8, the form in which CurrentPortId is stored and
// compared.
std::string PortIdOf(INexusPort& port) {
    std::u16string id;
    rtl::CheckResult(port.GetPortId(id));
    return rtl::Utf16ToUtf8(id);
}

// Calls the given count accessor through a member pointer, so one helper serves boards, hard
// devices and soft devices; n starts at 0, so a count that is never written reads as an empty
// list.
int32_t CountOf(INexusPort& port, TPortCount count) {
    int32_t n = 0;
    rtl::CheckResult((port.*count)(n));
    return n;
}

// The port's link at index as the link interface of its kind; nil when the index is outside the
// list or the link is of another kind.
template <class Kind>
rtl::ComPtr<IDeviceLink> LinkOf(INexusPort& port, TPortCount count, TPortLink get, int32_t index) {
    // The count is read again on every call, so a position kept from before a rebuild that now
    // lies past the end of the list gives nil instead of a call with a stale index.
    if (index < 0 || index >= CountOf(port, count))
        return nullptr;
    rtl::ComPtr<IDeviceLink> link;
    rtl::CheckResult((port.*get)(index, link.put()));
    // As<Kind> gives nil for a link of another kind, so a board position can never hand back a
    // hard or soft device link.
    return link.As<Kind>();
}

// Two nils match and a nil never matches a link, so callers can compare without null checks; two
// real links are compared with rtl::SameObject.
bool SameLink(IDeviceLink* a, IDeviceLink* b) {
    if (!a || !b)
        return a == b;
    return rtl::SameObject(a, b);
}

// Nil when soft is nil or is not a soft device link; otherwise whatever GetHardDeviceLink gives.
rtl::ComPtr<IDeviceLink_Hard> HardDeviceOfSoft(IDeviceLink* soft) {
    const auto link = rtl::ComPtr<IDeviceLink>(soft).As<IDeviceLink_Soft>();
    return link ? link->GetHardDeviceLink() : nullptr;
}

// The position of the first soft device of H's port whose hard device is H; -1 without H or such
// a soft device.
int32_t FirstSoftDeviceIndex(IDeviceLink* hard) {
    // Only an internal link can report its port; a nil link or one without that interface gives
    // -1.
    const auto internal = rtl::ComPtr<IDeviceLink>(hard).As<IDeviceLink_Internal>();
    if (!internal)
        return -1;
    const rtl::ComPtr<INexusPort> port = internal->GetPort();
    if (!port)
        return -1;
    const int32_t count = CountOf(*port, &INexusPort::GetSoftDeviceCount);
    // The soft devices are scanned in order and the first match wins: with soft devices whose hard
    // devices are A, B and B, the result for B is 1.
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IDeviceLink> soft;
        rtl::CheckResult(port->GetSoftDevice(i, soft.put()));
        const auto hardOfSoft = HardDeviceOfSoft(soft.get());
        if (SameLink(hardOfSoft.get(), hard))
            return i;
    }
    return -1;
}

// The link's own position within its port's list of its kind, which is what the Current*Index
// fields hold; it stays -1 if GetIndex does not write it.
int32_t IndexOfLink(IDeviceLink& link) {
    int32_t index = -1;
    rtl::CheckResult(link.GetIndex(index));
    return index;
}

// The nearest port row among the control and its parents; nullptr when none.
TNexusPortPanel* PortRowOf(vcl::TObject* sender) {
    // Walks up the parent chain, so a click on a label or combo inside a row still finds the row;
    // a sender that is not a control gives nullptr at once.
    for (auto* control = dynamic_cast<vcl::TControl*>(sender); control; control = control->GetParent())
        if (auto* row = dynamic_cast<TNexusPortPanel*>(control))
            return row;
    return nullptr;
}

} // namespace

// ---- Shown ports and the running index -------------------------------------------------------------

int32_t TNexusWorkbenchForm::GetPortCount() { return static_cast<int32_t>(FState->ShownPorts.size()); }

// Range-checked, so a CurrentPortIndex that has gone stale gives nil instead of reading past the
// end of ShownPorts.
rtl::ComPtr<INexusPort> TNexusWorkbenchForm::GetPort(int32_t index) {
    if (index < 0 || index >= GetPortCount())
        return nullptr;
    return FState->ShownPorts[static_cast<size_t>(index)];
}

namespace {

// Adds up the per-port counts in ShownPorts order; the total is the end of the running index that
// RunningLink accepts.
int32_t TotalOf(const std::vector<rtl::ComPtr<INexusPort_Internal>>& ports, TPortCount count) {
    int32_t total = 0;
    for (const auto& port : ports)
        total += CountOf(*port, count);
    return total;
}

// The link at a running index over the ports, as the interface of its kind; nil beyond the total.
template <class Kind>
rtl::ComPtr<IDeviceLink> RunningLink(const std::vector<rtl::ComPtr<INexusPort_Internal>>& ports, TPortCount count,
                                     TPortLink get, int32_t index) {
    // Negative indexes are rejected here, because the subtraction loop below only handles indexes
    // that grow past each port.
    if (index < 0)
        return nullptr;
    for (const auto& port : ports) {
        const int32_t n = CountOf(*port, count);
        if (index < n)
            return LinkOf<Kind>(*port, count, get, index);
        // The port's count is subtracted until the index falls inside one port: with 2 and 3 hard
        // devices, running index 3 becomes the second port's index 1, and index 5 runs through
        // every port and gives nil.
        index -= n;
    }
    return nullptr;
}

} // namespace

// Like the other totals, this is read fresh from every shown port on each call.
int32_t TNexusWorkbenchForm::GetBoardCount() { return TotalOf(FState->ShownPorts, &INexusPort::GetBoardCount); }

rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetBoard(int32_t index) {
    return RunningLink<IDeviceLink_Board>(FState->ShownPorts, &INexusPort::GetBoardCount, &INexusPort::GetBoard,
                                          index);
}

int32_t TNexusWorkbenchForm::GetHardDeviceCount() {
    return TotalOf(FState->ShownPorts, &INexusPort::GetHardDeviceCount);
}

rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetHardDevice(int32_t index) {
    return RunningLink<IDeviceLink_Hard>(FState->ShownPorts, &INexusPort::GetHardDeviceCount,
                                         &INexusPort::GetHardDevice, index);
}

int32_t TNexusWorkbenchForm::GetSoftDeviceCount() {
    return TotalOf(FState->ShownPorts, &INexusPort::GetSoftDeviceCount);
}

rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetSoftDevice(int32_t index) {
    return RunningLink<IDeviceLink_Soft>(FState->ShownPorts, &INexusPort::GetSoftDeviceCount,
                                         &INexusPort::GetSoftDevice, index);
}

// A linear search by id; if two shown ports had the same id, the first one would win.
rtl::ComPtr<INexusPort> TNexusWorkbenchForm::FindPortById(const std::string& portId) {
    for (const auto& port : FState->ShownPorts)
        if (PortIdOf(*port) == portId)
            return port;
    return nullptr;
}

// ---- Current port and devices ----------------------------------------------------------------------

rtl::ComPtr<INexusPort> TNexusWorkbenchForm::GetCurrentPort() {
    // The remembered index is only a fast path. It is trusted while the port there still has the
    // remembered id; after ShownPorts is rebuilt or reordered, the port is found by id instead,
    // and a port that is no longer shown gives nil.
    const TNexusWorkbenchFormState& state = *FState;
    const auto remembered = GetPort(state.CurrentPortIndex);
    if (remembered && PortIdOf(*remembered) == state.CurrentPortId)
        return remembered;
    return FindPortById(state.CurrentPortId);
}

// Board, hard device and soft device are all read from the current port at their stored positions,
// so each gives nil when the port is gone or its list has shrunk below that position.
rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetCurrentBoard() {
    const auto port = GetCurrentPort();
    if (!port)
        return nullptr;
    return LinkOf<IDeviceLink_Board>(*port, &INexusPort::GetBoardCount, &INexusPort::GetBoard,
                                     FState->CurrentBoardIndex);
}

rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetCurrentHardDevice() {
    const auto port = GetCurrentPort();
    if (!port)
        return nullptr;
    return LinkOf<IDeviceLink_Hard>(*port, &INexusPort::GetHardDeviceCount, &INexusPort::GetHardDevice,
                                    FState->CurrentHardDeviceIndex);
}

rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetCurrentSoftDevice() {
    const auto port = GetCurrentPort();
    if (!port)
        return nullptr;
    return LinkOf<IDeviceLink_Soft>(*port, &INexusPort::GetSoftDeviceCount, &INexusPort::GetSoftDevice,
                                    FState->CurrentSoftDeviceIndex);
}

int32_t TNexusWorkbenchForm::GetCurrentSoftDeviceIndex() {
    const auto current = GetCurrentSoftDevice();
    if (!current)
        return -1;
    // position also advances for entries that are not soft links, so the result matches
    // GetSoftDevice's running index: with 2 and 3 soft devices, the second port's index 1 gives 3.
    int32_t position = 0;
    for (const auto& port : FState->ShownPorts) {
        const int32_t count = CountOf(*port, &INexusPort::GetSoftDeviceCount);
        for (int32_t i = 0; i < count; ++i, ++position) {
            const auto soft = LinkOf<IDeviceLink_Soft>(*port, &INexusPort::GetSoftDeviceCount,
                                                       &INexusPort::GetSoftDevice, i);
            if (soft && SameLink(soft.get(), current.get()))
                return position;
        }
    }
    return -1;
}

// ---- Selection -------------------------------------------------------------------------------------

void TNexusWorkbenchForm::SelectDeviceLink(IDeviceLink* link) {
    rtl::ComPtr<IDeviceLink> target(link);
    // A nil link selects the first shown hard device; when none is shown, target stays nil and
    // nothing changes.
    if (!target && GetHardDeviceCount() > 0)
        target = GetHardDevice(0);
    // A link without the internal interface cannot report its port, so it is ignored.
    const auto internal = target.As<IDeviceLink_Internal>();
    if (!internal)
        return;
    const rtl::ComPtr<INexusPort> port = internal->GetPort();
    // A link that has left its port has nothing to select.
    if (!port)
        return;
    // The old current devices are read before any state changes, because the comparisons below
    // need the selection as it was.
    const auto previousHard = GetCurrentHardDevice();
    const auto previousSoft = GetCurrentSoftDevice();
    const auto currentPort = GetCurrentPort();
    // A missing current port counts as a change, so the first selection always records its port.
    const bool portChanged = !currentPort || !rtl::SameObject(port.get(), currentPort.get());
    TNexusWorkbenchFormState& state = *FState;
    if (portChanged) {
        state.CurrentPortId = PortIdOf(*port);
        // Stays -1 when the port is not in ShownPorts; GetCurrentPort then falls back to searching
        // by id.
        state.CurrentPortIndex = -1;
        for (size_t i = 0; i < state.ShownPorts.size(); ++i)
            if (rtl::SameObject(state.ShownPorts[i].get(), port.get())) {
                state.CurrentPortIndex = static_cast<int32_t>(i);
                break;
            }
    }
    // The port's first board, or -1 when the port has none.
    const auto boardIndexOfPort = [&] { return CountOf(*port, &INexusPort::GetBoardCount) > 0 ? 0 : -1; };
    if (target.As<IDeviceLink_Board>()) {
        state.CurrentBoardIndex = IndexOfLink(*target);
        // A board keeps the hard and soft positions unless the port changed; then the port's first
        // hard device and that device's first soft device become current, and GetCurrentHardDevice
        // already reads the new port here.
        if (portChanged) {
            state.CurrentHardDeviceIndex = CountOf(*port, &INexusPort::GetHardDeviceCount) > 0 ? 0 : -1;
            state.CurrentSoftDeviceIndex = FirstSoftDeviceIndex(GetCurrentHardDevice().get());
        }
    } else if (target.As<IDeviceLink_Hard>()) {
        state.CurrentHardDeviceIndex = IndexOfLink(*target);
        if (portChanged)
            state.CurrentBoardIndex = boardIndexOfPort();
        // A different hard device resets the soft position to that device's first soft device;
        // selecting the same hard device again keeps the soft choice.
        if (!SameLink(target.get(), previousHard.get()))
            state.CurrentSoftDeviceIndex = FirstSoftDeviceIndex(target.get());
    } else if (const auto soft = target.As<IDeviceLink_Soft>()) {
        state.CurrentSoftDeviceIndex = IndexOfLink(*target);
        if (portChanged)
            state.CurrentBoardIndex = boardIndexOfPort();
        const rtl::ComPtr<IDeviceLink> hard = soft->GetHardDeviceLink();
        const rtl::ComPtr<IDeviceLink> previousHardOfSoft = HardDeviceOfSoft(previousSoft.get());
        // The hard position follows the soft device only when its hard device differs from the
        // previous soft device's, so moving between two soft devices of the same hard device
        // leaves the hard position alone.
        if (!SameLink(hard.get(), previousHardOfSoft.get()))
            state.CurrentHardDeviceIndex = hard ? IndexOfLink(*hard) : -1;
    }
    // Every selection refreshes the outlines and gives the view to the command set (clear is
    // false).
    UpdateSoftOutlines();
    UpdateCommandsView(false);
}

void TNexusWorkbenchForm::UpdateSoftOutlines() {
    // BeginUpdate runs now, and EndUpdate(false) runs when the bracket leaves scope, around all
    // the outline changes.
    const rtl::TBracket update([this] { BeginUpdate(); }, [this] { EndUpdate(false); });
    // With one soft device or none, no outline shows; the outline only marks the current device
    // among several.
    const bool several = GetSoftDeviceCount() > 1;
    const auto current = GetCurrentSoftDevice();
    for (TNexusPortPanel* row : FState->PortRows)
        for (int32_t i = 0; i < row->GetRowPanelCount(pcSoft); ++i)
            if (auto* panel = dynamic_cast<TDeviceLinkPanel_Soft*>(row->GetRowPanel(pcSoft, i)))
                panel->SetOutlineVisible(several && current &&
                                         SameLink(panel->GetDeviceLink(), current.get()));
}

// ---- View context ----------------------------------------------------------------------------------

void TNexusWorkbenchForm::UpdateCommandsView(bool clear) {
    // Without a workspace there is no command set to tell.
    if (!NexusWorkspace)
        return;
    rtl::ComPtr<INexusWorkbenchContext> context;
    IServerDocument* document = FState->Document.get();
    // When clear is set or there is no document, context stays nil, which takes the view away from
    // the command set.
    if (!clear && document) {
        int32_t viewCount = 0;
        rtl::CheckResult(document->GetViewCount(viewCount));
        if (viewCount > 0) {
            rtl::ComPtr<IServerView> view;
            // Only the document's first view is offered; if it is not a workbench context, the
            // command set receives nil.
            rtl::CheckResult(document->GetView(0, view.put()));
            context = view.As<INexusWorkbenchContext>();
        }
    }
    if (const auto commands = WorkbenchCommands()) {
        commands->SetDevicesView(context.get());
        // Records whether the command set was given a view; it is left as it was when
        // WorkbenchCommands gives nothing.
        FState->CommandsSeeView = context != nullptr;
    }
}

// A port gives the view to the command set and nil takes it away, so every call with a port must
// be followed by SetContextPort(nullptr).
void TNexusWorkbenchForm::SetContextPort(INexusPort* port) {
    FState->ContextPort = port;
    UpdateCommandsView(port == nullptr);
}

// The port set by SetContextPort; nil outside a context menu or action.
rtl::ComPtr<INexusPort> TNexusWorkbenchForm::GetPopupPort() { return FState->ContextPort; }

// True only when there is a workspace, it has a process-flow runner, and that runner's summary is
// enabled; any missing piece reads as no run reported.
bool TNexusWorkbenchForm::IsRunReported() {
    if (!NexusWorkspace)
        return false;
    rtl::ComPtr<IProcessFlowRunner> runner;
    rtl::CheckResult(NexusWorkspace->GetProcessFlowRunner(runner.put()));
    if (!runner)
        return false;
    rtl::BOOL32 enabled = rtl::kFalse32;
    rtl::CheckResult(runner->IsSummaryEnabled(enabled));
    return enabled != rtl::kFalse32;
}

// False without a workspace.
bool TNexusWorkbenchForm::IsWorkspaceIdle() { return NexusWorkspace && !NexusWorkspace->IsBusy(); }

void TNexusWorkbenchForm::PortRowContextPopup(vcl::TObject* sender, vcl::TPoint, bool& handled) {
    // The menu's commands act on the workspace's command set.
    if (!NexusWorkspace || IsRunReported())
        return;
    // The sender may be a control nested in the row; rows without a port are ignored.
    TNexusPortPanel* row = PortRowOf(sender);
    if (!row || !row->GetPort())
        return;
    const rtl::ComPtr<INexusPort> port(row->GetPort());
    const auto internal = port.As<INexusPort_Internal>();
    // Only the virtual port gets the menu; for any other port, handled stays false.
    if (!internal || internal->GetPortKind() != kPortKindVirtual)
        return;
    // Set before the lists are invalidated and the menu shown, so the menu's commands are built
    // for this port.
    SetContextPort(port.get());
    try {
        if (const auto commands = WorkbenchCommands())
            commands->InvalidateCachedLists();
        ShowHostContextMenu(kNoDeviceMenu);
    } catch (...) {
        // The context port is a plain reference: it must not outlive the menu. The menu's error
        // is the one that passes on.
        const std::exception_ptr first = std::current_exception();
        // Cleared directly rather than through SetContextPort; the command view is then cleared in
        // its own try block, so an error there is dropped.
        FState->ContextPort = nullptr;
        try {
            UpdateCommandsView(true);
        } catch (...) {
        }
        std::rethrow_exception(first);
    }
    // On the normal path the port and the command view are cleared, and the popup is marked as
    // handled.
    SetContextPort(nullptr);
    handled = true;
}

} // namespace gorvik
