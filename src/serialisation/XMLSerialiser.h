// The text end of the XML form: a serializer that assembles output lines and hands them to an
// output hook, reads input lines through an input hook and cuts them into XML tokens, and streams
// simple objects as elements. TXMLStringSerializer supplies the hooks over a text in memory.
#pragma once

#include "serialisation/SystemSerialiser.h"
#include "serialisation/TextBuffer.h"

#include <functional>
#include <string>
#include <string_view>

namespace gorvik {

// Raised for every XML parse error.
class EPortalServiceError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// The character that stands for the end of input; the tokenizer returns it as a token of its own.
constexpr char kEndOfInput = '\x1A';

// Build-time trace switches: every token / every input line to the debugger output.
constexpr bool TraceTokens = false;
constexpr bool TraceLines = false;

// The indentation level of the XML writers, four blanks per level. Kept per thread, so writers on
// different threads do not disturb each other.
int GetXMLIndentLevel();
void SetXMLIndentLevel(int level);
// XMLIndentLevel times four blanks.
std::string XMLIndent();

// Raises the indentation level by one for its lifetime.
class TXMLIndentRaise {
public:
    TXMLIndentRaise();
    ~TXMLIndentRaise();
    TXMLIndentRaise(const TXMLIndentRaise&) = delete;
    TXMLIndentRaise& operator=(const TXMLIndentRaise&) = delete;
};

// Puts the indentation level back to what it was when a write fails part way.
class TXMLIndentRestore {
public:
    TXMLIndentRestore();
    ~TXMLIndentRestore();
    TXMLIndentRestore(const TXMLIndentRestore&) = delete;
    TXMLIndentRestore& operator=(const TXMLIndentRestore&) = delete;

private:
    int FLevel;
    int FExceptions;
};

// Element text escaping: "&", "<" and ">" become entities; quotation marks and apostrophes stay.
std::string EscapeXMLText(std::string_view text);
// Appends EscapeXMLText (text) to out; with quotes, a quotation mark becomes "&quot;" as well (for
// attribute values).
void AppendEscapedXMLText(std::string& out, std::string_view text, bool quotes = false);
// Decodes "&amp;", "&lt;", "&gt;", "&apos;" and "&quot;" once each; every other "&" sequence
// (numeric references included) stays as it is.
std::string UnescapeXMLText(std::string_view text);
// Appends UnescapeXMLText (text) to out.
void AppendUnescapedXMLText(std::string& out, std::string_view text);

// The debugger output. Texts go out in pieces: a piece ends at a line break (CR, LF or CR LF,
// dropped) or, past 200 characters, after the last blank among the first 201, or after exactly 200.
void DebugOutputText(std::string_view text);
// Where the pieces go (nowhere by default, as without a debugger); returns the previous sink.
using TDebugOutputSink = std::function<void(std::string_view piece)>;
TDebugOutputSink SetDebugOutputSink(TDebugOutputSink sink);

class TXMLTextSerializer : public TSerializer {
    GORVIK_SERIALIZABLE_CLASS(TXMLTextSerializer)
public:
    // Output lines.
    void Write(std::string_view text) override;
    void WriteLine(std::string_view text) override;
    void Flush() override;

    // Input tokens.
    // Final: the element tree reads a text serializer's tokens in place, as these would give them.
    void ReadToken(std::string& token) final;
    void PeekToken(std::string& token) final;
    void ReadRestOfLine(std::string& text) override;
    // Sends the error text to the debugger output and raises EPortalServiceError with it.
    void Error(std::string_view message) override;

    // Streaming form: each string one element, each object a pair of tags, read back in the
    // order written. Names are compared by their tag name (the part before the first blank).
    void WriteString(std::string_view name, std::string_view text) override;
    void ReadString(std::string_view name, std::string& text) override;
    void WriteObject(std::string_view name, TSerializable* object) override;
    void ReadObject(std::string_view name, TSerializable* object) override;
    void WriteRepeated(std::string_view name, TSerializableList* list) override;
    void WriteStrings(std::string_view name, const TTextList& texts) override;

    // The tokenizer and the streaming steps.
    void NextChar() {
        if (FPosition > FLine.size())
            return StartNextLine();
        FCurrent = FLine[FPosition - 1];
        ++FPosition;
    }
    void TakeChar() {
        AddCurrentToToken();
        NextChar();
    }
    void ReadUntil(std::string_view terminator);
    void NextToken();
    void Expect(std::string_view token);
    bool Accept(std::string_view token);
    void SkipPIsAndComments();
    void BeginElement(std::string_view name);
    void EndElement(std::string_view name);
    void FindObjectStart(std::string_view name);
    // The rest of the current line from the start of the current token on; empty when the token
    // is not a view of the current line.
    std::string_view GetLineFromToken() const;
    // Steps over `length` characters from the start of the current token, all in the current
    // line and ending with a whole token, and reads the token after them.
    void SkipFromTokenAndReadNext(size_t length);
    // When the current token is "</" and its line goes on with exactly the name and ">", steps
    // over them and reads the token after them, as reading the three would; false otherwise,
    // with nothing read.
    bool SkipEndTagAndReadNext(std::string_view name);
    // When the current token is the ">" of a start tag and the rest of its line is a text (or none)
    // and the end tag of `name`, appends the text (unescaped, and only when it is more than blanks)
    // to `text`, steps over the end tag and reads the token after it, as reading the text and the
    // end tag's tokens would; false otherwise, with nothing read.
    bool ReadTextAndEndTag(std::string_view name, std::string& text);
    // When the current token is the "<" of a start tag of `name` and the rest of its line is ">",
    // a text (or none) and the end tag of `name`: the text (unescaped, and only when it is more
    // than blanks) replaces `text`, and the token after the end tag is read, as reading the start
    // tag, the text and the end tag token by token would; false otherwise, with nothing read.
    bool ReadElementInLine(std::string_view name, std::string& text);
    void ReadObjectEnd(std::string_view name);

    // The current token: a view of the current input line, or of the serializer's own copy for a
    // token that runs over more than one line. Valid until the next token is read.
    std::string_view GetToken() const {
        return FTokenInLine ? FTokenView : std::string_view(FTokenStore);
    }
    std::string_view GetLine() const { return FLine; }
    const std::string& GetPendingLine() const { return FPendingLine; }
    int GetLineNumber() const { return FLineNumber; }
    // Counts that many lines as read: lines a reader of the same text went through on its own.
    void CountLinesRead(size_t lines) { FLineNumber += static_cast<int>(lines); }
    char GetCurrent() const { return FCurrent; }
    bool IsEndOfInput() const {
        const std::string_view token = GetToken();
        return token.size() == 1 && token[0] == kEndOfInput;
    }

protected:
    TXMLTextSerializer() = default;
    // Flushes the pending output before the serializer goes.
    void Destroying() override;
    // The next input line as ReadLine gives it, but as a view: a reader that holds its input in
    // memory hands out its own characters instead of a copy. Such views (lines read before
    // included) have to stay valid until the reader calls KeepLineOwn. The default reads through
    // ReadLine into the serializer's own storage.
    virtual bool ReadLineInPlace(std::string_view& line);
    // Copies the current line and token where they view the reader's own text; a reader calls it
    // before that text changes.
    void KeepLineOwn();

private:
    // The next line through ReadLineInPlace; the end of input becomes the line holding
    // kEndOfInput.
    void ReadNextLine();
    // NextChar at the end of the current line: the line break, then the next line.
    void StartNextLine();
    // The character `ahead` places after Current in the current line; 0 past its end.
    char Ahead(size_t ahead) const;
    // TakeChar, or NextChar, while the current character answers pred.
    template <class Pred> void TakeWhile(Pred pred);
    template <class Pred> void SkipWhile(Pred pred);
    void SkipLineFeedTokens();
    // The pending line, moved into FEmittedLine; the pending line is empty afterwards.
    std::string& TakePendingLine();
    // Blanks and line breaks in content that only lead up to markup on the same line make no
    // token: they are stepped over without being collected.
    void StepOverLayoutBeforeMarkup();
    // Steps over an end tag whose ">" is at `closing` in the current line and reads the token
    // after it.
    void StepOverEndTagAt(size_t closing);
    // When the current line has "<" at `at`, followed by a character that does not make it "<!",
    // "</" or "<?": takes it as the token, as NextToken in content would, and is true. The token
    // has to be clear, and no CDATA section or comment open.
    bool TakeTagOpeningAt(size_t at);

    // The token grows as a view of the input while its characters follow each other there; it
    // becomes a copy of its own when it reaches into another line or the input is about to change.
    void AddCurrentToToken() {
        const size_t at = FPosition - 2; // where Current was taken from, if it was
        if (at < FLine.size() && FLine[at] == FCurrent) {
            const char* const from = FLine.data() + at;
            if (FTokenInLine && FTokenView.data() + FTokenView.size() == from) {
                FTokenView = std::string_view(FTokenView.data(), FTokenView.size() + 1);
                return;
            }
            if (!FTokenInLine && FTokenStore.empty()) {
                FTokenInLine = true;
                FTokenView = std::string_view(from, 1);
                return;
            }
        }
        AddCurrentToTokenCopy();
    }
    void AddLineRangeToToken(size_t from, size_t to) {
        if (from == to)
            return;
        if (FTokenInLine && FTokenView.data() + FTokenView.size() == FLine.data() + from) {
            FTokenView = std::string_view(FTokenView.data(), FTokenView.size() + (to - from));
            return;
        }
        KeepTokenOwn();
        FTokenStore.append(FLine.substr(from, to - from));
    }
    void AddCurrentToTokenCopy();
    void KeepTokenOwn() {
        if (!FTokenInLine)
            return;
        FTokenStore.assign(FTokenView);
        FTokenInLine = false;
    }
    void ClearToken() {
        FTokenStore.clear();
        FTokenInLine = false;
    }

    std::string FPendingLine;
    std::string FEmittedLine; // the pending line while it is emitted; its storage is reused
    std::string_view FLine;    // the current input line: FLineStore or the reader's own text
    std::string FLineStore;
    bool FLineBorrowed = false; // FLine views the reader's text
    size_t FPosition = 1; // 1-based index in FLine of the character after FCurrent
    char FCurrent = ' ';
    std::string FTokenStore;
    bool FTokenInLine = false; // the token is FTokenView, a view of the input
    std::string_view FTokenView;
    bool FInContent = false;
    bool FInCData = false;
    bool FInComment = false;
    int FLineNumber = 0;
};

GORVIK_DEFINE_SERIALIZABLE_CLASS(TXMLTextSerializer, TSerializer);

// A text serializer over one text in memory: the input is consumed from the text's front line by
// line, the output is appended to it.
class TXMLStringSerializer : public TXMLTextSerializer {
    GORVIK_SERIALIZABLE_CLASS(TXMLStringSerializer)
public:
    static std::unique_ptr<TXMLStringSerializer> Create();
    static std::unique_ptr<TXMLStringSerializer> Create(std::string text);
    // A reader over the caller's text without a copy of it: the text has to stay alive and
    // unchanged while the serializer lives. It is never written to; the first write (or SetText)
    // moves what is left to read into the serializer's own text.
    static std::unique_ptr<TXMLStringSerializer> CreateOver(std::string_view text);

    // What is left of the text: the part not yet read, followed by everything written.
    std::string_view GetText() const { return Text().substr(FReadOffset); }
    void SetText(std::string text);
    // Makes room for `bytes` more of written text: a writer that knows its length grows the
    // text once.
    void Reserve(size_t bytes);

    // The line before the first LF (all of the text when there is none) with its trailing CRs
    // removed; true when the text was empty at the call.
    bool ReadLine(std::string& line) override;
    // Appends the text and CR LF.
    bool EmitLine(std::string_view text) override;
    // Appends the text.
    bool Emit(std::string_view text) override;

protected:
    TXMLStringSerializer() = default;
    explicit TXMLStringSerializer(std::string_view text) : FText(text) {}
    struct TBorrowed {};
    TXMLStringSerializer(TBorrowed, std::string_view text) : FBorrowedText(text), FTextBorrowed(true) {}
    // ReadLine over the text in place: the text read stays until it next changes.
    bool ReadLineInPlace(std::string_view& line) override;

private:
    // Before the text changes: the tokenizer's line becomes its own copy, and text read to the
    // end is dropped.
    void BeforeTextChange();
    std::string_view Text() const { return FTextBorrowed ? FBorrowedText : std::string_view(FText); }

    TTextBuffer FText;
    std::string_view FBorrowedText; // the caller's text, read in place while FTextBorrowed
    bool FTextBorrowed = false;
    size_t FReadOffset = 0; // input is consumed by moving this offset
};

GORVIK_DEFINE_SERIALIZABLE_CLASS(TXMLStringSerializer, TXMLTextSerializer);

} // namespace gorvik
