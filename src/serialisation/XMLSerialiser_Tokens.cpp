// The XML text serializer's reading side: the character classes, input lines read in place and
// cut into tokens, and the shortcuts that read a whole element on its line.
#include "serialisation/XMLSerialiser.h"

#include "serialisation/XMLSerialiser_Internal.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace gorvik {

// ---- TXMLTextSerializer: characters and tokens ------------------------------------------------

namespace {

// The character classes of the tokenizer, one table look-up per character.
enum : uint8_t { kWhite = 1, kLetter = 2, kNameChar = 4, kTextEnd = 8, kEntityEnd = 16 };

constexpr std::array<uint8_t, 256> MakeCharClasses() {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool white = c == '\t' || c == '\n' || c == '\r' || c == ' ';
        uint8_t k = 0;
        if (white)
            k |= kWhite | kEntityEnd;
        if (letter)
            k |= kLetter;
        if (letter || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':')
            k |= kNameChar;
        if (c == '<' || c == kEndOfInput)
            k |= kTextEnd;
        if (c == ';' || c == kEndOfInput)
            k |= kEntityEnd;
        classes[static_cast<size_t>(c)] = k;
    }
    return classes;
}

constexpr std::array<uint8_t, 256> kCharClasses = MakeCharClasses();

bool HasClass(char c, uint8_t classes) {
    return (kCharClasses[static_cast<unsigned char>(c)] & classes) != 0;
}
bool IsWhitespace(char c) {
    return HasClass(c, kWhite);
}
bool IsLetter(char c) {
    return HasClass(c, kLetter);
}
bool IsNameChar(char c) {
    return HasClass(c, kNameChar);
}
// A name the tokenizer reads as one name token.
bool IsTokenName(std::string_view name) {
    if (name.empty() || (!IsLetter(name[0]) && name[0] != '_'))
        return false;
    for (char c : name)
        if (!IsNameChar(c))
            return false;
    return true;
}
// Names are short: compared in place, eight characters at a time, rather than through a call.
bool SameChars(const char* a, const char* b, size_t length) {
    for (; length >= 8; a += 8, b += 8, length -= 8) {
        uint64_t wordA = 0, wordB = 0;
        std::memcpy(&wordA, a, sizeof wordA);
        std::memcpy(&wordB, b, sizeof wordB);
        if (wordA != wordB)
            return false;
    }
    for (size_t i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
// True when `line` holds `name` at `at`, followed by ">".
bool IsNameAndCloseAt(std::string_view line, size_t at, std::string_view name) {
    if (at >= line.size() || line.size() - at <= name.size() || line[at + name.size()] != '>')
        return false;
    return SameChars(line.data() + at, name.data(), name.size());
}
// Eight characters of a text as one word.
uint64_t LoadEight(const char* text) {
    uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    return word;
}
// The high bit of every byte of the word equal to `c`: such a byte makes its byte of the XOR zero,
// and only a zero byte (or one above it) borrows in the subtraction. A byte above one equal to `c`
// may be marked too, so only whether there is one, and where the lowest is, can be told.
constexpr uint64_t kByteOnes = 0x0101010101010101u;
uint64_t BytesOf(uint64_t word, char c) {
    const uint64_t v = word ^ (kByteOnes * static_cast<unsigned char>(c));
    return (v - kByteOnes) & ~v & (kByteOnes * 0x80u);
}
// Content of blanks alone makes no token.
bool IsBlankText(std::string_view text) {
    for (char c : text)
        if (!IsWhitespace(c))
            return false;
    return true;
}
bool IsLineFeedToken(std::string_view token) {
    return token.size() == 1 && token[0] == '\n';
}

} // namespace

void TXMLTextSerializer::AddCurrentToTokenCopy() {
    KeepTokenOwn();
    FTokenStore += FCurrent;
}

void TXMLTextSerializer::ReadNextLine() {
    // A line of the reader's own text stays where it is; the serializer's own line storage is
    // about to be reused.
    if (!FLineBorrowed)
        KeepTokenOwn();
    static constexpr char kEndOfInputLine[] = {kEndOfInput};
    const bool endOfInput = ReadLineInPlace(FLine);
    FLineBorrowed = FLine.data() != FLineStore.data();
    if (endOfInput && FLine.empty()) {
        FLine = std::string_view(kEndOfInputLine, 1);
        FLineBorrowed = false;
    }
    ++FLineNumber;
    if (TraceLines)
        DebugOutputText(">>" + std::string(FLine));
}

bool TXMLTextSerializer::ReadLineInPlace(std::string_view& line) {
    FLineStore.clear();
    const bool endOfInput = ReadLine(FLineStore);
    line = FLineStore;
    return endOfInput;
}

void TXMLTextSerializer::KeepLineOwn() {
    KeepTokenOwn();
    if (!FLineBorrowed)
        return;
    FLineStore.assign(FLine);
    FLine = FLineStore;
    FLineBorrowed = false;
}

void TXMLTextSerializer::StartNextLine() {
    ReadNextLine();
    FPosition = 1;
    FCurrent = '\n';
}

template <class Pred>
void TXMLTextSerializer::TakeWhile(Pred pred) {
    // Whole runs of the current line are taken at once; the result is that of TakeChar per
    // character.
    while (pred(FCurrent)) {
        AddCurrentToToken();
        const size_t from = FPosition - 1, end = FLine.size();
        size_t to = from;
        while (to < end && pred(FLine[to]))
            ++to;
        AddLineRangeToToken(from, to);
        if (to < end) {
            FCurrent = FLine[to];
            FPosition = to + 2;
            return;
        }
        FPosition = end + 1;
        NextChar();
    }
}

template <class Pred>
void TXMLTextSerializer::SkipWhile(Pred pred) {
    while (pred(FCurrent)) {
        const size_t from = FPosition - 1, end = FLine.size();
        size_t to = from;
        while (to < end && pred(FLine[to]))
            ++to;
        if (to < end) {
            FCurrent = FLine[to];
            FPosition = to + 2;
            return;
        }
        FPosition = end + 1;
        NextChar();
    }
}

void TXMLTextSerializer::StepOverLayoutBeforeMarkup() {
    if (!IsWhitespace(FCurrent))
        return;
    size_t to = FPosition - 1;
    while (to < FLine.size() && IsWhitespace(FLine[to]))
        ++to;
    if (to < FLine.size() && FLine[to] == '<') {
        FCurrent = '<';
        FPosition = to + 2;
    }
}

std::string_view TXMLTextSerializer::GetLineFromToken() const {
    const std::less<const char*> before;
    const char* const start = FTokenView.data();
    const char* const lineEnd = FLine.data() + FLine.size();
    if (!FTokenInLine || before(start, FLine.data()) || !before(start, lineEnd))
        return {};
    return std::string_view(start, static_cast<size_t>(lineEnd - start));
}

void TXMLTextSerializer::SkipFromTokenAndReadNext(size_t length) {
    // As if the last character skipped had just been taken.
    const size_t last = static_cast<size_t>(FTokenView.data() - FLine.data()) + length - 1;
    FPosition = last + 2;
    NextChar();
    // Most often the start tag ends right there: its ">" read as NextToken would read it.
    const size_t at = FPosition - 2;
    if (FCurrent == '>' && !FInContent && !FInCData && !FInComment && at < FLine.size() && FLine[at] == '>') {
        ClearToken();
        FTokenInLine = true;
        FTokenView = std::string_view(FLine.data() + at, 1);
        NextChar();
        FInContent = true;
        return;
    }
    // Or a leaf ends right there with " />", as the writer ends one.
    if (FCurrent == ' ' && !FInContent && !FInCData && !FInComment && at < FLine.size() && FLine.size() - at >= 3 &&
        FLine[at] == ' ' && FLine[at + 1] == '/' && FLine[at + 2] == '>') {
        ClearToken();
        FTokenInLine = true;
        FTokenView = std::string_view(FLine.data() + at + 1, 2);
        FPosition = at + 4; // as if the ">" had just been taken
        NextChar();
        FInContent = true;
        return;
    }
    NextToken();
}

bool TXMLTextSerializer::SkipEndTagAndReadNext(std::string_view name) {
    const std::string_view token = GetToken();
    if (token.size() != 2 || token[0] != '<' || token[1] != '/' || FInContent || name.empty())
        return false;
    // The name has to be what the tokenizer reads as one name.
    if (!IsTokenName(name))
        return false;
    const size_t at = FPosition - 2; // Current, the first character after "</"
    if (at >= FLine.size() || FLine[at] != FCurrent || FLine.size() - at <= name.size() ||
        FLine.substr(at, name.size()) != name || FLine[at + name.size()] != '>')
        return false;
    // As if ">" had just been taken.
    FPosition = at + name.size() + 2;
    FInContent = true;
    NextChar();
    NextToken();
    return true;
}

bool TXMLTextSerializer::ReadTextAndEndTag(std::string_view name, std::string& text) {
    const std::string_view token = GetToken();
    if (token.size() != 1 || token[0] != '>' || !FInContent || FInCData || FInComment || name.empty())
        return false;
    const size_t at = FPosition - 2; // Current, the first character after ">"
    if (at >= FLine.size() || FLine[at] != FCurrent)
        return false;
    const size_t markup = FLine.find('<', at);
    if (markup == std::string_view::npos)
        return false;
    const std::string_view content = FLine.substr(at, markup - at);
    if (content.find(kEndOfInput) != std::string_view::npos)
        return false;
    // The end tag, with a name the tokenizer reads as one name.
    const size_t nameAt = markup + 2;
    if (FLine.size() - markup < name.size() + 3 || FLine[markup + 1] != '/' ||
        FLine.substr(nameAt, name.size()) != name || FLine[nameAt + name.size()] != '>')
        return false;
    if (!IsTokenName(name))
        return false;
    if (!IsBlankText(content))
        AppendUnescapedXMLText(text, content);
    StepOverEndTagAt(nameAt + name.size());
    return true;
}

bool TXMLTextSerializer::ReadElementInLine(std::string_view name, std::string& text) {
    const std::string_view token = GetToken();
    if (!FTokenInLine || token.size() != 1 || token[0] != '<' || FInContent || FInCData || FInComment)
        return false;
    const size_t at = FPosition - 2; // Current, the first character after "<"
    if (at >= FLine.size() || FLine.data() + at != token.data() + 1 || FLine[at] != FCurrent)
        return false;
    // The start tag: the name, read by the tokenizer as one name, and ">".
    if (name.empty() || (!IsLetter(name[0]) && name[0] != '_') || FLine.size() - at <= name.size() ||
        FLine[at + name.size()] != '>')
        return false;
    if (!SameChars(FLine.data() + at, name.data(), name.size()))
        return false;
    for (char c : name)
        if (!IsNameChar(c))
            return false;
    // The text up to the next markup, in one pass; it ends with the end tag.
    const size_t textAt = at + name.size() + 1;
    size_t markup = textAt;
    bool entities = false;
    // Eight characters at a time up to the eight that hold markup or the end of input; with the
    // first character in the lowest byte, the lowest marked byte is where that is.
    constexpr bool kLowByteFirst = std::endian::native == std::endian::little;
    for (; FLine.size() - markup >= 8; markup += 8) {
        const uint64_t word = LoadEight(FLine.data() + markup);
        const uint64_t stops = BytesOf(word, '<') | BytesOf(word, kEndOfInput);
        const uint64_t ampersands = BytesOf(word, '&');
        if (stops == 0) {
            entities = entities || ampersands != 0;
            continue;
        }
        if (kLowByteFirst) {
            const int stop = std::countr_zero(stops); // the high bit of the stopping byte
            entities = entities || (ampersands & ((uint64_t{1} << stop) - 1)) != 0;
            markup += static_cast<size_t>(stop / 8);
        }
        break;
    }
    for (; markup < FLine.size(); ++markup) {
        const char c = FLine[markup];
        if (HasClass(c, kTextEnd))
            break;
        entities = entities || c == '&';
    }
    if (markup >= FLine.size() || FLine[markup] != '<') // none, or the end of input within the text
        return false;
    if (markup + 1 >= FLine.size() || FLine[markup + 1] != '/' || !IsNameAndCloseAt(FLine, markup + 2, name))
        return false;
    const std::string_view content = FLine.substr(textAt, markup - textAt);
    // Content of blanks alone makes no token.
    if (IsBlankText(content))
        text.clear();
    else if (!entities)
        text.assign(content);
    else {
        text.clear();
        AppendUnescapedXMLText(text, content);
    }
    StepOverEndTagAt(markup + 2 + name.size());
    return true;
}

void TXMLTextSerializer::StepOverEndTagAt(size_t closing) {
    // As if the end tag's ">" had just been taken.
    ClearToken();
    FPosition = closing + 2;
    FInContent = true;
    NextChar();
    // Most often the end tag ends its line, as the writer ends it, and the next line opens a
    // tag behind its indentation.
    if (FPosition == 1 && FCurrent == '\n') {
        size_t to = 0;
        while (to < FLine.size() && IsWhitespace(FLine[to]))
            ++to;
        if (TakeTagOpeningAt(to))
            return;
    }
    NextToken();
}

bool TXMLTextSerializer::TakeTagOpeningAt(size_t at) {
    if (FLine.size() < 2 || at > FLine.size() - 2 || FLine[at] != '<')
        return false;
    const char next = FLine[at + 1];
    if (next == '!' || next == '/' || next == '?')
        return false;
    // As NextToken takes it: the "<" as a token of its own, outside content.
    FTokenInLine = true;
    FTokenView = FLine.substr(at, 1);
    FCurrent = next;
    FPosition = at + 3;
    FInContent = false;
    if (TraceTokens)
        DebugOutputText("Token = \"<\"");
    return true;
}

char TXMLTextSerializer::Ahead(size_t ahead) const {
    const size_t index = FPosition - 2 + ahead; // FLine index of the character `ahead` after Current
    return index < FLine.size() ? FLine[index] : '\0';
}

void TXMLTextSerializer::ReadUntil(std::string_view terminator) {
    auto atTerminator = [&] {
        if (FCurrent != terminator[0])
            return false;
        for (size_t k = 1; k < terminator.size(); ++k)
            if (Ahead(k) != terminator[k])
                return false;
        return true;
    };
    std::string collected;
    while (FCurrent != kEndOfInput && !atTerminator()) {
        collected += FCurrent;
        NextChar();
    }
    KeepTokenOwn();
    FTokenStore += collected;
    for (size_t k = 0; k < terminator.size(); ++k)
        NextChar();
}

void TXMLTextSerializer::NextToken() {
    ClearToken();
    if (FInCData) {
        ReadUntil("]]>");
        FInCData = false;
        FInContent = true;
        return;
    }
    if (FInComment) {
        ReadUntil("-->");
        FInComment = false;
        FInContent = true;
        return;
    }
    if (FInContent) {
        StepOverLayoutBeforeMarkup();
        // Most often markup follows that opens a tag.
        if (FCurrent == '<' && TakeTagOpeningAt(FPosition - 2))
            return;
        TakeWhile([](char c) { return IsWhitespace(c); });
        if (FCurrent != '<' && FCurrent != kEndOfInput) {
            TakeWhile([](char c) { return !HasClass(c, kTextEnd); });
            if (TraceTokens)
                DebugOutputText("Markup = \"" + std::string(GetToken()) + "\"");
            return;
        }
    } else {
        SkipWhile([](char c) { return IsWhitespace(c); });
    }

    switch (FCurrent) {
    case kEndOfInput:
        if (GetToken().empty())
            TakeChar();
        break;
    case '<':
        ClearToken();
        TakeChar();
        if (FCurrent == '!') {
            if (Ahead(1) == '[' && Ahead(2) == 'C' && Ahead(3) == 'D' && Ahead(4) == 'A' && Ahead(5) == 'T' &&
                Ahead(6) == 'A' && Ahead(7) == '[') {
                FInCData = true;
                for (int k = 0; k < 8; ++k)
                    TakeChar();
                if (FCurrent == '\n')
                    NextChar();
            } else {
                TakeChar();
                if (FCurrent == '-' && Ahead(1) == '-') {
                    TakeChar();
                    TakeChar();
                    FInComment = true;
                    if (FCurrent == '\n')
                        NextChar();
                }
            }
        } else if (FCurrent == '/' || FCurrent == '?') {
            TakeChar();
        }
        FInContent = FInCData || FInComment;
        break;
    case '>':
        TakeChar();
        FInContent = true;
        break;
    case '/':
    case '?':
        TakeChar();
        if (FCurrent == '>') {
            TakeChar();
            FInContent = true;
        }
        break;
    case '-':
        TakeChar();
        if (FCurrent == '-') {
            TakeChar();
            if (FCurrent == '>') {
                TakeChar();
                FInContent = true;
            }
        }
        break;
    case '=':
        TakeChar();
        break;
    case '"':
    case '\'': {
        const char quote = FCurrent;
        TakeChar();
        if (!FInContent) {
            TakeWhile([quote](char c) { return c != quote && c != kEndOfInput; });
            if (FCurrent == quote)
                TakeChar();
        }
        break;
    }
    case '&':
        TakeChar();
        TakeWhile([](char c) { return !HasClass(c, kEntityEnd); });
        if (FCurrent == ';')
            TakeChar();
        break;
    default:
        if (IsLetter(FCurrent) || FCurrent == '_') {
            // A name never runs past its line: taken as one view of the line where it starts there.
            const size_t at = FPosition - 2; // where Current was taken from
            if (!FTokenInLine && FTokenStore.empty() && at < FLine.size() && FLine[at] == FCurrent) {
                const size_t end = FLine.size();
                size_t to = at + 1;
                while (to < end && IsNameChar(FLine[to]))
                    ++to;
                FTokenInLine = true;
                FTokenView = FLine.substr(at, to - at);
                if (to < end) {
                    FCurrent = FLine[to];
                    FPosition = to + 2;
                } else {
                    FPosition = end + 1;
                    NextChar();
                }
                break;
            }
            TakeChar();
            TakeWhile([](char c) { return IsNameChar(c); });
        } else {
            TakeChar();
        }
    }
    if (TraceTokens)
        DebugOutputText("Token = \"" + std::string(GetToken()) + "\"");
}

void TXMLTextSerializer::ReadToken(std::string& token) {
    NextToken();
    token.assign(GetToken());
}

void TXMLTextSerializer::PeekToken(std::string& token) {
    if (GetToken().empty())
        NextToken();
    token.assign(GetToken());
}

void TXMLTextSerializer::ReadRestOfLine(std::string& text) {
    if (FPosition > FLine.size()) {
        ReadNextLine();
        FPosition = 1;
        FCurrent = '\n';
    }
    text.assign(FLine.substr(FPosition - 1));
    FPosition = FLine.size() + 1;
}

void TXMLTextSerializer::Error(std::string_view message) {
    std::string text = "XML Parse error ( ";
    text += message;
    text += " ) in line : " + rtl::IntToStr(FLineNumber) + ":\r\n<<" + std::string(FLine) + ">>";
    DebugOutputText(text);
    throw EPortalServiceError(text);
}

void TXMLTextSerializer::Expect(std::string_view token) {
    if (GetToken().empty())
        NextToken();
    while (IsLineFeedToken(GetToken()))
        NextToken();
    if (GetToken() != token) {
        Error("Expected : " + std::string(token));
        while (GetToken() != token && !IsEndOfInput())
            NextToken();
    }
    NextToken();
}

bool TXMLTextSerializer::Accept(std::string_view token) {
    if (GetToken() != token)
        return false;
    NextToken();
    return true;
}

void TXMLTextSerializer::SkipPIsAndComments() {
    if (GetToken().empty())
        NextToken();
    while (GetToken() == "<?" || GetToken() == "<!--") {
        if (GetToken() == "<?") {
            while (GetToken() != "?>" && !IsEndOfInput())
                NextToken();
        } else {
            NextToken(); // the comment's content
        }
        NextToken();
    }
}

// Steps over whitespace-only character data, so that the end of input behind the last element is
// seen as such.
void TXMLTextSerializer::SkipLineFeedTokens() {
    while (!GetToken().empty() && GetToken().find_first_not_of("\t\n\r ") == std::string::npos)
        NextToken();
}

} // namespace gorvik
