// Bitmaps whose form-file data is one zlib stream, and the picture formats the library registers
// while it is loaded: "bmp" for the compressed bitmap, "bmpx" for the plain one.
#pragma once

#include "vcl/Graphics.h"

namespace gorvik {

// A bitmap stored in form files as one zlib stream (best compression) of the length and the BMP
// file that a plain bitmap would store.
class TCompressedBitmap : public vcl::TBitmap {
public:
    vcl::TGraphicClass GetGraphicClass() const override { return vcl::GraphicClassOf<TCompressedBitmap>(); }
    // EDecompressionError when the stream is damaged, EReadError when it ends early.
    void ReadData(rtl::TStream& stream) override;
    void WriteData(rtl::TStream& stream) override;
};

// "bmp" becomes the compressed bitmap and "bmpx" the plain bitmap; undone by the second, which
// gives "bmp" back to the plain bitmap and keeps "bmpx".
void RegisterXPImageFormats();
void UnregisterXPImageFormats();

} // namespace gorvik
