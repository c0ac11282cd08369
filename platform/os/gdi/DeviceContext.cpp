// Device contexts: creation, selected objects, saved states, attributes, coordinate mapping and
// clipping.
#include "os/gdi/GdiObjects.h"

#include <algorithm>
#include <cmath>

namespace os::gdi {

namespace {

std::shared_ptr<TGdiObject> Stock(int index) { return Context().StockObject(index); }

// Each new context starts with these stock objects, so the pen, brush and font slots are filled
// before SelectObject and GetCurrentObject read their handles; the bitmap slot stays empty until a
// memory context attaches one.
void InitState(TDCState& state) {
    state.Pen = std::static_pointer_cast<TGdiPen>(Stock(BLACK_PEN));
    state.Brush = std::static_pointer_cast<TGdiBrush>(Stock(WHITE_BRUSH));
    state.Font = std::static_pointer_cast<TGdiFont>(Stock(SYSTEM_FONT));
}

// Clears the bitmap's owner only when it points at this context, so a bitmap that has since been
// selected elsewhere keeps its owner; this runs before a bitmap is replaced and when the context
// is destroyed, so the bitmap can be selected again.
void ReleaseBitmap(TGdiDC& dc) {
    if (dc.State.Bitmap && dc.State.Bitmap->SelectedIn == &dc)
        dc.State.Bitmap->SelectedIn = nullptr;
}

// Stock bitmaps are never marked with an owner, which lets the shared default bitmap sit in many
// memory contexts at once. The surface and area follow the bitmap, so the cached clip must be
// rebuilt; the bitmap and its surface must not be null.
void AttachBitmap(TGdiDC& dc, const std::shared_ptr<TGdiBitmap>& bitmap) {
    dc.State.Bitmap = bitmap;
    if (!bitmap->Stock)
        bitmap->SelectedIn = &dc;
    dc.Surface = bitmap->Surface;
    dc.Area = bitmap->Surface->Bounds();
    dc.ClipChanged();
}

// The whole drawing area in device coordinates: where a clip region starts from.
RECT DeviceBounds(const TGdiDC& dc) {
    // For example, Area {10, 20, 110, 70} gives {0, 0, 100, 50}.
    return RECT{0, 0, dc.Area.right - dc.Area.left, dc.Area.bottom - dc.Area.top};
}

// Goes through Target, which rebuilds a stale clip first, so the kind covers the area and the
// visible region as well as the state's clip.
int ClipKind(TGdiDC& dc) { return dc.Target().Clip->Kind(); }

// Combines the clip region with a device-coordinate region; without a clip region an intersection
// takes the region itself and the other operations start from the whole area.
int CombineClip(TGdiDC& dc, const TRegion& region, int mode) {
    // RGN_COPY, or an intersection with no clip yet, takes the region as it is; ExcludeClipRect on
    // a 100 x 50 context without a clip instead starts from {0, 0, 100, 50} and removes the
    // rectangle.
    if (mode == RGN_COPY || (mode == RGN_AND && !dc.State.Clip)) {
        dc.State.Clip = std::make_shared<const TRegion>(region);
    } else {
        const TRegion base = dc.State.Clip ? *dc.State.Clip : TRegion(DeviceBounds(dc));
        dc.State.Clip = std::make_shared<const TRegion>(TRegion::Combine(base, region, mode));
    }
    // Every change to State.Clip must be followed by ClipChanged, or Target keeps serving the old
    // cached region.
    dc.ClipChanged();
    return ClipKind(dc);
}

// Rejects NaN, infinities and magnitudes over 1e9 so the rounded value fits an int; lround rounds
// halves away from zero (2.5 gives 3, -2.5 gives -3). On failure out is left unchanged.
bool ToInt(float v, int& out) {
    if (!std::isfinite(v) || std::fabs(v) > 1e9f)
        return false;
    out = static_cast<int>(std::lround(v));
    return true;
}

// Only quarter turns and mirrors: each matrix entry -1, 0 or 1, one non-zero per row and column.
bool IsSupportedTransform(const XFORM& x) {
    // Only exact 0 and +-1 pass, so the integer casts in UpdateMapping and the self-inverse
    // arithmetic in Unmap hold.
    auto unit = [](float v) { return v == 0.0f || v == 1.0f || v == -1.0f; };
    if (!unit(x.eM11) || !unit(x.eM12) || !unit(x.eM21) || !unit(x.eM22))
        return false;
    // straight is a diagonal matrix (identity or mirrors); turned is anti-diagonal, e.g. {0, 1,
    // -1, 0} for a quarter turn.
    const bool straight = x.eM11 != 0 && x.eM22 != 0 && x.eM12 == 0 && x.eM21 == 0;
    const bool turned = x.eM11 == 0 && x.eM22 == 0 && x.eM12 != 0 && x.eM21 != 0;
    // The converted offsets are thrown away; only whether eDx and eDy are convertible matters
    // here.
    int dummy = 0;
    return (straight || turned) && ToInt(x.eDx, dummy) && ToInt(x.eDy, dummy);
}

// p' = p * first * second in the row-vector convention of XFORM.
XFORM Multiply(const XFORM& a, const XFORM& b) {
    // Example: a translates by (5, 0) and b mirrors x (eM11 = -1), giving r.eDx = 5 * -1 + 0 + 0 =
    // -5: the point is moved first, then mirrored.
    XFORM r;
    r.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
    r.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
    r.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
    r.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
    r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
    r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
    return r;
}

std::shared_ptr<TGdiDC> NewDC() {
    auto dc = std::make_shared<TGdiDC>();
    InitState(dc->State);
    return dc;
}

} // namespace

// Every entry is 0 or +-1, so each is its own inverse and multiplying undoes it. When B is zero
// the matrix is diagonal and each axis is undone by itself; otherwise the axes are swapped, so
// logical x comes from device y through D and logical y from device x through B. Sums are formed
// in 64 bits before Limit.
POINT TMapping::Unmap(int x, int y) const {
    if (B == 0)
        return POINT{Limit((int64_t{x} - C) * A), Limit((int64_t{y} - F) * E)};
    return POINT{Limit((int64_t{y} - F) * D), Limit((int64_t{x} - C) * B)};
}

// A mirror or turn can swap the corners, so min and max restore the order: with A = -1 and C = 0,
// {10, 0, 20, 5} maps to x = -10 and -20, giving left -20 and right -10.
RECT TMapping::MapRect(const RECT& r) const {
    const POINT a = Map(r.left, r.top), b = Map(r.right, r.bottom);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

RECT TMapping::UnmapRect(const RECT& r) const {
    const POINT a = Unmap(r.left, r.top), b = Unmap(r.right, r.bottom);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Drops this context's claim on its bitmap so the bitmap can be selected into another memory
// context.
TGdiDC::~TGdiDC() { ReleaseBitmap(*this); }

// FClip is cached in surface coordinates until FClipValid is cleared. It starts from Area cut to
// the surface's bounds, then is intersected with Visible and State.Clip, which are relative to the
// area's corner and so are shifted by it: with Area {10, 20, ...}, a clip of {0, 0, 30, 30}
// becomes {10, 20, 40, 50}.
TTarget TGdiDC::Target() {
    if (!FClipValid) {
        RECT area = Area;
        area.left = std::max(area.left, LONG{0});
        area.top = std::max(area.top, LONG{0});
        area.right = std::min(area.right, static_cast<LONG>(Surface->Width()));
        area.bottom = std::min(area.bottom, static_cast<LONG>(Surface->Height()));
        FClip = TRegion(area);
        for (const auto* limit : {Visible.get(), State.Clip.get()}) {
            if (!limit)
                continue;
            TRegion moved = *limit;
            moved.Offset(Area.left, Area.top);
            FClip = TRegion::Combine(FClip, moved, RGN_AND);
        }
        FClipValid = true;
    }
    return TTarget{Surface.get(), &FClip};
}

// Device = transformed point - WindowOrg + ViewportOrg, and the origins are not transformed.
// Example: identity transform, WindowOrg (5, 0) and ViewportOrg (100, 0) give C = 95, so logical x
// 0 lands at device 95. An offset that ToInt rejects counts as 0.
void TGdiDC::UpdateMapping() {
    const XFORM& x = State.Transform;
    int dx = 0, dy = 0;
    ToInt(x.eDx, dx);
    ToInt(x.eDy, dy);
    TMapping& m = State.Map;
    // The casts are exact because IsSupportedTransform admits only 0 and +-1; the default XFORM
    // gives A = E = 1 and B = D = 0.
    m.A = static_cast<int>(x.eM11);
    m.B = static_cast<int>(x.eM21);
    m.D = static_cast<int>(x.eM12);
    m.E = static_cast<int>(x.eM22);
    m.C = TMapping::Limit(int64_t{dx} - State.WindowOrg.x + State.ViewportOrg.x);
    m.F = TMapping::Limit(int64_t{dy} - State.WindowOrg.y + State.ViewportOrg.y);
}

uint32_t TGdiDC::Pixel(COLORREF color) const {
    // The colour passes through ResolveColor before it becomes a pixel; on a monochrome target the
    // pixel is then reduced with NearestMono.
    const uint32_t p = ColorToPixel(ResolveColor(color));
    return IsMono() ? NearestMono(p) : p;
}

// Returns false for a null brush so the caller skips the fill. A solid brush, or a pattern brush
// without a bitmap, yields a single Color; a pattern is copied row-major at index y * width + x.
bool TGdiDC::BrushPaint(const TGdiBrush& brush, TPaint& paint) const {
    if (brush.Style == BS_NULL)
        return false;
    // Cleared so a pattern from an earlier use of the same TPaint does not linger in a solid fill.
    paint.Pattern.clear();
    if (brush.Style != BS_PATTERN || !brush.Pattern) {
        paint.Color = Pixel(brush.Color);
        return true;
    }
    const TSurface& pattern = *brush.Pattern;
    const bool monoPattern = pattern.Format() == EPixelFormat::Mono1;
    // A mono pattern on a colour target paints 0 bits in the text colour and 1 bits in the
    // background colour; on a mono target it keeps 0 and kMonoWhite.
    const uint32_t zero = monoPattern && !IsMono() ? Pixel(State.TextColor) : 0;
    const uint32_t one = monoPattern && !IsMono() ? Pixel(State.BkColor) : kMonoWhite;
    paint.PatternWidth = pattern.Width();
    paint.PatternHeight = pattern.Height();
    // The width is widened to size_t before multiplying so the product cannot overflow int.
    paint.Pattern.resize(static_cast<size_t>(pattern.Width()) * pattern.Height());
    for (int y = 0; y < pattern.Height(); ++y)
        for (int x = 0; x < pattern.Width(); ++x) {
            uint32_t p = pattern.Get(x, y);
            if (monoPattern)
                p = p ? one : zero;
            else if (IsMono())
                p = NearestMono(p);
            paint.Pattern[static_cast<size_t>(y) * pattern.Width() + x] = p;
        }
    // The brush origin is moved into surface coordinates so the tiling lines up with what the
    // pixel loops address.
    paint.OrgX = SurfaceX(State.BrushOrg.x);
    paint.OrgY = SurfaceY(State.BrushOrg.y);
    return true;
}

std::shared_ptr<TGdiDC> FindDC(HDC hdc) {
    // Null when the handle is unknown or is not a device context.
    return Context().Find<TGdiDC>(reinterpret_cast<HGDIOBJ>(hdc), EObjectKind::DC);
}

// A context drawing straight onto an existing surface: area places it on the surface and visible,
// if given, is relative to the area's corner. Memory = false makes SelectObject refuse bitmaps and
// RestoreDC skip reattaching one.
HDC CreateSurfaceDC(std::shared_ptr<TSurface> surface, const RECT& area, std::shared_ptr<const TRegion> visible) {
    if (!surface)
        return nullptr;
    auto dc = NewDC();
    dc->Memory = false;
    dc->Surface = std::move(surface);
    dc->Area = area;
    dc->Visible = std::move(visible);
    return static_cast<HDC>(static_cast<void*>(Context().Add(dc)));
}

BOOL RebindSurfaceDC(HDC hdc, std::shared_ptr<TSurface> surface, const RECT& area,
                     std::shared_ptr<const TRegion> visible) {
    auto dc = FindDC(hdc);
    // Memory contexts get their surface through their bitmap, so only surface contexts can be
    // rebound; pen, clip, origins and saved states are kept.
    if (!dc || dc->Memory || !surface)
        return FALSE;
    dc->Surface = std::move(surface);
    dc->Area = area;
    dc->Visible = std::move(visible);
    dc->ClipChanged();
    return TRUE;
}

} // namespace os::gdi

namespace os {

using namespace gdi;

// The hdc argument is ignored; the context starts on the context's default bitmap, which is stock
// and so never gets an owner.
HDC CreateCompatibleDC(HDC) {
    auto dc = NewDC();
    AttachBitmap(*dc, Context().DefaultBitmap());
    return static_cast<HDC>(static_cast<void*>(Context().Add(dc)));
}

BOOL DeleteDC(HDC hdc) {
    if (!FindDC(hdc))
        return FALSE;
    // This drops the table's reference; the destructor, and with it the release of the bitmap,
    // runs once no other shared pointer to the context remains.
    Context().Remove(reinterpret_cast<HGDIOBJ>(hdc));
    return TRUE;
}

int SaveDC(HDC hdc) {
    auto dc = FindDC(hdc);
    if (!dc)
        return 0;
    // The state is copied with its shared pointers, so the selected objects stay alive while the
    // state is saved. The returned depth starts at 1.
    dc->Saved.push_back(dc->State);
    return static_cast<int>(dc->Saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDC) {
    auto dc = FindDC(hdc);
    if (!dc || savedDC == 0)
        return FALSE;
    const int depth = static_cast<int>(dc->Saved.size());
    // A positive value is an absolute depth (2 gives index 1); a negative one counts back from the
    // top (depth 3 and -1 give index 2, the latest save).
    const int index = savedDC < 0 ? depth + savedDC : savedDC - 1;
    if (index < 0 || index >= depth)
        return FALSE;
    TDCState state = std::move(dc->Saved[static_cast<size_t>(index)]);
    // Discards the restored entry and every save above it.
    dc->Saved.resize(static_cast<size_t>(index));
    // The current bitmap is released before State is overwritten, and the saved bitmap is captured
    // before the move, so it can be reattached and the surface and area follow it again.
    ReleaseBitmap(*dc);
    auto bitmap = state.Bitmap;
    dc->State = std::move(state);
    if (dc->Memory && bitmap)
        AttachBitmap(*dc, bitmap);
    dc->ClipChanged();
    return TRUE;
}

// Pens, brushes and fonts are swapped and the old handle returned. A bitmap is refused on a
// surface context and when it is non-stock and owned by another context; reselecting its own
// bitmap is allowed. A region is copied as the clip, and its kind is returned cast to a handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
    auto dc = FindDC(hdc);
    auto object = Context().Find(handle);
    if (!dc || !object)
        return nullptr;
    TDCState& s = dc->State;
    HGDIOBJ old = nullptr;
    switch (object->Kind) {
    case EObjectKind::Pen:
        old = s.Pen->Handle;
        s.Pen = std::static_pointer_cast<TGdiPen>(object);
        return old;
    case EObjectKind::Brush:
        old = s.Brush->Handle;
        s.Brush = std::static_pointer_cast<TGdiBrush>(object);
        return old;
    case EObjectKind::Font:
        old = s.Font->Handle;
        s.Font = std::static_pointer_cast<TGdiFont>(object);
        return old;
    case EObjectKind::Bitmap: {
        auto bitmap = std::static_pointer_cast<TGdiBitmap>(object);
        if (!dc->Memory || (!bitmap->Stock && bitmap->SelectedIn && bitmap->SelectedIn != dc.get()))
            return nullptr;
        old = s.Bitmap->Handle;
        ReleaseBitmap(*dc);
        AttachBitmap(*dc, bitmap);
        return old;
    }
    case EObjectKind::Region:
        return reinterpret_cast<HGDIOBJ>(
            static_cast<intptr_t>(CombineClip(*dc, static_cast<TGdiRegion&>(*object).Region, RGN_COPY)));
    case EObjectKind::DC:
        break;
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = FindDC(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
        return dc->State.Pen->Handle;
    case OBJ_BRUSH:
        return dc->State.Brush->Handle;
    case OBJ_FONT:
        return dc->State.Font->Handle;
    case OBJ_BITMAP:
        // Surface contexts hold no bitmap, hence the null check.
        return dc->State.Bitmap ? dc->State.Bitmap->Handle : nullptr;
    default:
        return nullptr;
    }
}

int GetDeviceCaps(HDC hdc, int index) {
    auto dc = FindDC(hdc);
    if (!dc)
        return 0;
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZRES:
        // HORZRES and VERTRES come from Area, so a memory context reports its bitmap's size.
        return dc->Area.right - dc->Area.left;
    case VERTRES:
        return dc->Area.bottom - dc->Area.top;
    case BITSPIXEL:
        return dc->IsMono() ? 1 : 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return dc->IsMono() ? 2 : -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | RC_DIBTODEV;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return Context().PixelsPerInch();
    case SHADEBLENDCAPS:
        return SB_CONST_ALPHA | SB_PIXEL_ALPHA | SB_GRAD_RECT | SB_GRAD_TRI;
    default:
        return 0;
    }
}

// ---- Attributes ---------------------------------------------------------------------------------

namespace {

// Sets one state field and answers its former value (or the failure value without a context).
template <class T, class Field>
T Exchange(HDC hdc, T value, T failure, Field field) {
    // field returns a reference into the state, so a single lambda serves both writing the new
    // value and returning the old one.
    auto dc = FindDC(hdc);
    if (!dc)
        return failure;
    T& slot = field(dc->State);
    const T old = slot;
    slot = value;
    return old;
}

template <class T, class Field>
T Read(HDC hdc, T failure, Field field) {
    auto dc = FindDC(hdc);
    return dc ? field(dc->State) : failure;
}

} // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    return Exchange(hdc, color, CLR_INVALID, [](TDCState& s) -> COLORREF& { return s.TextColor; });
}
COLORREF GetTextColor(HDC hdc) {
    return Read(hdc, CLR_INVALID, [](TDCState& s) { return s.TextColor; });
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
    return Exchange(hdc, color, CLR_INVALID, [](TDCState& s) -> COLORREF& { return s.BkColor; });
}
COLORREF GetBkColor(HDC hdc) {
    return Read(hdc, CLR_INVALID, [](TDCState& s) { return s.BkColor; });
}
int SetBkMode(HDC hdc, int mode) {
    // Invalid values return 0 without touching the state, the same value as a missing context.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return Exchange(hdc, mode, 0, [](TDCState& s) -> int& { return s.BkMode; });
}
int GetBkMode(HDC hdc) {
    return Read(hdc, 0, [](TDCState& s) { return s.BkMode; });
}
int SetROP2(HDC hdc, int rop2) {
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    return Exchange(hdc, rop2, 0, [](TDCState& s) -> int& { return s.Rop2; });
}
int GetROP2(HDC hdc) {
    return Read(hdc, 0, [](TDCState& s) { return s.Rop2; });
}
int SetStretchBltMode(HDC hdc, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return Exchange(hdc, mode, 0, [](TDCState& s) -> int& { return s.StretchMode; });
}
int GetStretchBltMode(HDC hdc) {
    return Read(hdc, 0, [](TDCState& s) { return s.StretchMode; });
}
int SetPolyFillMode(HDC hdc, int mode) {
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return Exchange(hdc, mode, 0, [](TDCState& s) -> int& { return s.PolyFillMode; });
}
int GetPolyFillMode(HDC hdc) {
    return Read(hdc, 0, [](TDCState& s) { return s.PolyFillMode; });
}
UINT SetTextAlign(HDC hdc, UINT align) {
    return Exchange(hdc, align, UINT{0xFFFFFFFF}, [](TDCState& s) -> UINT& { return s.TextAlign; });
}
UINT GetTextAlign(HDC hdc) {
    return Read(hdc, UINT{0xFFFFFFFF}, [](TDCState& s) { return s.TextAlign; });
}

namespace {

// Sets a point of the state, optionally answering the former one, and refreshes the mapping.
BOOL SetPoint(HDC hdc, POINT TDCState::*field, int x, int y, POINT* old, bool relative) {
    // Any point change recomputes the mapping, so new window and viewport origins take effect at
    // once. With relative set, OffsetWindowOrgEx(5, -2) moves (10, 10) to (15, 8), and old
    // receives (10, 10).
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    POINT& p = dc->State.*field;
    if (old)
        *old = p;
    p = relative ? POINT{p.x + x, p.y + y} : POINT{x, y};
    dc->UpdateMapping();
    return TRUE;
}

BOOL GetPoint(HDC hdc, POINT TDCState::*field, POINT* out) {
    auto dc = FindDC(hdc);
    // A null out pointer fails like a missing context.
    if (!dc || !out)
        return FALSE;
    *out = dc->State.*field;
    return TRUE;
}

} // namespace

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old) { return SetPoint(hdc, &TDCState::BrushOrg, x, y, old, false); }
BOOL GetBrushOrgEx(HDC hdc, POINT* org) { return GetPoint(hdc, &TDCState::BrushOrg, org); }
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old) { return SetPoint(hdc, &TDCState::WindowOrg, x, y, old, false); }
BOOL GetWindowOrgEx(HDC hdc, POINT* org) { return GetPoint(hdc, &TDCState::WindowOrg, org); }
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* old) {
    return SetPoint(hdc, &TDCState::WindowOrg, dx, dy, old, true);
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old) {
    return SetPoint(hdc, &TDCState::ViewportOrg, x, y, old, false);
}
BOOL GetViewportOrgEx(HDC hdc, POINT* org) { return GetPoint(hdc, &TDCState::ViewportOrg, org); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old) {
    return SetPoint(hdc, &TDCState::ViewportOrg, dx, dy, old, true);
}
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) { return SetPoint(hdc, &TDCState::Position, x, y, old, false); }
BOOL GetCurrentPositionEx(HDC hdc, POINT* pos) { return GetPoint(hdc, &TDCState::Position, pos); }

int SetGraphicsMode(HDC hdc, int mode) {
    auto dc = FindDC(hdc);
    if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED))
        return 0;
    const XFORM& x = dc->State.Transform;
    // Leaving the advanced mode needs the identity transform first.
    if (mode == GM_COMPATIBLE && (x.eM11 != 1 || x.eM12 != 0 || x.eM21 != 0 || x.eM22 != 1 || x.eDx != 0 ||
                                  x.eDy != 0))
        return 0;
    // Entering GM_ADVANCED keeps the current transform; the previous mode is returned.
    const int old = dc->State.GraphicsMode;
    dc->State.GraphicsMode = mode;
    return old;
}

int GetGraphicsMode(HDC hdc) {
    return Read(hdc, 0, [](TDCState& s) { return s.GraphicsMode; });
}

BOOL SetWorldTransform(HDC hdc, const XFORM* xform) {
    auto dc = FindDC(hdc);
    // Refused transforms leave the old one in place; an accepted one is folded into State.Map by
    // UpdateMapping.
    if (!dc || !xform || dc->State.GraphicsMode != GM_ADVANCED || !IsSupportedTransform(*xform))
        return FALSE;
    dc->State.Transform = *xform;
    dc->UpdateMapping();
    return TRUE;
}

BOOL GetWorldTransform(HDC hdc, XFORM* xform) {
    auto dc = FindDC(hdc);
    if (!dc || !xform)
        return FALSE;
    *xform = dc->State.Transform;
    return TRUE;
}

BOOL ModifyWorldTransform(HDC hdc, const XFORM* xform, DWORD mode) {
    auto dc = FindDC(hdc);
    if (!dc || dc->State.GraphicsMode != GM_ADVANCED)
        return FALSE;
    // MWT_IDENTITY leaves result default-constructed, and the XFORM defaults are the identity;
    // xform is not read then.
    XFORM result;
    switch (mode) {
    case MWT_IDENTITY:
        break;
    case MWT_LEFTMULTIPLY:
        if (!xform)
            return FALSE;
        // Left multiply applies xform before the existing transform, right multiply after it.
        result = Multiply(*xform, dc->State.Transform);
        break;
    case MWT_RIGHTMULTIPLY:
        if (!xform)
            return FALSE;
        result = Multiply(dc->State.Transform, *xform);
        break;
    default:
        return FALSE;
    }
    // The product of two supported matrices is again a quarter turn or mirror, but its offsets can
    // grow past what ToInt accepts, and such a product is refused.
    if (!IsSupportedTransform(result))
        return FALSE;
    dc->State.Transform = result;
    dc->UpdateMapping();
    return TRUE;
}

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
    auto dc = FindDC(hdc);
    // A count of zero or less succeeds without touching points, which may then be null.
    if (!dc || (count > 0 && !points))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = dc->State.Map.Map(points[i].x, points[i].y);
    return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
    auto dc = FindDC(hdc);
    if (!dc || (count > 0 && !points))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = dc->State.Map.Unmap(points[i].x, points[i].y);
    return TRUE;
}

// ---- Clipping -----------------------------------------------------------------------------------

int SelectClipRgn(HDC hdc, HRGN region) { return ExtSelectClipRgn(hdc, region, RGN_COPY); }

int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
    auto dc = FindDC(hdc);
    // Valid modes run from RGN_AND to RGN_COPY; a null region is only allowed with RGN_COPY and
    // removes the clip.
    if (!dc || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    if (!region) {
        if (mode != RGN_COPY)
            return ERROR;
        dc->State.Clip.reset();
        dc->ClipChanged();
        return ClipKind(*dc);
    }
    auto rgn = Context().Find<TGdiRegion>(region, EObjectKind::Region);
    if (!rgn)
        return ERROR;
    // CombineClip stores a copy, so later changes to the HRGN leave the clip as it is.
    return CombineClip(*dc, rgn->Region, mode);
}

int GetClipRgn(HDC hdc, HRGN region) {
    auto dc = FindDC(hdc);
    auto rgn = Context().Find<TGdiRegion>(region, EObjectKind::Region);
    if (!dc || !rgn)
        return -1;
    if (!dc->State.Clip)
        return 0;
    // Copies only the state's clip, in area-relative device coordinates, without the visible
    // region; a return of 0 leaves region untouched.
    rgn->Region = *dc->State.Clip;
    return 1;
}

int GetClipBox(HDC hdc, RECT* rect) {
    auto dc = FindDC(hdc);
    if (!dc || !rect)
        return ERROR;
    // Uses the effective clip, in surface coordinates, which is moved back to area-relative device
    // coordinates and then unmapped to logical ones. Example: area corner (10, 20), clip bounds
    // {10, 20, 40, 50}, WindowOrg (5, 0) and identity transform give {0, 0, 30, 30}, then {5, 0,
    // 35, 30}.
    const TRegion& clip = *dc->Target().Clip;
    if (clip.IsEmpty()) {
        *rect = RECT{};
        return NULLREGION;
    }
    RECT box = clip.Bounds();
    box = RECT{box.left - dc->Area.left, box.top - dc->Area.top, box.right - dc->Area.left,
               box.bottom - dc->Area.top};
    *rect = dc->State.Map.UnmapRect(box);
    return clip.Kind();
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDC(hdc);
    if (!dc)
        return ERROR;
    // The logical rectangle is mapped to device coordinates first; with no clip yet, it becomes
    // the clip itself.
    return CombineClip(*dc, TRegion(dc->State.Map.MapRect(RECT{left, top, right, bottom})), RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDC(hdc);
    if (!dc)
        return ERROR;
    // Without a clip this starts from the whole drawing area, so the result is the area minus the
    // rectangle.
    return CombineClip(*dc, TRegion(dc->State.Map.MapRect(RECT{left, top, right, bottom})), RGN_DIFF);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    auto dc = FindDC(hdc);
    if (!dc)
        return ERROR;
    if (dc->State.Clip) {
        const TMapping& m = dc->State.Map;
        TRegion moved = *dc->State.Clip;
        // The logical offset goes through the matrix part only, since origins do not apply to a
        // distance: with A = E = 0 and D = -1, dx = 3 and dy = 0 move the clip by (0, -3). Without
        // a clip nothing moves, but the kind is still returned.
        moved.Offset(m.A * dx + m.B * dy, m.D * dx + m.E * dy);
        dc->State.Clip = std::make_shared<const TRegion>(std::move(moved));
        dc->ClipChanged();
    }
    return ClipKind(*dc);
}

BOOL PtVisible(HDC hdc, int x, int y) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    // The logical point is mapped to device coordinates, then into the surface coordinates of the
    // cached clip.
    const POINT p = dc->State.Map.Map(x, y);
    return dc->Target().Clip->Contains(dc->SurfaceX(p.x), dc->SurfaceY(p.y)) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
    auto dc = FindDC(hdc);
    if (!dc || !rect)
        return FALSE;
    // The mapped rectangle is moved into surface coordinates before the clip is tested.
    RECT r = dc->State.Map.MapRect(*rect);
    r = RECT{dc->SurfaceX(r.left), dc->SurfaceY(r.top), dc->SurfaceX(r.right), dc->SurfaceY(r.bottom)};
    return dc->Target().Clip->Intersects(r) ? TRUE : FALSE;
}

} // namespace os
