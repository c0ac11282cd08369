// The bars of the flow strip and the rows of their stage lists: their buttons by the state of the
// flow and the workspace, colours, hover and its expanding timer, and the work of their clicks.
#include "views/Manage_FlowControls.h"

#include "views/Form_NexusWorkbench_Images.h"
#include "views/Form_NexusWorkbench_Site.h"
#include "views/Manage_FlowControls_Internal.h"
#include "views/Manage_FlowControls_State.h"

#include "RTL/COMPONENTS/XP/XPButton.h"
#include "RTL/RT_WindowHelpers.h"
#include "RTL/RT_ClientServerInterface.h"
#include "os/Input.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/ComponentRef.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/PostedCall.h"

#include <algorithm>

namespace gorvik {

using namespace flowstrip;

namespace {

// Frees the button and sets the caller's pointer to null, so the null checks in SetShown,
// ColorButton and ArrangeButtons skip it and a second FreeButtons does nothing for it.
void FreeButton(TXPGraphicButton*& button) { vcl::FreeAndNil(button); }

// A null button is skipped, so visibility can be applied before CreateButtons has run or after
// FreeButtons has nulled the pointers.
void SetShown(TXPGraphicButton* button, bool visible) {
    if (button)
        button->SetVisible(visible);
}

// The name without its "&" accelerator marks.
std::string WithoutAccelerators(std::string name) {
    // Removes every '&', not just the first: "&Down&load" becomes "Download".
    std::erase(name, '&');
    return name;
}

} // namespace

// ---- TFlowBaseControl ------------------------------------------------------------------------------

TFlowBaseControl::TFlowBaseControl(THardLinkFlowsControl* strip, IProcessFlow* flow)
    : TXPExtPanel(nullptr), FStrip(strip), FFlow(flow) {
    // The panel has no owner; the strip frees its bars, and a stage list frees its rows.
    SetKind(epkSimple);
    SetTransparent(false);
    SetDoubleBuffered(true);
    // The bar or row takes the hard panel's drag handlers, so a drag over it is handled like a
    // drag over the panel. Without a hard panel the handlers stay unset.
    if (vcl::TWinControl* hardPanel = strip->GetHardPanel()) {
        OnDragOver = hardPanel->OnDragOver;
        OnDragDrop = hardPanel->OnDragDrop;
    }
}

TFlowBaseControl::~TFlowBaseControl() = default;

void TFlowBaseControl::BeforeDestruction() {
    // Here rather than in the destructor, where the bar's and row's own buttons are out of reach.
    FreeButtons();
    // The buttons are gone before the panel's own teardown starts.
    TXPExtPanel::BeforeDestruction();
}

TXPGraphicButton* TFlowBaseControl::CreateFlowButton(std::string_view imageName, vcl::TNotifyEvent onClick) {
    auto* button = new TXPGraphicButton(nullptr);
    vcl::TControlStyle style = button->GetControlStyle();
    // With double clicks excluded, a quick second click arrives as another OnClick instead of
    // being swallowed as a double click.
    style.Exclude(vcl::csDoubleClicks);
    button->SetControlStyle(style);
    // Every button starts hidden; ApplyButtonVisibility decides which ones show and ArrangeButtons
    // places them.
    button->SetVisible(false);
    button->SetParent(this);
    button->SetCaption("");
    button->OnClick = std::move(onClick);
    button->SetShowHint(true);
    // Hovering a button highlights its bar or row just as hovering the panel itself does.
    button->OnMouseEnter = [this](vcl::TObject*) { SetHover(true); };
    button->OnMouseLeave = [this](vcl::TObject*) { SetHover(false); };
    // The glyph goes through SetButtonGlyph so the name is recorded in FGlyphNames from the start.
    SetButtonGlyph(button, imageName);
    vcl::TFont* font = button->GetFont();
    font->SetName("Arial");
    font->SetSize(8);
    font->SetColor(vcl::clWindowText);
    font->SetStyle({});
    return button;
}

void TFlowBaseControl::SetButtonGlyph(TXPGraphicButton* button, std::string_view imageName) {
    // The same picture again costs nothing: a refresh of an unchanged flow sets every glyph.
    std::string& shown = FGlyphNames[button];
    // An empty name is never skipped, so asking for "" always clears the glyph again. A repeated
    // non-empty name returns at once.
    if (shown == imageName && !shown.empty())
        return;
    shown = imageName;
    if (imageName.empty()) {
        button->SetGlyph(nullptr);
        return;
    }
    // The bitmap is looked up through the site, and only when the name has changed.
    button->SetGlyph(FStrip->GetSite().GetImage(imageName).GetBitmap());
}

void TFlowBaseControl::CreateButtons() {
    // The state button has no click handler; it only shows the state glyph and its hint.
    FStateButton = CreateFlowButton({}, nullptr);
    FStateButton->SetShiftOnPress(false);
    // UpdateState replaces the "Run" caption with FlowCaption.
    FRunButton = CreateFlowButton({}, [this](vcl::TObject* sender) { RunClick(sender); });
    FRunButton->SetCaption("Run");
}

void TFlowBaseControl::FreeButtons() {
    // The keys are the addresses of the buttons about to be freed. A later button created at the
    // same address would otherwise inherit a stale name and have its glyph skipped.
    FGlyphNames.clear();
    FreeButton(FStateButton);
    FreeButton(FRunButton);
}

void TFlowBaseControl::ColorButton(TXPGraphicButton* button) {
    if (!button)
        return;
    button->GetFont()->SetColor(vcl::clBlack);
    // A hovered or running flow is lightened by 30 instead of 15.
    button->SetColor(LightenColor(vcl::clBtnFace, IsHighlighted() ? 30 : 15));
}

void TFlowBaseControl::UpdateColors() {
    ColorButton(FStateButton);
    ColorButton(FRunButton);
}

// Without a flow the state is left alone, but colours and layout are still refreshed.
void TFlowBaseControl::UpdateControl() {
    if (FFlow)
        UpdateState();
    UpdateColors();
    ArrangeButtons();
}

std::string TFlowBaseControl::GetFlowName() const { return FlowName(FFlow.get()); }

void TFlowBaseControl::GetStateGlyphAndText(std::string& imageName, std::string& text) const {
    // This passes true for enabled, whereas UpdateState passes IsFlowEnabled, so this text is
    // always the enabled look of the flow's state.
    const TFlowStripStateLook& look = GetFlowStripStateLook(GetFlowStripState(FFlow.get(), true));
    imageName = look.Image;
    text = look.Hint;
}

// The state button shows what the view's text of the strip says (Manage_FlowControls_State.h).
void TFlowBaseControl::UpdateState() {
    const bool enabled = IsFlowEnabled();
    // Shows the same look as the state text of the strip: the state with the flow disabled when
    // IsFlowEnabled is false.
    const TFlowStripStateLook& look = GetFlowStripStateLook(GetFlowStripState(FFlow.get(), enabled));
    if (FStateButton) {
        FStateButton->SetEnabled(enabled);
        SetButtonGlyph(FStateButton, look.Image);
        FStateButton->SetHint(std::string(look.Hint));
    }
    if (FRunButton) {
        FRunButton->SetEnabled(CanRun());
        FRunButton->SetCaption(FlowCaption(FFlow.get()));
        FRunButton->SetHint(FlowDescription(FFlow.get()));
    }
    // ApplyButtonVisibility is virtual, and derived UpdateState calls this base first. Visibility
    // is therefore applied before the derived buttons' enablement and hints are set.
    ApplyButtonVisibility();
}

void TFlowBaseControl::ApplyButtonVisibility() {
    SetShown(FStateButton, true);
    SetShown(FRunButton, true);
}

// Buttons are placed by explicit bounds rather than alignment, so every size change has to lay
// them out again.
void TFlowBaseControl::Resize() {
    TXPExtPanel::Resize();
    ArrangeButtons();
}

void TFlowBaseControl::SetHighlight(bool on) {
    // Colours are only repainted when the hover flag actually changes.
    if (FHover == on)
        return;
    FHover = on;
    UpdateColors();
}

// While the workspace is busy, hover changes are ignored and FHover keeps its last value.
void TFlowBaseControl::SetHover(bool on) {
    if (IsWorkspaceIdle())
        SetHighlight(on);
}

// For mouse enter and leave, the panel sees the message first and the hover follows. The
// deferred-action message is handled here and never reaches the panel.
void TFlowBaseControl::Dispatch(vcl::TMessage& message) {
    switch (message.Msg) {
    case vcl::CM_MOUSEENTER:
        TXPExtPanel::Dispatch(message);
        SetHover(true);
        return;
    case vcl::CM_MOUSELEAVE:
        TXPExtPanel::Dispatch(message);
        SetHover(false);
        return;
    // Posted actions arrive here with the action number in wParam.
    case kFlowDeferredActionMessage:
        WMDeferredAction(message);
        return;
    default:
        TXPExtPanel::Dispatch(message);
    }
}

// ---- Predicates ------------------------------------------------------------------------------------

bool TFlowBaseControl::IsWorkspaceIdle() const { return FStrip->GetSite().IsWorkspaceIdle(); }

// Compares pointers with the strip's kept download flow; it is false with no link or no flow.
bool TFlowBaseControl::IsDownloadFlow() const {
    return FStrip->GetHardLink() && FFlow && FStrip->GetDownloadFlow().get() == FFlow.get();
}

bool TFlowBaseControl::CanDownload() const { return CanFlowStripDownload(FStrip->GetHardLink()); }

bool TFlowBaseControl::IsFlowEnabled() const {
    return IsFlowStripEnabled(FStrip->GetHardLink(), FFlow.get(), IsDownloadFlow());
}

bool TFlowBaseControl::CanRun() const { return IsWorkspaceIdle() && IsFlowEnabled(); }

// A running flow stays highlighted without any hover.
bool TFlowBaseControl::IsHighlighted() const { return FHover || FlowIsRunning(FFlow.get()); }

// ---- Deferred work ---------------------------------------------------------------------------------

void TFlowBaseControl::RunClick(vcl::TObject*) { PostAction(kFlowActionRun); }

// Run from the message loop once the click is handled; dropped when a rebuild freed the control
// meanwhile.
void TFlowBaseControl::PostAction(int32_t action) {
    vcl::PostCall(this, [this, action] { DoDeferredAction(action); });
}

void TFlowBaseControl::WMDeferredAction(vcl::TMessage& message) {
    // The wParam carries the same numbers as the kFlowAction constants.
    DoDeferredAction(static_cast<int32_t>(message.WParam));
}

void TFlowBaseControl::SelectDevice() { FStrip->GetSite().SelectDeviceLink(FStrip->GetHardLink()); }

// The base handles only run and run-up-to. The derived classes catch download-existing and
// properties first, and any other number is ignored.
void TFlowBaseControl::DoDeferredAction(int32_t action) {
    if (action != kFlowActionRun && action != kFlowActionRunUpto)
        return;
    // The strip pointer and a counted flow reference are copied into locals before anything else.
    // Once SelectDevice and the run have started, only these locals are used, never a member.
    THardLinkFlowsControl* strip = FStrip;
    rtl::ComPtr<IProcessFlow> flow = FFlow;
    SelectDevice();
    // kFlowActionRunUpto runs the stages up to and including this flow (whole = true).
    // kFlowActionRun passes false.
    RunFlow(strip, std::move(flow), action == kFlowActionRunUpto);
}

void TFlowBaseControl::RunFlow(THardLinkFlowsControl* strip, rtl::ComPtr<IProcessFlow> flow, bool whole) {
    // Without a strip, a link, a flow or a command set nothing runs and nothing is rebuilt.
    if (!strip || !strip->GetHardLink() || !flow)
        return;
    // All running goes through the workspace's command set; the strip never changes the model
    // itself.
    rtl::ComPtr<INexusWorkbenchCommands> commands = WorkbenchCommands();
    if (!commands)
        return;
    // The run's notifications rebuild the port row: the link and the flow are held here, and the
    // strip is rebuilt only if it is still there.
    rtl::ComPtr<IDeviceLink_Hard> link(strip->GetHardLink());
    // The guard is tested before Rebuild, so a strip freed by the run's notifications is not
    // touched.
    const vcl::TComponentRef<THardLinkFlowsControl> life(strip);
    // The scope exit fires on a normal return and when the command raises, but rebuilds only when
    // the flow's result is prDone.
    const rtl::TScopeExit rebuildWhenDone([&] {
        if (FlowResult(flow.get()) == prDone && life)
            life->Rebuild();
    });
    // The link is asked directly, not the strip's kept answer. The download flow goes to
    // DownloadToHardDevice with a false third argument; the download-existing action passes true
    // there.
    if (DownloadFlowOf(link.get()).get() == flow.get())
        commands->DownloadToHardDevice(link.get(), whole, false);
    else
        commands->RunProcessFlow(link.get(), flow.get(), whole);
}

// ---- TFlowGroupControl -----------------------------------------------------------------------------

TFlowGroupControl::TFlowGroupControl(TFlowCategoryControl* bar) : TXPExtPanel(nullptr), FBar(bar) {
    SetKind(epkSimple);
    SetTransparent(false);
    SetDoubleBuffered(true);
    SetShowBorder(true);
    SetBorderColor(vcl::clBtnShadow);
    SetBorderWidth(1);
}

TFlowGroupControl::~TFlowGroupControl() = default;

// Three stages give 22 * 3 + 2 = 68; no stages give 2. SetStageListOpen never opens a list without
// stages.
int32_t TFlowGroupControl::GetFullHeight() const { return kStageRowHeight * GetStageCount() + 2; }

int32_t TFlowGroupControl::GetListWidth(int32_t width) const {
    if (width <= 0)
        width = FBar->GetWidth();
    // A bar 150 wide gets a list 192 wide; bars 200 and 250 wide get lists of their own width. So
    // the list of a narrow bar is wider than the bar.
    return width >= kWideBarWidth ? width : width + 42;
}

// ---- TFlowStageControl -----------------------------------------------------------------------------

TFlowStageControl::TFlowStageControl(THardLinkFlowsControl* strip, IProcessFlow* flow, TFlowGroupControl* group)
    : TFlowBaseControl(strip, flow), FGroup(group) {
    // The row gets no state here; it is brought up to date when its bar's UpdateControl walks the
    // stages.
    SetHeight(kStageRowHeight);
    CreateButtons();
    PlaceControl();
    UpdateColors();
}

void TFlowStageControl::CreateButtons() {
    TFlowBaseControl::CreateButtons();
    FReportButton = CreateFlowButton(ViewImageName(TViewImage::Report),
                                     [this](vcl::TObject* sender) { ReportClick(sender); });
    FPropertiesButton = CreateFlowButton(ViewImageName(TViewImage::Edit),
                                         [this](vcl::TObject* sender) { PropertiesClick(sender); });
}

void TFlowStageControl::FreeButtons() {
    FreeButton(FReportButton);
    FreeButton(FPropertiesButton);
    TFlowBaseControl::FreeButtons();
}

void TFlowStageControl::UpdateColors() {
    TFlowBaseControl::UpdateColors();
    ColorButton(FReportButton);
    ColorButton(FPropertiesButton);
}

void TFlowStageControl::PlaceControl() {
    // With alTop the rows stack in the order they were added to the list and take the list's
    // width.
    SetParent(FGroup);
    SetAlign(vcl::alTop);
}

void TFlowStageControl::UpdateState() {
    TFlowBaseControl::UpdateState();
    if (FReportButton) {
        FReportButton->SetEnabled(CanOpenReport());
        FReportButton->SetHint("Open Report File");
    }
    if (FPropertiesButton) {
        FPropertiesButton->SetEnabled(CanEditProperties());
        FPropertiesButton->SetHint("Edit " + GetFlowName() + " Properties");
    }
}

void TFlowStageControl::ApplyButtonVisibility() {
    TFlowBaseControl::ApplyButtonVisibility();
    // The report button shows only when the flow names a report. It is enabled only when that file
    // exists and the flow can run.
    SetShown(FReportButton, GetReportCount() > 0);
    SetShown(FPropertiesButton, true);
}

// The state button sits at the left edge and the properties and report buttons sit at the right.
// The run button fills the gap: with all four visible it is the row width less three small
// buttons.
void TFlowStageControl::ArrangeButtons() {
    int32_t x = 0;
    if (FStateButton && FStateButton->GetVisible()) {
        FStateButton->SetBounds(0, 0, kSmallButtonWidth, kStageRowHeight);
        x = kSmallButtonWidth;
    }
    int32_t r = GetWidth();
    // Properties is placed first, so it ends up rightmost, with the report button to its left.
    for (TXPGraphicButton* button : {FPropertiesButton, FReportButton})
        if (button && button->GetVisible()) {
            button->SetBounds(r - kSmallButtonWidth, 0, kSmallButtonWidth, kStageRowHeight);
            r -= kSmallButtonWidth;
        }
    if (FRunButton && FRunButton->GetVisible())
        FRunButton->SetBounds(x, 0, r - x, kStageRowHeight);
}

// The result is 0 or 1. Without a flow it is 0, which also keeps the loops in CanOpenReport and
// ReportClick from touching a null flow.
int32_t TFlowStageControl::GetReportCount() const {
    if (!FFlow)
        return 0;
    // A flow names one report file at most.
    rtl::BOOL32 hasReport = 0;
    rtl::CheckResult(FFlow->HasReport(hasReport));
    return hasReport ? 1 : 0;
}

bool TFlowStageControl::CanOpenReport() const {
    if (!CanRun())
        return false;
    // The loop runs at most once; it is true only for a non-empty report name whose file exists.
    for (int32_t i = 0; i < GetReportCount(); ++i) {
        std::u16string file;
        rtl::CheckResult(FFlow->GetReport(file));
        if (!file.empty() && rtl::FileExists(rtl::Utf16ToUtf8(file)))
            return true;
    }
    return false;
}

// Editing options needs an idle workspace but not an enabled flow, unlike the report and run
// buttons.
bool TFlowStageControl::CanEditProperties() const {
    if (!FFlow)
        return false;
    rtl::BOOL32 hasOptions = 0;
    rtl::CheckResult(FFlow->HasOptions(hasOptions));
    return hasOptions && IsWorkspaceIdle();
}

// The device is selected before the checks. The download flow opens nothing, and missing files or
// a missing client are skipped.
void TFlowStageControl::ReportClick(vcl::TObject*) {
    SelectDevice();
    if (!FStrip->GetHardLink() || IsDownloadFlow())
        return;
    rtl::ComPtr<IClient> client = GetClient();
    for (int32_t i = 0; i < GetReportCount(); ++i) {
        std::u16string file;
        rtl::CheckResult(FFlow->GetReport(file));
        if (file.empty() || !rtl::FileExists(rtl::Utf16ToUtf8(file)) || !client)
            continue;
        std::u16string kind;
        rtl::CheckResult(client->GetDocumentKindOfFile(file, kind));
        rtl::ComPtr<IServerDocument> document;
        // The file's document kind, asked of the client just before, decides how it is opened; the
        // document is shown only if one came back.
        rtl::CheckResult(client->OpenDocument(kind, file, document.put()));
        if (document)
            rtl::CheckResult(client->ShowDocument(document.get()));
    }
}

// Posted rather than run in the click, because the refresh that follows may free this row while
// its button's click is still on the stack.
void TFlowStageControl::PropertiesClick(vcl::TObject*) { PostAction(kFlowActionProperties); }

void TFlowStageControl::DoDeferredAction(int32_t action) {
    if (action != kFlowActionProperties) {
        TFlowBaseControl::DoDeferredAction(action);
        return;
    }
    SelectDevice();
    // A counted reference keeps the flow alive through ShowOptions and the refresh even if the row
    // is freed.
    rtl::ComPtr<IProcessFlow> flow = FFlow;
    if (!flow)
        return;
    rtl::CheckResult(flow->ShowOptions());
    // The refresh may rebuild the strip, and so free this row.
    if (NexusWorkspace)
        NexusWorkspace->RefreshAllLinks(true);
}

// ---- TFlowCategoryControl --------------------------------------------------------------------------

TFlowCategoryControl::TFlowCategoryControl(THardLinkFlowsControl* strip, IProcessFlow* flow)
    : TFlowBaseControl(strip, flow) {
    // The bar is one kBarHeight high and bordered like its stage list.
    SetHeight(kBarHeight);
    SetShowBorder(true);
    SetBorderColor(vcl::clBtnShadow);
    SetBorderWidth(1);
    // The timer is owned by the bar, so it goes with it. It stays disabled until a hover starts
    // it.
    FHoverTimer = new vcl::TTimer(this);
    FHoverTimer->SetEnabled(false);
    FHoverTimer->SetOnTimer([this](vcl::TObject* sender) { HoverTimerTick(sender); });
    CreateButtons();
    PlaceControl();
    UpdateColors();
    // A new bar is collapsed, its list closed.
    UpdateButtonVisibility();
    // The list starts at zero height and hidden; opening it later grows it to its full height.
    if (FStageList) {
        FStageList->SetHeight(0);
        FStageList->Hide();
    }
}

TFlowCategoryControl::~TFlowCategoryControl() = default;

void TFlowCategoryControl::CreateButtons() {
    TFlowBaseControl::CreateButtons();
    FCategoryButton = CreateFlowButton({}, [this](vcl::TObject* sender) { CategoryClick(sender); });
    FRunUptoButton = CreateFlowButton(ViewImageName(TViewImage::RunAll),
                                      [this](vcl::TObject*) { PostAction(kFlowActionRunUpto); });
    FExpandButton = CreateFlowButton(ViewImageName(TViewImage::Expand),
                                     [this](vcl::TObject* sender) { ExpandClick(sender); });
    FDownloadExistingButton = CreateFlowButton(
        ViewImageName(TViewImage::Download), [this](vcl::TObject* sender) { DownloadExistingClick(sender); });
    // The list is made here, with the buttons, and freed in FreeButtons. Its parent is the port
    // row, so it is set in PlaceControl.
    FStageList = new TFlowGroupControl(this);
    // The port row may free the list first; Notification then clears FStageList so FreeButtons
    // does not free it twice.
    FreeNotification(FStageList);
    const int32_t count = FlowChildCount(FFlow.get());
    for (int32_t i = 0; i < count; ++i)
        FStageList->AddStage(new TFlowStageControl(FStrip, FlowChild(FFlow.get(), i).get(), FStageList));
    // The full height is set here; the constructor then sets it to 0 and hides the list.
    FStageList->SetHeight(FStageList->GetFullHeight());
}

void TFlowCategoryControl::FreeButtons() {
    // Stops the timer so no tick can expand the strip while the bar is being torn down.
    if (FHoverTimer)
        FHoverTimer->SetEnabled(false);
    FreeButton(FCategoryButton);
    FreeButton(FRunUptoButton);
    FreeButton(FExpandButton);
    FreeButton(FDownloadExistingButton);
    // The pointer is cleared and the notification removed before the free, so freeing the list
    // sends no notification back and leaves no dangling pointer.
    if (TFlowGroupControl* list = std::exchange(FStageList, nullptr)) {
        RemoveFreeNotification(list);
        vcl::FreeObject(list);
    }
    TFlowBaseControl::FreeButtons();
}

// The base is notified first, then FStageList is cleared if the freed component is the stage list.
void TFlowCategoryControl::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TFlowBaseControl::Notification(component, operation);
    // The port row frees its children, the stage lists among them, when it goes first.
    if (operation == vcl::TOperation::opRemove && component == FStageList)
        FStageList = nullptr;
}

void TFlowCategoryControl::UpdateColors() {
    TFlowBaseControl::UpdateColors();
    for (TXPGraphicButton* button : {FCategoryButton, FRunUptoButton, FExpandButton, FDownloadExistingButton})
        ColorButton(button);
}

void TFlowCategoryControl::PlaceControl() {
    // The bar goes on the hard panel and its list on the panel's parent, so the list can hang
    // below the panel.
    SetParent(FStrip->GetHardPanel());
    if (FStageList && FStrip->GetHardPanel())
        FStageList->SetParent(FStrip->GetHardPanel()->GetParent());
}

void TFlowCategoryControl::UpdateControl() {
    // The stage rows are brought up to date before the bar's own state, colours and layout.
    if (FStageList)
        for (int32_t i = 0; i < FStageList->GetStageCount(); ++i)
            FStageList->GetStage(i)->UpdateControl();
    TFlowBaseControl::UpdateControl();
}

void TFlowCategoryControl::UpdateState() {
    TFlowBaseControl::UpdateState();
    // "Flow" stands in for the name in the hints when there is no flow.
    const std::string name = FFlow ? GetFlowName() : std::string("Flow");
    if (FCategoryButton) {
        FCategoryButton->SetEnabled(CanRun());
        SetButtonGlyph(FCategoryButton, GetCategoryGlyph());
        FCategoryButton->SetHint("Expand " + name + " Category");
    }
    if (FRunUptoButton) {
        FRunUptoButton->SetEnabled(CanRun());
        FRunUptoButton->SetHint("Run Stages upto and including " + name);
    }
    if (FExpandButton) {
        // The expand button needs an idle workspace and at least one stage.
        FExpandButton->SetEnabled(IsWorkspaceIdle() && HasStages());
        SetButtonGlyph(FExpandButton, FStageListOpen ? ViewImageName(TViewImage::Collapse)
                                                     : ViewImageName(TViewImage::Expand));
        FExpandButton->SetHint("Expand/Collapse");
    }
    if (FDownloadExistingButton) {
        FDownloadExistingButton->SetEnabled(CanDownloadExisting());
        FDownloadExistingButton->SetHint("Download Existing Bit File");
    }
}

void TFlowCategoryControl::ApplyButtonVisibility() {
    // A collapsed bar shows only its state glyph and category picture. An expanded bar shows the
    // run and run-up-to buttons, plus the expand button when it has stages and the
    // download-existing button on the download flow.
    SetShown(FStateButton, true);
    SetShown(FRunButton, FExpanded);
    SetShown(FCategoryButton, !FExpanded);
    SetShown(FRunUptoButton, FExpanded);
    SetShown(FExpandButton, FExpanded && HasStages());
    SetShown(FDownloadExistingButton, FExpanded && IsDownloadFlow());
}

void TFlowCategoryControl::UpdateButtonVisibility() {
    ApplyButtonVisibility();
    ArrangeButtons();
}

// Positions start 1 in from each side for the border. The state and run-up-to buttons go left,
// download-existing and expand go right, and the category or run button fills what is left.
void TFlowCategoryControl::ArrangeButtons() {
    int32_t x = 1;
    if (FStateButton && FStateButton->GetVisible()) {
        FStateButton->SetBounds(1, 1, kSmallButtonWidth, kStageRowHeight);
        x = 1 + kSmallButtonWidth;
    }
    if (FRunUptoButton && FRunUptoButton->GetVisible()) {
        FRunUptoButton->SetBounds(x, 1, kSmallButtonWidth, kStageRowHeight);
        x += kSmallButtonWidth;
    }
    // With all buttons visible on a bar of width W and small width s, the run button is W − 2 − 4s
    // wide.
    int32_t r = GetWidth() - 1;
    for (TXPGraphicButton* button : {FDownloadExistingButton, FExpandButton})
        if (button && button->GetVisible()) {
            button->SetBounds(r - kSmallButtonWidth, 1, kSmallButtonWidth, kStageRowHeight);
            r -= kSmallButtonWidth;
        }
    if (FCategoryButton && FCategoryButton->GetVisible())
        FCategoryButton->SetBounds(x, 1, r - x, kStageRowHeight);
    else if (FRunButton && FRunButton->GetVisible())
        FRunButton->SetBounds(x, 1, r - x, kStageRowHeight);
    // While the animator moves the list it owns the list's bounds; afterwards the list follows the
    // bar again.
    if (!FAnimating && FStageList) {
        const vcl::TPoint origin = GetListOrigin();
        FStageList->SetBounds(origin.x, origin.y, FStageList->GetListWidth(GetWidth()), FStageList->GetHeight());
    }
}

vcl::TPoint TFlowCategoryControl::GetListOrigin() const {
    // The list sits kBarGap below the bar's bottom edge, in the hard panel's client coordinates.
    const vcl::TPoint inPanel = vcl::Point(GetLeft(), GetTop() + GetHeight() + kBarGap);
    vcl::TWinControl* hardPanel = FStrip->GetHardPanel();
    vcl::TWinControl* row = hardPanel ? hardPanel->GetParent() : nullptr;
    if (!row)
        return inPanel;
    // The point is converted from the hard panel to the port row through screen coordinates.
    // Without a row it stays in panel coordinates.
    return row->ScreenToClient(hardPanel->ClientToScreen(inPanel));
}

bool TFlowCategoryControl::HasStages() const { return FlowChildCount(FFlow.get()) > 0; }

// Downloading the existing file needs an idle workspace, a downloadable link, and a last runnable
// category whose state orders before psNoOutput.
bool TFlowCategoryControl::CanDownloadExisting() const {
    if (!IsWorkspaceIdle() || !CanDownload())
        return false;
    rtl::ComPtr<IProcessFlow> last = FStrip->GetLastRunnableCategoryFlow();
    // Without any runnable category flow the download-existing button stays disabled.
    return last && FlowState(last.get()) < psNoOutput;
}

// Names are compared without case after the '&' marks are removed. An unknown name gives "", which
// clears the category glyph.
std::string TFlowCategoryControl::GetCategoryGlyph() const {
    const std::string name = WithoutAccelerators(GetFlowName());
    if (rtl::SameText(name, "Compile"))
        return ViewImageName(TViewImage::Compile);
    if (rtl::SameText(name, "Synthesize"))
        return ViewImageName(TViewImage::Synthesize);
    if (rtl::SameText(name, "Build"))
        return ViewImageName(TViewImage::Build);
    // Only the first 8 characters are compared, so any name that begins with "Download" matches,
    // e.g. "&Download Bit File".
    if (name.size() >= 8 && rtl::SameText(std::string_view(name).substr(0, 8), "Download"))
        return ViewImageName(TViewImage::DownloadCollapsed);
    return {};
}

// ---- Expanded and open -----------------------------------------------------------------------------

void TFlowCategoryControl::SetExpanded(bool expanded, TControlAnimator* animator) {
    // An unchanged state does no work, so the animator gets no duplicate actions.
    if (expanded == FExpanded)
        return;
    FExpanded = expanded;
    if (!animator) {
        UpdateButtonVisibility();
        return;
    }
    // The lambda captures nothing, so it converts to the animator's plain callback; the bar is
    // passed through the void pointer.
    auto update = [](void* bar) { static_cast<TFlowCategoryControl*>(bar)->UpdateButtonVisibility(); };
    // On expanding, the buttons change before the animation so they grow with the bar. On
    // collapsing, they change after it, so the shrinking bar keeps its expanded buttons until it
    // ends.
    if (expanded)
        animator->AddPreAction(update, this);
    else
        animator->AddPostAction(update, this);
}

void TFlowCategoryControl::SetStageListOpen(bool open, bool apply, TControlAnimator* animator) {
    // A bar without stages never opens; asking to open it is the same as asking to close it.
    open = open && HasStages();
    if (open == FStageListOpen)
        return;
    FStageListOpen = open;
    UpdateStageList(apply, animator);
}

void TFlowCategoryControl::UpdateStageList(bool apply, TControlAnimator* animator) {
    // The expand glyph follows the open state even when apply is false and the list itself is left
    // alone.
    if (FExpandButton)
        SetButtonGlyph(FExpandButton, FStageListOpen ? ViewImageName(TViewImage::Collapse)
                                                     : ViewImageName(TViewImage::Expand));
    if (!apply || !FStageList)
        return;
    // The list of a hidden bar is always hidden, whatever its open state.
    if (!GetVisible()) {
        FStageList->Hide();
        return;
    }
    // The target is the full height when open, otherwise 0. The animator shows the list before
    // growing it and hides it after shrinking it to 0.
    const int32_t height = FStageListOpen ? FStageList->GetFullHeight() : 0;
    if (animator) {
        const vcl::TPoint origin = GetListOrigin();
        animator->AddControl(FStageList,
                             TAnimationBounds::Create(origin.x, origin.y, FStageList->GetListWidth(), height));
        if (FStageListOpen)
            animator->AddPreAction([](void* list) { static_cast<vcl::TControl*>(list)->SetVisible(true); }, FStageList);
        else
            animator->AddPostAction([](void* list) { static_cast<vcl::TControl*>(list)->Hide(); }, FStageList);
        return;
    }
    // Without an animator, height and visibility change at once.
    FStageList->SetHeight(height);
    FStageList->SetVisible(FStageListOpen);
}

void TFlowCategoryControl::Dispatch(vcl::TMessage& message) {
    TFlowBaseControl::Dispatch(message);
    // When the bar is shown or hidden, its list follows, except during an animation whose own
    // actions handle it.
    if (message.Msg == vcl::CM_VISIBLECHANGED && !FAnimating)
        UpdateStageList(true, nullptr);
}

// While this flag is set, ArrangeButtons leaves the list where it is and hover is ignored.
void TFlowCategoryControl::BeginAnimation() { FAnimating = true; }

void TFlowCategoryControl::EndAnimation() { FAnimating = false; }

// ---- Hover -----------------------------------------------------------------------------------------

void TFlowCategoryControl::SetHover(bool on) {
    // Hover is ignored while the workspace is busy, during an animation, and when the category
    // button is disabled. This holds even when the button is hidden because the bar is expanded.
    if (!IsWorkspaceIdle() || FAnimating || !FCategoryButton || !FCategoryButton->GetEnabled())
        return;
    SetHighlight(on);
    rtl::ComPtr<INexusWorkbenchPreferences_Internal> preferences = Preferences();
    if (!preferences || !preferences->GetExpandFlowsOnMouseHover())
        return;
    // The real cursor position decides whether the cursor is inside the bar. A leave from the bar
    // onto one of its own buttons still counts as inside and does not restart the timer.
    os::POINT cursor{};
    os::GetCursorPos(&cursor);
    const vcl::TPoint local = ScreenToClient(cursor);
    const vcl::TRect client = GetClientRect();
    const bool inside = local.x >= client.left && local.x < client.right && local.y >= client.top &&
                        local.y < client.bottom;
    if (inside == FMouseInside)
        return;
    FMouseInside = inside;
    if (inside && (!FExpanded || !FStageListOpen)) {
        // A negative delay is clamped to 0. The timer runs only while the bar is not both expanded
        // and open.
        FHoverTimer->SetInterval(static_cast<unsigned>(std::max(preferences->GetMouseHoverDelay(), 0)));
        FHoverTimer->SetEnabled(true);
    } else {
        FHoverTimer->SetEnabled(false);
    }
}

void TFlowCategoryControl::HoverTimerTick(vcl::TObject*) {
    // The timer is one-shot: it is stopped before expanding, and the next entry starts it again.
    FHoverTimer->SetEnabled(false);
    FStrip->ExpandCategory(FFlow.get(), true);
}

// ---- Clicks ----------------------------------------------------------------------------------------

void TFlowCategoryControl::CategoryClick(vcl::TObject*) {
    SelectDevice();
    // A category click selects the device, then expands this bar through the strip with animation.
    FStrip->ExpandCategory(FFlow.get(), true);
}

void TFlowCategoryControl::ExpandClick(vcl::TObject*) {
    SelectDevice();
    // Toggles the list through the strip rather than on the bar itself, so the strip can close any
    // other open list.
    if (FStageListOpen)
        FStrip->CloseStageList(FFlow.get(), true);
    else
        FStrip->OpenStageList(FFlow.get(), true);
}

void TFlowCategoryControl::DownloadExistingClick(vcl::TObject*) { PostAction(kFlowActionDownloadExisting); }

void TFlowCategoryControl::DoDeferredAction(int32_t action) {
    if (action != kFlowActionDownloadExisting) {
        TFlowBaseControl::DoDeferredAction(action);
        return;
    }
    SelectDevice();
    // Checked again because the state may have changed between the click and the posted message.
    if (!CanDownloadExisting())
        return;
    rtl::ComPtr<INexusWorkbenchCommands> commands = WorkbenchCommands();
    rtl::ComPtr<IDeviceLink_Hard> link(FStrip->GetHardLink());
    // Downloads with whole false and the third argument true, the existing-file form of the
    // download command.
    if (commands && link)
        commands->DownloadToHardDevice(link.get(), false, true);
}

} // namespace gorvik
