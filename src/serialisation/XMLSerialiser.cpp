// The text end of the XML form: the writers' indentation, escaping, the debugger output, the
// serializer's output lines and the serializer over a text in memory. The tokenizer and the element
// streaming have files of their own.
#include "serialisation/XMLSerialiser.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

namespace gorvik {

// ---- Indentation ------------------------------------------------------------------------------

namespace {
thread_local int tXMLIndentLevel = 0;
}

int GetXMLIndentLevel() {
    return tXMLIndentLevel;
}
void SetXMLIndentLevel(int level) {
    tXMLIndentLevel = level;
}

std::string XMLIndent() {
    return std::string(static_cast<size_t>(std::max(tXMLIndentLevel, 0)) * 4, ' ');
}

TXMLIndentRaise::TXMLIndentRaise() {
    ++tXMLIndentLevel;
}
TXMLIndentRaise::~TXMLIndentRaise() {
    --tXMLIndentLevel;
}

TXMLIndentRestore::TXMLIndentRestore() : FLevel(tXMLIndentLevel), FExceptions(std::uncaught_exceptions()) {}
TXMLIndentRestore::~TXMLIndentRestore() {
    if (std::uncaught_exceptions() > FExceptions)
        tXMLIndentLevel = FLevel;
}

// ---- Escaping ---------------------------------------------------------------------------------

std::string EscapeXMLText(std::string_view text) {
    std::string out;
    AppendEscapedXMLText(out, text);
    return out;
}

void AppendEscapedXMLText(std::string& out, std::string_view text, bool quotes) {
    out.reserve(out.size() + text.size());
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        std::string_view entity;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            if (!quotes)
                continue;
            entity = "&quot;";
            break;
        default:
            continue;
        }
        out.append(text, from, i - from);
        out += entity;
        from = i + 1;
    }
    out.append(text, from);
}

std::string UnescapeXMLText(std::string_view text) {
    std::string out;
    AppendUnescapedXMLText(out, text);
    return out;
}

namespace {

// Decodes the text into `out`, which has room for all of it (the decoded text is never longer);
// returns the decoded length.
size_t DecodeXMLEntities(std::string_view text, char* out) {
    static constexpr struct {
        std::string_view Entity;
        char Character;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    size_t length = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out[length++] = text[i++];
            continue;
        }
        bool decoded = false;
        for (const auto& e : kEntities) {
            if (text.substr(i, e.Entity.size()) == e.Entity) {
                out[length++] = e.Character;
                i += e.Entity.size();
                decoded = true;
                break;
            }
        }
        if (!decoded)
            out[length++] = text[i++];
    }
    return length;
}

} // namespace

void AppendUnescapedXMLText(std::string& out, std::string_view text) {
    // A short text is decoded aside and appended at its decoded length, so that a short value
    // stays in the string's own storage instead of taking a block for its escaped length.
    constexpr size_t kAside = 256;
    if (text.size() <= kAside) {
        char decoded[kAside];
        out.append(decoded, DecodeXMLEntities(text, decoded));
        return;
    }
    const size_t from = out.size();
    out.resize(from + text.size());
    out.resize(from + DecodeXMLEntities(text, out.data() + from));
}

// ---- Debugger output --------------------------------------------------------------------------

namespace {

TDebugOutputSink& TheDebugOutputSink() {
    static TDebugOutputSink sink;
    return sink;
}

void SendDebugPiece(std::string_view piece) {
    if (const auto& sink = TheDebugOutputSink())
        sink(piece);
}

} // namespace

TDebugOutputSink SetDebugOutputSink(TDebugOutputSink sink) {
    return std::exchange(TheDebugOutputSink(), std::move(sink));
}

void DebugOutputText(std::string_view text) {
    constexpr size_t kPiece = 200;
    if (text.empty()) {
        SendDebugPiece(text);
        return;
    }
    size_t i = 0;
    while (i < text.size()) {
        size_t lineEnd = text.find_first_of("\r\n", i);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        if (lineEnd - i <= kPiece) {
            SendDebugPiece(text.substr(i, lineEnd - i));
            i = lineEnd;
            if (i < text.size())
                i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        const size_t blank = text.substr(i, kPiece + 1).rfind(' ');
        const size_t length = blank == std::string_view::npos ? kPiece : blank + 1;
        SendDebugPiece(text.substr(i, length));
        i += length;
    }
}

// ---- TXMLTextSerializer: output ---------------------------------------------------------------

void TXMLTextSerializer::Write(std::string_view text) {
    FPendingLine += text;
}

void TXMLTextSerializer::WriteLine(std::string_view text) {
    if (FPendingLine.empty()) {
        EmitLine(text);
        return;
    }
    // The pending line is taken away before it is emitted, as if it were moved out, but its
    // storage is kept for the next line.
    std::string& line = TakePendingLine();
    line += text;
    EmitLine(line);
}

void TXMLTextSerializer::Flush() {
    if (FPendingLine.empty())
        return;
    Emit(TakePendingLine());
}

std::string& TXMLTextSerializer::TakePendingLine() {
    FEmittedLine.swap(FPendingLine);
    FPendingLine.clear();
    return FEmittedLine;
}

void TXMLTextSerializer::Destroying() {
    Flush();
    TSerializer::Destroying();
}

// ---- TXMLStringSerializer ---------------------------------------------------------------------

std::unique_ptr<TXMLStringSerializer> TXMLStringSerializer::Create() {
    return std::unique_ptr<TXMLStringSerializer>(new TConstructed<TXMLStringSerializer>());
}

std::unique_ptr<TXMLStringSerializer> TXMLStringSerializer::Create(std::string text) {
    return std::unique_ptr<TXMLStringSerializer>(new TConstructed<TXMLStringSerializer>(std::move(text)));
}

std::unique_ptr<TXMLStringSerializer> TXMLStringSerializer::CreateOver(std::string_view text) {
    return std::unique_ptr<TXMLStringSerializer>(new TConstructed<TXMLStringSerializer>(TBorrowed{}, text));
}

void TXMLStringSerializer::BeforeTextChange() {
    KeepLineOwn();
    if (FTextBorrowed) {
        // The caller's text is only ever read: what is left of it becomes the serializer's own.
        FText.assign(FBorrowedText.substr(FReadOffset));
        FBorrowedText = {};
        FTextBorrowed = false;
        FReadOffset = 0;
    }
    if (FReadOffset >= FText.size()) {
        FText.clear();
        FReadOffset = 0;
    }
}

void TXMLStringSerializer::SetText(std::string text) {
    KeepLineOwn();
    FText.assign(text);
    FBorrowedText = {};
    FTextBorrowed = false;
    FReadOffset = 0;
}

void TXMLStringSerializer::Reserve(size_t bytes) {
    BeforeTextChange();
    FText.reserve(FText.size() + bytes);
}

bool TXMLStringSerializer::ReadLineInPlace(std::string_view& line) {
    const std::string_view text = Text();
    const bool wasEmpty = FReadOffset >= text.size();
    const size_t lineFeed = text.find('\n', FReadOffset);
    const size_t end = lineFeed == std::string_view::npos ? text.size() : lineFeed;
    line = text.substr(FReadOffset, end - FReadOffset);
    FReadOffset = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
    while (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return wasEmpty;
}

bool TXMLStringSerializer::ReadLine(std::string& line) {
    // Borrowed text does not change while it is read, so lines viewing it stay as they are.
    if (!FTextBorrowed)
        BeforeTextChange();
    const std::string_view text = Text();
    const bool wasEmpty = FReadOffset >= text.size();
    const size_t lineFeed = text.find('\n', FReadOffset);
    const size_t end = lineFeed == std::string_view::npos ? text.size() : lineFeed;
    line.assign(text.substr(FReadOffset, end - FReadOffset));
    FReadOffset = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!FTextBorrowed && FReadOffset >= text.size()) {
        FText.clear();
        FReadOffset = 0;
    }
    return wasEmpty;
}

bool TXMLStringSerializer::EmitLine(std::string_view text) {
    BeforeTextChange();
    FText += text;
    FText += "\r\n";
    return false;
}

bool TXMLStringSerializer::Emit(std::string_view text) {
    BeforeTextChange();
    FText += text;
    return false;
}

} // namespace gorvik
