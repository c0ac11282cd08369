// The element tree read from text: the parser against plain token reading on random documents,
// reading in place, round trips, parse errors and the nesting limit.
#include "XMLElementsTestSupport.h"

#include <algorithm>
#include <random>

namespace gorvik {
namespace {

std::string ParseError(const std::string& text) {
    try {
        Parse(text);
    } catch (const EPortalServiceError& e) {
        return e.Message;
    }
    return "(no error)";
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

} // namespace
} // namespace gorvik
