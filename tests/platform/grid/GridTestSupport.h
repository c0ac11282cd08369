// What the grid pack's tests share: a form holding one tree list filled from a table of texts,
// the points of its cells on the screen, and golden pictures of tests/fixtures/grid.
#pragma once

#include "common/VclTestSupport.h"

#include "grid/dxTL.h"

#include <string>
#include <vector>

namespace gridtest {

// Every channel of every pixel may differ by this much from the golden picture: the drawing is
// deterministic with the built-in test font, the margin only absorbs rounding in blending.
constexpr int kGoldenTolerance = 2;

class GridTest : public vcltest::VclTest {
protected:
    ~GridTest() override { vcl::DestroyToolkitGlobals(); }

    // A borderless form at (40, 30) of the given client size, shown.
    vcl::TForm* MakeForm(int width, int height) {
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(40, 30, width, height);
        return Form;
    }

    // A tree list filling the form, with columns of the captions and widths given.
    grid::TdxTreeList* MakeGrid(const std::vector<std::pair<std::string, int>>& columns) {
        Grid = vcl::Create<grid::TdxTreeList>(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(vcl::alClient);
        for (const auto& [caption, width] : columns) {
            auto* column = Grid->CreateColumn();
            column->SetCaption(caption);
            column->SetWidth(width);
        }
        return Grid;
    }

    // A top-level node with one text per column.
    grid::TdxTreeListNode* AddRow(const std::vector<std::string>& texts, grid::TdxTreeListNode* parent = nullptr) {
        grid::TdxTreeListNode* node = parent ? parent->AddChild() : Grid->Add();
        for (size_t i = 0; i < texts.size(); ++i)
            node->SetStrings(static_cast<int>(i), texts[i]);
        return node;
    }

    void ShowAndPump() {
        Form->Show();
        Pump();
    }

    // The middle of a cell's text part on the screen.
    vcl::TPoint CellPoint(grid::TdxTreeListNode* node, int column) {
        const vcl::TRect r = Grid->CellRect(node, column);
        return Grid->ClientToScreen(vcl::Point(r.right - 6, (r.top + r.bottom) / 2));
    }

    // The first column's text of every selected node, in tree order.
    std::vector<std::string> SelectedTexts() {
        std::vector<std::string> texts;
        for (int i = 0; i < Grid->GetAbsoluteCount(); ++i)
            if (Grid->GetAbsoluteItem(i)->GetSelected())
                texts.push_back(Grid->GetAbsoluteItem(i)->GetStrings(0));
        return texts;
    }

    static void ExpectLooksLike(os::HWND window, const std::string& golden) {
        const auto shot = os::screen::CaptureWindow(window);
        ASSERT_NE(shot, nullptr);
        const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/grid/" + golden;
        const auto result =
            os::gdi::CompareWithGolden(*shot, path, kGoldenTolerance, ::testing::TempDir() + "diff_" + golden);
        EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
    }

    vcl::TForm* Form = nullptr;
    grid::TdxTreeList* Grid = nullptr;
};

} // namespace gridtest
