// The device panels of a port row: a board, a hard device with its flow strip and configuration
// combo, or a soft device with its Compile and Download buttons; what their buttons do on a click,
// a double-click and a right click; the drag of a hard device towards the virtual port.
#include "views/Manage_Panels.h"

#include "views/Form_NexusWorkbench_Images.h"
#include "views/Form_NexusWorkbench_Site.h"
#include "views/Manage_FlowControls.h"
#include "views/Manage_Workbench_Internal.h"

#include "RTL/COMPONENTS/XP/XPButton.h"
#include "RTL/COMPONENTS/XP/XPCombo.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/RT_WindowHelpers.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_TextHelpers.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_NameTables.h"
#include "os/Messages.h"
#include "os/gdi/Gdi.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/PostedCall.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace gorvik {

namespace {

// How far the pointer moves with the left button held before a hard device is dragged.
constexpr int kDeviceDragDistance = 8;
// Posted to the device work queue's window: run the next work.
IDeviceLink* LinkOfTag(intptr_t tag) {
    // The Tag holds the link's raw pointer value. The cast neither adds nor drops a reference, so
    // a Tag never keeps a link alive; a zero Tag gives nullptr.
    return reinterpret_cast<IDeviceLink*>(tag);
}
// The inverse of LinkOfTag. LinkChanged and Detach rewrite every child's Tag with this, so a
// detached panel's controls carry zero.
intptr_t TagOfLink(IDeviceLink* link) {
    return reinterpret_cast<intptr_t>(link);
}

// The device link a control carries in its Tag; nil for anything else.
IDeviceLink* LinkOfControl(vcl::TObject* control) {
    // A sender that is not a TComponent, such as a plain TObject, gives nullptr. So does a control
    // whose Tag was cleared by Detach.
    auto* component = dynamic_cast<vcl::TComponent*>(control);
    return component ? LinkOfTag(component->GetTag()) : nullptr;
}

rtl::ComPtr<INexusPort> PortOfLink(IDeviceLink* link) {
    // Gives nullptr when the link lacks IDeviceLink_Internal. The port comes back as a counted
    // pointer, so a caller may hold it past a rebuild of the rows.
    const auto internal = rtl::ComPtr<IDeviceLink>(link).As<IDeviceLink_Internal>();
    return internal ? internal->GetPort() : nullptr;
}

// Copies a bitmap that stays its owner's (a device's image) into `copy`; false when the handle is
// not a bitmap.
bool CopyForeignBitmap(os::HBITMAP image, vcl::TBitmap& copy) {
    // The struct is zeroed and GetObject's result is tested. A handle that is not a bitmap returns
    // 0, and the copy is then never sized.
    os::BITMAP info{};
    if (!image || os::GetObject(image, sizeof info, &info) == 0)
        return false;
    const int width = info.bmWidth;
    // bmHeight is negative for a top-down bitmap. The absolute value is the row count either way.
    const int height = std::abs(info.bmHeight);
    // The copy is always 24-bit. BitBlt converts from whatever depth the device's image has.
    copy.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    copy.SetSize(width, height);
    os::HDC source = os::CreateCompatibleDC(nullptr);
    os::HGDIOBJ previous = os::SelectObject(source, image);
    os::BitBlt(copy.GetCanvas()->GetHandle(), 0, 0, width, height, source, 0, 0, os::SRCCOPY);
    // The previous object is selected back before the DC is deleted, so the device's bitmap is not
    // left selected in a DC. The bitmap itself is never deleted here.
    os::SelectObject(source, previous);
    os::DeleteDC(source);
    return true;
}

void StyleSoftButton(TXPButton* button) {
    button->GetFont()->SetColor(vcl::clBlack);
    button->SetFrameColor(DarkenColor(vcl::clBtnFace, 40));
    button->SetColor(LightenColor(vcl::clBtnFace, 15));
    // The hot colours derive from the colours set just above. Example: the hot frame is the frame
    // colour (button face darkened by 40) darkened by a further 20, so these setters must stay in
    // this order.
    button->SetHotColor(DarkenColor(button->GetColor(), 15));
    button->SetHotFrameColor(DarkenColor(button->GetFrameColor(), 20));
    button->SetDownColor(vcl::clBtnFace);
    button->SetPressedColor(vcl::clBtnFace);
}

} // namespace

// ---- TDeviceLinkPanel ------------------------------------------------------------------------------

TDeviceLinkPanel::TDeviceLinkPanel(TNexusPortPanel* row, IDeviceLink* link)
    : TXPExtPanel(row->GetSite().GetOwnerComponent()), FPortRow(row), FDeviceLink(link) {
    PaintOpaque(*this);
    SetKind(epkSimple);
    SetColor(vcl::clBtnFace);
    SetTransparent(true);
    // The panel takes the row's click and drag handlers. A click on an empty part of the panel, or
    // a drop on it, acts as one on the row.
    OnClick = row->OnClick;
    OnDragOver = row->OnDragOver;
    OnDragDrop = row->OnDragDrop;

    // The button is owned by the panel's owner, the site's owner component, and only parented by
    // the panel. It may be freed apart from the panel, hence WatchChild below.
    FDeviceButton = vcl::Create<TXPButton>(GetOwner());
    FDeviceButton->SetParent(this);
    FDeviceButton->SetOnlyDrawBitmap(true);
    // The Tag carries the link, so the click, double-click and menu handlers find the device from
    // the sender alone, through LinkOfControl.
    FDeviceButton->SetTag(TagOfLink(link));
    FDeviceButton->OnClick = [this](vcl::TObject* sender) { ButtonClick(sender); };
    FDeviceButton->OnDblClick = [this](vcl::TObject* sender) { ButtonDblClick(sender); };
    FDeviceButton->OnContextPopup = [this](vcl::TObject* sender, vcl::TPoint mousePos, bool& handled) {
        ButtonContextPopup(sender, mousePos, handled);
    };
    // These copy the handlers assigned above. They must come after those assignments, or the
    // button would get empty drag handlers.
    FDeviceButton->OnDragOver = OnDragOver;
    FDeviceButton->OnDragDrop = OnDragDrop;
    FDeviceButton->SetShowHint(false);
    SetDefaultFont(FDeviceButton->GetFont());
    WatchChild(FDeviceButton);

    // The caption starts empty. The soft panel sets its own placeholder text; other panels get
    // their text from elsewhere.
    FCaptionLabel = CreateLabel("");
}

TDeviceLinkPanel::~TDeviceLinkPanel() = default;

// Each label's click goes to the panel's OnClick, which is the row's, not to ButtonClick. Its Tag
// is the link at creation, and LinkChanged rewrites it later.
TXPLabel* TDeviceLinkPanel::CreateLabel(const std::string& text) {
    auto* label = vcl::Create<TXPLabel>(GetOwner());
    label->SetParent(this);
    label->SetTag(TagOfLink(FDeviceLink.get()));
    label->SetAutoSize(false);
    label->SetAlignment(vcl::taCenter);
    label->SetLayout(vcl::tlCenter);
    label->SetTransparent(true);
    label->SetShowHint(false);
    label->OnClick = OnClick;
    label->OnDragOver = OnDragOver;
    label->OnDragDrop = OnDragDrop;
    SetDefaultFont(label->GetFont());
    label->SetCaption(text);
    WatchChild(label);
    return label;
}

void TDeviceLinkPanel::WatchChild(vcl::TComponent* child) {
    // Asks the child to call this panel's Notification with opRemove when it is freed, whoever
    // frees it.
    child->FreeNotification(this);
}

// Any child field that names the freed component is nulled. Resize and the other members test
// these pointers and skip missing children. Subclasses extend this for their own children.
void TDeviceLinkPanel::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TXPExtPanel::Notification(component, operation);
    if (operation != vcl::TOperation::opRemove)
        return;
    if (component == FDeviceButton)
        FDeviceButton = nullptr;
    if (component == FCaptionLabel)
        FCaptionLabel = nullptr;
}

void TDeviceLinkPanel::SetDeviceLink(IDeviceLink* link) {
    // The same link is a no-op, so LinkChanged, and with it the soft panel's ClearContents, runs
    // only when the device really changes.
    if (link == FDeviceLink.get())
        return;
    FDeviceLink = link;
    LinkChanged();
}

void TDeviceLinkPanel::LinkChanged() {
    // Only the panel's direct child controls are retagged. A control parented elsewhere keeps its
    // Tag.
    for (int i = 0; i < GetControlCount(); ++i)
        GetControl(i)->SetTag(TagOfLink(FDeviceLink.get()));
}

// The panel stays on screen as it was until the next rebuild: only the links go, not its texts.
void TDeviceLinkPanel::Detach() {
    FDeviceLink = nullptr;
    // The qualified call runs only the base retagging, not a subclass's LinkChanged, so a soft
    // panel keeps its texts and pictures. With every Tag at zero, SelectFromControl returns false
    // for any later click.
    TDeviceLinkPanel::LinkChanged();
}

bool TDeviceLinkPanel::SelectFromControl(vcl::TObject* control, rtl::ComPtr<IDeviceLink>* link) {
    // Returns false and selects nothing when the control carries no link, or the link lacks the
    // internal interface.
    const auto internal = rtl::ComPtr<IDeviceLink>(LinkOfControl(control)).As<IDeviceLink_Internal>();
    if (!internal)
        return false;
    // The selection may rebuild the rows: everything needed afterwards is held here.
    IDevicesViewSite& site = FPortRow->GetSite();
    // The port is read before the selection, because SelectDeviceLink may rebuild the rows and
    // free this panel. The site reference was likewise taken before the selection.
    const rtl::ComPtr<INexusPort> port = internal->GetPort();
    site.SelectDeviceLink(internal.get());
    site.SetContextPort(port.get());
    // The out-parameter is optional. Callers that post work ask for the link so they hold a
    // reference to it past a rebuild.
    if (link)
        *link = internal;
    return true;
}

void TDeviceLinkPanel::ButtonClick(vcl::TObject* sender) {
    IDevicesViewSite& site = FPortRow->GetSite();
    // The row handles the click first. The device is then selected only when no run is reported.
    FPortRow->PanelClick(sender);
    if (site.IsRunReported())
        return;
    if (SelectFromControl(sender))
        site.SetContextPort(nullptr);
}

namespace {

// A device's double-click: the device becomes current and, on a live port, the device action of
// its kind runs once the mouse handler has returned.
void DeviceDoubleClick(TDeviceLinkPanel& panel, vcl::TObject* sender, TDeviceWorkKind work) {
    IDevicesViewSite& site = panel.GetPortRow()->GetSite();
    if (site.IsRunReported())
        return;
    rtl::ComPtr<IDeviceLink> link;
    if (!panel.SelectFromControl(sender, &link))
        return;
    // Only a live port runs the device action. On any other port kind the double-click just makes
    // the device current.
    if (PortKindOf(PortOfLink(link.get()).get()) == kPortKindLive)
        panel.PostDeviceWork(work, link.get());
}

// A device's context menu. The menu's commands run while it shows and may rebuild the rows, so
// nothing of the panel is touched after it.
void RunDeviceContextMenu(TDeviceLinkPanel& panel, vcl::TObject* sender, const std::string& menuName,
                          bool softDevice, bool& handled) {
    IDevicesViewSite& site = panel.GetPortRow()->GetSite();
    if (site.IsRunReported())
        return;
    if (!panel.SelectFromControl(sender))
        return;
    std::string name = menuName;
    if (softDevice) {
        // The number is the place among all shown soft devices, read after the selection.
        const int32_t index = site.GetCurrentSoftDeviceIndex();
        // A negative index means the site found no current soft device after the selection. No
        // menu shows, but handled is still set, so the control's own popup is suppressed too.
        if (index < 0) {
            site.SetContextPort(nullptr);
            handled = true;
            return;
        }
        // Example: the first shown soft device, index 0, opens the menu "MNGorvik_Processor_1".
        name += rtl::IntToStr(index + 1);
    }
    if (const rtl::ComPtr<INexusWorkbenchCommands> commands = WorkbenchCommands())
        commands->InvalidateCachedLists();
    ShowHostContextMenu(name);
    // The context port is cleared only once ShowHostContextMenu returns. Only the site, not the
    // panel, is used here.
    site.SetContextPort(nullptr);
    handled = true;
}

// A device's work, holding the device link and its port, so that it runs also after a rebuild has
// freed the panel.
struct TDeviceWork {
    TDeviceWorkKind Kind;
    // Counted pointers keep the link and its port alive until the posted work has run.
    rtl::ComPtr<IDeviceLink> Link;
    rtl::ComPtr<INexusPort> Port;
};

void RunDeviceWork(IDevicesViewSite& site, const TDeviceWork& work) {
    // The context port is cleared on every return path, including the one with no commands.
    const rtl::TScopeExit clearContext([&site] { site.SetContextPort(nullptr); });
    const rtl::ComPtr<INexusWorkbenchCommands> commands = WorkbenchCommands();
    if (!commands)
        return;
    switch (work.Kind) {
    case TDeviceWorkKind::BoardAction:
        commands->RunDeviceAction("Target=BoardDevice|Action=OnDblClick");
        break;
    case TDeviceWorkKind::HardAction:
        commands->RunDeviceAction("Target=HardDevice|Action=OnDblClick");
        break;
    case TDeviceWorkKind::SoftAction:
        commands->RunDeviceAction("Target=SoftDevice|Action=OnDblClick");
        break;
    // Compile and Download act on the site's current soft device as read when the work runs, not
    // on work.Link. Selecting the device before the work was posted is what makes it current.
    case TDeviceWorkKind::CompileProgram:
        commands->CompileSoftDeviceProgram(site.GetCurrentSoftDevice().As<IDeviceLink_Soft>().get());
        break;
    case TDeviceWorkKind::DownloadProgram:
        commands->DownloadSoftDeviceProgram(site.GetCurrentSoftDevice().As<IDeviceLink_Soft>().get());
        break;
    }
}

} // namespace

// The work goes with the view (the site's owner component), which drops it when it goes first.
void TDeviceLinkPanel::PostDeviceWork(TDeviceWorkKind kind, IDeviceLink* link) {
    IDevicesViewSite& site = FPortRow->GetSite();
    // The work is copied by value into the posted call. The site is captured by reference; the
    // call is tied to the site's owner component, not to this panel.
    vcl::PostCall(site.GetOwnerComponent(),
                  [&site, work = TDeviceWork{kind, link, PortOfLink(link)}] { RunDeviceWork(site, work); });
}

// ---- TDeviceLinkPanel_Board ------------------------------------------------------------------------

TDeviceLinkPanel_Board::TDeviceLinkPanel_Board(TNexusPortPanel* row, IDeviceLink* link)
    : TDeviceLinkPanel(row, link) {}

void TDeviceLinkPanel_Board::ButtonDblClick(vcl::TObject* sender) {
    DeviceDoubleClick(*this, sender, TDeviceWorkKind::BoardAction);
}

void TDeviceLinkPanel_Board::ButtonContextPopup(vcl::TObject* sender, vcl::TPoint, bool& handled) {
    RunDeviceContextMenu(*this, sender, "MNGorvik_CurrentBoard", false, handled);
}

// Nothing to update: the board panel has no combo, flow strip or program buttons.
void TDeviceLinkPanel_Board::Refresh() {}

void TDeviceLinkPanel_Board::Resize() {
    TDeviceLinkPanel::Resize();
    if (!FDeviceButton || !FCaptionLabel)
        return;
    const int width = GetWidth();
    // Example: width 200 puts the 80×70 button at left 60, top 8, and the full-width caption at
    // top 78.
    FDeviceButton->SetBounds((width - 80) / 2, 8, 80, 70);
    FCaptionLabel->SetBounds(0, FDeviceButton->GetTop() + FDeviceButton->GetHeight(), width, 16);
}

// ---- TDeviceLinkPanel_Hard -------------------------------------------------------------------------

TDeviceLinkPanel_Hard::TDeviceLinkPanel_Hard(TNexusPortPanel* row, IDeviceLink* link)
    : TDeviceLinkPanel(row, link) {
    IDevicesViewSite& site = row->GetSite();
    // Drag handlers are wired only for a live port, so a hard device on any other port kind cannot
    // be dragged from its button.
    if (PortKindOf(row->GetPort()) == kPortKindLive) {
        FDeviceButton->OnMouseDown = [this](vcl::TObject* sender, vcl::TMouseButton button,
                                            vcl::TShiftState shift, int x,
                                            int y) { ButtonMouseDown(sender, button, shift, x, y); };
        FDeviceButton->OnMouseMove = [this](vcl::TObject* sender, vcl::TShiftState shift, int x, int y) {
            ButtonMouseMove(sender, shift, x, y);
        };
        FDeviceButton->OnMouseUp = [this](vcl::TObject* sender, vcl::TMouseButton button,
                                          vcl::TShiftState shift, int x,
                                          int y) { ButtonMouseUp(sender, button, shift, x, y); };
        FDeviceButton->OnStartDrag = [this](vcl::TObject* sender, vcl::TDragObject*& dragObject) {
            ButtonStartDrag(sender, dragObject);
        };
    }
    // The panel, the second label and the combo open the row's menu. The device button keeps the
    // device menu from ButtonContextPopup, and the caption label gets no menu handler here.
    const auto rowMenu = [&site](vcl::TObject* sender, vcl::TPoint mousePos, bool& handled) {
        site.PortRowContextPopup(sender, mousePos, handled);
    };
    OnContextPopup = rowMenu;
    FSecondLabel = CreateLabel("");
    FSecondLabel->OnContextPopup = rowMenu;

    FConfigurationCombo = vcl::Create<TXPComboBox>(GetOwner());
    FConfigurationCombo->SetParent(this);
    // ConfigurationComboChange reads the link back from this Tag, not from FDeviceLink.
    FConfigurationCombo->SetTag(TagOfLink(link));
    // Owner-drawn fixed: every item, including the placeholder, is painted by
    // ConfigurationComboDrawItem.
    FConfigurationCombo->SetStyle(TXPComboBoxStyle::csOwnerDrawFixed);
    FConfigurationCombo->SetDropDownCount(20);
    FConfigurationCombo->SetShowHint(true);
    SetDefaultFont(FConfigurationCombo->GetFont());
    FConfigurationCombo->OnChange = [this](vcl::TObject* sender) { ConfigurationComboChange(sender); };
    FConfigurationCombo->OnEnter = [this](vcl::TObject* sender) { ConfigurationComboEnter(sender); };
    FConfigurationCombo->SetOnDrawItem(
        [this](vcl::TWinControl* control, int index, const vcl::TRect& rect, TOwnerDrawState state) {
            ConfigurationComboDrawItem(control, index, rect, state);
        });
    FConfigurationCombo->OnContextPopup = rowMenu;
    FConfigurationCombo->OnClick = OnClick;
    FConfigurationCombo->OnDragOver = OnDragOver;
    FConfigurationCombo->OnDragDrop = OnDragDrop;
    WatchChild(FConfigurationCombo);

    // The strip is owned by the panel through unique_ptr. It gets the hard interface of the link,
    // which is null when the link has none.
    FFlowStrip =
        std::make_unique<THardLinkFlowsControl>(site, FDeviceLink.As<IDeviceLink_Hard>().get(), this);
}

TDeviceLinkPanel_Hard::~TDeviceLinkPanel_Hard() {
    // Reached without BeforeDestruction only by a plain delete; the same work then.
    ClearConfigurationCombo(false);
    FFlowStrip.reset();
}

void TDeviceLinkPanel_Hard::BeforeDestruction() {
    // The entries and the strip go before the base class's BeforeDestruction.
    ClearConfigurationCombo(false);
    FFlowStrip.reset();
    TDeviceLinkPanel::BeforeDestruction();
}

void TDeviceLinkPanel_Hard::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TDeviceLinkPanel::Notification(component, operation);
    if (operation != vcl::TOperation::opRemove)
        return;
    if (component == FSecondLabel)
        FSecondLabel = nullptr;
    // Nulling the combo makes ClearConfigurationCombo, RefreshConfigurationComboState and Resize
    // skip it.
    if (component == FConfigurationCombo)
        FConfigurationCombo = nullptr;
}

void TDeviceLinkPanel_Hard::LinkChanged() {
    TDeviceLinkPanel::LinkChanged();
    // The strip follows the new link's hard interface; a link without one gives it null.
    if (FFlowStrip)
        FFlowStrip->SetHardLink(FDeviceLink.As<IDeviceLink_Hard>().get());
}

void TDeviceLinkPanel_Hard::Detach() {
    if (FFlowStrip)
        FFlowStrip->SetHardLink(nullptr);
    // Dropping the pending binding makes an AssignPendingConfiguration still posted find no link
    // and return without binding.
    FPendingLink = nullptr;
    FPendingProject = nullptr;
    FPendingConfiguration.clear();
    TDeviceLinkPanel::Detach();
}

void TDeviceLinkPanel_Hard::ButtonDblClick(vcl::TObject* sender) {
    DeviceDoubleClick(*this, sender, TDeviceWorkKind::HardAction);
}

void TDeviceLinkPanel_Hard::ButtonContextPopup(vcl::TObject* sender, vcl::TPoint, bool& handled) {
    RunDeviceContextMenu(*this, sender, "MNGorvik_CurrentDevice", false, handled);
}

void TDeviceLinkPanel_Hard::Resize() {
    TDeviceLinkPanel::Resize();
    if (!FDeviceButton || !FCaptionLabel || !FSecondLabel)
        return;
    const int width = GetWidth();
    const int w = width - 16;
    // 40 is the strip's bottom (top 8 plus height 32), used even when there is no strip.
    int stripBottom = 8 + 32;
    if (FFlowStrip) {
        FFlowStrip->SetBounds(8, 8, w, 32);
        stripBottom = FFlowStrip->GetTop() + FFlowStrip->GetHeight();
    }
    FDeviceButton->SetBounds((width - 96) / 2, stripBottom + 16, 96, 96);
    const int buttonBottom = FDeviceButton->GetTop() + FDeviceButton->GetHeight();
    FCaptionLabel->SetBounds(8, buttonBottom + 4, w, 16);
    const int captionBottom = FCaptionLabel->GetTop() + FCaptionLabel->GetHeight();
    FSecondLabel->SetBounds(8, captionBottom, w, 16);
    if (!FConfigurationCombo)
        return;
    // Example: width 400 gives w 384 and a combo 326 wide at left 37, top 192. Width 900 gives w
    // 884 and 806. Width 200 gives w 184, which caps it at 184. A width below 16 makes w negative
    // and the combo 0 wide.
    int comboWidth = w >= 806 ? 806 : 326;
    comboWidth = std::max(std::min(comboWidth, w), 0);
    FConfigurationCombo->SetBounds((width - comboWidth) / 2,
                                   FSecondLabel->GetTop() + FSecondLabel->GetHeight() + 4, comboWidth, 22);
}

void TDeviceLinkPanel_Hard::ButtonMouseDown(vcl::TObject*, vcl::TMouseButton button, vcl::TShiftState shift,
                                            int x, int y) {
    // Only a plain left press arms a drag. With Shift, Alt or Ctrl held the press stays an
    // ordinary click.
    if (button != vcl::mbLeft || shift.Contains(vcl::ssShift) || shift.Contains(vcl::ssAlt) ||
        shift.Contains(vcl::ssCtrl))
        return;
    FDragArmed = true;
    FDragStartX = x;
    FDragStartY = y;
}

void TDeviceLinkPanel_Hard::ButtonMouseMove(vcl::TObject* sender, vcl::TShiftState, int x, int y) {
    if (!FDragArmed)
        return;
    // Moving less than 8 pixels on both axes keeps waiting. Example: from (10,10), a move to
    // (17,10) does nothing; (18,10) starts the drag.
    if (std::abs(x - FDragStartX) < kDeviceDragDistance && std::abs(y - FDragStartY) < kDeviceDragDistance)
        return;
    // Disarming first means later moves of the same press do not call BeginDrag again.
    FDragArmed = false;
    if (auto* control = dynamic_cast<vcl::TControl*>(sender))
        control->BeginDrag(false);
}

void TDeviceLinkPanel_Hard::ButtonMouseUp(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    // A release before the pointer has moved far enough disarms the drag, so the next plain move
    // starts nothing.
    FDragArmed = false;
}

void TDeviceLinkPanel_Hard::ButtonStartDrag(vcl::TObject*, vcl::TDragObject*& dragObject) {
    // With no link, as after Detach, dragObject is left as it was passed in.
    if (FDeviceLink)
        dragObject = FPortRow->GetSite().PrepareDragObject(FDeviceLink.get());
}

// The combo's part of Refresh is in Manage_Panels_Combo.cpp (RefreshConfigurationComboState).
void TDeviceLinkPanel_Hard::Refresh() {
    // The combo's enabled state is refreshed first, then the strip rebuilds its flows.
    RefreshConfigurationComboState();
    if (FFlowStrip)
        FFlowStrip->Rebuild();
}

// ---- TDeviceLinkPanel_Soft -------------------------------------------------------------------------

TDeviceLinkPanel_Soft::TDeviceLinkPanel_Soft(TNexusPortPanel* row, IDeviceLink* link)
    : TDeviceLinkPanel(row, link) {
    FCaptionLabel->SetCaption("Name");
    FKindLabel = CreateLabel("Kind");
    FStatusLabel = CreateLabel("Status");
    FProgramLabel = CreateLabel("");
    // The program label stays hidden until it is filled.
    FProgramLabel->SetVisible(false);

    FOutline = vcl::Create<TXPShape>(GetOwner());
    FOutline->SetParent(this);
    FOutline->SetTag(TagOfLink(link));
    FOutline->GetBrush()->SetStyle(vcl::TBrushStyle::bsClear);
    FOutline->GetPen()->SetStyle(vcl::TPenStyle::psDot);
    // A dotted outline at half the button-face brightness. It is hidden until
    // SetOutlineVisible(true), and its clear brush leaves the device button visible inside it.
    FOutline->GetPen()->SetColor(ScaleColor(vcl::clBtnFace, 0.5));
    FOutline->SetVisible(false);
    FOutline->OnDragOver = OnDragOver;
    FOutline->OnDragDrop = OnDragDrop;
    WatchChild(FOutline);

    // The link is captured for each button's Tag, so SoftProgramClick finds the device from the
    // sender.
    const auto makeButton = [this, link](const std::string& caption, vcl::TNotifyEvent onClick) {
        auto* button = vcl::Create<TXPButton>(GetOwner());
        button->SetParent(this);
        button->SetCaption(caption);
        button->OnClick = std::move(onClick);
        button->SetTag(TagOfLink(link));
        button->SetShowHint(true);
        button->OnDragOver = OnDragOver;
        button->OnDragDrop = OnDragDrop;
        StyleSoftButton(button);
        SetDefaultFont(button->GetFont());
        WatchChild(button);
        return button;
    };
    FCompileButton = makeButton("Compile", [this](vcl::TObject* sender) { CompileClick(sender); });
    FDownloadButton = makeButton("Download", [this](vcl::TObject* sender) { DownloadClick(sender); });
}

// The device button shows a copy of the device's image, so nothing of the device is let go here.
TDeviceLinkPanel_Soft::~TDeviceLinkPanel_Soft() = default;

void TDeviceLinkPanel_Soft::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TDeviceLinkPanel::Notification(component, operation);
    if (operation != vcl::TOperation::opRemove)
        return;
    if (component == FCompileButton)
        FCompileButton = nullptr;
    if (component == FDownloadButton)
        FDownloadButton = nullptr;
    if (component == FKindLabel)
        FKindLabel = nullptr;
    if (component == FStatusLabel)
        FStatusLabel = nullptr;
    if (component == FProgramLabel)
        FProgramLabel = nullptr;
    if (component == FOutline)
        FOutline = nullptr;
}

void TDeviceLinkPanel_Soft::LinkChanged() {
    // A new device hides the outline and empties every text and picture. ClearContents also hides
    // and disables Compile and Download.
    TDeviceLinkPanel::LinkChanged();
    SetOutlineVisible(false);
    ClearContents();
}

// The row fills a soft panel only for cores it knows; a panel taken over by another device must
// not keep showing the previous one's texts and pictures.
void TDeviceLinkPanel_Soft::ClearContents() {
    for (TXPLabel* label : {FCaptionLabel, FKindLabel, FStatusLabel, FProgramLabel})
        if (label) {
            label->SetCaption("");
            label->SetHint("");
        }
    if (FProgramLabel)
        FProgramLabel->SetVisible(false);
    for (TXPButton* button : {FDeviceButton, FCompileButton, FDownloadButton})
        if (button) {
            button->SetHint("");
            // Assigning nullptr empties the bitmap; Invalidate repaints the button without it.
            button->GetBitmap()->Assign(nullptr);
            button->Invalidate();
        }
    // The remembered name is cleared because the Download bitmap was just emptied. Without this,
    // Refresh would skip setting an image whose name had not changed.
    FDownloadImage.clear();
    // Compile and Download come back only for a core the row fills: a click on them must never
    // act for the device the panel showed before.
    for (TXPButton* button : {FCompileButton, FDownloadButton})
        if (button) {
            button->SetVisible(false);
            button->SetEnabled(false);
        }
}

void TDeviceLinkPanel_Soft::SetOutlineVisible(bool value) {
    if (value == FOutlineShown)
        return;
    // The requested state is remembered even when the outline has been freed.
    FOutlineShown = value;
    if (FOutline)
        FOutline->SetVisible(value);
}

void TDeviceLinkPanel_Soft::ButtonDblClick(vcl::TObject* sender) {
    DeviceDoubleClick(*this, sender, TDeviceWorkKind::SoftAction);
}

void TDeviceLinkPanel_Soft::ButtonContextPopup(vcl::TObject* sender, vcl::TPoint, bool& handled) {
    RunDeviceContextMenu(*this, sender, "MNGorvik_Processor_", true, handled);
}

namespace {

// Compile or Download of a soft panel: the button's device becomes current, and the current soft
// device's program is compiled or downloaded once the mouse handler has returned.
void SoftProgramClick(TDeviceLinkPanel& panel, vcl::TObject* sender, TDeviceWorkKind work) {
    IDevicesViewSite& site = panel.GetPortRow()->GetSite();
    // The row handles the click first; the work is posted only when no run is reported and the
    // button still carries a link.
    panel.GetPortRow()->PanelClick(sender);
    rtl::ComPtr<IDeviceLink> link;
    if (site.IsRunReported() || !panel.SelectFromControl(sender, &link))
        return;
    panel.PostDeviceWork(work, link.get());
}

// The Download button's picture and hint for a program state: Nexus devices (OCDS processors and
// instruments) and other cores have pictures and hints of their own.
struct TProgramStateLook {
    const char* NexusImage;
    const char* NexusHintPrefix;
    const char* OtherImage;
    const char* OtherHintPrefix;
    // Only up-to-date, out-of-date and missing-file states set it.
    bool HasHint; // also: the program file can be downloaded
};

// Example: cpsOutOfDate on an OCDS processor shows DownloadOutOfDate with hint "Download Old: "
// plus the path. On another core it shows NonDownloadOutOfDate with the bare path as hint. Any
// other state, such as cpsNotComputed, shows HexNotSpecified with no hint.
TProgramStateLook ProgramStateLook(int32_t state) {
    switch (state) {
    case cpsUpToDate:
        return {ViewImageName(TViewImage::DownloadUpToDate),
                "Download Up To Date: ", ViewImageName(TViewImage::NonDownloadUpToDate), "", true};
    case cpsOutOfDate:
        return {ViewImageName(TViewImage::DownloadOutOfDate),
                "Download Old: ", ViewImageName(TViewImage::NonDownloadOutOfDate), "", true};
    case cpsFileMissing:
        return {ViewImageName(TViewImage::MissingNotFound),
                "Missing File: ", ViewImageName(TViewImage::MissingNotFound), "Missing File: ", true};
    default:
        return {ViewImageName(TViewImage::HexNotSpecified), "", ViewImageName(TViewImage::HexNotSpecified),
                "", false};
    }
}

// Whether the soft device is on a live chain under the name the link expects, with hardware.
bool CanReachSoftDevice(IDeviceLink& link) {
    rtl::ComPtr<IJTagDevice> chainDevice;
    rtl::CheckResult(link.GetChainDevice(chainDevice.put()));
    // Reachable needs a chain device, a live port, hardware present, and the chain device's name
    // equal to the link's device name, ignoring case.
    if (!chainDevice || PortKindOf(PortOfLink(&link).get()) != kPortKindLive)
        return false;
    const rtl::ComPtr<INexusWorkspace_Internal> workspace = NexusWorkspace;
    rtl::BOOL32 present = 0;
    // A failed IsHardwarePresent counts as no hardware rather than raising, unlike the CheckResult
    // calls around it.
    if (!workspace || rtl::Failed(workspace->IsHardwarePresent(present)) || !present)
        return false;
    std::u16string chainName;
    std::u16string deviceName;
    rtl::CheckResult(chainDevice->GetName(chainName));
    rtl::CheckResult(link.GetDeviceName(deviceName));
    return rtl::SameText(Narrow(chainName), Narrow(deviceName));
}

} // namespace

void TDeviceLinkPanel_Soft::CompileClick(vcl::TObject* sender) {
    SoftProgramClick(*this, sender, TDeviceWorkKind::CompileProgram);
}

void TDeviceLinkPanel_Soft::DownloadClick(vcl::TObject* sender) {
    SoftProgramClick(*this, sender, TDeviceWorkKind::DownloadProgram);
}

void TDeviceLinkPanel_Soft::Resize() {
    TDeviceLinkPanel::Resize();
    // The layout runs only while all eight children exist, since each position builds on the one
    // above it.
    if (!FCaptionLabel || !FKindLabel || !FStatusLabel || !FDeviceButton || !FCompileButton ||
        !FProgramLabel || !FDownloadButton || !FOutline)
        return;
    const int width = GetWidth();
    const auto bottomOf = [](vcl::TControl* control) { return control->GetTop() + control->GetHeight(); };
    FCaptionLabel->SetBounds(8, 0, width - 16, 16);
    FKindLabel->SetBounds(8, bottomOf(FCaptionLabel), width - 16, 16);
    FStatusLabel->SetBounds(8, bottomOf(FKindLabel), width - 16, 16);
    // Example: width 120 puts the status label at 32–48 and the button at left 20, top 52, bottom
    // 122. Compile then sits at 130–154, the program label at 158–174 and Download at 178–218.
    FDeviceButton->SetBounds((width - 80) / 2, bottomOf(FStatusLabel) + 4, 80, 70);
    const int buttonLeft = FDeviceButton->GetLeft();
    FCompileButton->SetBounds(buttonLeft, bottomOf(FDeviceButton) + 8, 80, 24);
    FProgramLabel->SetBounds(8, bottomOf(FCompileButton) + 4, width - 16, 16);
    FDownloadButton->SetBounds(buttonLeft, bottomOf(FProgramLabel) + 4, 80, 40);
    FOutline->SetBounds(buttonLeft - 8, 0, FDeviceButton->GetWidth() + 16, kRowHeight[pcSoft] - 8);
}

void TDeviceLinkPanel_Soft::Refresh() {
    if (!FCompileButton || !FDownloadButton)
        return;
    // Only the enabled state is set here. Visibility stays as ClearContents or the row left it.
    FCompileButton->SetEnabled(true);
    rtl::ComPtr<INexusCore> core;
    if (FDeviceLink)
        rtl::CheckResult(FDeviceLink->GetCore(core.put()));
    // Without a core, Download is disabled while Compile stays enabled.
    if (!core) {
        FDownloadButton->SetEnabled(false);
        return;
    }
    // FDeviceLink is non-null here, since a core was only read through it.
    const bool possible = CanReachSoftDevice(*FDeviceLink);
    std::u16string widePath;
    rtl::CheckResult(core->GetProgramFilePath(widePath));
    const std::string path = Narrow(widePath);
    int32_t state = cpsNotComputed;
    rtl::CheckResult(core->GetProgramState(state));
    uint8_t kind = 0;
    rtl::CheckResult(core->GetKind(kind));
    const bool nexusKind = kind == eCoreKind_Processor_OCDS || kind == eCoreKind_Instrument;

    const TProgramStateLook look = ProgramStateLook(state);
    FDownloadButton->SetHint(look.HasHint ? (nexusKind ? look.NexusHintPrefix : look.OtherHintPrefix) + path
                                          : "");
    const std::string_view image = nexusKind ? look.NexusImage : look.OtherImage;
    // The bitmap is loaded only when the image name changes. FDownloadImage remembers the last one
    // set.
    if (image != FDownloadImage) {
        FDownloadButton->SetBitmap(FPortRow->GetSite().GetImage(image).GetBitmap());
        FDownloadImage = image;
    }
    // Download needs a downloadable state (one with a hint) and a reachable device.
    FDownloadButton->SetEnabled(look.HasHint && possible);
}

// ---- TDragDeviceObject -----------------------------------------------------------------------------

TDragDeviceObject::TDragDeviceObject() : FDragImages(std::make_unique<vcl::TDragImageList>(nullptr)) {}

TDragDeviceObject::~TDragDeviceObject() = default;

vcl::TDragImageList* TDragDeviceObject::GetDragImages() {
    // The list stays owned by this object; callers must not free it.
    return FDragImages.get();
}

void TDragDeviceObject::SetDeviceLink(IDeviceLink* hardLink) {
    FDeviceLink = hardLink;
    // The previous drag's picture never shows for another device.
    FDragImages->Clear();
    // A null link leaves an empty list, so the drag shows no picture.
    if (!hardLink)
        return;
    rtl::ComPtr<INexusDevice> device;
    rtl::CheckResult(hardLink->GetDevice(device.put()));
    os::HBITMAP image = nullptr;
    // A missing device, a failed GetImage or a null handle all leave the list empty rather than
    // raising.
    if (!device || rtl::Failed(device->GetImage(image)) || !image)
        return;
    vcl::TBitmap copy;
    // A handle that is not a bitmap, or an empty one, also leaves the list empty.
    if (!CopyForeignBitmap(image, copy) || copy.GetWidth() == 0 || copy.GetHeight() == 0)
        return;
    // The list takes the image's exact size, since it holds this single picture.
    FDragImages->SetWidth(copy.GetWidth());
    FDragImages->SetHeight(copy.GetHeight());
    // The top-left pixel's colour becomes the mask colour, so every pixel of that colour is
    // transparent in the drag picture.
    FDragImages->AddMasked(&copy, copy.GetCanvas()->GetPixel(0, 0));
}

} // namespace gorvik
