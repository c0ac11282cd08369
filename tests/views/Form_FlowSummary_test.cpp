// The results summary dialog: when it shows and what its box does to the preference, the rows it
// fills and how it draws them, the report data file and parameters handed to the host's report
// generator, copying, and the report menu with the documents it opens in the host.
#include "views/Form_FlowSummary.h"
#include "RTL/RT_ClientServerInterface.h"
#include "views/RT_HostReport.h"

#include "CaptionLayoutCheck.h"

#include "common/DeviceDoubles.h"
#include "common/FrameworkTestSupport.h"

#include "RTL/RT_Parameters.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_VFSAPI.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/Windowing.h"
#include "os/gdi/Gdi.h"
#include "os/gdi/Surface.h"
#include "os/text/Text.h"
#include "vcl/Clipbrd.h"
#include "vcl/Forms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace gorvik {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The button face the row colours are made from: red D4, green D0, blue C8. Scaled by 1.11 and
// 1.07 per channel, rounded, as pixels 0xRRGGBB.
constexpr os::COLORREF kFlowSummaryFace = 0xC8D0D4;
// Grey of the title rows as 0xRRGGBB. The line shades are the face scaled per channel: red D4
// (212) × 1.11 = 235.3 gives EB for even rows, and × 1.07 = 226.8 gives E3 for odd rows. Green and
// blue are scaled the same way.
constexpr uint32_t kFlowSummaryTitlePixel = 0x808080;
constexpr uint32_t kFlowSummaryEvenPixel = 0xEBE7DE;
constexpr uint32_t kFlowSummaryOddPixel = 0xE3DFD6;

// One summary to build. Name is what the report menu captions are made from, Title gives the
// grid's title row and the first field of each printed row, and Lines are the key/value pairs in
// order.
struct TFlowSummaryInput {
    std::string Name;
    std::string Title;
    std::string ReportFile; // "" for none
    std::vector<std::pair<std::string, std::string>> Lines;
};

// Builds the list in input order, with one TFlowSummary per input and its lines added in order,
// each paired with its name. The list owns the summaries through unique_ptr.
TFlowSummaryList FlowSummaryListOf(const std::vector<TFlowSummaryInput>& inputs) {
    TFlowSummaryList list;
    for (const TFlowSummaryInput& input : inputs) {
        auto summary = std::make_unique<TFlowSummary>(input.Title, input.ReportFile);
        for (const auto& [key, value] : input.Lines)
            summary->AddLine(key, value);
        list.push_back({input.Name, std::move(summary)});
    }
    return list;
}

// A report run as the host received it, with the data file's bytes at that moment.
struct TFlowSummaryReportRun {
    std::string Parameters;
    // BufferSize and WithView copy what the call carried; the print test expects 256 and no view.
    int32_t BufferSize = 0;
    bool WithView = false;
    std::string DataFileName;
    std::string DataFileText;
};

class FlowSummaryFormTest : public frameworktest::FrameworkTest {
protected:
    // Sets up a host whose client the form talks to, a test clock, the GUI thread and test fonts
    // for every face. It also makes one 800×600 monitor whose work area stops at 570, sets the
    // button face the row shades come from, and replaces the host's report process with a
    // recorder.
    FlowSummaryFormTest() {
        host::KeepHostExports();
        BindClientAPI();
        BindVFSAPI();
        Context().UseTestClock(1000, 0);
        Context().SetGuiThread();
        os::text::TTestFontSettings font;
        font.ForAllFaces = true;
        os::text::SetTestFontSettings(font);
        os::screen::SetMonitors({{os::RECT{0, 0, 800, 600}, os::RECT{0, 0, 800, 570}}});
        const os::INT faceIndex = os::COLOR_BTNFACE;
        // Only COLOR_BTNFACE is changed, so kFlowSummaryFace is the base of every expected row
        // shade.
        os::SetSysColors(1, &faceIndex, &kFlowSummaryFace);
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        Host = std::make_unique<host::THost>(settings);
        SetClient(Host->Client());
        // The data file is read inside the call because the form deletes it once the report
        // returns, as the print tests check. The run is recorded before ReportAnswer is returned,
        // so a refused report is recorded too.
        Host->RegisterProcess(kHostReportProcess, [this](const host::THostProcessCall& call) {
            TFlowSummaryReportRun run{call.Parameters, call.BufferSize, call.View != nullptr, {}, {}};
            FindParameterValueStr(call.Parameters, "DataFilePath", run.DataFileName);
            run.DataFileText = frameworktest::ReadWholeFile(run.DataFileName);
            ReportRuns.push_back(run);
            return ReportAnswer;
        });
    }
    // Toolkit globals are destroyed first, then the client is unhooked before the host that
    // supplied it is freed.
    ~FlowSummaryFormTest() override {
        vcl::DestroyToolkitGlobals();
        SetClient(nullptr);
        Host.reset();
        ClearVFSAPI();
        os::text::ResetTextContext();
    }

    static void Pump() { os::TTestInput::PumpUntilIdle(); }

    // A report file of the flow, made on disk.
    std::string ExistingReport(const std::string& name) {
        // Writes one line naming the file, so the path exists for the report button and report
        // menu checks.
        const std::string path = Temp / ("reports/" + name);
        frameworktest::WriteWholeFile(path, "report of " + name + "\r\n");
        return path;
    }

    // The dialog filled from the list.
    vcl::TOwned<TFlowSummaryForm> FilledForm(const TFlowSummaryList& list) {
        auto form = vcl::CreateOwned<TFlowSummaryForm>();
        form->Fill(list);
        return form;
    }

    // The captions and hints of the report menu the Report button pops up, read while it shows,
    // and the screen point where its window opened; then the user's answer: keys, or with none a
    // click beside the menu on an empty spot of the bottom panel, which closes it.
    struct TPoppedMenu {
        std::vector<std::string> Captions;
        std::vector<std::string> Hints;
        os::POINT Corner{-1, -1};
    };
    TPoppedMenu PopReportMenu(TFlowSummaryForm& form, std::initializer_list<int> keys) {
        TPoppedMenu popped;
        // Queued before the click, because the idle action must run while the menu is up to read
        // its items and answer it.
        User.WhenIdle([&] {
            for (int i = 0; i < form.Popup_Report->GetItems()->GetCount(); ++i) {
                popped.Captions.push_back(form.Popup_Report->GetItems()->GetItem(i)->GetCaption());
                popped.Hints.push_back(form.Popup_Report->GetItems()->GetItem(i)->GetHint());
            }
            // Corner stays at (-1, -1) when no menu window is found.
            if (const os::HWND menu = form.Popup_Report->GetMenuWindow()) {
                os::RECT frame;
                os::GetWindowRect(menu, &frame);
                popped.Corner = {frame.left, frame.top};
            }
            for (int key : keys)
                User.QueueKey(key);
            if (keys.size() == 0)
                User.QueueClick(os::POINT{320, 45}, form.Panel_Bottom->GetHandle());
        });
        form.Button_ReportClick(form.Button_Report);
        Pump();
        // Fails when a loop was left waiting with no queued input, that is, when the menu went
        // unanswered.
        EXPECT_FALSE(User.RanDry()) << "the menu was answered";
        return popped;
    }

    // Keeps the host log's Client entries that mention Document, in call order, so menu tests see
    // only the document calls.
    std::vector<std::string> HostDocumentCalls() const {
        std::vector<std::string> calls;
        for (const std::string& text : Host->Log().Texts("Client"))
            if (text.find("Document") != std::string::npos)
                calls.push_back(text);
        return calls;
    }

    std::unique_ptr<host::THost> Host;
    // Declared before ScopedWorkspace, and members are built in declaration order, so the double
    // exists when the scope takes it.
    rtl::ComPtr<devicestest::TWorkspaceDouble> Workspace = devicestest::TWorkspaceDouble::Create();
    devicestest::TScopedWorkspace ScopedWorkspace{Workspace};
    std::vector<TFlowSummaryReportRun> ReportRuns;
    rtl::HRESULT ReportAnswer = rtl::S_OK; // what the host's report process answers
    os::TTestInput User;
};

// ---- When the dialog shows, and the preference it leaves behind --------------------------------------

TEST_F(FlowSummaryFormTest, NothingShowsForAnEmptyListOrWithThePreferenceOff) {
    const struct {
        const char* name;
        bool preference;
        bool withSummary;
    } cases[] = {
        {"empty list, preference on", true, false},
        {"one summary, preference off", false, true},
    };
    // A dialog shown by mistake is noted and closed by the first action still waiting.
    int shown = 0;
    // With an empty list even a set preference shows nothing, and with the preference off even a
    // real summary shows nothing.
    for (const auto& c : cases) {
        Workspace->Preferences->ShowResultsSummary = c.preference;
        const TFlowSummaryList list = c.withSummary
                                          ? FlowSummaryListOf({{"Compile", "Compile", "", {{"Errors", "0"}}}})
                                          : TFlowSummaryList{};
        User.WhenIdle([&] {
            ++shown;
            if (vcl::TCustomForm* form = vcl::Screen().GetActiveCustomForm())
                form->Close();
        });
        ShowResultsSummary(list);
        EXPECT_EQ(shown, 0) << c.name;
        EXPECT_FALSE(User.RanDry()) << c.name;
        // Neither case writes the preference back.
        EXPECT_EQ(Workspace->Preferences->ShowResultsSummary, c.preference) << c.name;
    }
}

TEST_F(FlowSummaryFormTest, ClosingTheDialogStoresItsBoxAsThePreference) {
    const struct {
        const char* name;
        bool clearTheBox;
        bool preferenceAfter;
    } cases[] = {
        {"box left ticked", false, true},
        {"box cleared", true, false},
    };
    // The preference is switched on for each case, so ending false in the "box cleared" case shows
    // the box was written back on close.
    for (const auto& c : cases) {
        Workspace->Preferences->ShowResultsSummary = true;
        const TFlowSummaryList list = FlowSummaryListOf({{"Compile", "Compile", "", {{"Errors", "0"}}}});
        std::string caption;
        bool tickedWhenOpened = false;
        User.WhenIdle([&] {
            auto* form = dynamic_cast<TFlowSummaryForm*>(vcl::Screen().GetActiveCustomForm());
            ASSERT_NE(form, nullptr);
            caption = form->GetCaption();
            tickedWhenOpened = form->Check_Show->GetChecked();
            // The point 6 pixels in at half height hits the box's square at its left edge, which
            // toggles it off.
            if (c.clearTheBox)
                User.QueueClick(os::POINT{6, form->Check_Show->GetHeight() / 2},
                                form->Check_Show->GetHandle());
            // The close click is queued after the optional untick, so the box has its final state
            // when the dialog closes.
            User.QueueClick(os::POINT{10, 10}, form->Button_Close->GetHandle());
        });
        ShowResultsSummary(list);
        EXPECT_FALSE(User.RanDry()) << c.name << ": the dialog was closed by its button";
        EXPECT_EQ(caption, "Results Summary") << c.name;
        EXPECT_TRUE(tickedWhenOpened) << c.name;
        EXPECT_EQ(Workspace->Preferences->ShowResultsSummary, c.preferenceAfter) << c.name;
        // No TFlowSummaryForm may remain among the screen's forms once ShowResultsSummary returns.
        for (int i = 0; i < vcl::Screen().GetCustomFormCount(); ++i)
            EXPECT_EQ(dynamic_cast<TFlowSummaryForm*>(vcl::Screen().GetCustomForm(i)), nullptr)
                << c.name << ": the dialog was freed";
    }
}

// ---- Filling ---------------------------------------------------------------------------------------------

TEST_F(FlowSummaryFormTest, EachSummaryIsATrimmedTitleRowWithItsLinesBelowItAllExpanded) {
    const TFlowSummaryList list = FlowSummaryListOf({
        {"Compile", "  Compile  ", "", {{"Errors", "0"}, {"Warnings", "12"}}},
        {"Map", "Map", "", {{"Slices", "1,024"}}},
    });
    const auto form = FilledForm(list);
    TXPTreeList* grid = form->Grid_Summary;
    std::vector<std::string> rows;
    // Each row is rendered as "level key|value". Title rows are level 0 with an empty value and
    // lines are level 1, so "  Compile  " shows trimmed as "Compile".
    for (int i = 0; i < grid->GetRowCount(); ++i) {
        grid::TdxTreeListNode* row = grid->GetRow(i);
        rows.push_back(std::to_string(row->GetLevel()) + " " + row->GetStrings(form->Column_Key->GetIndex()) +
                       "|" + row->GetStrings(form->Column_Value->GetIndex()));
    }
    EXPECT_THAT(rows, ElementsAre("0 Compile|", "1 Errors|0", "1 Warnings|12", "0 Map|", "1 Slices|1,024"));
    EXPECT_FALSE(grid->GetShowGrid());
}

TEST_F(FlowSummaryFormTest, TheReportButtonIsEnabledOnlyWhenSomeReportFileExists) {
    const std::string existing = ExistingReport("compile.rpt");
    const std::string missing = Temp / "reports/missing.rpt";
    // An empty name means no report file. A named but missing file keeps the button disabled, and
    // one existing file among others enables it.
    const struct {
        const char* name;
        std::vector<std::string> reports;
        bool enabled;
    } cases[] = {
        {"no report files named", {"", ""}, false},
        {"a named report file that is missing", {missing, ""}, false},
        {"one existing report file among others", {missing, existing}, true},
    };
    for (const auto& c : cases) {
        std::vector<TFlowSummaryInput> inputs;
        for (const std::string& report : c.reports)
            inputs.push_back({"Flow", "Flow", report, {{"Errors", "0"}}});
        const TFlowSummaryList list = FlowSummaryListOf(inputs);
        const auto form = FilledForm(list);
        EXPECT_EQ(form->Button_Report->GetEnabled(), c.enabled) << c.name;
    }
}

// ---- Drawing ---------------------------------------------------------------------------------------------

TEST_F(FlowSummaryFormTest, RowColoursFollowTheVisibleIndexAcrossTheWholeGrid) {
    const TFlowSummaryList list = FlowSummaryListOf({
        {"Compile", "Compile", "", {{"Errors", "0"}, {"Warnings", "2"}, {"Time", "3s"}}},
        {"Map", "Map", "", {{"Errors", "0"}, {"Slices", "40"}}},
    });
    const auto form = FilledForm(list);
    form->Show();
    Pump();
    TXPTreeList* grid = form->Grid_Summary;
    // The background of every row's key cell, right of its text, as the screen shows it.
    const auto keyBackgrounds = [grid] {
        const auto picture = os::screen::CaptureWindow(grid->GetHandle(), true);
        std::vector<uint32_t> pixels;
        // Yields no pixels when the capture fails, which makes the ElementsAre checks fail.
        for (int i = 0; picture && i < grid->GetRowCount(); ++i) {
            const vcl::TRect cell = grid->CellRect(grid->GetRow(i), 0);
            // Sampled 3 pixels in from the right and 2 up from the bottom so it lands on
            // background past short text. The mask drops the top byte.
            pixels.push_back(picture->Get(cell.right - 3, cell.bottom - 2) & 0xFFFFFF);
        }
        return pixels;
    };
    // This shot is taken with every group expanded, and the hasPixel checks below read from it.
    const auto shot = os::screen::CaptureWindow(grid->GetHandle(), true);
    ASSERT_NE(shot, nullptr);
    // Visible indexes 0 to 6: titles at 0 and 4 are grey, and lines take the odd shade at odd
    // indexes and the even shade at even ones. So Map's Errors at index 5 is odd even though it is
    // its group's first line.
    EXPECT_THAT(keyBackgrounds(),
                ElementsAre(kFlowSummaryTitlePixel, kFlowSummaryOddPixel, kFlowSummaryEvenPixel,
                            kFlowSummaryOddPixel, kFlowSummaryTitlePixel, kFlowSummaryOddPixel,
                            kFlowSummaryEvenPixel));

    // With the first group collapsed the second group's lines move up and change shades.
    grid->GetItem(0)->Collapse(true);
    Pump();
    // Once collapsed, Compile is at 0, Map at 1, Errors at 2 (now even) and Slices at 3 (odd).
    EXPECT_THAT(keyBackgrounds(), ElementsAre(kFlowSummaryTitlePixel, kFlowSummaryTitlePixel,
                                              kFlowSummaryEvenPixel, kFlowSummaryOddPixel));
    grid->GetItem(0)->Expand(true);
    Pump();

    // White text on the title rows, black on the lines; a grey line left of every value.
    const auto hasPixel = [&](const vcl::TRect& cell, uint32_t pixel) {
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                if ((shot->Get(x, y) & 0xFFFFFF) == pixel)
                    return true;
        return false;
    };
    // The title's key cell has white text and no black, while a line's key and value cells both
    // hold black text.
    EXPECT_TRUE(hasPixel(grid->CellRect(grid->GetRow(0), 0), 0xFFFFFF));
    EXPECT_FALSE(hasPixel(grid->CellRect(grid->GetRow(0), 0), 0x000000));
    EXPECT_TRUE(hasPixel(grid->CellRect(grid->GetRow(1), 0), 0x000000));
    EXPECT_TRUE(hasPixel(grid->CellRect(grid->GetRow(1), 1), 0x000000));
    // Rows 1, 2 and 5 are lines. The leftmost pixel column of each value cell is the grey
    // separator and the column next to it is not.
    for (int i : {1, 2, 5}) {
        const vcl::TRect value = grid->CellRect(grid->GetRow(i), 1);
        EXPECT_EQ(shot->Get(value.left, (value.top + value.bottom) / 2) & 0xFFFFFF, kFlowSummaryTitlePixel)
            << i;
        EXPECT_NE(shot->Get(value.left + 1, (value.top + value.bottom) / 2) & 0xFFFFFF,
                  kFlowSummaryTitlePixel)
            << i;
    }
}

TEST_F(FlowSummaryFormTest, ValuesAreDrawnInAFixedPitchFontAndKeysInArialAtTheTextOffset) {
    const TFlowSummaryList list = FlowSummaryListOf({{"Compile", "Compile", "", {{"Errors", "0"}}}});
    const auto form = FilledForm(list);
    grid::TdxTreeListNode* line = form->Grid_Summary->GetRow(1);
    const struct {
        grid::TdxTreeListColumn* column;
        const char* font;
    } cases[] = {
        {form->Column_Key, "Arial"},
        {form->Column_Value, "Courier New"},
    };
    // Each column's cell is drawn straight through the custom-draw handler onto a 60×20 bitmap, in
    // the rect 10..50 by 2..18, with the letter W.
    for (const auto& c : cases) {
        vcl::TBitmap picture;
        picture.SetPixelFormat(vcl::TPixelFormat::pf32bit);
        picture.SetSize(60, 20);
        vcl::TFont cellFont;
        grid::TdxCellDrawParams params;
        params.Canvas = picture.GetCanvas();
        params.Rect = vcl::Rect(10, 2, 50, 18);
        params.Node = line;
        params.Column = c.column;
        params.Text = "W";
        params.Font = &cellFont;
        form->Grid_SummaryCustomDrawCell(form->Grid_Summary, params);
        // Done shows the handler drew the cell itself.
        EXPECT_TRUE(params.Done) << c.font;
        EXPECT_EQ(picture.GetCanvas()->GetFont()->GetName(), c.font);
        // Nothing of the text left of its offset, something right of it.
        const auto column = [&](int x) {
            bool black = false;
            for (int y = 2; y < 18; ++y)
                black = black || picture.GetCanvas()->GetPixel(x, y) == vcl::clBlack;
            return black;
        };
        // Columns 11 and 12 must hold no black, while some black must appear from 13 to 49, so the
        // text starts at least 3 pixels inside the rect's left edge at 10.
        for (int x = 11; x < 13; ++x)
            EXPECT_FALSE(column(x)) << c.font << " x " << x;
        bool drawn = false;
        for (int x = 13; x < 50; ++x)
            drawn = drawn || column(x);
        EXPECT_TRUE(drawn) << c.font;
    }
}

// With the installed fonts in the host's face, as a run shows the dialog: the box's caption and
// the note beside it stay apart.
TEST_F(FlowSummaryFormTest, NoTwoCaptionsRunIntoEachOther) {
    // Drops the fixture's test font settings so the layout is measured with the installed fonts.
    os::text::ResetTextContext();
    const TFlowSummaryList list = FlowSummaryListOf({{"Build", "Build", "", {{"Device", "Lumis-3 KL3S400"}, {"Result", "Done"}}},
                                                     {"Program FPGA", "Program FPGA", "", {{"Device", "Lumis-3 KL3S400"}, {"Result", "Done"}}}});
    auto form = FilledForm(list);
    form->Show();
    Pump();
    // An empty string means no two captions overlap.
    EXPECT_EQ(captionlayout::OverlappingCaptions(form.get()), "");
}

// ---- Printing --------------------------------------------------------------------------------------------

TEST_F(FlowSummaryFormTest, PrintingHandsTheHostTheDataFileAndTemplateThenDeletesTheFile) {
    // The header row lists three fields, each as name~type~caption~width, and then the title.
    // Every data row follows as title|key|value ended by CR LF.
    const std::string header = "Field=Section~String~Section~419|Field=Key~String~Key~419|Field=Value~String~"
                               "Value~168|Title=Results Summary";
    // Titles are written untrimmed, unlike in the grid, and a summary with no lines writes no row.
    // A '|' in any text becomes the two-byte sequence shown, while CR LF, a lone LF and a lone CR
    // each become one blank.
    const struct {
        const char* name;
        std::vector<TFlowSummaryInput> summaries;
        std::string data;
    } cases[] = {
        {"one line", {{"Build", "Build", "", {{"Errors", "0"}}}}, header + "\r\nBuild|Errors|0\r\n"},
        {"titles keep their blanks, list and line order kept",
         {{"Map", "  Map", "", {{"Slices", "40"}, {"Errors", "1"}}}, {"Place", "Place", "", {{"Nets", "7"}}}},
         header + "\r\n  Map|Slices|40\r\n  Map|Errors|1\r\nPlace|Nets|7\r\n"},
        {"a summary without lines adds nothing", {{"Empty", "Empty", "", {}}}, header + "\r\n"},
        {"separators and line breaks in the texts cannot start a field or a row",
         {{"A|B", "A|B", "", {{"k|1", "two\r\nlines\nand|more\r"}}}},
         header + "\r\nA\xC2\xA6" "B|k\xC2\xA6" "1|two lines and\xC2\xA6" "more \r\n"},
    };
    for (const auto& c : cases) {
        ReportRuns.clear();
        const TFlowSummaryList list = FlowSummaryListOf(c.summaries);
        const auto form = FilledForm(list);
        form->Button_PrintClick(form->Button_Print);
        ASSERT_EQ(ReportRuns.size(), 1u) << c.name;
        const TFlowSummaryReportRun& run = ReportRuns[0];
        EXPECT_EQ(run.DataFileText, c.data) << c.name;
        const std::filesystem::path dataFile(run.DataFileName);
        EXPECT_EQ(dataFile.parent_path(), std::filesystem::path(Temp / "temp")) << c.name;
        EXPECT_EQ(dataFile.filename().string().substr(0, 3), "Pro") << c.name;
        // ProjectFilePath carries a single blank, the template lies in Temp/templates, and
        // DataFilePath names the same file the host read.
        EXPECT_EQ(run.Parameters, "ProjectFilePath= |TemplateFilePath=" + (Temp / "templates") +
                                      "/FlowSummary.rtm|DataFilePath=" + run.DataFileName)
            << c.name;
        EXPECT_EQ(run.BufferSize, 256) << c.name;
        EXPECT_FALSE(run.WithView) << c.name;
        // Checked after the call returns: the file exists only while the host runs the report.
        EXPECT_FALSE(std::filesystem::exists(dataFile)) << c.name << ": the data file is deleted afterwards";
    }
}

TEST_F(FlowSummaryFormTest, TheDataFileIsDeletedAlsoWhenTheHostRefusesTheReport) {
    const TFlowSummaryList list = FlowSummaryListOf({{"Build", "Build", "", {{"Errors", "0"}}}});
    const auto form = FilledForm(list);
    // A failing answer makes Button_PrintClick throw rtl::Exception, yet the host still got the
    // file and the file is still deleted.
    ReportAnswer = rtl::E_FAIL;
    EXPECT_THROW(form->Button_PrintClick(form->Button_Print), rtl::Exception);
    ASSERT_EQ(ReportRuns.size(), 1u);
    EXPECT_EQ(ReportRuns[0].DataFileText.substr(0, 6), "Field=") << "the host saw the data";
    EXPECT_FALSE(std::filesystem::exists(ReportRuns[0].DataFileName));
    // The TEMP folder must be empty, so no other file is left behind either.
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(Temp / "temp"))) << "nothing is left in the TEMP folder";
}

TEST_F(FlowSummaryFormTest, AReportWhoseParametersDoNotFitIsRefusedWithoutRunning) {
    // The path alone is 9 + 240 + 4 = 253 characters. With the parameter names and the template
    // path added, the text exceeds the buffer size of 256 that the print test sees.
    const std::string longPath = "/reports/" + std::string(240, 'x') + ".txt";
    // A short text runs with no view, returns true and is recorded once.
    EXPECT_TRUE(RunHostReport(nullptr, "", "/templates/FlowSummary.rtm", "/tmp/Pro1.tmp"));
    ASSERT_EQ(ReportRuns.size(), 1u);
    try {
        // The over-long call must throw an exception naming DataFilePath before the host is
        // called, so the run count stays at 1.
        RunHostReport(nullptr, "", "/templates/FlowSummary.rtm", longPath);
        ADD_FAILURE() << "a text longer than the process takes was sent";
    } catch (const rtl::Exception& error) {
        EXPECT_NE(error.Message.find("DataFilePath"), std::string::npos) << error.Message;
    }
    EXPECT_EQ(ReportRuns.size(), 1u);
}

// ---- Copying ---------------------------------------------------------------------------------------------

TEST_F(FlowSummaryFormTest, CopyPutsEveryRowWithTheHeaderOnTheClipboard) {
    const TFlowSummaryList list = FlowSummaryListOf({
        {"Compile", " Compile", "", {{"Errors", "0"}}},
        {"Map", "Map", "", {{"Slices", "40"}}},
    });
    const auto form = FilledForm(list);
    // Collapsing the first group does not hide its line from the copy. Every row is copied with
    // titles trimmed, key and value split by a tab and each row ended by CR LF, after a Key/Value
    // header.
    form->Grid_Summary->GetItem(0)->Collapse(true);
    form->Button_CopyClick(form->Button_Copy);
    EXPECT_EQ(vcl::Clipboard().GetAsText(),
              "Key\tValue\r\nCompile\t\r\nErrors\t0\r\nMap\t\r\nSlices\t40\r\n");
}

// ---- The report menu and the documents it opens
// ------------------------------------------------------------

TEST_F(FlowSummaryFormTest, TheReportMenuOffersTheFlowsWithExistingReportFiles) {
    const std::string synthesize = ExistingReport("synth.rpt");
    const std::string compile = ExistingReport("compile.log");
    const std::string place = ExistingReport("place.rpt");
    // Map's file is never created and Route names none, so only three flows are offered.
    // "Synthesize Summary" gives "Synthesize Report", "Compile" gives "CompileReport" and "Place
    // SUMMARY of summary" gives "Place Report", and each hint is the file's path.
    const TFlowSummaryList list = FlowSummaryListOf({
        {"Synthesize Summary", "Synthesize Summary", synthesize, {{"Errors", "0"}}},
        {"Compile", "Compile", compile, {{"Errors", "0"}}},
        {"Map", "Map", Temp / "reports/map.rpt", {{"Errors", "0"}}},
        {"Place SUMMARY of summary", "Place", place, {{"Errors", "0"}}},
        {"Route", "Route", "", {{"Errors", "0"}}},
    });
    const auto form = FilledForm(list);
    form->Show();
    Pump();
    const TPoppedMenu first = PopReportMenu(*form, {});
    EXPECT_THAT(first.Captions, ElementsAre("Synthesize Report", "CompileReport", "Place Report"));
    EXPECT_THAT(first.Hints, ElementsAre(synthesize, compile, place));
    // The menu window opens at the screen point of the button's bottom-left corner.
    const vcl::TPoint corner =
        form->Button_Report->ClientToScreen(vcl::TPoint{0, form->Button_Report->GetHeight()});
    EXPECT_EQ(first.Corner.x, corner.x);
    EXPECT_EQ(first.Corner.y, corner.y);
    EXPECT_THAT(HostDocumentCalls(), IsEmpty()) << "closing the menu opens nothing";

    // A second pop must show the same three items, not six.
    const TPoppedMenu again = PopReportMenu(*form, {});
    EXPECT_EQ(again.Captions, first.Captions) << "the menu is made anew, not added to";
}

TEST_F(FlowSummaryFormTest, AReportIsOpenedAsTextOnceAndBroughtToFrontAfterwards) {
    const std::string compile = ExistingReport("compile.log");
    const TFlowSummaryList list = FlowSummaryListOf({{"Compile", "Compile", compile, {{"Errors", "0"}}}});
    const auto form = FilledForm(list);
    form->Show();
    Pump();
    // Down selects the only item and Enter chooses it.
    PopReportMenu(*form, {os::VK_DOWN, os::VK_RETURN});
    const std::string quoted = "\"" + compile + "\"";
    // The first time, the lookup by path is followed by opening the file as TEXT and then showing
    // it.
    EXPECT_THAT(HostDocumentCalls(), ElementsAre("Client.GetDocumentByPath(" + quoted + ")",
                                                 "Client.OpenDocument(\"TEXT\", " + quoted + ")",
                                                 "Client.ShowDocument(" + quoted + ")"));
    // The log is cleared so the second choice's calls stand alone.
    Host->Log().Clear();
    PopReportMenu(*form, {os::VK_DOWN, os::VK_RETURN});
    // This time the lookup is followed only by ShowDocument, so the document is not opened a
    // second time.
    EXPECT_THAT(HostDocumentCalls(), ElementsAre("Client.GetDocumentByPath(" + quoted + ")",
                                                 "Client.ShowDocument(" + quoted + ")"));
}

TEST_F(FlowSummaryFormTest, TheReportMenuAnsweredFromTheKeyboardLeavesTheDialogsButtonsAlone) {
    // The Report and Close buttons both take Escape, and the Report button has the focus once
    // clicked: the key that ends the menu must not reach them as well.
    const std::string compile = ExistingReport("compile.log");
    const TFlowSummaryList list = FlowSummaryListOf({{"Compile", "Compile", compile, {{"Errors", "0"}}}});
    const struct {
        const char* name;
        std::vector<int> keys;
        size_t shownDocuments;
    } cases[] = {
        {"Escape closes the menu", {os::VK_ESCAPE}, 0},
        {"Enter chooses the report", {os::VK_DOWN, os::VK_RETURN}, 1},
    };
    for (const auto& c : cases) {
        Host->Log().Clear();
        const auto form = FilledForm(list);
        form->Show();
        Pump();
        int popups = 0;
        // Counts pops of the menu, so a key reaching the Report button and popping the menu again
        // would show as 2.
        form->Popup_Report->OnPopup = [&](vcl::TObject*) { ++popups; };
        User.WhenIdle([&] {
            for (int key : c.keys)
                User.QueueKey(key);
        });
        // A real click on the button, unlike PopReportMenu, so the button takes the focus as the
        // comment above describes.
        User.Click(os::POINT{10, 10}, form->Button_Report->GetHandle());
        Pump();
        EXPECT_EQ(popups, 1) << c.name;
        EXPECT_FALSE(User.RanDry()) << c.name;
        // Escape reaching the Close button would have closed the dialog.
        EXPECT_TRUE(form->GetVisible()) << c.name << ": the dialog stays open";
        // One ShowDocument appears only when the report was chosen.
        EXPECT_EQ(Host->Log().Count("Client", "ShowDocument"), c.shownDocuments) << c.name;
    }
}

} // namespace
} // namespace gorvik
