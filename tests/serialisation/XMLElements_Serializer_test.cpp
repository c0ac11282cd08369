// The element tree as a serializer: named values, objects, lists, repeated elements and text
// lists, and the schema values.
#include "XMLElementsTestSupport.h"

namespace gorvik {
namespace {

// ---- The element as a serializer --------------------------------------------------------------

TEST_F(XMLElementsTest, NamedValues) {
    auto root = TXMLElement::Create("r");
    root->WriteString("Name xsi:type=\"xsd:string\"", "abc");
    root->WriteString("Empty", "");
    // INT32_MIN and a zero date both count as null and add no element, so only Name and Empty
    // become children and the count below is 2. Empty is present because an empty string is still
    // a value.
    root->WriteInteger("Null", INT32_MIN);
    root->WriteDateTime("Date", 0);
    // The name _listitem_ writes into the element's own text instead of adding a child, which is
    // why GetText returns "own" and the child count stays 2.
    root->WriteString("_listitem_", "own");
    EXPECT_EQ(root->GetText(), "own");
    EXPECT_EQ(root->ChildCount(), 2) << "null values leave no element";
    EXPECT_TRUE(root->HasValue("Empty"));
    EXPECT_FALSE(root->HasValue("Null"));
    std::string text = "old";
    // A missing string is reset to empty, overwriting "old", while a missing integer below keeps
    // its earlier value 7.
    root->ReadString("Missing", text);
    EXPECT_EQ(text, "") << "a missing string reads as empty";
    int32_t number = 7;
    root->ReadInteger("Missing", number);
    EXPECT_EQ(number, 7) << "a missing typed value stays";
    // Reading _listitem_ takes the element's own text, the counterpart of the write above.
    root->ReadString("_listitem_", text);
    EXPECT_EQ(text, "own");
}

TEST_F(XMLElementsTest, ObjectsAndTypedObjects) {
    // Only X and Label are set. The expected text shows the other fields at their defaults: empty
    // Name, Y 0 and Visible false.
    auto point = Make<TTestLabelledPoint>();
    point->X = 4;
    point->Label = "L";
    auto root = TXMLElement::Create("r");
    root->WriteObject("Plain", point.get());
    // WriteTypedObject discards the type text given in the name ("whatever") and writes the
    // object's actual class as ns1:TestLabelledPoint. WriteObject above writes no type attribute
    // at all.
    root->WriteTypedObject("Typed xsi:type=\"whatever\"", point.get());
    // A null object writes nothing: no None element appears in the expected text.
    root->WriteObject("None", nullptr);
    EXPECT_EQ(TextOf(*root),
              Lines({"<r>", "    <Plain>", "        <Name />", "        <X>4</X>", "        <Y>0</Y>",
                     "        <Visible>false</Visible>", "        <Label>L</Label>", "    </Plain>",
                     "    <Typed xsi:type=\"ns1:TestLabelledPoint\">", "        <Name />", "        <X>4</X>",
                     "        <Y>0</Y>", "        <Visible>false</Visible>", "        <Label>L</Label>",
                     "    </Typed>", "</r>"}));

    auto back = Parse(TextOf(*root));
    // The xsi:type on Typed makes ReadNewObject create the derived TTestLabelledPoint even though
    // TTestPoint is the expected class, and Label is read back. The unique_ptr takes the returned
    // object.
    std::unique_ptr<TSerializable> created(back->ReadNewObject("Typed", &TTestPoint::ClassInfo));
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(created->ClassType(), &TTestLabelledPoint::ClassInfo);
    EXPECT_EQ(static_cast<TTestLabelledPoint*>(created.get())->Label, "L");
    std::unique_ptr<TSerializable> plain(back->ReadNewObject("Plain", &TTestPoint::ClassInfo));
    EXPECT_EQ(plain->ClassType(), &TTestPoint::ClassInfo) << "no type: the expected class";
    // With no such child a new object of the expected class is still returned, created but not
    // filled from any element.
    std::unique_ptr<TSerializable> missing(back->ReadNewObject("Missing", &TTestPoint::ClassInfo));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(static_cast<TTestPoint*>(missing.get())->Initialized) << "returned unread";
}

TEST_F(XMLElementsTest, ListsWrapTheirItems) {
    auto list = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    list->AddNew();
    list->AddNew();
    // Only the second item gets X 2, so the two written items can be told apart by X.
    static_cast<TTestPoint*>(list->GetItem(1))->X = 2;
    auto root = TXMLElement::Create("r");
    root->SetWriteTypeAttributes(true);
    // Although type attributes are switched on, the expected text carries no xsi:type on Records
    // or on its items. Each list item is wrapped in an item element inside Records.
    root->WriteList("Records xsi:type=\"TestPoint\"", list.get());
    auto empty = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    // An empty list still writes its wrapper, as a self-closing None, unlike the null object in
    // the previous test.
    root->WriteList("None xsi:type=\"TestPoint\"", empty.get());
    const std::string text = TextOf(*root);
    EXPECT_EQ(text,
              Lines({"<r>", "    <Records>", "        <item>", "            <Name />", "            <X>0</X>",
                     "            <Y>0</Y>", "            <Visible>false</Visible>", "        </item>",
                     "        <item>", "            <Name />", "            <X>2</X>", "            <Y>0</Y>",
                     "            <Visible>false</Visible>", "        </item>", "    </Records>",
                     "    <None />", "</r>"}));

    auto back = Parse(text);
    auto read = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    // The target already holds one item, so a count of 2 after reading shows that ReadList
    // replaces the items rather than appending.
    read->AddNew();
    back->ReadList("Records", read.get());
    ASSERT_EQ(read->GetCount(), 2) << "the list is cleared first";
    EXPECT_EQ(static_cast<TTestPoint*>(read->GetItem(1))->X, 2);
    // A missing wrapper leaves the list empty rather than untouched.
    back->ReadList("Missing", read.get());
    EXPECT_EQ(read->GetCount(), 0);
}

TEST_F(XMLElementsTest, ReadListTakesEveryChildOfTheWrapperSectionsIncluded) {
    auto tree = Parse(
        Lines({"<r>", "    <L>", "        <item><X>1</X></item>", "        <!-- c -->", "    </L>", "</r>"}));
    auto read = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    // The comment under L is taken as a second item. It has no X child, so that item keeps X at 0.
    tree->ReadList("L", read.get());
    ASSERT_EQ(read->GetCount(), 2);
    EXPECT_EQ(static_cast<TTestPoint*>(read->GetItem(0))->X, 1);
    EXPECT_EQ(static_cast<TTestPoint*>(read->GetItem(1))->X, 0);

    auto noClass = TSerializableList::Create(nullptr, true);
    // A list made without an item class cannot create items, and ReadList throws EListError.
    EXPECT_THROW(tree->ReadList("L", noClass.get()), rtl::EListError);
}

TEST_F(XMLElementsTest, RepeatedElements) {
    auto list = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    list->AddNew();
    // The list's class is TTestPoint but its second item is a TTestLabelledPoint, so the typed
    // write can show a class other than the list's.
    list->Add(NewSerializable<TTestLabelledPoint>());
    static_cast<TTestPoint*>(list->GetItem(0))->X = 1;
    static_cast<TTestPoint*>(list->GetItem(1))->X = 2;
    auto root = TXMLElement::Create("r");
    // WriteRepeated adds each item as a sibling P directly under root, with no wrapper.
    // WriteRepeatedTyped does the same for T, records each item's actual class in xsi:type and
    // marks the element typed.
    root->WriteRepeated("P", list.get());
    root->WriteRepeatedTyped("T", list.get());
    EXPECT_EQ(root->CountChildren("P"), 2);
    EXPECT_EQ(root->CountChildren("T"), 2);
    EXPECT_EQ(root->FindChild("T", 1)->GetAttributeValue("xsi:type"), "ns1:TestLabelledPoint");
    EXPECT_TRUE(root->FindChild("T", 1)->GetTyped());

    auto back = Parse(TextOf(*root));
    auto plain = TSerializableList::Create(&TTestPoint::ClassInfo, false);
    // P elements carry no type, so every item is created as the list's class TTestPoint, including
    // the one written from a TTestLabelledPoint.
    back->ReadRepeated("P", plain.get());
    ASSERT_EQ(plain->GetCount(), 2);
    EXPECT_EQ(plain->GetItem(1)->ClassType(), &TTestPoint::ClassInfo);
    EXPECT_EQ(static_cast<TTestPoint*>(plain->GetItem(1))->X, 2);
    auto typed = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    // ReadRepeatedTyped follows each element's xsi:type, so the classes come back as written:
    // TTestPoint, then TTestLabelledPoint.
    back->ReadRepeatedTyped("T", typed.get());
    ASSERT_EQ(typed->GetCount(), 2);
    EXPECT_EQ(typed->GetItem(0)->ClassType(), &TTestPoint::ClassInfo);
    EXPECT_EQ(typed->GetItem(1)->ClassType(), &TTestLabelledPoint::ClassInfo);
    // Reading into a list that already holds two items leaves it at two, so the old items are
    // dropped before the new ones are added.
    back->ReadRepeated("P", plain.get());
    EXPECT_EQ(plain->GetCount(), 2) << "items freed and read again";
    plain->ClearAndFree();
}

TEST_F(XMLElementsTest, RepeatedElementsAmongOthersKeepTheirOrder) {
    auto root = Parse("<r><S>a</S><n:S>b</n:S><T/><S>c</S></r>");
    TTextList texts;
    // S matches by local name, so n:S is collected too, in document order, while T is skipped.
    root->ReadStrings("S", texts);
    EXPECT_EQ(texts, (TTextList{"a", "b", "c"}));
    // A name with a prefix matches only elements with exactly that full name.
    root->ReadStrings("n:S", texts);
    EXPECT_EQ(texts, (TTextList{"b"}));
    // The three existing S elements, n:S included, take the first three values in place and keep
    // their positions around T. The fourth value is appended as a new S at the end.
    root->WriteStrings("S", {"x", "y", "z", "w"});
    EXPECT_EQ(TextOf(*root), Lines({"<r>", "    <S>x</S>", "    <n:S>y</n:S>", "    <T />", "    <S>z</S>",
                                    "    <S>w</S>", "</r>"}));
    EXPECT_EQ(root->CountChildren("S"), 4);
    // ChildrenNamed lists the same elements, in the same order, that FindChild reaches by index.
    EXPECT_EQ(root->ChildrenNamed("S")[3], root->FindChild("S", 3));
}

TEST_F(XMLElementsTest, TextLists) {
    auto root = TXMLElement::Create("r");
    // WriteStrings adds one S sibling per value, whereas WriteStringList wraps the values in L as
    // item children. The empty value becomes a self-closing item.
    root->WriteStrings("S", {"a", "b"});
    root->WriteStringList("L", {"x", "y", ""});
    EXPECT_EQ(TextOf(*root),
              Lines({"<r>", "    <S>a</S>", "    <S>b</S>", "    <L>", "        <item>x</item>",
                     "        <item>y</item>", "        <item />", "    </L>", "</r>"}));
    TTextList texts{"old"};
    // The list is replaced, not appended to, so "old" is gone.
    root->ReadStrings("S", texts);
    EXPECT_EQ(texts, (TTextList{"a", "b"}));
    root->ReadStringList("L", texts);
    EXPECT_EQ(texts, (TTextList{"x", "y", ""}));
    // A missing wrapper reads as an empty list.
    root->ReadStringList("Missing", texts);
    EXPECT_TRUE(texts.empty());
}

// ---- Schema values ----------------------------------------------------------------------------

TEST_F(XMLElementsTest, SchemaValues) {
    // With TSerializable as the expected class, the name schema resolves to TXMLVariantSchema.
    // With TTestPoint expected, the same name yields TTestPoint itself.
    EXPECT_EQ(FindSerializableClass("schema", &TSerializable::ClassInfo), &TXMLVariantSchema::ClassInfo);
    EXPECT_EQ(FindSerializableClass("schema", &TTestPoint::ClassInfo), &TTestPoint::ClassInfo);

    auto schema = TXMLVariantSchema::Create();
    // SetText takes XML text, and GetElement gives the parsed tree, so the child w can be read
    // from it.
    schema->SetText("<v a=\"1\"><w>2</w></v>");
    ASSERT_NE(schema->GetElement(), nullptr);
    EXPECT_EQ(schema->GetElement()->GetChildText("w"), "2");
    auto out = TXMLStringSerializer::Create();
    // Writing the schema emits its XML as elements, indented like any other tree, not as escaped
    // text.
    schema->WriteTo(*out);
    EXPECT_EQ(out->GetText(), Lines({"<v a=\"1\">", "    <w>2</w>", "</v>"}));

    auto tree = Parse(Lines({"<r>", "    <Value>", "        <x>1</x>", "    </Value>", "</r>"}));
    auto read = TXMLVariantSchema::Create();
    // ReadObject hands the whole Value element to the schema, so its text includes the Value tags
    // themselves.
    tree->ReadObject("Value", read.get());
    EXPECT_EQ(read->GetText(), Lines({"<Value>", "    <x>1</x>", "</Value>"}));

    auto broken = TXMLVariantSchema::Create();
    broken->SetText("<v>");
    // Unbalanced text is accepted by SetText and only fails, with EPortalServiceError, when
    // GetElement parses it.
    EXPECT_THROW(broken->GetElement(), EPortalServiceError);
}

} // namespace
} // namespace gorvik
