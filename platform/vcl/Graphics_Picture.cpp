// Graphics in general, shared images, icons, metafiles and pictures with their file formats.
#include "vcl/Graphics.h"

#include <algorithm>
#include <cstring>

namespace vcl {

// ---- TGraphic ----------------------------------------------------------------------------------------

void TGraphic::SetTransparent(bool transparent) {
    // Setting the value it already has returns here, so no change notification is raised.
    if (transparent == FTransparent)
        return;
    FTransparent = transparent;
    Changed(this);
}

// Setting true goes through Changed, so listeners hear of it; setting false only clears the flag
// and notifies no one.
void TGraphic::SetModified(bool modified) {
    if (modified)
        Changed(this);
    else
        FModified = false;
}

void TGraphic::Changed(TObject* /*sender*/) {
    // The flag is set before OnChange runs, so a handler already sees the graphic as modified.
    FModified = true;
    if (OnChange)
        OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& fileName) {
    // Opened for reading with writes by others denied; errors opening or reading the file
    // propagate to the caller.
    rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName) {
    rtl::TFileStream stream(fileName, rtl::fmCreate);
    SaveToStream(stream);
}

void TGraphic::LoadFromClipboardFormat(uint16_t /*format*/, os::HANDLE /*data*/) {
    throw EInvalidGraphicOperation("Clipboard format not supported");
}

void TGraphic::SaveToClipboardFormat(uint16_t& /*format*/, os::HANDLE& /*data*/) {
    throw EInvalidGraphicOperation("Clipboard format not supported");
}

// ---- TSharedImage ------------------------------------------------------------------------------------

void TSharedImage::Release() {
    // Each Release undoes one reference. When the count reaches zero the handle is freed and the
    // object deletes itself, so the caller must not touch it afterwards and it must have been
    // allocated with new.
    if (--FRefCount > 0)
        return;
    FreeHandle();
    delete this;
}

// ---- TIcon -------------------------------------------------------------------------------------------

namespace {

constexpr const char* kInvalidIcon = "Icon image is not valid";

// Reads four bytes low byte first; callers must have checked that all four lie inside the buffer.
uint32_t Le32(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Appends the value low byte first, the byte order the icon format uses.
void PutLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutLe16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// Collects everything from the current position in 4096-byte chunks until Read returns zero or a
// negative count.
std::vector<uint8_t> ReadRest(rtl::TStream& stream) {
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    for (;;) {
        const int32_t n = stream.Read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

} // namespace

TIcon::TIcon() : FBitmap(std::make_unique<TBitmap>()) {}

TIcon::~TIcon() = default;

// Another icon copies its bitmap, a null source empties this one, and anything else goes to the
// base class.
void TIcon::Assign(TPersistent* source) {
    if (auto* icon = dynamic_cast<TIcon*>(source)) {
        FBitmap->Assign(icon->FBitmap.get());
        Changed(this);
        return;
    }
    if (!source) {
        FBitmap->Assign(nullptr);
        Changed(this);
        return;
    }
    TGraphic::Assign(source);
}

bool TIcon::GetEmpty() const { return FBitmap->GetEmpty(); }
int TIcon::GetWidth() const { return FBitmap->GetWidth(); }
int TIcon::GetHeight() const { return FBitmap->GetHeight(); }

void TIcon::SetWidth(int /*width*/) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
void TIcon::SetHeight(int /*height*/) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

// AC_SRC_ALPHA expects premultiplied pixels, which LoadFromStream produces; the whole image is
// stretched over the rectangle.
void TIcon::Draw(TCanvas* canvas, const TRect& rect) {
    if (GetEmpty())
        return;
    os::BLENDFUNCTION blend;
    blend.BlendOp = os::AC_SRC_OVER;
    blend.SourceConstantAlpha = 255;
    blend.AlphaFormat = os::AC_SRC_ALPHA;
    os::AlphaBlend(canvas->GetHandle(), rect.left, rect.top, RectWidth(rect), RectHeight(rect),
                   FBitmap->GetCanvas()->GetHandle(), 0, 0, GetWidth(), GetHeight(), blend);
}

// An icon file: the first image, a 32-bit picture with alpha or a 24-bit one with its AND mask.
void TIcon::LoadFromStream(rtl::TStream& stream) {
    const std::vector<uint8_t> file = ReadRest(stream);
    // 22 bytes is the 6-byte header plus the first 16-byte directory entry; reserved must be 0,
    // type 1 and the image count non-zero.
    if (file.size() < 22 || Le16(file.data()) != 0 || Le16(file.data() + 2) != 1 || Le16(file.data() + 4) == 0)
        throw EInvalidGraphic(kInvalidIcon);
    // The first directory entry starts at 6; its image size is at 8 and its data offset at 12
    // within the entry.
    const uint32_t size = Le32(file.data() + 6 + 8);
    const uint32_t offset = Le32(file.data() + 6 + 12);
    // Checking offset first keeps file.size() - offset from wrapping, so the range test cannot
    // overflow; 40 is the smallest header accepted.
    if (offset > file.size() || size > file.size() - offset || size < 40)
        throw EInvalidGraphic(kInvalidIcon);
    const uint8_t* dib = file.data() + offset;
    const int width = static_cast<int32_t>(Le32(dib + 4));
    // The stored height covers the image and its AND mask, so a 32-pixel-high icon records 64.
    const int height = static_cast<int32_t>(Le32(dib + 8)) / 2;
    const uint16_t bits = Le16(dib + 14);
    const uint32_t headerSize = Le32(dib);
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || (bits != 32 && bits != 24) || headerSize < 40)
        throw EInvalidGraphic(kInvalidIcon);
    // Rows are padded to 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes, and
    // its 1-bit mask row (10 + 31) / 32 * 4 = 4 bytes.
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    // Only 24-bit images need the mask bytes; for 32-bit images the mask is never read.
    const size_t needed = headerSize + stride * height + (bits == 24 ? maskStride * height : 0);
    if (needed > size)
        throw EInvalidGraphic(kInvalidIcon);
    // Decoding goes into a new bitmap that replaces the current one only at the end, so an invalid
    // file leaves the icon unchanged.
    auto image = std::make_unique<TBitmap>();
    image->SetPixelFormat(TPixelFormat::pf32bit);
    image->SetSize(width, height);
    const uint8_t* pixels = dib + headerSize;
    const uint8_t* mask = pixels + stride * height;
    for (int y = 0; y < height; ++y) {
        auto* dst = static_cast<uint8_t*>(image->ScanLine(y));
        // Rows are stored bottom-up, so source row height - 1 - y becomes bitmap row y.
        const uint8_t* src = pixels + stride * static_cast<size_t>(height - 1 - y);
        const uint8_t* maskRow = mask + maskStride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const int step = bits / 8;
            // For 24-bit, mask bits run most significant first and a set bit means transparent: x
            // = 9 reads byte 1, bit 6.
            const uint8_t a = bits == 32 ? src[step * x + 3] : ((maskRow[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
            for (int c = 0; c < 3; ++c)
                dst[4 * x + c] = static_cast<uint8_t>(src[step * x + c] * a / 255);
            dst[4 * x + 3] = a;
        }
    }
    FBitmap = std::move(image);
    Changed(this);
}

void TIcon::SaveToStream(rtl::TStream& stream) {
    if (GetEmpty())
        throw EInvalidGraphicOperation("Cannot save an empty icon");
    const int width = GetWidth();
    const int height = GetHeight();
    const size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    // 40 header bytes, 4 bytes for each pixel, and a padded 1-bit mask row for each line.
    const uint32_t imageBytes = static_cast<uint32_t>(40 + 4 * width * height + maskStride * height);
    std::string out;
    // Header: reserved 0, type 1 (icon), one image.
    PutLe16(out, 0);
    PutLe16(out, 1);
    PutLe16(out, 1);
    // Sizes of 256 or more do not fit the directory byte and are written as 0.
    out.push_back(static_cast<char>(width >= 256 ? 0 : width));
    out.push_back(static_cast<char>(height >= 256 ? 0 : height));
    // Colour count and reserved byte, both zero for a 32-bit image.
    out.push_back(0);
    out.push_back(0);
    // Directory entry: one plane, 32 bits per pixel, then the image size and its offset 22, right
    // after this single entry.
    PutLe16(out, 1);
    PutLe16(out, 32);
    PutLe32(out, imageBytes);
    PutLe32(out, 22);
    // A 40-byte header whose height is doubled to cover the mask, as LoadFromStream expects when
    // it halves it.
    PutLe32(out, 40);
    PutLe32(out, static_cast<uint32_t>(width));
    PutLe32(out, static_cast<uint32_t>(height * 2));
    PutLe16(out, 1);
    PutLe16(out, 32);
    // The six remaining header fields, compression through colours important, are all zero.
    for (int i = 0; i < 6; ++i)
        PutLe32(out, 0);
    // Rows are written bottom-up, the order LoadFromStream reads them in.
    for (int y = height - 1; y >= 0; --y) {
        const auto* row = static_cast<const uint8_t*>(FBitmap->ScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Stored straight, not premultiplied: rounded up, so that reading premultiplies back to
            // the same value and an icon saved and read again keeps its colours.
            const int a = row[4 * x + 3];
            for (int c = 0; c < 3; ++c)
                out.push_back(static_cast<char>(a ? std::min(255, (row[4 * x + c] * 255 + a - 1) / a) : 0));
            out.push_back(static_cast<char>(a));
        }
    }
    // An all-zero AND mask marks no pixel transparent, leaving transparency to the alpha bytes.
    out.append(maskStride * static_cast<size_t>(height), '\0');
    stream.WriteBuffer(out.data(), static_cast<int32_t>(out.size()));
}

// ---- TMetafile ---------------------------------------------------------------------------------------

void TMetafile::Assign(TPersistent* source) {
    // Copies the recorded drawing steps and the size; a null source clears both.
    if (auto* metafile = dynamic_cast<TMetafile*>(source)) {
        FRecords = metafile->FRecords;
        FWidth = metafile->FWidth;
        FHeight = metafile->FHeight;
        Changed(this);
        return;
    }
    if (!source) {
        FRecords.clear();
        FWidth = FHeight = 0;
        Changed(this);
        return;
    }
    TGraphic::Assign(source);
}

// An unchanged width raises no notification; the same holds for the height below.
void TMetafile::SetWidth(int width) {
    if (width == FWidth)
        return;
    FWidth = width;
    Changed(this);
}

void TMetafile::SetHeight(int height) {
    if (height == FHeight)
        return;
    FHeight = height;
    Changed(this);
}

// Records are played in the order they were added.
void TMetafile::AddRecord(TRecord record) {
    FRecords.push_back(std::move(record));
    Changed(this);
}

void TMetafile::Draw(TCanvas* canvas, const TRect& rect) {
    if (GetEmpty() || FWidth <= 0 || FHeight <= 0)
        return;
    // Played at its own size into a picture, which is then stretched over the rectangle.
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf32bit);
    picture.SetSize(FWidth, FHeight);
    os::HDC dest = canvas->GetHandle();
    // The destination area is copied in first, so records draw over what is already there and the
    // final stretch writes it back together with the drawing.
    os::BitBlt(picture.GetCanvas()->GetHandle(), 0, 0, FWidth, FHeight, dest, rect.left, rect.top, os::SRCCOPY);
    for (const TRecord& record : FRecords)
        record(*picture.GetCanvas());
    os::StretchBlt(dest, rect.left, rect.top, RectWidth(rect), RectHeight(rect), picture.GetCanvas()->GetHandle(), 0,
                   0, FWidth, FHeight, os::SRCCOPY);
}

void TMetafile::LoadFromStream(rtl::TStream& /*stream*/) {
    throw EInvalidGraphicOperation("Metafiles are kept in memory only");
}

void TMetafile::SaveToStream(rtl::TStream& /*stream*/) {
    throw EInvalidGraphicOperation("Metafiles are kept in memory only");
}

// ---- TPicture ---------------------------------------------------------------------------------------

namespace {

// A function-local static is built on first use, with bitmaps and icons already registered.
std::vector<TFileFormat>& FileFormats() {
    static std::vector<TFileFormat> formats = {
        {"bmp", "Bitmaps", GraphicClassOf<TBitmap>()},
        {"ico", "Icons", GraphicClassOf<TIcon>()},
    };
    return formats;
}

// Drops one leading dot and lower-cases, so ".ICO" and "ico" match alike.
std::string NormalExtension(std::string extension) {
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    return rtl::LowerCase(extension);
}

} // namespace

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TGraphicClass graphicClass) {
    // Entries are appended without removing duplicates; FindGraphicClass searches from the end, so
    // the latest registration for an extension wins.
    FileFormats().push_back({NormalExtension(extension), description, graphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) {
    auto& formats = FileFormats();
    // Removes every entry for the class, matched by the same pointer or by equal types.
    formats.erase(std::remove_if(formats.begin(), formats.end(),
                                 [&](const TFileFormat& f) {
                                     return f.GraphicClass == graphicClass ||
                                            (f.GraphicClass && graphicClass &&
                                             *f.GraphicClass->Type == *graphicClass->Type);
                                 }),
                  formats.end());
}

// Returns a copy, so callers cannot alter the registry through it.
std::vector<TFileFormat> TPicture::GetFileFormats() { return FileFormats(); }

TGraphicClass TPicture::FindGraphicClass(const std::string& extension) {
    const std::string wanted = NormalExtension(extension);
    const auto& formats = FileFormats();
    for (auto it = formats.rbegin(); it != formats.rend(); ++it)
        if (it->Extension == wanted)
            return it->GraphicClass;
    return nullptr;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// Unlike TGraphic::Changed, this keeps no modified flag; it only forwards to OnChange.
void TPicture::Changed(TObject* /*sender*/) {
    if (OnChange)
        OnChange(this);
}

// Replacing FGraphic destroys the previous graphic; the new one's OnChange is pointed at this
// picture so its changes reach the picture's listeners.
void TPicture::TakeGraphic(std::unique_ptr<TGraphic> graphic) {
    FGraphic = std::move(graphic);
    if (FGraphic)
        FGraphic->OnChange = [this](TObject* sender) { Changed(sender); };
}

// The argument is copied into a new object of its own class via Assign, so the caller keeps
// ownership of the one passed in; null clears the picture.
void TPicture::SetGraphic(TGraphic* graphic) {
    if (!graphic) {
        TakeGraphic(nullptr);
        Changed(this);
        return;
    }
    std::unique_ptr<TGraphic> copy = graphic->GetGraphicClass()->Create();
    copy->Assign(graphic);
    TakeGraphic(std::move(copy));
    Changed(this);
}

// Any other kind of graphic is discarded and replaced by an empty bitmap, and listeners are told.
TBitmap* TPicture::GetBitmap() {
    if (auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get()))
        return bitmap;
    TakeGraphic(std::make_unique<TBitmap>());
    Changed(this);
    return static_cast<TBitmap*>(FGraphic.get());
}

TIcon* TPicture::GetIcon() {
    if (auto* icon = dynamic_cast<TIcon*>(FGraphic.get()))
        return icon;
    TakeGraphic(std::make_unique<TIcon>());
    Changed(this);
    return static_cast<TIcon*>(FGraphic.get());
}

// Order matters: null clears, a picture copies its graphic (or clears if it has none), a graphic
// is copied, and anything else goes to the base class.
void TPicture::Assign(TPersistent* source) {
    if (!source) {
        SetGraphic(nullptr);
        return;
    }
    if (auto* picture = dynamic_cast<TPicture*>(source)) {
        SetGraphic(picture->FGraphic.get());
        return;
    }
    if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
        SetGraphic(graphic);
        return;
    }
    TPersistent::Assign(source);
}

void TPicture::LoadFromFile(const std::string& fileName) {
    // The format is chosen by the file's extension alone, not by its contents.
    const std::string extension = rtl::ExtractFileExt(fileName);
    TGraphicClass graphicClass = FindGraphicClass(extension);
    if (!graphicClass)
        throw EInvalidGraphic("Unknown picture file extension (" + extension + ")");
    std::unique_ptr<TGraphic> graphic = graphicClass->Create();
    // Loading into a new object before TakeGraphic leaves the current graphic in place if loading
    // throws.
    graphic->LoadFromFile(fileName);
    TakeGraphic(std::move(graphic));
    Changed(this);
}

void TPicture::SaveToFile(const std::string& fileName) {
    // With no graphic nothing is written and no file is created.
    if (FGraphic)
        FGraphic->SaveToFile(fileName);
}

} // namespace vcl
