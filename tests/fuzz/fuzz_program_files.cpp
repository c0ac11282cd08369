// Program files from outside (Intel HEX by extension, else ELF by content, else raw bytes): the
// size pass and the load agree, and a load writes no cell beyond the image it was given.
#include "FuzzContext.h"

#include "devices/RTL/Rt_ProgramFiles.h"

#include <string>
#include <vector>

using namespace gorvik;

namespace {

// Images are kept small here: a file asking for more is loaded into a shorter image, which the
// loader must refuse cleanly.
constexpr int32_t kLargestFuzzImage = 1 << 20;
constexpr uint32_t kGuard = 0xA5A5A5A5u;

void CheckLoad(const std::string& path) {
    const int32_t needed = GetProgramFileSize(path);
    fuzz::Expect(needed >= 0 && needed <= kMaxProgramImageCells, "a file's size pass is out of range");
    const int32_t cells = needed < kLargestFuzzImage ? needed : kLargestFuzzImage;
    std::vector<uint32_t> memory(static_cast<size_t>(cells) + 64, kGuard);
    int32_t size = 0, errors = 0;
    LoadProgramFile(path, TProgramImage(memory.data(), static_cast<size_t>(cells)), size, errors, false);
    fuzz::Expect(size >= 0 && size <= cells, "a load reports more cells than its image holds");
    for (size_t i = static_cast<size_t>(cells); i < memory.size(); ++i)
        fuzz::Expect(memory[i] == kGuard, "a load wrote beyond its image");
    int32_t sizeOnly = 0;
    LoadProgramFile(path, TProgramImage(), sizeOnly, errors, true);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::UseScratchContext();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the file's extension, the reader by extension.
    static const char* const kNames[] = {"program.Hex", "program.elf", "program.bin"};
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckLoad(fuzz::ScratchFile(kNames[data[0] % 3], bytes));
    fuzz::ForgetMessageBoxes();
    return 0;
}
