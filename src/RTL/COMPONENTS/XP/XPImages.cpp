/*
 * Gives the compressed bitmap its form-file data through zlib streams, and switches which graphic
 * class owns the "bmp" extension while the library is loaded.
 */
#include "RTL/COMPONENTS/XP/XPImages.h"

#include "RTL/COMPONENTS/XP/ZLibStreams.h"

namespace gorvik {

namespace {
constexpr const char* kBitmapsDescription = "Bitmaps";
}

void TCompressedBitmap::ReadData(rtl::TStream& stream) {
    TZDecompressionStream inflater(stream);
    vcl::TBitmap::ReadData(inflater);
}

void TCompressedBitmap::WriteData(rtl::TStream& stream) {
    TZCompressionStream deflater(stream, TCompressionLevel::clMax);
    vcl::TBitmap::WriteData(deflater);
    // Finish runs after the whole bitmap has been written, so the complete zlib stream reaches the
    // target stream before the deflater goes out of scope.
    deflater.Finish();
}

void RegisterXPImageFormats() {
    // The plain bitmap is unregistered first so that "bmp" can go to the compressed class.
    vcl::TPicture::UnregisterGraphicClass(vcl::GraphicClassOf<vcl::TBitmap>());
    vcl::TPicture::RegisterFileFormat("bmp", kBitmapsDescription, vcl::GraphicClassOf<TCompressedBitmap>());
    vcl::TPicture::RegisterFileFormat("bmpx", kBitmapsDescription, vcl::GraphicClassOf<vcl::TBitmap>());
}

void UnregisterXPImageFormats() {
    vcl::TPicture::UnregisterGraphicClass(vcl::GraphicClassOf<TCompressedBitmap>());
    vcl::TPicture::RegisterFileFormat("bmp", kBitmapsDescription, vcl::GraphicClassOf<vcl::TBitmap>());
}

} // namespace gorvik
