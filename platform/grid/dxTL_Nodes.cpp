// Tree-list nodes: the tree itself, texts and images, expanding, moving and deleting, the indexes
// and rows worked out from the tree, and sorting by the sort columns.
#include "grid/dxTL.h"

#include "grid/dxTL_Internal.h"

#include "rtl/Classes.h"
#include "vcl/Forms.h"

#include <algorithm>

namespace grid {

using namespace vcl;

// ---- TdxTreeListNode ----------------------------------------------------------------------------------------

TdxTreeListNode::TdxTreeListNode(TCustomdxTreeList* owner) : FOwner(owner) {}

// Defaulted: the children are held by unique_ptr in FChildren, so destroying a node destroys its
// whole subtree with it.
TdxTreeListNode::~TdxTreeListNode() = default;

TdxTreeListNodeWithInterface::~TdxTreeListNodeWithInterface() = default;

// Brings a pending sort and the indexes up to date first, since a sort reorders FChildren. An
// index outside 0..Count-1 goes to ListIndexError.
TdxTreeListNode* TdxTreeListNode::GetItem(int index) const {
    FOwner->EnsureIndexes();
    if (index < 0 || index >= GetCount())
        rtl::detail::ListIndexError(index);
    return FChildren[static_cast<size_t>(index)].get();
}

// Counts the parents up to a root, so a root is level 0 and its child level 1. The chain is walked
// on every call; nothing is cached.
int TdxTreeListNode::GetLevel() const {
    int level = 0;
    for (const TdxTreeListNode* p = FParent; p; p = p->FParent)
        ++level;
    return level;
}

// Attach and Detach also keep FIndex, but a pending sort can reorder siblings, so the indexes are
// made current before it is read.
int TdxTreeListNode::GetIndex() const {
    FOwner->EnsureIndexes();
    return FIndex;
}

// FAbsoluteIndex is the node's position in a depth-first walk of every node, set by
// RebuildIndexes.
int TdxTreeListNode::GetAbsoluteIndex() const {
    FOwner->EnsureIndexes();
    return FAbsoluteIndex;
}

// FVisibleIndex is the node's row number, or -1 when some ancestor is collapsed, set by
// RebuildIndexes.
int TdxTreeListNode::GetVisibleIndex() const {
    FOwner->EnsureIndexes();
    return FVisibleIndex;
}

// A column past the stored values reads as empty, so a node stores values only up to its last
// non-empty one.
std::string TdxTreeListNode::GetStrings(int index) const {
    if (index < 0 || index >= static_cast<int>(FValues.size()))
        return {};
    return FValues[static_cast<size_t>(index)];
}

// A negative index raises. An empty text past the stored values does nothing, so the vector grows
// only for non-empty text. An equal text returns before NodeChanged, so no repaint or resort
// follows. Example: with 2 values, SetStrings(4, "x") resizes to 5 and leaves 2 and 3 empty.
void TdxTreeListNode::SetStrings(int index, const std::string& text) {
    if (index < 0)
        rtl::detail::ListIndexError(index);
    if (index >= static_cast<int>(FValues.size())) {
        if (text.empty())
            return;
        FValues.resize(static_cast<size_t>(index) + 1);
    }
    if (FValues[static_cast<size_t>(index)] == text)
        return;
    FValues[static_cast<size_t>(index)] = text;
    FOwner->NodeChanged(this);
}

// Converts through the UTF-8 storage; GetStrings and SetStrings keep the range rules.
std::u16string TdxTreeListNode::GetTextW(int index) const { return rtl::Utf8ToUtf16(GetStrings(index)); }

void TdxTreeListNode::SetTextW(int index, const std::u16string& text) { SetStrings(index, rtl::Utf16ToUtf8(text)); }

// Only a real change repaints the node's row.
void TdxTreeListNode::SetImageIndex(int index) {
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    FOwner->InvalidateNode(this);
}

void TdxTreeListNode::SetSelectedIndex(int index) {
    if (index == FSelectedIndex)
        return;
    FSelectedIndex = index;
    FOwner->InvalidateNode(this);
}

// The owner's NodeExpandedChanged reindexes, may move the focus and fires DoExpanded, so it runs
// only on a real change.
void TdxTreeListNode::SetExpanded(bool expanded) {
    if (expanded == FExpanded)
        return;
    FExpanded = expanded;
    FOwner->NodeExpandedChanged(this);
}

// The node expands before its children, so with recurse every node of the subtree ends expanded.
void TdxTreeListNode::Expand(bool recurse) {
    SetExpanded(true);
    if (recurse)
        for (const auto& child : FChildren)
            child->Expand(true);
}

// Children collapse before the node. A focused node deep below is therefore moved by
// NodeExpandedChanged to each collapsing ancestor in turn and ends on this node.
void TdxTreeListNode::Collapse(bool recurse) {
    if (recurse)
        for (const auto& child : FChildren)
            child->Collapse(true);
    SetExpanded(false);
}

void TdxTreeListNode::SetSelected(bool selected) { FOwner->SelectNode(this, selected); }

bool TdxTreeListNode::GetFocused() const { return FOwner->GetFocusedNode() == this; }

// Unfocusing clears the focus only when this node holds it; another node's focus is left alone.
void TdxTreeListNode::SetFocused(bool focused) {
    if (focused)
        FOwner->SetFocusedNode(this);
    else if (GetFocused())
        FOwner->SetFocusedNode(nullptr);
}

TdxTreeListNode* TdxTreeListNode::AddChild() { return FOwner->InsertNode(this, GetCount()); }

// index may equal Count to append; outside 0..Count raises.
TdxTreeListNode* TdxTreeListNode::InsertChild(int index) {
    if (index < 0 || index > GetCount())
        rtl::detail::ListIndexError(index);
    return FOwner->InsertNode(this, index);
}

// Rejects a destination of another tree list or inside this node's own subtree, which would make a
// cycle. The editor is cancelled, the node and its subtree are detached, then attached: naInsert
// before destination, naAdd after destination's last sibling, naAddChild as destination's last
// child.
void TdxTreeListNode::MoveTo(TdxTreeListNode* destination, TdxNodeAttachMode mode) {
    if (!destination || destination->FOwner != FOwner)
        throw EInvalidOperation("A node can only move beside or below another node of its own tree list");
    for (const TdxTreeListNode* p = destination; p; p = p->FParent)
        if (p == this)
            throw EInvalidOperation("A node cannot move below itself");
    FOwner->CancelEditor();
    std::unique_ptr<TdxTreeListNode> self = FOwner->Detach(this);
    switch (mode) {
    case TdxNodeAttachMode::naInsert:
        // FIndex is read after Detach renumbered the siblings behind the gap. Example: siblings A
        // B C D, moving A before C: after detaching, C has index 1, A goes to 1, giving B A C D.
        FOwner->Attach(std::move(self), destination->FParent, destination->FIndex);
        break;
    case TdxNodeAttachMode::naAdd:
        FOwner->Attach(std::move(self), destination->FParent, static_cast<int>(FOwner->SiblingsOf(destination).size()));
        break;
    case TdxNodeAttachMode::naAddChild:
        FOwner->Attach(std::move(self), destination, destination->GetCount());
        break;
    }
    FOwner->StructureChanged();
}

void TdxTreeListNode::Delete() { FOwner->DeleteNode(this); }

void TdxTreeListNode::DeleteChildren() {
    FOwner->BeginUpdate();
    TUpdateGuard guard(FOwner);
    // Deleting from the back leaves no siblings behind the gap, so Detach has nothing to renumber.
    while (!FChildren.empty())
        FOwner->DeleteNode(FChildren.back().get());
}

// Indexes are ensured first, so a pending sort has ordered the children before one is picked.
TdxTreeListNode* TdxTreeListNode::GetFirstChild() const {
    FOwner->EnsureIndexes();
    return FChildren.empty() ? nullptr : FChildren.front().get();
}

TdxTreeListNode* TdxTreeListNode::GetLastChild() const {
    FOwner->EnsureIndexes();
    return FChildren.empty() ? nullptr : FChildren.back().get();
}

// Uses this node's FIndex within its parent's list, or the roots; the last sibling gets null.
TdxTreeListNode* TdxTreeListNode::GetNextSibling() const {
    FOwner->EnsureIndexes();
    const auto& siblings = FOwner->SiblingsOf(const_cast<TdxTreeListNode*>(this));
    return FIndex + 1 < static_cast<int>(siblings.size()) ? siblings[static_cast<size_t>(FIndex) + 1].get() : nullptr;
}

TdxTreeListNode* TdxTreeListNode::GetPrevSibling() const {
    FOwner->EnsureIndexes();
    const auto& siblings = FOwner->SiblingsOf(const_cast<TdxTreeListNode*>(this));
    return FIndex > 0 ? siblings[static_cast<size_t>(FIndex) - 1].get() : nullptr;
}

// Pre-order successor: the first child, else the next sibling of the nearest node up the parent
// chain that has one, else null. Expansion is ignored, so hidden nodes are visited too.
TdxTreeListNode* TdxTreeListNode::GetNext() const {
    if (!FChildren.empty())
        return GetFirstChild();
    for (const TdxTreeListNode* n = this; n; n = n->FParent)
        if (TdxTreeListNode* next = n->GetNextSibling())
            return next;
    return nullptr;
}

// Pre-order predecessor: the deepest last descendant of the previous sibling, or the parent for a
// first child; the first root gets null. Example: for B after A, where A's last child A2 has child
// A2a, the result is A2a.
TdxTreeListNode* TdxTreeListNode::GetPrev() const {
    TdxTreeListNode* prev = GetPrevSibling();
    if (!prev)
        return FParent;
    while (prev->HasChildren())
        prev = prev->GetLastChild();
    return prev;
}

// Expands every ancestor so the node gets a row, then asks the owner to scroll to it.
void TdxTreeListNode::MakeVisible() {
    for (TdxTreeListNode* p = FParent; p; p = p->FParent)
        p->SetExpanded(true);
    FOwner->MakeNodeVisible(this);
}

// ---- The tree --------------------------------------------------------------------------------------------------

std::unique_ptr<TdxTreeListNode> TCustomdxTreeList::MakeNode() {
    // A node factory, when set, makes the nodes; otherwise a plain TdxTreeListNode is made.
    return FNodeFactory ? FNodeFactory(this) : std::make_unique<TdxTreeListNode>(this);
}

TdxTreeListNode* TCustomdxTreeList::Add() { return InsertNode(nullptr, GetCount()); }

// A null before appends a root. A node of another tree list raises. Otherwise the new node takes
// before's place among its siblings and pushes before back.
TdxTreeListNode* TCustomdxTreeList::Insert(TdxTreeListNode* before) {
    if (!before)
        return Add();
    if (before->FOwner != this)
        throw EInvalidOperation("The node belongs to another tree list");
    return InsertNode(before->FParent, before->FIndex);
}

TdxTreeListNode* TCustomdxTreeList::GetItem(int index) const {
    EnsureIndexes();
    if (index < 0 || index >= GetCount())
        rtl::detail::ListIndexError(index);
    return FRoots[static_cast<size_t>(index)].get();
}

// The returned pointer stays valid for as long as the tree owns the node.
TdxTreeListNode* TCustomdxTreeList::InsertNode(TdxTreeListNode* parent, int index) {
    std::unique_ptr<TdxTreeListNode> node = MakeNode();
    TdxTreeListNode* result = node.get();
    Attach(std::move(node), parent, index);
    StructureChanged();
    return result;
}

// Roots live in FRoots and other nodes in their parent's FChildren. The reference lets callers
// change the list in place.
std::vector<std::unique_ptr<TdxTreeListNode>>& TCustomdxTreeList::SiblingsOf(TdxTreeListNode* node) {
    return node->FParent ? node->FParent->FChildren : FRoots;
}

// Relies on node->FIndex being its place in the list. Erases the entry, renumbers the siblings
// after it and hands back ownership. The detached node's own FIndex stays stale until Attach sets
// it.
std::unique_ptr<TdxTreeListNode> TCustomdxTreeList::Detach(TdxTreeListNode* node) {
    auto& siblings = SiblingsOf(node);
    const auto at = siblings.begin() + node->FIndex;
    std::unique_ptr<TdxTreeListNode> owned = std::move(*at);
    siblings.erase(at);
    for (size_t i = static_cast<size_t>(node->FIndex); i < siblings.size(); ++i)
        siblings[i]->FIndex = static_cast<int>(i);
    node->FParent = nullptr;
    FIndexesStale = true;
    return owned;
}

// The index is clamped to 0..size, so a too large index appends and a negative one inserts first.
// The new node and every sibling after it are renumbered. InsertNode and MoveTo follow it with
// StructureChanged.
void TCustomdxTreeList::Attach(std::unique_ptr<TdxTreeListNode> node, TdxTreeListNode* parent, int index) {
    auto& siblings = parent ? parent->FChildren : FRoots;
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    node->FParent = parent;
    siblings.insert(siblings.begin() + index, std::move(node));
    for (size_t i = static_cast<size_t>(index); i < siblings.size(); ++i)
        siblings[i]->FIndex = static_cast<int>(i);
    FIndexesStale = true;
}

// Ignores null and foreign nodes. Inside one update it cancels an edit in the subtree, moves the
// focus out of it, fires DoDeletion for every node while all are still attached, drops every
// reference kept to them, then detaches and destroys the subtree.
void TCustomdxTreeList::DeleteNode(TdxTreeListNode* node) {
    if (!node || node->FOwner != this)
        return;
    TUpdateGuard update(this);
    if (FEditingNode) {
        for (const TdxTreeListNode* p = FEditingNode; p; p = p->FParent)
            if (p == node) {
                CancelEditor();
                break;
            }
    }
    // The focus leaves the subtree for a neighbour before anything goes.
    if (!FClearing && FFocusedNode) {
        for (const TdxTreeListNode* p = FFocusedNode; p; p = p->FParent)
            if (p == node) {
                TdxTreeListNode* next = node->GetNextSibling();
                if (!next)
                    next = node->GetPrevSibling();
                if (!next)
                    next = node->FParent;
                SetFocusedNode(next);
                break;
            }
    }
    // Announce the node, then its children, in tree order.
    std::vector<TdxTreeListNode*> doomed;
    // Children are pushed in reverse so they pop in order. Example: N with children A (child A1)
    // and B gives doomed N, A, A1, B.
    std::vector<TdxTreeListNode*> pending{node};
    while (!pending.empty()) {
        TdxTreeListNode* n = pending.back();
        pending.pop_back();
        doomed.push_back(n);
        for (auto it = n->FChildren.rbegin(); it != n->FChildren.rend(); ++it)
            pending.push_back(it->get());
    }
    // Every deletion event runs before any node is forgotten, so a handler can still walk the
    // whole subtree.
    for (TdxTreeListNode* n : doomed)
        DoDeletion(n);
    for (TdxTreeListNode* n : doomed)
        ForgetNode(n);
    // Releasing the owning pointer destroys the subtree through the children's unique_ptrs.
    Detach(node).reset();
    StructureChanged();
}

// Drops each pointer the tree list keeps to a dying node. A selected node also leaves FSelection
// and a selection change is announced. The drag's expand timer stops, since its node is gone.
void TCustomdxTreeList::ForgetNode(TdxTreeListNode* node) {
    if (node->FSelected) {
        node->FSelected = false;
        FSelection.erase(std::remove(FSelection.begin(), FSelection.end(), node), FSelection.end());
        SelectionChanged(true);
    }
    if (FFocusedNode == node)
        FFocusedNode = nullptr;
    if (FSelectionAnchor == node)
        FSelectionAnchor = nullptr;
    if (FPendingClear == node)
        FPendingClear = nullptr;
    if (FPressedNode == node)
        FPressedNode = nullptr;
    if (FEditingNode == node)
        FEditingNode = nullptr;
    if (FDragExpandNode == node) {
        FDragExpandNode = nullptr;
        if (HandleAllocated())
            os::KillTimer(GetWindowHandle(), kDragExpandTimer);
    }
}

// The focus is cleared first and FClearing is set, so DeleteNode does not pass the focus to a
// neighbour. The local struct resets FClearing even if a deletion raises. Roots go from the back,
// so none is renumbered, and FTopRow returns to the first row.
void TCustomdxTreeList::ClearNodes() {
    TUpdateGuard update(this);
    CancelEditor();
    SetFocusedNode(nullptr);
    FClearing = true;
    struct TClearingOff {
        bool& Flag;
        ~TClearingOff() { Flag = false; }
    } off{FClearing};
    while (!FRoots.empty())
        DeleteNode(FRoots.back().get());
    FTopRow = 0;
}

// A sort is queued only when a column is sorted; the layout is redone either way.
void TCustomdxTreeList::StructureChanged() {
    FIndexesStale = true;
    if (HasSortColumns())
        FSortPending = true;
    LayoutChanged();
}

// With auto-calculated preview lines, row heights may change, so the layout is redone. With
// aoAutoSortRefresh and a sorted column, the tree is resorted and reindexed. Only when neither
// applies is just the node's row repainted.
void TCustomdxTreeList::NodeChanged(TdxTreeListNode* node) {
    // A changed preview may need other lines, and every row follows.
    if (FPreviewColumn >= 0 && FOptionsEx.Contains(aoAutoCalcPreviewLines)) {
        LayoutChanged();
        if (!(FOptionsEx.Contains(aoAutoSortRefresh) && HasSortColumns()))
            return;
    }
    if (FOptionsEx.Contains(aoAutoSortRefresh) && HasSortColumns()) {
        FSortPending = true;
        FIndexesStale = true;
        LayoutChanged();
        return;
    }
    InvalidateNode(node);
}

// The search starts at the focus's parent, so a focus on the collapsed node itself stays put.
void TCustomdxTreeList::NodeExpandedChanged(TdxTreeListNode* node) {
    FIndexesStale = true;
    // A focus that becomes hidden moves to the collapsed node.
    if (!node->FExpanded && FFocusedNode && FFocusedNode != node) {
        for (const TdxTreeListNode* p = FFocusedNode->FParent; p; p = p->FParent)
            if (p == node) {
                SetFocusedNode(node);
                break;
            }
    }
    LayoutChanged();
    DoExpanded(node, node->FExpanded);
}

// Const so that getters can call it. A pending sort runs only outside BeginUpdate/EndUpdate;
// during an update the indexes follow the unsorted order. Stale indexes are then rebuilt.
void TCustomdxTreeList::EnsureIndexes() const {
    if (FSortPending && FUpdateCount == 0)
        const_cast<TCustomdxTreeList*>(this)->SortNodes();
    if (FIndexesStale)
        RebuildIndexes();
}

// Gives each node its sibling, absolute and visible index. Every node goes to FAllNodes, but only
// nodes under expanded ancestors go to FRows. Example: expanded root R with collapsed A (child A1)
// and B gives rows R, A, B, absolute order R, A, A1, B, and A1 a visible index of -1.
void TCustomdxTreeList::RebuildIndexes() const {
    FIndexesStale = false;
    FRows.clear();
    FAllNodes.clear();
    // Depth first with an explicit stack: deep trees must not exhaust the call stack.
    struct TFrame {
        const std::vector<std::unique_ptr<TdxTreeListNode>>* Siblings;
        size_t Next;
        bool Shown;
    };
    std::vector<TFrame> stack{{&FRoots, 0, true}};
    while (!stack.empty()) {
        // frame refers into the stack, so every use of it comes before the push_back below, which
        // may reallocate.
        TFrame& frame = stack.back();
        if (frame.Next >= frame.Siblings->size()) {
            stack.pop_back();
            continue;
        }
        TdxTreeListNode* node = (*frame.Siblings)[frame.Next].get();
        node->FIndex = static_cast<int>(frame.Next);
        ++frame.Next;
        const bool shown = frame.Shown;
        node->FAbsoluteIndex = static_cast<int>(FAllNodes.size());
        FAllNodes.push_back(node);
        node->FVisibleIndex = shown ? static_cast<int>(FRows.size()) : -1;
        if (shown)
            FRows.push_back(node);
        if (!node->FChildren.empty())
            stack.push_back({&node->FChildren, 0, shown && node->FExpanded});
    }
}

int TCustomdxTreeList::GetAbsoluteCount() const {
    EnsureIndexes();
    return static_cast<int>(FAllNodes.size());
}

TdxTreeListNode* TCustomdxTreeList::GetAbsoluteItem(int index) const {
    EnsureIndexes();
    // Out-of-range indexes give null rather than raising, unlike GetItem.
    return index >= 0 && index < static_cast<int>(FAllNodes.size()) ? FAllNodes[static_cast<size_t>(index)] : nullptr;
}

int TCustomdxTreeList::GetRowCount() const {
    EnsureIndexes();
    return static_cast<int>(FRows.size());
}

TdxTreeListNode* TCustomdxTreeList::GetRow(int index) const {
    EnsureIndexes();
    return index >= 0 && index < static_cast<int>(FRows.size()) ? FRows[static_cast<size_t>(index)] : nullptr;
}

void TCustomdxTreeList::FullExpand() {
    // One update spans the whole walk, so the layout is redone once at its end.
    TUpdateGuard update(this);
    for (const auto& root : FRoots)
        root->Expand(true);
}

void TCustomdxTreeList::FullCollapse() {
    TUpdateGuard update(this);
    for (const auto& root : FRoots)
        root->Collapse(true);
}

// ---- Sorting ----------------------------------------------------------------------------------------------------

bool TCustomdxTreeList::HasSortColumns() const {
    // True when any column has a sort order, whether or not it is listed in FSortColumns.
    return std::any_of(FColumns.begin(), FColumns.end(),
                       [](const TdxTreeListColumn* c) { return c->FSorted != TdxSortOrder::soNone; });
}

void TCustomdxTreeList::SortIfNeeded() {
    if (FSortPending && FUpdateCount == 0)
        SortNodes();
}

// Keys are the columns of FSortColumns, in that order, that still have an order; the first key
// decides and later ones break ties. Texts compare case-insensitively, and descending negates the
// result. Each sibling list is stably sorted on its own, so no node changes parent and equal nodes
// keep their order.
void TCustomdxTreeList::SortNodes() {
    FSortPending = false;
    std::vector<const TdxTreeListColumn*> keys;
    for (const TdxTreeListColumn* column : FSortColumns)
        if (column->FSorted != TdxSortOrder::soNone)
            keys.push_back(column);
    if (keys.empty())
        return;
    // Held in a unique_ptr, so the hourglass shows only with aoShowHourGlass and the old cursor
    // returns when the function exits.
    std::unique_ptr<TCursorScope> hourGlass;
    if (FOptionsEx.Contains(aoShowHourGlass))
        hourGlass = std::make_unique<TCursorScope>(crHourGlass);
    const auto less = [&keys](const std::unique_ptr<TdxTreeListNode>& a, const std::unique_ptr<TdxTreeListNode>& b) {
        for (const TdxTreeListColumn* column : keys) {
            const int index = column->GetIndex();
            int order = rtl::AnsiCompareText(a->GetStrings(index), b->GetStrings(index));
            if (column->FSorted == TdxSortOrder::soDescending)
                order = -order;
            if (order != 0)
                return order < 0;
        }
        return false;
    };
    // A worklist of sibling lists replaces recursion. A list's children are queued once its nodes
    // are sorted and renumbered.
    std::vector<std::vector<std::unique_ptr<TdxTreeListNode>>*> lists{&FRoots};
    while (!lists.empty()) {
        auto* list = lists.back();
        lists.pop_back();
        std::stable_sort(list->begin(), list->end(), less);
        for (size_t i = 0; i < list->size(); ++i) {
            (*list)[i]->FIndex = static_cast<int>(i);
            if ((*list)[i]->HasChildren())
                lists.push_back(&(*list)[i]->FChildren);
        }
    }
    FIndexesStale = true;
    Invalidate();
}

} // namespace grid
