// The "Results Summary" dialog that ends a run of process flows: the two-column summary of every
// flow of the run, one group of rows per flow, with copying, printing through the host's report
// generator, the flows' report files and the switch that keeps the dialog away in later runs.
#pragma once

#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/COMPONENTS/XP/XPTreeList.h"
#include "RTL/Rt_forms.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "vcl/Menus.h"

#include <memory>
#include <string>
#include <vector>

namespace gorvik {

// One flow's summary under the flow's name.
struct TNamedFlowSummary {
    std::string Name;
    std::unique_ptr<TFlowSummary> Summary;
};

// The summaries of one run, in the order in which the flows first reported.
using TFlowSummaryList = std::vector<TNamedFlowSummary>;

// With at least one summary and the workbench preference ShowResultsSummary on, shows the modal
// dialog "Results Summary" filled from the summaries and returns when the user closes it, after
// storing the state of its "Show Results Summary dialog" box as that preference; otherwise
// returns at once and leaves the preference alone. The summaries stay the caller's.
void ShowResultsSummary(const TFlowSummaryList& summaries);

class TFlowSummaryForm : public TServerDialog {
public:
    // The dialog with its controls; the two row colours come from the button face.
    explicit TFlowSummaryForm(vcl::TComponent* owner);
    ~TFlowSummaryForm() override;

    // One group of rows per summary (title trimmed, then a row per line), every group expanded;
    // the Report button is enabled when some summary's report file exists, and the box ticked.
    // The list is kept by reference and must outlive the dialog's use of it.
    void Fill(const TFlowSummaryList& summaries);

    // Colours of the rows below a title: the even rows' and the odd rows' (visible index).
    vcl::TColor GetEvenRowColor() const { return FEvenRowColor; }
    vcl::TColor GetOddRowColor() const { return FOddRowColor; }

    TXPTreeList* Grid_Summary = nullptr;
    grid::TdxTreeListColumn* Column_Key = nullptr;
    grid::TdxTreeListColumn* Column_Value = nullptr;
    TXPExtPanel* Panel_Bottom = nullptr;
    TXPLabel* Label1 = nullptr;
    TXPCheckBox* Check_Show = nullptr;
    TXPBitBtn* Button_Print = nullptr;
    TXPBitBtn* Button_Copy = nullptr;
    TXPBitBtn* Button_Report = nullptr;
    TXPBitBtn* Button_Close = nullptr;
    vcl::TPopupMenu* Popup_Report = nullptr;

    void Button_CloseClick(vcl::TObject* sender);
    // Writes the report data file into a new temporary file, has the host print it with the
    // common templates' "FlowSummary.rtm" and deletes the file. A failure to write raises and
    // leaves the file behind.
    void Button_PrintClick(vcl::TObject* sender);
    // Every row with the header line, as text, onto the clipboard.
    void Button_CopyClick(vcl::TObject* sender);
    // Refills the report menu with the flows whose report file exists and pops it up under the
    // button.
    void Button_ReportClick(vcl::TObject* sender);
    // Draws the whole cell: title rows white on grey, other rows black on the two row colours by
    // visible index, values in a fixed-pitch font behind a grey line.
    void Grid_SummaryCustomDrawCell(vcl::TObject* sender, grid::TdxCellDrawParams& params);
    void FormShow(vcl::TObject* sender);
    // Brings the report file that the menu item's hint names to the front in the host, opened as
    // a text document when the host does not have it open.
    void ShowReport(vcl::TObject* sender);

private:
    void Design(vcl::TReader& reader);
    void DesignBottomPanel(vcl::TReader& reader);

    const TFlowSummaryList* FSummaries = nullptr;
    vcl::TColor FEvenRowColor = vcl::clWindow;
    vcl::TColor FOddRowColor = vcl::clWindow;
};

} // namespace gorvik
