// The flow button strip of a hard device panel: its bars made anew from the link's flows, their
// layout in the panel's area, and the stage lists opened, closed and expanded (animated when the
// preferences ask for it).
#include "views/Manage_FlowControls.h"

#include "views/Form_NexusWorkbench_Site.h"
#include "views/Manage_FlowControls_Internal.h"
#include "views/Manage_Panels_Shape.h"

#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/RT_Dialogs.h"
#include "RTL/RT_WindowHelpers.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "os/Messages.h"
#include "os/Windowing.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/ExtCtrls.h"

#include <algorithm>

namespace gorvik {

namespace flowstrip {

// Returns null when there is no workspace, so callers must check the result before use.
rtl::ComPtr<INexusWorkbenchPreferences_Internal> Preferences() {
    if (!NexusWorkspace)
        return nullptr;
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    rtl::CheckResult(NexusWorkspace->GetPreferences(preferences.put()));
    return preferences.As<INexusWorkbenchPreferences_Internal>();
}

namespace {

// The helpers below share one rule: a null flow gives an empty string, false or 0 without calling
// anything. The UTF-16 text is returned as UTF-8.
std::string WideText(IProcessFlow* flow, rtl::HRESULT (IProcessFlow::*get)(std::u16string&)) {
    if (!flow)
        return {};
    std::u16string text;
    rtl::CheckResult((flow->*get)(text));
    return rtl::Utf16ToUtf8(text);
}

// Any nonzero BOOL32 counts as true.
bool Flag(IProcessFlow* flow, rtl::HRESULT (IProcessFlow::*get)(rtl::BOOL32&)) {
    if (!flow)
        return false;
    rtl::BOOL32 value = 0;
    rtl::CheckResult((flow->*get)(value));
    return value != 0;
}

int32_t Number(IProcessFlow* flow, rtl::HRESULT (IProcessFlow::*get)(int32_t&)) {
    if (!flow)
        return 0;
    int32_t value = 0;
    rtl::CheckResult((flow->*get)(value));
    return value;
}

} // namespace

// Each accessor binds one IProcessFlow getter to the null-safe helpers above.
std::string FlowName(IProcessFlow* flow) { return WideText(flow, &IProcessFlow::GetName); }
std::string FlowCaption(IProcessFlow* flow) { return WideText(flow, &IProcessFlow::GetCaption); }
std::string FlowDescription(IProcessFlow* flow) { return WideText(flow, &IProcessFlow::GetDescription); }
bool FlowIsRunning(IProcessFlow* flow) { return Flag(flow, &IProcessFlow::IsRunning); }
bool FlowIsRunnable(IProcessFlow* flow) { return Flag(flow, &IProcessFlow::IsRunnable); }
bool FlowIsCategory(IProcessFlow* flow) { return Flag(flow, &IProcessFlow::IsCategory); }
int32_t FlowState(IProcessFlow* flow) { return Number(flow, &IProcessFlow::GetState); }
int32_t FlowResult(IProcessFlow* flow) { return Number(flow, &IProcessFlow::GetResult); }
int32_t FlowChildCount(IProcessFlow* flow) { return Number(flow, &IProcessFlow::GetChildCount); }

// A null flow gives an empty pointer; the index is passed on without a range check.
rtl::ComPtr<IProcessFlow> FlowChild(IProcessFlow* flow, int32_t index) {
    rtl::ComPtr<IProcessFlow> child;
    if (flow)
        rtl::CheckResult(flow->GetChild(index, child.put()));
    return child;
}

// A null link gives an empty pointer.
rtl::ComPtr<IProcessFlow> DownloadFlowOf(IDeviceLink* link) {
    rtl::ComPtr<IProcessFlow> flow;
    if (link)
        rtl::CheckResult(link->GetDownloadFlow(flow.put()));
    return flow;
}

} // namespace flowstrip

using namespace flowstrip;

namespace {

// The label has no owner and is parented to the hard panel, hidden until Rebuild shows it.
TXPLabel* CreateMessageLabel(vcl::TWinControl* hardPanel, vcl::TColor color, const std::u16string& text) {
    auto* label = new TXPLabel(nullptr);
    label->SetVisible(false);
    // With top alignment, a large Top places the label after the panel's other top-aligned
    // controls.
    label->SetTop(1000);
    label->SetAlign(vcl::alTop);
    label->SetSmoothDraw(true);
    label->SetAlignment(vcl::taCenter);
    label->SetLayout(vcl::tlTop);
    label->SetWordWrap(true);
    label->SetTransparent(true);
    vcl::TFont* font = label->GetFont();
    font->SetName("Arial");
    font->SetSize(14);
    font->SetStyle({vcl::fsBold, vcl::fsItalic});
    font->SetColor(color);
    label->SetUnicodeText(text);
    // It copies the panel's drag handlers, so dragging over the label behaves like dragging over
    // the panel.
    label->OnDragOver = hardPanel->OnDragOver;
    label->OnDragDrop = hardPanel->OnDragDrop;
    label->SetParent(hardPanel);
    return label;
}

// The animator's callbacks: plain functions with the control as data.
void ShowControl(void* control) { static_cast<vcl::TControl*>(control)->SetVisible(true); }
// Passed to the animator as a post-action, so a collapsed stage list is hidden only after its
// shrink has played.
void HideControl(void* control) { static_cast<vcl::TControl*>(control)->Hide(); }

} // namespace

// ---- Life ------------------------------------------------------------------------------------------

THardLinkFlowsControl::THardLinkFlowsControl(IDevicesViewSite& site, IDeviceLink_Hard* hardLink,
                                             vcl::TWinControl* hardPanel)
    : vcl::TComponent(nullptr), FSite(site), FHardPanel(hardPanel), FHardLink(hardLink) {
    // An 8-pixel rectangle with clear brush and pen: an invisible gap at the top of the panel.
    FSpacer = new TXPShape(nullptr);
    FSpacer->SetShape(vcl::TShapeType::stRectangle);
    FSpacer->GetBrush()->SetStyle(vcl::TBrushStyle::bsClear);
    FSpacer->GetPen()->SetStyle(vcl::TPenStyle::psClear);
    FSpacer->SetHeight(8);
    FSpacer->SetAlign(vcl::alTop);
    FSpacer->SetVisible(true);
    FSpacer->SetParent(hardPanel);
    // This control is not the owner of the spacer or the labels. FreeNotification lets
    // Notification clear their pointers if something else frees them first.
    FreeNotification(FSpacer);
    FNoFlowLabel = CreateMessageLabel(hardPanel, ScaleColor(vcl::clBtnFace, 0.6), u"No Process Flow");
    FreeNotification(FNoFlowLabel);
    FVendorToolLabel = CreateMessageLabel(hardPanel, GetWarningTextColor(), u"Unsupported version of XXX");
    FreeNotification(FVendorToolLabel);
}

THardLinkFlowsControl::~THardLinkFlowsControl() {
    // Bars go first, then the spacer and labels. Any pointer that Notification already cleared is
    // null here.
    ClearBars();
    vcl::FreeAndNil(FSpacer);
    vcl::FreeAndNil(FNoFlowLabel);
    vcl::FreeAndNil(FVendorToolLabel);
}

void THardLinkFlowsControl::SetHardLink(IDeviceLink_Hard* link) {
    // Drops the cached download flow so the next GetDownloadFlow reads the new link.
    FHardLink = link;
    FDownloadFlow = {};
}

rtl::ComPtr<IProcessFlow> THardLinkFlowsControl::GetDownloadFlow() const {
    // FDownloadFlow is filled through the lambda from the current link; SetHardLink empties it.
    return FDownloadFlow.Get([this] { return DownloadFlowOf(FHardLink); });
}

void THardLinkFlowsControl::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TComponent::Notification(component, operation);
    // Only removals matter; every pointer that matches the freed component is cleared.
    if (operation != vcl::TOperation::opRemove)
        return;
    if (component == FSpacer)
        FSpacer = nullptr;
    if (component == FNoFlowLabel)
        FNoFlowLabel = nullptr;
    if (component == FVendorToolLabel)
        FVendorToolLabel = nullptr;
    // Drops a freed bar from FBars, so the layout code never walks a freed bar.
    std::erase(FBars, component);
}

void THardLinkFlowsControl::ClearBars() {
    // Taken out of the list first: freeing a bar tells the strip.
    std::vector<TFlowCategoryControl*> bars;
    bars.swap(FBars);
    for (TFlowCategoryControl* bar : bars) {
        // Unregistered first, so freeing this bar sends no removal notice back for it.
        RemoveFreeNotification(bar);
        vcl::FreeObject(bar);
    }
}

// ---- Rebuild ---------------------------------------------------------------------------------------

void THardLinkFlowsControl::BeginUpdate() {
    // Only the outermost BeginUpdate suspends the row, which is the panel's parent. Nested calls
    // only count.
    if (FUpdateCount++ == 0 && FHardPanel)
        BeginControlUpdate(FHardPanel->GetParent());
}

void THardLinkFlowsControl::EndUpdate() {
    // An extra EndUpdate at count 0 is ignored. Only the call that brings the count back to 0 goes
    // on.
    if (FUpdateCount == 0 || --FUpdateCount > 0)
        return;
    vcl::TWinControl* row = FHardPanel ? FHardPanel->GetParent() : nullptr;
    if (!row || !row->HandleAllocated())
        return;
    // Turns drawing of the row back on.
    row->Perform(os::WM_SETREDRAW, 1, 0);
    // A row that cannot be seen, scrolled out of the view's sight or inside an update of the view
    // that switched drawing off above it, is painted in full when it comes to light.
    if (os::IsWindowVisible(row->GetHandle()) && FSite.IsPortRowInSight(*row))
        RefreshControlTree(row);
    // Runs whenever the row has a handle, whether or not the row was refreshed.
    ProcessPaintMessages();
}

void THardLinkFlowsControl::Rebuild() {
    // Every bar and stage asks the same questions of the link while the rebuild lays them out.
    const rtl::TKeptScope rebuild("flow strip rebuild", rtl::TKeptNesting::Join);
    // Bracketing the rebuild means EndUpdate runs on every exit from this scope, including an
    // exception from CheckResult.
    const rtl::TBracket update([this] { BeginUpdate(); }, [this] { EndUpdate(); });
    rtl::ComPtr<IProject> project;
    rtl::ComPtr<IProcessFlow> root;
    if (FHardLink) {
        rtl::CheckResult(FHardLink->GetProject(project.put()));
        rtl::CheckResult(FHardLink->GetProcessFlow(root.put()));
    }
    const bool vendorToolUsable = FHardLink && FHardLink->CanUseVendorTool();
    // Three cases follow. With a link, a project, a root flow and a usable vendor tool, the flows
    // are shown. With a link whose tool is unusable, a tool message is shown. In every other case
    // the no-flow message is shown.
    if (FHardLink && project && root && vendorToolUsable) {
        if (FNoFlowLabel)
            FNoFlowLabel->Hide();
        if (FVendorToolLabel)
            FVendorToolLabel->Hide();
        ShowFlows(root.get());
    } else if (FHardLink && !vendorToolUsable) {
        ClearBars();
        if (FNoFlowLabel)
            FNoFlowLabel->Hide();
        if (FVendorToolLabel) {
            const std::string tool = FHardLink->GetVendorToolText();
            // For a tool text T: installed gives "Unsupported version of T", otherwise "T could
            // not be found".
            const std::string text = FHardLink->IsVendorToolInstalled() ? "Unsupported version of " + tool
                                                                        : tool + " could not be found";
            FVendorToolLabel->SetUnicodeText(rtl::Utf8ToUtf16(text));
            FVendorToolLabel->SetVisible(true);
        }
    } else {
        ClearBars();
        if (FNoFlowLabel)
            FNoFlowLabel->SetVisible(true);
        if (FVendorToolLabel)
            FVendorToolLabel->Hide();
    }
}

bool THardLinkFlowsControl::ShowsFlows(const std::vector<rtl::ComPtr<IProcessFlow>>& flows) const {
    // True only when the bars match the flows one to one, in order, by interface pointer, and each
    // bar's stage list holds the same child flows in order. A bar without a stage list fails the
    // check.
    if (FBars.size() != flows.size())
        return false;
    for (size_t i = 0; i < flows.size(); ++i) {
        const TFlowCategoryControl* bar = FBars[i];
        const TFlowGroupControl* list = bar->GetStageList();
        const int32_t stages = FlowChildCount(flows[i].get());
        if (bar->GetFlow() != flows[i].get() || !list || list->GetStageCount() != stages)
            return false;
        for (int32_t j = 0; j < stages; ++j)
            if (list->GetStage(j)->GetFlow() != FlowChild(flows[i].get(), j).get())
                return false;
    }
    return true;
}

void THardLinkFlowsControl::ShowFlows(IProcessFlow* root) {
    std::vector<rtl::ComPtr<IProcessFlow>> flows;
    const int32_t count = FlowChildCount(root);
    for (int32_t i = 0; i < count; ++i)
        flows.push_back(FlowChild(root, i));
    // The download flow, if the link has one, is always the last bar, after the root's children.
    if (rtl::ComPtr<IProcessFlow> download = GetDownloadFlow())
        flows.push_back(std::move(download));
    // The list open before stays open; a running flow's list opens instead (the last one running).
    const std::string openName = FlowName(GetOpenFlow().get());
    rtl::ComPtr<IProcessFlow> toOpen;
    // The earlier open name is looked up, case-insensitively, only among the root's children, not
    // the download flow.
    for (int32_t i = 0; i < count && !toOpen && !openName.empty(); ++i)
        if (rtl::SameText(FlowName(flows[static_cast<size_t>(i)].get()), openName))
            toOpen = flows[static_cast<size_t>(i)];
    // A running flow overrides the earlier choice; when several are running, the last in bar order
    // wins.
    for (const rtl::ComPtr<IProcessFlow>& flow : flows)
        if (FlowIsRunning(flow.get()))
            toOpen = flow;
    if (!ShowsFlows(flows)) {
        // The flows differ, so every bar is replaced and the chosen list opens without animation.
        ClearBars();
        for (const rtl::ComPtr<IProcessFlow>& flow : flows) {
            auto* bar = new TFlowCategoryControl(this, flow.get());
            FBars.push_back(bar);
            FreeNotification(bar);
        }
        OpenStageList(toOpen.get(), false);
        Relayout();
        return;
    }
    // The same flows: the bars stay and take their states in place, laid out as new bars would be
    // (the open list's bar, else the last, is the one expanded in a narrow strip).
    const bool open = toOpen && NexusWorkspace;
    for (TFlowCategoryControl* bar : FBars)
        bar->SetStageListOpen(open && bar->GetFlow() == toOpen.get(), true, nullptr);
    // The main bar is the first bar with an open list, otherwise the last bar. In a narrow strip
    // it is the only bar expanded; in a wide strip every bar is expanded.
    TFlowCategoryControl* main = FBars.empty() ? nullptr : FBars.back();
    for (TFlowCategoryControl* bar : FBars)
        if (bar->IsStageListOpen()) {
            main = bar;
            break;
        }
    for (TFlowCategoryControl* bar : FBars)
        bar->SetExpanded(!IsNarrow() || bar == main, nullptr);
    Relayout();
}

// ---- Layout ----------------------------------------------------------------------------------------

bool THardLinkFlowsControl::IsNarrow() const { return FAreaWidth < kWideFlowStripWidth; }

// A wide strip gives every bar the fixed wide width. A narrow strip gives the main bar what is
// left after the collapsed bars and gaps. For 3 bars that is min(area, kNarrowStripWidth) - 2 *
// (kCollapsedBarWidth + kBarGap), never less than kMinExpandedFlowBarWidth.
int32_t THardLinkFlowsControl::GetExpandedWidth() const {
    if (!IsNarrow())
        return kWideBarWidth;
    // Treated as at least one bar, so an empty strip takes nothing off.
    const int32_t bars = std::max<int32_t>(GetBarCount(), 1);
    const int32_t width = std::min(FAreaWidth, kNarrowStripWidth) - (kCollapsedBarWidth + kBarGap) * (bars - 1);
    return std::max(width, kMinExpandedFlowBarWidth);
}

// The first expanded bar, else the first bar with an open list, else the last bar. With no bars it
// returns null.
TFlowCategoryControl* THardLinkFlowsControl::GetMainCategory() const {
    if (FBars.empty())
        return nullptr;
    for (TFlowCategoryControl* bar : FBars)
        if (bar->IsExpanded())
            return bar;
    for (TFlowCategoryControl* bar : FBars)
        if (bar->IsStageListOpen())
            return bar;
    return FBars.back();
}

void THardLinkFlowsControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    // The area is kept apart from FLeft and FWidth, which shrink to the centred strip below.
    FAreaLeft = left;
    FAreaWidth = width;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    if (FBars.empty())
        return;
    const bool narrow = IsNarrow();
    const int32_t expandedWidth = GetExpandedWidth();
    TFlowCategoryControl* main = GetMainCategory();
    const int32_t bars = GetBarCount();
    // Total width of the strip: one gap between each pair of bars plus each bar's width.
    int32_t total = kBarGap * (bars - 1);
    for (TFlowCategoryControl* bar : FBars)
        total += (!narrow || bar == main) ? expandedWidth : kCollapsedBarWidth;
    // A strip that does not fit starts at the area's left edge rather than left of it.
    const int32_t margin = std::max((width - total) / 2, 0);
    FLeft += margin;
    FWidth -= 2 * margin;
    int32_t x = FLeft;
    for (TFlowCategoryControl* bar : FBars) {
        const bool expanded = !narrow || bar == main;
        bar->SetExpanded(expanded, nullptr);
        const int32_t barWidth = expanded ? expandedWidth : (narrow ? kCollapsedBarWidth : kWideBarWidth);
        bar->SetBounds(x, FTop, barWidth, kBarHeight);
        bar->UpdateControl();
        x += barWidth + kBarGap;
    }
}

// Lays out again from the stored area rather than the centred strip, so the margin is worked out
// afresh.
void THardLinkFlowsControl::Relayout() { SetBounds(FAreaLeft, FTop, FAreaWidth, FHeight); }

// ---- Queries ---------------------------------------------------------------------------------------

rtl::ComPtr<IProcessFlow> THardLinkFlowsControl::GetOpenFlow() const {
    // The first bar whose stage list is open; otherwise null.
    for (TFlowCategoryControl* bar : FBars)
        if (bar->IsStageListOpen())
            return bar->GetFlow();
    return nullptr;
}

// Searches from the last bar backward for a flow that is both a category and runnable.
rtl::ComPtr<IProcessFlow> THardLinkFlowsControl::GetLastRunnableCategoryFlow() const {
    for (auto it = FBars.rbegin(); it != FBars.rend(); ++it) {
        IProcessFlow* flow = (*it)->GetFlow();
        if (flow && FlowIsCategory(flow) && FlowIsRunnable(flow))
            return flow;
    }
    return nullptr;
}

vcl::TPoint THardLinkFlowsControl::ToRow(vcl::TPoint point) const {
    // Converts from the panel's coordinates to its parent row's coordinates, going through screen
    // coordinates. Without a parent row the point is returned unchanged.
    vcl::TWinControl* row = FHardPanel ? FHardPanel->GetParent() : nullptr;
    if (!row)
        return point;
    return row->ScreenToClient(FHardPanel->ClientToScreen(point));
}

// ---- Stage lists and expanding ---------------------------------------------------------------------

std::unique_ptr<TControlAnimator> THardLinkFlowsControl::CreateAnimator(bool animate, int32_t interval,
                                                                       int32_t frames) const {
    // Returns null when animation is not asked for, there are no preferences, or effects are
    // turned off. Callers then apply each change at once by passing a null animator.
    if (!animate)
        return nullptr;
    rtl::ComPtr<INexusWorkbenchPreferences_Internal> preferences = Preferences();
    if (!preferences || !preferences->GetUseAnimationEffects())
        return nullptr;
    return std::make_unique<TControlAnimator>(interval, frames);
}

void THardLinkFlowsControl::OpenStageList(IProcessFlow* flow, bool animate) {
    // Only acts with a flow and a workspace.
    if (!flow || !NexusWorkspace)
        return;
    std::unique_ptr<TControlAnimator> animator = CreateAnimator(animate, 2, 10);
    // Opens the list of the matching bar and closes the list of every other bar. Animation runs
    // only after every bar has queued its change.
    for (TFlowCategoryControl* bar : FBars)
        bar->SetStageListOpen(bar->GetFlow() == flow, true, animator.get());
    if (animator)
        animator->Run();
}

void THardLinkFlowsControl::CloseStageList(IProcessFlow* flow, bool animate) {
    if (!flow || !NexusWorkspace)
        return;
    std::unique_ptr<TControlAnimator> animator = CreateAnimator(animate, 2, 10);
    // Only the matching bar's list closes; the others are left as they are.
    for (TFlowCategoryControl* bar : FBars)
        if (bar->GetFlow() == flow)
            bar->SetStageListOpen(false, true, animator.get());
    if (animator)
        animator->Run();
}

void THardLinkFlowsControl::ExpandCategory(IProcessFlow* flow, bool animate) {
    if (!flow || !NexusWorkspace)
        return;
    // Expanding uses fewer animation frames than opening or closing a list.
    std::unique_ptr<TControlAnimator> animator = CreateAnimator(animate, 1, 5);
    if (animator) {
        ExpandAnimated(flow, *animator);
        animator->Run();
        return;
    }
    // Without animation, the matching bar is expanded with its list open, and every other list is
    // closed. Other bars are expanded only in a wide strip. The result is then laid out again.
    for (TFlowCategoryControl* bar : FBars) {
        bar->SetExpanded(bar->GetFlow() == flow || !IsNarrow(), nullptr);
        bar->SetStageListOpen(bar->GetFlow() == flow, true, nullptr);
    }
    Relayout();
}

void THardLinkFlowsControl::ExpandAnimated(IProcessFlow* flow, TControlAnimator& animator) {
    // oldIndex is the last bar that is currently expanded; newIndex is the first bar holding the
    // flow. Either stays -1 when no bar matches.
    const int32_t count = GetBarCount();
    int32_t oldIndex = -1;
    int32_t newIndex = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (FBars[static_cast<size_t>(i)]->IsExpanded())
            oldIndex = i;
        if (FBars[static_cast<size_t>(i)]->GetFlow() == flow && newIndex < 0)
            newIndex = i;
    }
    const int32_t expandedWidth = GetExpandedWidth();
    // `slide` is how far the bars between the old and the new expanded bar must move, because one
    // bar grows and another shrinks by that amount.
    const int32_t slide = expandedWidth - kCollapsedBarWidth;
    // The list of a growing bar opens under its new place: shown first, then unfolded.
    auto openList = [&](TFlowCategoryControl* bar, int32_t left, int32_t width) {
        TFlowGroupControl* list = bar->GetStageList();
        // Nothing is done if the list is already open, the bar has no stages, or there is no list.
        if (bar->IsStageListOpen() || !bar->HasStages() || !list)
            return;
        bar->SetStageListOpen(true, false, nullptr);
        animator.AddPreAction(ShowControl, list);
        bar->ArrangeButtons();
        const vcl::TPoint origin = ToRow(vcl::Point(left, bar->GetTop() + bar->GetHeight() + kBarGap));
        // The list is aimed at the spot just under the bar, in row coordinates, at its list width
        // and full height.
        animator.AddControl(list, TAnimationBounds::Create(origin.x, origin.y, list->GetListWidth(width),
                                                           list->GetFullHeight()));
    };
    for (int32_t i = 0; i < count; ++i) {
        TFlowCategoryControl* bar = FBars[static_cast<size_t>(i)];
        const bool was = bar->IsExpanded();
        const bool target = i == newIndex;
        bar->SetExpanded(target || !IsNarrow(), &animator);
        if (was == target) {
            // For example, in a narrow strip of 4 bars with bar 0 expanded and bar 2 chosen, bar 1
            // lies between them and slides left by `slide`. When the order is the other way round,
            // it slides right instead.
            const bool between = std::min(oldIndex, newIndex) < i && i < std::max(oldIndex, newIndex);
            if (!was && between) {
                const int32_t left = oldIndex < newIndex ? bar->GetLeft() - slide : bar->GetLeft() + slide;
                animator.AddControl(bar,
                                    TAnimationBounds::Create(left, bar->GetTop(), bar->GetWidth(), bar->GetHeight()));
            } else if (was) {
                // A bar that was and stays expanded, such as in a wide strip, only opens its list
                // in place.
                openList(bar, bar->GetLeft(), bar->GetWidth());
            }
        } else if (target) {
            int32_t left = bar->GetLeft();
            int32_t width = expandedWidth;
            // A bar that grows to the right of the old one keeps its right edge and grows leftward
            // to the place its index leaves after the collapsed bars. Otherwise it keeps its left
            // edge.
            if (oldIndex < newIndex) {
                left = FLeft + (kCollapsedBarWidth + kBarGap) * newIndex;
                width = bar->GetLeft() + bar->GetWidth() - left;
            }
            animator.AddControl(bar, TAnimationBounds::Create(left, bar->GetTop(), width, bar->GetHeight()));
            openList(bar, left, width);
        } else {
            // A shrinking bar keeps the edge away from the new bar: its left edge when the new bar
            // is to its right, otherwise its right edge.
            const int32_t left =
                oldIndex < newIndex ? bar->GetLeft() : bar->GetLeft() + bar->GetWidth() - kCollapsedBarWidth;
            // Checked after SetExpanded above: a bar that stays expanded, as in a wide strip,
            // keeps its width.
            if (!bar->IsExpanded())
                animator.AddControl(bar, TAnimationBounds::Create(left, bar->GetTop(), kCollapsedBarWidth,
                                                                  bar->GetHeight()));
            TFlowGroupControl* list = bar->GetStageList();
            if (bar->IsStageListOpen() && list) {
                bar->SetStageListOpen(false, false, nullptr);
                bar->ArrangeButtons();
                const vcl::TPoint origin = ToRow(vcl::Point(left, bar->GetTop() + bar->GetHeight() + kBarGap));
                // The open list shrinks to zero height under the collapsed bar and is hidden once
                // the animation ends.
                animator.AddControl(list, TAnimationBounds::Create(origin.x, origin.y, kCollapsedBarWidth, 0));
                animator.AddPostAction(HideControl, list);
            }
        }
    }
}

} // namespace gorvik
