// The grids' wide editor kinds: the tree list's wide text editor, and the registration that lets
// tree lists and inspectors with their wide switch on make the wide editors for their columns and
// rows. With the switch off (as every grid of the plug-in has it) the grids keep their own editors.
#pragma once

#include "RTL/COMPONENTS/XP/xpdxEdit.h"

#include "grid/dxInplaceEdit.h"

namespace gorvik {

// The wide text editor of tree-list text columns: takes the column's case, length limit and OEM
// conversion (not its masking character).
class TdxInplaceTreeListTextEditW : public TXPDXEdit, public grid::TdxTextSettingsEditor {
public:
    using TXPDXEdit::TXPDXEdit;
    void TakeTextSettings(const grid::TdxTextEditSettings& settings) override { ApplyTextSettings(settings); }
};

// Registers the wide kinds with the grids: text columns take TdxInplaceTreeListTextEditW,
// inspector mask rows TXPDXEdit and button rows TXPDXButtonEdit. Drop-down and pick columns keep
// the grid's own editors.
void InstallXPDXGridHooks();
// Takes the registration back.
void RemoveXPDXGridHooks();

} // namespace gorvik
