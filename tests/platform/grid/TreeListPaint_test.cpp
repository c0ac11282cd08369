// How the tree list looks: bands, headers, rows with their tree part and grid lines, scrolling
// through a few hundred rows, the custom draw event and the hook after painting, the border of
// each look, and where its parts lie (cell rectangles and the hit test).
#include "GridTestSupport.h"

#include "vcl/ImgList.h"

#include "os/Painting.h"

namespace {

using namespace grid;
using gridtest::GridTest;

// Fixture for the painting tests; FillDevices builds the large tree that the scrolling, printing
// and scroll-bar tests share.
class TreeListPaint : public GridTest {
protected:
    // Three columns under one band, 300 rows of devices; every tenth row has two children.
    void FillDevices() {
        MakeForm(360, 240);
        MakeGrid({{"Designator", 110}, {"Type", 120}, {"Source", 100}});
        Grid->GetBands()->Add()->SetCaption("Embedded Cores");
        Grid->SetShowBands(true);
        Grid->SetShowGrid(true);
        // Every AddRow and Expand in the loop lies between BeginUpdate and the EndUpdate below, so
        // the pair must stay around the whole loop.
        Grid->BeginUpdate();
        for (int i = 0; i < 300; ++i) {
            // Rows whose index divides by 3 are "Memory" and the rest "Processor", e.g. i=3 gives
            // "Memory" and i=4 gives "Processor".
            TdxTreeListNode* node = AddRow({"U" + std::to_string(i), i % 3 ? "Processor" : "Memory", "core" + std::to_string(i)});
            // Indices 0, 10, …, 290 give 30 parents with two children each, so 60 child rows join
            // the 300 top rows.
            if (i % 10 == 0) {
                // Child rows pass only two texts, for Designator and Type.
                AddRow({"U" + std::to_string(i) + ".a", "Clock"}, node);
                AddRow({"U" + std::to_string(i) + ".b", "Terminal"}, node);
                // The parent is expanded so that its two children count among the visible rows;
                // this gives the 360 rows the tests expect.
                node->Expand(false);
            }
        }
        Grid->EndUpdate();
    }
};

TEST_F(TreeListPaint, AGridOfHundredsOfRowsShowsItsFirstPageAndScrollsByLines) {
    FillDevices();
    ShowAndPump();
    // 300 top rows plus 30 expanded parents times 2 children gives 360.
    ASSERT_EQ(Grid->GetRowCount(), 360);
    ExpectLooksLike(Form->GetHandle(), "rows_top.png");

    // Three lines down by the scroll bar's messages, then one back by the wheel.
    for (int i = 0; i < 3; ++i)
        Grid->Perform(os::WM_VSCROLL, 1, 0);
    // Each of the three messages carries wParam 1, which in Win32 is a line down, so the top row
    // moves from 0 to 3.
    EXPECT_EQ(Grid->GetTopRow(), 3);
    // A negative delta of one notch moves the top row down by the system's wheel setting, e.g. 3
    // lines per notch takes it from 3 to 6.
    User.Wheel(CellPoint(Grid->GetRow(5), 1), -os::WHEEL_DELTA);
    EXPECT_EQ(Grid->GetTopRow(), 3 + vcl::Mouse().GetWheelScrollLines());
    Grid->Perform(os::WM_VSCROLL, 7, 0); // to the bottom
    Pump();
    // At the bottom the last full page ends on the last row, e.g. a page of 12 rows puts the top
    // row at 348.
    EXPECT_EQ(Grid->GetTopRow() + Grid->GetPageRowCount(), 360);
    ExpectLooksLike(Form->GetHandle(), "rows_bottom.png");
}

TEST_F(TreeListPaint, TheCustomDrawEventColoursCellsChangesTextsOrDrawsCellsItself) {
    MakeForm(300, 120);
    MakeGrid({{"Project", 110}, {"Location", 150}});
    // With the root hidden, the two rows differ only by level, which is what the handler branches
    // on.
    Grid->SetShowRoot(false);
    TdxTreeListNode* root = AddRow({"Board.PrjPcb", "/designs/boards/very/deep/folder/"});
    AddRow({"Core", "/designs/cores/"}, root);
    root->Expand(true);
    // The handler runs once per cell and picks exactly one of three treatments from the node's
    // level and the column index.
    Grid->OnCustomDrawCell = [](vcl::TObject*, TdxCellDrawParams& p) {
        if (p.Node->GetLevel() == 0) {
            // Root rows: grey with white bold text.
            p.Color = 0x808080;
            p.Font->SetColor(vcl::clWhite);
            p.Font->SetStyle({vcl::fsBold});
        } else if (p.Column->GetIndex() == 1) {
            // Drawn here entirely: a yellow cell with a mark at its left.
            p.Canvas->GetBrush()->SetColor(vcl::clYellow);
            p.Canvas->FillRect(p.Rect);
            p.Canvas->GetBrush()->SetColor(vcl::clBlack);
            // A black bar 3 pixels wide from left+3 to left+6, inset 2 pixels top and bottom; the
            // check at left+4, top+5 falls inside it.
            p.Canvas->FillRect(vcl::Rect(p.Rect.left + 3, p.Rect.top + 2, p.Rect.left + 6, p.Rect.bottom - 2));
            // Done tells the grid to draw nothing more in this cell, so the yellow fill and the
            // bar stay as painted here.
            p.Done = true;
        } else {
            // This branch runs only for the child's first column, so only that cell shows the
            // replaced text.
            p.Text = "renamed";
        }
    };
    ShowAndPump();
    const vcl::TRect rootCell = Grid->CellRect(root, 1);
    // Sampled 3 pixels in from the right and 2 from the top, clear of the left-aligned text, so
    // the pixel shows the cell's background.
    EXPECT_EQ(ClientPixel(Grid, rootCell.right - 3, rootCell.top + 2), os::RGB(128, 128, 128));
    const vcl::TRect childCell = Grid->CellRect(root->GetItem(0), 1);
    EXPECT_EQ(ClientPixel(Grid, childCell.right - 3, childCell.top + 2), os::RGB(255, 255, 0));
    EXPECT_EQ(ClientPixel(Grid, childCell.left + 4, childCell.top + 5), os::RGB(0, 0, 0));
    ExpectLooksLike(Form->GetHandle(), "custom_draw.png");
}

TEST_F(TreeListPaint, TheHookAfterPaintingDrawsOverEverything) {
    MakeForm(200, 100);
    MakeGrid({{"Name", 100}});
    AddRow({"Frame me"});
    std::vector<vcl::TRect> drawnOver;
    // The hook draws a red frame around the first cell after the grid has painted, and records
    // each rectangle so the test knows it ran.
    Grid->OnAfterPaint = [&](vcl::TObject*, vcl::TCanvas* canvas) {
        const vcl::TRect r = Grid->CellRect(Grid->GetItem(0), 0);
        canvas->GetBrush()->SetColor(vcl::clRed);
        canvas->FrameRect(r);
        drawnOver.push_back(r);
    };
    ShowAndPump();
    // An empty list would mean the hook never ran, so the pixel checks below would be meaningless.
    ASSERT_FALSE(drawnOver.empty());
    const vcl::TRect r = drawnOver.back();
    // FrameRect draws a one-pixel edge just inside the rectangle, so the left column and the
    // column at right-1 must both be red.
    EXPECT_EQ(ClientPixel(Grid, r.left, r.top + 3), os::RGB(255, 0, 0));
    EXPECT_EQ(ClientPixel(Grid, r.right - 1, r.bottom - 2), os::RGB(255, 0, 0));
}

TEST_F(TreeListPaint, EachLookHasItsBorder) {
    struct TCase {
        TdxLookAndFeel Look;
        vcl::TBorderStyle Style;
        int Width;
        int CornerColor; // the system colour of the outermost pixel; -1: the header's face
    };
    // Standard has a 2-pixel border, flat and ultra-flat 1 pixel, and without a border the
    // outermost row is the header's face.
    const TCase cases[] = {
        {lfStandard, vcl::TBorderStyle::bsSingle, 2, os::COLOR_BTNSHADOW},
        {lfFlat, vcl::TBorderStyle::bsSingle, 1, os::COLOR_BTNSHADOW},
        {lfUltraFlat, vcl::TBorderStyle::bsSingle, 1, os::COLOR_BTNSHADOW},
        {lfUltraFlat, vcl::TBorderStyle::bsNone, 0, -1},
    };
    MakeForm(200, 100);
    MakeGrid({{"Name", 100}});
    ShowAndPump();
    for (const TCase& c : cases) {
        Grid->SetLookAndFeel(c.Look);
        Grid->SetBorderStyle(c.Style);
        Pump();
        os::RECT window;
        os::GetWindowRect(Grid->GetHandle(), &window);
        const vcl::TPoint client = Grid->ClientToScreen(vcl::Point(0, 0));
        // The border width is the distance from the window's left edge to the client origin, both
        // in screen coordinates.
        EXPECT_EQ(client.x - window.left, c.Width) << int(c.Look);
        // Taken 5 pixels in from the left on the top row of the window, away from the corner pixel
        // itself.
        const os::COLORREF corner = ScreenPixel(window.left + 5, window.top);
        // -1 stands for "no border", where the window's top row belongs to the header, so the
        // button face colour is expected.
        EXPECT_EQ(corner, os::GetSysColor(c.CornerColor < 0 ? os::COLOR_BTNFACE : c.CornerColor)) << int(c.Look);
    }
    // The ultra-flat frame is one line all round; the flat one lights its bottom edge.
    Grid->SetBorderStyle(vcl::TBorderStyle::bsSingle);
    Grid->SetLookAndFeel(lfFlat);
    Pump();
    os::RECT window;
    os::GetWindowRect(Grid->GetHandle(), &window);
    // The bottom row of the flat frame is the highlight colour, unlike the single shadow line of
    // ultra-flat.
    EXPECT_EQ(ScreenPixel(window.left + 5, window.bottom - 1), os::GetSysColor(os::COLOR_BTNHIGHLIGHT));
}

TEST_F(TreeListPaint, TheHitTestNamesThePartUnderAPoint) {
    MakeForm(400, 200);
    MakeGrid({{"Name", 120}, {"Kind", 100}});
    Grid->GetBands()->Add()->SetCaption("Devices");
    Grid->SetShowBands(true);
    // One blank 16×16 picture is enough to give the parent an image area for the "image" case.
    vcl::TImageList images(nullptr);
    vcl::TBitmap picture;
    picture.SetSize(16, 16);
    images.Add(&picture, nullptr);
    Grid->SetImages(&images);
    TdxTreeListNode* parent = AddRow({"Chain", "JTAG"});
    parent->SetImageIndex(0);
    TdxTreeListNode* child = AddRow({"FPGA", "Device"}, parent);
    parent->Expand(false);
    ShowAndPump();
    const vcl::TRect header = Grid->GetHeaderRect();
    const vcl::TRect parentName = Grid->CellRect(parent, 0);
    const vcl::TRect childName = Grid->CellRect(child, 0);
    const vcl::TRect childKind = Grid->CellRect(child, 1);
    // The indent width places the button and image cases: half an indent lands on the button,
    // indent+5 lands inside the image.
    const int indent = Grid->GetIndent();
    struct TCase {
        const char* Where;
        vcl::TPoint Point;
        TdxHitTest Kind;
        TdxTreeListNode* Node;
        int Column;
    };
    // Points are chosen from the measured rectangles; x=150 lies in the header of column 1, which
    // spans 120 to 220, and "right" lies past the last column, so its column is -1.
    const TCase cases[] = {
        {"band", vcl::Point(30, header.top - 3), TdxHitTest::htBand, nullptr, 0},
        {"header", vcl::Point(150, header.top + 4), TdxHitTest::htColumn, nullptr, 1},
        {"header edge", vcl::Point(parentName.right - 1, header.top + 4), TdxHitTest::htColumnEdge, nullptr, 0},
        {"button", vcl::Point(indent / 2, parentName.top + 8), TdxHitTest::htButton, parent, 0},
        {"image", vcl::Point(indent + 5, parentName.top + 8), TdxHitTest::htIcon, parent, 0},
        {"text", vcl::Point(parentName.right - 10, parentName.top + 8), TdxHitTest::htCell, parent, 0},
        {"indent", vcl::Point(indent / 2, childName.top + 5), TdxHitTest::htIndent, child, 0},
        {"other cell", vcl::Point(childKind.left + 5, childKind.top + 5), TdxHitTest::htCell, child, 1},
        {"right", vcl::Point(childKind.right + 20, childKind.top + 5), TdxHitTest::htRight, child, -1},
        {"below", vcl::Point(40, childName.bottom + 30), TdxHitTest::htBelow, nullptr, 0},
    };
    for (const TCase& c : cases) {
        const TdxHitInfo hit = Grid->GetHitInfo(c.Point);
        EXPECT_EQ(hit.Kind, c.Kind) << c.Where;
        EXPECT_EQ(hit.Node, c.Node) << c.Where;
        EXPECT_EQ(hit.Column, c.Column) << c.Where;
    }
    // Rows and cells touch with no gap: the child's row starts where the parent's ends, and its
    // Kind cell starts where its Name cell ends.
    EXPECT_EQ(childName.top, parentName.bottom);
    EXPECT_EQ(childKind.left, childName.right);
    // GetNodeAt finds the same node as the hit test for a point inside the child's second cell.
    EXPECT_EQ(Grid->GetNodeAt(childKind.left + 2, childKind.top + 2), child);
    // The image list is a local of this test, so it is detached before it goes out of scope.
    Grid->SetImages(nullptr);
}

TEST_F(TreeListPaint, AutoWidthSharesTheClientWidthInProportion) {
    MakeForm(300, 100);
    MakeGrid({{"Key", 287}, {"Value", 251}});
    // With no border the client width is not reduced by a frame, and all of it is shared between
    // the columns.
    Grid->SetBorderStyle(vcl::TBorderStyle::bsNone);
    Grid->SetOptions(Grid->GetOptions() + TdxTreeListOptions{aoAutoWidth});
    ShowAndPump();
    const int width = Grid->GetClientWidth();
    const int first = Grid->GetColumn(0)->GetDisplayWidth();
    const int second = Grid->GetColumn(1)->GetDisplayWidth();
    // The two widths add up to the client width exactly, so the remainder of the integer division
    // goes to the second column.
    EXPECT_EQ(first + second, width);
    // Example: client width 298 gives 287×298/538 = 158 for the first column and 140 for the
    // second.
    EXPECT_EQ(first, 287 * width / (287 + 251));
    // A hidden column gives its share to the others.
    Grid->GetColumn(0)->SetVisible(false);
    EXPECT_EQ(Grid->GetColumn(1)->GetDisplayWidth(), width);
    EXPECT_EQ(Grid->GetColumn(0)->GetDisplayWidth(), 0);
    EXPECT_EQ(Grid->GetVisibleColumn(0), Grid->GetColumn(1));
}

TEST_F(TreeListPaint, NodesShowTheirImageAndTheSelectedOneWhileSelected) {
    MakeForm(200, 100);
    MakeGrid({{"Project", 150}});
    vcl::TImageList images(nullptr);
    // Pictures are added in order, so red is index 0 and lime is index 1.
    for (vcl::TColor color : {vcl::clRed, vcl::clLime}) {
        vcl::TBitmap picture;
        picture.SetSize(16, 16);
        picture.GetCanvas()->GetBrush()->SetColor(color);
        picture.GetCanvas()->FillRect(vcl::Rect(0, 0, 16, 16));
        images.Add(&picture, nullptr);
    }
    Grid->SetImages(&images);
    Grid->SetShowRoot(false);
    TdxTreeListNode* first = AddRow({"Board.PrjPcb"});
    TdxTreeListNode* second = AddRow({"Cores.PrjFpg"});
    for (TdxTreeListNode* node : {first, second}) {
        node->SetImageIndex(0);
        // Each node shows image 0 normally and image 1 while selected; only the focused node
        // should show the lime one.
        node->SetSelectedIndex(1);
    }
    second->SetFocused(true);
    ShowAndPump();
    auto imagePixel = [&](TdxTreeListNode* node) {
        const vcl::TRect r = Grid->CellRect(node, 0);
        // 8 pixels into the cell at mid-height lies inside the 16-pixel image, since the hidden
        // root leaves no indent before it.
        return ClientPixel(Grid, r.left + 8, (r.top + r.bottom) / 2);
    };
    EXPECT_EQ(imagePixel(first), os::RGB(255, 0, 0));
    EXPECT_EQ(imagePixel(second), os::RGB(0, 255, 0));
    // The text starts after the image.
    EXPECT_EQ(Grid->GetHitInfo(vcl::Point(Grid->CellRect(first, 0).left + 20, Grid->CellRect(first, 0).top + 5)).Kind,
              TdxHitTest::htCell);
    // The local image list is detached before it is destroyed.
    Grid->SetImages(nullptr);
}

TEST_F(TreeListPaint, ATransparentTreeListShowsItsParentWhereItWouldDrawItsOwnColour) {
    MakeForm(300, 160);
    // A colour that no system colour is likely to match, so the parent showing through is easy to
    // tell apart.
    Form->SetColor(static_cast<vcl::TColor>(os::RGB(40, 90, 150)));
    MakeGrid({{"Port", 110}, {"State", 120}});
    Grid->SetShowGrid(true);
    TdxTreeListNode* plain = AddRow({"USB", "Idle"});
    TdxTreeListNode* selected = AddRow({"Parallel", "Busy"});
    TdxTreeListNode* coloured = AddRow({"Network", "Down"});
    Grid->OnCustomDrawCell = [&](vcl::TObject*, TdxCellDrawParams& p) {
        if (p.Node == coloured)
            p.Color = vcl::clYellow;
    };
    selected->SetFocused(true);
    ShowAndPump();
    const os::COLORREF parent = os::RGB(40, 90, 150);
    const os::COLORREF window = os::GetSysColor(os::COLOR_WINDOW);
    auto cellPixel = [&](TdxTreeListNode* node) {
        const vcl::TRect r = Grid->CellRect(node, 1);
        return ClientPixel(Grid, r.right - 4, r.top + 2);
    };
    const vcl::TRect last = Grid->CellRect(coloured, 1);
    struct TCase {
        bool Transparent;
        os::COLORREF Plain, Below, Right;
    };
    // Opaque: the window colour fills the plain cell, the space below the rows and the space right
    // of the columns; transparent: the form's colour fills all three.
    for (const TCase& c : {TCase{false, window, window, window}, TCase{true, parent, parent, parent}}) {
        Grid->SetTransparent(c.Transparent);
        Pump();
        EXPECT_EQ(cellPixel(plain), c.Plain) << c.Transparent;
        EXPECT_EQ(ClientPixel(Grid, 20, last.bottom + 20), c.Below) << c.Transparent;
        EXPECT_EQ(ClientPixel(Grid, last.right + 20, last.top + 2), c.Right) << c.Transparent;
        // Colours of their own stay: the selection, a custom colour, the grid lines and headers.
        EXPECT_EQ(cellPixel(selected), os::GetSysColor(os::COLOR_HIGHLIGHT)) << c.Transparent;
        EXPECT_EQ(cellPixel(coloured), os::RGB(255, 255, 0)) << c.Transparent;
        // The last pixel column of a cell is its grid line, drawn in the button face colour in
        // both cases.
        EXPECT_EQ(ClientPixel(Grid, last.right - 1, last.top + 2), os::GetSysColor(os::COLOR_BTNFACE)) << c.Transparent;
        EXPECT_EQ(ClientPixel(Grid, 20, Grid->GetHeaderRect().top + 2), os::GetSysColor(os::COLOR_BTNFACE)) << c.Transparent;
    }
    // The loop ends with transparency on, so the control must no longer claim to be opaque.
    EXPECT_FALSE(Grid->GetControlStyle().Contains(vcl::csOpaque));
    // The parent shows through the cells' text too: the letters are drawn over it.
    ExpectLooksLike(Form->GetHandle(), "transparent.png");
}

TEST_F(TreeListPaint, PreviewsShowANodeTextUnderTheCellsAcrossTheColumns) {
    MakeForm(320, 200);
    MakeGrid({{"Core", 100}, {"Memory", 120}});
    Grid->SetShowGrid(true);
    // The third text has no column of its own; it becomes the preview once column 2 is set as the
    // preview column.
    TdxTreeListNode* first = AddRow({"CPU0", "RAM", "Drives the display and the keypad"});
    TdxTreeListNode* second = AddRow({"CPU1", "ROM", ""});
    // Measured before the preview is switched on, so it is the height of the cells alone.
    const int cellHeight = Grid->GetRowHeightInPixels();
    Grid->SetPreviewColumn(2);
    ShowAndPump();
    // The height that one preview line adds.
    const int oneLine = Grid->GetRowHeightInPixels() - cellHeight;
    EXPECT_GT(oneLine, 2);
    EXPECT_EQ(Grid->GetPreviewLineCount(), 1);
    Grid->SetPreviewLines(3);
    // Each preview line adds oneLine-2 pixels and 2 pixels are fixed, e.g. oneLine 15 and 3 lines
    // add 3×13+2 = 41.
    EXPECT_EQ(Grid->GetRowHeightInPixels(), cellHeight + 3 * (oneLine - 2) + 2);
    EXPECT_EQ(Grid->GetCellHeightInPixels(), cellHeight);
    // Cells keep their height; the preview lies below them and belongs to the node.
    const vcl::TRect cell = Grid->CellRect(first, 1);
    EXPECT_EQ(cell.bottom - cell.top, cellHeight);
    EXPECT_EQ(Grid->CellRect(second, 0).top, cell.top + Grid->GetRowHeightInPixels());
    // 4 pixels below the cell lies in the first row's preview, which the hit test gives to that
    // node.
    const TdxHitInfo hit = Grid->GetHitInfo(vcl::Point(cell.left + 10, cell.bottom + 4));
    EXPECT_EQ(hit.Kind, TdxHitTest::htPreview);
    EXPECT_EQ(hit.Node, first);
    // A click on the preview focuses the node it belongs to.
    User.Click(Grid->ClientToScreen(vcl::Point(cell.left + 10, cell.bottom + 4)));
    EXPECT_EQ(Grid->GetFocusedNode(), first);
    Pump();
    ExpectLooksLike(Form->GetHandle(), "preview.png");
    // Worked out: the lines the longest preview needs at the columns' width, at least one.
    Grid->SetOptionsEx(Grid->GetOptionsEx() + TdxTreeListOptionsEx{aoAutoCalcPreviewLines});
    struct TCase {
        std::string Text;
        int Lines;
    };
    // An empty text still takes one line, and each newline starts another.
    const TCase cases[] = {{"", 1}, {"short", 1}, {"two\nlines", 2}, {"three\nshort\nlines", 3}};
    for (const TCase& c : cases) {
        first->SetStrings(2, c.Text);
        EXPECT_EQ(Grid->GetPreviewLineCount(), c.Lines) << c.Text;
        EXPECT_EQ(Grid->GetRowHeightInPixels(), cellHeight + c.Lines * (oneLine - 2) + 2) << c.Text;
    }
    // A long text wraps, into fewer lines once the columns are wider; any row's preview counts.
    first->SetStrings(2, "");
    // Only the second row has a preview now, so its wrapped length alone sets the line count.
    second->SetStrings(2, "Drives the display and the keypad of the bench and the two boards beside it");
    const int narrow = Grid->GetPreviewLineCount();
    EXPECT_GT(narrow, 1);
    // Wider columns give the preview more room, so the same text wraps into fewer lines.
    Grid->GetColumn(1)->SetWidth(400);
    EXPECT_LT(Grid->GetPreviewLineCount(), narrow);
    // Without a preview column rows are as before.
    Grid->SetPreviewColumn(-1);
    EXPECT_EQ(Grid->GetRowHeightInPixels(), cellHeight);
    EXPECT_EQ(Grid->GetPreviewLineCount(), 0);
}

TEST_F(TreeListPaint, HeadersOfSeveralRowsWrapTheirCaptionsAtWords) {
    MakeForm(300, 120);
    MakeGrid({{"Soft device name", 80}, {"Id", 60}, {"Boundary scan register length", 120}});
    AddRow({"CPU0", "1", "512"});
    ShowAndPump();
    // The height of a header with one row of text, used to check that three rows make it three
    // times as tall.
    const int oneRow = Grid->GetHeaderRect().bottom - Grid->GetHeaderRect().top;
    // The lines of text in a column's header: runs of pixel rows with black in them.
    auto textLines = [&](int column) {
        const auto shot = os::screen::CaptureWindow(Grid->GetHandle());
        os::RECT window;
        os::GetWindowRect(Grid->GetHandle(), &window);
        const vcl::TPoint origin = Grid->ClientToScreen(vcl::Point(0, 0));
        const vcl::TRect cell = Grid->CellRect(Grid->GetItem(0), column);
        const vcl::TRect header = Grid->GetHeaderRect();
        int lines = 0;
        bool previous = false;
        // The first and last pixel rows of the header are skipped, to stay clear of its edges.
        for (int y = header.top + 1; y < header.bottom - 1; ++y) {
            bool ink = false;
            // Columns are scanned 3 pixels in from each side, and each pixel row stops at its
            // first black pixel.
            for (int x = cell.left + 3; x < cell.right - 3 && !ink; ++x)
                ink = (shot->Get(origin.x - window.left + x, origin.y - window.top + y) & 0xFFFFFF) == 0;
            // A text line is counted where ink begins after a pixel row without ink.
            lines += ink && !previous ? 1 : 0;
            previous = ink;
        }
        return lines;
    };
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(textLines(column), 1) << column;
    Grid->SetHeaderPanelRowCount(3);
    Pump();
    const vcl::TRect tall = Grid->GetHeaderRect();
    EXPECT_EQ(tall.bottom - tall.top, 3 * oneRow);
    EXPECT_EQ(Grid->CellRect(Grid->GetItem(0), 0).top, tall.bottom);
    // "Soft device name" at 80 pixels and "Boundary scan register length" at 120 pixels wrap to
    // two lines, while "Id" stays on one.
    EXPECT_EQ(textLines(0), 2);
    EXPECT_EQ(textLines(1), 1);
    EXPECT_EQ(textLines(2), 2);
    ExpectLooksLike(Form->GetHandle(), "header_rows.png");
    // A narrow column takes more lines, no more than the header has.
    Grid->GetColumn(2)->SetWidth(50);
    Pump();
    EXPECT_EQ(textLines(2), 3);
}

// A window printed into another surface shows the grid's frame and scroll bars as the screen does.
TEST_F(TreeListPaint, PrintingTheFormPrintsTheGridsScrollBars) {
    FillDevices();
    ShowAndPump();
    os::RECT form;
    os::GetWindowRect(Form->GetHandle(), &form);
    vcl::TBitmap printed;
    // Fuchsia fills the bitmap first, so any part that PrintWindow leaves unpainted will differ
    // from the screen.
    printed.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    printed.SetSize(form.right - form.left, form.bottom - form.top);
    printed.GetCanvas()->GetBrush()->SetColor(vcl::clFuchsia);
    printed.GetCanvas()->FillRect(vcl::Rect(0, 0, printed.GetWidth(), printed.GetHeight()));
    ASSERT_TRUE(os::PrintWindow(Form->GetHandle(), printed.GetCanvas()->GetHandle(), 0));
    const vcl::TPoint client = Grid->ClientToScreen(vcl::Point(0, 0));
    // The middle of the vertical scroll bar, which lies just right of the client area.
    const int barX = client.x + Grid->GetClientWidth() + os::GetSystemMetrics(os::SM_CXVSCROLL) / 2;
    // Every fifth pixel row down the bar is compared; the screen point is shifted by the form's
    // origin to index the printed bitmap.
    for (int y = client.y + 1; y < client.y + Grid->GetClientHeight(); y += 5)
        EXPECT_EQ(printed.GetCanvas()->GetPixel(barX - form.left, y - form.top),
                  static_cast<vcl::TColor>(ScreenPixel(barX, y)))
            << barX << "," << y;
}

TEST_F(TreeListPaint, TheScrollBarsInTheFrameScrollByArrowsPagesAndTheThumb) {
    FillDevices();
    ShowAndPump();
    os::RECT window;
    os::GetWindowRect(Grid->GetHandle(), &window);
    const vcl::TPoint client = Grid->ClientToScreen(vcl::Point(0, 0));
    // The vertical bar lies right of the client area, between the border's top and the lower bar.
    const int barX = client.x + Grid->GetClientWidth() + os::GetSystemMetrics(os::SM_CXVSCROLL) / 2;
    const int arrow = os::GetSystemMetrics(os::SM_CXVSCROLL);
    const int barBottom = client.y + Grid->GetClientHeight();
    const int page = Grid->GetPageRowCount();
    // Half an arrow above the client's bottom edge lies on the down arrow, so one line is
    // scrolled.
    User.Click(vcl::Point(barX, barBottom - arrow / 2));
    EXPECT_EQ(Grid->GetTopRow(), 1);
    // Just above the down arrow lies the track below the thumb, so a whole page is scrolled.
    User.Click(vcl::Point(barX, barBottom - arrow - 3));
    EXPECT_EQ(Grid->GetTopRow(), 1 + page);
    // The up arrow scrolls back one line, from 1+page to page.
    User.Click(vcl::Point(barX, client.y + arrow / 2));
    EXPECT_EQ(Grid->GetTopRow(), page);
    // The thumb dragged halfway down the track shows the rows halfway down.
    Grid->SetTopRow(0);
    Pump();
    // The track is the bar's height minus the two arrows.
    const int track = Grid->GetClientHeight() - 2 * arrow;
    const int maxTop = Grid->GetRowCount() - page;
    // The thumb is proportional to the page's share of the rows but at least 8 pixels, e.g. track
    // 150, page 10, 360 rows gives 4, raised to 8.
    const int thumb = std::max(8, track * page / Grid->GetRowCount());
    const vcl::TPoint grip = vcl::Point(barX, client.y + arrow + thumb / 2);
    // Dragging the thumb's centre by half of the free track should show the rows halfway down.
    User.Drag(grip, vcl::Point(grip.x, grip.y + (track - thumb) / 2));
    // A tolerance of 2 rows allows for pixel rounding between thumb position and row.
    EXPECT_NEAR(Grid->GetTopRow(), maxTop / 2, 2);
    // The drag starts at the thumb's new centre and ends 50 pixels below the bar, which pins the
    // thumb at the end of the track.
    User.Drag(vcl::Point(barX, client.y + arrow + (track - thumb) / 2 + thumb / 2), vcl::Point(grip.x, barBottom + 50));
    EXPECT_EQ(Grid->GetTopRow(), maxTop);
}

} // namespace
