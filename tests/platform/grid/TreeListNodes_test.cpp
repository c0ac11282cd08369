// The tree list's data: nodes in a tree with their texts, indexes, rows and expanded state,
// moving and deleting nodes, sorting by columns, columns joining and leaving, the node class that
// keeps an interface, and the selection with its batches.
#include "GridTestSupport.h"

#include "rtl/Interfaces.h"

namespace {

using namespace grid;
using gridtest::GridTest;
using vcltest::TLog;

// Each test gets a fresh 300 by 200 form with a two-column grid and no nodes, so a test that needs
// the A and B tree must call BuildTree first.
class TreeListNodes : public GridTest {
protected:
    void SetUp() override {
        MakeForm(300, 200);
        MakeGrid({{"Name", 120}, {"Kind", 100}});
    }

    // A (A1, A2 (A2a)), B
    void BuildTree() {
        // The nodes are created in tree order, so their absolute indexes run from 0 to 4: A, A1,
        // A2, A2a, B.
        A = AddRow({"A"});
        A1 = AddRow({"A1"}, A);
        A2 = AddRow({"A2"}, A);
        A2a = AddRow({"A2a"}, A2);
        B = AddRow({"B"});
    }

    // The first texts of the top-level nodes, or of a node's children.
    std::vector<std::string> Names(TdxTreeListNode* parent = nullptr) {
        std::vector<std::string> names;
        // With no parent, the loop walks only the grid's top-level items, so grandchildren never
        // appear: Names() on the built tree gives A and B.
        const int count = parent ? parent->GetCount() : Grid->GetCount();
        for (int i = 0; i < count; ++i)
            names.push_back((parent ? parent->GetItem(i) : Grid->GetItem(i))->GetStrings(0));
        return names;
    }

    // Rows are only the nodes that are shown, so this lists what a collapsed parent hides: right
    // after BuildTree it gives A and B.
    std::vector<std::string> RowNames() {
        std::vector<std::string> names;
        for (int i = 0; i < Grid->GetRowCount(); ++i)
            names.push_back(Grid->GetRow(i)->GetStrings(0));
        return names;
    }

    // These stay null until BuildTree runs, and ClearNodes deletes the nodes they point to, so
    // they are stale until BuildTree sets them again.
    TdxTreeListNode* A = nullptr;
    TdxTreeListNode* A1 = nullptr;
    TdxTreeListNode* A2 = nullptr;
    TdxTreeListNode* A2a = nullptr;
    TdxTreeListNode* B = nullptr;
};

TEST_F(TreeListNodes, AbsoluteIndexesCountEveryNodeAndRowsOnlyTheShownOnes) {
    BuildTree();
    // Absolute indexes run depth first, a parent before its children, whether or not the parent is
    // expanded: A2a is 3 even while A is collapsed.
    const std::vector<TdxTreeListNode*> inTreeOrder{A, A1, A2, A2a, B};
    for (size_t i = 0; i < inTreeOrder.size(); ++i) {
        EXPECT_EQ(inTreeOrder[i]->GetAbsoluteIndex(), static_cast<int>(i));
        EXPECT_EQ(Grid->GetAbsoluteItem(static_cast<int>(i)), inTreeOrder[i]);
    }
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "B"}));
    // The children of a collapsed parent have no row, which the visible index reports as -1. B is
    // row 1 because A's three descendants are hidden.
    EXPECT_EQ(A1->GetVisibleIndex(), -1);
    EXPECT_EQ(B->GetVisibleIndex(), 1);

    // Expand(false) opens only A, while Expand(true) opens its whole subtree, which is why A2a
    // appears only after the second call.
    A->Expand(false);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "A1", "A2", "B"}));
    A->Expand(true);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "A1", "A2", "A2a", "B"}));
    EXPECT_EQ(A2a->GetLevel(), 2);
    EXPECT_EQ(A2->GetIndex(), 1);

    // Collapsing hides the grandchildren but keeps their own expanded state.
    A->Collapse(false);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(A2->GetExpanded());
    // Five nodes give absolute indexes 0 to 4, so 5 is past the end and yields null instead of
    // throwing.
    EXPECT_EQ(Grid->GetAbsoluteItem(5), nullptr);
}

TEST_F(TreeListNodes, WalkingForwardAndBackVisitsTheTreeOrder) {
    BuildTree();
    std::vector<TdxTreeListNode*> forward;
    // GetNext walks depth first across levels, stepping from A2a up to B, and GetPrev retraces the
    // same path backwards.
    for (TdxTreeListNode* n = A; n; n = n->GetNext())
        forward.push_back(n);
    EXPECT_EQ(forward, (std::vector<TdxTreeListNode*>{A, A1, A2, A2a, B}));
    std::vector<TdxTreeListNode*> back;
    for (TdxTreeListNode* n = B; n; n = n->GetPrev())
        back.push_back(n);
    EXPECT_EQ(back, (std::vector<TdxTreeListNode*>{B, A2a, A2, A1, A}));
}

TEST_F(TreeListNodes, InsertingPutsANodeBeforeAnotherAmongItsSiblings) {
    BuildTree();
    // Insert(B) places the new node before B among B's siblings. Insert(nullptr) appends at the
    // end of the top level.
    Grid->Insert(B)->SetStrings(0, "before B");
    A->InsertChild(0)->SetStrings(0, "first of A");
    Grid->Insert(nullptr)->SetStrings(0, "last");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "before B", "B", "last"}));
    EXPECT_EQ(Names(A), (std::vector<std::string>{"first of A", "A1", "A2"}));
    // A has three children after the insert, so index 7 is out of range and throws instead of
    // appending.
    EXPECT_THROW(A->InsertChild(7), rtl::EListError);
}

TEST_F(TreeListNodes, MovingANodeTakesItsChildrenAlong) {
    // Each case says where A2 lands: naInsert puts it before A, naAdd makes it the last sibling of
    // B, and naAddChild puts it under B.
    struct TCase {
        TdxNodeAttachMode Mode;
        std::vector<std::string> Top;
        std::vector<std::string> UnderB;
    };
    const TCase cases[] = {
        {TdxNodeAttachMode::naInsert, {"A2", "A", "B"}, {}},
        {TdxNodeAttachMode::naAdd, {"A", "B", "A2"}, {}},
        {TdxNodeAttachMode::naAddChild, {"A", "B"}, {"A2"}},
    };
    for (const TCase& c : cases) {
        // Clearing and rebuilding gives each case a fresh tree, because the previous case has
        // already moved A2.
        Grid->ClearNodes();
        BuildTree();
        A2->MoveTo(c.Mode == TdxNodeAttachMode::naInsert ? A : B, c.Mode);
        EXPECT_EQ(Names(), c.Top);
        EXPECT_EQ(Names(B), c.UnderB);
        // In every mode A2a travels with A2, and A is left with A1 alone.
        EXPECT_EQ(A2->GetItem(0), A2a);
        EXPECT_EQ(Names(A), (std::vector<std::string>{"A1"}));
    }
}

TEST_F(TreeListNodes, ANodeCannotMoveBelowItselfOrIntoAnotherTreeList) {
    BuildTree();
    // A2a lies inside A's own subtree, so this move would make a cycle and is refused.
    EXPECT_THROW(A->MoveTo(A2a, TdxNodeAttachMode::naAddChild), vcl::EInvalidOperation);
    auto* other = vcl::Create<TdxTreeList>(Form);
    // This is a node of a second tree list on the same form, so it cannot be a target.
    TdxTreeListNode* foreign = other->Add();
    EXPECT_THROW(A->MoveTo(foreign, TdxNodeAttachMode::naInsert), vcl::EInvalidOperation);
    // Both refused moves leave the tree exactly as BuildTree made it.
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(A2a->GetParent(), A2);
}

TEST_F(TreeListNodes, DeletingTheFocusedNodeFocusesANeighbourAndAnnouncesEveryNodeFirst) {
    BuildTree();
    TLog log;
    Grid->OnDeletion = [&](vcl::TObject*, TdxTreeListNode* node) { log.Add("delete " + node->GetStrings(0)); };
    Grid->OnChangeNode = [&](vcl::TObject*, TdxTreeListNode* old, TdxTreeListNode* node) {
        log.Add("focus " + (old ? old->GetStrings(0) : "-") + " > " + (node ? node->GetStrings(0) : "-"));
    };
    A->Expand(true);
    // A2 has no next sibling, so deleting it must move the focus to the previous sibling, A1.
    A2->SetFocused(true);
    log.Clear();
    A2->Delete();
    // The next sibling is missing: the previous one takes the focus before anything goes.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"focus A2 > A1", "delete A2", "delete A2a"}));
    log.Clear();
    A1->Delete();
    // A1 has no sibling left, so the focus falls back to its parent, A.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"focus A1 > A", "delete A1"}));
    // Only A and B remain of the five nodes, because deleting A2 took A2a with it.
    EXPECT_EQ(Grid->GetAbsoluteCount(), 2);
    log.Clear();
    Grid->ClearNodes();
    // ClearNodes drops the focus first and then deletes the top-level nodes from last to first, B
    // before A.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"focus A > -", "delete B", "delete A"}));
    EXPECT_EQ(Grid->GetFocusedNode(), nullptr);
}

TEST_F(TreeListNodes, TextsAreKeptPerColumnAndTakeAnyCharacter) {
    TdxTreeListNode* node = Grid->Add();
    // Reading a column index beyond the columns that exist gives an empty text. Only the negative
    // index on write, tested below, throws.
    EXPECT_EQ(node->GetStrings(5), "");
    // The UTF-16 text reads back through GetStrings equal to the narrow literal with the same
    // characters, so both accessors share one store per column.
    node->SetTextW(1, u"Strom \u2126 \u00e9t\u00e9");
    EXPECT_EQ(node->GetStrings(1), "Strom \u2126 \u00e9t\u00e9");
    EXPECT_EQ(node->GetTextW(1), u"Strom \u2126 \u00e9t\u00e9");
    EXPECT_EQ(node->GetStrings(0), "");
    EXPECT_THROW(node->SetStrings(-1, "x"), rtl::EListError);
}

TEST_F(TreeListNodes, SortedColumnsOrderEveryLevelOnceTheUpdateEnds) {
    Grid->BeginUpdate();
    for (const char* name : {"delta", "Alpha", "charlie", "bravo"})
        AddRow({name, std::string(1, name[0])});
    // The first item, delta, gets two children in reverse order, z before m, so the sort has to
    // reach that level too.
    TdxTreeListNode* parent = Grid->GetItem(0);
    AddRow({"z"}, parent);
    AddRow({"m"}, parent);
    Grid->GetColumn(0)->SetSorted(TdxSortOrder::soAscending);
    // Nothing moves while the update lasts.
    EXPECT_EQ(Names(), (std::vector<std::string>{"delta", "Alpha", "charlie", "bravo"}));
    Grid->EndUpdate();
    // The order ignores case here: Alpha sorts before bravo even though uppercase letters come
    // first in byte order.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
    // Children are sorted among themselves, at their own level.
    EXPECT_EQ(Names(parent), (std::vector<std::string>{"m", "z"}));

    Grid->GetColumn(0)->SetSorted(TdxSortOrder::soDescending);
    EXPECT_EQ(Names(), (std::vector<std::string>{"delta", "charlie", "bravo", "Alpha"}));
    // A second sorted column takes over unless several may sort together.
    Grid->GetColumn(1)->SetSorted(TdxSortOrder::soAscending);
    // Without aoMultiSort, sorting column 1 clears the sort order of column 0.
    EXPECT_EQ(Grid->GetColumn(0)->GetSorted(), TdxSortOrder::soNone);
}

TEST_F(TreeListNodes, SeveralColumnsSortTogetherWithMultiSort) {
    Grid->SetOptionsEx(Grid->GetOptionsEx() + TdxTreeListOptionsEx{aoMultiSort});
    for (const auto& [kind, name] : std::vector<std::pair<std::string, std::string>>{
             {"b", "2"}, {"a", "2"}, {"b", "1"}, {"a", "1"}})
        AddRow({kind, name});
    Grid->GetColumn(0)->SetSorted(TdxSortOrder::soAscending);
    Grid->GetColumn(1)->SetSorted(TdxSortOrder::soDescending);
    std::vector<std::string> rows;
    for (int i = 0; i < Grid->GetCount(); ++i)
        rows.push_back(Grid->GetItem(i)->GetStrings(0) + Grid->GetItem(i)->GetStrings(1));
    // Rows are ordered first by column 0 ascending and then, within equal keys, by column 1
    // descending, which puts a2 before a1.
    EXPECT_EQ(rows, (std::vector<std::string>{"a2", "a1", "b2", "b1"}));
}

TEST_F(TreeListNodes, AChangedTextSortsItsNodeIntoPlaceOnlyWithAutoSortRefresh) {
    for (const char* name : {"a", "b", "c"})
        AddRow({name});
    Grid->GetColumn(0)->SetSorted(TdxSortOrder::soAscending);
    // While aoAutoSortRefresh is still set, the node renamed to d moves at once from first to
    // last.
    Grid->GetItem(0)->SetStrings(0, "d");
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "c", "d"}));

    // Once the option is removed, a changed text stays in place: b, renamed z, remains first.
    Grid->SetOptionsEx(Grid->GetOptionsEx() - TdxTreeListOptionsEx{aoAutoSortRefresh});
    Grid->GetItem(0)->SetStrings(0, "z");
    EXPECT_EQ(Names(), (std::vector<std::string>{"z", "c", "d"}));
}

TEST_F(TreeListNodes, ARemovedColumnTakesItsTextsAlongAndClearsTheFocus) {
    auto* third = Grid->CreateColumn();
    third->SetCaption("Package");
    TdxTreeListNode* node = AddRow({"Vendor", "Family", "Package"});
    Grid->SetFocusedNode(node);
    Grid->SetFocusedColumn(1);
    std::vector<std::string> removed;
    // This descendant records the caption passed to each ColumnRemoved call. It is used only in
    // the second half of the test, on its own tree list.
    struct TWatching : TdxTreeList {
        using TdxTreeList::TdxTreeList;
        std::vector<std::string>* Removed = nullptr;
        void ColumnRemoved(TdxTreeListColumn* column) override { Removed->push_back(column->GetCaption()); }
    };
    ASSERT_EQ(Grid->GetFocusedColumn(), 1);
    TdxTreeListColumn* kind = Grid->GetColumn(1);
    // Freeing the middle column shifts later columns' texts down with it, so index 1 now reads
    // Package, and the focus on the removed column falls to -1.
    kind->Free();
    EXPECT_EQ(Grid->GetColumnCount(), 2);
    EXPECT_EQ(node->GetStrings(1), "Package");
    EXPECT_EQ(Grid->GetColumn(1), third);
    EXPECT_EQ(Grid->GetFocusedColumn(), -1);

    auto* watching = vcl::Create<TWatching>(Form);
    watching->Removed = &removed;
    auto* column = watching->CreateColumn();
    column->SetCaption("Speed Grade");
    // Detaching a column calls ColumnRemoved on the tree list it leaves and drops it from that
    // list's column count.
    column->SetTreeList(nullptr);
    EXPECT_EQ(removed, (std::vector<std::string>{"Speed Grade"}));
    EXPECT_EQ(watching->GetColumnCount(), 0);
    // The column still finds the tree list that owns it, for its editors.
    EXPECT_EQ(column->FindTreeList(), watching);
}

TEST_F(TreeListNodes, AColumnOwnedByTheFormOutlivesItsTreeList) {
    // The form owns this column, not the grid, so freeing the grid leaves the column alive and
    // unlinked.
    auto* column = vcl::Create<TdxTreeListColumn>(Form);
    column->SetTreeList(Grid);
    // MakeGrid made two columns, so attaching this one makes three.
    EXPECT_EQ(Grid->GetColumnCount(), 3);
    Grid->Free();
    Grid = nullptr;
    EXPECT_EQ(column->GetTreeList(), nullptr);
    EXPECT_EQ(column->FindTreeList(), nullptr);
    EXPECT_FALSE(column->IsWide());
}

// This test interface carries an IID built from a name, so QueryInterface can find it on
// TDeviceLink.
struct IDeviceLink : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("grid.test.IDeviceLink");
    virtual std::string Designator() = 0;
};

// This reference-counted object increments the counter it is given when it is destroyed, which
// lets the test see when the last reference goes.
class TDeviceLink : public rtl::Implements<rtl::TInterfacedObject, IDeviceLink> {
public:
    explicit TDeviceLink(int* destroyed) : FDestroyed(destroyed) {}
    ~TDeviceLink() override { ++*FDestroyed; }
    std::string Designator() override { return "U12"; }

private:
    int* FDestroyed;
};

TEST_F(TreeListNodes, NodesOfTheInterfaceClassKeepTheirObjectUntilTheyGo) {
    // Nodes added after this call are of the interface class, which the dynamic_casts below check.
    Grid->SetNodeClass<TdxTreeListNodeWithInterface>();
    int destroyed = 0;
    {
        auto* node = dynamic_cast<TdxTreeListNodeWithInterface*>(Grid->Add());
        ASSERT_NE(node, nullptr);
        // The parent and the child end up holding the same object, so it has two node references
        // once the block ends.
        node->SetInterface(rtl::ComPtr<rtl::IInterface>(rtl::MakeCounted<TDeviceLink>(&destroyed)));
        auto* child = dynamic_cast<TdxTreeListNodeWithInterface*>(node->AddChild());
        ASSERT_NE(child, nullptr);
        child->SetInterface(node->GetInterface());
    }
    rtl::ComPtr<IDeviceLink> link;
    auto* kept = static_cast<TdxTreeListNodeWithInterface*>(Grid->GetItem(0));
    // Here QueryInterface returns 0 on success and fills link with a reference of its own. The
    // reset below drops that reference before the destruction count is checked.
    ASSERT_EQ(kept->GetInterface()->QueryInterface(IDeviceLink::IID, link.put_void()), 0);
    EXPECT_EQ(link->Designator(), "U12");
    link.reset();
    Grid->GetItem(0)->GetItem(0)->Delete();
    // Deleting the child releases one reference, and the parent still holds the object.
    EXPECT_EQ(destroyed, 0);
    Grid->ClearNodes();
    // Clearing the nodes releases the last reference, so the destructor runs exactly once.
    EXPECT_EQ(destroyed, 1);
}

TEST_F(TreeListNodes, WithoutMultiSelectTheFocusedNodeIsTheSelection) {
    BuildTree();
    // Without aoMultiSelect, selecting a node also focuses it.
    B->SetSelected(true);
    EXPECT_EQ(Grid->GetFocusedNode(), B);
    EXPECT_EQ(Grid->GetSelectedCount(), 1);
    // The focused node stays selected: unselecting it is ignored, and only moving the focus moves
    // the selection.
    B->SetSelected(false);
    EXPECT_TRUE(B->GetSelected());
    A->SetFocused(true);
    EXPECT_FALSE(B->GetSelected());
    EXPECT_EQ(Grid->GetSelectedItem(0), A);
}

TEST_F(TreeListNodes, SelectionChangesInABatchAreAnnouncedOnce) {
    Grid->SetOptions(Grid->GetOptions() + TdxTreeListOptions{aoMultiSelect});
    BuildTree();
    A->Expand(true);
    TLog log;
    Grid->OnSelectedCountChange = [&](vcl::TObject*) { log.Add("count " + std::to_string(Grid->GetSelectedCount())); };
    Grid->OnSelectionChanged = [&](vcl::TObject*) { log.Add("changed"); };
    // Outside a batch, each change announces the new count and then the change.
    A->SetSelected(true);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"count 1", "changed"}));
    log.Clear();
    // Batches nest. The inner EndSelection announces nothing, and the outer one reports once, with
    // the final count of 2 after A was unselected.
    Grid->BeginSelection();
    A1->SetSelected(true);
    A2->SetSelected(true);
    Grid->BeginSelection();
    A->SetSelected(false);
    Grid->EndSelection();
    EXPECT_TRUE(log.Lines.empty());
    Grid->EndSelection();
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"count 2", "changed"}));
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"A1", "A2"}));

    log.Clear();
    Grid->SelectAll();
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"A", "A1", "A2", "A2a", "B"}));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"count 5", "changed"}));
    // A deleted node leaves the selection and says so.
    log.Clear();
    // A2 and A2a are both selected, so deleting A2 removes two of the five.
    A2->Delete();
    EXPECT_EQ(Grid->GetSelectedCount(), 3);
    Grid->ClearSelection();
    EXPECT_EQ(Grid->GetSelectedCount(), 0);
    EXPECT_EQ(log.Lines.back(), "changed");
}

TEST_F(TreeListNodes, TheTopIndexCountsNodesAndAHiddenOneTopsItsShownParent) {
    ShowAndPump();
    BuildTree();
    for (int i = 0; i < 40; ++i)
        AddRow({"row " + std::to_string(i)});
    Pump();
    // A2a's absolute index is 3, but while A is collapsed A2a has no row, so its shown ancestor,
    // A, goes on top instead.
    Grid->SetTopIndex(A2a->GetAbsoluteIndex());
    EXPECT_EQ(Grid->GetTopNode(), A);
    A->Expand(true);
    Grid->SetTopIndex(A2a->GetAbsoluteIndex());
    EXPECT_EQ(Grid->GetTopNode(), A2a);
    // Once A is expanded, A2a is shown and the top index reads back as its absolute index, 3.
    EXPECT_EQ(Grid->GetTopIndex(), 3);
    // Never further than the last page allows.
    Grid->SetTopRow(1000);
    // With 45 rows, asking for row 1000 is clamped so that the last page ends at the last row,
    // which puts the top row at 45 minus the page size.
    EXPECT_EQ(Grid->GetTopRow() + Grid->GetPageRowCount(), Grid->GetRowCount());
}

} // namespace
