// Bitmap and icon files from outside: either read or refused with the graphics error; what was
// read saves to a file that reads back to the same picture, saved byte for byte alike.
#include "FuzzContext.h"

#include "rtl/Classes.h"
#include "vcl/Graphics.h"

#include <string>

using namespace gorvik;

namespace {

std::string Bytes(rtl::TMemoryStream& stream) {
    return std::string(static_cast<const char*>(stream.GetMemory()), static_cast<size_t>(stream.GetSize()));
}

template <class TPictureKind>
void CheckRoundTrip(const uint8_t* data, size_t size) {
    rtl::TMemoryStream in;
    in.Write(data, static_cast<int32_t>(size));
    in.SetPosition(0);
    TPictureKind picture;
    try {
        picture.LoadFromStream(in);
    } catch (const vcl::EInvalidGraphic&) {
        return;
    }
    rtl::TMemoryStream saved;
    picture.SaveToStream(saved);
    saved.SetPosition(0);
    TPictureKind again;
    again.LoadFromStream(saved);
    fuzz::Expect(again.GetWidth() == picture.GetWidth() && again.GetHeight() == picture.GetHeight(),
                 "a saved picture reads back with another size");
    rtl::TMemoryStream savedAgain;
    again.SaveToStream(savedAgain);
    fuzz::Expect(Bytes(savedAgain) == Bytes(saved), "a saved picture is saved differently after reading");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::UseScratchContext();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20))
        return 0;
    // The first byte picks the kind: bitmap file or icon file.
    if (data[0] & 1)
        CheckRoundTrip<vcl::TIcon>(data + 1, size - 1);
    else
        CheckRoundTrip<vcl::TBitmap>(data + 1, size - 1);
    return 0;
}
