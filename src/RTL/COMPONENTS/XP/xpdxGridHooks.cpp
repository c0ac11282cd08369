// Registering the wide editor kinds with the grids.
#include "RTL/COMPONENTS/XP/xpdxGridHooks.h"

#include "grid/dxTL.h"

namespace gorvik {

void InstallXPDXGridHooks() {
    grid::TdxWideEditorClasses classes;
    classes.TreeListTextEdit = grid::EditClassOf<TdxInplaceTreeListTextEditW>();
    classes.InspectorMaskEdit = grid::EditClassOf<TXPDXEdit>();
    classes.InspectorButtonEdit = grid::EditClassOf<TXPDXButtonEdit>();
    grid::SetWideEditorClasses(classes);
}

void RemoveXPDXGridHooks() { grid::SetWideEditorClasses({}); }

} // namespace gorvik
