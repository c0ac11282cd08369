// The three instrument racks: host panels that dock the instrument views of the soft devices
// (TInstrumentHolderForm), the board controllers (TTreskelDeviceHolderForm) and the hard devices
// (TPhysicalDeviceHolderForm), one rack panel per shown instrument, stacked on a background of
// rack rails. The user reorders the panels by dragging them, sorts them by their place on the
// JTAG chains, sizes the host panels to fit and picks the shown instruments from a popup menu.
#pragma once

#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/RT_ServerImplementation_Views.h"
#include "devices/Manage_Interfaces.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"
#include "rtl/KeptAnswers.h"
#include "vcl/Forms.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TImage;
}
namespace grid {
class TdxBarManager;
}

namespace gorvik {

class TExternalFormComponent;
class TInstrumentHolderForm;

// The widest a rack panel gets, and the width a rack asks of its host panel.
inline constexpr int kRackWidth = 724;
// The rack's height before its first layout, and the least height a layout gives.
inline constexpr int kInitialRackContentHeight = 64;
inline constexpr int kLeastRackContentHeight = 8;
// The black band of a rack panel above its view.
inline constexpr int kRackPanelBand = 2;

// One shown instrument: a black panel on the rack whose view holder hosts the device's instrument
// view below a 2-pixel band. A left button press on it starts a drag, a right one opens the rack's
// popup menu.
class TInstrumentPanel : public TXPExtPanel {
public:
    // Owned by the rack form and placed on it; the holder takes the view and shows it.
    TInstrumentPanel(TInstrumentHolderForm* rack, IInstrumentView* view);
    ~TInstrumentPanel() override;

    // Asks the view its size, places the holder under the band at the panel's width and the
    // view's height, and gives the panel the height of band and view.
    void LayoutPanel();

    TInstrumentHolderForm* Rack;
    // Not counted: the holder keeps the view alive.
    IInstrumentView* View;
    TExternalFormComponent* ViewHolder = nullptr;
    // Where the device sits: the index of its JTAG port among the library's ports and its place
    // on the chain; -1 when not found.
    int32_t PortIndex = -1;
    int32_t ChainIndex = -1;
    // Marks the panels a rebuild found again.
    bool Seen = false;
};

// The rack of the soft devices, and the base of the other two racks. Made with the application as
// owner; the module shows each rack in a host panel view of its own.
class TInstrumentHolderForm : public TServerPanelForm {
public:
    explicit TInstrumentHolderForm(vcl::TComponent* owner);
    ~TInstrumentHolderForm() override;

    // The module's idle tick: the instrument view of every visible rack panel gets a workspace
    // notification with code 3.
    void ProcessIdle();
    // Every notification the module receives: workspace codes other than 1 and 2 rebuild the rack
    // from the devices of its kind, code 11 lays it out again; every instrument view of the rack
    // gets the notification too. A notification about one device (code 8 carrying its link)
    // concerns only the rack of that device's kind and, of its views, only that device's; inside
    // an update (between codes 1 and 2) its rebuild waits for the update's end, once for all.
    void HandleNotification(rtl::IInterface* notification);
    // Adds a rack panel for the link's instrument view when the link has a device with a view that
    // the rack does not show yet; in every case makes the rack's host panel visible.
    void ShowInstrument(IDeviceLink* link);
    // Removes the rack panel of the link's instrument view, closing the view; hides the rack's host
    // panel when no panel remains. Nothing for a device without a panel.
    void HideInstrument(IDeviceLink* link);
    // Whether the link has a device whose instrument view a visible panel shows.
    bool HasInstrument(IDeviceLink* link);

    // Makes the rack show exactly the views of the devices of its kind on live ports, taking the
    // panels' sort keys and the views' design context anew. A hidden rack only notes that it is
    // due, unless forced.
    void RebuildRack();
    // Stacks the visible panels from y = -2 at the narrower of client and rack width; the content
    // height becomes their total, at least 8.
    void LayoutPanels();
    // Gives the host panel of every rack that exists the size of the widest and tallest rack.
    void ResizeRackPanels();
    // Puts the source panel at the target's place; nothing unless both are on the rack.
    void MovePanel(TInstrumentPanel* source, TInstrumentPanel* target);
    // The first visible panel showing that view; nullptr for nil.
    TInstrumentPanel* FindPanel(IInstrumentView* view) const;
    // Sorts the panels by port index, then chain index, and lays them out.
    void OrderByJTagId();
    // The popup menu's check item of a device (its tag is the device index): hides the device's
    // instrument when shown, else shows it.
    void ToggleInstrument(vcl::TObject* sender);
    // The mouse handler of the rack panels and their view holders: left drags, right opens the
    // popup menu.
    void BuildPopupMenu(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);

    // The devices of the rack's kind, by a running index over the workspace's ports; none
    // without workspace.
    int32_t GetDeviceCount();
    // Every device link of the rack's kind in running-index order, walking each port's list
    // once; none without workspace.
    std::vector<rtl::ComPtr<IDeviceLink_Internal>> GetDeviceLinks();
    // nil beyond the list or without workspace.
    rtl::ComPtr<IDeviceLink_Internal> GetDeviceLink(int32_t index);
    // The views that the rack's devices offer, in running-index order: those a notification
    // reaches, shown in the rack or not. A kept answer (rtl/KeptAnswers.h): found once in a kept
    // scope (a link refresh) until a view is closed or shown or the links change. Shared, so that
    // a notification goes on over the views it began with when a view's handling changes them.
    using TOfferedViews = std::shared_ptr<const std::vector<rtl::ComPtr<IInstrumentView>>>;
    TOfferedViews GetOfferedViews();
    // The name of the rack's host panel.
    std::string GetPanelName() const;

    int GetPanelCount() const { return static_cast<int>(FPanels.size()); }
    // The panels in display order.
    TInstrumentPanel* GetPanel(int index) const { return FPanels.at(static_cast<size_t>(index)); }
    int GetRackWidth() const { return FRackWidth; }
    int GetContentHeight() const { return FContentHeight; }
    bool IsRebuildPending() const { return FRebuildPending; }

    // The rail picture (hidden), drawn down the rack's background.
    vcl::TImage* RackImage = nullptr;
    // Owns the popup menus.
    grid::TdxBarManager* PopupManager = nullptr;

protected:
    // What tells a rack apart: its caption, its host panel and the workspace's device list of its
    // kind. Every rack's constructor sets its own.
    struct TRackKind {
        const char* Caption;
        const char* PanelName;
        int32_t (INexusWorkspace_Internal::*Count)();
        rtl::ComPtr<IDeviceLink> (INexusWorkspace_Internal::*Link)(int32_t index);
        // The same list on one port.
        rtl::HRESULT (INexusPort::*PortCount)(int32_t& count);
        rtl::HRESULT (INexusPort::*PortLink)(int32_t index, IDeviceLink** link);
    };
    static const TRackKind kSoftDeviceRack;
    static const TRackKind kBoardControllerRack;
    static const TRackKind kHardDeviceRack;
    // Takes the kind's caption and the rack's two sizes.
    void SetRackKind(const TRackKind& kind);

private:
    // The rack's own handling of its background and of its becoming visible, in front of the
    // form's message handling.
    void RackWindowProc(vcl::TMessage& message, const std::function<void(vcl::TMessage&)>& inherited);
    void EraseBackground(vcl::TMessage& message);
    void ShowPopupMenu();
    // Takes the panel at that list index off the rack: hidden and freed, or, while a mouse handler
    // of the panels runs (it may run on that panel), kept until the handler has returned.
    void RemovePanelAt(size_t index);
    // The end of a mouse handler: after the outermost one the panels taken off meanwhile go once
    // the current message is handled.
    void LeaveMouseHandler() noexcept;
    // The host panel shown (true) or hidden.
    void SetHostPanelVisible(bool visible);
    // What a rebuild does for one live device whose view a panel shows.
    void RefreshPanel(TInstrumentPanel& panel, IDeviceLink_Internal& link);
    // Calls visit (a ComPtr<IDeviceLink>, nil for a nil entry) with every link of the rack's kind in
    // running-index order, walking each port's list once; nothing without workspace.
    template <class Visit>
    void ForEachLinkOfKind(Visit&& visit);
    // Whether the link's port lists it among the devices of the rack's kind.
    bool IsLinkOfKind(IDeviceLink* link) const;
    // A workspace notification about one device: nothing unless the device is of the rack's kind;
    // else a rebuild, after the update when inside one.
    void RebuildForDevice(IDeviceLink* link);

    const TRackKind* FKind = nullptr;
    // In display order. The form owns the panels; taking one off the list frees it.
    std::vector<TInstrumentPanel*> FPanels;
    int FRackWidth = kRackWidth;
    int FContentHeight = kInitialRackContentHeight;
    bool FForcedRebuild = false;
    bool FRebuildPending = true;
    // Open updates (code 1 less code 2) and whether a device notification's rebuild waits for
    // their end.
    int FUpdateNesting = 0;
    bool FRebuildAfterUpdate = false;
    rtl::TKeptAnswer<TOfferedViews> FOffered;
    // Mouse handlers of rack panels running now, and the panels taken off meanwhile (hidden).
    int FMouseHandlers = 0;
    std::vector<TInstrumentPanel*> FRetiredPanels;
};

// The rack of the board controllers.
class TTreskelDeviceHolderForm : public TInstrumentHolderForm {
public:
    explicit TTreskelDeviceHolderForm(vcl::TComponent* owner);
    ~TTreskelDeviceHolderForm() override;
};

// The rack of the hard devices.
class TPhysicalDeviceHolderForm : public TInstrumentHolderForm {
public:
    explicit TPhysicalDeviceHolderForm(vcl::TComponent* owner);
    ~TPhysicalDeviceHolderForm() override;
};

// One drag of a rack panel, in a message loop of its own until the button is released: the mouse
// captured for the host's application window, a hatched frame inverted on the screen around the
// rack panel under the pointer. When the pointer moved at least 10 pixels and the release is over
// another panel of the rack, the dragged panel takes that panel's place. Escape, a lost capture or
// a release elsewhere change nothing.
class TInstrumentPanelDragger {
public:
    explicit TInstrumentPanelDragger(TInstrumentPanel* panel) : FPanel(panel) {}
    TInstrumentPanelDragger(const TInstrumentPanelDragger&) = delete;
    TInstrumentPanelDragger& operator=(const TInstrumentPanelDragger&) = delete;

    void Execute();
    // A pointer move in the client coordinates of the window.
    void MouseMove(os::HWND window, os::POINT point);

private:
    // Inverts the frame's four 6-pixel strips; nothing for an empty one.
    void DrawFrame(const os::RECT& frame);
    // The rack panel under the screen point, other than the dragged one; nullptr when none.
    TInstrumentPanel* PanelAt(os::POINT screen) const;

    TInstrumentPanel* FPanel;
    TInstrumentPanel* FTargetPanel = nullptr;
    os::POINT FCursor{};
    os::POINT FStart{};
    bool FMoved = false;
    os::HDC FScreenDC = nullptr;
    os::HBRUSH FBrush = nullptr;
    os::RECT FFrame{};
    bool FTarget = false;
};

} // namespace gorvik
