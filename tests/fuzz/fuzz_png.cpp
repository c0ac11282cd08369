// PNG files from outside: either read into a picture or refused with a message; a picture read
// is written as PNG again and reads back pixel for pixel.
#include "FuzzContext.h"

#include "os/gdi/GdiPng.h"

#include <cstring>
#include <string>

using namespace gorvik;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::UseScratchContext();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::ScratchFile("picture.png", std::string_view(reinterpret_cast<const char*>(data), size));
    std::string error;
    const auto surface = os::gdi::ReadPng(path, &error);
    if (!surface) {
        fuzz::Expect(!error.empty(), "a PNG file is refused without a message");
        return 0;
    }
    const std::string copy = (fuzz::ScratchFolder() / "copy.png").string();
    fuzz::Expect(os::gdi::WritePng(*surface, copy, os::gdi::EPngAlpha::Keep, &error), "a picture read cannot be written: " + error);
    const auto again = os::gdi::ReadPng(copy, &error);
    fuzz::Expect(again != nullptr, "a written PNG does not read: " + error);
    fuzz::Expect(again->Width() == surface->Width() && again->Height() == surface->Height(),
                 "a written PNG reads back with another size");
    for (int y = 0; y < surface->Height(); ++y)
        fuzz::Expect(std::memcmp(again->Row(y), surface->Row(y), static_cast<size_t>(surface->Width()) * 4) == 0,
                     "a written PNG reads back with other pixels");
    return 0;
}
