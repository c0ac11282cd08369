// The attribute lists of elements: reading, writing and parsing them, and the lists that elements
// of one parse or write share.
#include "serialisation/XMLElements_Internal.h"

namespace gorvik {

namespace xml {

namespace {

thread_local TSharing* tSharing = nullptr;

// Attribute values are written escaped so that a value holding "<", "&" or a quotation mark keeps
// the document well-formed (element text escaping, and "&quot;"); values read back are unescaped.
void AppendEscapedAttributeValue(std::string& out, std::string_view value) {
    AppendEscapedXMLText(out, value, true);
}

// The attributes of one output line, assembled before they are handed on (they are written in the
// middle of an element line); kept from list to list.
thread_local std::string tAttributesLine;

// The text of `line` from its start to `end`, when `end` lies within the line.
std::optional<std::string_view> TextUpTo(std::string_view line, const char* end) {
    const std::less_equal<const char*> notAfter;
    if (!end || !notAfter(line.data(), end) || !notAfter(end, line.data() + line.size()))
        return std::nullopt;
    return line.substr(0, static_cast<size_t>(end - line.data()));
}

// Where the attributes being read start: the rest of their line and its number.
struct TAttributesStart {
    std::string_view Line;
    int LineNumber = 0;
};

// Reads attributes up to ">" or "/>" into the list (the attribute reader). With a start, returns
// the attribute text as it stands in the input (first name to last closing quotation mark) when
// the reader is a text serializer and every value was a quoted token of the line the attributes
// started on; it is taken while that line is still the current one, as the closing ">" may be
// on the next. Nothing otherwise.
std::optional<std::string> ReadAttributeItems(TSerializer& reader, TXMLAttributes& attributes,
                                              const TAttributesStart* start = nullptr) {
    TTokens tokens(reader);
    std::string_view token = tokens.Peek();
    std::string raw;
    bool quotedValues = start && tokens.Text() != nullptr;
    while (!Is(token, ">") && !Is(token, "/>") && !IsEnd(token)) {
        std::string name(token);
        if (!IsIdentStart(name))
            reader.Error("identifier expected.");
        token = tokens.Read();
        std::string value;
        if (!Is(token, "=")) {
            reader.Error("expected \"=\"");
            quotedValues = false;
        } else {
            token = tokens.Read();
            // A value may be quoted either way; the writer always uses quotation marks.
            std::string_view quoted = token;
            if (quoted.size() >= 2 && (quoted.front() == '"' || quoted.front() == '\'') && quoted.back() == quoted.front()) {
                if (quotedValues) {
                    const auto upTo = tokens.Text()->GetLineNumber() == start->LineNumber
                                          ? TextUpTo(start->Line, token.data() + token.size())
                                          : std::nullopt;
                    if (upTo)
                        raw.assign(*upTo);
                    else
                        quotedValues = false;
                }
                quoted = quoted.substr(1, quoted.size() - 2);
            } else {
                quotedValues = false;
            }
            AppendUnescapedXMLText(value, quoted);
        }
        token = tokens.Read();
        attributes.Add(std::move(name), std::move(value));
    }
    if (!quotedValues || raw.empty())
        return std::nullopt;
    return raw;
}

} // namespace

TSharingScope::TSharingScope() {
    if (!tSharing)
        tSharing = &FSharing.emplace();
}

TSharingScope::~TSharingScope() {
    if (FSharing)
        tSharing = nullptr;
}

std::shared_ptr<TXMLAttributes> ReadSharedAttributes(TSerializer& reader) {
    if (!tSharing) {
        std::shared_ptr<TXMLAttributes> read = TXMLAttributes::Create();
        read->ReadFrom(reader);
        return read;
    }
    if (!tSharing->Scratch)
        tSharing->Scratch = TXMLAttributes::Create();
    TXMLAttributes& scratch = *tSharing->Scratch;
    scratch.Clear();

    TXMLTextSerializer* const text = TTokens(reader).Text();
    const std::string_view line = text ? text->GetLineFromToken() : std::string_view();
    const int lineNumber = text ? text->GetLineNumber() : 0;
    bool known = false;
    for (const auto& [raw, list] : tSharing->Raws) {
        // Known texts mostly start alike (the same attribute name) and differ near their end:
        // the byte before the closing quotation mark tells most of them apart before the rest.
        if (line.size() < raw.size() || (raw.size() >= 2 && line[raw.size() - 2] != raw[raw.size() - 2]) ||
            std::memcmp(line.data(), raw.data(), raw.size()) != 0)
            continue;
        text->SkipFromTokenAndReadNext(raw.size());
        if (Is(text->GetToken(), ">") || Is(text->GetToken(), "/>"))
            return list;
        // More attributes follow those of the known text.
        for (int i = 0; i < list->GetCount(); ++i)
            scratch.Add(list->GetItem(i).Name, list->GetItem(i).Value);
        known = true;
        break;
    }
    const TAttributesStart start{line, lineNumber};
    const std::optional<std::string> raw = ReadAttributeItems(reader, scratch, text ? &start : nullptr);
    // Known again only as a whole: a text followed by more attributes, or by no end of the start
    // tag, is read item by item.
    const bool recordRaw = !known && raw && text && (Is(text->GetToken(), ">") || Is(text->GetToken(), "/>"));
    for (const auto& list : tSharing->Lists) {
        if (!(*list == scratch))
            continue;
        if (recordRaw && tSharing->Raws.size() < TSharing::kMaxLists)
            tSharing->Raws.emplace_back(*raw, list);
        return list;
    }
    std::shared_ptr<TXMLAttributes> read = TXMLAttributes::Create();
    for (int i = 0; i < scratch.GetCount(); ++i)
        read->Add(scratch.GetItem(i).Name, scratch.GetItem(i).Value);
    if (tSharing->Lists.size() < TSharing::kMaxLists) {
        tSharing->Lists.push_back(read);
        if (recordRaw && tSharing->Raws.size() < TSharing::kMaxLists)
            tSharing->Raws.emplace_back(*raw, read);
    }
    return read;
}

// The list of an attribute text within the current scope; null outside one.
std::shared_ptr<TXMLAttributes> SharedAttributesOf(std::string_view text) {
    if (!tSharing)
        return nullptr;
    for (const auto& [known, list] : tSharing->Texts)
        if (known == text)
            return list;
    std::shared_ptr<TXMLAttributes> list = TXMLAttributes::Create();
    list->Parse(text);
    if (tSharing->Texts.size() < TSharing::kMaxLists)
        tSharing->Texts.emplace_back(std::string(text), list);
    return list;
}

} // namespace xml

using namespace xml;

bool IsIdentStart(std::string_view text) {
    if (text.empty())
        return false;
    const char c = text[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// ---- TXMLAttributes ---------------------------------------------------------------------------

std::unique_ptr<TXMLAttributes> TXMLAttributes::Create() {
    return std::unique_ptr<TXMLAttributes>(NewSerializable<TXMLAttributes>());
}

const TXMLAttribute& TXMLAttributes::GetItem(int index) const {
    if (index < 0 || index >= GetCount())
        throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
    return FItems[static_cast<size_t>(index)];
}

bool TXMLAttributes::operator==(const TXMLAttributes& other) const {
    return FItems == other.FItems;
}

void TXMLAttributes::Clear() {
    FItems.clear();
    FWrittenFor = -1;
}

void TXMLAttributes::Add(std::string name, std::string value) {
    FItems.push_back(TXMLAttribute{std::move(name), std::move(value)});
    FWrittenFor = -1;
}

void TXMLAttributes::Parse(std::string_view text) {
    Clear();
    while (!text.empty()) {
        const size_t blank = text.find(' ');
        std::string_view value = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
        if (value.empty())
            continue;
        const size_t equals = value.find('=');
        const std::string_view name = value.substr(0, equals);
        value = equals == std::string_view::npos ? std::string_view() : value.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        Add(std::string(name), std::string(value));
    }
}

void TXMLAttributes::WriteTo(TSerializer& serializer) {
    if (FItems.empty())
        return;
    const bool typeAttributes = serializer.GetWriteTypeAttributes();
    if (FWrittenFor == static_cast<int8_t>(typeAttributes)) {
        serializer.Write(FWritten);
        return;
    }
    auto written = [&](const TXMLAttribute& a) {
        return typeAttributes || a.Name.find("xsi:type") == std::string::npos;
    };
    size_t width = 0;
    for (const auto& a : FItems)
        if (written(a))
            width += a.Name.size() + a.Value.size() + 4;
    const bool wrap = width > 80;
    // The attributes of one output line go out in one piece.
    std::string& piece = tAttributesLine;
    piece.clear();
    for (size_t i = 0; i < FItems.size(); ++i) {
        const TXMLAttribute& a = FItems[i];
        if (!written(a))
            continue;
        if (i > 0 && wrap) {
            serializer.Write(piece);
            piece.clear();
            serializer.WriteLine("");
            AppendIndent(piece);
        } else {
            piece += ' ';
        }
        piece += a.Name;
        piece += "=\"";
        AppendEscapedAttributeValue(piece, a.Value);
        piece += '"';
    }
    serializer.Write(piece);
    if (!wrap) {
        FWritten = piece;
        FWrittenFor = static_cast<int8_t>(typeAttributes);
    }
}

void TXMLAttributes::ReadFrom(TSerializer& reader) {
    ReadAttributeItems(reader, *this);
}
} // namespace gorvik
