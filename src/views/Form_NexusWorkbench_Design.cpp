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

constexpr int kClientWidth = 1200;
constexpr int kClientHeight = 800;
constexpr int kFrameBorder = 8;
constexpr int kInnerWidth = kClientWidth - 2 * kFrameBorder;
constexpr int kTopControlsHeight = 33;
constexpr int kSpacerHeight = 3;
constexpr int kInitialRowAreaHeight = 560;

void UseArial(vcl::TControl* control) {
    control->SetParentFont(false);
    control->GetFont()->SetName("Arial");
    control->GetFont()->SetHeight(-11);
}

void DesignStatusLine(TNexusWorkbenchForm& form, vcl::TReader& reader) {
    TXPExtPanel* line = form.Panel_TopControls;
    form.Image_Connected = Place<vcl::TImage>(&form, line, "Image_Connected", 8, 8, 13, 17);
    reader.ReadComponent(form.Image_Connected, [&] {
        form.Image_Connected->SetCenter(true);
        form.Image_Connected->SetTransparent(true);
    });
    form.Label_Connected =
        Place<TXPLabel>(&form, line, "Label_Connected", 26, 1, 600, kTopControlsHeight - 2);
    reader.ReadComponent(form.Label_Connected, [&] {
        UseArial(form.Label_Connected);
        form.Label_Connected->SetAutoSize(false);
        form.Label_Connected->SetLayout(vcl::tlCenter);
        form.Label_Connected->SetTransparent(true);
    });
    form.Check_GoLive = Place<TXPCheckBox>(&form, line, "Check_GoLive", kInnerWidth - 128, 8, 49, 17);
    reader.ReadComponent(form.Check_GoLive, [&] {
        UseArial(form.Check_GoLive);
        form.Check_GoLive->SetCaption("Live");
        form.Check_GoLive->SetAnchors({vcl::akTop, vcl::akRight});
        form.Check_GoLive->OnClick = [&form](vcl::TObject* sender) { form.Check_GoLiveClick(sender); };
    });
    form.Label_Settings = Place<TXPLabel>(&form, line, "Label_Settings", kInnerWidth - 68, 10, 60, 13);
    reader.ReadComponent(form.Label_Settings, [&] {
        TXPLabel* label = form.Label_Settings;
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
        label->OnClick = [&form](vcl::TObject* sender) { form.Label_SettingsClick(sender); };
    });
}

grid::TdxTreeListColumn* AddColumn(grid::TdxTreeList* grid, const char* name, const char* caption) {
    auto* column = grid->CreateColumn();
    column->SetName(name);
    column->SetCaption(caption);
    column->SetBandIndex(0);
    return column;
}

void DesignCoreGrid(TNexusWorkbenchForm& form, vcl::TReader& reader) {
    form.Grid_NexusCores =
        Place<grid::TdxTreeList>(&form, form.Panel_NexusCores, "Grid_NexusCores", 1, 1, kInnerWidth - 2, 100);
    grid::TdxTreeList* grid = form.Grid_NexusCores;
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
        headerFont.Assign(grid->GetFont());
        headerFont.SetStyle({vcl::fsBold});
        grid->SetHeaderFont(&headerFont);
        grid->SetLookAndFeel(grid::lfFlat);
        grid->SetRowHeight(19);
        grid->SetGridLineColor(vcl::clBtnFace);
        grid->SetShowGrid(true);
        grid->SetScrollBars(grid::TdxScrollBars::ssVertical);
        grid->SetShowLines(false);
        grid->SetOptions({grid::aoRowSelect, grid::aoAutoWidth, grid::aoAutoSort});
        grid->OnCustomDrawCell = [&form](vcl::TObject* sender, grid::TdxCellDrawParams& params) {
            form.Grid_NexusCoresCustomDrawCell(sender, params);
        };
        grid->OnDblClick = [&form](vcl::TObject* sender) { form.Grid_NexusCoresDblClick(sender); };
        grid->OnChangeNode = [&form](vcl::TObject* sender, grid::TdxTreeListNode* oldNode,
                                     grid::TdxTreeListNode* node) {
            form.Grid_NexusCoresChangeNode(sender, oldNode, node);
        };
        form.Column_ComponentDesignator =
            AddColumn(grid, "Column_ComponentDesignator", "Nexus Core Components");
        form.Column_LibraryReference = AddColumn(grid, "Column_LibraryReference", "Type");
        form.Column_LibraryReference->SetSorted(grid::TdxSortOrder::soAscending);
        form.Column_Source = AddColumn(grid, "Column_Source", "Source");
        form.Column_SourceLocation = AddColumn(grid, "Column_SourceLocation", "Source Location");
        form.Column_Edif = AddColumn(grid, "Column_Edif", "EDIF");
        form.Column_Edif->SetVisible(false);
        auto* status = grid->CreateColumn<grid::TdxTreeListImageColumn>();
        status->SetName("Column_Status_EDIF");
        status->SetBandIndex(0);
        status->Descriptions() = {"Up to Date", "Out of Date", "Errors", "Missing", "N/A"};
        status->ImageIndexes() = {0, 1, 2, 3, 4};
        status->SetVisible(false);
        form.Column_Status_EDIF = status;
    });
}

// The hidden pictures, each at its size, at the row area's origin.
void DesignImageLibrary(TNexusWorkbenchForm& form, vcl::TReader& reader) {
    TNexusWorkbenchFormState& state = form.GetState();
    for (const TViewImageInfo& info : kViewImages) {
        auto* image =
            Place<vcl::TImage>(&form, form.Panel_Workbench, info.Name, 0, 0, info.Width, info.Height);
        reader.ReadComponent(image, [&] { image->SetVisible(false); });
        state.Images.emplace(info.Name, image);
    }
}

} // namespace

void DesignNexusWorkbenchForm(TNexusWorkbenchForm& form, vcl::TReader& reader) {
    form.SetName("NexusWorkbenchForm");
    form.SetCaption("Gorvik Controller");
    form.SetClientSize(kClientWidth, kClientHeight);
    form.GetFont()->SetName("Tahoma");
    form.GetFont()->SetHeight(-11);
    form.SetKeyPreview(true);
    form.SetShowHint(true);
    form.SetScaled(false);
    form.OnCreate = [&form](vcl::TObject* sender) { form.FormCreate(sender); };
    form.OnDestroy = [&form](vcl::TObject* sender) { form.FormDestroy(sender); };
    form.OnShow = [&form](vcl::TObject* sender) { form.FormShow(sender); };
    form.OnHide = [&form](vcl::TObject* sender) { form.FormHide(sender); };
    form.OnResize = [&form](vcl::TObject* sender) { form.FormResize(sender); };
    form.OnKeyDown = [&form](vcl::TObject* sender, os::WORD& key, vcl::TShiftState shift) {
        form.FormKeyDown(sender, key, shift);
    };

    form.Panel_MainGradient =
        Place<TXPExtPanel>(&form, &form, "Panel_MainGradient", 0, 0, kClientWidth, kClientHeight);
    TXPExtPanel* frame = form.Panel_MainGradient;
    reader.ReadComponent(frame, [&] {
        frame->SetAlign(vcl::alClient);
        frame->SetKind(epkGradient);
        frame->SetGradientStyle(gsTopToBottom);
        frame->SetBorderWidth(kFrameBorder);
        frame->SetBorderColor(vcl::clBtnShadow);
    });

    int top = kFrameBorder;
    form.Panel_TopControls = Place<TXPExtPanel>(&form, frame, "Panel_TopControls", kFrameBorder, top,
                                                kInnerWidth, kTopControlsHeight);
    reader.ReadComponent(form.Panel_TopControls, [&] {
        TXPExtPanel* line = form.Panel_TopControls;
        line->SetAlign(vcl::alTop);
        line->SetKind(epkSimple);
        line->SetShowBorder(true);
        line->SetTransparent(false);
    });
    DesignStatusLine(form, reader);
    top += kTopControlsHeight;

    form.Shape_TopSpacer =
        Place<vcl::TShape>(&form, frame, "Shape_TopSpacer", kFrameBorder, top, kInnerWidth, kSpacerHeight);
    reader.ReadComponent(form.Shape_TopSpacer, [&] { form.Shape_TopSpacer->SetAlign(vcl::alTop); });
    top += kSpacerHeight;

    form.ScrollBox_Workbench = Place<vcl::TScrollBox>(&form, frame, "ScrollBox_Workbench", kFrameBorder, top,
                                                      kInnerWidth, kInitialRowAreaHeight);
    reader.ReadComponent(form.ScrollBox_Workbench, [&] {
        vcl::TScrollBox* box = form.ScrollBox_Workbench;
        box->SetAlign(vcl::alTop);
        box->SetBorderStyle(vcl::TBorderStyle::bsNone);
        box->GetHorzScrollBar()->SetTracking(true);
        box->GetVertScrollBar()->SetTracking(true);
    });
    form.Panel_Workbench = Place<TXPExtPanel>(&form, form.ScrollBox_Workbench, "Panel_Workbench", 0, 0,
                                              kInnerWidth, kPortRowHeight);
    reader.ReadComponent(form.Panel_Workbench, [&] { form.Panel_Workbench->SetKind(epkSimple); });
    DesignImageLibrary(form, reader);
    top += kInitialRowAreaHeight;

    form.Shape_BottomSpacer =
        Place<vcl::TShape>(&form, frame, "Shape_BottomSpacer", kFrameBorder, top, kInnerWidth, kSpacerHeight);
    reader.ReadComponent(form.Shape_BottomSpacer, [&] { form.Shape_BottomSpacer->SetAlign(vcl::alTop); });
    top += kSpacerHeight;

    form.Panel_NexusCores = Place<TXPExtPanel>(&form, frame, "Panel_NexusCores", kFrameBorder, top,
                                               kInnerWidth, kClientHeight - kFrameBorder - top);
    reader.ReadComponent(form.Panel_NexusCores, [&] {
        form.Panel_NexusCores->SetAlign(vcl::alTop);
        form.Panel_NexusCores->SetBorderWidth(1);
        form.Panel_NexusCores->SetShowBorder(true);
    });
    DesignCoreGrid(form, reader);
}

void LoadNexusWorkbenchImages(TNexusWorkbenchForm& form) {
    for (const TViewImageInfo& info : kViewImages) {
        const std::string resource = rtl::UpperCase(info.Name);
        vcl::TBitmap bitmap;
        bitmap.LoadFromResourceName(vcl::HInstance(), resource);
        if (bitmap.GetWidth() != info.Width || bitmap.GetHeight() != info.Height)
            throw rtl::Exception("The Devices view's picture " + resource + " is " +
                                 std::to_string(bitmap.GetWidth()) + " x " +
                                 std::to_string(bitmap.GetHeight()) + " pixels instead of " +
                                 std::to_string(info.Width) + " x " + std::to_string(info.Height) + ".");
        form.GetViewImage(info.Name)->GetPicture()->SetBitmap(&bitmap);
    }
}

} // namespace gorvik
