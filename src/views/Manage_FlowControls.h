// The flow button strip of a hard device panel: one bar per flow category of the device's process
// flow and one for its download flow, each with its state glyph, its run buttons and a drop-down
// list of its stages. In a narrow strip one bar is expanded and the others shrink to buttons with a
// category picture. The strip never changes the model itself: every run goes through the
// workspace's command set.
#pragma once

#include "RTL/COMPONENTS/XP/XPAnimations.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "devices/Manage_Interfaces.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"
#include "rtl/KeptAnswers.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {
class TTimer;
class TWinControl;
} // namespace vcl

namespace gorvik {

class IDevicesViewSite;
class TFlowCategoryControl;
class TFlowGroupControl;
class TXPGraphicButton;
class TXPLabel;
class TXPShape;
class THardLinkFlowsControl;

// A strip narrower than this shows one expanded bar; a wider one shows every bar 200 wide.
inline constexpr int32_t kWideFlowStripWidth = 806;
// A bar's or stage row's own message (WM_USER + 2): DoDeferredAction with the action in wParam.
// The run buttons' clicks post their action with vcl::PostCall, which drops it with the control.
inline constexpr uint32_t kFlowDeferredActionMessage = 0x0400 + 2;
// The deferred actions: run the flow, run up to and including it, download the existing file, and
// edit a stage's properties (whose refresh may rebuild the strip under the clicked button).
inline constexpr int32_t kFlowActionRun = 1;
inline constexpr int32_t kFlowActionRunUpto = 2;
inline constexpr int32_t kFlowActionDownloadExisting = 3;
inline constexpr int32_t kFlowActionProperties = 4;
// Narrower than this an expanded bar has no room for its small buttons, its border and a 40-pixel
// run button; the strip then runs past its area instead.
inline constexpr int32_t kMinExpandedFlowBarWidth = 106;

// What a bar and a stage row have in common: a flow, its state button and its run button.
class TFlowBaseControl : public TXPExtPanel {
public:
    // Derived constructors end with CreateButtons, PlaceControl and UpdateColors.
    TFlowBaseControl(THardLinkFlowsControl* strip, IProcessFlow* flow);
    ~TFlowBaseControl() override;

    IProcessFlow* GetFlow() const { return FFlow.get(); }
    THardLinkFlowsControl* GetStrip() const { return FStrip; }
    TXPGraphicButton* GetStateButton() const { return FStateButton; }
    TXPGraphicButton* GetRunButton() const { return FRunButton; }
    bool GetHover() const { return FHover; }

    virtual void CreateButtons();
    virtual void FreeButtons();
    virtual void UpdateColors();
    virtual void PlaceControl() = 0;
    // State, colours and button layout brought up to date.
    virtual void UpdateControl();
    virtual void UpdateState();
    virtual void SetHover(bool on);
    // The work of a click, run after the click has been handled: 1 run, 2 run up to, 3 download
    // the existing file.
    virtual void DoDeferredAction(int32_t action);

    bool IsWorkspaceIdle() const;
    bool IsDownloadFlow() const;
    bool CanDownload() const;
    bool IsFlowEnabled() const;
    bool CanRun() const;
    bool IsHighlighted() const;
    // The state glyph's image name and the state text of the flow.
    void GetStateGlyphAndText(std::string& imageName, std::string& text) const;
    // Makes the strip's device current.
    void SelectDevice();
    // Runs the flow through the command set and rebuilds the strip when it ended done (also when
    // the command raised). Static: the run may free the control that started it.
    static void RunFlow(THardLinkFlowsControl* strip, rtl::ComPtr<IProcessFlow> flow, bool whole);
    // kFlowDeferredActionMessage: DoDeferredAction with wParam.
    void WMDeferredAction(vcl::TMessage& message);

protected:
    TXPGraphicButton* CreateFlowButton(std::string_view imageName, vcl::TNotifyEvent onClick);
    void ColorButton(TXPGraphicButton* button);
    void SetHighlight(bool on);
    void SetButtonGlyph(TXPGraphicButton* button, std::string_view imageName);
    // The click handlers of the run buttons: the work is posted.
    void RunClick(vcl::TObject* sender);
    void PostAction(int32_t action);
    // The buttons shown by the tables, then laid out.
    virtual void ApplyButtonVisibility();
    virtual void ArrangeButtons() = 0;
    void Resize() override;
    void Dispatch(vcl::TMessage& message) override;
    void BeforeDestruction() override;
    std::string GetFlowName() const;

    THardLinkFlowsControl* FStrip;
    rtl::ComPtr<IProcessFlow> FFlow;
    // The image each button was last given by name.
    std::map<const TXPGraphicButton*, std::string> FGlyphNames;
    TXPGraphicButton* FStateButton = nullptr;
    TXPGraphicButton* FRunButton = nullptr;
    bool FHover = false;
};

// One row of a drop-down stage list.
class TFlowStageControl : public TFlowBaseControl {
public:
    TFlowStageControl(THardLinkFlowsControl* strip, IProcessFlow* flow, TFlowGroupControl* group);

    void CreateButtons() override;
    void FreeButtons() override;
    void UpdateColors() override;
    void PlaceControl() override;
    void UpdateState() override;
    void DoDeferredAction(int32_t action) override;
    bool CanOpenReport() const;
    bool CanEditProperties() const;
    // The stage's report files that exist (one at most: a flow names a single report).
    int32_t GetReportCount() const;
    void ReportClick(vcl::TObject* sender);
    // Posts the properties edit: its refresh of the links may rebuild the strip.
    void PropertiesClick(vcl::TObject* sender);
    TFlowGroupControl* GetGroup() const { return FGroup; }
    TXPGraphicButton* GetReportButton() const { return FReportButton; }
    TXPGraphicButton* GetPropertiesButton() const { return FPropertiesButton; }

protected:
    void ApplyButtonVisibility() override;
    void ArrangeButtons() override;
    TFlowGroupControl* FGroup;
    TXPGraphicButton* FReportButton = nullptr;
    TXPGraphicButton* FPropertiesButton = nullptr;
};

// The drop-down list of a bar's stages, placed on the port row below the hard device panel.
class TFlowGroupControl : public TXPExtPanel {
public:
    explicit TFlowGroupControl(TFlowCategoryControl* bar);
    ~TFlowGroupControl() override;

    // 22 per stage row plus 2.
    int32_t GetFullHeight() const;
    // w when w >= 200, else w + 42; w of 0 or less means the bar's width.
    int32_t GetListWidth(int32_t width = 0) const;
    int32_t GetStageCount() const { return static_cast<int32_t>(FStages.size()); }
    void AddStage(TFlowStageControl* stage) { FStages.push_back(stage); }
    TFlowStageControl* GetStage(int32_t index) const { return FStages.at(static_cast<size_t>(index)); }
    TFlowCategoryControl* GetBar() const { return FBar; }

private:
    TFlowCategoryControl* FBar;
    // Children of the list: the toolkit frees them with it.
    std::vector<TFlowStageControl*> FStages;
};

// A bar of the strip: one flow category, or the download flow.
class TFlowCategoryControl : public TFlowBaseControl, public IAnimatedControl {
public:
    TFlowCategoryControl(THardLinkFlowsControl* strip, IProcessFlow* flow);
    ~TFlowCategoryControl() override;

    void CreateButtons() override;
    void FreeButtons() override;
    void UpdateColors() override;
    void PlaceControl() override;
    void UpdateControl() override;
    void UpdateState() override;
    void SetHover(bool on) override;
    void DoDeferredAction(int32_t action) override;

    void BeginAnimation() override;
    void EndAnimation() override;

    bool HasStages() const;
    bool CanDownloadExisting() const;
    bool IsExpanded() const { return FExpanded; }
    bool IsStageListOpen() const { return FStageListOpen; }
    bool IsAnimating() const { return FAnimating; }
    TFlowGroupControl* GetStageList() const { return FStageList; }
    TXPGraphicButton* GetCategoryButton() const { return FCategoryButton; }
    TXPGraphicButton* GetRunUptoButton() const { return FRunUptoButton; }
    TXPGraphicButton* GetExpandButton() const { return FExpandButton; }
    TXPGraphicButton* GetDownloadExistingButton() const { return FDownloadExistingButton; }
    vcl::TTimer* GetHoverTimer() const { return FHoverTimer; }
    // The category picture's image name; empty when the flow's name has none.
    std::string GetCategoryGlyph() const;
    // Where the stage list hangs below the bar, in the port row's coordinates.
    vcl::TPoint GetListOrigin() const;
    void SetExpanded(bool expanded, TControlAnimator* animator);
    void SetStageListOpen(bool open, bool apply, TControlAnimator* animator);
    void UpdateButtonVisibility();
    void UpdateStageList(bool apply, TControlAnimator* animator);
    void HoverTimerTick(vcl::TObject* sender);
    // The buttons placed for the bar's present width; the list follows unless animating.
    void ArrangeButtons() override;

protected:
    void ApplyButtonVisibility() override;
    void Dispatch(vcl::TMessage& message) override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    void CategoryClick(vcl::TObject* sender);
    void ExpandClick(vcl::TObject* sender);
    void DownloadExistingClick(vcl::TObject* sender);
    TFlowGroupControl* FStageList = nullptr;
    bool FStageListOpen = false;
    bool FExpanded = false;
    TXPGraphicButton* FCategoryButton = nullptr;
    TXPGraphicButton* FRunUptoButton = nullptr;
    TXPGraphicButton* FExpandButton = nullptr;
    TXPGraphicButton* FDownloadExistingButton = nullptr;
    bool FAnimating = false;
    bool FMouseInside = false;
    vcl::TTimer* FHoverTimer = nullptr;
};

// The strip itself: a component without owner that its hard device panel makes, lays out and
// frees; it hears when the hard panel or the port row frees one of its parts first.
class THardLinkFlowsControl : public vcl::TComponent {
public:
    // The bars go on the hard panel, their stage lists on the hard panel's parent (the port row).
    THardLinkFlowsControl(IDevicesViewSite& site, IDeviceLink_Hard* hardLink, vcl::TWinControl* hardPanel);
    ~THardLinkFlowsControl() override;
    THardLinkFlowsControl(const THardLinkFlowsControl&) = delete;
    THardLinkFlowsControl& operator=(const THardLinkFlowsControl&) = delete;

    // Stores the link (nil clears it); does not rebuild.
    void SetHardLink(IDeviceLink_Hard* link);
    IDeviceLink_Hard* GetHardLink() const { return FHardLink; }
    // The link's download flow (nil without link). Every bar and stage asks while a rebuild lays
    // them out: a kept answer (rtl/KeptAnswers.h), asked of the link once in a rebuild or refresh.
    rtl::ComPtr<IProcessFlow> GetDownloadFlow() const;
    // Lays the bars out in that area of the hard panel.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    void Relayout();
    // Shows the link's flows: bars made anew when the flows differ from those shown, else the bars
    // kept with their states brought up to date; the open stage list stays open.
    void Rebuild();
    // The flow of the first bar whose stage list is open; nil when none.
    rtl::ComPtr<IProcessFlow> GetOpenFlow() const;
    void OpenStageList(IProcessFlow* flow, bool animate);
    void CloseStageList(IProcessFlow* flow, bool animate);
    void ExpandCategory(IProcessFlow* flow, bool animate);
    // Nested; the outermost level switches drawing of the port row off and on.
    void BeginUpdate();
    void EndUpdate();

    bool IsNarrow() const;
    int32_t GetExpandedWidth() const;
    TFlowCategoryControl* GetMainCategory() const;
    // Found from the last bar backwards: the first category flow that is runnable.
    rtl::ComPtr<IProcessFlow> GetLastRunnableCategoryFlow() const;

    // The area last laid out (after centring).
    int32_t GetLeft() const { return FLeft; }
    int32_t GetTop() const { return FTop; }
    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    // The area the panel asked for, before centring.
    int32_t GetAreaWidth() const { return FAreaWidth; }
    int32_t GetBarCount() const { return static_cast<int32_t>(FBars.size()); }
    TFlowCategoryControl* GetBar(int32_t index) const { return FBars.at(static_cast<size_t>(index)); }
    IDevicesViewSite& GetSite() const { return FSite; }
    vcl::TWinControl* GetHardPanel() const { return FHardPanel; }
    TXPLabel* GetNoFlowLabel() const { return FNoFlowLabel; }
    TXPLabel* GetVendorToolLabel() const { return FVendorToolLabel; }
    TXPShape* GetSpacer() const { return FSpacer; }
protected:
    // A bar, stage list, label or the spacer was freed by someone else (the port row or the hard
    // panel freeing their children).
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    void ClearBars();
    // The bars of the root's categories and of the download flow.
    void ShowFlows(IProcessFlow* root);
    // The bars show these flows in this order, each with its stages.
    bool ShowsFlows(const std::vector<rtl::ComPtr<IProcessFlow>>& flows) const;
    // An animator when asked to animate and the preferences allow it; nil otherwise.
    std::unique_ptr<TControlAnimator> CreateAnimator(bool animate, int32_t interval, int32_t frames) const;
    void ExpandAnimated(IProcessFlow* flow, TControlAnimator& animator);
    vcl::TPoint ToRow(vcl::TPoint point) const;

    IDevicesViewSite& FSite;
    vcl::TWinControl* FHardPanel;
    // Not counted: the panel replaces it on every rebuild of its row.
    IDeviceLink_Hard* FHardLink = nullptr;
    int32_t FLeft = 0;
    int32_t FTop = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    // As asked: Relayout lays out this area again, so centring never turns a wide strip narrow.
    int32_t FAreaLeft = 0;
    int32_t FAreaWidth = 0;
    // In strip order; made without owner, freed by the strip (before the hard panel frees its
    // children).
    std::vector<TFlowCategoryControl*> FBars;
    int32_t FUpdateCount = 0;
    // The download flow, kept in a kept scope for every control that asks.
    mutable rtl::TKeptAnswer<rtl::ComPtr<IProcessFlow>> FDownloadFlow;
    TXPShape* FSpacer = nullptr;
    TXPLabel* FNoFlowLabel = nullptr;
    TXPLabel* FVendorToolLabel = nullptr;
};

} // namespace gorvik
