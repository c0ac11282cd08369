// The XML text serializer's element streaming: simple values, objects and lists written as
// elements, and read back by name.
#include "serialisation/XMLSerialiser.h"

#include "serialisation/XMLSerialiser_Internal.h"

#include <algorithm>

namespace gorvik {

// ---- Streaming writer -------------------------------------------------------------------------

namespace {

// The indentation, "<" or "</" and the name: the start of every line the streaming writer makes.
std::string LineStart(std::string_view opening, std::string_view name) {
    // Same width as XMLIndent: four blanks per level and none for a negative level, so level 2
    // gives eight blanks.
    std::string line(static_cast<size_t>(std::max(GetXMLIndentLevel(), 0)) * 4, ' ');
    line += opening;
    line += name;
    return line;
}

} // namespace

void TXMLTextSerializer::WriteString(std::string_view name, std::string_view text) {
    // With GetStripTypes the start tag drops everything after the first blank. The end tag always
    // uses the bare tag, so the name "Size int" gives "<Size>" or "<Size int>", both closed by
    // "</Size>".
    std::string line = LineStart("<", GetStripTypes() ? TagOf(name) : name);
    // An empty text becomes a self-closing element, which ReadString takes back as an empty string
    // through its "/>" branch.
    if (text.empty()) {
        line += " />";
        WriteLine(line);
        return;
    }
    line += '>';
    AppendEscapedXMLText(line, text);
    line += "</";
    line += TagOf(name);
    line += '>';
    WriteLine(line);
}

void TXMLTextSerializer::BeginElement(std::string_view name) {
    std::string line = LineStart("<", GetStripTypes() ? TagOf(name) : name);
    line += '>';
    WriteLine(line);
    // The level rises after the start line, so the children sit one step deeper; EndElement lowers
    // it before its own line, so the end tag lines up with the start tag.
    SetXMLIndentLevel(GetXMLIndentLevel() + 1);
}

void TXMLTextSerializer::EndElement(std::string_view name) {
    SetXMLIndentLevel(GetXMLIndentLevel() - 1);
    std::string line = LineStart("</", TagOf(name));
    line += '>';
    WriteLine(line);
}

void TXMLTextSerializer::WriteObject(std::string_view name, TSerializable* object) {
    if (!object)
        return;
    // If WriteTo throws between BeginElement and EndElement, the raised level would stay; the
    // restorer puts it back only in that case.
    TXMLIndentRestore restore;
    BeginElement(name);
    object->WriteTo(*this);
    EndElement(name);
}

void TXMLTextSerializer::WriteRepeated(std::string_view name, TSerializableList* list) {
    if (!list)
        return;
    TXMLIndentRestore restore;
    BeginElement(name);
    for (int i = 0; i < list->GetCount(); ++i)
        WriteObject(name, list->GetItem(i));
    EndElement(name);
}

void TXMLTextSerializer::WriteStrings(std::string_view name, const TTextList& texts) {
    for (const std::string& text : texts)
        WriteString(name, text);
}

// ---- Streaming reader -------------------------------------------------------------------------

void TXMLTextSerializer::ReadString(std::string_view name, std::string& text) {
    const std::string_view tag = TagOf(name);
    // Most often the element sought is next, whole on its line.
    if (ReadElementInLine(tag, text))
        return;
    // Elements are read in document order until the sought tag turns up. A start tag of another
    // name is read together with its text and end tag; its text is dropped.
    bool found = false;
    while (true) {
        SkipPIsAndComments();
        SkipLineFeedTokens();
        if (IsEndOfInput())
            break;
        Expect("<");
        const bool sought = GetToken() == tag;
        NextToken();
        if (Accept("/>")) {
            if (sought) {
                text.clear();
                found = true;
            }
        } else if (std::string content; sought && ReadTextAndEndTag(tag, content)) {
            text = std::move(content);
            found = true;
        } else {
            Expect(">");
            while (GetToken() != "<" && GetToken() != "</" && !IsEndOfInput()) {
                AppendUnescapedXMLText(content, GetToken());
                NextToken();
            }
            // The sought end tag is first tried on the current line. Otherwise it is read token by
            // token, and its name is checked only for the sought element.
            if (!sought || !SkipEndTagAndReadNext(tag)) {
                Expect("</");
                if (sought)
                    Expect(tag);
                else
                    NextToken();
                Expect(">");
            }
            if (sought) {
                text = std::move(content);
                found = true;
            }
        }
        if (found)
            return;
    }
    Error("Reached EOF - Unable to find string tag name \"" + std::string(name) + "\"");
}

void TXMLTextSerializer::FindObjectStart(std::string_view name) {
    const std::string_view tag = TagOf(name);
    while (true) {
        SkipPIsAndComments();
        SkipLineFeedTokens();
        if (IsEndOfInput())
            break;
        Expect("<");
        const bool sought = GetToken() == tag;
        while (GetToken() != ">" && GetToken() != "/>" && !IsEndOfInput())
            NextToken(); // attributes of object tags are skipped
        // When the input ends, neither ">" nor "/>" is there, and the loop's next end-of-input
        // check raises the error.
        if (!Accept(">") && GetToken() == "/>")
            NextToken();
        // Only the start tag of a mismatching object is consumed, so the search goes on inside its
        // content.
        if (sought)
            return;
    }
    Error("Reached EOF - Unable to find object tag name \"" + std::string(name) + "\"");
}

void TXMLTextSerializer::ReadObjectEnd(std::string_view name) {
    SkipPIsAndComments();
    const std::string_view tag = TagOf(name);
    if (SkipEndTagAndReadNext(tag))
        return;
    Expect("</");
    Expect(tag);
    Expect(">");
}

void TXMLTextSerializer::ReadObject(std::string_view name, TSerializable* object) {
    if (!object)
        return;
    // FindObjectStart leaves the input just after the start tag, ReadFrom reads the object's
    // fields, and ReadObjectEnd consumes the matching end tag.
    FindObjectStart(name);
    object->ReadFrom(*this);
    ReadObjectEnd(name);
}

} // namespace gorvik
