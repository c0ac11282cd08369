// The form toolkit's XML document, for reading: a document loaded from a file or a stream, and
// node handles to walk it. It never reaches the network, refuses documents that declare a
// document type (so no entity is ever expanded) and refuses input above a size cap. A parse
// failure raises EDOMParseError naming the line and the parser's reason.
#pragma once

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vcl {

class EXMLDocError : public rtl::Exception {
public:
    using Exception::Exception;
};
RTL_EXCEPTION_CLASS(EDOMParseError, EXMLDocError);

// The kinds of node a document holds.
enum class TNodeType : uint8_t { ntElement, ntText, ntCData, ntComment, ntProcessingInstr, ntOther };

// A handle on one node of a document; valid while its document lives. An empty handle is valid:
// everything read through it is empty or the caller's default.
class TXMLNode {
public:
    TXMLNode() = default;
    bool IsEmpty() const { return FNode == nullptr; }
    explicit operator bool() const { return FNode != nullptr; }

    TNodeType GetNodeType() const;
    // The element's name as written (with its prefix); "#text", "#cdata-section", "#comment"
    // for those nodes; "" for an empty handle.
    std::string GetNodeName() const;
    // The node's text: for an element, its text and CDATA children joined (no descendants deeper
    // down); for a text node, the text itself.
    std::string GetText() const;
    bool HasAttribute(std::string_view name) const;
    // The attribute's value, or def when the element has no such attribute.
    std::string GetAttribute(std::string_view name, std::string_view def = "") const;

    // Child nodes of every kind, in document order.
    int GetChildCount() const;
    TXMLNode GetChild(int index) const;
    // The first child element of exactly that name; empty when none.
    TXMLNode FindNode(std::string_view name) const;

private:
    friend class TXMLDocument;
    explicit TXMLNode(void* node) : FNode(node) {}
    void* FNode = nullptr; // the parser's node
};

// An XML document for reading. Inactive (no content) until loaded.
class TXMLDocument : public rtl::TObject {
public:
    // The cap on the size of what is loaded, unless SetMaxSize says otherwise.
    static constexpr size_t kDefaultMaxSize = 4 * 1024 * 1024;

    TXMLDocument();
    ~TXMLDocument() override;
    TXMLDocument(const TXMLDocument&) = delete;
    TXMLDocument& operator=(const TXMLDocument&) = delete;

    void SetMaxSize(size_t bytes) { FMaxSize = bytes; }
    size_t GetMaxSize() const { return FMaxSize; }

    // Parses the text, replacing any earlier content. EDOMParseError when the text is not
    // well-formed, is larger than the cap, or declares a document type.
    void LoadFromXML(std::string_view text);
    // Parses the stream from its position to its end; EDOMParseError as above (also when the
    // stream is larger than the cap, which is found before reading it).
    void LoadFromStream(rtl::TStream& stream);
    // Opens the file for reading with writes by others denied and parses it; rtl::EFOpenError
    // when it cannot be opened.
    void LoadFromFile(const std::string& fileName);

    bool GetActive() const { return FDoc != nullptr; }
    // The document's own children (the root element among them); empty handle when inactive.
    TXMLNode GetDocumentNode() const;
    // The root element; empty handle when inactive.
    TXMLNode GetDocumentElement() const;

private:
    void Clear();

    void* FDoc = nullptr; // the parser's document
    size_t FMaxSize = kDefaultMaxSize;
};

} // namespace vcl
