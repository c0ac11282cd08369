// The element tree read straight from a text in memory: the documents the writer makes are read
// without cutting them into tokens first, to the same tree the tokens give.
#include "serialisation/XMLElements_Internal.h"

namespace gorvik {

namespace xml {

namespace {

// What a character is to the tokens, and between markup: a line feed, a carriage return, a blank,
// text (which may start an entity or be the end of input), the start of markup; the start of a
// name or a character of one.
enum : uint8_t {
    kLineFeed = 1,
    kCarriageReturn = 2,
    kText = 4,
    kEntity = 8,
    kEnd = 16,
    kMarkup = 32,
    kNameStart = 64,
    kNameChar = 128
};

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        uint8_t k = kText;
        if (c == '\n')
            k = kLineFeed;
        else if (c == '\r')
            k = kCarriageReturn;
        else if (c == ' ' || c == '\t')
            k = 0;
        else if (c == '&')
            k = kText | kEntity;
        else if (c == kEndOfInput)
            k = kText | kEnd;
        else if (c == '<')
            k = kMarkup;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (letter)
            k |= kNameStart | kNameChar;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':')
            k |= kNameChar;
        classes[static_cast<size_t>(c)] = k;
    }
    return classes;
}

constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

uint8_t ClassOf(char c) {
    return kClasses[static_cast<unsigned char>(c)];
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

void TInPlaceReader::SkipBlanks() {
    for (; FAt < FEnd && IsBlank(*FAt); ++FAt)
        FLineBreaks += *FAt == '\n';
}

const char* TInPlaceReader::ScanContent(uint8_t& seen) {
    // Mostly the writer's layout: a line break and blanks up to the next markup.
    if (FEnd - FAt >= 2 && FAt[0] == '\r' && FAt[1] == '\n') {
        const char* at = FAt + 2;
        constexpr uint64_t kBlanks = 0x2020202020202020ULL;
        for (uint64_t eight; FEnd - at >= 8; at += 8) {
            std::memcpy(&eight, at, 8);
            if (eight != kBlanks)
                break;
        }
        while (at != FEnd && *at == ' ')
            ++at;
        if (at != FEnd && *at == '<') {
            ++FLineBreaks;
            seen = kCarriageReturn | kLineFeed;
            return at;
        }
    }
    size_t lineFeeds = 0;
    uint8_t kinds = 0;
    const char* at = FAt;
    for (; at != FEnd; ++at) {
        const uint8_t k = ClassOf(*at);
        if (k & kMarkup)
            break;
        lineFeeds += k & kLineFeed;
        kinds |= k;
    }
    FLineBreaks += lineFeeds;
    seen = kinds;
    return at;
}

std::string_view TInPlaceReader::ReadName() {
    const char* const start = FAt;
    if (FAt == FEnd || !(ClassOf(*FAt) & kNameStart))
        return {};
    ++FAt;
    while (FAt < FEnd && (ClassOf(*FAt) & kNameChar))
        ++FAt;
    return std::string_view(start, static_cast<size_t>(FAt - start));
}

bool TInPlaceReader::StepOverNameOf(const TXMLElement* other) {
    // The other element's name was read here, so it is a whole name by itself.
    if (!other)
        return false;
    const std::string& name = *other->FName;
    if (name.empty() || static_cast<size_t>(FEnd - FAt) <= name.size() ||
        !SameBytes(FAt, name.data(), name.size()) || (ClassOf(FAt[name.size()]) & kNameChar))
        return false;
    FAt += name.size();
    return true;
}

void TInPlaceReader::AppendText(TXMLElement& element, std::string_view raw) {
    FText.clear();
    if (raw.find('\r') == std::string_view::npos) {
        AppendUnescapedXMLText(FText, raw);
        element.AppendText(FText);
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
    AppendUnescapedXMLText(FText, FLine);
    element.AppendText(FText);
}

bool TInPlaceReader::ReadKnownAttributes(TXMLElement& element) {
    // A known text read again reads as it did; what follows it must end the start tag.
    const char* const start = FAt;
    const size_t lineBreaks = FLineBreaks;
    for (const TKnownAttributes& known : FKnown) {
        if (static_cast<size_t>(FEnd - start) <= known.Raw.size() ||
            !SameBytes(start, known.Raw.data(), known.Raw.size()))
            continue;
        FAt = start + known.Raw.size();
        SkipBlanks();
        if (FAt != FEnd && (*FAt == '>' || *FAt == '/')) {
            FLineBreaks += known.LineBreaks;
            element.FAttributes = known.List;
            return true;
        }
        FAt = start;
        FLineBreaks = lineBreaks;
    }
    return false;
}

bool TInPlaceReader::ReadAttributes(TXMLElement& element) {
    SkipBlanks();
    if (FAt == FEnd)
        return false;
    if (*FAt == '>' || *FAt == '/')
        return true;
    if (ReadKnownAttributes(element))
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
    std::unique_ptr<TXMLAttributes> list = TXMLAttributes::Create();
    for (const auto& [name, value] : FItems) {
        std::string unescaped;
        AppendUnescapedXMLText(unescaped, value);
        list->Add(std::string(name), std::move(unescaped));
    }
    if (FKnown.size() == kMaxKnown) {
        element.OwnAttributes(std::move(list));
        return true;
    }
    element.ShareAttributes(std::shared_ptr<TXMLAttributes>(std::move(list)));
    FKnown.push_back({raw, element.FAttributes, static_cast<size_t>(std::count(raw.begin(), raw.end(), '\n'))});
    return true;
}

bool TInPlaceReader::ReadElement(TXMLElement& element, int level, const TXMLElement* model,
                                 const TXMLElement* previous) {
    // At the "<".
    ++FAt;
    // Records of a list name their fields alike: the name is most often that of the element in the
    // same place of the previous record, or of the previous element.
    if (StepOverNameOf(model)) {
        element.FName = model->FName;
    } else if (StepOverNameOf(previous)) {
        element.FName = previous->FName;
    } else {
        const std::string_view name = ReadName();
        if (name.empty())
            return false;
        element.SetName(name);
    }
    if (!ReadAttributes(element))
        return false;
    if (*FAt == '/') {
        if (FEnd - FAt < 2 || FAt[1] != '>' || level == 0)
            return false;
        FAt += 2;
        return true;
    }
    ++FAt; // ">"
    return ReadContent(element, level, previous);
}

bool TInPlaceReader::ReadContent(TXMLElement& element, int level, const TXMLElement* previous) {
    // The layout behind a text goes when markup follows it.
    bool textEndsHere = false;
    for (;;) {
        const char* const start = FAt;
        uint8_t seen = 0;
        const char* const markup = ScanContent(seen);
        if (FEnd - markup < 2 || (seen & kEnd))
            return false;
        const std::string_view between(start, static_cast<size_t>(markup - start));
        // Blanks alone make no text.
        if (seen & kText) {
            if (seen & (kCarriageReturn | kEntity))
                AppendText(element, between);
            else
                element.AppendText(between);
            textEndsHere = true;
        }
        FAt = markup;
        const char next = markup[1];
        if (next == '!' || next == '?')
            return false;
        if (next != '/') {
            if (textEndsHere)
                DropTrailingLayout(element);
            textEndsHere = false;
            if (FNesting + level + 1 > kMaxXMLNesting)
                return false;
            const uint32_t index = element.FChildCount;
            const TXMLElement* const model = previous && index < previous->FChildCount ? previous->FChildren[index] : nullptr;
            const TXMLElement* const before = index > 0 ? element.FChildren[index - 1] : nullptr;
            if (!ReadElement(*element.AddChild({}, {}), level + 1, model, before))
                return false;
            continue;
        }
        if (element.FChildren && textEndsHere)
            DropTrailingLayout(element);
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

void TInPlaceReader::DropTrailingLayout(TXMLElement& element) {
    element.FTextSize = static_cast<uint32_t>(WithoutTrailingLayout(element.GetText()));
}

bool TInPlaceReader::ReadRoot(TXMLElement& root) {
    if (FAt == FEnd || *FAt != '<')
        return false;
    return ReadElement(root, 0, nullptr, nullptr);
}

} // namespace xml

} // namespace gorvik
