// Compiled structure files from the design tools' output folder: any text gives cores without
// failing, and each core saves its parameters and lists its child cores. A line with many parts
// is read in linear time (libFuzzer's timeout finds one that is not).
#include "FuzzContext.h"

#include "devices/Manage_NexusCores.h"
#include "devices/Manage_ProjectLinks.h"
#include "rtl/SysUtils.h"

#include <string>

using namespace gorvik;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::UseScratchContext();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string projectPath = (fuzz::ScratchFolder() / "Board.PrjFpg").string();
    const std::string file = fuzz::ScratchFile("Board.PrjFpgStructure", text);
    for (const rtl::ComPtr<INexusCore>& core : ReadStructureFileCores(file, projectPath)) {
        fuzz::Expect(core != nullptr, "a structure file gave an empty core");
        std::u16string saved;
        rtl::CheckResult(core->SaveToParameters(saved));
        int32_t children = 0;
        rtl::CheckResult(core->GetChildCoreCount(children));
        for (int32_t i = 0; i < children; ++i) {
            std::u16string name;
            rtl::CheckResult(core->GetChildCoreName(i, name));
            fuzz::Expect(!name.empty(), "a core lists a child core without a name");
        }
    }
    fuzz::ForgetMessageBoxes();
    return 0;
}
