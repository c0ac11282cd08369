#include "serialisation/XMLElements.h"

#include "common/SerialisationTestClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace gorvik {
namespace {

using test::Make;
using test::TTestLabelledPoint;
using test::TTestPoint;

// Writes an element tree as XML text.
std::string TextOf(TXMLElement& element) {
    auto out = TXMLStringSerializer::Create();
    element.WriteTo(*out);
    out->Flush();
    return std::string(out->GetText());
}

// Parses XML text into a new element tree.
std::unique_ptr<TXMLElement> Parse(const std::string& text) {
    auto element = TXMLElement::Create();
    auto in = TXMLStringSerializer::Create(text);
    element->ReadFrom(*in);
    return element;
}

std::string ParseError(const std::string& text) {
    try {
        Parse(text);
    } catch (const EPortalServiceError& e) {
        return e.Message;
    }
    return "(no error)";
}

std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

class XMLElementsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeSystemSerialiser();
        InitializeXMLElements();
        RegisterSerializableClass("TestPoint", &TTestPoint::ClassInfo);
        RegisterSerializableClass("TestLabelledPoint", &TTestLabelledPoint::ClassInfo);
    }
    void TearDown() override {
        FinalizeXMLElements();
        FinalizeSystemSerialiser();
    }
};

// ---- Structure and lookup ---------------------------------------------------------------------

TEST_F(XMLElementsTest, CreationSplitsTheNameFromItsTypeText) {
    auto root = TXMLElement::Create("Success xsi:type=\"xsd:boolean\"", nullptr, "true");
    EXPECT_EQ(root->GetName(), "Success");
    EXPECT_EQ(root->GetText(), "true");
    EXPECT_EQ(root->GetAttributeValue("xsi:type"), "xsd:boolean");
    EXPECT_EQ(root->FindAttribute("XSI:TYPE"), nullptr);
    EXPECT_TRUE(root->GetUseXMLFormats());
    EXPECT_FALSE(root->GetStripTypes());
    EXPECT_FALSE(root->GetWriteTypeAttributes());
    EXPECT_FALSE(root->HasChildrenList());
}

TEST_F(XMLElementsTest, ChildLookup) {
    auto root = TXMLElement::Create("r");
    root->AddChild("ns1:item", "a");
    root->AddChild("item", "b");
    root->AddComment("note");
    root->AddChild("other", "c");
    root->AddChild("item", "d");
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
    EXPECT_EQ(root->CountChildren(""), 0);
    EXPECT_EQ(root->ChildCount(), 5);
    EXPECT_EQ(root->GetChild(0)->LocalName(), "item");
    EXPECT_EQ(root->GetChild(0)->GetParent(), root.get());
    EXPECT_THROW(root->GetChild(5), rtl::EListError);
    EXPECT_EQ(root->GetChildText("missing"), "");
}

TEST_F(XMLElementsTest, ChildLookupMatchesAPlainSearchOnRandomNames) {
    std::mt19937 random(5);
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
            const std::string name = randomName() + (lookup % 4 == 0 ? " xsi:type=\"t\"" : "");
            const std::string cut = name.substr(0, name.find(' '));
            std::vector<const TXMLElement*> expected;
            for (int i = 0; i < root->ChildCount() && !cut.empty(); ++i) {
                const TXMLElement* child = root->GetChild(i);
                const bool whole = cut.find(':') != std::string::npos;
                if ((whole ? child->GetName() : child->LocalName()) == cut)
                    expected.push_back(child);
            }
            const std::vector<TXMLElement*> found = root->ChildrenNamed(name);
            ASSERT_EQ(std::vector<const TXMLElement*>(found.begin(), found.end()), expected) << name;
            ASSERT_EQ(root->FindChild(name), expected.empty() ? nullptr : expected.front()) << name;
        }
    }
}

TEST_F(XMLElementsTest, SetChildTextSetsOrAppendsAndChildrenInheritTheTypeFlag) {
    auto root = TXMLElement::Create("r");
    root->SetWriteTypeAttributes(true);
    root->SetChildText("a", "1");
    root->SetChildText("a", "2");
    ASSERT_EQ(root->ChildCount(), 1);
    EXPECT_EQ(root->GetChildText("a"), "2");
    EXPECT_TRUE(root->GetChild(0)->GetWriteTypeAttributes());
    root->Clear();
    EXPECT_FALSE(root->HasChildrenList());
    EXPECT_EQ(root->GetAttributes(), nullptr);
}

TEST_F(XMLElementsTest, AttributeTextParsing) {
    auto attributes = TXMLAttributes::Create();
    attributes->Parse("a=\"1\"  b=2 c d=\"x y\" e=\"\"");
    std::vector<std::pair<std::string, std::string>> got;
    for (int i = 0; i < attributes->GetCount(); ++i)
        got.emplace_back(attributes->GetItem(i).Name, attributes->GetItem(i).Value);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"a", "1"}, {"b", "2"}, {"c", ""}, {"d", "\"x"}, {"y\"", ""}, {"e", ""}}));
    attributes->Parse("z=9");
    EXPECT_EQ(attributes->GetCount(), 1);
}

// ---- Writing ----------------------------------------------------------------------------------

TEST_F(XMLElementsTest, WriterForms) {
    auto root = TXMLElement::Create("root");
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
    EXPECT_EQ(GetXMLIndentLevel(), 0);
}

TEST_F(XMLElementsTest, TypeAttributesAreWrittenOnlyWhenAsked) {
    auto root = TXMLElement::Create("r");
    root->AddChild("GUID xsi:type=\"xsd:string\"", "a1");
    root->AddChild("Other a=\"1\" xsi:type=\"xsd:int\"", "5");
    EXPECT_EQ(TextOf(*root), Lines({"<r>", "    <GUID>a1</GUID>", "    <Other a=\"1\">5</Other>", "</r>"}));
    root->GetChild(0)->SetWriteTypeAttributes(true);
    root->GetChild(1)->SetTyped(true);
    EXPECT_EQ(TextOf(*root), Lines({"<r>", "    <GUID xsi:type=\"xsd:string\">a1</GUID>",
                                    "    <Other a=\"1\" xsi:type=\"xsd:int\">5</Other>", "</r>"}));
    auto out = TXMLStringSerializer::Create();
    out->SetStripTypes(true);
    root->WriteTo(*out);
    EXPECT_EQ(out->GetText(), Lines({"<r>", "    <GUID>a1</GUID>", "    <Other>5</Other>", "</r>"}));
}

TEST_F(XMLElementsTest, LongAttributesWrapOntoLinesOfTheirOwn) {
    auto root = TXMLElement::Create("outer");
    TXMLElement* element = root->AddChild("e", "");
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
    root->GetAttributes()->Add("b", "1 < 2 & \"q\"");
    const std::string text = TextOf(*root);
    EXPECT_EQ(text, "<r a=\"x\" b=\"1 &lt; 2 &amp; &quot;q&quot;\" />\r\n");
    auto back = Parse(text);
    EXPECT_EQ(back->GetAttributeValue("b"), "1 < 2 & \"q\"");
    EXPECT_EQ(back->GetAttributeValue("a"), "x");
}

// A plain writer for comparison: the tree's text put together piece by piece.
std::string ReferenceText(const TXMLElement& e, int level, bool stripTypes, bool typeAttributes) {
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
    if (attributes && !stripTypes) {
        const bool typed = typeAttributes || e.GetWriteTypeAttributes() || e.GetTyped();
        std::vector<int> written;
        size_t width = 0;
        for (int i = 0; i < attributes->GetCount(); ++i) {
            const TXMLAttribute& a = attributes->GetItem(i);
            if (typed || a.Name.find("xsi:type") == std::string::npos) {
                written.push_back(i);
                width += a.Name.size() + a.Value.size() + 4;
            }
        }
        for (int i : written) {
            const TXMLAttribute& a = attributes->GetItem(i);
            text += (i > 0 && width > 80) ? "\r\n" + indent + "    " : " ";
            text += a.Name + "=\"" + escape(a.Value, true) + "\"";
        }
    }
    if (e.HasChildrenList()) {
        text += ">" + escape(e.GetText(), false) + "\r\n";
        for (int i = 0; i < e.ChildCount(); ++i)
            text += ReferenceText(*e.GetChild(i), level + 1, stripTypes, typeAttributes);
        return text + indent + "</" + e.GetName() + ">\r\n";
    }
    if (!e.GetText().empty())
        return text + ">" + escape(e.GetText(), false) + "</" + e.GetName() + ">\r\n";
    return text + " />\r\n";
}

std::string RandomText(std::mt19937& random, size_t longest) {
    static const std::string kAlphabet = "ab z&<>\"';\xC3\xA9";
    std::uniform_int_distribution<size_t> length(0, longest), pick(0, kAlphabet.size() - 1);
    std::string text;
    for (size_t n = length(random); n > 0; --n)
        text += kAlphabet[pick(random)];
    return text;
}

void AddRandomChildren(TXMLElement& parent, std::mt19937& random, int depth) {
    static const char* const kNames[] = {"a", "Name", "n:prefixed", "BillingPostalCode", "x_1"};
    static const char* const kAttributeNames[] = {"xsi:type", "a", "long_attribute_name", "n:b"};
    std::uniform_int_distribution<int> count(0, depth > 0 ? 4 : 0), attributes(0, 4), coin(0, 3);
    for (int n = count(random); n > 0; --n) {
        TXMLElement* child = parent.AddChild(kNames[coin(random)], RandomText(random, coin(random) == 0 ? 0 : 12));
        child->SetTyped(coin(random) == 0);
        const int attributeCount = attributes(random);
        if (attributeCount > 0) {
            child->SetAttributesText("x=y");
            child->GetAttributes()->Clear();
            for (int i = 0; i < attributeCount; ++i)
                child->GetAttributes()->Add(kAttributeNames[coin(random)], RandomText(random, 30));
        }
        if (coin(random) == 0)
            AddRandomChildren(*child, random, depth - 1);
    }
}

TEST_F(XMLElementsTest, WriterMatchesAPlainWriterOnRandomTrees) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        auto root = TXMLElement::Create("root");
        root->SetWriteTypeAttributes(round % 3 == 0);
        AddRandomChildren(*root, random, 3);
        for (const bool strip : {false, true}) {
            auto out = TXMLStringSerializer::Create();
            out->SetStripTypes(strip);
            root->WriteTo(*out);
            ASSERT_EQ(out->GetText(), ReferenceText(*root, 0, strip, false)) << "round " << round;
        }
        // Written again after some elements change their type choice or their attributes: what a
        // list wrote before must not stand for what it holds now.
        std::vector<TXMLElement*> elements;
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
    std::string Name;
    std::string Text;
    bool Section = false;
    std::vector<TPlainNode> Children;
};

void ExpectSameTree(const TXMLElement& element, const TPlainNode& node, const std::string& where) {
    ASSERT_EQ(element.GetName(), node.Name) << where;
    ASSERT_EQ(element.GetText(), node.Text) << where;
    ASSERT_EQ(element.ClassType() == &TXMLCDataSection::ClassInfo, node.Section) << where;
    ASSERT_EQ(element.ChildCount(), static_cast<int>(node.Children.size())) << where;
    for (int i = 0; i < element.ChildCount(); ++i)
        ExpectSameTree(*element.GetChild(i), node.Children[static_cast<size_t>(i)], where + "/" + std::to_string(i));
}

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
            CollectPairs(*root, plain, pairs);
            auto& [element, node] = pairs[std::uniform_int_distribution<size_t>(0, pairs.size() - 1)(random)];
            const std::string childName = kNames[name(random)];
            const std::string text = RandomText(random, 20);
            switch (operation(random)) {
            case 0: // a whole subtree goes, and its storage with it
                element->Clear();
                node->Children.clear();
                break;
            case 1:
                element->AddCDataSection(text);
                node->Children.push_back({"", text, true, {}});
                break;
            case 2: {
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
                element->SetText(text + text + (step % 50 == 0 ? std::string(20000, 'L') : std::string()));
                node->Text = text + text + (step % 50 == 0 ? std::string(20000, 'L') : std::string());
                break;
            case 5: { // a text set from a part of itself
                const size_t from = std::min(node->Text.size(), text.size());
                element->SetText(element->GetText().substr(from));
                node->Text = node->Text.substr(from);
                break;
            }
            case 6:
                element->WriteString("_listitem_", text);
                node->Text = text;
                break;
            case 3: {
                const TTextList texts{text, childName, ""};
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
            default:
                element->AddChild(childName, text);
                node->Children.push_back({childName, text, false, {}});
            }
            ExpectSameTree(*root, plain, "round " + std::to_string(round) + " step " + std::to_string(step));
            if (HasFatalFailure())
                return;
        }
    }
}

// A tree goes with its storage, its elements not taken apart one by one; those with a destroy
// handler, and the sections, are still destroyed as such.
TEST_F(XMLElementsTest, ATreeThatGoesRunsTheDestroyHandlersInIt) {
    std::vector<std::string> destroyed;
    auto note = [&](TSerializable* object) {
        const auto& element = static_cast<const TXMLElement&>(*object);
        destroyed.push_back(element.GetName() + "=" + std::string(element.GetText()));
    };
    {
        auto root = Parse(Lines({"<r>", "    <a>", "        <b>1</b>", "        <c>2</c>", "    </a>", "    <d>3</d>",
                                 "    <![CDATA[", "    x", "    ]]>", "</r>"}));
        root->FindChild("a")->FindChild("c")->OnDestroy = note;
        root->FindChild("d")->OnDestroy = note;
        root->GetChild(2)->OnDestroy = note;
        root->AddChild("e", "4")->OnDestroy = note;
    }
    EXPECT_EQ(destroyed, (std::vector<std::string>{"c=2", "d=3", "=x\r\n", "e=4"}));
}

TEST_F(XMLElementsTest, SectionsWriteAndReadBack) {
    auto root = TXMLElement::Create("r");
    root->AddCDataSection("line one\r\n\r\n  indented <raw>");
    root->AddComment("a note\r\n\r\nsecond");
    const std::string text = TextOf(*root);
    EXPECT_EQ(text, Lines({"<r>", "    <![CDATA[", "    line one", "", "      indented <raw>", "    ]]>",
                           "    <!--", "    a note", "    ", "    second", "    -->", "</r>"}));
    auto back = Parse(text);
    ASSERT_EQ(back->ChildCount(), 2);
    EXPECT_EQ(back->GetChild(0)->ClassType(), &TXMLCDataSection::ClassInfo);
    EXPECT_EQ(back->GetChild(0)->GetText(), "line one\r\n\r\n  indented <raw>\r\n");
    EXPECT_EQ(back->GetChild(1)->ClassType(), &TXmlCommentSection::ClassInfo);
    EXPECT_EQ(back->GetChild(1)->GetText(), "a note\r\n\r\nsecond\r\n");
    EXPECT_EQ(TextOf(*back), text);
}

// ---- Parsing ----------------------------------------------------------------------------------

TEST_F(XMLElementsTest, ParsingCases) {
    auto tree =
        Parse("<?xml version=\"1.0\"?>\r\n<a x=\"1\" y='2'>\r\n  <b>t &amp; &#65;</b>\r\n  <c/>\r\n</a>");
    EXPECT_EQ(tree->GetName(), "a");
    EXPECT_EQ(tree->GetAttributeValue("x"), "1");
    EXPECT_EQ(tree->GetAttributeValue("y"), "2");
    EXPECT_EQ(tree->GetChildText("b"), "t & &#65;");
    ASSERT_NE(tree->FindChild("c"), nullptr);
    EXPECT_FALSE(tree->FindChild("c")->HasChildrenList());
    EXPECT_EQ(tree->GetText(), "") << "whitespace before a child is dropped";
}

// A reader that hands out the tokens of a text serializer one copy at a time, through the plain
// token calls: the tree parses from it without any of the text serializer's shortcuts.
class TPlainTokenReader : public TSerializer {
public:
    explicit TPlainTokenReader(std::string text) : FText(TXMLStringSerializer::Create(std::move(text))) {}
    void ReadToken(std::string& token) override { FText->ReadToken(token); }
    void PeekToken(std::string& token) override { FText->PeekToken(token); }
    void Error(std::string_view message) override { FText->Error(message); }
    TXMLStringSerializer& Text() { return *FText; }

private:
    std::unique_ptr<TXMLStringSerializer> FText;
};

// The parsed tree as text of its own, every attribute and every text included.
std::string Dump(const TXMLElement& e) {
    std::string out = "[" + e.GetName() + "|" + std::string(e.GetText()) + "|";
    if (const TXMLAttributes* attributes = e.GetAttributes())
        for (int i = 0; i < attributes->GetCount(); ++i)
            out += attributes->GetItem(i).Name + "=" + attributes->GetItem(i).Value + ";";
    for (int i = 0; i < e.ChildCount(); ++i)
        out += Dump(*e.GetChild(i));
    return out + "]";
}

std::string ParsedOrError(TSerializer& reader) {
    try {
        auto tree = TXMLElement::Create();
        tree->ReadFrom(reader);
        return Dump(*tree);
    } catch (const EPortalServiceError& e) {
        return "error: " + e.Message;
    }
}

// Random documents whose elements repeat a few attribute texts, alone, followed by more
// attributes, spread over lines, quoted either way, broken, or alike up to a byte.
std::string RandomDocument(std::mt19937& random) {
    static const char* const kAttributes[] = {
        " xsi:type=\"xsd:string\"", " xsi:type=\"xsd:int\"", " a='1' b=\"2\"", " a='1' b=\"2\" c=\"3\"",
        " v=\"x>y\"", "  a='1'   b=\"2\"  ", " a=\"1\"\r\n    b=\"2\"", " a=\"&lt;&amp;\"", " a=\"1", " a=1",
        " a", "", "", " xsi:type=\"xsd:string\" extra=\"e\"", " a='1' b=\"2\"/", " z=\"\" ",
        // Texts that end like a known one but differ before, or differ from one only at its end.
        " xsi:type=\"xsd:ing\"", " xsi:type=\"xsd:inu\"", " a='1' b=\"3\"", " a='2' b=\"2\""};
    // "Names" starts as "Name" does: a name is not read as the one before it when only that starts it.
    static const char* const kNames[] = {"Name", "item", "n:x", "Records", "Names"};
    static const char* const kEnds[] = {"</@>", "</@>", "</@>", "</@ >", "</ @>", "</@x>", "</@\r\n>", "</@", "</item>"};
    std::uniform_int_distribution<size_t> attribute(0, std::size(kAttributes) - 1), name(0, std::size(kNames) - 1);
    // Contents of an element whose end tag may stand on its line.
    static const char* const kContents[] = {"text &amp; more", "", "   ", " a > b &lt; ", "\t", "x<!--c-->y",
                                            "x<![CDATA[y]]>", "x<n:x>y</n:x>", "t\x1Au", "two\r\nlines"};
    std::uniform_int_distribution<size_t> end(0, std::size(kEnds) - 1), content(0, std::size(kContents) - 1);
    std::uniform_int_distribution<int> coin(0, 3), count(0, 6);
    auto endTag = [&](const std::string& tag) {
        std::string text = kEnds[end(random)];
        return text.replace(text.find('@') == std::string::npos ? text.size() : text.find('@'),
                            text.find('@') == std::string::npos ? 0 : 1, tag);
    };
    std::string text = "<root>\r\n";
    for (int n = count(random) + 2; n > 0; --n) {
        const std::string tag = kNames[name(random)];
        text += "    <" + tag + kAttributes[attribute(random)];
        switch (coin(random)) {
        case 0:
            text += coin(random) == 0 ? " />\r\n" : "/>\r\n";
            break;
        case 1:
            text += ">\r\n        <" + tag + kAttributes[attribute(random)] + ">v" + endTag(tag) + "\r\n    " +
                    endTag(tag) + "\r\n";
            break;
        default:
            text += ">" + std::string(kContents[content(random)]) + endTag(tag) + "\r\n";
        }
    }
    return text + "</root>\r\n";
}

TEST_F(XMLElementsTest, ParsingMatchesPlainTokenReadingOnRandomDocuments) {
    std::mt19937 random(3);
    for (int round = 0; round < 1500; ++round) {
        const std::string text = RandomDocument(random);
        auto fast = TXMLStringSerializer::Create(text);
        TConstructed<TPlainTokenReader> plain(text);
        ASSERT_EQ(ParsedOrError(*fast), ParsedOrError(plain)) << text;
    }
}

// Random documents as the writer makes them and as hands change them: line ends of every kind,
// texts over lines, with entities or blanks alone, attributes quoted either way or over lines,
// sections, instructions, the end of input in a text, end tags read differently by the tokens,
// and text or a second document after the root.
class TDocumentMaker {
public:
    explicit TDocumentMaker(std::mt19937& random) : FRandom(random) {}

    std::string Document() {
        std::string text = Pick({"", "", "", "<?xml version=\"1.0\"?>\r\n", "  \r\n"});
        text += "<root" + Attributes() + ">" + LineEnd();
        Content(text, 1);
        text += LineEnd() + Pick({"", "", "  ", "\t", "x"});
        text += Rarely() ? Pick({"</root >", "</roo>", "</root"}) : std::string("</root>");
        text += Pick({"", "\r\n", "\r\n", "\n\n", " tail\r\n", "\r\n<second a=\"1\">\r\n  <x>2</x>\r\n</second>\r\n",
                      "<second/>"});
        return text;
    }

private:
    std::string Pick(std::initializer_list<const char*> choices) {
        std::uniform_int_distribution<size_t> pick(0, choices.size() - 1);
        return *(choices.begin() + pick(FRandom));
    }
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRandom); }
    bool Rarely() { return Below(12) == 0; }
    std::string LineEnd() {
        return Pick({"\r\n", "\r\n", "\r\n", "\n", "\r\r\n"}) + std::string(static_cast<size_t>(Below(3)) * 4, ' ');
    }
    std::string Attributes() {
        if (Rarely())
            return Pick({" a=\"two\r\nlines\"", " a", " 1=\"x\"", " a=\"\x1A\""});
        return Pick({"", "", "", " xsi:type=\"xsd:string\"", " xsi:type=\"xsd:int\"", " a='1' b=\"2\"", " v=\"x>y\"",
                     " e=\"&lt;&amp;&quot;\"", "\r\n    a=\"1\"", " a = \"1\" ", " a=\"1\"b='2'"});
    }
    std::string Text() {
        if (Rarely())
            return Pick({"t\x1Au", "<![CDATA[c]]>", "<!--c-->", "<?pi?>", "<!x>"});
        return Pick({"t", "value 12 &amp; 3", "&lt;x&gt; &apos;&#65;&", "  ", "\t", "x\r\ny", "x\ry", "x\r\r\ny",
                     "a > b", "q\"'"});
    }
    void Content(std::string& text, int depth) {
        for (int n = Below(4); n > 0; --n) {
            switch (Below(depth < 4 ? 4 : 2)) {
            case 0:
                text += Text();
                break;
            case 1:
                text += LineEnd();
                break;
            default:
                Element(text, depth);
            }
        }
    }
    void Element(std::string& text, int depth) {
        const std::string name = Pick({"a", "Name", "n:x", "item_2", "b.c-d"});
        text += "<" + name + Attributes();
        if (Below(4) == 0) {
            text += Rarely() ? std::string("/ >") : Pick({"/>", " />"});
            return;
        }
        text += ">";
        if (Below(2) == 0)
            text += Text();
        else
            Content(text, depth + 1);
        text += Rarely() ? Pick({"</ @>", "</@ >", "</@x>", "</@"}) : std::string("</@>");
        text.replace(text.rfind('@'), 1, name);
    }

    std::mt19937& FRandom;
};

// The tree read from a text serializer, then what the reader holds after it: its next tokens with
// their line numbers, and what is left of its text.
std::string ParsedAndAfter(TXMLStringSerializer& text, TSerializer& reader) {
    std::string out = ParsedOrError(reader);
    if (out.rfind("error", 0) != 0)
        out += " then " + ParsedOrError(reader);
    for (int i = 0; i < 40 && !text.IsEndOfInput(); ++i) {
        text.NextToken();
        out += " |" + std::string(text.GetToken()) + "@" + std::to_string(text.GetLineNumber());
    }
    return out + " left " + std::string(text.GetText());
}

TEST_F(XMLElementsTest, ReadingInPlaceMatchesPlainTokenReadingOnRandomDocuments) {
    std::mt19937 random(11);
    TDocumentMaker maker(random);
    int whole = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string text = maker.Document();
        auto own = TXMLStringSerializer::Create(text);
        auto over = TXMLStringSerializer::CreateOver(text);
        TConstructed<TPlainTokenReader> plain(text);
        const std::string expected = ParsedAndAfter(plain.Text(), plain);
        ASSERT_EQ(ParsedAndAfter(*own, *own), expected) << text;
        ASSERT_EQ(ParsedAndAfter(*over, *over), expected) << text;
        whole += expected.find("error") == std::string::npos;
    }
    EXPECT_GT(whole, 500) << "most documents are read whole";
}

// A tree written by the writer is read back whole, at every nesting up to the deepest allowed.
TEST_F(XMLElementsTest, WrittenTreesReadBackInPlace) {
    for (const int depth : {1, 2, kMaxXMLNesting - 1, kMaxXMLNesting, kMaxXMLNesting + 1}) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<e a=\"" + std::to_string(i % 3) + "\">x\r\n";
        for (int i = 0; i < depth; ++i)
            text += "</e>\r\n";
        auto in = TXMLStringSerializer::CreateOver(text);
        TConstructed<TPlainTokenReader> plain(text);
        EXPECT_EQ(ParsedAndAfter(*in, *in), ParsedAndAfter(plain.Text(), plain)) << depth;
    }
}

// Names and attribute texts read as the ones before them only where the text holds all of them:
// a longer name, or more attributes, behind what was read before.
TEST_F(XMLElementsTest, ReadingInPlaceTakesWhatWasReadBeforeOnlyWhole) {
    for (const std::string text : {
             "<root>\r\n    <Name/>\r\n    <Names=\"1\"/>\r\n</root>\r\n",
             "<root>\r\n    <Name/>\r\n    <Name-2/>\r\n    <Name:x/>\r\n</root>\r\n",
             "<root>\r\n    <r>\r\n        <f a=\"1\"/>\r\n    </r>\r\n    <r>\r\n        <fg a=\"1\"/>\r\n    </r>\r\n</root>\r\n",
             "<root>\r\n    <a x=\"1\"/>\r\n    <a x=\"1\"y=\"2\"/>\r\n    <a x=\"1\" y=\"2\"/>\r\n</root>\r\n",
             "<root>\r\n    <a x=\"1\"\r\n       y=\"2\"/>\r\n    <a x=\"1\"\r\n       y=\"2\"/>\r\n    <b/>\r\n</root>\r\n"}) {
        auto in = TXMLStringSerializer::CreateOver(text);
        TConstructed<TPlainTokenReader> plain(text);
        EXPECT_EQ(ParsedAndAfter(*in, *in), ParsedAndAfter(plain.Text(), plain)) << text;
    }
}

TEST_F(XMLElementsTest, AGivenRootNameIsCheckedAtTheEndTagAsAnyName) {
    // A root created with its name takes the start tag's name as it comes, even one the tokenizer
    // does not read as a name; its end tag still has to match token by token.
    for (const std::string text : {"<-- >text</-->", "<1>text</1>", "<a-b>text</a-b>", "<a>text</a>"}) {
        auto fast = TXMLElement::Create("given");
        auto in = TXMLStringSerializer::Create(text);
        auto plainRoot = TXMLElement::Create("given");
        TConstructed<TPlainTokenReader> plain(text);
        std::string fastResult, plainResult;
        try {
            fast->ReadFrom(*in);
            fastResult = Dump(*fast);
        } catch (const EPortalServiceError& e) {
            fastResult = e.Message;
        }
        try {
            plainRoot->ReadFrom(plain);
            plainResult = Dump(*plainRoot);
        } catch (const EPortalServiceError& e) {
            plainResult = e.Message;
        }
        EXPECT_EQ(fastResult, plainResult) << text;
    }
}

// A tree's texts live in blocks that grow with it: a text longer than the next block, set or read
// while the blocks are still small, keeps every character.
TEST_F(XMLElementsTest, TextsLongerThanTheNextBlockKeepTheirContent) {
    for (size_t length : {255u, 256u, 257u, 511u, 1021u, 4097u, 16385u}) {
        SCOPED_TRACE(length);
        std::string text(length, ' ');
        for (size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>('a' + i % 26);
        auto root = TXMLElement::Create("r");
        root->SetChildText("short", "x");
        root->SetChildText("long", text);
        EXPECT_EQ(root->GetChildText("long"), text);
        EXPECT_EQ(Parse("<r><s>x</s><t>" + text + "</t></r>")->GetChildText("t"), text);
    }
}

TEST_F(XMLElementsTest, TextBeforeChildrenKeepsItsLineBreaksButNotTheLayoutBehindIt) {
    auto tree = Parse("<a>text\r\n  more\r\n    <b>1</b>\r\n</a>");
    EXPECT_EQ(tree->GetText(), "text\n  more");
}

// Saving and reloading gives back the same tree, so a second save writes the same text.
TEST_F(XMLElementsTest, RoundTripsAreStable) {
    struct Case {
        const char* Name;
        std::string Text;
        std::string Saved;
    } cases[] = {
        {"text beside a child", "<a>t<b/></a>", Lines({"<a>t", "    <b />", "</a>"})},
        {"text ending in blanks", "<a>t  <b/></a>", Lines({"<a>t  ", "    <b />", "</a>"})},
        {"text ending in a line break", "<a>t\n\n<b/></a>", "<a>t\n\r\n    <b />\r\n</a>\r\n"},
        {"text behind a child", "<a><b/>t\r\n</a>", Lines({"<a>t", "    <b />", "</a>"})},
        {"text before a section", "<a>t<!--c--></a>", Lines({"<a>t", "    <!--", "    c", "    -->", "</a>"})},
        {"attribute in apostrophes", "<a x='1'/>", Lines({"<a x=\"1\" />"})},
        {"apostrophe inside quotation marks", "<a x=\"'\"/>", Lines({"<a x=\"'\" />"})},
    };
    for (const auto& c : cases) {
        const std::string saved = TextOf(*Parse(c.Text));
        EXPECT_EQ(saved, c.Saved) << c.Name;
        EXPECT_EQ(TextOf(*Parse(saved)), saved) << c.Name;
    }
}

// Elements parsed or written in one go with equal attributes share them until one of them
// changes its own.
TEST_F(XMLElementsTest, EqualAttributesChangeApart) {
    auto tree = Parse("<r><a t=\"1\"/><b t=\"1\"/><c t=\"1\"/></r>");
    tree->FindChild("a")->GetAttributes()->Add("u", "2");
    tree->FindChild("b")->SetAttributesText("t=\"3\"");
    EXPECT_EQ(TextOf(*tree), Lines({"<r>", "    <a t=\"1\" u=\"2\" />", "    <b t=\"3\" />", "    <c t=\"1\" />", "</r>"}));

    auto list = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    list->AddNew();
    list->AddNew();
    auto written = TXMLElement::Create("w");
    written->WriteRepeatedTyped("P", list.get());
    written->FindChild("P", 0)->GetAttributes()->Add("u", "2");
    EXPECT_EQ(written->FindChild("P", 0)->GetAttributes()->GetCount(), 2);
    EXPECT_EQ(written->FindChild("P", 1)->GetAttributes()->GetCount(), 1);
}

TEST_F(XMLElementsTest, ParseErrors) {
    struct Case {
        std::string Text;
        std::string Message;
    } cases[] = {
        {"<a>x</b>", "XML Parse error ( expecting \"a\" but found \"b\" ) in line : 1:\r\n<<<a>x</b>>>"},
        {"a", "XML Parse error ( expecting \"<\" but found \"a\" ) in line : 2:\r\n<<\x1A>>"},
        {"<1a/>", "XML Parse error ( Identifier expected. ) in line : 1:\r\n<<<1a/>>>"},
        {"<a 1=\"x\"/>", "XML Parse error ( identifier expected. ) in line : 1:\r\n<<<a 1=\"x\"/>>>"},
        {"<a b c=\"x\"/>", "XML Parse error ( expected \"=\" ) in line : 1:\r\n<<<a b c=\"x\"/>>>"},
        {"<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>",
         "XML Parse error ( DOCTYPE and entity declarations are not supported. ) in line : 1:\r\n"
         "<<<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>>>"},
        {"<a><!ENTITY e \"boom\"></a>",
         "XML Parse error ( DOCTYPE and entity declarations are not supported. ) in line : 1:\r\n"
         "<<<a><!ENTITY e \"boom\"></a>>>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseError(c.Text), c.Message) << c.Text;
}

TEST_F(XMLElementsTest, TruncatedDocumentsRaise) {
    const std::string whole = Lines({"<r a=\"1\">", "    <b>text</b>", "    <c />", "    <![CDATA[", "    x",
                                     "    ]]>", "    <!--", "    n", "    -->", "</r>"});
    ASSERT_EQ(TextOf(*Parse(whole)), whole);
    const size_t complete = whole.rfind('>') + 1;
    for (size_t length = 0; length < complete; ++length)
        EXPECT_THROW(Parse(whole.substr(0, length)), EPortalServiceError) << whole.substr(0, length);
}

TEST_F(XMLElementsTest, NestingIsLimited) {
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<e>";
        for (int i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };
    EXPECT_NO_THROW(Parse(nested(kMaxXMLNesting)));
    EXPECT_THROW(Parse(nested(kMaxXMLNesting + 1)), EPortalServiceError);
    EXPECT_NO_THROW(Parse(nested(3))) << "the depth count is back to zero after a failure";
}

// ---- The element as a serializer --------------------------------------------------------------

TEST_F(XMLElementsTest, NamedValues) {
    auto root = TXMLElement::Create("r");
    root->WriteString("Name xsi:type=\"xsd:string\"", "abc");
    root->WriteString("Empty", "");
    root->WriteInteger("Null", INT32_MIN);
    root->WriteDateTime("Date", 0);
    root->WriteString("_listitem_", "own");
    EXPECT_EQ(root->GetText(), "own");
    EXPECT_EQ(root->ChildCount(), 2) << "null values leave no element";
    EXPECT_TRUE(root->HasValue("Empty"));
    EXPECT_FALSE(root->HasValue("Null"));
    std::string text = "old";
    root->ReadString("Missing", text);
    EXPECT_EQ(text, "") << "a missing string reads as empty";
    int32_t number = 7;
    root->ReadInteger("Missing", number);
    EXPECT_EQ(number, 7) << "a missing typed value stays";
    root->ReadString("_listitem_", text);
    EXPECT_EQ(text, "own");
}

TEST_F(XMLElementsTest, ObjectsAndTypedObjects) {
    auto point = Make<TTestLabelledPoint>();
    point->X = 4;
    point->Label = "L";
    auto root = TXMLElement::Create("r");
    root->WriteObject("Plain", point.get());
    root->WriteTypedObject("Typed xsi:type=\"whatever\"", point.get());
    root->WriteObject("None", nullptr);
    EXPECT_EQ(TextOf(*root),
              Lines({"<r>", "    <Plain>", "        <Name />", "        <X>4</X>", "        <Y>0</Y>",
                     "        <Visible>false</Visible>", "        <Label>L</Label>", "    </Plain>",
                     "    <Typed xsi:type=\"ns1:TestLabelledPoint\">", "        <Name />", "        <X>4</X>",
                     "        <Y>0</Y>", "        <Visible>false</Visible>", "        <Label>L</Label>",
                     "    </Typed>", "</r>"}));

    auto back = Parse(TextOf(*root));
    std::unique_ptr<TSerializable> created(back->ReadNewObject("Typed", &TTestPoint::ClassInfo));
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(created->ClassType(), &TTestLabelledPoint::ClassInfo);
    EXPECT_EQ(static_cast<TTestLabelledPoint*>(created.get())->Label, "L");
    std::unique_ptr<TSerializable> plain(back->ReadNewObject("Plain", &TTestPoint::ClassInfo));
    EXPECT_EQ(plain->ClassType(), &TTestPoint::ClassInfo) << "no type: the expected class";
    std::unique_ptr<TSerializable> missing(back->ReadNewObject("Missing", &TTestPoint::ClassInfo));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(static_cast<TTestPoint*>(missing.get())->Initialized) << "returned unread";
}

TEST_F(XMLElementsTest, ListsWrapTheirItems) {
    auto list = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    list->AddNew();
    list->AddNew();
    static_cast<TTestPoint*>(list->GetItem(1))->X = 2;
    auto root = TXMLElement::Create("r");
    root->SetWriteTypeAttributes(true);
    root->WriteList("Records xsi:type=\"TestPoint\"", list.get());
    auto empty = TSerializableList::Create(&TTestPoint::ClassInfo, true);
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
    read->AddNew();
    back->ReadList("Records", read.get());
    ASSERT_EQ(read->GetCount(), 2) << "the list is cleared first";
    EXPECT_EQ(static_cast<TTestPoint*>(read->GetItem(1))->X, 2);
    back->ReadList("Missing", read.get());
    EXPECT_EQ(read->GetCount(), 0);
}

TEST_F(XMLElementsTest, ReadListTakesEveryChildOfTheWrapperSectionsIncluded) {
    auto tree = Parse(
        Lines({"<r>", "    <L>", "        <item><X>1</X></item>", "        <!-- c -->", "    </L>", "</r>"}));
    auto read = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    tree->ReadList("L", read.get());
    ASSERT_EQ(read->GetCount(), 2);
    EXPECT_EQ(static_cast<TTestPoint*>(read->GetItem(0))->X, 1);
    EXPECT_EQ(static_cast<TTestPoint*>(read->GetItem(1))->X, 0);

    auto noClass = TSerializableList::Create(nullptr, true);
    EXPECT_THROW(tree->ReadList("L", noClass.get()), rtl::EListError);
}

TEST_F(XMLElementsTest, RepeatedElements) {
    auto list = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    list->AddNew();
    list->Add(NewSerializable<TTestLabelledPoint>());
    static_cast<TTestPoint*>(list->GetItem(0))->X = 1;
    static_cast<TTestPoint*>(list->GetItem(1))->X = 2;
    auto root = TXMLElement::Create("r");
    root->WriteRepeated("P", list.get());
    root->WriteRepeatedTyped("T", list.get());
    EXPECT_EQ(root->CountChildren("P"), 2);
    EXPECT_EQ(root->CountChildren("T"), 2);
    EXPECT_EQ(root->FindChild("T", 1)->GetAttributeValue("xsi:type"), "ns1:TestLabelledPoint");
    EXPECT_TRUE(root->FindChild("T", 1)->GetTyped());

    auto back = Parse(TextOf(*root));
    auto plain = TSerializableList::Create(&TTestPoint::ClassInfo, false);
    back->ReadRepeated("P", plain.get());
    ASSERT_EQ(plain->GetCount(), 2);
    EXPECT_EQ(plain->GetItem(1)->ClassType(), &TTestPoint::ClassInfo);
    EXPECT_EQ(static_cast<TTestPoint*>(plain->GetItem(1))->X, 2);
    auto typed = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    back->ReadRepeatedTyped("T", typed.get());
    ASSERT_EQ(typed->GetCount(), 2);
    EXPECT_EQ(typed->GetItem(0)->ClassType(), &TTestPoint::ClassInfo);
    EXPECT_EQ(typed->GetItem(1)->ClassType(), &TTestLabelledPoint::ClassInfo);
    back->ReadRepeated("P", plain.get());
    EXPECT_EQ(plain->GetCount(), 2) << "items freed and read again";
    plain->ClearAndFree();
}

TEST_F(XMLElementsTest, RepeatedElementsAmongOthersKeepTheirOrder) {
    auto root = Parse("<r><S>a</S><n:S>b</n:S><T/><S>c</S></r>");
    TTextList texts;
    root->ReadStrings("S", texts);
    EXPECT_EQ(texts, (TTextList{"a", "b", "c"}));
    root->ReadStrings("n:S", texts);
    EXPECT_EQ(texts, (TTextList{"b"}));
    root->WriteStrings("S", {"x", "y", "z", "w"});
    EXPECT_EQ(TextOf(*root), Lines({"<r>", "    <S>x</S>", "    <n:S>y</n:S>", "    <T />", "    <S>z</S>",
                                    "    <S>w</S>", "</r>"}));
    EXPECT_EQ(root->CountChildren("S"), 4);
    EXPECT_EQ(root->ChildrenNamed("S")[3], root->FindChild("S", 3));
}

TEST_F(XMLElementsTest, TextLists) {
    auto root = TXMLElement::Create("r");
    root->WriteStrings("S", {"a", "b"});
    root->WriteStringList("L", {"x", "y", ""});
    EXPECT_EQ(TextOf(*root),
              Lines({"<r>", "    <S>a</S>", "    <S>b</S>", "    <L>", "        <item>x</item>",
                     "        <item>y</item>", "        <item />", "    </L>", "</r>"}));
    TTextList texts{"old"};
    root->ReadStrings("S", texts);
    EXPECT_EQ(texts, (TTextList{"a", "b"}));
    root->ReadStringList("L", texts);
    EXPECT_EQ(texts, (TTextList{"x", "y", ""}));
    root->ReadStringList("Missing", texts);
    EXPECT_TRUE(texts.empty());
}

// ---- Schema values ----------------------------------------------------------------------------

TEST_F(XMLElementsTest, SchemaValues) {
    EXPECT_EQ(FindSerializableClass("schema", &TSerializable::ClassInfo), &TXMLVariantSchema::ClassInfo);
    EXPECT_EQ(FindSerializableClass("schema", &TTestPoint::ClassInfo), &TTestPoint::ClassInfo);

    auto schema = TXMLVariantSchema::Create();
    schema->SetText("<v a=\"1\"><w>2</w></v>");
    ASSERT_NE(schema->GetElement(), nullptr);
    EXPECT_EQ(schema->GetElement()->GetChildText("w"), "2");
    auto out = TXMLStringSerializer::Create();
    schema->WriteTo(*out);
    EXPECT_EQ(out->GetText(), Lines({"<v a=\"1\">", "    <w>2</w>", "</v>"}));

    auto tree = Parse(Lines({"<r>", "    <Value>", "        <x>1</x>", "    </Value>", "</r>"}));
    auto read = TXMLVariantSchema::Create();
    tree->ReadObject("Value", read.get());
    EXPECT_EQ(read->GetText(), Lines({"<Value>", "    <x>1</x>", "</Value>"}));

    auto broken = TXMLVariantSchema::Create();
    broken->SetText("<v>");
    EXPECT_THROW(broken->GetElement(), EPortalServiceError);
}

} // namespace
} // namespace gorvik
