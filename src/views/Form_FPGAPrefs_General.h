// The plug-in's preferences page "General": live mode and polling, the flow options, the flow
// buttons' behaviour and the speed of the USB JTAG connection, read from and written to the
// workbench preferences.
#pragma once

#include "RTL/RT_OptionsPages.h"

#include <cstdint>

namespace vcl {
class TBevel;
class TLabel;
} // namespace vcl

namespace gorvik {

class TXPCheckBox;
class TXPGroupBox;
class TXPLabel;
class TXPSpinEdit;
class TXPTrackBar;

// The page's controls show the preferences of the workspace's preference object; without a
// workspace or preferences, loading and applying raise. The preference setters announce each
// change themselves.
class TFPGAPrefsForm_General : public TOptionsForm {
public:
    explicit TFPGAPrefsForm_General(vcl::TComponent* owner);
    ~TFPGAPrefsForm_General() override;

    // The slider's positions 1 (slow) to 9 (fast) as JTAG clock ticks, 255 down to 1; any other
    // position gives 4 ticks.
    static int32_t PositionToTicks(int32_t position);
    // The position of the ticks in the table; ticks not in it give position 7 (4 ticks).
    static int32_t TicksToPosition(int32_t ticks);

    // The interval field is enabled exactly while "Poll" is ticked.
    void Check_PollClick(vcl::TObject* sender);
    // The delay field is enabled exactly while expanding on mouse hover is ticked.
    void Check_ExpandOnMouseHoverClick(vcl::TObject* sender);
    // While a flow run is being reported, "Live" and the three "Ignore" boxes are disabled; they
    // stay so for the life of the page.
    void DisableWhileRunning();

    TXPGroupBox* Group_Options = nullptr;
    TXPCheckBox* Check_Live = nullptr;
    TXPCheckBox* Check_LiveAtStartup = nullptr;
    TXPCheckBox* Check_Poll = nullptr;
    vcl::TLabel* Label1 = nullptr;
    TXPSpinEdit* Edit_Interval = nullptr;
    vcl::TLabel* Label2 = nullptr;
    TXPCheckBox* Check_AutoShowCustomInstruments = nullptr;
    vcl::TBevel* Spacer1 = nullptr;
    TXPGroupBox* Group_FlowOptions = nullptr;
    TXPCheckBox* Check_IgnoreProjectSources = nullptr;
    TXPCheckBox* Check_IgnoreSoftware = nullptr;
    TXPCheckBox* Check_IgnoreVendorTools = nullptr;
    TXPCheckBox* Check_ShowSummary = nullptr;
    vcl::TBevel* Spacer2 = nullptr;
    TXPGroupBox* Group_FlowGUIOptions = nullptr;
    TXPCheckBox* Check_UseAnimationEffects = nullptr;
    TXPCheckBox* Check_ExpandOnMouseHover = nullptr;
    vcl::TLabel* Label3 = nullptr;
    TXPSpinEdit* Edit_MouseHoverDelay = nullptr;
    vcl::TLabel* Label4 = nullptr;
    vcl::TBevel* Spacer3 = nullptr;
    TXPGroupBox* Group_JTagTicks = nullptr;
    TXPLabel* Label_JTagTicksDesc = nullptr;
    TXPTrackBar* TrackBar_JTagTicks = nullptr;
    TXPLabel* Label_JTagTicksSlow = nullptr;
    TXPLabel* Label_JTagTicksFast = nullptr;

protected:
    void DoLoadValues() override;
    void DoSaveValues() override;
    int32_t DoGetPageFlags() override;
    void DoSetDefaults() override;

private:
    void BuildOptionsGroup(vcl::TReader& reader);
    void BuildFlowOptionsGroup(vcl::TReader& reader);
    void BuildFlowGUIOptionsGroup(vcl::TReader& reader);
    void BuildJTagTicksGroup(vcl::TReader& reader);
};

} // namespace gorvik
