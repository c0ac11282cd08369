// The drawing objects behind GDI handles, device contexts with their saved states, and the one
// process-wide context that owns the handle table, the stock objects and the system colours.
// Other parts of the operating-system stand-in (window device contexts, text) build on these.
#pragma once

#include "os/gdi/Gdi.h"
#include "os/gdi/Raster.h"
#include "os/gdi/Region.h"
#include "os/gdi/Surface.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace os::gdi {

enum class EObjectKind : uint8_t { Pen = 1, Brush, Font, Bitmap, Region, DC };

struct TGdiDC;

struct TGdiObject {
    explicit TGdiObject(EObjectKind kind) : Kind(kind) {}
    virtual ~TGdiObject() = default;
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;

    const EObjectKind Kind;
    HGDIOBJ Handle = nullptr;
    bool Stock = false;
};

struct TGdiPen : TGdiObject {
    TGdiPen() : TGdiObject(EObjectKind::Pen) {}
    UINT Style = PS_SOLID;
    int Width = 1;
    COLORREF Color = 0;
};

struct TGdiBrush : TGdiObject {
    TGdiBrush() : TGdiObject(EObjectKind::Brush) {}
    UINT Style = BS_SOLID;
    COLORREF Color = 0;                // may name a system colour, resolved when painting
    std::shared_ptr<TSurface> Pattern; // BS_PATTERN: the brush's own copy of the bitmap
    HBITMAP PatternSource = nullptr;   // the bitmap it was made from, for GetObject
};

struct TGdiFont : TGdiObject {
    TGdiFont() : TGdiObject(EObjectKind::Font) {}
    LOGFONTW Log;
};

struct TGdiBitmap : TGdiObject {
    TGdiBitmap() : TGdiObject(EObjectKind::Bitmap) {}
    std::shared_ptr<TSurface> Surface;
    bool DIBSection = false;
    TGdiDC* SelectedIn = nullptr; // a bitmap lives in at most one context (stock bitmap aside)
};

struct TGdiRegion : TGdiObject {
    TGdiRegion() : TGdiObject(EObjectKind::Region) {}
    TRegion Region;
};

// Logical to device coordinates: dx = A*x + B*y + C, dy = D*x + E*y + F with A, B, D, E in
// {-1, 0, 1} forming a quarter turn or mirror.
struct TMapping {
    int A = 1, B = 0, C = 0, D = 0, E = 1, F = 0;

    // Device coordinates stay within 27 bits, as the device space of the drawing calls does.
    static constexpr int64_t kLimit = int64_t{1} << 27;
    static int Limit(int64_t v) { return static_cast<int>(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v); }

    bool IsTranslation() const { return A == 1 && B == 0 && D == 0 && E == 1; }
    POINT Map(int x, int y) const {
        return POINT{Limit(int64_t{A} * x + int64_t{B} * y + C), Limit(int64_t{D} * x + int64_t{E} * y + F)};
    }
    POINT Unmap(int x, int y) const;
    // The logical pixel whose area covers device pixel (x, y).
    POINT UnmapPixel(int x, int y) const {
        POINT p = Unmap(x, y);
        if ((B == 0 ? A : D) < 0)
            --p.x;
        if ((B == 0 ? E : B) < 0)
            --p.y;
        return p;
    }
    // How the logical pixel moves when the device x grows by one.
    POINT RowStep() const { return B == 0 ? POINT{A, 0} : POINT{0, B}; }
    // The device rectangle covering the logical one (corners mapped, then ordered).
    RECT MapRect(const RECT& r) const;
    RECT UnmapRect(const RECT& r) const;
};

// A rectangle given by a caller, with its coordinates kept within the device space.
inline RECT LimitRect(const RECT& r) {
    return RECT{TMapping::Limit(r.left), TMapping::Limit(r.top), TMapping::Limit(r.right), TMapping::Limit(r.bottom)};
}

// Everything SaveDC keeps.
struct TDCState {
    std::shared_ptr<TGdiPen> Pen;
    std::shared_ptr<TGdiBrush> Brush;
    std::shared_ptr<TGdiFont> Font;
    std::shared_ptr<TGdiBitmap> Bitmap;
    COLORREF TextColor = 0;
    COLORREF BkColor = 0xFFFFFF;
    int BkMode = OPAQUE;
    int Rop2 = R2_COPYPEN;
    int StretchMode = BLACKONWHITE;
    int PolyFillMode = ALTERNATE;
    UINT TextAlign = 0;
    POINT BrushOrg;
    POINT Position;
    POINT WindowOrg;
    POINT ViewportOrg;
    int GraphicsMode = GM_COMPATIBLE;
    XFORM Transform;
    TMapping Map;                       // derived from the origins and the transform
    std::shared_ptr<const TRegion> Clip; // device coordinates; null: no clipping
};

struct TGdiDC : TGdiObject {
    TGdiDC() : TGdiObject(EObjectKind::DC) {}
    ~TGdiDC() override;

    // A memory context draws on its selected bitmap; a bound one on an area of a surface it
    // shares with others (a window's part of the screen), seen through a visible region.
    bool Memory = true;
    std::shared_ptr<TSurface> Surface;
    RECT Area;                             // device (0, 0) and extent on the surface
    std::shared_ptr<const TRegion> Visible; // device coordinates; null: the whole area
    TDCState State;
    std::vector<TDCState> Saved;

    // The surface and clip region (surface coordinates) that drawing uses now.
    TTarget Target();
    void ClipChanged() { FClipValid = false; }
    void UpdateMapping();
    // Device coordinates to surface coordinates.
    int SurfaceX(int x) const { return x + Area.left; }
    int SurfaceY(int y) const { return y + Area.top; }
    // A colour as a pixel of this context's surface (system colours resolved, monochrome nearest).
    uint32_t Pixel(COLORREF color) const;
    bool IsMono() const { return Surface && Surface->Format() == EPixelFormat::Mono1; }
    // The paint of a brush here; false for a null brush.
    bool BrushPaint(const TGdiBrush& brush, TPaint& paint) const;

private:
    TRegion FClip;
    bool FClipValid = false;
};

// The process-wide drawing state.
class TGdiContext {
public:
    TGdiContext();
    ~TGdiContext();
    TGdiContext(const TGdiContext&) = delete;
    TGdiContext& operator=(const TGdiContext&) = delete;

    // Gives the object a handle and keeps it until Remove.
    HGDIOBJ Add(std::shared_ptr<TGdiObject> object);
    std::shared_ptr<TGdiObject> Find(HGDIOBJ handle) const;
    template <class T>
    std::shared_ptr<T> Find(HGDIOBJ handle, EObjectKind kind) const {
        auto object = Find(handle);
        if (!object || object->Kind != kind)
            return nullptr;
        return std::static_pointer_cast<T>(object);
    }
    void Remove(HGDIOBJ handle);
    // Objects with a handle, stock objects included.
    size_t ObjectCount() const;

    std::shared_ptr<TGdiObject> StockObject(int index) const;
    const std::shared_ptr<TGdiBitmap>& DefaultBitmap() const { return FDefaultBitmap; }

    COLORREF SysColor(int index) const;
    void SetSysColor(int index, COLORREF color);
    std::shared_ptr<TGdiBrush> SysColorBrush(int index) const;
    // The classic palette every context starts with.
    static COLORREF DefaultSysColor(int index);

    // Logical pixels per inch of the screen (GetDeviceCaps LOGPIXELSX/Y); 96 at start.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int ppi) { FPixelsPerInch = ppi > 0 ? ppi : 96; }

private:
    struct TSlot {
        std::shared_ptr<TGdiObject> Object;
        uint16_t Generation = 0;
    };
    mutable std::mutex FLock;
    std::vector<TSlot> FSlots;
    std::vector<uint32_t> FFree;
    size_t FCount = 0;
    std::array<std::shared_ptr<TGdiObject>, DEFAULT_GUI_FONT + 1> FStock;
    std::shared_ptr<TGdiBitmap> FDefaultBitmap;
    std::array<COLORREF, kSysColorCount> FSysColors{};
    std::array<std::shared_ptr<TGdiBrush>, kSysColorCount> FSysBrushes;
    int FPixelsPerInch = 96;
};

// The drawing state of the operating system's current context, made on first use.
TGdiContext& Context();
// Replaces it with a fresh one: every handle becomes invalid, stock objects and system colours are
// as at start. For tests.
void ResetContext();

// A colour with a system colour resolved and the top byte dropped.
COLORREF ResolveColor(COLORREF color);

std::shared_ptr<TGdiDC> FindDC(HDC hdc);

// A device context drawing on an area of a shared surface, clipped to a visible region given in
// the area's coordinates (null: the whole area). Used for window device contexts; DeleteDC frees it.
HDC CreateSurfaceDC(std::shared_ptr<TSurface> surface, const RECT& area,
                    std::shared_ptr<const TRegion> visible);
// Moves a context made by CreateSurfaceDC to another surface area and visible region.
BOOL RebindSurfaceDC(HDC hdc, std::shared_ptr<TSurface> surface, const RECT& area,
                     std::shared_ptr<const TRegion> visible);
// The surface a bitmap handle draws on; null for another kind of handle.
std::shared_ptr<TSurface> BitmapSurface(HBITMAP bitmap);
// Wraps a surface in a new bitmap handle (a top-down device-independent section when asked).
HBITMAP CreateBitmapFromSurface(std::shared_ptr<TSurface> surface, bool dibSection);

} // namespace os::gdi
