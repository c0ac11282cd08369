/*
 * Tests of TXMLDocument and the TXMLNode handles it hands out: a document loads text or a file,
 * becomes active, and is then walked through copied node handles that read names, texts,
 * attributes and children. A default handle stands for no node, and every reader on it returns an
 * empty value or the caller's default. A refused load throws EDOMParseError, whose message starts
 * with "XML parse error", and leaves the document inactive. A size cap set with SetMaxSize is
 * checked before any parsing.
 */
#include "vcl/XMLDoc.h"

#include "common/TempFolder.h"
#include "os/OsContext.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using vcl::EDOMParseError;
using vcl::TNodeType;
using vcl::TXMLDocument;
using vcl::TXMLNode;

TEST(XMLDocument, NodesAreWalkedWithTheirNamesTextsAndAttributes) {
    TXMLDocument document;
    EXPECT_FALSE(document.GetActive());
    // The text mixes a prolog, a comment, an entity, a CDATA section and a prefixed element. The
    // prolog is not a child, so the document node holds only the comment and the root.
    document.LoadFromXML("<?xml version=\"1.0\"?>\n<!-- feed -->\n<releases kind=\"boards\">\n"
                         "  <class id=\"B1\">text &amp; more<![CDATA[<raw>]]><x:firmware xmlns:x=\"urn:x\"/></class>\n"
                         "</releases>");
    ASSERT_TRUE(document.GetActive());
    const TXMLNode top = document.GetDocumentNode();
    EXPECT_EQ(top.GetChildCount(), 2) << "the comment and the root";
    EXPECT_EQ(top.GetChild(0).GetNodeType(), TNodeType::ntComment);
    const TXMLNode root = top.FindNode("releases");
    ASSERT_TRUE(root);
    EXPECT_EQ(root.GetNodeName(), document.GetDocumentElement().GetNodeName());
    EXPECT_EQ(root.GetAttribute("kind"), "boards");
    EXPECT_EQ(root.GetAttribute("absent", "fallback"), "fallback");
    EXPECT_FALSE(root.HasAttribute("KIND")) << "attribute names are exact";
    EXPECT_FALSE(top.FindNode("Releases")) << "element names are exact";
    const TXMLNode deviceClass = root.FindNode("class");
    // GetText joins the element's text and CDATA children with "&amp;" decoded, and the empty
    // x:firmware adds nothing.
    EXPECT_EQ(deviceClass.GetText(), "text & more<raw>");
    EXPECT_EQ(deviceClass.GetChild(deviceClass.GetChildCount() - 1).GetNodeName(), "x:firmware");
    // The blank text between the root's start tag and "<class" is kept as a "#text" node.
    EXPECT_EQ(root.GetChild(0).GetNodeName(), "#text");
}

TEST(XMLDocument, EmptyHandlesReadAsEmptyOrTheDefault) {
    // A default-constructed handle is empty.
    const TXMLNode none;
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.GetNodeName(), "");
    EXPECT_EQ(none.GetText(), "");
    EXPECT_EQ(none.GetAttribute("id", "dflt"), "dflt");
    EXPECT_EQ(none.GetChildCount(), 0);
    EXPECT_TRUE(none.GetChild(0).IsEmpty());
    EXPECT_TRUE(none.FindNode("x").IsEmpty());
    TXMLDocument inactive;
    EXPECT_TRUE(inactive.GetDocumentElement().IsEmpty());
}

TEST(XMLDocument, BadDocumentsAreRefusedWithTheLineAndReason) {
    struct TCase {
        std::string Text;
        std::string Reason; // part of the message
    };
    // Each entity l1..l9 holds ten references to the one below it, so &l9; would expand to 10^9
    // copies of "lol". Refusing any DOCTYPE stops it before expansion.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY l0 \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<r>&l9;</r>";
    // Each case pairs an input with a fragment its error message must contain; "<a/><b/>" has two
    // roots.
    const TCase cases[] = {
        {"", "line"},
        {"<releases><class id=\"B1\">", "line 1"},
        {"<releases>\n<class>\n</releases>", "line 3"},
        {"<a/><b/>", "line 1"},
        {laughs, "document type declarations are not accepted"},
        {"<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/evil.dtd\"><r/>", "document type declarations are not accepted"},
        {"<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><r>&x;</r>",
         "document type declarations are not accepted"},
        {"<r>&undeclared;</r>", "line 1"},
    };
    for (const TCase& c : cases) {
        TXMLDocument document;
        try {
            document.LoadFromXML(c.Text);
            ADD_FAILURE() << "accepted: " << c.Text.substr(0, 40);
        } catch (const EDOMParseError& error) {
            EXPECT_NE(error.Message.find(c.Reason), std::string::npos) << error.Message;
            // rfind with a start of 0 checks only whether the message begins with the prefix.
            EXPECT_EQ(error.Message.rfind("XML parse error", 0), 0u) << error.Message;
        }
        EXPECT_FALSE(document.GetActive());
    }
}

TEST(XMLDocument, InputBeyondTheCapIsRefusedBeforeParsing) {
    TXMLDocument document;
    // With a cap of 32 bytes, "<r>" plus 20 x plus "</r>" is 27 bytes and loads; with 40 x it is
    // 47 bytes and is refused.
    document.SetMaxSize(32);
    EXPECT_NO_THROW(document.LoadFromXML("<r>" + std::string(20, 'x') + "</r>"));
    EXPECT_THROW(document.LoadFromXML("<r>" + std::string(40, 'x') + "</r>"), EDOMParseError);
    // The refused load also drops the document loaded just before it.
    EXPECT_FALSE(document.GetActive()) << "a refused load leaves no earlier content";
}

TEST(XMLDocument, FilesAreReadAndMissingOnesRaiseTheOpenError) {
    testsupport::TTempFolder temp;
    // While the context lives, the OS settings' paths point into the temporary folder.
    os::TScopedOsContext context(os::TOsSettings{temp.Path() + "/reg", temp.Path() + "/run", temp.Path() + "/", {}, {}});
    const std::string name = temp / "index.xml";
    std::ofstream(name) << "<releases><class id=\"B7\"/></releases>";
    TXMLDocument document;
    document.LoadFromFile(name);
    EXPECT_EQ(document.GetDocumentElement().FindNode("class").GetAttribute("id"), "B7");
    // A missing file raises the open error, not a parse error.
    EXPECT_THROW(document.LoadFromFile(temp / "absent.xml"), rtl::EFOpenError);
    // The file is 37 bytes, so an 8-byte cap refuses file loads too.
    document.SetMaxSize(8);
    EXPECT_THROW(document.LoadFromFile(name), EDOMParseError);
}

} // namespace
