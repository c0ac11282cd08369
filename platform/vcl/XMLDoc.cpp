// The XML document on the system's XML parser. Documents come from outside (index files fetched
// from web servers), so the parser never loads anything from the network, a document type
// declaration stops the parse before any of its declarations is read (no entity can be declared,
// let alone expanded), and the input's size is checked before it is parsed.
#include "vcl/XMLDoc.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace vcl {

namespace {

// Handles keep the parser's node as an untyped pointer, so the header needs no parser types; this
// gives the pointer its type back.
xmlNode* AsNode(void* node) { return static_cast<xmlNode*>(node); }

// The parser's global tables are set up once, before any thread parses.
void InitParserOnce() {
    // call_once runs the initialisation exactly once, even when documents are constructed on
    // several threads at the same time.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// Set by the document type hook of one parse; the parser context's private pointer leads to it.
struct TParseGuard {
    // Stays false unless RefuseDocType ran during this parse; LoadFromXML reads it afterwards to
    // pick its message and to refuse the document.
    bool DocTypeSeen = false;
};

// Installed as the internal-subset handler, so the parser calls it as soon as it reaches a
// document type declaration; it marks the guard, found through the context's private pointer, and
// stops the parser, so parsing ends there.
void RefuseDocType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxt*>(context);
    static_cast<TParseGuard*>(ctxt->_private)->DocTypeSeen = true;
    xmlStopParser(ctxt);
}

// Swallows the parser's messages; the reason is read from the context afterwards.
void QuietError(void*, xmlError*) {}

// The message comes from the context's last error, with a generic reason when the parser gave
// none; trailing newlines and spaces are trimmed so the reason ends the message.
std::string ParseErrorMessage(const xmlParserCtxt* ctxt) {
    const xmlError& error = ctxt->lastError;
    std::string reason = error.message ? error.message : "the document is not well-formed";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    return "XML parse error at line " + std::to_string(error.line) + ": " + reason;
}

// Compares the qualified name (prefix, colon, local name) exactly and case-sensitively; nodes that
// are not elements never match. Example: an element b whose namespace has prefix a matches "a:b"
// but not "b".
bool NameIs(const xmlNode* node, std::string_view name) {
    if (node->type != XML_ELEMENT_NODE || !node->name)
        return false;
    std::string full;
    if (node->ns && node->ns->prefix)
        full = std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":";
    full += reinterpret_cast<const char*>(node->name);
    return full == name;
}

std::string ContentOf(const xmlNode* node) {
    return node->content ? reinterpret_cast<const char*>(node->content) : "";
}

} // namespace

// ---- TXMLNode -------------------------------------------------------------------------------------

TNodeType TXMLNode::GetNodeType() const {
    if (!FNode)
        return TNodeType::ntOther;
    // Kinds the enum does not list, such as the document node itself, map to ntOther.
    switch (AsNode(FNode)->type) {
    case XML_ELEMENT_NODE: return TNodeType::ntElement;
    case XML_TEXT_NODE: return TNodeType::ntText;
    case XML_CDATA_SECTION_NODE: return TNodeType::ntCData;
    case XML_COMMENT_NODE: return TNodeType::ntComment;
    case XML_PI_NODE: return TNodeType::ntProcessingInstr;
    default: return TNodeType::ntOther;
    }
}

std::string TXMLNode::GetNodeName() const {
    if (!FNode)
        return "";
    const xmlNode* node = AsNode(FNode);
    // Nodes with fixed names answer first; every other node falls through to prefix plus name.
    switch (node->type) {
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE: return "#document";
    default: break;
    }
    std::string name;
    if (node->type == XML_ELEMENT_NODE && node->ns && node->ns->prefix)
        name = std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":";
    if (node->name)
        name += reinterpret_cast<const char*>(node->name);
    return name;
}

std::string TXMLNode::GetText() const {
    if (!FNode)
        return "";
    const xmlNode* node = AsNode(FNode);
    // A text or CDATA node gives its own content; any other node joins only its direct text and
    // CDATA children. Example: <a>x<b>y</b>z</a> gives "xz".
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
        return ContentOf(node);
    std::string text;
    for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            text += ContentOf(child);
    return text;
}

bool TXMLNode::HasAttribute(std::string_view name) const {
    if (!FNode || AsNode(FNode)->type != XML_ELEMENT_NODE)
        return false;
    // Copied because a string_view need not end in a null, and the parser reads names up to one.
    const std::string key(name);
    return xmlHasProp(AsNode(FNode), reinterpret_cast<const xmlChar*>(key.c_str())) != nullptr;
}

std::string TXMLNode::GetAttribute(std::string_view name, std::string_view def) const {
    // Checking first makes a missing attribute yield def; xmlGetProp returns a copy owned by the
    // caller, so it is copied into result and then released with xmlFree.
    if (!HasAttribute(name))
        return std::string(def);
    const std::string key(name);
    xmlChar* value = xmlGetProp(AsNode(FNode), reinterpret_cast<const xmlChar*>(key.c_str()));
    if (!value)
        return std::string(def);
    std::string result(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return result;
}

int TXMLNode::GetChildCount() const {
    if (!FNode)
        return 0;
    int count = 0;
    for (const xmlNode* child = AsNode(FNode)->children; child; child = child->next)
        ++count;
    return count;
}

TXMLNode TXMLNode::GetChild(int index) const {
    if (!FNode || index < 0)
        return TXMLNode();
    xmlNode* child = AsNode(FNode)->children;
    // Takes index steps along the sibling list; an index past the end leaves child null, so the
    // handle is empty, as it is for a negative index.
    for (; child && index > 0; child = child->next)
        --index;
    return TXMLNode(child);
}

TXMLNode TXMLNode::FindNode(std::string_view name) const {
    if (!FNode)
        return TXMLNode();
    // Only direct children are searched, and the first match wins.
    for (xmlNode* child = AsNode(FNode)->children; child; child = child->next)
        if (NameIs(child, name))
            return TXMLNode(child);
    return TXMLNode();
}

// ---- TXMLDocument ---------------------------------------------------------------------------------

TXMLDocument::TXMLDocument() { InitParserOnce(); }

TXMLDocument::~TXMLDocument() { Clear(); }

void TXMLDocument::Clear() {
    // Freeing the tree invalidates every TXMLNode taken from this document.
    if (FDoc)
        xmlFreeDoc(static_cast<xmlDoc*>(FDoc));
    FDoc = nullptr;
}

void TXMLDocument::LoadFromXML(std::string_view text) {
    // Clearing first means a failed load leaves the document inactive rather than holding the
    // earlier content.
    Clear();
    if (text.size() > FMaxSize)
        throw EDOMParseError("XML parse error: the document has " + std::to_string(text.size()) +
                             " bytes, more than the " + std::to_string(FMaxSize) + " accepted");
    // The parser takes the length as an int, so this holds even when SetMaxSize raises the cap
    // above that range.
    if (text.size() > static_cast<size_t>(INT32_MAX))
        throw EDOMParseError("XML parse error: the document is too large");

    xmlParserCtxt* ctxt = xmlNewParserCtxt();
    if (!ctxt)
        throw EXMLDocError("XML parser could not be created");
    TParseGuard guard;
    // The guard lives in this frame and is reachable only through the context, which is freed
    // before this method returns or throws.
    ctxt->_private = &guard;
    // Replaces the default handlers: the document type hook refuses the declaration, structured
    // errors go to QuietError, and the plain and validation error and warning callbacks are
    // cleared so nothing is printed.
    ctxt->sax->internalSubset = RefuseDocType;
    ctxt->sax->serror = QuietError;
    ctxt->sax->error = nullptr;
    ctxt->sax->warning = nullptr;
    ctxt->vctxt.error = nullptr;
    ctxt->vctxt.warning = nullptr;

    // NONET forbids fetching anything over the network; NOCDATA makes CDATA content arrive as text
    // nodes.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    xmlDoc* doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, nullptr, options);
    // The status and the message are read before the context is freed, since both live in it.
    const bool wellFormed = ctxt->wellFormed != 0;
    // A stopped parse is reported as a refused document type, at the line the input had reached,
    // instead of with the parser's own error.
    std::string message = guard.DocTypeSeen ? "XML parse error at line " + std::to_string(ctxt->input ? ctxt->input->line : 0) +
                                                  ": document type declarations are not accepted"
                                            : ParseErrorMessage(ctxt);
    xmlFreeParserCtxt(ctxt);
    // A stopped or failed parse may still return a partial tree, so a result is kept only when it
    // exists, is well-formed and declared no document type; otherwise the tree is freed before
    // throwing.
    if (!doc || !wellFormed || guard.DocTypeSeen) {
        if (doc)
            xmlFreeDoc(doc);
        throw EDOMParseError(message);
    }
    FDoc = doc;
}

void TXMLDocument::LoadFromStream(rtl::TStream& stream) {
    Clear();
    // The size is what remains after the current position; it is checked against the cap before
    // anything is read, so an oversized stream is never buffered.
    const int64_t size = stream.GetSize() - stream.GetPosition();
    if (size < 0 || static_cast<uint64_t>(size) > FMaxSize)
        throw EDOMParseError("XML parse error: the document has " + std::to_string(size) + " bytes, more than the " +
                             std::to_string(FMaxSize) + " accepted");
    std::string text(static_cast<size_t>(size), '\0');
    if (size > 0)
        stream.ReadBuffer(text.data(), static_cast<int32_t>(size));
    LoadFromXML(text);
}

void TXMLDocument::LoadFromFile(const std::string& fileName) {
    // Others cannot write the file while it is read; the stream is closed when it goes out of
    // scope, also when parsing throws.
    rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    LoadFromStream(stream);
}

TXMLNode TXMLDocument::GetDocumentNode() const { return TXMLNode(FDoc); }

TXMLNode TXMLDocument::GetDocumentElement() const {
    // The root is the document's element child; without one the handle is empty.
    return FDoc ? TXMLNode(xmlDocGetRootElement(static_cast<xmlDoc*>(FDoc))) : TXMLNode();
}

} // namespace vcl
