// Drawing for the toolkit: colours and their names, fonts, pens and brushes, the canvas over a
// device context, graphics (bitmaps of 1, 24 and 32 bits with scan lines and a transparent colour,
// icons, metafiles) and pictures, which find the graphic class of a file by its extension.
#pragma once

#include "vcl/Classes_Components.h"
#include "vcl/Forward.h"
#include "vcl/Types.h"

#include "os/gdi/Gdi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace vcl {

// ---- Colours -------------------------------------------------------------------------------------

// 0x00BBGGRR; a value with the top bit set names a system colour by its low byte (clSystemColor
// plus the index; the 0x80 form is understood as well).
using TColor = int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor SystemColor(int index) { return static_cast<TColor>(0xFF000000u | static_cast<uint32_t>(index)); }

constexpr TColor clScrollBar = SystemColor(os::COLOR_SCROLLBAR);
constexpr TColor clBackground = SystemColor(os::COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SystemColor(os::COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SystemColor(os::COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SystemColor(os::COLOR_MENU);
constexpr TColor clWindow = SystemColor(os::COLOR_WINDOW);
constexpr TColor clWindowFrame = SystemColor(os::COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SystemColor(os::COLOR_MENUTEXT);
constexpr TColor clWindowText = SystemColor(os::COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SystemColor(os::COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SystemColor(os::COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SystemColor(os::COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SystemColor(os::COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SystemColor(os::COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(os::COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SystemColor(os::COLOR_BTNFACE);
constexpr TColor clBtnShadow = SystemColor(os::COLOR_BTNSHADOW);
constexpr TColor clGrayText = SystemColor(os::COLOR_GRAYTEXT);
constexpr TColor clBtnText = SystemColor(os::COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SystemColor(os::COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SystemColor(os::COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SystemColor(os::COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SystemColor(os::COLOR_3DLIGHT);
constexpr TColor clInfoText = SystemColor(os::COLOR_INFOTEXT);
constexpr TColor clInfoBk = SystemColor(os::COLOR_INFOBK);
constexpr TColor clHotLight = SystemColor(os::COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = SystemColor(os::COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = SystemColor(os::COLOR_GRADIENTINACTIVECAPTION);
constexpr TColor clMenuHighlight = SystemColor(os::COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = SystemColor(os::COLOR_MENUBAR);

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clLtGray = 0xC0C0C0,
                 clDkGray = 0x808080, clWhite = 0xFFFFFF, clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6,
                 clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The RGB value of a colour, system colours resolved.
os::COLORREF ColorToRGB(TColor color);
// Names: "clBtnFace" for a named colour, else "$" and eight hexadecimal digits.
bool ColorToIdent(TColor color, std::string& ident);
bool IdentToColor(const std::string& ident, TColor& color);
std::string ColorToString(TColor color);
// A colour name or a number ("$00FF00", "255"); EConvertError when it is neither.
TColor StringToColor(const std::string& text);
// A filter the module may put before the naming of colours (it maps the value named).
void SetColorToIdentFilter(std::function<TColor(TColor)> filter);

// ---- Errors ----------------------------------------------------------------------------------------

VCL_EXCEPTION_CLASS(EInvalidGraphic, rtl::Exception);
VCL_EXCEPTION_CLASS(EInvalidGraphicOperation, rtl::Exception);
VCL_EXCEPTION_CLASS(EOutOfResources, rtl::Exception);

// ---- Fonts, pens and brushes ---------------------------------------------------------------------

// Base of fonts, pens and brushes: a change calls OnChange.
class TGraphicsObject : public TPersistent {
public:
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
};

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum class TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;

// What a new font starts with; the module may change it (the character set on some systems).
struct TFontData {
    std::string Name = "MS Sans Serif";
    int Height = -11; // 8 points at 96 pixels per inch
    TFontStyles Style;
    TFontCharset Charset = 1; // DEFAULT_CHARSET
    TFontPitch Pitch = TFontPitch::fpDefault;
};
TFontData& DefFontData();
// The character set of the system's default font, from the system's default language (0 for the
// western languages, 128 for Japanese, 129 Korean, 134 simplified and 136 traditional Chinese ...).
TFontCharset GetDefFontCharSet();

// A font: name, size (points) or height (pixels, negative for the character height), style,
// colour and character set. Its handle is made when first asked for and made anew after a change.
class TFont : public TGraphicsObject {
public:
    TFont();
    ~TFont() override;

    void Assign(TPersistent* source) override;
    void GetPublishedProperties(TPropertyList& list) const override;

    // The font's handle (owned by the font).
    os::HFONT GetHandle() const;
    // Takes the font's settings from the logical font of `handle`, which the font then owns.
    void SetHandle(os::HFONT handle);

    std::string GetName() const { return FName; }
    void SetName(const std::string& name);
    int GetSize() const;
    void SetSize(int size);
    int GetHeight() const { return FHeight; }
    void SetHeight(int height);
    TFontStyles GetStyle() const { return FStyle; }
    void SetStyle(TFontStyles style);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor color);
    TFontCharset GetCharset() const { return FCharset; }
    void SetCharset(TFontCharset charset);
    TFontPitch GetPitch() const { return FPitch; }
    void SetPitch(TFontPitch pitch);
    int GetPixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }
    // The logical font the handle is made from.
    os::LOGFONTW GetLogFont() const;

    // For the property table (style as bits).
    int64_t GetStyleBits() const { return static_cast<int64_t>(FStyle.Bits()); }
    void SetStyleBits(int64_t bits) { SetStyle(TFontStyles::FromBits(static_cast<uint64_t>(bits))); }

private:
    void FreeHandle();
    std::string FName;
    int FHeight;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontCharset FCharset;
    TFontPitch FPitch;
    int FPixelsPerInch = 96;
    mutable os::HFONT FHandle = nullptr;
};

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TPenMode : uint8_t {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

class TPen : public TGraphicsObject {
public:
    TPen() = default;
    ~TPen() override;
    void Assign(TPersistent* source) override;

    os::HPEN GetHandle() const;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor color);
    int GetWidth() const { return FWidth; }
    void SetWidth(int width);
    TPenStyle GetStyle() const { return FStyle; }
    void SetStyle(TPenStyle style);
    TPenMode GetMode() const { return FMode; }
    void SetMode(TPenMode mode);

private:
    void FreeHandle();
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = TPenStyle::psSolid;
    TPenMode FMode = TPenMode::pmCopy;
    mutable os::HPEN FHandle = nullptr;
};

enum class TBrushStyle : uint8_t { bsSolid, bsClear };

class TBrush : public TGraphicsObject {
public:
    TBrush() = default;
    ~TBrush() override;
    void Assign(TPersistent* source) override;

    os::HBRUSH GetHandle() const;
    TColor GetColor() const { return FColor; }
    // Setting a colour makes a clear brush solid again.
    void SetColor(TColor color);
    TBrushStyle GetStyle() const { return FStyle; }
    void SetStyle(TBrushStyle style);
    // A pattern bitmap (not owned: the caller keeps it alive while the brush uses it).
    TBitmap* GetBitmap() const { return FBitmap; }
    void SetBitmap(TBitmap* bitmap);

private:
    void FreeHandle();
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
    TBitmap* FBitmap = nullptr;
    mutable os::HBRUSH FHandle = nullptr;
};

// ---- Canvas ------------------------------------------------------------------------------------------

enum TCanvasStateFlag : uint8_t { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = TSet<TCanvasStateFlag>;

using TCopyMode = os::DWORD;
constexpr TCopyMode cmSrcCopy = os::SRCCOPY, cmSrcPaint = os::SRCPAINT, cmSrcAnd = os::SRCAND,
                    cmSrcInvert = os::SRCINVERT, cmPatCopy = os::PATCOPY, cmWhiteness = os::WHITENESS,
                    cmBlackness = os::BLACKNESS, cmDstInvert = os::DSTINVERT;

// Drawing with a font, a pen and a brush on a device context. The objects are selected into the
// context when a drawing call needs them; a descendant makes the context when it is first needed
// (CreateHandle). Drawing without a context fails with EInvalidOperation "Canvas does not allow
// drawing". Texts are UTF-8.
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;

    os::HDC GetHandle();
    void SetHandle(os::HDC handle);
    bool HandleAllocated() const { return FHandle != nullptr; }

    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* font) { FFont->Assign(font); }
    TPen* GetPen() const { return FPen.get(); }
    void SetPen(TPen* pen) { FPen->Assign(pen); }
    TBrush* GetBrush() const { return FBrush.get(); }
    void SetBrush(TBrush* brush) { FBrush->Assign(brush); }
    TCopyMode GetCopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode mode) { FCopyMode = mode; }
    TPoint GetPenPos();
    void SetPenPos(TPoint pos) { MoveTo(pos.x, pos.y); }
    // ExtTextOut options used by TextOut (ETO_CLIPPED, ETO_OPAQUE).
    int GetTextFlags() const { return FTextFlags; }
    void SetTextFlags(int flags) { FTextFlags = flags; }
    // The bounds of the area drawing reaches.
    TRect GetClipRect();
    TColor GetPixel(int x, int y);
    void SetPixel(int x, int y, TColor color);

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& rect) { Rectangle(rect.left, rect.top, rect.right, rect.bottom); }
    void Ellipse(int left, int top, int right, int bottom);
    void RoundRect(int left, int top, int right, int bottom, int width, int height);
    void Polygon(const std::vector<TPoint>& points);
    void Polyline(const std::vector<TPoint>& points);
    void FillRect(const TRect& rect);
    void FrameRect(const TRect& rect);
    void DrawFocusRect(const TRect& rect);
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const TRect& rect, TGraphic* graphic);

    void TextOut(int x, int y, const std::string& text);
    void TextOutW(int x, int y, const std::u16string& text);
    // Text clipped to the rectangle, its background filled unless the brush is clear.
    void TextRect(const TRect& rect, int x, int y, const std::string& text);
    TSize TextExtent(const std::string& text);
    TSize TextExtentW(const std::u16string& text);
    int TextWidth(const std::string& text) { return TextExtent(text).cx; }
    int TextHeight(const std::string& text) { return TextExtent(text).cy; }

    // Brackets a change; OnChanging and OnChange run around each drawing call.
    void Lock() { ++FLockCount; }
    void Unlock() { --FLockCount; }
    int GetLockCount() const { return FLockCount; }
    // Deselects the objects so that they are selected again before the next drawing call.
    void Refresh();

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void CreateHandle() {}
    virtual void Changed();
    virtual void Changing();
    // Makes sure the context exists and the named objects are selected.
    void RequiredState(TCanvasState required);
    TCanvasState GetState() const { return FState; }

private:
    void CreateFont();
    void CreatePen();
    void CreateBrush();
    void DeselectHandles();

    os::HDC FHandle = nullptr;
    TCanvasState FState;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    TPoint FPenPos;
    TCopyMode FCopyMode = cmSrcCopy;
    int FTextFlags = 0;
    int FLockCount = 0;
};

// ---- Graphics ---------------------------------------------------------------------------------------

class TGraphic;
// A graphic class: its name and how to make an empty graphic of it.
struct TGraphicClassInfo {
    std::string Name;
    const std::type_info* Type = nullptr;
    std::function<std::unique_ptr<TGraphic>()> Create;
};
using TGraphicClass = const TGraphicClassInfo*;

template <class T>
TGraphicClass GraphicClassOf() {
    static const TGraphicClassInfo info{ClassNameOfType(typeid(T)), &typeid(T),
                                        [] { return std::unique_ptr<TGraphic>(new T()); }};
    return &info;
}

// A picture of some kind: its size, drawing on a canvas, loading and saving through streams and
// files, and the change event.
class TGraphic : public TPersistent {
public:
    // Draws the picture stretched over the rectangle.
    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
    virtual bool GetEmpty() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual bool GetTransparent() const { return FTransparent; }
    virtual void SetTransparent(bool transparent);
    bool GetModified() const { return FModified; }
    void SetModified(bool modified);
    // The class of this graphic, for making another of the same kind.
    virtual TGraphicClass GetGraphicClass() const = 0;

    virtual void LoadFromStream(rtl::TStream& stream) = 0;
    virtual void SaveToStream(rtl::TStream& stream) = 0;
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName);
    // EInvalidGraphicOperation "Clipboard format not supported" unless the kind knows the format.
    virtual void LoadFromClipboardFormat(uint16_t format, os::HANDLE data);
    virtual void SaveToClipboardFormat(uint16_t& format, os::HANDLE& data);
    // The data of the graphic as a form file keeps it: the stream methods unless a kind differs.
    virtual void ReadData(rtl::TStream& stream) { LoadFromStream(stream); }
    virtual void WriteData(rtl::TStream& stream) { SaveToStream(stream); }

    TNotifyEvent OnChange;

protected:
    // Marks the graphic modified and calls OnChange.
    virtual void Changed(TObject* sender);

private:
    bool FTransparent = false;
    bool FModified = false;
};

// An image shared by several graphics, freed when the last one releases it.
class TSharedImage {
public:
    TSharedImage() = default;
    virtual ~TSharedImage() = default;
    TSharedImage(const TSharedImage&) = delete;
    TSharedImage& operator=(const TSharedImage&) = delete;

    void Reference() { ++FRefCount; }
    // Drops one reference; at the last one the image frees its handle and itself.
    void Release();
    int GetRefCount() const { return FRefCount; }

protected:
    virtual void FreeHandle() = 0;

private:
    int FRefCount = 0;
};

enum class TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum class TTransparentMode : uint8_t { tmAuto, tmFixed };
enum class TBitmapHandleType : uint8_t { bmDIB, bmDDB };

class TBitmapCanvas;

// A bitmap held as a device-independent section: 1, 24 or 32 bits per pixel (a device bitmap
// has 32 bits; files of 4, 8 and 16 bits load as 24), rows bottom-up in memory. ScanLine(0) is the
// top row. A transparent bitmap draws without its transparent colour (by default the colour of
// its bottom-left pixel).
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;

    void Assign(TPersistent* source) override;
    void Draw(TCanvas* canvas, const TRect& rect) override;
    bool GetEmpty() const override;
    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetSize(int width, int height);
    TGraphicClass GetGraphicClass() const override { return GraphicClassOf<TBitmap>(); }

    // The canvas draws into the bitmap (made on first use).
    TCanvas* GetCanvas();
    // The bitmap's handle (owned by the bitmap); asking for it ends the canvas's hold on it.
    os::HBITMAP GetHandle();
    // Takes over a bitmap made elsewhere (the old one is freed).
    void SetHandle(os::HBITMAP handle);
    // Gives up the handle to the caller; the bitmap becomes empty.
    os::HBITMAP ReleaseHandle();

    TPixelFormat GetPixelFormat() const { return FPixelFormat; }
    // Converts the pixels; pf4bit, pf8bit, pf15bit and pf16bit become pf24bit.
    void SetPixelFormat(TPixelFormat format);
    TBitmapHandleType GetHandleType() const { return FHandleType; }
    void SetHandleType(TBitmapHandleType type);
    bool GetMonochrome() const { return FPixelFormat == TPixelFormat::pf1bit; }
    void SetMonochrome(bool monochrome);
    // The first byte of a row (0: the top row) for direct access to the pixels;
    // EInvalidGraphicOperation "Scan line index out of range" outside the bitmap.
    void* ScanLine(int row);

    TColor GetTransparentColor();
    void SetTransparentColor(TColor color);
    TTransparentMode GetTransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode mode);

    // A BMP file (14-byte header, info header, palette, pixels); EInvalidGraphic "Bitmap image is not
    // valid" for anything else.
    void LoadFromStream(rtl::TStream& stream) override;
    void SaveToStream(rtl::TStream& stream) override;
    // An RT_BITMAP resource of the module (a BMP file without its file header); EResNotFound
    // "Resource <name> not found" when missing.
    void LoadFromResourceName(os::HINSTANCE instance, const std::string& name);
    void LoadFromResourceID(os::HINSTANCE instance, int id);
    // A 32-bit length and a BMP file.
    void ReadData(rtl::TStream& stream) override;
    void WriteData(rtl::TStream& stream) override;
    void LoadFromClipboardFormat(uint16_t format, os::HANDLE data) override;
    void SaveToClipboardFormat(uint16_t& format, os::HANDLE& data) override;

    // Frees the canvas's device context (the bitmap stays).
    void FreeContext();

protected:
    void Changed(TObject* sender) override;

private:
    friend class TBitmapCanvas;
    void NewImage(int width, int height, TPixelFormat format, bool keepPixels);
    void LoadDIB(const uint8_t* data, size_t size, bool fromResource);
    std::string EncodeFile() const;
    int BitsOf(TPixelFormat format) const;

    os::HBITMAP FHandle = nullptr;
    uint8_t* FBits = nullptr;
    size_t FStride = 0;
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = TPixelFormat::pfDevice;
    TBitmapHandleType FHandleType = TBitmapHandleType::bmDDB;
    TColor FTransparentColor = clDefault;
    TTransparentMode FTransparentMode = TTransparentMode::tmAuto;
    std::unique_ptr<TBitmapCanvas> FCanvas;
};

// The canvas of a bitmap: a memory device context with the bitmap selected.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}
    ~TBitmapCanvas() override { FreeContext(); }
    void FreeContext();

protected:
    void CreateHandle() override;

private:
    TBitmap* FBitmap;
    os::HGDIOBJ FOldBitmap = nullptr;
};

// An icon: a 32-bit picture with alpha, drawn blended. Loads a single image from an icon file.
class TIcon : public TGraphic {
public:
    TIcon();
    ~TIcon() override;
    void Assign(TPersistent* source) override;
    void Draw(TCanvas* canvas, const TRect& rect) override;
    bool GetEmpty() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    TGraphicClass GetGraphicClass() const override { return GraphicClassOf<TIcon>(); }
    // The icon's picture (premultiplied 32 bits).
    TBitmap* GetBitmap() const { return FBitmap.get(); }
    void LoadFromStream(rtl::TStream& stream) override;
    void SaveToStream(rtl::TStream& stream) override;

private:
    std::unique_ptr<TBitmap> FBitmap;
};

// A recorded drawing that can be played back onto any canvas at any size.
class TMetafile : public TGraphic {
public:
    using TRecord = std::function<void(TCanvas& canvas)>;

    void Assign(TPersistent* source) override;
    void Draw(TCanvas* canvas, const TRect& rect) override;
    bool GetEmpty() const override { return FRecords.empty(); }
    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    TGraphicClass GetGraphicClass() const override { return GraphicClassOf<TMetafile>(); }
    // Adds a drawing step, in the metafile's own coordinates.
    void AddRecord(TRecord record);
    // EInvalidGraphicOperation: metafiles are not stored in files here.
    void LoadFromStream(rtl::TStream& stream) override;
    void SaveToStream(rtl::TStream& stream) override;

private:
    std::vector<TRecord> FRecords;
    int FWidth = 0;
    int FHeight = 0;
};

// ---- Pictures -------------------------------------------------------------------------------------

struct TFileFormat {
    std::string Extension;   // without the dot, lower case
    std::string Description; // "Bitmaps"
    TGraphicClass GraphicClass = nullptr;
};

// Holds one graphic of any registered kind. Files are loaded by the graphic class registered for
// their extension (the last registration of an extension counts).
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;

    void Assign(TPersistent* source) override;
    TGraphic* GetGraphic() const { return FGraphic.get(); }
    // Holds a copy of the graphic (of the same class); nullptr empties the picture.
    void SetGraphic(TGraphic* graphic);
    // The graphic as a bitmap, made a bitmap first when it is another kind or none.
    TBitmap* GetBitmap();
    void SetBitmap(TBitmap* bitmap) { SetGraphic(bitmap); }
    TIcon* GetIcon();
    int GetWidth() const { return FGraphic ? FGraphic->GetWidth() : 0; }
    int GetHeight() const { return FGraphic ? FGraphic->GetHeight() : 0; }

    // EInvalidGraphic "Unknown picture file extension (.<ext>)" for an extension without class.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

    TNotifyEvent OnChange;

    static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                   TGraphicClass graphicClass);
    // Removes every format of the class.
    static void UnregisterGraphicClass(TGraphicClass graphicClass);
    static std::vector<TFileFormat> GetFileFormats();
    // The class registered for the extension (with or without dot, letter case ignored); nullptr
    // when none.
    static TGraphicClass FindGraphicClass(const std::string& extension);

protected:
    virtual void Changed(TObject* sender);

private:
    void TakeGraphic(std::unique_ptr<TGraphic> graphic);
    std::unique_ptr<TGraphic> FGraphic;
};

// The handle of the module that the toolkit is linked into, for its own resources.
os::HINSTANCE HInstance();
// Calls `callback` for each module whose resources the toolkit's code may use, in search order,
// until it answers false. The toolkit is linked into one module, so that is the one.
void EnumResourceModules(const std::function<bool(os::HMODULE module)>& callback);

} // namespace vcl
