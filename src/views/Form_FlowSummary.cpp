// The "Results Summary" dialog: one group of rows per flow of the run, drawn by the dialog itself
// (title rows on grey, the lines in two alternating shades of the button face), and the printing
// of the same rows through the host's report generator from a data file in the TEMP folder.
#include "views/Form_FlowSummary.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_WindowHelpers.h"
#include "devices/Manage_Interfaces.h"
#include "os/Files.h"
#include "rtl/SysUtils.h"
#include "views/RT_HostReport.h"

#include <fstream>

namespace gorvik {

namespace {

// The first line of the report data file declares the three fields Section, Key and Value that
// each data row fills in that order, then the report's title; like the rows, it separates its
// parts with "|".
constexpr const char* kDataHeader = "Field=Section~String~Section~419|Field=Key~String~Key~419|Field=Value~"
                                    "String~Value~168|Title=Results Summary";
// The template is looked up by this name in the common templates folder; the report files listed
// under Report are opened as documents of the kind TEXT.
constexpr const char* kTemplateName = "FlowSummary.rtm";
constexpr const char* kReportDocumentKind = "TEXT";

constexpr vcl::TColor kTitleRowColor = 0x808080;
constexpr vcl::TColor kValueLineColor = 0x808080;
// The child rows alternate between two shades derived from the button face by these factors, even
// rows with 1.11 and odd rows with 1.07.
constexpr double kEvenRowScale = 1.11;
constexpr double kOddRowScale = 1.07;

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// A field of the report data file: "|" separates the fields and a line break ends the row, so a
// "|" in the text becomes a broken bar and each line break a blank.
std::string ReportField(const std::string& text) {
    std::string field;
    field.reserve(text.size());
    // Scans by index so a "\r\n" pair can be consumed as one: "a\r\nb" becomes "a b", and a lone
    // "\r" or "\n" also becomes a single blank.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '|')
            field += "\xC2\xA6"; // the broken bar, U+00A6, in UTF-8
        else if (c == '\r' || c == '\n') {
            field += ' ';
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else
            field += c;
    }
    return field;
}

// The report data file: a header line, then "title|key|value" for every line of every summary.
std::string ReportData(const TFlowSummaryList& summaries) {
    // Appended in place: "+" on a temporary string draws GCC 12's false -Warray-bounds.
    std::string text = kDataHeader;
    // Rows end with "\r\n"; each row repeats its summary's title as the section, so a summary with
    // three lines gives three rows sharing the first field, and a summary with no lines gives no
    // row.
    text += "\r\n";
    for (const TNamedFlowSummary& entry : summaries) {
        const TFlowSummary& summary = *entry.Summary;
        for (int32_t i = 0; i < summary.GetCount(); ++i)
            text += ReportField(summary.Title) + "|" + ReportField(summary.GetKey(i)) + "|" +
                    ReportField(summary.GetValue(i)) + "\r\n";
    }
    return text;
}

// Deletes the report's data file when the printing ends, also when the host refuses the report or
// the file cannot be written: it is of no use afterwards and must not pile up in the TEMP folder.
class TDataFileScope {
public:
    // Holds only the name; the destructor deletes the file whether or not it was ever created or
    // written.
    explicit TDataFileScope(std::string fileName) : FFileName(std::move(fileName)) {}
    ~TDataFileScope() { rtl::DeleteFile(FFileName); }
    TDataFileScope(const TDataFileScope&) = delete;
    TDataFileScope& operator=(const TDataFileScope&) = delete;

private:
    std::string FFileName;
};

// "Synthesize Summary" offers "Synthesize Report"; a name without "Summary" gets "Report" appended.
std::string ReportCaption(const std::string& flowName) {
    // UpperCase makes the search case-blind; find gives npos when SUMMARY is absent, and substr(0,
    // npos) keeps the whole name, so "Place" becomes "PlaceReport".
    const size_t at = rtl::UpperCase(flowName).find("SUMMARY");
    return flowName.substr(0, at) + "Report";
}

bool HasReportFile(const TFlowSummary& summary) {
    // The name is checked first, so an empty name never reaches FileExists.
    return !summary.ReportFileName.empty() && rtl::FileExists(summary.ReportFileName);
}

rtl::ComPtr<INexusWorkbenchPreferences_Internal> WorkbenchPreferences() {
    const auto workspace = NexusWorkspace;
    // Unlike the General page's lookup this returns nullptr instead of raising, so
    // ShowResultsSummary simply shows nothing without a workspace.
    if (!workspace)
        return nullptr;
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    rtl::CheckResult(workspace->GetPreferences(preferences.put()));
    return preferences ? preferences.As<INexusWorkbenchPreferences_Internal>() : nullptr;
}

void WriteTextFile(const std::string& fileName, const std::string& text) {
    // A file that cannot be opened skips the write but still reaches the check: the stream then
    // stays failed after close and the function raises, as it does for a failed write.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out)
        throw rtl::Exception("Could not write the report data file '" + fileName + "'.");
}

} // namespace

TFlowSummaryForm::TFlowSummaryForm(vcl::TComponent* owner) : TServerDialog(owner) {
    // The row shades are computed after the design is read, from the button face color; the grid
    // itself gets the window color as its background.
    ReadFormResource([this](vcl::TReader& reader) { Design(reader); });
    FEvenRowColor = ScaleColor(vcl::clBtnFace, kEvenRowScale);
    FOddRowColor = ScaleColor(vcl::clBtnFace, kOddRowScale);
    Grid_Summary->SetColor(vcl::clWindow);
}

TFlowSummaryForm::~TFlowSummaryForm() = default;

void TFlowSummaryForm::Design(vcl::TReader& reader) {
    SetName("FlowSummaryForm");
    SetCaption("Results Summary");
    SetClientSize(512, 393);
    OnShow = [this](vcl::TObject* sender) { FormShow(sender); };

    // The bottom panel holds the check box, the note and the four buttons; the grid fills the
    // client area above it, 512 by 333.
    Panel_Bottom = Place<TXPExtPanel>(this, this, "Panel_Bottom", 0, 333, 512, 60);
    reader.ReadComponent(Panel_Bottom, [&] {
        Panel_Bottom->SetKind(epkGradient);
        Panel_Bottom->SetAlign(vcl::alBottom);
    });
    DesignBottomPanel(reader);

    Grid_Summary = Place<TXPTreeList>(this, this, "Grid_Summary", 0, 0, 512, 333);
    reader.ReadComponent(Grid_Summary, [&] {
        Grid_Summary->SetAlign(vcl::alClient);
        Grid_Summary->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Grid_Summary->GetFont()->SetName("Arial");
        Grid_Summary->GetFont()->SetSize(8);
        Grid_Summary->SetParentFont(false);
        Grid_Summary->SetLookAndFeel(grid::lfFlat);
        Grid_Summary->GetBands()->Add();
        Grid_Summary->SetOptions(
            {grid::aoColumnSizing, grid::aoMultiSelect, grid::aoAutoWidth, grid::aoAutoSort});
        Grid_Summary->SetShowLines(false);
        Grid_Summary->SetShowRoot(false);
        // Every cell is painted by Grid_SummaryCustomDrawCell.
        Grid_Summary->OnCustomDrawCell = [this](vcl::TObject* sender, grid::TdxCellDrawParams& params) {
            Grid_SummaryCustomDrawCell(sender, params);
        };
        // The two columns are kept so Fill and the cell painting can find each column's index and
        // tell the columns apart.
        Column_Key = Grid_Summary->CreateColumn();
        Column_Key->SetName("Column_Key");
        Column_Key->SetCaption("Key");
        Column_Key->SetWidth(287);
        Column_Value = Grid_Summary->CreateColumn();
        Column_Value->SetName("Column_Value");
        Column_Value->SetCaption("Value");
        Column_Value->SetAlignment(vcl::taRightJustify);
        Column_Value->SetWidth(251);
    });

    Popup_Report = vcl::Create<vcl::TPopupMenu>(this);
    Popup_Report->SetName("Popup_Report");
}

void TFlowSummaryForm::DesignBottomPanel(vcl::TReader& reader) {
    Label1 = Place<TXPLabel>(this, Panel_Bottom, "Label1", 180, 8, 324, 13);
    reader.ReadComponent(Label1, [&] {
        Label1->SetAlignment(vcl::taRightJustify);
        Label1->SetAnchors({vcl::akTop, vcl::akRight});
        Label1->SetCaption("Note: The Results Summary also appears in the Output panel");
    });
    Check_Show = Place<TXPCheckBox>(this, Panel_Bottom, "Check_Show", 8, 6, 168, 17);
    reader.ReadComponent(Check_Show, [&] { Check_Show->SetCaption("Show Results Summary dialog"); });

    // One table row per button: where to store it, its name, caption, left edge, whether Escape
    // triggers it, and its click method.
    const struct {
        TXPBitBtn** button;
        const char* name;
        const char* caption;
        int left;
        bool cancel;
        void (TFlowSummaryForm::*click)(vcl::TObject*);
    } buttons[] = {
        {&Button_Print, "Button_Print", "&Print...", 8, false, &TFlowSummaryForm::Button_PrintClick},
        {&Button_Copy, "Button_Copy", "C&opy", 87, false, &TFlowSummaryForm::Button_CopyClick},
        {&Button_Report, "Button_Report", "&Report", 166, true, &TFlowSummaryForm::Button_ReportClick},
        {&Button_Close, "Button_Close", "&Close", 512 - 8 - kButtonWidth, true,
         &TFlowSummaryForm::Button_CloseClick},
    };
    // Close sits at 512 - 8 - 75 = 429, so its right edge is 8 pixels from the panel's; its
    // top-right anchor keeps that gap when the dialog is resized.
    for (const auto& b : buttons) {
        TXPBitBtn* button =
            Place<TXPBitBtn>(this, Panel_Bottom, b.name, b.left, 29, kButtonWidth, kButtonHeight);
        *b.button = button;
        reader.ReadComponent(button, [&] {
            button->SetCaption(b.caption);
            button->SetCancel(b.cancel);
            if (b.button == &Button_Close)
                button->SetAnchors({vcl::akTop, vcl::akRight});
            // The member pointer is copied into the lambda because b belongs to this loop pass and
            // is gone by the time the button is clicked.
            button->OnClick = [this, click = b.click](vcl::TObject* sender) { (this->*click)(sender); };
        });
    }
}

void TFlowSummaryForm::Fill(const TFlowSummaryList& summaries) {
    // Report starts disabled and is enabled by the first summary whose report file exists.
    Button_Report->SetEnabled(false);
    Grid_Summary->SetShowGrid(false);
    Grid_Summary->BeginUpdate();
    for (const TNamedFlowSummary& entry : summaries) {
        const TFlowSummary& summary = *entry.Summary;
        if (HasReportFile(summary))
            Button_Report->SetEnabled(true);
        // Each summary becomes a top-level title row with its trimmed title and one child row per
        // key and value; titles are level 0, which the cell painting draws as title rows.
        grid::TdxTreeListNode* title = Grid_Summary->Add();
        title->SetStrings(Column_Key->GetIndex(), rtl::Trim(summary.Title));
        for (int32_t i = 0; i < summary.GetCount(); ++i) {
            grid::TdxTreeListNode* line = title->AddChild();
            line->SetStrings(Column_Key->GetIndex(), summary.GetKey(i));
            line->SetStrings(Column_Value->GetIndex(), summary.GetValue(i));
        }
        title->Expand(true);
    }
    Grid_Summary->EndUpdate();
    // Only a pointer is kept: Print and Report read the list later, so it must outlive the
    // dialog's use, as it does in ShowResultsSummary.
    FSummaries = &summaries;
    // Ticked because the dialog only appears while the preference is on; clearing it turns the
    // preference off when the dialog closes.
    Check_Show->SetChecked(true);
}

void TFlowSummaryForm::Button_CloseClick(vcl::TObject*) {
    Close();
}

void TFlowSummaryForm::Button_PrintClick(vcl::TObject*) {
    // An empty name means no temporary file could be made; the scope that deletes the file is set
    // up before writing, so the file goes away even when writing or the report raises.
    const std::string dataFile = CreateTempFileName();
    if (dataFile.empty())
        throw rtl::Exception("Could not create a temporary file for the results summary report.");
    const TDataFileScope deleteAtEnd(dataFile);
    static const TFlowSummaryList kNoSummaries;
    // Before Fill there is no list, and the file then holds only the header line.
    WriteTextFile(dataFile, ReportData(FSummaries ? *FSummaries : kNoSummaries));
    const std::string templateFile =
        GetSpecialFolder(os::CSIDL_COMMON_TEMPLATES) + rtl::PathDelim + kTemplateName;
    RunHostReport(GetHandle(), "", templateFile, dataFile);
}

void TFlowSummaryForm::Button_CopyClick(vcl::TObject*) {
    Grid_Summary->CopyAllToClipboard();
}

void TFlowSummaryForm::Button_ReportClick(vcl::TObject*) {
    // The menu is rebuilt on each click from the summaries whose report files exist now; each item
    // carries the file's path in its hint and a caption from ReportCaption.
    Popup_Report->GetItems()->Clear();
    if (FSummaries)
        for (const TNamedFlowSummary& entry : *FSummaries) {
            if (!HasReportFile(*entry.Summary))
                continue;
            auto* item = vcl::Create<vcl::TMenuItem>(this);
            item->SetCaption(ReportCaption(entry.Name));
            item->SetHint(entry.Summary->ReportFileName);
            item->OnClick = [this](vcl::TObject* sender) { ShowReport(sender); };
            Popup_Report->GetItems()->Add(item);
        }
    // The menu opens at the button's bottom-left corner, converted to screen coordinates.
    const vcl::TPoint corner = Button_Report->ClientToScreen(vcl::TPoint{0, Button_Report->GetHeight()});
    Popup_Report->Popup(corner.x, corner.y);
}

void TFlowSummaryForm::Grid_SummaryCustomDrawCell(vcl::TObject*, grid::TdxCellDrawParams& params) {
    vcl::TCanvas* canvas = params.Canvas;
    // Level 0 nodes are the title rows from Fill; child rows take their shade from the visible
    // index, odd indices getting FOddRowColor, so the shading alternates over the rows as shown.
    const bool titleRow = params.Node->GetLevel() == 0;
    vcl::TColor background = kTitleRowColor;
    if (!titleRow)
        background = params.Node->GetVisibleIndex() % 2 == 1 ? FOddRowColor : FEvenRowColor;
    canvas->GetBrush()->SetStyle(vcl::TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(background);
    canvas->FillRect(params.Rect);
    canvas->GetFont()->Assign(params.Font);
    canvas->GetFont()->SetColor(titleRow ? vcl::clWhite : vcl::clBlack);
    // The value column uses Courier New and has a grey line down its left edge, separating it from
    // the key column.
    if (params.Column == Column_Value) {
        canvas->GetFont()->SetName("Courier New");
        canvas->GetPen()->SetStyle(vcl::TPenStyle::psSolid);
        canvas->GetPen()->SetColor(kValueLineColor);
        canvas->MoveTo(params.Rect.left, params.Rect.top);
        canvas->LineTo(params.Rect.left, params.Rect.bottom);
    } else {
        canvas->GetFont()->SetName("Arial");
    }
    // Text is drawn 3 pixels in and 2 down from the cell's corner; setting Done marks the cell as
    // painted by this handler.
    canvas->TextOut(params.Rect.left + 3, params.Rect.top + 2, params.Text);
    params.Done = true;
}

void TFlowSummaryForm::FormShow(vcl::TObject*) {}

void TFlowSummaryForm::ShowReport(vcl::TObject* sender) {
    // The sender is expected to be one of the menu items built in Button_ReportClick, whose hint
    // holds the report path; without such an item or a host client nothing happens.
    const auto* item = dynamic_cast<vcl::TMenuItem*>(sender);
    const rtl::ComPtr<IClient> client = GetClient();
    if (!item || !client)
        return;
    const std::u16string path = rtl::Utf8ToUtf16(item->GetHint());
    rtl::ComPtr<IServerDocument> document;
    // An already open document for the path is reused; only when none is found is the file opened
    // as a TEXT document, and it is shown only if one was obtained.
    rtl::CheckResult(client->GetDocumentByPath(path, document.put()));
    if (!document)
        rtl::CheckResult(client->OpenDocument(rtl::Utf8ToUtf16(kReportDocumentKind), path, document.put()));
    if (document)
        rtl::CheckResult(client->ShowDocument(document.get()));
}

void ShowResultsSummary(const TFlowSummaryList& summaries) {
    // Nothing is shown for an empty list, without a workspace or preferences, or while the
    // preference is off.
    if (summaries.empty())
        return;
    const auto preferences = WorkbenchPreferences();
    if (!preferences || !preferences->GetShowResultsSummary())
        return;
    const vcl::TOwned<TFlowSummaryForm> form = vcl::CreateOwned<TFlowSummaryForm>();
    form->Fill(summaries);
    form->ShowModal();
    // The check box state is written back after the modal dialog closes, so unticking it stops the
    // dialog for later runs.
    preferences->SetShowResultsSummary(form->Check_Show->GetChecked());
}

} // namespace gorvik
