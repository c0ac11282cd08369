// Names of the grid pack's classes, for headers that only pass them around.
#pragma once

namespace grid {

class TdxInplaceEdit;
class TdxInplaceTextEdit;
class TdxTreeListNode;
class TdxTreeListColumn;
class TdxTreeListBand;
class TdxTreeListBands;
class TCustomdxTreeList;
class TCustomdxTreeListControl;
class TdxTreeList;
class TdxTreeListDropDownColumn;
class TdxTreeListPickColumn;
class TdxTreeListImageColumn;
class TCustomdxInspector;
class TdxInspector;
class TdxInspectorRow;
class TdxBarManager;
class TdxBarItem;
class TdxBarItemLink;
class TdxBarItemControl;
class TdxBarPopupMenu;

} // namespace grid
