// Lists of texts from outside: lines, comma texts and delimited texts read, written and read
// again to the same items, and a list saved to a stream loads back with the same lines.
#include "FuzzSupport.h"

#include "rtl/Classes.h"

#include <string>

using namespace gorvik;

namespace {

bool SameItems(const rtl::TStrings& a, const rtl::TStrings& b) {
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

void CheckLines(const std::string& text) {
    rtl::TStringList list;
    list.SetText(text);
    rtl::TStringList again;
    again.SetText(list.GetText());
    fuzz::Expect(SameItems(list, again), "lines written and read again differ");

    rtl::TMemoryStream stream;
    list.SaveToStream(stream);
    stream.SetPosition(0);
    rtl::TStringList loaded;
    loaded.LoadFromStream(stream);
    fuzz::Expect(SameItems(list, loaded), "lines saved to a stream load back differently");
}

void CheckDelimited(const std::string& text, char delimiter, char quote) {
    rtl::TStringList list;
    list.SetDelimiter(delimiter);
    list.SetQuoteChar(quote);
    list.SetDelimitedText(text);
    rtl::TStringList again;
    again.SetDelimiter(delimiter);
    again.SetQuoteChar(quote);
    again.SetDelimitedText(list.GetDelimitedText());
    fuzz::Expect(SameItems(list, again), "delimited items written and read again differ");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    const char delimiter = static_cast<char>(input.Byte());
    const char quote = static_cast<char>(input.Byte());
    const std::string text = input.Rest();
    CheckLines(text);
    CheckDelimited(text, ',', '"');
    // Other delimiters and quotes, as long as they are characters the form can tell apart.
    if (delimiter != quote && static_cast<unsigned char>(delimiter) > ' ' && static_cast<unsigned char>(quote) > ' ')
        CheckDelimited(text, delimiter, quote);
    rtl::TStringList comma;
    comma.SetCommaText(text);
    rtl::TStringList commaAgain;
    commaAgain.SetCommaText(comma.GetCommaText());
    fuzz::Expect(SameItems(comma, commaAgain), "comma items written and read again differ");
    return 0;
}
