// The element tree as XML text: the writer and the parser of elements and of their CDATA and
// comment sections.
#include "serialisation/XMLElements_Internal.h"

#include "rtl/Scope.h"

namespace gorvik {

using namespace xml;

namespace {

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string Expecting(std::string_view expected, std::string_view found) {
    return "expecting \"" + std::string(expected) + "\" but found \"" + std::string(found) + "\"";
}

// The line the tree writer assembles before handing it on; kept from element to element, so that
// writing a tree allocates no line of its own.
thread_local std::string tElementLine;

// Lines as a text list sees them: split at CR LF, LF or CR; a final line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(i));
            break;
        }
        lines.emplace_back(text.substr(i, end - i));
        i = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

size_t LeadingBlankRun(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && IsBlankOrControl(line[n]))
        ++n;
    return n;
}

// The text of an element read with its end tag, before it goes into the element.
thread_local std::string tTextRead;

// The nesting depth of the element being parsed on this thread.
thread_local int tNesting = 0;

// The depth of an element one level further in; an error past the deepest nesting allowed.
int NextNesting(TSerializer& reader) {
    if (tNesting < kMaxXMLNesting)
        return tNesting + 1;
    const std::string message = "Elements are nested deeper than " + rtl::IntToStr(kMaxXMLNesting) + " levels.";
    reader.Error(message);
    throw EPortalServiceError(message);
}


// A document type or entity declaration is never expanded: it is an error.
void RefuseDeclaration(TSerializer& reader, std::string_view token) {
    if (token != "<!")
        return;
    const std::string message = "DOCTYPE and entity declarations are not supported.";
    reader.Error(message);
    throw EPortalServiceError(message);
}

} // namespace

// ---- TXMLElement: XML text --------------------------------------------------------------------

void TXMLElement::WriteTo(TSerializer& serializer) {
    // The children use the same line: it is handed on before they are written and filled again
    // after them.
    std::string& line = tElementLine;
    line.clear();
    AppendIndent(line);
    line += '<';
    const std::string& name = *FName;
    line += serializer.GetStripTypes() ? std::string_view(name).substr(0, name.find(' ')) : std::string_view(name);
    serializer.Write(line);
    if (FAttributes && !serializer.GetStripTypes()) {
        TXMLIndentRaise raise;
        const bool previous = serializer.GetWriteTypeAttributes();
        serializer.SetWriteTypeAttributes(GetWriteTypeAttributes() || FTyped);
        try {
            FAttributes->WriteTo(serializer);
        } catch (...) {
            serializer.SetWriteTypeAttributes(previous);
            throw;
        }
        serializer.SetWriteTypeAttributes(previous);
    }
    const std::string_view tag = std::string_view(name).substr(0, name.find(' '));
    line.clear();
    if (FChildren) {
        line += '>';
        AppendEscapedXMLText(line, GetText());
        serializer.WriteLine(line);
        {
            TXMLIndentRaise raise;
            for (TXMLElement* child : Children())
                child->WriteTo(serializer);
        }
        line.clear();
        AppendIndent(line);
        line += "</";
        line += tag;
        line += '>';
        serializer.WriteLine(line);
    } else if (FTextSize != 0) {
        line += '>';
        AppendEscapedXMLText(line, GetText());
        line += "</";
        line += tag;
        line += '>';
        serializer.WriteLine(line);
    } else {
        serializer.WriteLine(" />");
    }
}

void TXMLElement::ReadFrom(TSerializer& reader) {
    const rtl::TTemporaryChange nesting(tNesting, NextNesting(reader));
    TSharingScope sharing;
    TTokens tokens(reader);
    std::string_view token;
    auto next = [&] { token = tokens.Read(); };
    auto peek = [&] { token = tokens.Peek(); };
    auto skipProcessingInstructions = [&] {
        while (Is(token, "<?")) {
            do
                next();
            while (!Is(token, "?>") && !IsEnd(token));
            next();
        }
    };
    auto expect = [&](std::string_view expected) {
        if (!Is(token, expected))
            reader.Error(Expecting(expected, token));
        else
            next();
    };

    peek();
    skipProcessingInstructions();
    RefuseDeclaration(reader, token);
    if (!Is(token, "<")) {
        reader.Error(Expecting("<", token));
        return;
    }
    if (tNesting == 1 && ReadInPlace(reader)) {
        // What is left is the root's end tag.
        token = tokens.Read();
        if (tokens.Text() && Is(token, "</") && tokens.Text()->SkipEndTagAndReadNext(*FName))
            return;
        expect("</");
        expect(*FName);
        expect(">");
        return;
    }
    next();
    if (FName->empty() && !IsIdentStart(token))
        reader.Error("Identifier expected.");
    SetName(token);
    next();
    if (!Is(token, ">") && !Is(token, "/>")) {
        ShareAttributes(ReadSharedAttributes(reader));
        peek();
    }
    if (Is(token, "/>")) {
        next();
        return;
    }
    // Most elements are a text and their end tag on the line of their start tag.
    if (tokens.Text()) {
        std::string& text = tTextRead;
        text.assign(GetText());
        if (tokens.Text()->ReadTextAndEndTag(*FName, text)) {
            SetText(text);
            return;
        }
    }
    next();
    skipProcessingInstructions();
    // The writer ends an element's text with a line break and the indentation of what follows it;
    // that layout is no part of the text, or every save and reload would add another line.
    bool textEndsHere = false;
    std::string text(GetText());
    auto dropLayout = [&] {
        if (textEndsHere)
            DropTrailingLayout(text);
        textEndsHere = false;
    };
    try {
        while (!Is(token, "</") && !IsEnd(token)) {
            if (Is(token, "<![CDATA[") || Is(token, "<!--") || Is(token, "<"))
                dropLayout();
            if (Is(token, "<![CDATA[")) {
                AddCDataSection({})->ReadFrom(reader);
                next();
            } else if (Is(token, "<!--")) {
                AddComment({})->ReadFrom(reader);
                next();
            } else if (Is(token, "<")) {
                AddChild({}, {})->ReadFrom(reader);
                peek();
            } else {
                RefuseDeclaration(reader, token);
                AppendUnescapedXMLText(text, token);
                textEndsHere = true;
                next();
            }
            skipProcessingInstructions();
        }
    } catch (...) {
        SetText(text);
        throw;
    }
    if (FChildren)
        dropLayout();
    SetText(text);
    if (tokens.Text() && Is(token, "</") && tokens.Text()->SkipEndTagAndReadNext(*FName))
        return;
    expect("</");
    expect(*FName);
    expect(">");
}

bool TXMLElement::ReadInPlace(TSerializer& reader) {
    // Only a reader over a text in memory, at the "<" of a fresh element.
    if (reader.ClassType() != &TXMLStringSerializer::ClassInfo || FChildren || FTextSize != 0 || FAttributes)
        return false;
    auto& in = static_cast<TXMLStringSerializer&>(reader);
    const std::string_view line = in.GetLineFromToken();
    if (line.empty() || line[0] != '<' || in.GetToken().size() != 1)
        return false;
    // The rest of the token's line has to be followed, in the same text, by its line break and the
    // text not read yet (a line of the reader's own ends in a NUL instead).
    const std::string_view unread = in.GetText();
    const char* const lineEnd = line.data() + line.size();
    const std::less<const char*> before;
    if (!before(lineEnd, unread.data()))
        return false;
    const char* at = lineEnd;
    while (at != unread.data() && *at == '\r')
        ++at;
    if (at == unread.data() || *at != '\n' || at + 1 != unread.data())
        return false;
    const std::string_view text(line.data(), static_cast<size_t>(unread.data() + unread.size() - line.data()));

    const std::string* const name = FName;
    TInPlaceReader inPlace(text, tNesting);
    bool read = false;
    try {
        read = inPlace.ReadRoot(*this);
    } catch (...) {
        Clear();
        FTextSize = 0;
        FName = name;
        throw;
    }
    // The reader gets what follows as a text of its own; reading a lot less than that goes token
    // by token, so that reading many elements from one text stays linear.
    const std::string_view rest = read ? text.substr(inPlace.EndTagLineStart()) : std::string_view();
    if (!read || rest.size() > inPlace.EndTagLineStart() || inPlace.LineBreaksBefore() == 0) {
        Clear();
        FTextSize = 0;
        FName = name;
        return false;
    }
    // The lines read count for the reader's line numbers.
    in.SetText(std::string(rest));
    std::string done;
    in.ReadRestOfLine(done);
    in.CountLinesRead(inPlace.LineBreaksBefore() - 1);
    // The rest of the token after "<" (its line done) is read with it.
    in.NextToken();
    return true;
}

// ---- Sections ---------------------------------------------------------------------------------

namespace {

// The content token of a section, with the indentation of its first line taken off every line.
void ReadSectionText(TSerializer& reader, std::string& text) {
    std::string content;
    reader.ReadToken(content);
    std::vector<std::string> lines = SplitLines(content);
    if (lines.empty())
        return;
    const size_t width = LeadingBlankRun(lines.front());
    if (LeadingBlankRun(lines.back()) == lines.back().size())
        lines.pop_back();
    text.clear();
    for (std::string& line : lines) {
        if (LeadingBlankRun(line) >= width)
            line.erase(0, width);
        text += line;
        text += "\r\n";
    }
}

} // namespace

std::unique_ptr<TXMLCDataSection> TXMLCDataSection::Create(TXMLElement* parent, std::string_view text) {
    return std::unique_ptr<TXMLCDataSection>(new TConstructed<TXMLCDataSection>(parent, text));
}

void TXMLCDataSection::WriteTo(TSerializer& serializer) {
    serializer.WriteLine(XMLIndent() + "<![CDATA[");
    for (const std::string& line : SplitLines(GetText())) {
        if (line.empty())
            serializer.WriteLine("");
        else
            serializer.WriteLine(XMLIndent() + line);
    }
    serializer.Flush();
    serializer.WriteLine(XMLIndent() + "]]>");
}

void TXMLCDataSection::ReadFrom(TSerializer& reader) {
    std::string text(GetText());
    ReadSectionText(reader, text);
    SetText(text);
}

std::unique_ptr<TXmlCommentSection> TXmlCommentSection::Create(TXMLElement* parent, std::string_view text) {
    return std::unique_ptr<TXmlCommentSection>(new TConstructed<TXmlCommentSection>(parent, text));
}

void TXmlCommentSection::WriteTo(TSerializer& serializer) {
    serializer.WriteLine(XMLIndent() + "<!--");
    for (const std::string& line : SplitLines(GetText()))
        serializer.WriteLine(XMLIndent() + line);
    serializer.WriteLine(XMLIndent() + "-->");
}

void TXmlCommentSection::ReadFrom(TSerializer& reader) {
    std::string text(GetText());
    ReadSectionText(reader, text);
    SetText(text);
}

} // namespace gorvik
