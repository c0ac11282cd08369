// Registering the wide editor kinds with the grids.
#include "RTL/COMPONENTS/XP/xpdxGridHooks.h"

#include "grid/dxTL.h"

namespace gorvik {

// Fills one set of classes and hands it to the grids in a single call.
void InstallXPDXGridHooks() {
    grid::TdxWideEditorClasses classes;
    classes.TreeListTextEdit = grid::EditClassOf<TdxInplaceTreeListTextEditW>();
    classes.TreeListDropDownEdit = grid::EditClassOf<TdxInplaceTreeListDropDownEditW>();
    classes.TreeListPickEdit = grid::EditClassOf<TdxInplaceTreeListPickEditW>();
    // Inspector mask rows get the plain wide edit, which takes no mask settings.
    classes.InspectorMaskEdit = grid::EditClassOf<TXPDXEdit>();
    classes.InspectorButtonEdit = grid::EditClassOf<TXPDXButtonEdit>();
    grid::SetWideEditorClasses(classes);
}

void TdxInplaceTreeListDropDownEditW::TakeDropDownSettings(const grid::TdxDropDownSettings& settings) {
    // Only the row count is taken from the settings.
    SetDropDownCount(settings.DropDownRows);
}

void TdxInplaceTreeListPickEditW::TakeDropDownSettings(const grid::TdxDropDownSettings& settings) {
    SetDropDownCount(settings.DropDownRows);
}

void TdxInplaceTreeListPickEditW::TakePickSettings(const grid::TdxPickSettings& settings) {
    SetCaseSensitive(settings.CaseSensitive);
    SetStyle(settings.DropDownListStyle ? TXPComboBoxStyle::csDropDownList : TXPComboBoxStyle::csDropDown);
    TXPListBoxStrings* items = GetItems();
    // The items are replaced as a whole: the list is cleared, refilled in the settings' order, and
    // sorting is set once they are in.
    items->Clear();
    for (const std::string& item : settings.Items)
        items->Add(item);
    SetSorted(settings.ItemsSorted);
}

void RemoveXPDXGridHooks() {
    // An empty set takes the registration back.
    grid::SetWideEditorClasses({});
}

} // namespace gorvik
