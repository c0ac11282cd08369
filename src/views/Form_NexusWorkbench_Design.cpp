// The Devices view form's resource: the gradient frame with the connection status line, the row
// area in its scroll box, the Nexus core grid, and the image library whose hidden pictures the
// rows, panels and flow strips copy.
#include "views/Form_NexusWorkbench.h"

#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/Rt_forms.h"
#include "grid/dxTL.h"
#include "grid/dxTLClms.h"
#include "rtl/SysUtils.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "views/Form_NexusWorkbench_Images.h"
#include "views/Form_NexusWorkbench_Internal.h"
#include "views/Manage_Panels.h"

namespace gorvik {

namespace {

// The form's client area is 1200 by 800 pixels; with an 8-pixel frame border on each side, every
// strip inside the frame is 1200 - 2 * 8 = 1184 pixels wide.
constexpr int kClientWidth = 1200;
constexpr int kClientHeight = 800;
constexpr int kFrameBorder = 8;
constexpr int kInnerWidth = kClientWidth - 2 * kFrameBorder;
// The status line is 33 pixels high; its label starts at y 1 and is 31 pixels high, so it sits
// inside the line's border.
constexpr int kTopControlsHeight = 33;
constexpr int kSpacerHeight = 3;
// The row area starts at 560 pixels. The strips stack from y 8: status line to 41, spacer to 44,
// row area to 604, spacer to 607. That leaves the core panel 800 - 8 - 607 = 185 pixels.
constexpr int kInitialRowAreaHeight = 560;

// Clearing ParentFont keeps the control's own font when the parent's font changes. A negative
// height sets the character height rather than the cell height.
void UseArial(vcl::TControl* control) {
    control->SetParentFont(false);
    control->GetFont()->SetName("Arial");
    control->GetFont()->SetHeight(-11);
}

} // namespace

// Places the status line's controls on Panel_TopControls, so Design must create that panel first.
// Each control is placed, then its settings and events are set inside ReadComponent's callback.
void TNexusWorkbenchForm::DesignStatusLine(vcl::TReader& reader) {
    TXPExtPanel* line = Panel_TopControls;
    Image_Connected = Place<vcl::TImage>(this, line, "Image_Connected", 8, 8, 13, 17);
    reader.ReadComponent(Image_Connected, [&] {
        Image_Connected->SetCenter(true);
        Image_Connected->SetTransparent(true);
    });
    Label_Connected = Place<TXPLabel>(this, line, "Label_Connected", 26, 1, 600, kTopControlsHeight - 2);
    reader.ReadComponent(Label_Connected, [&] {
        UseArial(Label_Connected);
        Label_Connected->SetAutoSize(false);
        Label_Connected->SetLayout(vcl::tlCenter);
        Label_Connected->SetTransparent(true);
    });
    // The Live box sits at x 1184 - 128 = 1056. Its right anchor keeps it at that distance from
    // the right edge when the form is resized.
    Check_GoLive = Place<TXPCheckBox>(this, line, "Check_GoLive", kInnerWidth - 128, 8, 49, 17);
    reader.ReadComponent(Check_GoLive, [&] {
        UseArial(Check_GoLive);
        Check_GoLive->SetCaption("Live");
        Check_GoLive->SetAnchors({vcl::akTop, vcl::akRight});
        Check_GoLive->OnClick = [this](vcl::TObject* sender) { Check_GoLiveClick(sender); };
    });
    // The Settings label spans x 1116 to 1176, right-justified and right-anchored like the Live
    // box, leaving 8 pixels to the line's edge.
    Label_Settings = Place<TXPLabel>(this, line, "Label_Settings", kInnerWidth - 68, 10, 60, 13);
    reader.ReadComponent(Label_Settings, [&] {
        TXPLabel* label = Label_Settings;
        label->SetCaption("Settings...");
        label->SetAlignment(vcl::taRightJustify);
        label->SetAnchors({vcl::akTop, vcl::akRight});
        label->SetParentFont(false);
        label->GetFont()->SetName("Tahoma");
        label->GetFont()->SetHeight(-11);
        label->GetFont()->SetStyle({vcl::fsBold, vcl::fsUnderline});
        label->GetFont()->SetColor(vcl::clHotLight);
        label->GetHotTrack()->SetTrackCursor(true);
        label->GetHotTrack()->SetHotCursor(vcl::crHandPoint);
        label->SetTransparent(true);
        label->OnClick = [this](vcl::TObject* sender) { Label_SettingsClick(sender); };
    });
}

namespace {

// Each column joins band 0, the single band DesignCoreGrid adds before it creates any column.
grid::TdxTreeListColumn* AddColumn(grid::TdxTreeList* grid, const char* name, const char* caption) {
    auto* column = grid->CreateColumn();
    column->SetName(name);
    column->SetCaption(caption);
    column->SetBandIndex(0);
    return column;
}

} // namespace

// The grid is created 100 pixels high, but alClient then makes it fill Panel_NexusCores inside
// that panel's 1-pixel border.
void TNexusWorkbenchForm::DesignCoreGrid(vcl::TReader& reader) {
    Grid_NexusCores =
        Place<grid::TdxTreeList>(this, Panel_NexusCores, "Grid_NexusCores", 1, 1, kInnerWidth - 2, 100);
    grid::TdxTreeList* grid = Grid_NexusCores;
    reader.ReadComponent(grid, [&] {
        grid->SetAlign(vcl::alClient);
        grid->SetBorderStyle(vcl::TBorderStyle::bsNone);
        grid->GetBands()->Add()->SetCaption("Embedded Cores In All FPGA Projects");
        vcl::TFont bandFont;
        bandFont.SetName("Arial Black");
        bandFont.SetHeight(-19);
        bandFont.SetColor(vcl::cl3DDkShadow);
        grid->SetBandFont(&bandFont);
        vcl::TFont headerFont;
        // The header font starts as a copy of the grid's own font, so only the bold style differs
        // from the cells.
        headerFont.Assign(grid->GetFont());
        headerFont.SetStyle({vcl::fsBold});
        grid->SetHeaderFont(&headerFont);
        grid->SetLookAndFeel(grid::lfFlat);
        grid->SetRowHeight(19);
        grid->SetGridLineColor(vcl::clBtnFace);
        grid->SetShowGrid(true);
        grid->SetScrollBars(grid::TdxScrollBars::ssVertical);
        grid->SetShowLines(false);
        // With aoAutoSort, and the Type column marked ascending below, rows are ordered by library
        // reference without an explicit sort call.
        grid->SetOptions({grid::aoRowSelect, grid::aoAutoWidth, grid::aoAutoSort});
        grid->OnCustomDrawCell = [this](vcl::TObject* sender, grid::TdxCellDrawParams& params) {
            Grid_NexusCoresCustomDrawCell(sender, params);
        };
        grid->OnDblClick = [this](vcl::TObject* sender) { Grid_NexusCoresDblClick(sender); };
        grid->OnChangeNode = [this](vcl::TObject* sender, grid::TdxTreeListNode* oldNode,
                                    grid::TdxTreeListNode* node) {
            Grid_NexusCoresChangeNode(sender, oldNode, node);
        };
        Column_ComponentDesignator = AddColumn(grid, "Column_ComponentDesignator", "Nexus Core Components");
        Column_LibraryReference = AddColumn(grid, "Column_LibraryReference", "Type");
        Column_LibraryReference->SetSorted(grid::TdxSortOrder::soAscending);
        Column_Source = AddColumn(grid, "Column_Source", "Source");
        Column_SourceLocation = AddColumn(grid, "Column_SourceLocation", "Source Location");
        Column_Edif = AddColumn(grid, "Column_Edif", "EDIF");
        // The EDIF column and its status column are made but hidden.
        Column_Edif->SetVisible(false);
        auto* status = grid->CreateColumn<grid::TdxTreeListImageColumn>();
        status->SetName("Column_Status_EDIF");
        status->SetBandIndex(0);
        // Descriptions and image indexes pair up by position, five each: "Up to Date" shows image
        // 0, "Out of Date" image 1, through "N/A" with image 4.
        status->Descriptions() = {"Up to Date", "Out of Date", "Errors", "Missing", "N/A"};
        status->ImageIndexes() = {0, 1, 2, 3, 4};
        status->SetVisible(false);
        Column_Status_EDIF = status;
    });
}

// The hidden pictures, each at its size, at the row area's origin.
void TNexusWorkbenchForm::DesignImageLibrary(vcl::TReader& reader) {
    // Each picture is registered in the state's Images under its name, which is where GetViewImage
    // finds it. The pictures stay blank until LoadImages fills them from the module's bitmaps.
    TNexusWorkbenchFormState& state = GetState();
    for (const TViewImageInfo& info : kViewImages) {
        auto* image = Place<vcl::TImage>(this, Panel_Workbench, info.Name, 0, 0, info.Width, info.Height);
        reader.ReadComponent(image, [&] { image->SetVisible(false); });
        state.Images.emplace(info.Name, image);
    }
}

// Builds the form top-down. The frame comes first, then each alTop strip in display order, because
// later strips are parented to the frame and placed at the running offset.
void TNexusWorkbenchForm::Design(vcl::TReader& reader) {
    SetName("NexusWorkbenchForm");
    SetCaption("Gorvik Controller");
    SetClientSize(kClientWidth, kClientHeight);
    GetFont()->SetName("Tahoma");
    GetFont()->SetHeight(-11);
    // With KeyPreview on, FormKeyDown sees key presses before the focused control does.
    SetKeyPreview(true);
    SetShowHint(true);
    // With Scaled off, the pixel positions below are not rescaled for the screen's font size.
    SetScaled(false);
    OnCreate = [this](vcl::TObject* sender) { FormCreate(sender); };
    OnDestroy = [this](vcl::TObject* sender) { FormDestroy(sender); };
    OnShow = [this](vcl::TObject* sender) { FormShow(sender); };
    OnHide = [this](vcl::TObject* sender) { FormHide(sender); };
    OnResize = [this](vcl::TObject* sender) { FormResize(sender); };
    OnKeyDown = [this](vcl::TObject* sender, os::WORD& key, vcl::TShiftState shift) {
        FormKeyDown(sender, key, shift);
    };

    Panel_MainGradient =
        Place<TXPExtPanel>(this, this, "Panel_MainGradient", 0, 0, kClientWidth, kClientHeight);
    TXPExtPanel* frame = Panel_MainGradient;
    reader.ReadComponent(frame, [&] {
        frame->SetAlign(vcl::alClient);
        frame->SetKind(epkGradient);
        frame->SetGradientStyle(gsTopToBottom);
        frame->SetBorderWidth(kFrameBorder);
        frame->SetBorderColor(vcl::clBtnShadow);
    });

    // The running y offset of the next strip: 8 here, then 41, 44, 604 and 607 as each strip's
    // height is added.
    int top = kFrameBorder;
    Panel_TopControls = Place<TXPExtPanel>(this, frame, "Panel_TopControls", kFrameBorder, top, kInnerWidth,
                                           kTopControlsHeight);
    reader.ReadComponent(Panel_TopControls, [&] {
        TXPExtPanel* line = Panel_TopControls;
        line->SetAlign(vcl::alTop);
        line->SetKind(epkSimple);
        line->SetShowBorder(true);
        line->SetTransparent(false);
    });
    DesignStatusLine(reader);
    top += kTopControlsHeight;

    Shape_TopSpacer =
        Place<vcl::TShape>(this, frame, "Shape_TopSpacer", kFrameBorder, top, kInnerWidth, kSpacerHeight);
    reader.ReadComponent(Shape_TopSpacer, [&] { Shape_TopSpacer->SetAlign(vcl::alTop); });
    top += kSpacerHeight;

    ScrollBox_Workbench = Place<vcl::TScrollBox>(this, frame, "ScrollBox_Workbench", kFrameBorder, top,
                                                 kInnerWidth, kInitialRowAreaHeight);
    reader.ReadComponent(ScrollBox_Workbench, [&] {
        vcl::TScrollBox* box = ScrollBox_Workbench;
        box->SetAlign(vcl::alTop);
        box->SetBorderStyle(vcl::TBorderStyle::bsNone);
        box->GetHorzScrollBar()->SetTracking(true);
        box->GetVertScrollBar()->SetTracking(true);
    });
    // The rows' panel starts one port row high at the scroll box's origin.
    Panel_Workbench =
        Place<TXPExtPanel>(this, ScrollBox_Workbench, "Panel_Workbench", 0, 0, kInnerWidth, kPortRowHeight);
    reader.ReadComponent(Panel_Workbench, [&] { Panel_Workbench->SetKind(epkSimple); });
    // Must follow Panel_Workbench's creation because the hidden pictures are parented to it.
    DesignImageLibrary(reader);
    top += kInitialRowAreaHeight;

    Shape_BottomSpacer =
        Place<vcl::TShape>(this, frame, "Shape_BottomSpacer", kFrameBorder, top, kInnerWidth, kSpacerHeight);
    reader.ReadComponent(Shape_BottomSpacer, [&] { Shape_BottomSpacer->SetAlign(vcl::alTop); });
    top += kSpacerHeight;

    // Takes whatever height is left between the bottom spacer and the frame's lower border: 185
    // pixels at the design size.
    Panel_NexusCores = Place<TXPExtPanel>(this, frame, "Panel_NexusCores", kFrameBorder, top, kInnerWidth,
                                          kClientHeight - kFrameBorder - top);
    reader.ReadComponent(Panel_NexusCores, [&] {
        Panel_NexusCores->SetAlign(vcl::alTop);
        Panel_NexusCores->SetBorderWidth(1);
        Panel_NexusCores->SetShowBorder(true);
    });
    // Must follow Panel_NexusCores, the grid's parent.
    DesignCoreGrid(reader);
}

// Must run after Design. GetViewImage raises EArgumentException for a name that DesignImageLibrary
// has not registered.
void TNexusWorkbenchForm::LoadImages() {
    for (const TViewImageInfo& info : kViewImages) {
        // The bitmap resource is looked up under the upper-cased image name.
        const std::string resource = rtl::UpperCase(info.Name);
        vcl::TBitmap bitmap;
        bitmap.LoadFromResourceName(vcl::HInstance(), resource);
        // A size mismatch stops the loop, so pictures loaded earlier in kViewImages keep their
        // bitmaps and the later ones stay blank.
        if (bitmap.GetWidth() != info.Width || bitmap.GetHeight() != info.Height)
            throw rtl::Exception("The Devices view's picture " + resource + " is " +
                                 std::to_string(bitmap.GetWidth()) + " x " +
                                 std::to_string(bitmap.GetHeight()) + " pixels instead of " +
                                 std::to_string(info.Width) + " x " + std::to_string(info.Height) + ".");
        // The checked bitmap goes to the hidden picture of the same name, which the rows and
        // panels copy later.
        GetViewImage(info.Name)->GetPicture()->SetBitmap(&bitmap);
    }
}

} // namespace gorvik
