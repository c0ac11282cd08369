// The library's pictures with an alpha channel. An alpha stream is one zlib stream holding a 32-bit
// length, a 40-byte bitmap header and the BGRA rows bottom-up, with straight (not premultiplied)
// colour; in memory the pixels are held premultiplied. TAlphaBitmap is the full graphic ("img"
// pictures, buttons, rack images); TAlphaImage is the light resource image of the XP look.
#pragma once

#include "vcl/Graphics.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gorvik {

// The largest picture side an alpha stream may declare.
constexpr int32_t kAlphaMaxSide = 16384;

// A 32-bit DIB section loaded from an alpha stream.
struct TAlphaDIB {
    os::HBITMAP Handle = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t* Bits = nullptr;
};

// Reads an uncompressed alpha stream (length, header, pixels) from the stream's position and
// premultiplies its colours. The length, header size, width, height and bit count are checked
// before anything is allocated or read: EInvalidGraphic naming the field when one is wrong,
// EReadError when the stream runs short, EOutOfResources when the section cannot be made.
TAlphaDIB LoadAlphaDIB(rtl::TStream& stream);

// The pixels of a shared picture: a 32-bit bottom-up DIB section.
class TAlphaBitmapImage {
public:
    TAlphaBitmapImage() = default;
    ~TAlphaBitmapImage();
    TAlphaBitmapImage(const TAlphaBitmapImage&) = delete;
    TAlphaBitmapImage& operator=(const TAlphaBitmapImage&) = delete;

    os::HBITMAP Handle = nullptr;
    uint8_t* Bits = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Disabled = false;
};

class TAlphaBitmap;

// The canvas of an alpha bitmap: a memory context with the bitmap selected while it is in use.
class TAlphaBitmapCanvas : public vcl::TCanvas {
public:
    explicit TAlphaBitmapCanvas(TAlphaBitmap* bitmap) : FBitmap(bitmap) {}
    ~TAlphaBitmapCanvas() override { FreeContext(); }
    void FreeContext();

protected:
    void CreateHandle() override;

private:
    TAlphaBitmap* FBitmap;
    os::HGDIOBJ FOldBitmap = nullptr;
};

class TAlphaBitmap : public vcl::TGraphic {
public:
    TAlphaBitmap();
    ~TAlphaBitmap() override;

    void Assign(vcl::TPersistent* source) override;
    void Draw(vcl::TCanvas* canvas, const vcl::TRect& rect) override;
    bool GetEmpty() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetTransparent(bool transparent) override;
    vcl::TGraphicClass GetGraphicClass() const override { return vcl::GraphicClassOf<TAlphaBitmap>(); }

    // An alpha stream (zlib, beginning $78 $DA), a BMP file, or a 32-bit length and a BMP file.
    void LoadFromStream(rtl::TStream& stream) override;
    // The alpha stream at the best compression, colours un-premultiplied so that a saved picture
    // loads back to the same pixels.
    void SaveToStream(rtl::TStream& stream) override;
    void LoadFromClipboardFormat(uint16_t format, os::HANDLE data) override;
    void SaveToClipboardFormat(uint16_t& format, os::HANDLE& data) override;
    virtual void DrawRect(vcl::TCanvas* canvas, const vcl::TRect& source, const vcl::TRect& dest);
    // An already inflated alpha stream.
    virtual void LoadFromDIBStream(rtl::TStream& stream);
    // The module's own RT_RCDATA resource; EResNotFound when missing.
    void LoadFromResourceName(const std::string& name);

    void DrawAt(vcl::TCanvas* canvas, int x, int y);
    // Row 0 is the bottom row of the picture (memory order).
    uint8_t* ScanLine(int row);
    vcl::TCanvas* GetCanvas();
    os::HBITMAP GetHandle();
    bool GetAlphaChannel() const { return FAlphaChannel; }
    void SetAlphaChannel(bool value) { FAlphaChannel = value; }
    void SetDisabled(bool value);
    // Grey, halfway to white; pixels stay premultiplied (no channel above alpha).
    void MakeDisabled();
    void Unshare();

protected:
    void Changed(vcl::TObject* sender) override;

private:
    friend class TAlphaBitmapCanvas;
    void NewImage(int width, int height, bool keepPixels);
    void TakeDIB(const TAlphaDIB& dib);
    void UpdateAlpha();
    void ReleaseContext();

    std::shared_ptr<TAlphaBitmapImage> FImage;
    std::unique_ptr<TAlphaBitmapCanvas> FCanvas;
    bool FAlphaChannel = true;
};

// Every pixel whose alpha is not 255: colours scaled by alpha (rounded).
void PremultiplyAlpha(TAlphaBitmap* bitmap);

// The light image of the XP look, loaded from a named resource of the library's module.
class TAlphaImage {
public:
    TAlphaImage() = default;
    explicit TAlphaImage(const std::string& name);
    ~TAlphaImage();
    TAlphaImage(const TAlphaImage&) = delete;
    TAlphaImage& operator=(const TAlphaImage&) = delete;

    // Remembers the name and loads the RT_RCDATA resource; EResNotFound when missing.
    void LoadFromResourceName(const std::string& name);
    // A zlib alpha stream.
    void LoadFromStream(rtl::TStream& stream);
    // Pixels whose colour equals the old colour (alpha aside) take the new colour; alpha stays.
    void ReplaceColor(vcl::TColor oldColor, vcl::TColor newColor);

    os::HBITMAP GetHandle() const { return FHandle; }
    uint8_t* GetBits() const { return FBits; }
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    const std::string& GetResourceName() const { return FResourceName; }

private:
    void FreeHandle();
    os::HBITMAP FHandle = nullptr;
    uint8_t* FBits = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    std::string FResourceName;
};

// Registers the picture format "img" for TAlphaBitmap, and takes it away again.
void RegisterAlphaImageFormat();
void UnregisterAlphaImageFormat();

} // namespace gorvik
