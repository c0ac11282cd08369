// The physical device list editor: the virtual port's devices as rows with the parts' catalogue
// data, added and changed through the JTAG device library's chooser, removed after a question and
// moved up and down. The caller's list changes only when the dialog ends with OK.
#include "views/Form_EditDeviceList.h"

#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/RT_Dialogs.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "grid/dxTL.h"
#include "rtl/SysUtils.h"
#include "views/Form_DeviceInformation_Grid.h"

#include <memory>

namespace gorvik {

namespace {

// GetDeviceManager fills the pointer, and a failing result raises through CheckResult. A success
// can still leave it nil, so each caller checks: FindDeviceInformation then finds no catalogue
// data, ChooseDevice raises, and AddDevice skips the default name.
rtl::ComPtr<IDeviceManager> DeviceManager() {
    rtl::ComPtr<IDeviceManager> manager;
    rtl::CheckResult(GetDeviceManager(manager.put()));
    return manager;
}

// The dialog waits, disabled, while the library's chooser is up, and the buttons show the grid's
// state afterwards, also when the chooser failed.
class TChooserScope {
public:
    // The form is disabled as soon as the scope is made, so an action that declares it first
    // covers every library call after it.
    explicit TChooserScope(TEditDeviceListForm& form) : FForm(form) { FForm.SetEnabled(false); }
    // Destruction runs on a return and on an exception alike, and the form is enabled again before
    // UpdateButtons reads the focused row.
    ~TChooserScope() {
        FForm.SetEnabled(true);
        FForm.UpdateButtons();
    }
    TChooserScope(const TChooserScope&) = delete;
    TChooserScope& operator=(const TChooserScope&) = delete;

private:
    TEditDeviceListForm& FForm;
};

// The buttons show the grid's state once an action ends, however it ends.
class TButtonsUpdate {
public:
    explicit TButtonsUpdate(TEditDeviceListForm& form) : FForm(form) {}
    ~TButtonsUpdate() { FForm.UpdateButtons(); }
    TButtonsUpdate(const TButtonsUpdate&) = delete;
    TButtonsUpdate& operator=(const TButtonsUpdate&) = delete;

private:
    TEditDeviceListForm& FForm;
};

} // namespace

// The form has no owner, so the unique_ptr frees it on every way out, including an exception from
// FillGrid or ShowModal. Any result other than mrOk returns false with `names` untouched.
bool EditPhysicalDeviceList(rtl::TStrings& names) {
    const std::unique_ptr<TEditDeviceListForm> form = std::make_unique<TEditDeviceListForm>(nullptr, names);
    form->FillGrid();
    if (form->ShowModal() != vcl::mrOk)
        return false;
    // Only here do the grid's rows become the working list, and Assign copies it into the caller's
    // list in the grid's order.
    form->CollectNames();
    names.Assign(form->DeviceNames);
    return true;
}

TEditDeviceListForm::TEditDeviceListForm(vcl::TComponent* owner, const rtl::TStrings& names) : TServerDialog(owner) {
    DeviceNames.Assign(names);
    ReadFormResource([this](vcl::TReader& reader) {
        SetName("EditDeviceListForm");
        SetCaption("Design Workspace - Physical Device List");
        SetClientSize(839, 348);
        // The seven columns keep the TDeviceGridColumn order, dgcVendor 0 through dgcIdCode 6,
        // because the rows' texts are addressed by that index. This grid has no dgcDeviceId
        // column.
        grid::TdxTreeListColumn** columns[] = {&Column_Vendor, &Column_Family,      &Column_Device, &Column_Package,
                                               &Column_Speed,  &Column_Temperature, &Column_IdCode};
        Panel_Button = ReadButtonPanel(reader, this);
        MainGrid = ReadDeviceGrid(reader, this, TDeviceGridLook{.ShowBands = true, .ShowRoot = false}, columns);
        MainGrid->OnDblClick = [this](vcl::TObject* sender) { MainGridDblClick(sender); };
        MainGrid->OnKeyDown = [this](vcl::TObject* sender, os::WORD& key, vcl::TShiftState shift) {
            MainGridKeyDown(sender, key, shift);
        };
        MainGrid->OnMouseDown = [this](vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x,
                                       int y) { MainGridMouseDown(sender, button, shift, x, y); };
        const struct {
            TXPBitBtn** Button;
            const char* Name;
            const char* Caption;
            TButtonSide Side;
            int Slot;
            void (TEditDeviceListForm::*Click)(vcl::TObject*);
        } buttons[] = {
            {&Button_Add, "Button_Add", "&Add...", TButtonSide::Left, 0, &TEditDeviceListForm::Button_AddClick},
            {&Button_Remove, "Button_Remove", "&Remove...", TButtonSide::Left, 1,
             &TEditDeviceListForm::Button_RemoveClick},
            {&Button_Edit, "Button_Edit", "&Edit...", TButtonSide::Left, 2, &TEditDeviceListForm::Button_EditClick},
            {&Button_MoveUp, "Button_MoveUp", "Move &Up", TButtonSide::Left, 3,
             &TEditDeviceListForm::Button_MoveUpClick},
            {&Button_MoveDown, "Button_MoveDown", "Move &Down", TButtonSide::Left, 4,
             &TEditDeviceListForm::Button_MoveDownClick},
            {&Button_OK, "Button_OK", "OK", TButtonSide::Right, 1, nullptr},
            {&Button_Cancel, "Button_Cancel", "Cancel", TButtonSide::Right, 0, nullptr},
        };
        // Buttons are read in table order: the five left ones in slots 0 to 4, then OK in right
        // slot 1 and Cancel in right slot 0.
        for (const auto& design : buttons) {
            TXPBitBtn* button =
                ReadPanelButton(reader, this, Panel_Button, design.Name, design.Caption, design.Side, design.Slot);
            // OK and Cancel get no handler and end the dialog through their modal result. The
            // lambda copies the member pointer because `design` refers to a table that ends with
            // this constructor.
            if (design.Click)
                button->OnClick = [this, click = design.Click](vcl::TObject* sender) { (this->*click)(sender); };
            *design.Button = button;
        }
        // Enter presses the default button and Escape the cancel button; ShowModal returns their
        // modal results to EditPhysicalDeviceList.
        Button_OK->SetDefault(true);
        Button_OK->SetModalResult(vcl::mrOk);
        Button_Cancel->SetCancel(true);
        Button_Cancel->SetModalResult(vcl::mrCancel);
        // The key-down event comes before the grid moves its focus: the buttons follow the focus itself.
        MainGrid->OnChangeNode = [this](vcl::TObject*, grid::TdxTreeListNode*, grid::TdxTreeListNode*) {
            UpdateButtons();
        };
    });
}

TEditDeviceListForm::~TEditDeviceListForm() {
    // Rows freed with the grid must not reach the buttons any more.
    if (MainGrid)
        MainGrid->OnChangeNode = nullptr;
}

// ---- Rows -------------------------------------------------------------------------------------------

void TEditDeviceListForm::FillRow(const std::string& name, grid::TdxTreeListNode* row) {
    // The device text is set whether or not the part is known, so CollectNames reads back exactly
    // the chosen name.
    row->SetStrings(dgcDevice, name);
    // The temporary ComPtr from DeviceManager lives to the end of this statement, long enough for
    // the lookup that takes its raw pointer.
    const auto information = FindDeviceInformation(DeviceManager().get(), name);
    if (information) {
        FillCatalogueColumns(row, information.get());
        return;
    }
    // A row changed to a name the library does not know keeps nothing of its former part.
    for (const int column : {dgcVendor, dgcFamily, dgcPackage, dgcSpeed, dgcTemperature, dgcIdCode})
        row->SetStrings(column, std::string());
}

void TEditDeviceListForm::FillGrid() {
    {
        // The update scope closes with the inner block, so painting and sorting resume before
        // UpdateButtons looks at the focus. Clearing first lets FillGrid run again without
        // doubling the rows.
        TGridUpdate update(MainGrid);
        MainGrid->ClearNodes();
        for (int i = 0; i < DeviceNames.GetCount(); ++i)
            FillRow(DeviceNames.Get(i), MainGrid->Add());
    }
    UpdateButtons();
}

void TEditDeviceListForm::CollectNames() {
    DeviceNames.Clear();
    // Rows are read by index from the top, and only their device texts go back.
    for (int i = 0; i < MainGrid->GetCount(); ++i)
        DeviceNames.Add(MainGrid->GetItem(i)->GetStrings(dgcDevice));
}

std::string TEditDeviceListForm::FocusedName() const {
    const grid::TdxTreeListNode* row = MainGrid->GetFocusedNode();
    // A focused row with an empty device text also gives an empty name, and the actions then
    // behave as if no row were focused.
    return row ? row->GetStrings(dgcDevice) : std::string();
}

// ---- Buttons ------------------------------------------------------------------------------------------

void TEditDeviceListForm::UpdateButtons() {
    const grid::TdxTreeListNode* row = MainGrid->GetFocusedNode();
    Button_Add->SetEnabled(true);
    Button_Edit->SetEnabled(row != nullptr);
    Button_Remove->SetEnabled(row != nullptr);
    // For rows A, B, C with B focused, both moves are on; with A focused, Move Up is off because A
    // has no previous sibling.
    Button_MoveUp->SetEnabled(row && row->GetPrevSibling());
    Button_MoveDown->SetEnabled(row && row->GetNextSibling());
}

bool TEditDeviceListForm::ChooseDevice(std::string& name, const std::string& mode) {
    const auto manager = DeviceManager();
    if (!manager)
        throw rtl::Exception("The JTAG device library is not available: no device can be chosen.");
    std::u16string chosen;
    // The name goes to the library as UTF-16 and the answer comes back as UTF-8. `name` is
    // overwritten only after the call succeeds, since a failing result raises first; an empty
    // answer returns false.
    rtl::CheckResult(manager->ChooseDevice(rtl::Utf8ToUtf16(name), rtl::Utf8ToUtf16(mode), chosen));
    name = rtl::Utf16ToUtf8(chosen);
    return !name.empty();
}

// ---- Actions ----------------------------------------------------------------------------------------

void TEditDeviceListForm::AddDevice() {
    // The scope comes first, so the default-name lookup and the chooser both run with the form
    // disabled. The buttons are updated on every way out.
    TChooserScope chooser(*this);
    const auto manager = DeviceManager();
    std::u16string defaultName;
    if (manager)
        rtl::CheckResult(manager->GetDefaultDeviceName(defaultName));
    std::string name = rtl::Utf16ToUtf8(defaultName);
    if (!ChooseDevice(name, "Mode=Add"))
        return;
    // The new row goes at the end and takes the focus, which refreshes the buttons through
    // OnChangeNode.
    grid::TdxTreeListNode* row = MainGrid->Add();
    FillRow(name, row);
    MainGrid->SetFocusedNode(row);
}

void TEditDeviceListForm::EditDevice() {
    // Declared before the chooser scope, this runs last, after the form is enabled again, and on
    // the early returns too.
    TButtonsUpdate buttons(*this);
    // The row is taken before the chooser runs, so the row that is rewritten is the one focused
    // when Edit was asked for.
    grid::TdxTreeListNode* row = MainGrid->GetFocusedNode();
    std::string name = FocusedName();
    if (name.empty())
        return;
    {
        TChooserScope chooser(*this);
        if (!ChooseDevice(name, "Mode=Choose"))
            return;
    }
    FillRow(name, row);
}

void TEditDeviceListForm::RemoveDevice() {
    TButtonsUpdate buttons(*this);
    grid::TdxTreeListNode* row = MainGrid->GetFocusedNode();
    const std::string name = FocusedName();
    if (name.empty())
        return;
    // For the name X the caption reads "Confirm Delete X Device". Only a yes deletes the row.
    if (ConfirmYesNoWithCaption("Confirm Delete " + name + " Device", "Do you wish to delete the Device " + name))
        row->Delete();
}

void TEditDeviceListForm::MoveUp() {
    TButtonsUpdate buttons(*this);
    grid::TdxTreeListNode* row = MainGrid->GetFocusedNode();
    grid::TdxTreeListNode* above = row ? row->GetPrevSibling() : nullptr;
    if (!above)
        return;
    // Declared after the buttons' scope, the grid update ends first, so UpdateButtons sees the new
    // order.
    TGridUpdate update(MainGrid);
    // naInsert puts the row in front of the one above: A, B, C with C focused becomes A, C, B, and
    // C is focused again.
    row->MoveTo(above, grid::TdxNodeAttachMode::naInsert);
    MainGrid->SetFocusedNode(row);
}

void TEditDeviceListForm::MoveDown() {
    TButtonsUpdate buttons(*this);
    grid::TdxTreeListNode* row = MainGrid->GetFocusedNode();
    grid::TdxTreeListNode* below = row ? row->GetNextSibling() : nullptr;
    if (!below)
        return;
    TGridUpdate update(MainGrid);
    // The row below is put in front of the focused one: A, B, C with A focused becomes B, A, C,
    // and A keeps the focus.
    below->MoveTo(row, grid::TdxNodeAttachMode::naInsert);
    MainGrid->SetFocusedNode(row);
}

// ---- Handlers ---------------------------------------------------------------------------------------

void TEditDeviceListForm::Button_AddClick(vcl::TObject*) { AddDevice(); }
void TEditDeviceListForm::Button_RemoveClick(vcl::TObject*) { RemoveDevice(); }
void TEditDeviceListForm::Button_EditClick(vcl::TObject*) { EditDevice(); }
void TEditDeviceListForm::Button_MoveUpClick(vcl::TObject*) { MoveUp(); }
void TEditDeviceListForm::Button_MoveDownClick(vcl::TObject*) { MoveDown(); }
void TEditDeviceListForm::MainGridDblClick(vcl::TObject*) { EditDevice(); }
// Any key or mouse press in the grid refreshes the buttons, whatever the key or button.
void TEditDeviceListForm::MainGridKeyDown(vcl::TObject*, os::WORD&, vcl::TShiftState) { UpdateButtons(); }
void TEditDeviceListForm::MainGridMouseDown(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    UpdateButtons();
}

} // namespace gorvik
