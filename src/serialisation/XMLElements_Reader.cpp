// The element tree read straight from a text in memory: the documents the writer makes are read
// without cutting them into tokens first, to the same tree the tokens give.
#include "serialisation/XMLElements_Internal.h"

namespace gorvik {

namespace xml {

namespace {

// The characters as the tokens class them.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

} // namespace

void TInPlaceReader::SkipBlanks() {
    for (; FAt < FEnd && IsBlank(*FAt); ++FAt)
        FLineBreaks += *FAt == '\n';
}

bool TInPlaceReader::CountLineBreaksAndFindText(std::string_view text) {
    bool found = false;
    for (char c : text) {
        FLineBreaks += c == '\n';
        found = found || !IsBlank(c);
    }
    return found;
}

std::string_view TInPlaceReader::ReadName() {
    const char* const start = FAt;
    if (FAt == FEnd || !IsNameStart(*FAt))
        return {};
    ++FAt;
    while (FAt < FEnd && IsNameChar(*FAt))
        ++FAt;
    return std::string_view(start, static_cast<size_t>(FAt - start));
}

void TInPlaceReader::AppendText(std::string& text, std::string_view raw) {
    if (raw.find('\r') == std::string_view::npos) {
        AppendUnescapedXMLText(text, raw);
        return;
    }
    // Input lines lose the carriage returns before their line feed.
    FLine.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            size_t after = i;
            while (after < raw.size() && raw[after] == '\r')
                ++after;
            if (after < raw.size() && raw[after] == '\n') {
                i = after - 1;
                continue;
            }
        }
        FLine += raw[i];
    }
    AppendUnescapedXMLText(text, FLine);
}

bool TInPlaceReader::ReadAttributes(TXMLElement& element) {
    SkipBlanks();
    if (FAt == FEnd)
        return false;
    if (*FAt == '>' || *FAt == '/')
        return true;
    const char* const rawStart = FAt;
    const char* rawEnd = FAt;
    FItems.clear();
    while (FAt < FEnd && *FAt != '>' && *FAt != '/') {
        const std::string_view name = ReadName();
        if (name.empty())
            return false;
        SkipBlanks();
        if (FAt == FEnd || *FAt != '=')
            return false;
        ++FAt;
        SkipBlanks();
        if (FAt == FEnd || (*FAt != '"' && *FAt != '\''))
            return false;
        const char quote = *FAt++;
        const char* const valueStart = FAt;
        while (FAt < FEnd && *FAt != quote) {
            // A value over more than one line, or the end of input, is left to the tokens.
            if (*FAt == '\n' || *FAt == '\r' || *FAt == kEndOfInput)
                return false;
            ++FAt;
        }
        if (FAt == FEnd)
            return false;
        FItems.emplace_back(name, std::string_view(valueStart, static_cast<size_t>(FAt - valueStart)));
        rawEnd = ++FAt;
        SkipBlanks();
    }
    if (FAt == FEnd)
        return false;
    const std::string_view raw(rawStart, static_cast<size_t>(rawEnd - rawStart));
    for (const auto& [known, list] : FKnown) {
        if (known.size() == raw.size() && SameBytes(known.data(), raw.data(), raw.size())) {
            element.FAttributes = list;
            return true;
        }
    }
    std::shared_ptr<TXMLAttributes> list = TXMLAttributes::Create();
    for (const auto& [name, value] : FItems) {
        std::string unescaped;
        AppendUnescapedXMLText(unescaped, value);
        list->Add(std::string(name), std::move(unescaped));
    }
    if (FKnown.size() < kMaxKnown)
        FKnown.emplace_back(raw, list);
    element.FAttributes = std::move(list);
    return true;
}

bool TInPlaceReader::ReadElement(TXMLElement& element, int level) {
    // At the "<".
    ++FAt;
    const std::string_view name = ReadName();
    if (name.empty())
        return false;
    element.SetName(name);
    if (!ReadAttributes(element))
        return false;
    if (*FAt == '/') {
        if (FEnd - FAt < 2 || FAt[1] != '>' || level == 0)
            return false;
        FAt += 2;
        return true;
    }
    ++FAt; // ">"
    return ReadContent(element, level);
}

bool TInPlaceReader::ReadContent(TXMLElement& element, int level) {
    // The layout behind a text goes when markup follows it.
    bool textEndsHere = false;
    for (;;) {
        const char* const start = FAt;
        const char* const markup = static_cast<const char*>(std::memchr(FAt, '<', static_cast<size_t>(FEnd - FAt)));
        if (!markup || FEnd - markup < 2)
            return false;
        const std::string_view between(start, static_cast<size_t>(markup - start));
        if (between.find(kEndOfInput) != std::string_view::npos)
            return false;
        // Blanks alone make no text.
        if (CountLineBreaksAndFindText(between)) {
            AppendText(element.FText, between);
            textEndsHere = true;
        }
        FAt = markup;
        const char next = markup[1];
        if (next == '!' || next == '?')
            return false;
        if (next != '/') {
            if (textEndsHere)
                DropTrailingLayout(element.FText);
            textEndsHere = false;
            if (FNesting + level + 1 > kMaxXMLNesting)
                return false;
            if (!ReadElement(*element.AddChild({}, {}), level + 1))
                return false;
            continue;
        }
        if (element.FChildren && textEndsHere)
            DropTrailingLayout(element.FText);
        if (level == 0) {
            // The root's end tag is left to the tokens, on a line of its own after the start tag's.
            const char* lineStart = markup;
            while (lineStart > FBegin && lineStart[-1] != '\n') {
                if (!IsBlank(lineStart[-1]))
                    return false;
                --lineStart;
            }
            if (lineStart == FBegin)
                return false;
            FEndTagLine = lineStart;
            return true;
        }
        const std::string& tag = element.GetName();
        FAt += 2;
        if (static_cast<size_t>(FEnd - FAt) <= tag.size() || !SameBytes(FAt, tag.data(), tag.size()) ||
            FAt[tag.size()] != '>')
            return false;
        FAt += tag.size() + 1;
        return true;
    }
}

bool TInPlaceReader::ReadRoot(TXMLElement& root) {
    if (FAt == FEnd || *FAt != '<')
        return false;
    return ReadElement(root, 0);
}

} // namespace xml

} // namespace gorvik
