// Help topic maps from outside (".id" files of name=number and name=file,topic lines): every name
// the map holds is found, and a reference number always names one of the references read.
#include "FuzzSupport.h"

#include "RTL/RT_Help.h"
#include "rtl/Classes.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gorvik;
    const std::string helpFile = (fuzz::ScratchFolder() / "topics.chm").string();
    fuzz::ScratchFile("topics.id", std::string_view(reinterpret_cast<const char*>(data), size));
    rtl::TStringList map, references;
    LoadHelpTopicMap(helpFile, map, references);
    for (int i = 0; i < map.GetCount(); ++i) {
        const int32_t number = HelpMapNumber(map, map[i]);
        if (number < 0)
            fuzz::Expect(-number - 1 < references.GetCount(), "a topic names a reference that was not read");
    }
    HelpMapNumber(map, std::string_view(reinterpret_cast<const char*>(data), size < 16 ? size : 16));
    return 0;
}
