// The component tree: owners, names, free notification, destruction order, loading and the
// published-property registry.
#include "vcl/Classes_Components.h"
#include "vcl/Graphics.h"
#include "vcl/TypInfo.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// A component that writes what happens to it into a shared log.
class TRecorder : public TComponent {
public:
    // The label is used in every log line. The log is not owned and must outlive every recorder,
    // because the destructor writes to it.
    TRecorder(TComponent* owner, std::string label, std::vector<std::string>* log)
        : TComponent(owner), Label(std::move(label)), Log(log) {}
    ~TRecorder() override { Log->push_back(Label + " destroyed"); }

    // Loaded is logged after the base runs, so the log shows the order in which a reader finishes
    // components.
    void Loaded() override {
        TComponent::Loaded();
        Log->push_back(Label + " loaded");
    }

    std::string GetCaption() const { return Caption; }
    void SetCaption(const std::string& caption) { Caption = caption; }
    TFont* GetFont() const { return Font.get(); }
    // SetFont copies the given font's settings into the recorder's own font by Assign instead of
    // taking the pointer, so the recorder keeps sole ownership of its TFont.
    void SetFont(TFont* font) { Font->Assign(font); }
    bool GetFlag() const { return Flag; }
    void SetFlag(bool flag) { Flag = flag; }

    // The base properties come first, then this class's three. The table is static, built once and
    // shared by every recorder, since it holds member-function pointers and no per-object data.
    void GetPublishedProperties(TPropertyList& list) const override {
        TComponent::GetPublishedProperties(list);
        static const std::vector<TPropInfo> table = {
            StrProp<TRecorder>("Caption", &TRecorder::GetCaption, &TRecorder::SetCaption),
            ObjProp<TRecorder, TFont>("Font", &TRecorder::GetFont, &TRecorder::SetFont),
            BoolProp<TRecorder>("Flag", &TRecorder::GetFlag, &TRecorder::SetFlag),
        };
        list.Append(table);
    }

    std::string Label;
    std::vector<std::string>* Log;
    std::string Caption;
    std::unique_ptr<TFont> Font = std::make_unique<TFont>();
    bool Flag = false;

protected:
    // Only notices about another recorder are logged; one about itself or about a component of
    // another kind is dropped.
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        auto* other = dynamic_cast<TRecorder*>(component);
        if (other && other != this)
            Log->push_back(Label + (operation == TOperation::opInsert ? " saw insert of " : " saw removal of ") +
                           other->Label);
    }
};

// CreateOwned returns a unique_ptr that owns the root, while Create returns a raw pointer whose
// lifetime belongs to the owner.
TEST(ComponentTree, OwnerFreesOwnedComponentsLastFirst) {
    std::vector<std::string> log;
    auto root = CreateOwned<TRecorder>("root", &log);
    auto* a = Create<TRecorder>(root.get(), "a", &log);
    Create<TRecorder>(root.get(), "b", &log);
    EXPECT_EQ(root->GetComponentCount(), 2);
    EXPECT_EQ(a->GetOwner(), root.get());
    EXPECT_EQ(a->GetComponentIndex(), 0);
    // Clearing the log keeps entries from creation out of the comparison.
    log.clear();
    root.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"b destroyed", "a destroyed", "root destroyed"}));
}

TEST(ComponentTree, AnOwnedComponentWithFreeNotificationTellsItsTreeWhenTheOwnerGoes) {
    std::vector<std::string> log;
    auto root = CreateOwned<TRecorder>("root", &log);
    auto* a = Create<TRecorder>(root.get(), "a", &log);
    auto* b = Create<TRecorder>(root.get(), "b", &log);
    auto outsider = CreateOwned<TRecorder>("outsider", &log);
    // b is owned by root and watched by outsider, which is in no tree.
    b->FreeNotification(outsider.get());
    log.clear();
    root.reset();
    // The recorder passes a notification on to its owned components before it logs it.
    const std::vector<std::string> expected = {"a saw removal of b", "root saw removal of b",
                                               "outsider saw removal of b", "b destroyed", "a destroyed",
                                               "root destroyed"};
    EXPECT_EQ(log, expected);
    // Casting a to void keeps it from being reported as unused.
    static_cast<void>(a);
}

TEST(ComponentTree, FreeingAnOwnedComponentRemovesItFromItsOwner) {
    std::vector<std::string> log;
    auto root = CreateOwned<TRecorder>("root", &log);
    auto* a = Create<TRecorder>(root.get(), "a", &log);
    // Free destroys the component and unlinks it from its owner.
    a->Free();
    EXPECT_EQ(root->GetComponentCount(), 0);
}

TEST(ComponentTree, InsertingMovesAComponentBetweenOwners) {
    std::vector<std::string> log;
    auto first = CreateOwned<TRecorder>("first", &log);
    auto second = CreateOwned<TRecorder>("second", &log);
    auto* child = Create<TRecorder>(first.get(), "child", &log);
    second->InsertComponent(child);
    EXPECT_EQ(first->GetComponentCount(), 0);
    EXPECT_EQ(child->GetOwner(), second.get());
    EXPECT_NE(std::find(log.begin(), log.end(), "second saw insert of child"), log.end());
}

TEST(ComponentTree, AnInsertIsToldToTheNewOwnerOnly) {
    std::vector<std::string> log;
    auto root = CreateOwned<TRecorder>("root", &log);
    Create<TRecorder>(root.get(), "a", &log);
    auto b = CreateOwned<TRecorder>("b", &log);
    log.clear();
    // release hands b to root, which will free it. Only root logs the insert; its other child a
    // does not.
    root->InsertComponent(b.release());
    EXPECT_EQ(log, std::vector<std::string>{"root saw insert of b"});
}

TEST(ComponentTree, FreeNotificationTellsTheWatcherAcrossOwners) {
    std::vector<std::string> log;
    auto watcher = CreateOwned<TRecorder>("watcher", &log);
    auto target = CreateOwned<TRecorder>("target", &log);
    // FreeNotification links the two components and marks the watcher with csFreeNotification.
    watcher->FreeNotification(target.get());
    EXPECT_TRUE(watcher->GetComponentState().Contains(csFreeNotification));
    log.clear();
    target.reset();
    EXPECT_EQ(log.front(), "watcher saw removal of target");
    // The link is gone both ways: freeing the watcher later tells nobody.
    log.clear();
    watcher.reset();
    EXPECT_EQ(log, std::vector<std::string>{"watcher destroyed"});
}

TEST(ComponentTree, RemoveFreeNotificationEndsTheLink) {
    std::vector<std::string> log;
    auto watcher = CreateOwned<TRecorder>("watcher", &log);
    auto target = CreateOwned<TRecorder>("target", &log);
    watcher->FreeNotification(target.get());
    watcher->RemoveFreeNotification(target.get());
    log.clear();
    target.reset();
    EXPECT_EQ(log, std::vector<std::string>{"target destroyed"});
}

TEST(ComponentTree, DestroyingMarksTheWholeTree) {
    std::vector<std::string> log;
    auto root = CreateOwned<TRecorder>("root", &log);
    auto* a = Create<TRecorder>(root.get(), "a", &log);
    auto* aa = Create<TRecorder>(a, "aa", &log);
    // Destroying sets csDestroying on the root and on the components it owns at every depth.
    root->Destroying();
    EXPECT_TRUE(aa->GetComponentState().Contains(csDestroying));
}

struct TNameCase {
    const char* Name;
    bool Valid;
    const char* Case; // the case's name in the test list
};

// gtest uses PrintTo to show a case as its quoted name and expected outcome.
void PrintTo(const TNameCase& c, std::ostream* os) {
    *os << '"' << c.Name << (c.Valid ? "\" accepted" : "\" refused");
}

class ComponentNames : public ::testing::TestWithParam<TNameCase> {};

TEST_P(ComponentNames, OnlyIdentifiersAreAccepted) {
    std::vector<std::string> log;
    auto root = CreateOwned<TRecorder>("root", &log);
    if (GetParam().Valid) {
        root->SetName(GetParam().Name);
        EXPECT_EQ(root->GetName(), GetParam().Name);
    } else {
        EXPECT_THROW(root->SetName(GetParam().Name), EComponentError);
    }
}

// The lambda names each instance from its Case field. An empty name is accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, ComponentNames,
    ::testing::Values(TNameCase{"Button1", true, "LetterFirst"}, TNameCase{"_x", true, "UnderscoreFirst"},
                      TNameCase{"", true, "Empty"}, TNameCase{"1abc", false, "DigitFirst"},
                      TNameCase{"a b", false, "WithSpace"}, TNameCase{"a-b", false, "WithDash"}),
    [](const auto& info) { return std::string(info.param.Case); });

// Names are compared without regard to case among siblings, and the error message quotes the name
// as it was given.
TEST(ComponentTree, NamesAreUniqueAmongSiblingsIgnoringCase) {
    std::vector<std::string> log;
    auto root = CreateOwned<TRecorder>("root", &log);
    auto* a = Create<TRecorder>(root.get(), "a", &log);
    auto* b = Create<TRecorder>(root.get(), "b", &log);
    a->SetName("Panel1");
    try {
        b->SetName("PANEL1");
        FAIL() << "a second component got the same name";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message, "A component named PANEL1 already exists");
    }
    a->SetName("panel1"); // its own name in another case is fine
    // FindComponent matches without regard to case too, and returns nullptr for a name no child
    // has.
    EXPECT_EQ(root->FindComponent("PANEL1"), a);
    EXPECT_EQ(root->FindComponent("missing"), nullptr);
}

TEST(ComponentTree, ClassNamesAreTheToolkitsNames) {
    std::vector<std::string> log;
    auto root = CreateOwned<TRecorder>("root", &log);
    EXPECT_EQ(root->ClassName(), "TRecorder");
    TFont font;
    EXPECT_EQ(font.ClassName(), "TFont");
    // A null object has the class name nil.
    EXPECT_EQ(ClassNameOf(nullptr), "nil");
}

TEST(Persistent, AssignBetweenUnrelatedKindsFailsWithBothNames) {
    TFont font;
    TPen pen;
    try {
        font.Assign(&pen);
        FAIL() << "a pen was assigned to a font";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.Message, "Cannot assign a TPen to a TFont");
    }
}

// While ReadComponent runs its callback, the component holds csReading and csLoading, and only
// csReading is cleared when the callback ends. Loaded is called for each component in reading
// order when the reader is destroyed, which also clears csLoading.
TEST(Reading, ComponentsAreLoadingWhileReadAndLoadedInReadingOrder) {
    std::vector<std::string> log;
    auto root = CreateOwned<TRecorder>("root", &log);
    auto* child = Create<TRecorder>(root.get(), "child", &log);
    {
        TReader reader(root.get());
        reader.ReadComponent(root.get(), [&] {
            EXPECT_TRUE(root->GetComponentState().Contains(csLoading));
            EXPECT_TRUE(root->GetComponentState().Contains(csReading));
            // ReadString finds the property without regard to case, so caption sets Caption.
            reader.ReadComponent(child, [&] { reader.ReadString(child, "caption", "Hello"); });
        });
        EXPECT_FALSE(root->GetComponentState().Contains(csReading));
        EXPECT_TRUE(root->GetComponentState().Contains(csLoading));
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"root loaded", "child loaded"}));
    EXPECT_FALSE(child->GetComponentState().Contains(csLoading));
    EXPECT_EQ(child->Caption, "Hello");
}

TEST(Reading, HooksSeeEveryComponentAndMayChangeTexts) {
    std::vector<std::string> log;
    auto root = CreateOwned<TRecorder>("root", &log);
    std::vector<std::string> seen;
    TReader::THooks hooks;
    hooks.BeforeReadComponent = [&](TReader&, TComponent* c) { seen.push_back("before " + c->ClassName()); };
    hooks.AfterReadComponent = [&](TReader&, TComponent* c) { seen.push_back("after " + c->ClassName()); };
    hooks.ReadString = [&](TReader&, TPersistent*, const TPropInfo& prop, const std::string& value) {
        return prop.Name + "=" + value;
    };
    // SetHooks is static and applies to every reader, so the test puts back empty hooks afterwards
    // to keep other tests unaffected.
    TReader::SetHooks(hooks);
    {
        TReader reader(root.get());
        reader.ReadComponent(root.get(), [&] { reader.ReadString(root.get(), "Caption", "OK"); });
        // A property name the component does not publish raises EReadError.
        EXPECT_THROW(reader.ReadString(root.get(), "Missing", "x"), rtl::EReadError);
    }
    TReader::SetHooks({});
    // The value the ReadString hook returns is stored in place of the read text.
    EXPECT_EQ(root->Caption, "Caption=OK");
    EXPECT_EQ(seen, (std::vector<std::string>{"before TRecorder", "after TRecorder"}));
}

TEST(PropertyRegistry, FindsReadsAndWritesPublishedPropertiesByName) {
    std::vector<std::string> log;
    auto root = CreateOwned<TRecorder>("root", &log);
    // Property lookup ignores case; Hint is not among the published properties.
    ASSERT_TRUE(IsPublishedProp(root.get(), "caption"));
    EXPECT_FALSE(IsPublishedProp(root.get(), "Hint"));
    SetStrProp(root.get(), "Caption", "Title");
    EXPECT_EQ(GetStrProp(root.get(), "CAPTION"), "Title");
    // SetOrdProp with 1 sets the bool property to true. Reading it as a text raises
    // EPropertyConvertError, and an unknown name raises EPropertyError.
    SetOrdProp(root.get(), "Flag", 1);
    EXPECT_TRUE(root->Flag);
    EXPECT_THROW(GetStrProp(root.get(), "Flag"), EPropertyConvertError);
    EXPECT_THROW(GetStrProp(root.get(), "Nothing"), EPropertyError);

    // Font properties are found by their class and take a font by assignment.
    std::vector<std::string> fontProps;
    for (const TPropInfo* prop : GetPropList(root.get()))
        if (PropIsClass(*prop, typeid(TFont)))
            fontProps.push_back(prop->Name);
    EXPECT_EQ(fontProps, std::vector<std::string>{"Font"});
    TFont other;
    other.SetName("Tahoma");
    other.SetSize(10);
    // SetObjectProp goes through SetFont, so the recorder's own font takes the values, and
    // GetObjectProp still returns that same pointer.
    SetObjectProp(root.get(), "Font", &other);
    EXPECT_EQ(root->Font->GetName(), "Tahoma");
    EXPECT_EQ(root->Font->GetSize(), 10);
    EXPECT_EQ(GetObjectProp(root.get(), "Font"), root->Font.get());
}

} // namespace
