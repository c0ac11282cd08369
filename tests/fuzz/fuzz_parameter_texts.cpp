// Parameter texts from outside ("Name=Value|..."): parsed, written and parsed again to the same
// parameters; the name index finds what the list's own search finds; a parameter set by name
// reads back.
#include "FuzzSupport.h"

#include "RTL/RT_Parameters.h"
#include "rtl/SysUtils.h"

#include <string>

using namespace gorvik;

namespace {

// A name or value the text form can carry: no separator, no zero, nothing the reader trims.
bool Writable(const std::string& text, bool isName) {
    if (text.find_first_of(isName ? std::string_view("|=\0", 3) : std::string_view("|\0", 2)) !=
        std::string::npos)
        return false;
    return rtl::Trim(text) == text;
}

void CheckRoundTrip(const TParameterList& list) {
    const std::string written = list.GetText();
    TParameterList again;
    again.SetText(written);
    fuzz::Expect(again.Count() == list.Count(), "a written parameter text reads back another count");
    for (int i = 0; i < list.Count(); ++i) {
        fuzz::Expect(again.Items(i)->Name == list.Items(i)->Name, "a parameter name changed in a round trip");
        fuzz::Expect(again.Items(i)->Value == list.Items(i)->Value, "a parameter value changed in a round trip");
    }
    fuzz::Expect(again.GetText() == written, "a written parameter text is written differently again");
}

void CheckIndex(const TParameterList& list, const std::string& probe) {
    const TParameterIndex index(list);
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& name = list.Items(i)->Name;
        fuzz::Expect(index.Find(name) == list.FindParameter(name), "the index and the list find different parameters");
    }
    fuzz::Expect(index.Find(probe) == list.FindParameter(probe), "the index and the list disagree on a probe name");
}

void CheckSetValue(std::string text, const std::string& name, const std::string& value) {
    SetParameterValue(text, name, value);
    const std::string trimmedName = rtl::Trim(name);
    if (trimmedName.empty() || !Writable(trimmedName, true) || !Writable(rtl::Trim(value), false))
        return;
    std::string read;
    fuzz::Expect(FindParameterValueStr(text, trimmedName, read), "a parameter set by name is not found");
    fuzz::Expect(read == rtl::Trim(value), "a parameter set by name reads back another value");
    // Setting it again changes that parameter, it adds no second one.
    TParameterList before;
    before.SetText(text);
    SetParameterValue(text, name, value);
    TParameterList after;
    after.SetText(text);
    fuzz::Expect(after.Count() == before.Count(), "setting a parameter twice added a parameter");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    const std::string name = input.Text(64);
    const std::string value = input.Text(64);
    const std::string text = input.Rest();

    TParameterList list;
    list.SetText(text);
    CheckRoundTrip(list);
    CheckIndex(list, name);
    CheckSetValue(text.substr(0, text.find('\0')), name, value);

    std::string found;
    FindParameterValue(text.c_str(), name, found);
    return 0;
}
