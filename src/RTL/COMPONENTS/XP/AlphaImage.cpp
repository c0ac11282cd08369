/*
 * Reads, holds, draws and writes 32-bit images with an alpha channel, stored as a four-byte
 * length, a 40-byte bitmap header and straight pixels. LoadAlphaDIB checks such a stream and
 * builds a premultiplied DIB section from it. TAlphaBitmap keeps that section in an image record
 * held by shared pointer, gives it its own copy through Unshare, and selects it into a memory DC
 * only while its canvas needs one, so ReleaseContext must run before the bits are written directly
 * or the record is replaced. Plain bitmaps and metafiles are imported by making the bottom-left
 * pixel's colour transparent. TAlphaImage is a lighter holder loaded from a module resource.
 */
#include "RTL/COMPONENTS/XP/AlphaImage.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"
#include "RTL/COMPONENTS/XP/XPResources_Internal.h"
#include "RTL/COMPONENTS/XP/ZLibStreams.h"

#include "os/LastError.h"
#include "os/resources/Resources.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gorvik {

namespace {

// Size of the fixed header read and written here; the four bytes before it give the length of
// header plus pixels.
constexpr int32_t kHeaderSize = 40;

uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Appends v least significant byte first, the order ReadLE32 reads.
void WriteLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Every malformed stream is rejected through here, so callers see one exception type with the
// reason added.
[[noreturn]] void Invalid(const std::string& what) {
    throw vcl::EInvalidGraphic("Alpha bitmap stream is not valid: " + what);
}

// A 32-bit bottom-up DIB section of the size; EOutOfResources when it cannot be made.
os::HBITMAP NewSection(int32_t width, int32_t height, uint8_t*& bits) {
    os::BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    // A positive height makes the section bottom-up: the first row in memory is the image's bottom
    // row.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    os::HBITMAP handle = os::CreateDIBSection(nullptr, &info, os::DIB_RGB_COLORS, &p, nullptr, 0);
    // The last error can be zero after a failure, so a fixed message is used then.
    if (!handle) {
        const uint32_t code = os::GetLastError();
        throw vcl::EOutOfResources(code ? rtl::SysErrorMessage(code) : "Out of system resources");
    }
    bits = static_cast<uint8_t*>(p);
    return handle;
}

// Computed in size_t so large sides do not overflow int; example: 3 by 2 pixels gives 24 bytes.
size_t PixelBytes(int32_t width, int32_t height) {
    return static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
}

// Straight colour from premultiplied: the smallest value that premultiplies back to the same byte.
uint8_t Unpremultiply(uint8_t channel, uint8_t alpha) {
    if (alpha == 0)
        return 0;
    // Rounds the division up; example: channel 100 at alpha 128 gives 25627 / 128 = 200, and 200 *
    // 128 / 255 = 100 again. The cap applies when a channel exceeds its alpha.
    return static_cast<uint8_t>(std::min(255, (channel * 255 + alpha - 1) / alpha));
}

// Read-only stream over a module's resource bytes.
class TResourceBytes : public rtl::TCustomMemoryStream {
public:
    // The bytes stay owned by the module; SetPointer takes a non-const pointer, and Write returns
    // 0 so nothing is written into them.
    TResourceBytes(const void* data, size_t size) { SetPointer(const_cast<void*>(data), static_cast<int64_t>(size)); }
    int32_t Write(const void*, int32_t) override { return 0; }
};

} // namespace

// ---- Resources ------------------------------------------------------------------------------

std::pair<const void*, size_t> FindOwnResource(const std::string& name, const char* type) {
    const os::HMODULE module = vcl::HInstance();
    const os::HRSRC resource = os::FindResource(module, name.c_str(), type);
    if (!resource)
        throw vcl::EResNotFound("Resource " + name + " not found");
    const os::HGLOBAL data = os::LoadResource(module, resource);
    // Resource memory is not freed by callers; it lasts as long as the module is loaded.
    return {os::LockResource(data), os::SizeofResource(module, resource)};
}

// ---- Reading the stream ---------------------------------------------------------------------

TAlphaDIB LoadAlphaDIB(rtl::TStream& stream) {
    uint8_t prefix[4];
    stream.ReadBuffer(prefix, 4);
    const uint32_t n = ReadLE32(prefix);
    // n is checked against a header plus the largest allowed image before any header byte is read,
    // which bounds the buffer allocated below.
    if (n < static_cast<uint32_t>(kHeaderSize))
        Invalid("length " + std::to_string(n) + " is shorter than a header");
    if (n > static_cast<uint32_t>(kHeaderSize) + PixelBytes(kAlphaMaxSide, kAlphaMaxSide))
        Invalid("length " + std::to_string(n) + " is too large");
    uint8_t header[kHeaderSize];
    stream.ReadBuffer(header, kHeaderSize);
    const uint32_t headerSize = ReadLE32(header);
    const int32_t width = static_cast<int32_t>(ReadLE32(header + 4));
    const int32_t height = static_cast<int32_t>(ReadLE32(header + 8));
    const uint16_t bitCount = static_cast<uint16_t>(header[14] | (header[15] << 8));
    // A header longer than 40 bytes is accepted, but it must fit within n.
    if (headerSize < static_cast<uint32_t>(kHeaderSize) || headerSize > n)
        Invalid("header size " + std::to_string(headerSize));
    if (width <= 0 || width > kAlphaMaxSide)
        Invalid("width " + std::to_string(width));
    if (height <= 0 || height > kAlphaMaxSide)
        Invalid("height " + std::to_string(height));
    if (bitCount != 32)
        Invalid("bit count " + std::to_string(bitCount));
    const size_t pixelBytes = PixelBytes(width, height);
    // Example: a 16 by 16 image needs 1024 pixel bytes, so with a 40-byte header n must be at
    // least 1064.
    if (static_cast<size_t>(n) < headerSize + pixelBytes)
        Invalid("length " + std::to_string(n) + " does not hold the pixels");

    // A longer header is skipped; the pixels follow it.
    std::vector<uint8_t> rest(n - kHeaderSize);
    stream.ReadBuffer(rest.data(), static_cast<int32_t>(rest.size()));
    // Skips any header bytes beyond the fixed 40 to reach the first pixel.
    const uint8_t* src = rest.data() + (headerSize - kHeaderSize);

    TAlphaDIB dib;
    dib.Width = width;
    dib.Height = height;
    dib.Handle = NewSection(width, height, dib.Bits);
    // The straight pixels of the stream are premultiplied for the section; example: blue 200 at
    // alpha 128 becomes 25600 / 255 = 100. SaveToStream undoes this with Unpremultiply.
    for (size_t i = 0; i < pixelBytes; i += 4) {
        const uint8_t alpha = src[i + 3];
        for (int k = 0; k < 3; ++k)
            dib.Bits[i + static_cast<size_t>(k)] = static_cast<uint8_t>(src[i + static_cast<size_t>(k)] * alpha / 255);
        dib.Bits[i + 3] = alpha;
    }
    return dib;
}

// ---- TAlphaBitmapImage and canvas -----------------------------------------------------------

TAlphaBitmapImage::~TAlphaBitmapImage() {
    // The record owns the section; shared pointers delete it once the last bitmap holding the
    // record lets go.
    if (Handle)
        os::DeleteObject(Handle);
}

// The previously selected bitmap is remembered so FreeContext can select it back before deleting
// the DC.
void TAlphaBitmapCanvas::CreateHandle() {
    FreeContext();
    const os::HDC dc = os::CreateCompatibleDC(nullptr);
    if (FBitmap->FImage && FBitmap->FImage->Handle)
        FOldBitmap = os::SelectObject(dc, FBitmap->FImage->Handle);
    SetHandle(dc);
}

void TAlphaBitmapCanvas::FreeContext() {
    if (!HandleAllocated())
        return;
    const os::HDC dc = GetHandle();
    // The canvas forgets the DC first, then the section is deselected and the DC deleted, in that
    // order.
    SetHandle(nullptr);
    if (FOldBitmap)
        os::SelectObject(dc, FOldBitmap);
    FOldBitmap = nullptr;
    os::DeleteDC(dc);
}

// ---- TAlphaBitmap ---------------------------------------------------------------------------

TAlphaBitmap::TAlphaBitmap() : FImage(std::make_shared<TAlphaBitmapImage>()) {}

// Runs before the members are destroyed, so the DC lets go of the section before the record that
// owns it can be deleted.
TAlphaBitmap::~TAlphaBitmap() { ReleaseContext(); }

void TAlphaBitmap::ReleaseContext() {
    if (FCanvas)
        FCanvas->FreeContext();
}

bool TAlphaBitmap::GetEmpty() const { return !FImage->Handle || FImage->Width == 0 || FImage->Height == 0; }
int TAlphaBitmap::GetWidth() const { return FImage->Width; }
int TAlphaBitmap::GetHeight() const { return FImage->Height; }

vcl::TCanvas* TAlphaBitmap::GetCanvas() {
    if (!FCanvas) {
        FCanvas = std::make_unique<TAlphaBitmapCanvas>(this);
        // Drawing on the canvas raises the bitmap's own change notification.
        FCanvas->OnChange = [this](vcl::TObject*) { Changed(this); };
    }
    return FCanvas.get();
}

os::HBITMAP TAlphaBitmap::GetHandle() {
    // A bitmap can be selected into only one DC at a time, so the section is deselected from the
    // canvas before its handle is given out.
    ReleaseContext();
    return FImage->Handle;
}

uint8_t* TAlphaBitmap::ScanLine(int row) {
    // Flushing completes pending GDI drawing so the bits show it. Rows are Width * 4 bytes, and
    // since the section is bottom-up, row 0 is the image's bottom row.
    os::GdiFlush();
    return FImage->Bits + static_cast<size_t>(row) * static_cast<size_t>(FImage->Width) * 4;
}

void TAlphaBitmap::Changed(vcl::TObject* sender) { vcl::TGraphic::Changed(sender); }

// A fresh record is always built, so bitmaps still sharing the old one keep their pixels. New
// pixels start opaque black; with keepPixels the overlap is copied row by row, anchored at the
// bottom-left because memory starts at the bottom row. Example: 10 by 8 to 6 by 8 copies 6 pixels
// of each of 8 rows.
void TAlphaBitmap::NewImage(int width, int height, bool keepPixels) {
    ReleaseContext();
    auto image = std::make_shared<TAlphaBitmapImage>();
    if (width > 0 && height > 0) {
        image->Width = width;
        image->Height = height;
        image->Handle = NewSection(width, height, image->Bits);
        for (size_t i = 0; i < PixelBytes(width, height); i += 4)
            image->Bits[i + 3] = 0xFF; // opaque black
        if (keepPixels && FImage->Bits) {
            const int rows = std::min(height, FImage->Height), cols = std::min(width, FImage->Width);
            for (int r = 0; r < rows; ++r)
                std::memcpy(image->Bits + static_cast<size_t>(r) * static_cast<size_t>(width) * 4,
                            FImage->Bits + static_cast<size_t>(r) * static_cast<size_t>(FImage->Width) * 4,
                            static_cast<size_t>(cols) * 4);
        }
    }
    FImage = std::move(image);
}

// The new record takes over the section's handle and deletes it when released.
void TAlphaBitmap::TakeDIB(const TAlphaDIB& dib) {
    ReleaseContext();
    auto image = std::make_shared<TAlphaBitmapImage>();
    image->Handle = dib.Handle;
    image->Bits = dib.Bits;
    image->Width = dib.Width;
    image->Height = dib.Height;
    FImage = std::move(image);
}

void TAlphaBitmap::Unshare() {
    // Returns early only for an unshared record that has a section; otherwise the pixels and the
    // Disabled flag move into a fresh section.
    const bool wasShared = FImage.use_count() > 1;
    if (!wasShared && FImage->Handle)
        return;
    const std::shared_ptr<TAlphaBitmapImage> old = FImage;
    NewImage(old->Width, old->Height, false);
    if (old->Bits && FImage->Bits)
        std::memcpy(FImage->Bits, old->Bits, PixelBytes(old->Width, old->Height));
    FImage->Disabled = old->Disabled;
}

void TAlphaBitmap::SetWidth(int width) {
    // Only a real change rebuilds, since each rebuild allocates a new section.
    if (width != FImage->Width)
        NewImage(width, FImage->Height, true);
}

void TAlphaBitmap::SetHeight(int height) {
    if (height != FImage->Height)
        NewImage(FImage->Width, height, true);
}

void TAlphaBitmap::SetTransparent(bool transparent) {
    vcl::TGraphic::SetTransparent(transparent);
    UpdateAlpha();
}

void TAlphaBitmap::UpdateAlpha() {
    // Only images without their own alpha get alpha from a colour key: when Transparent is set,
    // every pixel of the bottom-left pixel's colour gets alpha 0 and all others 255.
    if (FAlphaChannel || GetEmpty())
        return;
    const os::COLORREF key = vcl::ColorToRGB(GetCanvas()->GetPixel(0, FImage->Height - 1));
    const bool transparent = GetTransparent();
    // The key is read through the canvas first; then the DC is released and GDI flushed so direct
    // writes to the bits follow any pending drawing.
    ReleaseContext();
    os::GdiFlush();
    for (size_t i = 0; i < PixelBytes(FImage->Width, FImage->Height); i += 4) {
        uint8_t* p = FImage->Bits + i;
        const bool isKey = os::RGB(p[2], p[1], p[0]) == key;
        p[3] = transparent && isKey ? 0 : 255;
    }
}

void TAlphaBitmap::Assign(vcl::TPersistent* source) {
    // A null source leaves an empty record.
    if (!source) {
        ReleaseContext();
        FImage = std::make_shared<TAlphaBitmapImage>();
        FAlphaChannel = true;
        Changed(this);
        return;
    }
    // The other's record is shared and then copied by Unshare, so later edits on either side stay
    // apart.
    if (auto* other = dynamic_cast<TAlphaBitmap*>(source)) {
        ReleaseContext();
        FImage = other->FImage;
        FAlphaChannel = other->FAlphaChannel;
        Unshare();
        Changed(this);
        return;
    }
    // Pixels are copied between the two DCs, then the bottom-left colour becomes transparent.
    if (auto* bitmap = dynamic_cast<vcl::TBitmap*>(source)) {
        NewImage(bitmap->GetWidth(), bitmap->GetHeight(), false);
        FAlphaChannel = false;
        if (!GetEmpty())
            os::BitBlt(GetCanvas()->GetHandle(), 0, 0, bitmap->GetWidth(), bitmap->GetHeight(),
                       bitmap->GetCanvas()->GetHandle(), 0, 0, os::SRCCOPY);
        SetTransparent(true);
        UpdateAlpha();
        Changed(this);
        return;
    }
    if (auto* metafile = dynamic_cast<vcl::TMetafile*>(source)) {
        NewImage(metafile->GetWidth(), metafile->GetHeight(), false);
        FAlphaChannel = false;
        if (!GetEmpty()) {
            vcl::TCanvas* canvas = GetCanvas();
            // Areas the metafile leaves unpainted keep this one colour, which becomes transparent
            // when it is the bottom-left pixel's colour.
            canvas->GetBrush()->SetColor(static_cast<vcl::TColor>(0xFF00FF));
            canvas->FillRect(vcl::Rect(0, 0, GetWidth(), GetHeight()));
            canvas->Draw(0, 0, metafile);
        }
        SetTransparent(true);
        UpdateAlpha();
        Changed(this);
        return;
    }
    // Any other source goes to the base class.
    vcl::TGraphic::Assign(source);
}

void TAlphaBitmap::Draw(vcl::TCanvas* canvas, const vcl::TRect& rect) {
    DrawRect(canvas, vcl::Rect(0, 0, GetWidth(), GetHeight()), rect);
}

void TAlphaBitmap::DrawAt(vcl::TCanvas* canvas, int x, int y) {
    DrawRect(canvas, vcl::Rect(0, 0, GetWidth(), GetHeight()), vcl::Bounds(x, y, GetWidth(), GetHeight()));
}

void TAlphaBitmap::DrawRect(vcl::TCanvas* canvas, const vcl::TRect& source, const vcl::TRect& dest) {
    if (GetEmpty())
        return;
    const os::HDC dc = canvas->GetHandle();
    os::SetStretchBltMode(dc, os::HALFTONE);
    const os::HDC src = GetCanvas()->GetHandle();
    // With their own alpha, the premultiplied pixels are blended; otherwise the bottom-left
    // pixel's colour is passed as the transparent colour.
    if (FAlphaChannel) {
        AlphaBlendStretch(dc, dest.left, dest.top, vcl::RectWidth(dest), vcl::RectHeight(dest), src, source.left,
                          source.top, vcl::RectWidth(source), vcl::RectHeight(source), os::SRCCOPY);
        return;
    }
    TransparentStretchBlit(dc, dest.left, dest.top, vcl::RectWidth(dest), vcl::RectHeight(dest), src, source.left,
                           source.top, vcl::RectWidth(source), vcl::RectHeight(source),
                           GetCanvas()->GetPixel(0, GetHeight() - 1));
}

void TAlphaBitmap::LoadFromStream(rtl::TStream& stream) {
    uint8_t magic[2] = {0, 0};
    // The two peeked bytes are read and the stream rewound, so the chosen reader starts at the
    // same position. Those bytes pick the compressed alpha format; anything else loads as a plain
    // bitmap, after skipping four bytes when it does not begin with "BM".
    const int64_t start = stream.GetPosition();
    stream.ReadBuffer(magic, 2);
    stream.Seek(start, rtl::TSeekOrigin::soBeginning);
    if (magic[0] == 0x78 && magic[1] == 0xDA) {
        TZDecompressionStream inflater(stream);
        LoadFromDIBStream(inflater);
        return;
    }
    if (magic[0] != 'B' || magic[1] != 'M')
        stream.Seek(4, rtl::TSeekOrigin::soCurrent); // the length a form file puts before the bitmap
    vcl::TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    Assign(&bitmap);
}

void TAlphaBitmap::LoadFromDIBStream(rtl::TStream& stream) {
    TakeDIB(LoadAlphaDIB(stream));
    // Set after TakeDIB so drawing uses alpha blending.
    FAlphaChannel = true;
    Changed(this);
}

void TAlphaBitmap::SaveToStream(rtl::TStream& stream) {
    const int32_t w = GetWidth(), h = GetHeight();
    // Writes what LoadAlphaDIB reads, compressed. Example: a 2 by 2 image gives 16 pixel bytes and
    // a length of 56; an empty image writes zero width, height and pixel bytes.
    const size_t pixelBytes = GetEmpty() ? 0 : PixelBytes(w, h);
    std::vector<uint8_t> data;
    data.reserve(4 + kHeaderSize + pixelBytes);
    WriteLE32(data, static_cast<uint32_t>(kHeaderSize + pixelBytes));
    WriteLE32(data, kHeaderSize);
    WriteLE32(data, static_cast<uint32_t>(GetEmpty() ? 0 : w));
    WriteLE32(data, static_cast<uint32_t>(GetEmpty() ? 0 : h));
    data.push_back(1);
    data.push_back(0); // planes
    data.push_back(32);
    data.push_back(0); // bit count
    WriteLE32(data, 0); // BI_RGB
    WriteLE32(data, static_cast<uint32_t>(pixelBytes));
    for (int i = 0; i < 4; ++i)
        WriteLE32(data, 0);
    if (pixelBytes) {
        ReleaseContext();
        os::GdiFlush();
        const uint8_t* p = FImage->Bits;
        // Unpremultiply gives back straight colour, so for channels not above alpha, loading the
        // saved stream yields the same premultiplied bytes.
        for (size_t i = 0; i < pixelBytes; i += 4) {
            const uint8_t alpha = p[i + 3];
            for (size_t k = 0; k < 3; ++k)
                data.push_back(Unpremultiply(p[i + k], alpha));
            data.push_back(alpha);
        }
    }
    TZCompressionStream deflater(stream, TCompressionLevel::clMax);
    deflater.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    deflater.Finish();
}

void TAlphaBitmap::LoadFromResourceName(const std::string& name) {
    // Goes through LoadFromStream, so the resource may hold the compressed alpha format or a
    // bitmap.
    const auto [data, size] = FindOwnResource(name, os::RT_RCDATA);
    TResourceBytes stream(data, size);
    LoadFromStream(stream);
}

void TAlphaBitmap::LoadFromClipboardFormat(uint16_t, os::HANDLE) {
    throw vcl::EInvalidGraphicOperation("Clipboard does not support alpha images");
}

void TAlphaBitmap::SaveToClipboardFormat(uint16_t&, os::HANDLE&) {
    throw vcl::EInvalidGraphicOperation("Clipboard does not support alpha images");
}

void TAlphaBitmap::SetDisabled(bool value) {
    // Clearing the flag does not restore colours; only setting it changes pixels.
    FImage->Disabled = value;
    if (value)
        MakeDisabled();
}

void TAlphaBitmap::MakeDisabled() {
    // Unshare comes first, so greying never alters pixels another bitmap still holds.
    Unshare();
    ReleaseContext();
    os::GdiFlush();
    for (size_t i = 0; i < PixelBytes(FImage->Width, FImage->Height); i += 4) {
        uint8_t* p = FImage->Bits + i;
        const uint8_t alpha = p[3];
        if (alpha == 0)
            continue;
        // The grey of the straight colour, lightened, then premultiplied again: a channel never
        // rises above alpha.
        const uint8_t r = Unpremultiply(p[2], alpha), g = Unpremultiply(p[1], alpha), b = Unpremultiply(p[0], alpha);
        // The weights add up to 256, so the shift divides by their sum.
        const uint8_t grey = static_cast<uint8_t>(std::min((77 * r + 151 * g + 28 * b) >> 8, 255));
        uint8_t hue = 0, saturation = 0, lightness = 0;
        ColorToHSL(static_cast<vcl::TColor>(os::RGB(grey, grey, grey)), hue, saturation, lightness);
        // Moves lightness halfway to 255; example: 100 gives 255 - 155 / 2 = 178.
        const uint8_t lighter = static_cast<uint8_t>(255 - (255 - lightness) / 2);
        const auto c = static_cast<os::COLORREF>(HSLToColor(hue, saturation, lighter));
        // A COLORREF holds red in its low byte, which belongs in p[2] of these
        // blue-green-red-alpha pixels.
        p[2] = static_cast<uint8_t>((c & 0xFF) * alpha / 255);
        p[1] = static_cast<uint8_t>(((c >> 8) & 0xFF) * alpha / 255);
        p[0] = static_cast<uint8_t>(((c >> 16) & 0xFF) * alpha / 255);
    }
    Changed(this);
}

void PremultiplyAlpha(TAlphaBitmap* bitmap) {
    // Colour is multiplied by alpha in place, row by row through ScanLine, with opaque pixels left
    // as they are; nothing records that it ran, so a second call multiplies again.
    for (int y = 0; y < bitmap->GetHeight(); ++y) {
        uint8_t* p = bitmap->ScanLine(y);
        for (int x = 0; x < bitmap->GetWidth(); ++x, p += 4) {
            if (p[3] == 255)
                continue;
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>(rtl::MulDiv(p[k], p[3], 255));
        }
    }
}

// ---- TAlphaImage ----------------------------------------------------------------------------

TAlphaImage::TAlphaImage(const std::string& name) { LoadFromResourceName(name); }

TAlphaImage::~TAlphaImage() { FreeHandle(); }

void TAlphaImage::FreeHandle() {
    // Every field is reset, so a failed load leaves an empty image.
    if (FHandle)
        os::DeleteObject(FHandle);
    FHandle = nullptr;
    FBits = nullptr;
    FWidth = FHeight = 0;
}

void TAlphaImage::LoadFromResourceName(const std::string& name) {
    // The name is recorded before loading and stays set even when loading throws.
    FResourceName = name;
    const auto [data, size] = FindOwnResource(name, os::RT_RCDATA);
    TResourceBytes stream(data, size);
    LoadFromStream(stream);
}

void TAlphaImage::LoadFromStream(rtl::TStream& stream) {
    FreeHandle();
    // Unlike TAlphaBitmap, the input is always decompressed first, with no check of its first
    // bytes.
    TZDecompressionStream inflater(stream);
    const TAlphaDIB dib = LoadAlphaDIB(inflater);
    FHandle = dib.Handle;
    FBits = dib.Bits;
    FWidth = dib.Width;
    FHeight = dib.Height;
}

void TAlphaImage::ReplaceColor(vcl::TColor oldColor, vcl::TColor newColor) {
    const os::COLORREF from = vcl::ColorToRGB(oldColor), to = vcl::ColorToRGB(newColor);
    os::GdiFlush();
    // Compares and writes the stored colour bytes as they are; alpha is left untouched.
    for (size_t i = 0; i < PixelBytes(FWidth, FHeight); i += 4) {
        uint8_t* p = FBits + i;
        if (os::RGB(p[2], p[1], p[0]) != from)
            continue;
        p[2] = static_cast<uint8_t>(to & 0xFF);
        p[1] = static_cast<uint8_t>((to >> 8) & 0xFF);
        p[0] = static_cast<uint8_t>((to >> 16) & 0xFF);
    }
}

// ---- Picture format -------------------------------------------------------------------------

void RegisterAlphaImageFormat() {
    // Registers TAlphaBitmap with TPicture under the extension "img".
    vcl::TPicture::RegisterFileFormat("img", "Compressed bitmaps with alpha channel", vcl::GraphicClassOf<TAlphaBitmap>());
}

void UnregisterAlphaImageFormat() { vcl::TPicture::UnregisterGraphicClass(vcl::GraphicClassOf<TAlphaBitmap>()); }

} // namespace gorvik
