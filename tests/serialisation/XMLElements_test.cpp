// The element tree: structure and lookup, and writing it as text (against a plain writer and a
// plain tree edited alike on random trees).
#include "XMLElementsTestSupport.h"

#include <algorithm>
#include <random>

namespace gorvik {
namespace {

// ---- Structure and lookup ---------------------------------------------------------------------

TEST_F(XMLElementsTest, CreationSplitsTheNameFromItsTypeText) {
    // The text after the first space is parsed as attributes. The name keeps only Success,
    // xsi:type becomes an attribute, and the third argument becomes the element's text.
    auto root = TXMLElement::Create("Success xsi:type=\"xsd:boolean\"", nullptr, "true");
    EXPECT_EQ(root->GetName(), "Success");
    EXPECT_EQ(root->GetText(), "true");
    EXPECT_EQ(root->GetAttributeValue("xsi:type"), "xsd:boolean");
    // Attribute lookup is case sensitive, so the upper-case name finds nothing.
    EXPECT_EQ(root->FindAttribute("XSI:TYPE"), nullptr);
    // These are the defaults of a new element: XML formats on, no type stripping, no type
    // attributes written, and no children list until a child is added.
    EXPECT_TRUE(root->GetUseXMLFormats());
    EXPECT_FALSE(root->GetStripTypes());
    EXPECT_FALSE(root->GetWriteTypeAttributes());
    EXPECT_FALSE(root->HasChildrenList());
}

TEST_F(XMLElementsTest, ChildLookup) {
    auto root = TXMLElement::Create("r");
    // Both the prefixed and the plain item take part in name lookup. The comment added below
    // counts in ChildCount but is never matched by name.
    root->AddChild("ns1:item", "a");
    root->AddChild("item", "b");
    root->AddComment("note");
    root->AddChild("other", "c");
    root->AddChild("item", "d");
    // Each case gives a lookup name, its index among the matching children and the expected text.
    // A plain name matches local names, so item index 0 is ns1:item. A prefixed name must match in
    // full, matching is case sensitive, an empty name matches nothing, and type text after a space
    // is ignored.
    struct Case {
        const char* Name;
        int Index;
        const char* Text; // nullptr: none
    } cases[] = {
        {"item", 0, "a"},     {"item", 1, "b"},     {"item", 2, "d"},
        {"item", 3, nullptr}, {"ns1:item", 0, "a"}, {"ns1:item", 1, nullptr},
        {"Item", 0, nullptr}, {"", 0, nullptr},     {"item xsi:type=\"x\"", 1, "b"},
        {"other", 0, "c"},
    };
    for (const auto& c : cases) {
        const TXMLElement* found = root->FindChild(c.Name, c.Index);
        if (c.Text == nullptr)
            EXPECT_EQ(found, nullptr) << c.Name << " " << c.Index;
        else
            EXPECT_EQ(found ? found->GetText() : "(none)", c.Text) << c.Name << " " << c.Index;
    }
    EXPECT_EQ(root->CountChildren("item"), 3);
    EXPECT_EQ(root->CountChildren("ns1:item"), 1);
    // An empty name counts no children, consistent with FindChild.
    EXPECT_EQ(root->CountChildren(""), 0);
    EXPECT_EQ(root->ChildCount(), 5);
    EXPECT_EQ(root->GetChild(0)->LocalName(), "item");
    // Children point back to the element they were added to.
    EXPECT_EQ(root->GetChild(0)->GetParent(), root.get());
    // Indexes run from 0 to ChildCount-1. Index 5 is one past the end and throws EListError.
    EXPECT_THROW(root->GetChild(5), rtl::EListError);
    // GetChildText gives an empty string for a missing child instead of failing.
    EXPECT_EQ(root->GetChildText("missing"), "");
}

TEST_F(XMLElementsTest, ChildLookupMatchesAPlainSearchOnRandomNames) {
    // A fixed seed keeps the random names, and so any failure, the same on every run.
    std::mt19937 random(5);
    // The pieces include a lone colon and the empty string, so names can be empty, start or end
    // with a colon, or hold several colons.
    static const char* const kPieces[] = {"a", "b", ":", "ab", "x:a", ""};
    std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1), pieces(1, 3), children(0, 12);
    auto randomName = [&] {
        std::string name;
        for (size_t n = pieces(random); n > 0; --n)
            name += kPieces[piece(random)];
        return name;
    };
    for (int round = 0; round < 400; ++round) {
        auto root = TXMLElement::Create("r");
        for (size_t n = children(random); n > 0; --n)
            root->AddChild(randomName(), std::to_string(n));
        for (int lookup = 0; lookup < 10; ++lookup) {
            // Every fourth lookup adds type text, which the lookup must ignore.
            const std::string name = randomName() + (lookup % 4 == 0 ? " xsi:type=\"t\"" : "");
            // Only the part before the first space is a name. With no space, find gives npos and
            // substr keeps the whole string.
            const std::string cut = name.substr(0, name.find(' '));
            std::vector<const TXMLElement*> expected;
            // An empty name matches nothing, so the expected list stays empty.
            for (int i = 0; i < root->ChildCount() && !cut.empty(); ++i) {
                const TXMLElement* child = root->GetChild(i);
                // This is the rule under test: a name with a colon is compared with the whole
                // element name, otherwise with the local name. For example, lookup a finds both a
                // and x:a, while lookup x:a matches only children named exactly x:a.
                const bool whole = cut.find(':') != std::string::npos;
                if ((whole ? child->GetName() : child->LocalName()) == cut)
                    expected.push_back(child);
            }
            const std::vector<TXMLElement*> found = root->ChildrenNamed(name);
            ASSERT_EQ(std::vector<const TXMLElement*>(found.begin(), found.end()), expected) << name;
            // FindChild without an index gives the first match, or null when there is none.
            ASSERT_EQ(root->FindChild(name), expected.empty() ? nullptr : expected.front()) << name;
        }
    }
}

TEST_F(XMLElementsTest, SetChildTextSetsOrAppendsAndChildrenInheritTheTypeFlag) {
    auto root = TXMLElement::Create("r");
    root->SetWriteTypeAttributes(true);
    // The second call replaces the text of the child made by the first instead of adding another,
    // so one child remains.
    root->SetChildText("a", "1");
    root->SetChildText("a", "2");
    ASSERT_EQ(root->ChildCount(), 1);
    EXPECT_EQ(root->GetChildText("a"), "2");
    // The child was created after the parent's type flag was set and took the flag over.
    EXPECT_TRUE(root->GetChild(0)->GetWriteTypeAttributes());
    // Clear drops both the children list and the attribute list, returning them to the state of a
    // new element.
    root->Clear();
    EXPECT_FALSE(root->HasChildrenList());
    EXPECT_EQ(root->GetAttributes(), nullptr);
}

TEST_F(XMLElementsTest, AttributeTextParsing) {
    auto attributes = TXMLAttributes::Create();
    // Spaces split the pairs even inside quotes. d="x y" yields d with value "x, keeping the
    // unclosed quote, and y" as a name with no value. A bare name such as c gets an empty value,
    // and an unquoted value like b=2 is taken as it is.
    attributes->Parse("a=\"1\"  b=2 c d=\"x y\" e=\"\"");
    std::vector<std::pair<std::string, std::string>> got;
    for (int i = 0; i < attributes->GetCount(); ++i)
        got.emplace_back(attributes->GetItem(i).Name, attributes->GetItem(i).Value);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"a", "1"}, {"b", "2"}, {"c", ""}, {"d", "\"x"}, {"y\"", ""}, {"e", ""}}));
    // Parsing again replaces the earlier attributes, so only z remains.
    attributes->Parse("z=9");
    EXPECT_EQ(attributes->GetCount(), 1);
}

// ---- Writing ----------------------------------------------------------------------------------

TEST_F(XMLElementsTest, WriterForms) {
    auto root = TXMLElement::Create("root");
    // An empty element is written self-closing. In text, < and & are escaped but double quotes are
    // not, and each level indents four spaces.
    root->AddChild("empty", "");
    root->AddChild("text", "a<b & \"c\"");
    root->AddChild("n:prefixed", "v");
    TXMLElement* inner = root->AddChild("inner", "");
    inner->AddChild("leaf", "1");
    EXPECT_EQ(TextOf(*root), Lines({
                                 "<root>",
                                 "    <empty />",
                                 "    <text>a&lt;b &amp; \"c\"</text>",
                                 "    <n:prefixed>v</n:prefixed>",
                                 "    <inner>",
                                 "        <leaf>1</leaf>",
                                 "    </inner>",
                                 "</root>",
                             }));
    // The global indent level must be back at 0 once writing finishes, or a later write would
    // start indented.
    EXPECT_EQ(GetXMLIndentLevel(), 0);
}

TEST_F(XMLElementsTest, TypeAttributesAreWrittenOnlyWhenAsked) {
    auto root = TXMLElement::Create("r");
    // Each child's type text becomes an xsi:type attribute. By default, writing leaves it out but
    // keeps other attributes such as a="1".
    root->AddChild("GUID xsi:type=\"xsd:string\"", "a1");
    root->AddChild("Other a=\"1\" xsi:type=\"xsd:int\"", "5");
    EXPECT_EQ(TextOf(*root), Lines({"<r>", "    <GUID>a1</GUID>", "    <Other a=\"1\">5</Other>", "</r>"}));
    // Either the element's own type-attribute flag or its typed mark brings its xsi:type back into
    // the output.
    root->GetChild(0)->SetWriteTypeAttributes(true);
    root->GetChild(1)->SetTyped(true);
    EXPECT_EQ(TextOf(*root), Lines({"<r>", "    <GUID xsi:type=\"xsd:string\">a1</GUID>",
                                    "    <Other a=\"1\" xsi:type=\"xsd:int\">5</Other>", "</r>"}));
    auto out = TXMLStringSerializer::Create();
    // A serializer that strips types drops every attribute, not only xsi:type, so Other loses
    // a="1" too.
    out->SetStripTypes(true);
    root->WriteTo(*out);
    EXPECT_EQ(out->GetText(), Lines({"<r>", "    <GUID>a1</GUID>", "    <Other>5</Other>", "</r>"}));
}

TEST_F(XMLElementsTest, LongAttributesWrapOntoLinesOfTheirOwn) {
    auto root = TXMLElement::Create("outer");
    TXMLElement* element = root->AddChild("e", "");
    // Each attribute counts its name and value plus 4 for the space, the equals sign and the
    // quotes: 5+20+4, 6+20+4 and 5+20+4 make 88. That is above the 80 limit, so each attribute
    // after the first starts a new line, indented one level deeper than the element.
    element->SetAttributesText("first=\"aaaaaaaaaaaaaaaaaaaa\" second=\"bbbbbbbbbbbbbbbbbbbb\" "
                               "third=\"cccccccccccccccccccc\"");
    EXPECT_EQ(TextOf(*root), Lines({
                                 "<outer>",
                                 "    <e first=\"aaaaaaaaaaaaaaaaaaaa\"",
                                 "        second=\"bbbbbbbbbbbbbbbbbbbb\"",
                                 "        third=\"cccccccccccccccccccc\" />",
                                 "</outer>",
                             }));
}

TEST_F(XMLElementsTest, AttributeValuesAreEscapedAndReadBack) {
    auto root = TXMLElement::Create("r");
    root->SetAttributesText("a=x");
    // Add stores the raw value; escaping happens only on writing.
    root->GetAttributes()->Add("b", "1 < 2 & \"q\"");
    const std::string text = TextOf(*root);
    // In attribute values double quotes are escaped as &quot;, unlike in element text. An element
    // with no text and no children closes itself.
    EXPECT_EQ(text, "<r a=\"x\" b=\"1 &lt; 2 &amp; &quot;q&quot;\" />\r\n");
    auto back = Parse(text);
    // Parsing undoes the escapes and returns the value as it was added.
    EXPECT_EQ(back->GetAttributeValue("b"), "1 < 2 & \"q\"");
    EXPECT_EQ(back->GetAttributeValue("a"), "x");
}

// A plain writer for comparison: the tree's text put together piece by piece.
std::string ReferenceText(const TXMLElement& e, int level, bool stripTypes, bool typeAttributes) {
    // Double quotes are escaped only when quotes is true, which this writer passes only for
    // attribute values.
    auto escape = [](std::string_view text, bool quotes) {
        std::string out;
        for (char c : text) {
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else if (c == '"' && quotes)
                out += "&quot;";
            else
                out += c;
        }
        return out;
    };
    const std::string indent(static_cast<size_t>(level) * 4, ' ');
    std::string text = indent + "<" + e.GetName();
    const TXMLAttributes* attributes = e.GetAttributes();
    // Stripping types drops all attributes of the element, matching the serializer's behaviour in
    // the earlier test.
    if (attributes && !stripTypes) {
        // Type attributes are written if the caller asks, the element asks, or the element is
        // marked typed.
        const bool typed = typeAttributes || e.GetWriteTypeAttributes() || e.GetTyped();
        std::vector<int> written;
        size_t width = 0;
        for (int i = 0; i < attributes->GetCount(); ++i) {
            const TXMLAttribute& a = attributes->GetItem(i);
            // Any attribute whose name contains xsi:type is left out unless typed; all other
            // attributes are always written.
            if (typed || a.Name.find("xsi:type") == std::string::npos) {
                written.push_back(i);
                // Width is summed only over the written attributes. The 4 covers the space, the
                // equals sign and the two quotes.
                width += a.Name.size() + a.Value.size() + 4;
            }
        }
        for (int i : written) {
            const TXMLAttribute& a = attributes->GetItem(i);
            // Wrapping tests the attribute's index in the whole list, not its place among the
            // written ones. If attribute 0 is a skipped xsi:type, the first written attribute also
            // starts a new line when the width is over 80.
            text += (i > 0 && width > 80) ? "\r\n" + indent + "    " : " ";
            text += a.Name + "=\"" + escape(a.Value, true) + "\"";
        }
    }
    // A children list, even an empty one, forces the open-and-close form, with the text right
    // after the opening tag.
    if (e.HasChildrenList()) {
        text += ">" + escape(e.GetText(), false) + "\r\n";
        for (int i = 0; i < e.ChildCount(); ++i)
            text += ReferenceText(*e.GetChild(i), level + 1, stripTypes, typeAttributes);
        return text + indent + "</" + e.GetName() + ">\r\n";
    }
    // Without a children list, a non-empty text is written inline and an empty one gives a
    // self-closing tag.
    if (!e.GetText().empty())
        return text + ">" + escape(e.GetText(), false) + "</" + e.GetName() + ">\r\n";
    return text + " />\r\n";
}

std::string RandomText(std::mt19937& random, size_t longest) {
    // The alphabet mixes characters the writer must escape, quotes it leaves alone in text, and
    // non-ASCII bytes.
    static const std::string kAlphabet = "ab z&<>\"';\xC3\xA9";
    std::uniform_int_distribution<size_t> length(0, longest), pick(0, kAlphabet.size() - 1);
    std::string text;
    // The length may be 0, so empty texts are part of the test.
    for (size_t n = length(random); n > 0; --n)
        text += kAlphabet[pick(random)];
    return text;
}

void AddRandomChildren(TXMLElement& parent, std::mt19937& random, int depth) {
    static const char* const kNames[] = {"a", "Name", "n:prefixed", "BillingPostalCode", "x_1"};
    static const char* const kAttributeNames[] = {"xsi:type", "a", "long_attribute_name", "n:b"};
    // At depth 0, count only yields 0, which ends the recursion. coin gives the one-in-four
    // choices used below.
    std::uniform_int_distribution<int> count(0, depth > 0 ? 4 : 0), attributes(0, 4), coin(0, 3);
    for (int n = count(random); n > 0; --n) {
        // coin picks the name from the first four entries, and a quarter of the children get empty
        // text.
        TXMLElement* child = parent.AddChild(kNames[coin(random)], RandomText(random, coin(random) == 0 ? 0 : 12));
        child->SetTyped(coin(random) == 0);
        const int attributeCount = attributes(random);
        if (attributeCount > 0) {
            // Setting attribute text creates the attribute list, and Clear empties it so that only
            // the random attributes below remain. Attribute names may repeat.
            child->SetAttributesText("x=y");
            child->GetAttributes()->Clear();
            for (int i = 0; i < attributeCount; ++i)
                child->GetAttributes()->Add(kAttributeNames[coin(random)], RandomText(random, 30));
        }
        // One child in four gets children of its own, one level shallower.
        if (coin(random) == 0)
            AddRandomChildren(*child, random, depth - 1);
    }
}

TEST_F(XMLElementsTest, WriterMatchesAPlainWriterOnRandomTrees) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        auto root = TXMLElement::Create("root");
        // The reference reads each element's own type flag, so it is called with typeAttributes
        // false even in the rounds where the root asks for type attributes.
        root->SetWriteTypeAttributes(round % 3 == 0);
        AddRandomChildren(*root, random, 3);
        // Each tree is written both with and without type stripping and compared with the
        // reference text.
        for (const bool strip : {false, true}) {
            auto out = TXMLStringSerializer::Create();
            out->SetStripTypes(strip);
            root->WriteTo(*out);
            ASSERT_EQ(out->GetText(), ReferenceText(*root, 0, strip, false)) << "round " << round;
        }
        // Written again after some elements change their type choice or their attributes: what a
        // list wrote before must not stand for what it holds now.
        std::vector<TXMLElement*> elements;
        // The lambda takes itself as a parameter in order to recurse, and it collects the elements
        // in preorder.
        auto collect = [&](auto& self, TXMLElement& e) -> void {
            elements.push_back(&e);
            for (int i = 0; i < e.ChildCount(); ++i)
                self(self, *e.GetChild(i));
        };
        collect(collect, *root);
        std::uniform_int_distribution<int> change(0, 3);
        for (TXMLElement* e : elements) {
            if (change(random) == 0)
                e->SetTyped(!e->GetTyped());
            // An added xsi:type or an emptied attribute list changes what must be written. An
            // emptied list is still present, and the reference writes nothing for it.
            if (e->GetAttributes() && change(random) == 0)
                e->GetAttributes()->Add("xsi:type", RandomText(random, 6));
            if (e->GetAttributes() && change(random) == 0)
                e->GetAttributes()->Clear();
        }
        auto out = TXMLStringSerializer::Create();
        root->WriteTo(*out);
        ASSERT_EQ(out->GetText(), ReferenceText(*root, 0, false, false)) << "round " << round << ", changed";
    }
}

// A tree as plain nested values, edited alongside an element tree: the elements a tree adds share
// storage that is handed out again as they go, so a slot given to two elements shows as a
// difference.
struct TPlainNode {
    // Name is empty for CDATA sections, which Section marks.
    std::string Name;
    std::string Text;
    bool Section = false;
    std::vector<TPlainNode> Children;
};

// ASSERT failures return only from this function, so callers check HasFatalFailure. The where
// argument grows by one child index per level, as in round 3 step 7/0/2.
void ExpectSameTree(const TXMLElement& element, const TPlainNode& node, const std::string& where) {
    ASSERT_EQ(element.GetName(), node.Name) << where;
    ASSERT_EQ(element.GetText(), node.Text) << where;
    // A node is a section exactly when the element's class is TXMLCDataSection.
    ASSERT_EQ(element.ClassType() == &TXMLCDataSection::ClassInfo, node.Section) << where;
    ASSERT_EQ(element.ChildCount(), static_cast<int>(node.Children.size())) << where;
    for (int i = 0; i < element.ChildCount(); ++i)
        ExpectSameTree(*element.GetChild(i), node.Children[static_cast<size_t>(i)], where + "/" + std::to_string(i));
}

// Pairs are made in preorder, pairing element and node at the same path, which holds only while
// both trees have the same shape.
void CollectPairs(TXMLElement& element, TPlainNode& node, std::vector<std::pair<TXMLElement*, TPlainNode*>>& pairs) {
    pairs.emplace_back(&element, &node);
    for (int i = 0; i < element.ChildCount(); ++i)
        CollectPairs(*element.GetChild(i), node.Children[static_cast<size_t>(i)], pairs);
}

TEST_F(XMLElementsTest, EditedTreesMatchPlainTreesEditedAlike) {
    // "Name" and "Nine" share their length and their ends.
    static const char* const kNames[] = {"a", "Name", "Nine", "BillingPostalCode", "ShippingInstallationDisks"};
    std::mt19937 random(17);
    std::uniform_int_distribution<int> operation(0, 12), name(0, 4);
    for (int round = 0; round < 40; ++round) {
        auto root = TXMLElement::Create("root");
        TPlainNode plain{"root", "", false, {}};
        for (int step = 0; step < 200; ++step) {
            std::vector<std::pair<TXMLElement*, TPlainNode*>> pairs;
            // Pairs are collected afresh each step, since the plain edits can move child vectors
            // and leave older node pointers dangling.
            CollectPairs(*root, plain, pairs);
            // Any element, root included, is picked with equal chance.
            auto& [element, node] = pairs[std::uniform_int_distribution<size_t>(0, pairs.size() - 1)(random)];
            const std::string childName = kNames[name(random)];
            const std::string text = RandomText(random, 20);
            switch (operation(random)) {
            case 0: // a whole subtree goes, and its storage with it
                // Only the children go on the plain side, so the comparison also requires Clear to
                // leave the element's name and text unchanged.
                element->Clear();
                node->Children.clear();
                break;
            case 1:
                // A section is added as a child with an empty name and the given text.
                element->AddCDataSection(text);
                node->Children.push_back({"", text, true, {}});
                break;
            case 2: {
                // The plain side updates the first child with that exact name, or appends one if
                // none exists; SetChildText must do the same.
                element->SetChildText(childName, text);
                auto same = std::find_if(node->Children.begin(), node->Children.end(),
                                         [&](const TPlainNode& c) { return c.Name == childName; });
                if (same != node->Children.end())
                    same->Text = text;
                else
                    node->Children.push_back({childName, text, false, {}});
                break;
            }
            case 4: // texts are kept in the tree's storage: longer ones need new room
                // Every fiftieth step adds 20000 characters to force a large growth.
                element->SetText(text + text + (step % 50 == 0 ? std::string(20000, 'L') : std::string()));
                node->Text = text + text + (step % 50 == 0 ? std::string(20000, 'L') : std::string());
                break;
            case 5: { // a text set from a part of itself
                const size_t from = std::min(node->Text.size(), text.size());
                // The new text is a suffix of the element's own current text, and from is capped
                // at its length. With text abcd and a 2-character random text, the result is cd.
                element->SetText(element->GetText().substr(from));
                node->Text = node->Text.substr(from);
                break;
            }
            case 6:
                // _listitem_ sets the element's own text, as in the serializer tests.
                element->WriteString("_listitem_", text);
                node->Text = text;
                break;
            case 3: {
                const TTextList texts{text, childName, ""};
                // WriteStringList rewrites an existing wrapper's items, or adds a new wrapper with
                // empty text. An existing wrapper keeps its own text, as it does on the plain
                // side.
                element->WriteStringList(childName, texts);
                auto same = std::find_if(node->Children.begin(), node->Children.end(),
                                         [&](const TPlainNode& c) { return c.Name == childName; });
                if (same == node->Children.end()) {
                    node->Children.push_back({childName, "", false, {}});
                    same = node->Children.end() - 1;
                }
                same->Children.clear();
                for (const std::string& t : texts)
                    same->Children.push_back({"item", t, false, {}});
                break;
            }
            // Operations 7 to 12 all add a child, so about half of the steps grow the tree.
            default:
                element->AddChild(childName, text);
                node->Children.push_back({childName, text, false, {}});
            }
            ExpectSameTree(*root, plain, "round " + std::to_string(round) + " step " + std::to_string(step));
            // A fatal failure in ExpectSameTree ends the test here, instead of going on editing
            // trees that already differ.
            if (HasFatalFailure())
                return;
        }
    }
}

// A tree goes with its storage, its elements not taken apart one by one; those with a destroy
// handler, and the sections, are still destroyed as such.
TEST_F(XMLElementsTest, ATreeThatGoesRunsTheDestroyHandlersInIt) {
    std::vector<std::string> destroyed;
    // The handler receives the object as a TSerializable and records name=text; the CDATA section
    // has an empty name.
    auto note = [&](TSerializable* object) {
        const auto& element = static_cast<const TXMLElement&>(*object);
        destroyed.push_back(element.GetName() + "=" + std::string(element.GetText()));
    };
    {
        auto root = Parse(Lines({"<r>", "    <a>", "        <b>1</b>", "        <c>2</c>", "    </a>", "    <d>3</d>",
                                 "    <![CDATA[", "    x", "    ]]>", "</r>"}));
        root->FindChild("a")->FindChild("c")->OnDestroy = note;
        root->FindChild("d")->OnDestroy = note;
        // Child 2 of r is the CDATA section.
        root->GetChild(2)->OnDestroy = note;
        root->AddChild("e", "4")->OnDestroy = note;
    }
    // Handlers run in tree order: c, then d, then the section, then the element added after
    // parsing. The section's text keeps its line end but not the indentation it was written with.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"c=2", "d=3", "=x\r\n", "e=4"}));
}

TEST_F(XMLElementsTest, SectionsWriteAndReadBack) {
    auto root = TXMLElement::Create("r");
    // The CDATA text contains markup, which is written raw inside the section.
    root->AddCDataSection("line one\r\n\r\n  indented <raw>");
    root->AddComment("a note\r\n\r\nsecond");
    const std::string text = TextOf(*root);
    // Section lines take the element's indentation. An empty line stays empty inside CDATA but
    // gets the indent inside a comment.
    EXPECT_EQ(text, Lines({"<r>", "    <![CDATA[", "    line one", "", "      indented <raw>", "    ]]>",
                           "    <!--", "    a note", "    ", "    second", "    -->", "</r>"}));
    auto back = Parse(text);
    ASSERT_EQ(back->ChildCount(), 2);
    EXPECT_EQ(back->GetChild(0)->ClassType(), &TXMLCDataSection::ClassInfo);
    // Reading strips the added indentation and ends the text with a line break, even though none
    // was given.
    EXPECT_EQ(back->GetChild(0)->GetText(), "line one\r\n\r\n  indented <raw>\r\n");
    EXPECT_EQ(back->GetChild(1)->ClassType(), &TXmlCommentSection::ClassInfo);
    EXPECT_EQ(back->GetChild(1)->GetText(), "a note\r\n\r\nsecond\r\n");
    // Writing the read tree again gives exactly the first text.
    EXPECT_EQ(TextOf(*back), text);
}

} // namespace
} // namespace gorvik
