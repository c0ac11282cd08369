// The list of firmware index locations and the input box that asks for a new one.
#include "views/Frame_FirmwareProviders.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_WindowHelpers.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/Rt_forms.h"
#include "os/gdi/Gdi.h"
#include "os/text/Text.h"
#include "rtl/SysUtils.h"
#include "vcl/StdCtrls.h"

namespace gorvik {

namespace {

// Sizes in pixels: each button sits in the command panel at (35 - 25) / 2 = 5 from its top. Move
// Down starts one width plus one gap to the right, at 75 + 5 = 80.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kCommandHeight = 35;
constexpr int kButtonGap = 5;
// The face of the panel that frames the grid.
constexpr vcl::TColor kGridBorderColour = 0x00DEEBEF; // RGB(239, 235, 222)

// The average width of the letters "A" to "Z" and "a" to "z" and the text height of the form's
// font: the dialog units of the input box.
vcl::TPoint DialogUnitsOf(vcl::TForm& form) {
    // The memory DC only measures text. The canvas is detached from it before it is deleted, so
    // the form's canvas is not left holding a deleted DC.
    const os::HDC measure = os::CreateCompatibleDC(nullptr);
    vcl::TCanvas* canvas = form.GetCanvas();
    canvas->SetHandle(measure);
    canvas->SetFont(form.GetFont());
    std::string letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += c;
    for (char c = 'a'; c <= 'z'; ++c)
        letters += c;
    // The extent of the 52 letters divided by 52 gives the average letter width. For example, 312
    // pixels gives 6; integer division drops any remainder.
    const vcl::TSize extent = canvas->TextExtent(letters);
    os::TEXTMETRICW metrics{};
    // The font's full text height becomes the vertical unit.
    os::GetTextMetricsW(measure, &metrics);
    canvas->SetHandle(nullptr);
    os::DeleteDC(measure);
    return vcl::Point(extent.cx / 52, metrics.tmHeight);
}

} // namespace

// ---- The input box -------------------------------------------------------------------------------

bool AskText(const std::string& caption, const std::string& prompt, std::string& text) {
    // The form is owned by the application object. The label, edit and buttons below are owned by
    // the form and parented to it.
    vcl::TOwned<vcl::TForm> form(vcl::Create<vcl::TForm>(&vcl::Application()));
    form->SetBorderStyle(vcl::TBorderStyle::bsDialog);
    form->SetCaption(caption);
    const vcl::TPoint units = DialogUnitsOf(*form);
    // One horizontal dialog unit is a quarter of the average letter width, and one vertical unit
    // is an eighth of the text height. With units (6, 16), across(180) = 270 pixels wide and
    // down(14) = 28 pixels high.
    const auto across = [&](int dialogUnits) { return rtl::MulDiv(dialogUnits, units.x, 4); };
    const auto down = [&](int dialogUnits) { return rtl::MulDiv(dialogUnits, units.y, 8); };
    form->SetClientWidth(across(180));

    auto* label = vcl::Create<vcl::TLabel>(form.get());
    label->SetName("Prompt");
    label->SetParent(form.get());
    label->SetCaption(prompt);
    // The prompt sits 8 units in from the top-left. Its width is then capped at 164 units with
    // word wrap on, the same width the edit gets below.
    label->SetBounds(across(8), down(8), label->GetWidth(), label->GetHeight());
    label->GetConstraints()->SetMaxWidth(across(164));
    label->SetWordWrap(true);

    auto* edit = vcl::Create<vcl::TEdit>(form.get());
    edit->SetName("Edit");
    edit->SetParent(form.get());
    // The edit is placed 5 pixels under the label's bottom, as the label stands after the settings
    // above, and lined up with its left edge.
    edit->SetBounds(label->GetLeft(), label->GetTop() + label->GetHeight() + 5, across(164), edit->GetHeight());
    edit->SetMaxLength(255);
    edit->SetText(text);
    // The whole initial text is selected, so typing replaces it.
    edit->SelectAll();

    // The buttons are placed in a row 15 pixels below the edit; the height of the client area is
    // derived from them.
    const int buttonTop = edit->GetTop() + edit->GetHeight() + 15;
    const auto addButton = [&](const char* name, int left, int result) {
        auto* button = vcl::Create<vcl::TButton>(form.get());
        button->SetName(name);
        button->SetParent(form.get());
        button->SetCaption(name);
        // The modal result makes a click close the dialog with that result, which ShowModal
        // returns.
        button->SetModalResult(result);
        button->SetBounds(across(left), buttonTop, across(50), down(14));
        return button;
    };
    // OK spans units 38 to 88 and Cancel spans 92 to 142, inside the 180-unit width. Default and
    // Cancel tie Enter and Escape to these buttons.
    addButton("OK", 38, vcl::mrOk)->SetDefault(true);
    vcl::TButton* cancel = addButton("Cancel", 92, vcl::mrCancel);
    cancel->SetCancel(true);
    // The client area ends 13 pixels below the buttons.
    form->SetClientHeight(cancel->GetTop() + cancel->GetHeight() + 13);
    form->SetActiveControl(edit);
    CenterFormOnActiveMonitor(form.get());
    // Cancel, Escape or closing the window leave `text` untouched and return false.
    if (form->ShowModal() != vcl::mrOk)
        return false;
    text = edit->GetText();
    return true;
}

// ---- TFirmwareProvidersFrame ----------------------------------------------------------------------

TFirmwareProvidersFrame::TFirmwareProvidersFrame(vcl::TComponent* owner) : vcl::TFrame(owner) {
    // The design is built inside the reader, and EndLoad follows once every control exists. The
    // image list and UpdateButtons need the grid that ReadDesign creates.
    vcl::TReader reader(this);
    ReadDesign(reader);
    reader.EndLoad();
    Grid_Providers->SetImages(&GetMainImageList());
    // The grid is still empty, so Move Up, Move Down and Remove start disabled.
    UpdateButtons();
}

TFirmwareProvidersFrame::~TFirmwareProvidersFrame() = default;

void TFirmwareProvidersFrame::ReadDesign(vcl::TReader& reader) {
    SetName("FirmwareProvidersFrame");
    SetBounds(0, 0, 400, 250);

    // The command panel comes first because ReadButton parents each button to Panel_Command.
    Panel_Command = vcl::Create<TXPExtPanel>(this);
    reader.ReadComponent(Panel_Command, [&] {
        Panel_Command->SetName("Panel_Command");
        Panel_Command->SetParent(this);
        Panel_Command->SetKind(epkSimple);
        Panel_Command->SetBounds(0, GetHeight() - kCommandHeight, GetWidth(), kCommandHeight);
        Panel_Command->SetAlign(vcl::alBottom);
    });
    // `right` is the design width of 400. Add lands at 400 - 150 - 5 = 245 and Remove at 325; both
    // are anchored right so they follow the right edge, while Move Up and Move Down keep to the
    // left.
    const int right = GetWidth();
    Btn_MoveUp = ReadButton(reader, "Btn_MoveUp", "Move &Up", 0, {vcl::akLeft, vcl::akTop},
                            &TFirmwareProvidersFrame::Btn_MoveUpClick);
    Btn_MoveDown = ReadButton(reader, "Btn_MoveDown", "Move &Down", kButtonWidth + kButtonGap,
                              {vcl::akLeft, vcl::akTop}, &TFirmwareProvidersFrame::Btn_MoveDownClick);
    Btn_Add = ReadButton(reader, "Btn_Add", "&Add...", right - 2 * kButtonWidth - kButtonGap,
                         {vcl::akRight, vcl::akTop}, &TFirmwareProvidersFrame::Btn_AddClick);
    Btn_Remove = ReadButton(reader, "Btn_Remove", "&Remove", right - kButtonWidth, {vcl::akRight, vcl::akTop},
                            &TFirmwareProvidersFrame::Btn_RemoveClick);

    Panel_GridBorder = vcl::Create<TXPExtPanel>(this);
    reader.ReadComponent(Panel_GridBorder, [&] {
        Panel_GridBorder->SetName("Panel_GridBorder");
        Panel_GridBorder->SetParent(this);
        Panel_GridBorder->SetKind(epkSimple);
        Panel_GridBorder->SetTransparent(false);
        Panel_GridBorder->SetColor(kGridBorderColour);
        Panel_GridBorder->SetShowBorder(true);
        Panel_GridBorder->SetBorderColor(vcl::clBtnShadow);
        Panel_GridBorder->SetBorderWidth(1);
        Panel_GridBorder->SetAlign(vcl::alClient);
    });

    Grid_Providers = vcl::Create<grid::TdxTreeList>(this);
    reader.ReadComponent(Grid_Providers, [&] {
        Grid_Providers->SetName("Grid_Providers");
        Grid_Providers->SetParent(Panel_GridBorder);
        Grid_Providers->SetAlign(vcl::alClient);
        Grid_Providers->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Grid_Providers->SetLookAndFeel(grid::lfFlat);
        Grid_Providers->SetShowRoot(false);
        Grid_Providers->SetShowLines(false);
        Grid_Providers->SetShowButtons(false);
        // The options set is copied, extended and written back. Multi-select lets the move and
        // remove buttons work on blocks of rows, and auto width lets the single column fill the
        // grid.
        grid::TdxTreeListOptions options = Grid_Providers->GetOptions();
        options.Include(grid::aoMultiSelect);
        options.Include(grid::aoAutoWidth);
        Grid_Providers->SetOptions(options);
        Grid_Providers->OnCustomDrawCell = [this](vcl::TObject* sender, grid::TdxCellDrawParams& params) {
            Grid_ProvidersCustomDrawCell(sender, params);
        };
        Grid_Providers->OnSelectedCountChange = [this](vcl::TObject* sender) {
            Grid_ProvidersSelectedCountChange(sender);
        };
        Grid_Providers->OnSelectionChanged = [this](vcl::TObject* sender) { Grid_ProvidersSelectionChanged(sender); };
    });

    // The single column's index is the string slot that AppendLocation writes and GetLocations
    // reads.
    Col_ProvidersPath = Grid_Providers->CreateColumn<grid::TdxTreeListColumn>();
    reader.ReadComponent(Col_ProvidersPath, [&] {
        Col_ProvidersPath->SetName("Col_ProvidersPath");
        Col_ProvidersPath->SetCaption("Firmware Index Locations");
        // Read-only, so a location changes only through the Add and Remove buttons.
        Col_ProvidersPath->SetReadOnly(true);
    });
}

// This must run after Panel_Command exists, because the button is parented to it. The button is
// centred vertically in the command panel.
TXPBitBtn* TFirmwareProvidersFrame::ReadButton(vcl::TReader& reader, const char* name, const char* caption, int left,
                                               vcl::TAnchors anchors,
                                               void (TFirmwareProvidersFrame::*handler)(vcl::TObject*)) {
    auto* button = vcl::Create<TXPBitBtn>(this);
    reader.ReadComponent(button, [&] {
        button->SetName(name);
        button->SetParent(Panel_Command);
        button->SetCaption(caption);
        button->SetBounds(left, (kCommandHeight - kButtonHeight) / 2, kButtonWidth, kButtonHeight);
        button->SetAnchors(anchors);
        // The member-function pointer is captured with `this`, so each button calls its own
        // handler on this frame.
        button->OnClick = [this, handler](vcl::TObject* sender) { (this->*handler)(sender); };
    });
    return button;
}

void TFirmwareProvidersFrame::SetEnabled(bool value) {
    vcl::TFrame::SetEnabled(value);
    for (TXPBitBtn* button : {Btn_MoveUp, Btn_MoveDown, Btn_Add, Btn_Remove})
        button->SetEnabled(value);
    Grid_Providers->SetEnabled(value);
}

// The same image is used for the normal and selected states.
void TFirmwareProvidersFrame::AppendLocation(const std::string& location) {
    grid::TdxTreeListNode* node = Grid_Providers->Add();
    node->SetStrings(Col_ProvidersPath->GetIndex(), location);
    node->SetImageIndex(kFirmwareProviderImage);
    node->SetSelectedIndex(kFirmwareProviderImage);
}

// Clearing drops any selection, so the buttons are refreshed after the rows are rebuilt.
void TFirmwareProvidersFrame::SetLocations(const rtl::TStrings& list) {
    Grid_Providers->ClearNodes();
    for (int i = 0; i < list.GetCount(); ++i)
        AppendLocation(list.Get(i));
    UpdateButtons();
}

// Reads the path column of each row, from top to bottom.
void TFirmwareProvidersFrame::GetLocations(rtl::TStrings& list) const {
    list.Clear();
    for (int i = 0; i < Grid_Providers->GetCount(); ++i)
        list.Add(Grid_Providers->GetItem(i)->GetStrings(Col_ProvidersPath->GetIndex()));
}

void TFirmwareProvidersFrame::SetDefaults() {
    Grid_Providers->ClearNodes();
    AppendLocation(kDefaultFirmwareProvider);
}

// `index` must lie in 0..count-1; the index is not checked here.
bool TFirmwareProvidersFrame::IsRowSelected(int index) const {
    return Grid_Providers->GetItem(index)->GetSelected();
}

void TFirmwareProvidersFrame::UpdateButtons() {
    // A selection implies at least one row.
    const bool selected = HasSelection();
    // A selection means at least one row exists, so index 0 and count - 1 are valid. The && keeps
    // IsRowSelected from running on an empty grid.
    Btn_MoveUp->SetEnabled(selected && !IsRowSelected(0));
    Btn_MoveDown->SetEnabled(selected && !IsRowSelected(Grid_Providers->GetCount() - 1));
    Btn_Remove->SetEnabled(selected);
}

void TFirmwareProvidersFrame::Grid_ProvidersCustomDrawCell(vcl::TObject*, grid::TdxCellDrawParams& params) {
    // Only the path column is shortened; other cells are drawn as they are.
    if (params.Column != Col_ProvidersPath)
        return;
    // Measured in the cell's own font; only the text drawn is shortened, not the location.
    params.Canvas->SetFont(params.Font);
    // The available width is the cell rectangle's width; for example, right 210 and left 10 give
    // 200 pixels.
    params.Text = ShortenPathForDisplay(params.Text, *params.Canvas, params.Rect.right - params.Rect.left);
}

void TFirmwareProvidersFrame::Grid_ProvidersSelectedCountChange(vcl::TObject*) { UpdateButtons(); }

void TFirmwareProvidersFrame::Grid_ProvidersSelectionChanged(vcl::TObject*) { UpdateButtons(); }

void TFirmwareProvidersFrame::Btn_MoveUpClick(vcl::TObject*) {
    const int count = Grid_Providers->GetCount();
    // A selected first row blocks the whole move, so the block keeps its shape.
    if (count == 0 || IsRowSelected(0))
        return;
    // Walks from the top, placing each selected row before the row above it. For rows A B C D with
    // B and C selected: i = 1 gives B A C D, then i = 2 moves C before A, giving B C A D.
    for (int i = 1; i < count; ++i)
        if (IsRowSelected(i))
            Grid_Providers->GetItem(i)->MoveTo(Grid_Providers->GetItem(i - 1), grid::TdxNodeAttachMode::naInsert);
    UpdateButtons();
}

void TFirmwareProvidersFrame::Btn_MoveDownClick(vcl::TObject*) {
    const int count = Grid_Providers->GetCount();
    // A selected last row blocks the whole move.
    if (count == 0 || IsRowSelected(count - 1))
        return;
    // Walks from the bottom, moving the row below each selected row in front of it. For A B C D
    // with B and C selected: i = 2 gives A B D C, then i = 1 moves D before B, giving A D B C.
    for (int i = count - 2; i >= 0; --i)
        if (IsRowSelected(i))
            Grid_Providers->GetItem(i + 1)->MoveTo(Grid_Providers->GetItem(i), grid::TdxNodeAttachMode::naInsert);
    UpdateButtons();
}

void TFirmwareProvidersFrame::Btn_AddClick(vcl::TObject*) {
    std::string location;
    // `location` starts empty, so the box opens with an empty edit.
    if (AskText("Enter Provider URL", "URL", location)) {
        rtl::TStringList locations;
        GetLocations(locations);
        bool listed = false;
        for (int i = 0; i < locations.GetCount() && !listed; ++i)
            listed = locations.Get(i) == location;
        if (listed)
            ShowInformationMessage("Provider Already Exists");
        else
            AppendLocation(location);
    }
    // Runs whether the box was confirmed or cancelled.
    UpdateButtons();
}

void TFirmwareProvidersFrame::Btn_RemoveClick(vcl::TObject*) {
    // Always deletes the first selected row until none is left. This relies on Delete lowering the
    // selected count each time.
    while (Grid_Providers->GetSelectedCount() > 0)
        Grid_Providers->GetSelectedItem(0)->Delete();
    UpdateButtons();
}

} // namespace gorvik
