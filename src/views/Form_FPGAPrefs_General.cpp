// The preferences page "General": the workbench preferences shown in check boxes, number fields
// and the USB JTAG speed slider, written back when the host's preferences dialog applies them.
#include "views/Form_FPGAPrefs_General.h"

#include "RTL/COMPONENTS/XP/XPEdits2_Buttons.h"
#include "RTL/COMPONENTS/XP/XPGroups.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/COMPONENTS/XP/XPTrackBar.h"
#include "RTL/Rt_forms.h"
#include "contracts/RTL/Rt_ProcessFlow_Interfaces.h"
#include "devices/Manage_Interfaces.h"
#include "rtl/SysUtils.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "views/Form_FPGAPrefs.h"

#include <array>
#include <functional>

namespace gorvik {

namespace {

// JTAG clock ticks by slider position 1 to 9: more ticks is slower.
constexpr std::array<int32_t, 9> kTicksByPosition = {255, 128, 64, 32, 16, 8, 4, 2, 1};
// Fallbacks for values outside the table: a slider position outside 1 to 9 gives 4 ticks, and
// ticks not found in the table give position 7, whose entry is also 4 ticks, so the two fallbacks
// agree with each other.
constexpr int32_t kOutOfTableTicks = 4;
constexpr int32_t kOutOfTablePosition = 7;

// Layout in pixels: kGroupWidth is the width of every group and spacer, kBoxLeft and kBoxWidth
// place the check boxes and the description label inside a group, and kRowHeight is the height of
// each number field.
constexpr int kPageWidth = 420;
constexpr int kGroupWidth = 410;
constexpr int kBoxLeft = 12;
constexpr int kBoxWidth = 380;
constexpr int kRowHeight = 21;

// The preferences the page edits; raises when the workspace or its preferences are gone.
rtl::ComPtr<INexusWorkbenchPreferences_Internal> WorkbenchPreferences() {
    // Taken once into a local so the null check and the GetPreferences call act on the same value.
    const auto workspace = NexusWorkspace;
    if (!workspace)
        throw rtl::Exception("The general preferences cannot be reached: the Devices workspace is not open.");
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    rtl::CheckResult(workspace->GetPreferences(preferences.put()));
    // The page needs the internal interface because every getter and setter of DoLoadValues and
    // DoSaveValues is called on it; preferences without it raise just like a missing workspace.
    const auto internal = preferences.As<INexusWorkbenchPreferences_Internal>();
    if (!internal)
        throw rtl::Exception("The general preferences cannot be reached: the workspace has no preferences.");
    return internal;
}

// Whether the flow-run reporter is collecting a results summary now; false without workspace or
// reporter.
bool IsFlowRunReported() {
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return false;
    rtl::ComPtr<IProcessFlowRunner> runner;
    // A workspace without a flow runner counts as not reporting instead of raising, so a missing
    // runner only leaves the four boxes enabled.
    rtl::CheckResult(workspace->GetProcessFlowRunner(runner.put()));
    if (!runner)
        return false;
    rtl::BOOL32 enabled = rtl::kFalse32;
    rtl::CheckResult(runner->IsSummaryEnabled(enabled));
    return rtl::FromBool32(enabled);
}

// A designed control of the page on its parent, with its own place and properties.
template <class T, class F>
T* PlaceDesigned(vcl::TReader& reader, vcl::TComponent* page, vcl::TWinControl* parent, const char* name,
                 int left, int top, int width, int height, F&& setProperties) {
    // Place creates the control with its geometry; the caller's property setter runs inside
    // ReadComponent's callback, so each helper below only supplies what differs between its
    // controls.
    auto* control = Place<T>(page, parent, name, left, top, width, height);
    reader.ReadComponent(control, [&] { setProperties(*control); });
    return control;
}

TXPCheckBox* PlaceCheck(vcl::TReader& reader, vcl::TComponent* page, vcl::TWinControl* parent,
                        const char* name, int top, const char* caption, int width = kBoxWidth) {
    // Every check box shares the left edge kBoxLeft and height 17; the width defaults to
    // kBoxWidth, and "Poll" passes 60 so the interval label at left 90 fits beside it.
    return PlaceDesigned<TXPCheckBox>(reader, page, parent, name, kBoxLeft, top, width, 17,
                                      [&](TXPCheckBox& box) { box.SetCaption(caption); });
}

vcl::TLabel* PlaceLabel(vcl::TReader& reader, vcl::TComponent* page, vcl::TWinControl* parent,
                        const char* name, int left, int top, const char* caption) {
    return PlaceDesigned<vcl::TLabel>(reader, page, parent, name, left, top, 60, 13,
                                      [&](vcl::TLabel& label) { label.SetCaption(caption); });
}

TXPSpinEdit* PlaceNumber(vcl::TReader& reader, vcl::TComponent* page, vcl::TWinControl* parent,
                         const char* name, int left, int top) {
    // Both number fields, the poll interval and the hover delay, accept 1 to 3600 and start at 1
    // until DoLoadValues or DoSetDefaults sets them.
    return PlaceDesigned<TXPSpinEdit>(reader, page, parent, name, left, top, 60, kRowHeight,
                                      [](TXPSpinEdit& edit) {
                                          edit.SetMinValue(1);
                                          edit.SetMaxValue(3600);
                                          edit.SetValue(1);
                                      });
}

TXPGroupBox* PlaceGroup(vcl::TReader& reader, vcl::TComponent* page, vcl::TWinControl* parent,
                        const char* name, int top, int height, const char* caption,
                        const std::function<void(TXPGroupBox&)>& build) {
    // Groups start at left 0, span kGroupWidth and are aligned to the top; the build callback
    // places the group's children, with the group as their parent, while the group's own
    // properties are being read.
    return PlaceDesigned<TXPGroupBox>(reader, page, parent, name, 0, top, kGroupWidth, height,
                                      [&](TXPGroupBox& group) {
                                          group.SetAlign(vcl::alTop);
                                          group.SetCaption(caption);
                                          build(group);
                                      });
}

vcl::TBevel* PlaceSpacer(vcl::TReader& reader, vcl::TComponent* page, vcl::TWinControl* parent,
                         const char* name, int top) {
    // A 5-pixel spacer bevel aligned to the top separates two consecutive groups.
    return PlaceDesigned<vcl::TBevel>(reader, page, parent, name, 0, top, kGroupWidth, 5,
                                      [](vcl::TBevel& bevel) {
                                          bevel.SetAlign(vcl::alTop);
                                          bevel.SetShape(vcl::TBevelShape::bsSpacer);
                                      });
}

// The number field's value within its limits, as leaving the field would make it.
int32_t NumberOf(TXPSpinEdit* edit) {
    // CheckValue brings the value into the field's 1 to 3600 limits, so a typed value that is out
    // of range is stored within the limits and not as typed.
    return edit->CheckValue(edit->GetValue());
}

} // namespace

// ---- Layout ----------------------------------------------------------------------------------------

TFPGAPrefsForm_General::TFPGAPrefsForm_General(vcl::TComponent* owner) : TOptionsForm(owner) {
    // The groups and spacers stack from top 0: Options 0 to 110, spacer to 115, Flow Options to
    // 225, spacer to 230, Flow GUI Options to 315, spacer to 320 and the JTAG group 320 to 445,
    // which matches the client height set here.
    ReadFormResource([this](vcl::TReader& reader) {
        SetName("FPGAPrefsForm_General");
        SetCaption("General");
        GetFont()->SetName("Tahoma");
        GetFont()->SetSize(8);
        SetClientSize(kPageWidth, 445);
        BuildOptionsGroup(reader);
        Spacer1 = PlaceSpacer(reader, this, this, "Spacer1", 110);
        BuildFlowOptionsGroup(reader);
        Spacer2 = PlaceSpacer(reader, this, this, "Spacer2", 225);
        BuildFlowGUIOptionsGroup(reader);
        Spacer3 = PlaceSpacer(reader, this, this, "Spacer3", 315);
        BuildJTagTicksGroup(reader);
    });
    // An options page shows the font of the dialog it is placed on.
    SetParentFont(true);
}

TFPGAPrefsForm_General::~TFPGAPrefsForm_General() = default;

void TFPGAPrefsForm_General::BuildOptionsGroup(vcl::TReader& reader) {
    Group_Options =
        PlaceGroup(reader, this, this, "Group_Options", 0, 110, "Options", [&](TXPGroupBox& group) {
            // Live and Go Live at startup sit at tops 18 and 38; the Poll row at top 60 carries
            // its label, interval field and unit label to its right, the labels 4 pixels below the
            // field's top so their text lines up.
            Check_Live = PlaceCheck(reader, this, &group, "Check_Live", 18, "Live");
            Check_LiveAtStartup =
                PlaceCheck(reader, this, &group, "Check_LiveAtStartup", 38, "Go Live at startup");
            Check_Poll = PlaceCheck(reader, this, &group, "Check_Poll", 60, "Poll", 60);
            // Ticking or clearing Poll enables or disables the interval field at once, not only
            // when values are loaded.
            Check_Poll->OnClick = [this](vcl::TObject* sender) { Check_PollClick(sender); };
            Label1 = PlaceLabel(reader, this, &group, "Label1", 90, 62, "Interval:");
            Edit_Interval = PlaceNumber(reader, this, &group, "Edit_Interval", 150, 58);
            Label2 = PlaceLabel(reader, this, &group, "Label2", 216, 62, "seconds");
            Check_AutoShowCustomInstruments =
                PlaceCheck(reader, this, &group, "Check_AutoShowCustomInstruments", 84,
                           "Allow Auto Show for Custom Instruments");
        });
}

void TFPGAPrefsForm_General::BuildFlowOptionsGroup(vcl::TReader& reader) {
    Group_FlowOptions = PlaceGroup(
        reader, this, this, "Group_FlowOptions", 115, 110, "Flow Options", [&](TXPGroupBox& group) {
            Check_IgnoreProjectSources = PlaceCheck(reader, this, &group, "Check_IgnoreProjectSources", 18,
                                                    "Ignore FPGA source file timestamps");
            Check_IgnoreSoftware = PlaceCheck(reader, this, &group, "Check_IgnoreSoftware", 40,
                                              "Ignore software timestamps in hardware flow");
            Check_IgnoreVendorTools = PlaceCheck(reader, this, &group, "Check_IgnoreVendorTools", 62,
                                                 "Ignore version of vendor tools");
            Check_ShowSummary = PlaceCheck(reader, this, &group, "Check_ShowSummary", 84,
                                           "Show results summary dialog at end of run");
        });
}

void TFPGAPrefsForm_General::BuildFlowGUIOptionsGroup(vcl::TReader& reader) {
    Group_FlowGUIOptions = PlaceGroup(
        reader, this, this, "Group_FlowGUIOptions", 230, 85, "Flow GUI Options", [&](TXPGroupBox& group) {
            Check_UseAnimationEffects =
                PlaceCheck(reader, this, &group, "Check_UseAnimationEffects", 18, "Use animation effects");
            Check_ExpandOnMouseHover = PlaceCheck(reader, this, &group, "Check_ExpandOnMouseHover", 38,
                                                  "Expand flows (and its children) on mouse hover");
            // The hover box drives the delay field's enabled state in the same way Poll drives the
            // interval field.
            Check_ExpandOnMouseHover->OnClick = [this](vcl::TObject* sender) {
                Check_ExpandOnMouseHoverClick(sender);
            };
            Label3 = PlaceLabel(reader, this, &group, "Label3", 30, 56, "Delay:");
            Edit_MouseHoverDelay = PlaceNumber(reader, this, &group, "Edit_MouseHoverDelay", 90, 52);
            Label4 = PlaceLabel(reader, this, &group, "Label4", 156, 56, "milliseconds");
        });
}

void TFPGAPrefsForm_General::BuildJTagTicksGroup(vcl::TReader& reader) {
    Group_JTagTicks = PlaceGroup(
        reader, this, this, "Group_JTagTicks", 320, 125, "USB JTag Speed", [&](TXPGroupBox& group) {
            Label_JTagTicksDesc = PlaceDesigned<TXPLabel>(
                reader, this, &group, "Label_JTagTicksDesc", kBoxLeft, 18, kBoxWidth, 42,
                [](TXPLabel& label) {
                    label.SetWordWrap(true);
                    label.SetUnicodeText(
                        u"Move the slider below to modify the speed of the USB JTAG connection. If "
                        u"you have problems with the USB JTAG connectivity, decrease the speed.");
                });
            Label_JTagTicksSlow =
                PlaceDesigned<TXPLabel>(reader, this, &group, "Label_JTagTicksSlow", kBoxLeft, 72, 30, 13,
                                        [](TXPLabel& label) { label.SetUnicodeText(u"Slow"); });
            // The slider runs 1 to 9 between the Slow and Fast labels; through PositionToTicks
            // position 1 is 255 ticks, the slowest, and position 9 is 1 tick.
            TrackBar_JTagTicks = PlaceDesigned<TXPTrackBar>(reader, this, &group, "TrackBar_JTagTicks", 48,
                                                            64, 300, 33, [](TXPTrackBar& slider) {
                                                                slider.SetMin(1);
                                                                slider.SetMax(9);
                                                                slider.SetPosition(1);
                                                            });
            Label_JTagTicksFast =
                PlaceDesigned<TXPLabel>(reader, this, &group, "Label_JTagTicksFast", 356, 72, 30, 13,
                                        [](TXPLabel& label) { label.SetUnicodeText(u"Fast"); });
        });
}

// ---- Ticks ---------------------------------------------------------------------------------------

int32_t TFPGAPrefsForm_General::PositionToTicks(int32_t position) {
    // A position reads the table entry one below it: position 3 reads index 2, giving 64 ticks;
    // position 0 or 10 falls back to 4 ticks.
    if (position < 1 || position > static_cast<int32_t>(kTicksByPosition.size()))
        return kOutOfTableTicks;
    return kTicksByPosition[static_cast<size_t>(position - 1)];
}

int32_t TFPGAPrefsForm_General::TicksToPosition(int32_t ticks) {
    // Linear search for the first equal entry: 16 ticks is index 4, so position 5. Ticks not in
    // the table, such as 100, give position 7, which saves back as 4 ticks, so an unlisted stored
    // value is replaced on the next save.
    for (size_t i = 0; i < kTicksByPosition.size(); ++i)
        if (kTicksByPosition[i] == ticks)
            return static_cast<int32_t>(i + 1);
    return kOutOfTablePosition;
}

// ---- Behaviour -----------------------------------------------------------------------------------

void TFPGAPrefsForm_General::Check_PollClick(vcl::TObject*) {
    // Called from the click event and directly after loading or setting defaults, so the field's
    // enabled state follows the box however the box was set.
    Edit_Interval->SetEnabled(Check_Poll->GetChecked());
}

void TFPGAPrefsForm_General::Check_ExpandOnMouseHoverClick(vcl::TObject*) {
    Edit_MouseHoverDelay->SetEnabled(Check_ExpandOnMouseHover->GetChecked());
}

void TFPGAPrefsForm_General::DisableWhileRunning() {
    // Only disables, never enables again: with no run being reported the boxes keep their current
    // state. Live at startup, Show summary and the GUI options stay editable either way.
    if (!IsFlowRunReported())
        return;
    for (TXPCheckBox* box :
         {Check_Live, Check_IgnoreProjectSources, Check_IgnoreSoftware, Check_IgnoreVendorTools})
        box->SetEnabled(false);
}

void TFPGAPrefsForm_General::DoLoadValues() {
    // Raises before any control is touched, so a missing workspace or missing preferences leave
    // every control unchanged.
    const auto preferences = WorkbenchPreferences();
    Edit_Interval->SetValue(preferences->GetPollInterval());
    Check_Poll->SetChecked(preferences->GetPoll());
    // Runs after SetChecked so the interval field's enabled state matches the loaded Poll value.
    Check_PollClick(Check_Poll);
    Check_Live->SetChecked(preferences->IsLive());
    Check_LiveAtStartup->SetChecked(preferences->GetLiveAtStartup());
    Check_IgnoreProjectSources->SetChecked(preferences->GetIgnoreProjectSources());
    Check_IgnoreSoftware->SetChecked(preferences->GetIgnoreMemoryCoreDates());
    Check_IgnoreVendorTools->SetChecked(preferences->GetIgnoreVendorToolsVersion());
    Check_ShowSummary->SetChecked(preferences->GetShowResultsSummary());
    // Stored ticks become a slider position; a value outside the table shows as position 7.
    TrackBar_JTagTicks->SetPosition(TicksToPosition(preferences->GetJTagTicks()));
    Check_UseAnimationEffects->SetChecked(preferences->GetUseAnimationEffects());
    Check_ExpandOnMouseHover->SetChecked(preferences->GetExpandFlowsOnMouseHover());
    Edit_MouseHoverDelay->SetValue(preferences->GetMouseHoverDelay());
    Check_AutoShowCustomInstruments->SetChecked(preferences->GetAutoShowCustomInstruments());
    // Runs after all values are set so the delay field's enabled state follows the loaded hover
    // value.
    Check_ExpandOnMouseHoverClick(Check_ExpandOnMouseHover);
    // Last, so that during a reported run the four boxes are disabled after their values have been
    // set.
    DisableWhileRunning();
}

void TFPGAPrefsForm_General::DoSaveValues() {
    // Every field is written on each save, whether it changed or not.
    const auto preferences = WorkbenchPreferences();
    preferences->SetPoll(Check_Poll->GetChecked());
    // Both numbers go through NumberOf, so a value outside 1 to 3600 is stored within the limits.
    preferences->SetPollInterval(NumberOf(Edit_Interval));
    preferences->SetLive(Check_Live->GetChecked());
    preferences->SetLiveAtStartup(Check_LiveAtStartup->GetChecked());
    preferences->SetIgnoreProjectSources(Check_IgnoreProjectSources->GetChecked());
    preferences->SetIgnoreMemoryCoreDates(Check_IgnoreSoftware->GetChecked());
    preferences->SetIgnoreVendorToolsVersion(Check_IgnoreVendorTools->GetChecked());
    preferences->SetShowResultsSummary(Check_ShowSummary->GetChecked());
    // The slider position becomes ticks again; the default position 4 is stored as 32 ticks.
    preferences->SetJTagTicks(PositionToTicks(TrackBar_JTagTicks->GetPosition()));
    preferences->SetUseAnimationEffects(Check_UseAnimationEffects->GetChecked());
    preferences->SetExpandFlowsOnMouseHover(Check_ExpandOnMouseHover->GetChecked());
    preferences->SetMouseHoverDelay(NumberOf(Edit_MouseHoverDelay));
    preferences->SetAutoShowCustomInstruments(Check_AutoShowCustomInstruments->GetChecked());
}

int32_t TFPGAPrefsForm_General::DoGetPageFlags() {
    return 15;
}

// Two defaults differ from the workbench's first values: source timestamps are ignored and the
// slider stands at 32 ticks.
void TFPGAPrefsForm_General::DoSetDefaults() {
    Edit_Interval->SetValue(10);
    Check_Poll->SetChecked(true);
    Check_PollClick(Check_Poll);
    Check_Live->SetChecked(false);
    Check_LiveAtStartup->SetChecked(true);
    Check_IgnoreProjectSources->SetChecked(true);
    Check_IgnoreSoftware->SetChecked(true);
    Check_IgnoreVendorTools->SetChecked(false);
    Check_ShowSummary->SetChecked(true);
    TrackBar_JTagTicks->SetPosition(4);
    Check_UseAnimationEffects->SetChecked(true);
    Check_ExpandOnMouseHover->SetChecked(true);
    Edit_MouseHoverDelay->SetValue(250);
    Check_AutoShowCustomInstruments->SetChecked(false);
    // As in DoLoadValues, the click handler and DisableWhileRunning run after the values so the
    // enabled states match the defaults and a reported run still locks the four boxes.
    Check_ExpandOnMouseHoverClick(Check_ExpandOnMouseHover);
    DisableWhileRunning();
}

rtl::TObject* CreateFPGAPrefsForm_General(rtl::TObject* owner) {
    // An owner that is not a vcl::TComponent is passed on as nullptr by the dynamic_cast.
    return vcl::Create<TFPGAPrefsForm_General>(dynamic_cast<vcl::TComponent*>(owner));
}

} // namespace gorvik
