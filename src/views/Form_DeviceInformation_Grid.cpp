// The device grids' shared layout: the grid, its catalogue columns and the button panel, read as
// parts of the form's design, and the catalogue data of a part written into a row.
#include "views/Form_DeviceInformation_Grid.h"

#include "RTL/RT_TextHelpers.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/RT_WindowHelpers.h"
#include "grid/dxTL.h"
#include "rtl/SysUtils.h"

#include <array>

namespace gorvik {

namespace {

// One column as designed: its component name, its header text, its width in pixels and whether it
// is shown.
struct TColumnDesign {
    const char* Name;
    const char* Caption;
    int Width;
    bool Visible;
};

// Entry i describes the column at dgc index i; ReadDeviceGrid stores column i in the field passed
// at position i.
constexpr std::array<TColumnDesign, 8> kColumnDesigns = {{
    {"Column_Vendor", "Vendor", 61, true},
    {"Column_Family", "Family", 75, true},
    {"Column_Device", "Device", 104, true},
    {"Column_Package", "Package", 162, true},
    {"Column_Speed", "Speed Grade", 84, true},
    {"Column_Temperature", "Temperature Grade", 138, true},
    {"Column_IdCode", "ID Code", 60, true},
    {"Column_DeviceId", "DeviceId", 100, false},
}};

// The grid and the button panel share the form's client height: the grid gets all of it minus
// these 39 pixels.
constexpr int kPanelHeight = 39;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 5;
constexpr int kButtonMargin = 8;

} // namespace

// Creates only as many columns as both the span and the designs allow, so extra fields stay null
// and missing ones are never created.
grid::TdxTreeList* ReadDeviceGrid(vcl::TReader& reader, vcl::TWinControl* form, const TDeviceGridLook& look,
                                  std::span<grid::TdxTreeListColumn**> columns) {
    auto* treeList = vcl::Create<grid::TdxTreeList>(form);
    reader.ReadComponent(treeList, [&] {
        treeList->SetName("MainGrid");
        treeList->SetParent(form);
        // These bounds apply only until alClient lets the grid fill whatever the bottom panel
        // leaves free.
        treeList->SetBounds(0, 0, form->GetClientWidth(), form->GetClientHeight() - kPanelHeight);
        treeList->SetAlign(vcl::alClient);
        treeList->SetBorderStyle(vcl::TBorderStyle::bsNone);
        treeList->SetLookAndFeel(grid::lfFlat);
        treeList->GetBands()->Add()->SetCaption("User Specified");
        treeList->SetShowBands(look.ShowBands);
        treeList->SetShowRoot(look.ShowRoot);
        treeList->SetOptions({grid::aoColumnSizing, grid::aoColumnMoving, grid::aoRowSelect, grid::aoAutoWidth});
        // The extended options are read, changed and set back as a whole value, so the options
        // already set are kept.
        grid::TdxTreeListOptionsEx optionsEx = treeList->GetOptionsEx();
        optionsEx.Include(grid::aoAutoSearch);
        optionsEx.Include(grid::aoAutoCopySelectedToClipboard);
        treeList->SetOptionsEx(optionsEx);
    });
    for (size_t i = 0; i < columns.size() && i < kColumnDesigns.size(); ++i) {
        const TColumnDesign& design = kColumnDesigns[i];
        auto* column = vcl::Create<grid::TdxTreeListColumn>(form);
        reader.ReadComponent(column, [&] {
            column->SetName(design.Name);
            column->SetTreeList(treeList);
            column->SetCaption(design.Caption);
            column->SetWidth(design.Width);
            column->SetVisible(design.Visible);
        });
        *columns[i] = column;
    }
    // Checked against the span size, so a caller passing fewer columns never dereferences a field
    // that was not filled; the ID column gets the grid's colour darkened by 12.
    if (columns.size() > dgcIdCode)
        (*columns[dgcIdCode])->SetColor(DarkenColor(treeList->GetColor(), 12));
    return treeList;
}

TXPExtPanel* ReadButtonPanel(vcl::TReader& reader, vcl::TWinControl* form) {
    auto* panel = vcl::Create<TXPExtPanel>(form);
    reader.ReadComponent(panel, [&] {
        panel->SetName("Panel_Button");
        panel->SetParent(form);
        // Placed along the bottom edge, 39 pixels high; alBottom keeps it there when the form is
        // resized.
        panel->SetBounds(0, form->GetClientHeight() - kPanelHeight, form->GetClientWidth(), kPanelHeight);
        panel->SetAlign(vcl::alBottom);
        panel->SetKind(epkGradient);
    });
    return panel;
}

TXPBitBtn* ReadPanelButton(vcl::TReader& reader, vcl::TComponent* owner, TXPExtPanel* panel, const std::string& name,
                           const std::string& caption, TButtonSide side, int slot) {
    auto* button = vcl::Create<TXPBitBtn>(owner);
    reader.ReadComponent(button, [&] {
        button->SetName(name);
        button->SetParent(panel);
        // Each slot moves by 80 pixels: on the left side slot 1 starts at 88; on a 400-pixel
        // panel's right side slot 0 starts at 317 and slot 1 at 237; the top is always (39 - 25) /
        // 2 = 7.
        const int step = slot * (kButtonWidth + kButtonGap);
        const int left = side == TButtonSide::Left ? kButtonMargin + step
                                                   : panel->GetClientWidth() - kButtonMargin - kButtonWidth - step;
        button->SetBounds(left, (kPanelHeight - kButtonHeight) / 2, kButtonWidth, kButtonHeight);
        // The right anchor keeps right-side buttons at the same distance from the panel's right
        // edge when it grows.
        if (side == TButtonSide::Right)
            button->SetAnchors({vcl::akTop, vcl::akRight});
        button->SetCaption(caption);
    });
    return button;
}

// Passes 8 as the digit count to IntToHex and prefixes "$".
std::string DeviceIdCodeText(uint32_t id) { return '$' + rtl::IntToHex(id, 8); }

// A null manager gives an empty pointer without any call; a failing call raises through
// CheckResult.
rtl::ComPtr<IDeviceInformation> FindDeviceInformation(IDeviceManager* manager, const std::string& name) {
    rtl::ComPtr<IDeviceInformation> information;
    if (manager)
        rtl::CheckResult(manager->GetDeviceInformation(rtl::Utf8ToUtf16(name), information.put()));
    return information;
}

// Fills vendor, family, package, both grades and the ID code in that order; the first failing call
// raises and leaves the remaining columns unwritten.
void FillCatalogueColumns(grid::TdxTreeListNode* row, IDeviceInformation* information) {
    std::u16string text;
    rtl::CheckResult(information->GetVendor(text));
    row->SetStrings(dgcVendor, Narrow(text));
    rtl::CheckResult(information->GetFamily(text));
    row->SetStrings(dgcFamily, Narrow(text));
    rtl::CheckResult(information->GetPackage(text));
    row->SetStrings(dgcPackage, Narrow(text));
    rtl::CheckResult(information->GetSpeedGrade(text));
    row->SetStrings(dgcSpeed, Narrow(text));
    rtl::CheckResult(information->GetTemperatureGrade(text));
    row->SetStrings(dgcTemperature, Narrow(text));
    uint32_t id = 0;
    rtl::CheckResult(information->GetJTagId(id));
    row->SetStrings(dgcIdCode, DeviceIdCodeText(id));
}

// BeginUpdate here is paired with EndUpdate in the destructor, so the grid must outlive this
// object.
TGridUpdate::TGridUpdate(grid::TCustomdxTreeList* grid) : FGrid(grid) { FGrid->BeginUpdate(); }

TGridUpdate::~TGridUpdate() { FGrid->EndUpdate(); }

} // namespace gorvik
