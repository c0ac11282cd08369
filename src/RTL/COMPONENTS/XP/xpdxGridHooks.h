// The grids' wide editor kinds: the tree list's wide text editor, and the registration that lets
// tree lists and inspectors with their wide switch on make the wide editors for their columns and
// rows. With the switch off (as every grid of the plug-in has it) the grids keep their own editors.
#pragma once

#include "RTL/COMPONENTS/XP/XPDXCombo.h"
#include "RTL/COMPONENTS/XP/xpdxEdit.h"

#include "grid/dxInplaceEdit.h"
#include "grid/dxTLClms.h"

namespace gorvik {

// The wide text editor of tree-list text columns: takes the column's case, length limit and OEM
// conversion (not its masking character).
class TdxInplaceTreeListTextEditW : public TXPDXEdit, public grid::TdxTextSettingsEditor {
public:
    using TXPDXEdit::TXPDXEdit;
    void TakeTextSettings(const grid::TdxTextEditSettings& settings) override { ApplyTextSettings(settings); }
};

// The wide editor of drop-down columns: takes the column's rows as its drop-down count; the
// column's glyph, width, popping and close-up settings have nothing to act on here.
class TdxInplaceTreeListDropDownEditW : public TXPDXCombobox, public grid::TdxDropDownSettingsEditor {
public:
    using TXPDXCombobox::TXPDXCombobox;
    void TakeDropDownSettings(const grid::TdxDropDownSettings& settings) override;
};

// The wide editor of pick columns: the drop-down count, then the case sensitivity, the list style,
// the items and their sorting.
class TdxInplaceTreeListPickEditW : public TXPDXCombobox,
                                    public grid::TdxDropDownSettingsEditor,
                                    public grid::TdxPickSettingsEditor {
public:
    using TXPDXCombobox::TXPDXCombobox;
    void TakeDropDownSettings(const grid::TdxDropDownSettings& settings) override;
    void TakePickSettings(const grid::TdxPickSettings& settings) override;
};

// Registers the wide kinds with the grids: text columns take TdxInplaceTreeListTextEditW,
// drop-down columns TdxInplaceTreeListDropDownEditW, pick columns TdxInplaceTreeListPickEditW,
// inspector mask rows TXPDXEdit and button rows TXPDXButtonEdit.
void InstallXPDXGridHooks();
// Takes the registration back.
void RemoveXPDXGridHooks();

} // namespace gorvik
