/*
 * Tests for the XML text serializer: entity escaping and unescaping, how debug output is cut into
 * pieces, line reading and writing, the tokenizer, reading over a caller's string, and the
 * streaming writer and reader with their error texts. Several tests compare the serializer with
 * small plain versions written here (a tokenizer, an unescaper, a tag reader) on random text from
 * fixed seeds, so any failing input comes back on every run. The tokenizer comparisons run three
 * readers over the same text: one owning a copy, one reading the caller's string in place, and one
 * fed only line by line. TDebugCapture, Tokens, TokensOf and ParseErrorOf are shared by many
 * tests.
 */
#include "serialisation/XMLSerialiser.h"

#include "common/SerialisationTestClasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>

namespace gorvik {
namespace {

using test::Make;
using test::TTestPoint;

// Collects what goes to the debugger output while it lives.
class TDebugCapture {
public:
    // Installs a sink that records each piece and keeps the sink it replaced. The lambda holds
    // this, so the object must stay where it is for as long as the sink is installed.
    TDebugCapture() {
        FPrevious = SetDebugOutputSink([this](std::string_view piece) { Pieces.emplace_back(piece); });
    }
    // Puts the replaced sink back, so captures nested in one scope unwind in reverse order.
    ~TDebugCapture() { SetDebugOutputSink(std::move(FPrevious)); }
    // One entry per call to the sink, in order, kept exactly as each piece arrived.
    std::vector<std::string> Pieces;

private:
    // The sink that was installed before this capture, restored by the destructor.
    TDebugOutputSink FPrevious;
};

// Drains a fresh string serializer token by token and leaves out the final end-of-input token, a
// single kEndOfInput character. The 200-read guard makes a tokenizer that never reaches the end
// fail the test instead of hanging it.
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

// Turns a parse failure into its message so that readers can be compared as strings; "(no error)"
// stands for success. Exceptions of any other type pass through.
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
    // Only &, < and > are escaped; quotes and apostrophes stay as they are. The last case shows
    // that escaping is applied once, so "&lt;" becomes "&amp;lt;".
    struct Case {
        const char* Plain;
        const char* Escaped;
    } cases[] = {
        {"a<b & \"c\"", "a&lt;b &amp; \"c\""},
        {"x > y 'z'", "x &gt; y 'z'"},
        {"", ""},
        {"&lt;", "&amp;lt;"},
    };
    // Every case is checked in both directions, so escaping and unescaping must be exact inverses
    // on these inputs.
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeXMLText(c.Plain), c.Escaped);
        EXPECT_EQ(UnescapeXMLText(c.Escaped), c.Plain);
    }
    // Only named entities that end in ';' are decoded. The numeric reference, the unknown name, a
    // bare '&' and "&amp" with no semicolon all stay as written.
    EXPECT_EQ(UnescapeXMLText("&apos;&quot;&#65;&unknown; & &amp"), "'\"&#65;&unknown; & &amp");
}

// The cases show these rules: a piece holds at most 200 characters; "\r\n", "\n" and a lone "\r"
// each count as one break; a blank line gives an empty piece; a trailing break adds no piece; an
// empty text still gives one empty piece. In the last case, 150 'a', a blank and 100 'b' (251
// characters) are cut after the blank into 151 and 100, not at 200.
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
        // A new capture for each case keeps the pieces of different cases apart.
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
    // ReadLine returns false while text remains and true on the call made with nothing left; that
    // call yields an empty line. Trailing carriage returns are removed, even a doubled one, and
    // the lines read are taken out of the text.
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

// Write adds to a pending line. WriteLine finishes the line with "\r\n" and moves it into the
// text. Flush moves an unfinished tail into the text without a line end.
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

// OnDestroy already sees the pending write in GetText, so the flush on destruction comes before
// the callback runs.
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

// The first call gives what is left of the current line without its line break; the second gives
// all of the next line.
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
    // Each case shows a rule. Openers such as "<", "</", "<?", "<!", "<![CDATA[" and "<!--" are
    // single tokens. Quoted values keep their quotes. Text between tags is one token with its
    // entities undecoded. Blanks between tags give no token. A CDATA or comment body is one token
    // whose leading line break is dropped, whose other breaks become "\n", and whose terminator is
    // not returned. Markup text ends with a "\n" token.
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
    // Tokens drops the end-of-input token, so the expected lists end with the last real token.
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.Text), c.Expected) << c.Text;
}

// A plain tokenizer for comparison: one character at a time through the lines as the text
// serializer's ReadLine gives them, each line preceded by a line break character.
class TReferenceTokenizer {
public:
    // Splits at '\n' and strips trailing '\r' from each line, as ReadLine does. A final '\n' adds
    // no empty line, and empty text gives no lines at all.
    explicit TReferenceTokenizer(const std::string& text) {
        size_t i = 0;
        while (i < text.size()) {
            size_t end = text.find('\n', i);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(i, end - i);
            while (!line.empty() && line.back() == '\r')
                line.pop_back();
            FLines.push_back(line);
            i = end + 1;
        }
    }

    // Returns one token per call. There are three modes: inside a CDATA or comment body, in
    // content (after a '>'), and in markup. A token made of the end-of-input character alone marks
    // the end.
    std::string Next() {
        FToken.clear();
        // The whole body up to the terminator is one token. The terminator is stepped over and
        // never returned, and reading then goes on in content mode. With no terminator, the body
        // runs to the end of input.
        if (FInCData || FInComment) {
            const std::string terminator = FInCData ? "]]>" : "-->";
            // At only looks inside the current line, so a terminator split over two lines is not
            // recognised here.
            while (FCurrent != kEndOfInput && !At(terminator)) {
                FToken += FCurrent;
                Step();
            }
            for (size_t k = 0; k < terminator.size(); ++k)
                Step();
            FInCData = FInComment = false;
            FInContent = true;
            return FToken;
        }
        // Leading blanks are taken into the token, not skipped. If a '<' follows, the '<' branch
        // clears them; if the input ends, they are returned. This is where the final "\n" token
        // comes from. A text run goes up to the next '<' and keeps its inner blanks, as in "t
        // &amp; u".
        if (FInContent) {
            while (White(FCurrent))
                Take();
            if (FCurrent != '<' && FCurrent != kEndOfInput) {
                while (FCurrent != '<' && FCurrent != kEndOfInput)
                    Take();
                return FToken;
            }
        } else {
            // In markup, blanks and line breaks only separate tokens.
            while (White(FCurrent))
                Step();
        }
        const char c = FCurrent;
        // Blanks already collected are returned first; the next call then yields the end-of-input
        // token itself.
        if (c == kEndOfInput) {
            if (FToken.empty())
                Take();
        } else if (c == '<') {
            // Drops blanks gathered in content mode, so whitespace between tags never becomes a
            // token.
            FToken.clear();
            Take();
            if (FCurrent == '!') {
                if (At("![CDATA[")) {
                    FInCData = true;
                    // Eight is the length of "![CDATA["; with the '<' already taken, the token is
                    // "<![CDATA[".
                    for (int k = 0; k < 8; ++k)
                        Take();
                    // A line break right after the opener does not belong to the body, which is
                    // why the CDATA case yields "x<y\n" and not "\nx<y\n".
                    if (FCurrent == '\n')
                        Step();
                } else {
                    // Takes the '!'. Without a following "--" the token stays "<!", as in
                    // "<!DOCTYPE".
                    Take();
                    if (At("--")) {
                        Take();
                        Take();
                        FInComment = true;
                        if (FCurrent == '\n')
                            Step();
                    }
                }
            } else if (FCurrent == '/' || FCurrent == '?') {
                Take();
            }
            // After an ordinary opener the tokenizer is in markup, unless a CDATA or comment body
            // follows.
            FInContent = FInCData || FInComment;
        } else if (c == '>') {
            Take();
            FInContent = true;
        } else if (c == '/' || c == '?') {
            // "/>" and "?>" close the markup and return to content. A lone '/' or '?' is a
            // one-character token.
            Take();
            if (FCurrent == '>') {
                Take();
                FInContent = true;
            }
        } else if (c == '-') {
            // "-->" outside a comment is still one token; otherwise the token is "-" or "--".
            Take();
            if (FCurrent == '-') {
                Take();
                if (FCurrent == '>') {
                    Take();
                    FInContent = true;
                }
            }
        } else if (c == '"' || c == '\'') {
            // A quoted value runs to the matching quote and keeps both quotes. An unclosed quote
            // runs to the end of input.
            Take();
            if (!FInContent) {
                while (FCurrent != c && FCurrent != kEndOfInput)
                    Take();
                if (FCurrent == c)
                    Take();
            }
        } else if (c == '&') {
            // An entity runs up to and including ';' and stops before a blank or the end, so "&"
            // followed by a blank is just "&".
            Take();
            while (FCurrent != ';' && !White(FCurrent) && FCurrent != kEndOfInput)
                Take();
            if (FCurrent == ';')
                Take();
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            // A name starts with a letter or '_' and goes on through letters, digits and "_-.:".
            // So "n:a-b.c_1" is one token, and "BillingPostal=Code" reads as the shorter name
            // "BillingPostal".
            Take();
            while (std::isalnum(static_cast<unsigned char>(FCurrent)) || std::strchr("_-.:", FCurrent) != nullptr)
                Take();
        } else {
            // Any other character, such as '=' or a stray byte, is a token by itself.
            Take();
        }
        return FToken;
    }

private:
    static bool White(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // Whether the text from the current character on starts with `text` within the current line.
    bool At(std::string_view text) const {
        // FPosition indexes the character after FCurrent, so text[k] is compared with
        // FLine[FPosition + k - 1].
        if (FCurrent != text[0])
            return false;
        for (size_t k = 1; k < text.size(); ++k)
            if (FPosition + k - 1 >= FLine.size() || FLine[FPosition + k - 1] != text[k])
                return false;
        return true;
    }
    // Steps within the line while characters are left in it.
    void Step() {
        if (FPosition < FLine.size()) {
            FCurrent = FLine[FPosition++];
            return;
        }
        // Past the last line, Step yields '\n' and then the end-of-input character as a
        // one-character line. So the text always ends with a line break before the end, as it does
        // for the text serializer.
        FLine = FNext < FLines.size() ? FLines[FNext++] : std::string(1, kEndOfInput);
        FPosition = 0;
        FCurrent = '\n';
    }
    void Take() {
        FToken += FCurrent;
        Step();
    }

    // The input lines, already split and stripped of carriage returns.
    std::vector<std::string> FLines;
    // Index of the next line in FLines to load.
    size_t FNext = 0;
    std::string FLine;
    size_t FPosition = 0; // index in FLine of the character after FCurrent
    // Starts as a blank so that the first Next skips it and steps into the first line, which
    // itself begins with a line break character.
    char FCurrent = ' ';
    // FInContent is set after '>', "/>", "?>" or "-->" and after a body ends. Only one of FInCData
    // and FInComment is set at a time.
    bool FInContent = false, FInCData = false, FInComment = false;
    std::string FToken;
};

// A text serializer fed line by line through ReadLine, as a reader without the text in memory is.
class TLineReader : public TXMLTextSerializer {
public:
    // Only ReadLine is overridden, so the base class must get its whole input through it.
    explicit TLineReader(std::string text) : FText(std::move(text)) {}
    // Returns true only when called with nothing left to read. For "ab", the first call gives "ab"
    // and false; the second gives "" and true. That matches ReadLineSteps for the in-memory
    // serializer.
    bool ReadLine(std::string& line) override {
        const bool wasEmpty = FAt >= FText.size();
        size_t end = FText.find('\n', FAt);
        if (end == std::string::npos)
            end = FText.size();
        // After the last line FAt is one past the size, so std::min keeps substr inside the text.
        line = FText.substr(std::min(FAt, FText.size()), end - std::min(FAt, FText.size()));
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        FAt = end + 1;
        return wasEmpty;
    }

private:
    std::string FText;
    size_t FAt = 0;
};

// Random XML-like text: markup pieces, names, quotes, entities, line breaks and stray bytes.
std::string RandomXMLishText(std::mt19937& random) {
    // Fragments of openers, closers, quotes, entities and line breaks, chosen so that random joins
    // pass through every mode of the tokenizer, including unclosed bodies and quotes.
    static const char* const kPieces[] = {
        "<", ">", "/>", "</", "<?", "?>", "<!", "<![CDATA[", "]]>", "<!--", "-->", "-", "=", "\"", "'",
        "&", "&amp;", "&lt;", ";", " ", "  ", "\t", "\r\n", "\n", "\r", "a", "name", "n:s", "x_1.2-y",
        "text with blanks", "\x1A", "\xC3\xA9", "]", "[", "!", "?", "/", "1",
    };
    // Up to 60 pieces; zero pieces gives an empty text.
    std::uniform_int_distribution<size_t> pieceCount(0, 60);
    std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
    std::string text;
    for (size_t n = pieceCount(random); n > 0; --n)
        text += kPieces[piece(random)];
    return text;
}

// Unlike Tokens, the end-of-input token is kept. The cap of 10000 stops a tokenizer that never
// reaches the end.
std::vector<std::string> TokensOf(TXMLTextSerializer& s) {
    std::vector<std::string> tokens;
    std::string token;
    do {
        s.ReadToken(token);
        tokens.push_back(token);
    } while (token != std::string(1, kEndOfInput) && tokens.size() < 10000);
    return tokens;
}

TEST(XMLTokenizerTest, TokensMatchAPlainTokenizerOnRandomText) {
    // A fixed seed makes each of the 3000 texts the same on every run.
    std::mt19937 random(25);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RandomXMLishText(random);
        TReferenceTokenizer reference(text);
        std::vector<std::string> expected;
        do
            expected.push_back(reference.Next());
        while (expected.back() != std::string(1, kEndOfInput) && expected.size() < 10000);

        auto inMemory = TXMLStringSerializer::Create(text);
        ASSERT_EQ(TokensOf(*inMemory), expected) << testing::PrintToString(text);
        // A separate copy, so the check after reading shows that reading in place left the
        // caller's characters alone.
        const std::string caller = text;
        auto overCallers = TXMLStringSerializer::CreateOver(caller);
        ASSERT_EQ(TokensOf(*overCallers), expected) << testing::PrintToString(text);
        ASSERT_EQ(caller, text);
        // The line-fed reader must give the same tokens as the readers that hold the whole text.
        std::unique_ptr<TLineReader> byLines(new TConstructed<TLineReader>(text));
        ASSERT_EQ(TokensOf(*byLines), expected) << testing::PrintToString(text);
    }
}

// After the tokens "<" and "first", a long line is written. The next tokens of the line being read
// must be unchanged, and the written line must sit after all remaining input.
TEST(XMLTokenizerTest, WritingWhileReadingKeepsTheLineBeingRead) {
    // The tokenizer works on the serializer's own text in place; output appended to that text in
    // the middle of a line must not disturb the rest of the line.
    auto s = TXMLStringSerializer::Create("<first a=\"1\" b=\"2\">\r\n<second/>\r\n");
    std::string token;
    s->ReadToken(token);
    s->ReadToken(token);
    EXPECT_EQ(token, "first");
    const std::string written(1000, 'w');
    // 1000 characters appended in the middle of reading the first line.
    s->WriteLine(written);
    std::vector<std::string> rest;
    for (int i = 0; i < 8; ++i) {
        s->ReadToken(token);
        rest.push_back(token);
    }
    // The last of these tokens, "<", belongs to the second line, which by then has been taken out
    // of the text.
    EXPECT_EQ(rest, (std::vector<std::string>{"a", "=", "\"1\"", "b", "=", "\"2\"", ">", "<"}));
    // Only the written output is left in the text once the second line is the current one.
    EXPECT_EQ(s->GetText(), written + "\r\n");
    s->ReadToken(token);
    EXPECT_EQ(token, "second");
    s->ReadToken(token);
    EXPECT_EQ(token, "/>");
    std::string line;
    // Output written while reading is read back as input once the input before it is used up.
    s->ReadRestOfLine(line);
    EXPECT_EQ(line, written);
    // Read to the end, the text holds only what is written after.
    EXPECT_EQ(s->GetText(), "");
    s->Write("tail");
    s->Flush();
    EXPECT_EQ(s->GetText(), "tail");
}

// ---- Reading over the caller's text ----------------------------------------------------------

bool Within(std::string_view part, const std::string& text) {
    // True when the view's characters lie inside text's own buffer, which shows that the view
    // refers to the caller's storage.
    return part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size();
}

// GetToken and GetLine point into the caller's string. After the first line is read, GetText shows
// only what is left.
TEST(XMLBorrowedTextTest, ReadingViewsTheCallersTextAndWritingLeavesItAlone) {
    // The reader works in the caller's characters; a write moves what is left into text of its
    // own, and what was handed out before still reads the same.
    const std::string caller = "<first a=\"1\">\r\n<second/>\r\n";
    const std::string before = caller;
    auto s = TXMLStringSerializer::CreateOver(caller);
    std::string token;
    s->ReadToken(token);
    s->ReadToken(token);
    EXPECT_EQ(s->GetToken(), "first");
    EXPECT_TRUE(Within(s->GetToken(), caller));
    const std::string_view line = s->GetLine();
    EXPECT_TRUE(Within(line, caller));
    EXPECT_EQ(s->GetText(), "<second/>\r\n");

    // Writing needs room of its own, so what is left to read moves out of the caller's string
    // (checked below). The line view taken before must still read the same.
    s->WriteLine("written");
    EXPECT_EQ(line, "<first a=\"1\">");
    EXPECT_EQ(s->GetText(), "<second/>\r\nwritten\r\n");
    EXPECT_FALSE(Within(s->GetText(), caller));
    std::vector<std::string> rest;
    for (int i = 0; i < 7; ++i) {
        s->ReadToken(token);
        rest.push_back(token);
    }
    EXPECT_EQ(rest, (std::vector<std::string>{"a", "=", "\"1\"", ">", "<", "second", "/>"}));
    s->ReadRestOfLine(token);
    EXPECT_EQ(token, "written");
    // SetText replaces the remaining text, and the caller's string stays as it was.
    s->SetText("again");
    EXPECT_EQ(s->GetText(), "again");
    EXPECT_EQ(caller, before);
}

TEST(XMLStringSerializerTest, RoomMadeAheadChangesNoText) {
    // A reader over the caller's text keeps what is left to read; a writer writes as without room.
    const std::string caller = "<a>1</a>\r\n<b/>\r\n";
    auto reader = TXMLStringSerializer::CreateOver(caller);
    std::string line;
    reader->ReadLine(line);
    // Reserving room over borrowed text leaves the remaining text as it was; a later write appends
    // after it.
    reader->Reserve(64);
    EXPECT_EQ(reader->GetText(), "<b/>\r\n");
    reader->WriteLine("more");
    EXPECT_EQ(reader->GetText(), "<b/>\r\nmore\r\n");

    // No room, less room than the output needs, and more than enough must all give the same text.
    for (const size_t room : {size_t{0}, size_t{3}, size_t{4096}}) {
        auto writer = TXMLStringSerializer::Create();
        writer->Reserve(room);
        writer->WriteLine("<first>");
        writer->Write("  text");
        writer->WriteLine("</first>");
        writer->Flush();
        EXPECT_EQ(writer->GetText(), "<first>\r\n  text</first>\r\n") << room;
    }
}

// Each case lists every line up to and including the one for which ReadLine reports the end. An
// empty text gives a single empty line, and a text ending in '\n' gives one more empty line.
TEST(XMLBorrowedTextTest, ReadLineSteps) {
    struct TCase {
        std::string Text;
        std::vector<std::string> Lines; // until ReadLine reports the end of the text
    };
    const TCase cases[] = {
        {"", {""}},
        {"one\r\ntwo\r\r", {"one", "two", ""}},
        {"a\n\nb", {"a", "", "b", ""}},
        {"last\n", {"last", ""}},
    };
    for (const TCase& c : cases) {
        const std::string caller = c.Text;
        auto s = TXMLStringSerializer::CreateOver(caller);
        std::vector<std::string> lines;
        std::string line;
        bool end = false;
        // The bound of 10 ends the loop if ReadLine never reports the end.
        while (!end && lines.size() < 10) {
            end = s->ReadLine(line);
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.Lines) << testing::PrintToString(c.Text);
        EXPECT_EQ(s->GetText(), "");
        // Read to the end, the text holds only what is written after.
        s->Write("tail");
        s->Flush();
        EXPECT_EQ(s->GetText(), "tail");
        EXPECT_EQ(caller, c.Text);
    }
}

// The plain escaper replaces only &, < and >. Quotes, line breaks and multi-byte characters pass
// through unchanged.
TEST(XMLEscapingTest, EscapingMatchesAPlainEscaperOnRandomText) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(0, 40);
    const std::string alphabet = "&<>\"' a;\r\n\xC3\xA9";
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += alphabet[pick(random)];
        std::string expected;
        for (char c : text)
            expected += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
        ASSERT_EQ(EscapeXMLText(text), expected) << testing::PrintToString(text);
        std::string appended = "head";
        // The escaped text is appended after what the string already holds; "head" must survive.
        AppendEscapedXMLText(appended, text);
        ASSERT_EQ(appended, "head" + expected);
        ASSERT_EQ(UnescapeXMLText(expected), text);
    }
}

// Decodes the five entities wherever they start, one character at a time.
std::string PlainUnescape(std::string_view text) {
    // The entities are tried at each position. After a match, decoding goes on after the entity,
    // so "&amp;lt;" yields "&lt;" and not "<".
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    std::string out;
    // A text that matches no entity is copied one character at a time.
    for (size_t i = 0; i < text.size();) {
        bool decoded = false;
        for (const auto& [entity, character] : kEntities)
            if (text.substr(i, entity.size()) == entity) {
                out += character;
                i += entity.size();
                decoded = true;
                break;
            }
        if (!decoded)
            out += text[i++];
    }
    return out;
}

// Joined pieces can complete an entity: "&lt" followed by ";" decodes to "<", while "&am" followed
// by ";" stays as written. "&#65;" is never decoded.
TEST(XMLEscapingTest, UnescapingMatchesAPlainDecoderOnRandomText) {
    // Entities whole and cut short, next to plain text; long texts are decoded in place, short
    // ones aside.
    static const char* const kPieces[] = {"&amp;", "&lt;", "&gt;", "&apos;", "&quot;", "&", "&am", "&lt",
                                          "&#65;", ";", "a", "text ", "<", "\xC3\xA9", "&amp;lt;"};
    std::mt19937 random(31);
    std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<int> count(0, 120);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int n = count(random); n > 0; --n)
            text += kPieces[piece(random)];
        std::string out = "head";
        // The decoded text is appended after "head".
        AppendUnescapedXMLText(out, text);
        ASSERT_EQ(out, "head" + PlainUnescape(text)) << testing::PrintToString(text);
    }
}

TEST(XMLEscapingTest, AShortDecodedValueStaysInTheStringsOwnStorage) {
    // Escaped, the value is longer than the string holds without a block of its own; decoded it
    // is not.
    const std::string value = "a & b < c";
    // The plain value fits in an empty string's capacity.
    ASSERT_LE(value.size(), std::string().capacity());
    const std::string escaped = EscapeXMLText(value);
    // The escaped form, 21 characters long, does not.
    ASSERT_GT(escaped.size(), std::string().capacity());
    std::string out;
    AppendUnescapedXMLText(out, escaped);
    EXPECT_EQ(out, value);
    // Capacity equal to an empty string's shows the output was never grown to the escaped length
    // and kept there.
    EXPECT_EQ(out.capacity(), std::string().capacity());
}

// ---- Streaming writer -------------------------------------------------------------------------

TEST(XMLStreamingTest, WriteStringForms) {
    // The name may carry attribute text. With StripTypes the attribute text is dropped from the
    // start tag. The end tag always uses just the name. Empty text gives "<Name />", and text is
    // escaped.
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

// TTestPoint writes Name, X, Y and Visible in that order, each nested four blanks deeper than its
// parent.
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
    // The shared indentation level is back at 0 after the write.
    EXPECT_EQ(GetXMLIndentLevel(), 0);
    const size_t written = s->GetText().size();
    // A null object leaves the text untouched.
    s->WriteObject("None", nullptr);
    EXPECT_EQ(s->GetText().size(), written) << "no object writes nothing";
}

TEST(XMLStreamingTest, RepeatedItemsAndStrings) {
    auto list = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    list->AddNew();
    auto s = TXMLStringSerializer::Create();
    // Every item of the list becomes an element of the same name, nested inside an outer element
    // of that name. An empty Name is written as "<Name />".
    s->WriteRepeated("P", list.get());
    // One element per string; the empty string gives a self-closing tag.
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
    // A point whose WriteTo writes all of TTestPoint's fields and then throws.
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

// The indentation level must be the same after a throwing write as before it.
TEST(XMLStreamingTest, AFailingWriteRestoresTheIndentation) {
    auto point = Make<TFailingPoint>();
    auto s = TXMLStringSerializer::Create();
    // A non-zero start level shows the level is restored, not just reset to zero.
    SetXMLIndentLevel(1);
    EXPECT_THROW(s->WriteObject("Point", point.get()), rtl::Exception);
    EXPECT_EQ(GetXMLIndentLevel(), 1);
    // Sets the level back, because it stays with the thread and the tests that follow on it expect
    // zero.
    SetXMLIndentLevel(0);
}

TEST(XMLStreamingTest, TheIndentationIsKeptPerThread) {
    SetXMLIndentLevel(3);
    int other = -1;
    // A new thread starts at level 0 whatever this thread has set.
    std::thread([&] { other = GetXMLIndentLevel(); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(GetXMLIndentLevel(), 3);
    SetXMLIndentLevel(0);
}

// ---- Streaming reader -------------------------------------------------------------------------

TEST(XMLStreamingTest, ObjectsRoundTrip) {
    // Values chosen to test escaping, negative numbers, the extreme int32 and a true flag, read
    // back both with and without type attributes.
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
        // Starting Y at 5 shows that reading overwrites it with INT32_MIN and does not keep a
        // default.
        back->Y = 5;
        in->ReadObject("Point", back.get());
        EXPECT_EQ(back->Name, point->Name);
        EXPECT_EQ(back->X, -4);
        EXPECT_EQ(back->Y, INT32_MIN) << "the null marker travels as the element's text";
        EXPECT_EQ(back->Visible, 1);
    }
}

// Elements with other names, processing instructions and comments are skipped. Named entities are
// decoded, but "&#65;" is not. A sought name that carries attribute text matches the bare element.
// End tags may have blanks or line breaks inside.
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
        // End tags in any layout.
        {"<Name>abc</Name >", "Name", "abc"},
        {"<Name>abc</ Name>", "Name", "abc"},
        {"<Name>abc</Name\r\n>", "Name", "abc"},
        {"<Name>abc</\r\nName>", "Name", "abc"},
    };
    for (const auto& c : cases) {
        auto s = TXMLStringSerializer::Create(c.Input);
        // "old" must be replaced even when the element is empty.
        std::string text = "old";
        s->ReadString(c.Name, text);
        EXPECT_EQ(text, c.Text) << c.Input;
    }
}

// ReadString step by step through the tokens, for comparison with its shortcut over whole lines.
void PlainReadString(TXMLTextSerializer& s, std::string_view tag, std::string& text) {
    // Reads one element per loop and returns when its name is the tag. Other elements are read
    // through and dropped.
    while (true) {
        // Processing instructions and comments, then line-break tokens, may come before each
        // element.
        s.SkipPIsAndComments();
        while (s.GetToken() == "\n")
            s.NextToken();
        // End of input before the sought element raises the EOF error, whose text ErrorTexts
        // checks.
        if (s.IsEndOfInput())
            break;
        s.Expect("<");
        // The name is compared with the whole tag, so a name token that is longer or shorter does
        // not match.
        const bool sought = s.GetToken() == tag;
        s.NextToken();
        // A self-closing sought element gives empty text; any other self-closing element is
        // skipped.
        if (s.Accept("/>")) {
            if (sought) {
                text.clear();
                return;
            }
            continue;
        }
        // Attributes are not accepted: after the name the next token must be '>'. That is why the
        // start "<@ a=\"1\">" fails.
        s.Expect(">");
        std::string content;
        // Content tokens are decoded and joined until the next "<" or "</". A nested element then
        // fails at the expectation of "</".
        while (s.GetToken() != "<" && s.GetToken() != "</" && !s.IsEndOfInput()) {
            AppendUnescapedXMLText(content, s.GetToken());
            s.NextToken();
        }
        s.Expect("</");
        // For the sought element the end tag must carry its name exactly; for any other element
        // any token is accepted in its place.
        if (sought)
            s.Expect(tag);
        else
            s.NextToken();
        s.Expect(">");
        if (sought) {
            text = std::move(content);
            return;
        }
    }
    s.Error("Reached EOF - Unable to find string tag name \"" + std::string(tag) + "\"");
}

// Each stream holds one to five elements in random layouts. Some have attributes, missing or
// mismatched end tags, comments in content, or several lines. Every mistake must give the same
// error text as PlainReadString.
TEST(XMLStreamingTest, ReadStringMatchesPlainTokenReadingOnRandomStreams) {
    // Short and long names (two alike but for their first eight characters), and one the
    // tokenizer reads as a shorter name.
    static const char* const kNames[] = {"Name",           "n:x",           "Other",
                                         "_a",             "Billing_Postal", "Shippin_Postal",
                                         "Bill.Postal:C-1", "BillingPostal=Code"};
    // Contents include whitespace only, stray bytes, a line break, nested markup, a comment, and
    // entities at the start, middle and end.
    static const char* const kContents[] = {"v",
                                            "",
                                            "   ",
                                            " a > b &lt; ",
                                            "x<!--c-->y",
                                            "t\x1Au",
                                            "two\r\nlines",
                                            "x<Name>y</Name>",
                                            "a longer text &amp; more of it",
                                            "sixteen letters \x1A after them",
                                            "&lt;&gt;&amp;&apos;&quot;&unknown; &#65; & end",
                                            "            ",
                                            "         \t x",
                                            "value 12345 &amp; 17",
                                            "&lt;",
                                            "a &amp;",
                                            "ends with an entity &quot;"};
    static const char* const kStarts[] = {"    <@>", "    <@>", "<@>", "\t<@ a=\"1\">", "    <@ >", "<@\r\n>",
                                          "  <!-- c --><@>"};
    static const char* const kEnds[] = {"</@>",  "</@>",     "</@>",  "</@>",    "</@ >",
                                        "</ @>", "</@\r\n>", "</@x>", "</Name>", "</Billing_Postal>",
                                        ""};
    std::mt19937 random(23);
    std::uniform_int_distribution<size_t> name(0, std::size(kNames) - 1), content(0, std::size(kContents) - 1);
    std::uniform_int_distribution<size_t> end(0, std::size(kEnds) - 1), start(0, std::size(kStarts) - 1);
    // One to five elements per stream.
    std::uniform_int_distribution<int> count(1, 5);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        std::vector<std::string> wanted;
        for (int n = count(random); n > 0; --n) {
            const std::string tag = kNames[name(random)];
            std::string open = kStarts[start(random)], close = kEnds[end(random)];
            for (std::string* part : {&open, &close})
                if (const size_t at = part->find('@'); at != std::string::npos)
                    part->replace(at, 1, tag);
            // The tag replaces '@' in the chosen start and end. Each element ends with "\r\n". In
            // most rounds the tag sought next is the element just written.
            text += open + kContents[content(random)] + close + "\r\n";
            // Mostly the element that comes next, sometimes one further on or none.
            wanted.push_back(name(random) == 0 ? kNames[name(random)] : tag);
        }
        // Two readers use ReadString, with a copy and over the caller's text; the third reads with
        // plain token steps.
        auto own = TXMLStringSerializer::Create(text);
        auto borrowed = TXMLStringSerializer::CreateOver(text);
        auto plain = TXMLStringSerializer::Create(text);
        for (const std::string& tag : wanted) {
            std::string ownText = "old", borrowedText = "old", plainText = "old";
            const std::string ownError = ParseErrorOf([&] { own->ReadString(tag, ownText); });
            const std::string borrowedError = ParseErrorOf([&] { borrowed->ReadString(tag, borrowedText); });
            const std::string plainError = ParseErrorOf([&] { PlainReadString(*plain, tag, plainText); });
            // Error texts, values read and line numbers must all agree. After an error the readers
            // stop.
            ASSERT_EQ(ownError, plainError) << text;
            ASSERT_EQ(borrowedError, plainError) << text;
            ASSERT_EQ(ownText, plainText) << text;
            ASSERT_EQ(borrowedText, plainText) << text;
            // The line numbers must agree too, because they appear in the error texts.
            ASSERT_EQ(own->GetLineNumber(), plain->GetLineNumber()) << text;
            ASSERT_EQ(borrowed->GetLineNumber(), plain->GetLineNumber()) << text;
            if (plainError != "(no error)")
                break;
        }
        // Every reader stands where the plain one does.
        const std::vector<std::string> rest = TokensOf(*plain);
        ASSERT_EQ(TokensOf(*own), rest) << text;
        ASSERT_EQ(TokensOf(*borrowed), rest) << text;
    }
}

// Values of many lengths, one after another: an empty element and a blank one leave the integers
// unchanged, and a value beyond 32 bits goes into int64_t.
TEST(XMLStreamingTest, TypedReadsOfAStream) {
    // Values of every length one after another: each read sees its own text only.
    const std::string text = "    <When>2009-07-06T12:30:00.000Z</When>\r\n"
                             "    <Count>5</Count>\r\n"
                             "    <Empty></Empty>\r\n"
                             "    <Blank>   </Blank>\r\n"
                             "    <Rate>1.5</Rate>\r\n"
                             "    <Name>a &amp; b &lt; c &amp; a longer tail</Name>\r\n"
                             "    <Short>x &amp; y</Short>\r\n"
                             "    <Flag>true</Flag>\r\n"
                             "    <Big>-9000000000</Big>\r\n";
    // Read over the caller's text, so no reader works on its own copy.
    auto s = TXMLStringSerializer::CreateOver(text);
    rtl::TDateTime when = 1;
    // Starting values other than zero show which reads left them unchanged.
    int32_t count = 1, empty = 7, blank = 8;
    double rate = 0;
    std::string name = "old", shortName = "old";
    uint8_t flag = 0;
    int64_t big = 0;
    s->ReadDateTime("When", when);
    s->ReadInteger("Count", count);
    s->ReadInteger("Empty", empty);
    s->ReadInteger("Blank", blank);
    s->ReadDouble("Rate", rate);
    s->ReadString("Name", name);
    s->ReadString("Short", shortName);
    s->ReadBoolean("Flag", flag);
    s->ReadInt64("Big", big);
    rtl::TDateTime expected = 0;
    // The expected time is parsed by the same conversion the reader is checked against.
    ASSERT_TRUE(XMLTextToDateTime("2009-07-06T12:30:00.000Z", expected));
    EXPECT_EQ(when, expected);
    EXPECT_EQ(count, 5);
    // Blank content counts as empty and does not change the value.
    EXPECT_EQ(empty, 7);
    EXPECT_EQ(blank, 8);
    EXPECT_EQ(rate, 1.5);
    EXPECT_EQ(name, "a & b < c & a longer tail");
    EXPECT_EQ(shortName, "x & y");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(big, -9000000000LL);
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
        {"<Name>x</Namex>",
         [](TXMLStringSerializer& s) {
             std::string t;
             s.ReadString("Name", t);
         },
         "XML Parse error ( Expected : Name ) in line : 1:\r\n<<<Name>x</Namex>>>"},
        {"<Point><Name>p</Name><X>1</X><Y>2</Y><Visible>true</Visible></Pointer>",
         [](TXMLStringSerializer& s) { s.ReadObject("Point", Make<TTestPoint>().get()); },
         "XML Parse error ( Expected : Point ) in line : 1:\r\n"
         "<<<Point><Name>p</Name><X>1</X><Y>2</Y><Visible>true</Visible></Pointer>>>"},
        {"</Name>",
         [](TXMLStringSerializer& s) {
             std::string t;
             s.ReadString("Name", t);
         },
         "XML Parse error ( Expected : < ) in line : 1:\r\n<<</Name>>>"},
    };
    // A new serializer and capture for each case keep messages and pieces apart.
    for (const auto& c : cases) {
        auto s = TXMLStringSerializer::Create(c.Input);
        TDebugCapture capture;
        EXPECT_EQ(ParseErrorOf([&] { c.Read(*s); }), c.Message) << c.Input;
        ASSERT_FALSE(capture.Pieces.empty());
        // Debug output is cut at line breaks, so its first piece is the message up to the first
        // "\r".
        EXPECT_EQ(capture.Pieces[0], std::string(c.Message).substr(0, std::string(c.Message).find('\r')))
            << "the error text also goes to the debugger output";
    }
}

// Every prefix that ends before the last character of the final end tag must raise an error, not
// hang or return.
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
    // Eight is the length of "</Point>", so the loop stops one character short of the whole end
    // tag.
    for (size_t length = 0; length < lastTag + 8; ++length) {
        auto in = TXMLStringSerializer::Create(whole.substr(0, length));
        auto back = Make<TTestPoint>();
        EXPECT_THROW(in->ReadObject("Point", back.get()), EPortalServiceError) << whole.substr(0, length);
    }
    // The prefix that ends just after "</Point>" leaves out the final line break and must still
    // read completely.
    auto in = TXMLStringSerializer::Create(whole.substr(0, lastTag + 8));
    auto back = Make<TTestPoint>();
    EXPECT_NO_THROW(in->ReadObject("Point", back.get()));
    EXPECT_EQ(back->X, 12);
}

// WriteList writes nothing, and ReadList leaves the list's one item in place.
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
