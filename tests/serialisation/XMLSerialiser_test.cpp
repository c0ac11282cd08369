#include "serialisation/XMLSerialiser.h"

#include "common/SerialisationTestClasses.h"

#include <gtest/gtest.h>

#include <thread>

namespace gorvik {
namespace {

using test::Make;
using test::TTestPoint;

// Collects what goes to the debugger output while it lives.
class TDebugCapture {
public:
    TDebugCapture() {
        FPrevious = SetDebugOutputSink([this](std::string_view piece) { Pieces.emplace_back(piece); });
    }
    ~TDebugCapture() { SetDebugOutputSink(std::move(FPrevious)); }
    std::vector<std::string> Pieces;

private:
    TDebugOutputSink FPrevious;
};

std::vector<std::string> Tokens(const std::string& text) {
    auto s = TXMLStringSerializer::Create(text);
    std::vector<std::string> tokens;
    std::string token;
    for (int guard = 0; guard < 200; ++guard) {
        s->ReadToken(token);
        if (token == std::string(1, kEndOfInput))
            return tokens;
        tokens.push_back(token);
    }
    ADD_FAILURE() << "no end of input";
    return tokens;
}

std::string ParseErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EPortalServiceError& e) {
        return e.Message;
    }
    return "(no error)";
}

// ---- Escaping and debugger output -------------------------------------------------------------

TEST(XMLEscapingTest, EscapeAndUnescape) {
    struct Case {
        const char* Plain;
        const char* Escaped;
    } cases[] = {
        {"a<b & \"c\"", "a&lt;b &amp; \"c\""},
        {"x > y 'z'", "x &gt; y 'z'"},
        {"", ""},
        {"&lt;", "&amp;lt;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeXMLText(c.Plain), c.Escaped);
        EXPECT_EQ(UnescapeXMLText(c.Escaped), c.Plain);
    }
    EXPECT_EQ(UnescapeXMLText("&apos;&quot;&#65;&unknown; & &amp"), "'\"&#65;&unknown; & &amp");
}

TEST(DebugOutputTest, TextsAreCutIntoPieces) {
    struct Case {
        std::string Text;
        std::vector<size_t> Lengths;
    } cases[] = {
        {std::string(450, 'x'), {200, 200, 50}},
        {"", {0}},
        {"ab\r\ncd\nef\rgh", {2, 2, 2, 2}},
        {"ab\n\ncd", {2, 0, 2}},
        {"ab\r\n", {2}},
        {std::string(150, 'a') + " " + std::string(100, 'b'), {151, 100}},
    };
    for (const auto& c : cases) {
        TDebugCapture capture;
        DebugOutputText(c.Text);
        std::vector<size_t> lengths;
        for (const auto& piece : capture.Pieces)
            lengths.push_back(piece.size());
        EXPECT_EQ(lengths, c.Lengths) << c.Text.substr(0, 20);
    }
}

// ---- Lines in and out -------------------------------------------------------------------------

TEST(XMLStringSerializerTest, ReadLineGivesTheLinesWithoutCarriageReturns) {
    auto s = TXMLStringSerializer::Create("one\r\ntwo\r\r");
    std::string line;
    EXPECT_FALSE(s->ReadLine(line));
    EXPECT_EQ(line, "one");
    EXPECT_FALSE(s->ReadLine(line));
    EXPECT_EQ(line, "two");
    EXPECT_TRUE(s->ReadLine(line));
    EXPECT_EQ(line, "");
    EXPECT_EQ(s->GetText(), "");
}

TEST(XMLStringSerializerTest, OutputLinesEndWithCarriageReturnLineFeed) {
    auto s = TXMLStringSerializer::Create();
    s->Write("<a");
    s->Write(" b=\"1\"");
    s->WriteLine(">");
    s->WriteLine("</a>");
    s->Write("tail");
    EXPECT_EQ(s->GetPendingLine(), "tail");
    s->Flush();
    EXPECT_EQ(s->GetText(), "<a b=\"1\">\r\n</a>\r\ntail");
    EXPECT_EQ(s->GetPendingLine(), "");
}

TEST(XMLStringSerializerTest, PendingOutputIsFlushedWhenTheSerializerGoes) {
    std::string text;
    {
        auto s = TXMLStringSerializer::Create();
        s->Write("pending");
        s->OnDestroy = [&](TSerializable* dying) {
            text = static_cast<TXMLStringSerializer*>(dying)->GetText();
        };
    }
    EXPECT_EQ(text, "pending");
}

TEST(XMLStringSerializerTest, ReadRestOfLine) {
    auto s = TXMLStringSerializer::Create("<a>rest of it\r\nnext");
    std::string token, rest;
    s->ReadToken(token);
    EXPECT_EQ(token, "<");
    s->ReadRestOfLine(rest);
    EXPECT_EQ(rest, ">rest of it");
    s->ReadRestOfLine(rest);
    EXPECT_EQ(rest, "next");
}

// ---- Tokens -----------------------------------------------------------------------------------

TEST(XMLTokenizerTest, TokenSequences) {
    using V = std::vector<std::string>;
    struct Case {
        std::string Text;
        V Expected;
    } cases[] = {
        {"<a b=\"x y\" c='z'>t &amp; u</a>",
         V{"<", "a", "b", "=", "\"x y\"", "c", "=", "'z'", ">", "t &amp; u", "</", "a", ">", "\n"}},
        {"  <a/>", V{"<", "a", "/>", "\n"}},
        {"<?xml version=\"1.0\"?><r />",
         V{"<?", "xml", "version", "=", "\"1.0\"", "?>", "<", "r", "/>", "\n"}},
        {"<r>\r\n  <s>1</s>\r\n</r>",
         V{"<", "r", ">", "<", "s", ">", "1", "</", "s", ">", "</", "r", ">", "\n"}},
        {"<r><![CDATA[\r\nx<y\r\n]]></r>", V{"<", "r", ">", "<![CDATA[", "x<y\n", "</", "r", ">", "\n"}},
        {"<!--\r\nnote\r\n--><r />", V{"<!--", "note\n", "<", "r", "/>", "\n"}},
        {"<!DOCTYPE r>", V{"<!", "DOCTYPE", "r", ">", "\n"}},
        {"&amp; x", V{"&amp;", "x"}},
        {"<n:a-b.c_1>", V{"<", "n:a-b.c_1", ">", "\n"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.Text), c.Expected) << c.Text;
}

// ---- Streaming writer -------------------------------------------------------------------------

TEST(XMLStreamingTest, WriteStringForms) {
    struct Case {
        bool StripTypes;
        const char* Name;
        const char* Text;
        const char* Line;
    } cases[] = {
        {false, "Name xsi:type=\"xsd:string\"", "abc", "<Name xsi:type=\"xsd:string\">abc</Name>\r\n"},
        {true, "Name xsi:type=\"xsd:string\"", "abc", "<Name>abc</Name>\r\n"},
        {true, "Name", "", "<Name />\r\n"},
        {true, "Name", "a<b", "<Name>a&lt;b</Name>\r\n"},
    };
    for (const auto& c : cases) {
        auto s = TXMLStringSerializer::Create();
        s->SetStripTypes(c.StripTypes);
        s->WriteString(c.Name, c.Text);
        EXPECT_EQ(s->GetText(), c.Line) << c.Name;
    }
}

TEST(XMLStreamingTest, ObjectsAreIndentedFourBlanksPerLevel) {
    auto point = Make<TTestPoint>();
    point->Name = "p";
    point->X = 3;
    auto s = TXMLStringSerializer::Create();
    s->WriteObject("Point", point.get());
    EXPECT_EQ(s->GetText(), "<Point>\r\n"
                            "    <Name>p</Name>\r\n"
                            "    <X>3</X>\r\n"
                            "    <Y>0</Y>\r\n"
                            "    <Visible>false</Visible>\r\n"
                            "</Point>\r\n");
    EXPECT_EQ(GetXMLIndentLevel(), 0);
    const size_t written = s->GetText().size();
    s->WriteObject("None", nullptr);
    EXPECT_EQ(s->GetText().size(), written) << "no object writes nothing";
}

TEST(XMLStreamingTest, RepeatedItemsAndStrings) {
    auto list = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    list->AddNew();
    auto s = TXMLStringSerializer::Create();
    s->WriteRepeated("P", list.get());
    s->WriteStrings("T", {"a", ""});
    EXPECT_EQ(s->GetText(), "<P>\r\n"
                            "    <P>\r\n"
                            "        <Name />\r\n"
                            "        <X>0</X>\r\n"
                            "        <Y>0</Y>\r\n"
                            "        <Visible>false</Visible>\r\n"
                            "    </P>\r\n"
                            "</P>\r\n"
                            "<T>a</T>\r\n"
                            "<T />\r\n");
}

// A point whose writing fails half way.
class TFailingPoint : public TTestPoint {
    GORVIK_SERIALIZABLE_CLASS(TFailingPoint)
public:
    void WriteTo(TSerializer& s) override {
        TTestPoint::WriteTo(s);
        throw rtl::Exception("write failed");
    }

protected:
    TFailingPoint() = default;
};
GORVIK_DEFINE_SERIALIZABLE_CLASS(TFailingPoint, TTestPoint);

TEST(XMLStreamingTest, AFailingWriteRestoresTheIndentation) {
    auto point = Make<TFailingPoint>();
    auto s = TXMLStringSerializer::Create();
    SetXMLIndentLevel(1);
    EXPECT_THROW(s->WriteObject("Point", point.get()), rtl::Exception);
    EXPECT_EQ(GetXMLIndentLevel(), 1);
    SetXMLIndentLevel(0);
}

TEST(XMLStreamingTest, TheIndentationIsKeptPerThread) {
    SetXMLIndentLevel(3);
    int other = -1;
    std::thread([&] { other = GetXMLIndentLevel(); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(GetXMLIndentLevel(), 3);
    SetXMLIndentLevel(0);
}

// ---- Streaming reader -------------------------------------------------------------------------

TEST(XMLStreamingTest, ObjectsRoundTrip) {
    auto point = Make<TTestPoint>();
    point->Name = "a<b & c";
    point->X = -4;
    point->Y = INT32_MIN;
    point->Visible = 1;
    for (bool stripTypes : {true, false}) {
        auto out = TXMLStringSerializer::Create();
        out->SetStripTypes(stripTypes);
        out->WriteObject("Point", point.get());
        auto in = TXMLStringSerializer::Create(std::string(out->GetText()));
        auto back = Make<TTestPoint>();
        back->Y = 5;
        in->ReadObject("Point", back.get());
        EXPECT_EQ(back->Name, point->Name);
        EXPECT_EQ(back->X, -4);
        EXPECT_EQ(back->Y, INT32_MIN) << "the null marker travels as the element's text";
        EXPECT_EQ(back->Visible, 1);
    }
}

TEST(XMLStreamingTest, ReadStringCases) {
    struct Case {
        const char* Input;
        const char* Name;
        const char* Text;
    } cases[] = {
        {"<Name>abc</Name>", "Name", "abc"},
        {"<Name />", "Name", ""},
        {"<Name></Name>", "Name", ""},
        {"<Other>x</Other>\r\n<Name>y</Name>\r\n", "Name", "y"},
        {"<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n<Name>v</Name>", "Name", "v"},
        {"<Name>a &amp; b &#65;</Name>", "Name", "a & b &#65;"},
        {"<Name>v</Name>", "Name xsi:type=\"xsd:string\"", "v"},
    };
    for (const auto& c : cases) {
        auto s = TXMLStringSerializer::Create(c.Input);
        std::string text = "old";
        s->ReadString(c.Name, text);
        EXPECT_EQ(text, c.Text) << c.Input;
    }
}

TEST(XMLStreamingTest, ErrorTexts) {
    struct Case {
        const char* Input;
        std::function<void(TXMLStringSerializer&)> Read;
        const char* Message;
    } cases[] = {
        {"<Other>x</Other>\r\n",
         [](TXMLStringSerializer& s) {
             std::string t;
             s.ReadString("Name", t);
         },
         "XML Parse error ( Reached EOF - Unable to find string tag name \"Name\" ) in line : "
         "3:\r\n<<\x1A>>"},
        {"<Other />", [](TXMLStringSerializer& s) { s.ReadObject("Point", Make<TTestPoint>().get()); },
         "XML Parse error ( Reached EOF - Unable to find object tag name \"Point\" ) in line : "
         "3:\r\n<<\x1A>>"},
        {"<Name a=\"1\">x</Name>",
         [](TXMLStringSerializer& s) {
             std::string t;
             s.ReadString("Name", t);
         },
         "XML Parse error ( Expected : > ) in line : 1:\r\n<<<Name a=\"1\">x</Name>>>"},
        {"<Name>x</Other>",
         [](TXMLStringSerializer& s) {
             std::string t;
             s.ReadString("Name", t);
         },
         "XML Parse error ( Expected : Name ) in line : 1:\r\n<<<Name>x</Other>>>"},
        {"</Name>",
         [](TXMLStringSerializer& s) {
             std::string t;
             s.ReadString("Name", t);
         },
         "XML Parse error ( Expected : < ) in line : 1:\r\n<<</Name>>>"},
    };
    for (const auto& c : cases) {
        auto s = TXMLStringSerializer::Create(c.Input);
        TDebugCapture capture;
        EXPECT_EQ(ParseErrorOf([&] { c.Read(*s); }), c.Message) << c.Input;
        ASSERT_FALSE(capture.Pieces.empty());
        EXPECT_EQ(capture.Pieces[0], std::string(c.Message).substr(0, std::string(c.Message).find('\r')))
            << "the error text also goes to the debugger output";
    }
}

TEST(XMLStreamingTest, TruncatedInputRaisesInsteadOfHanging) {
    auto point = Make<TTestPoint>();
    point->Name = "name";
    point->X = 12;
    auto out = TXMLStringSerializer::Create();
    out->SetStripTypes(true);
    out->WriteObject("Point", point.get());
    const std::string whole(out->GetText());
    // Every cut that loses part of the last end tag or more must fail.
    const size_t lastTag = whole.rfind("</Point>");
    for (size_t length = 0; length < lastTag + 8; ++length) {
        auto in = TXMLStringSerializer::Create(whole.substr(0, length));
        auto back = Make<TTestPoint>();
        EXPECT_THROW(in->ReadObject("Point", back.get()), EPortalServiceError) << whole.substr(0, length);
    }
    auto in = TXMLStringSerializer::Create(whole.substr(0, lastTag + 8));
    auto back = Make<TTestPoint>();
    EXPECT_NO_THROW(in->ReadObject("Point", back.get()));
    EXPECT_EQ(back->X, 12);
}

TEST(XMLStreamingTest, ListsLeaveNoTraceInTheStream) {
    auto list = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    list->AddNew();
    auto s = TXMLStringSerializer::Create();
    s->WriteList("Points", list.get());
    EXPECT_EQ(s->GetText(), "");
    s->ReadList("Points", list.get());
    EXPECT_EQ(list->GetCount(), 1);
}

} // namespace
} // namespace gorvik
