// The process-wide drawing state: handle table, stock objects and system colours.
#include "os/gdi/GdiObjects.h"

#include "os/OsContext.h"

#include <algorithm>

namespace os::gdi {

namespace {

// Handles carry a slot index (bits 2..21) and a generation (bits 22..29) so that a stale handle is
// recognised; bit 30 keeps them apart from small numbers such as brush colour indices. The two
// low bits stay clear: a handle converted between kinds (a bitmap to the object it is) is then as
// aligned as the handle types are.
constexpr uintptr_t kHandleTag = uintptr_t{1} << 30;
constexpr uint32_t kAlignBits = 2;
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationMask = 0xFF;

uintptr_t HandleValue(uint32_t index, uint32_t generation) {
    return kHandleTag | (uintptr_t{generation & kGenerationMask} << (kAlignBits + kIndexBits)) |
           (uintptr_t{index} << kAlignBits);
}

uint32_t IndexOf(uintptr_t value) { return static_cast<uint32_t>(value >> kAlignBits) & kIndexMask; }
uint32_t GenerationOf(uintptr_t value) {
    return static_cast<uint32_t>(value >> (kAlignBits + kIndexBits)) & kGenerationMask;
}

// The drawing state belongs to the operating system's current context, so a test that makes a
// context of its own also starts with fresh drawing objects.
struct TGdiHolder {
    std::unique_ptr<TGdiContext> Context;
};

std::unique_ptr<TGdiContext>& Current() { return CurrentContext().Extension<TGdiHolder>().Context; }

constexpr COLORREF kClassicColors[kSysColorCount] = {
    RGB(212, 208, 200), // scroll bar
    RGB(58, 110, 165),  // desktop
    RGB(10, 36, 106),   // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(212, 208, 200), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(212, 208, 200), // active border
    RGB(212, 208, 200), // inactive border
    RGB(128, 128, 128), // application workspace
    RGB(10, 36, 106),   // highlight
    RGB(255, 255, 255), // highlight text
    RGB(212, 208, 200), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(212, 208, 200), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(64, 64, 64),    // 3-D dark shadow
    RGB(212, 208, 200), // 3-D light
    RGB(0, 0, 0),       // tooltip text
    RGB(255, 255, 225), // tooltip background
    RGB(181, 181, 181), // (unused index)
    RGB(0, 0, 128),     // hot-tracked item
    RGB(166, 202, 240), // active caption gradient
    RGB(192, 192, 192), // inactive caption gradient
    RGB(10, 36, 106),   // menu highlight
    RGB(212, 208, 200), // menu bar
};

std::shared_ptr<TGdiObject> MakeStockBrush(COLORREF color, UINT style) {
    auto brush = std::make_shared<TGdiBrush>();
    brush->Color = color;
    brush->Style = style;
    brush->Stock = true;
    return brush;
}

std::shared_ptr<TGdiObject> MakeStockPen(COLORREF color, UINT style) {
    auto pen = std::make_shared<TGdiPen>();
    pen->Color = color;
    pen->Style = style;
    pen->Stock = true;
    return pen;
}

std::shared_ptr<TGdiObject> MakeStockFont(LONG height, LONG weight, const char16_t* face, BYTE pitch) {
    auto font = std::make_shared<TGdiFont>();
    font->Log.lfHeight = height;
    font->Log.lfWeight = weight;
    font->Log.lfPitchAndFamily = pitch;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        font->Log.lfFaceName[i] = face[i];
    font->Stock = true;
    return font;
}

} // namespace

TGdiContext::TGdiContext() {
    std::copy(std::begin(kClassicColors), std::end(kClassicColors), FSysColors.begin());
    FStock[WHITE_BRUSH] = MakeStockBrush(RGB(255, 255, 255), BS_SOLID);
    FStock[LTGRAY_BRUSH] = MakeStockBrush(RGB(192, 192, 192), BS_SOLID);
    FStock[GRAY_BRUSH] = MakeStockBrush(RGB(128, 128, 128), BS_SOLID);
    FStock[DKGRAY_BRUSH] = MakeStockBrush(RGB(64, 64, 64), BS_SOLID);
    FStock[BLACK_BRUSH] = MakeStockBrush(RGB(0, 0, 0), BS_SOLID);
    FStock[NULL_BRUSH] = MakeStockBrush(0, BS_NULL);
    FStock[WHITE_PEN] = MakeStockPen(RGB(255, 255, 255), PS_SOLID);
    FStock[BLACK_PEN] = MakeStockPen(RGB(0, 0, 0), PS_SOLID);
    FStock[NULL_PEN] = MakeStockPen(0, PS_NULL);
    FStock[OEM_FIXED_FONT] = MakeStockFont(12, 400, u"Terminal", 1);
    FStock[ANSI_FIXED_FONT] = MakeStockFont(12, 400, u"Courier", 1);
    FStock[ANSI_VAR_FONT] = MakeStockFont(13, 400, u"Sans Serif", 2);
    FStock[SYSTEM_FONT] = MakeStockFont(16, 700, u"System", 2);
    FStock[DEVICE_DEFAULT_FONT] = MakeStockFont(16, 700, u"System", 2);
    FStock[SYSTEM_FIXED_FONT] = MakeStockFont(16, 400, u"Fixedsys", 1);
    FStock[DEFAULT_GUI_FONT] = MakeStockFont(-11, 400, u"Sans Serif", 2);
    for (auto& object : FStock)
        if (object)
            Add(object);

    FDefaultBitmap = std::make_shared<TGdiBitmap>();
    FDefaultBitmap->Surface = TSurface::Create(1, 1, EPixelFormat::Mono1);
    FDefaultBitmap->Stock = true;
    Add(FDefaultBitmap);

    for (int i = 0; i < kSysColorCount; ++i) {
        auto brush = std::static_pointer_cast<TGdiBrush>(MakeStockBrush(kSysColorFlag | static_cast<DWORD>(i), BS_SOLID));
        Add(brush);
        FSysBrushes[i] = brush;
    }
}

TGdiContext::~TGdiContext() = default;

HGDIOBJ TGdiContext::Add(std::shared_ptr<TGdiObject> object) {
    std::lock_guard lock(FLock);
    uint32_t index = 0;
    if (!FFree.empty()) {
        index = FFree.back();
        FFree.pop_back();
    } else {
        if (FSlots.size() >= kIndexMask)
            return nullptr;
        FSlots.emplace_back();
        index = static_cast<uint32_t>(FSlots.size()); // slots are numbered from 1
    }
    TSlot& slot = FSlots[index - 1];
    slot.Object = std::move(object);
    auto handle = reinterpret_cast<HGDIOBJ>(HandleValue(index, slot.Generation));
    slot.Object->Handle = handle;
    ++FCount;
    return handle;
}

std::shared_ptr<TGdiObject> TGdiContext::Find(HGDIOBJ handle) const {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    if ((value & ~uintptr_t{0x7FFFFFFF}) != 0 || HandleValue(IndexOf(value), GenerationOf(value)) != value)
        return nullptr;
    const uint32_t index = IndexOf(value);
    const uint32_t generation = GenerationOf(value);
    std::lock_guard lock(FLock);
    if (index == 0 || index > FSlots.size())
        return nullptr;
    const TSlot& slot = FSlots[index - 1];
    if (!slot.Object || (slot.Generation & kGenerationMask) != generation)
        return nullptr;
    return slot.Object;
}

void TGdiContext::Remove(HGDIOBJ handle) {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    const uint32_t index = IndexOf(value);
    std::shared_ptr<TGdiObject> dying; // released outside the lock: a context frees its objects
    {
        std::lock_guard lock(FLock);
        if (index == 0 || index > FSlots.size() || !FSlots[index - 1].Object)
            return;
        TSlot& slot = FSlots[index - 1];
        dying = std::move(slot.Object);
        ++slot.Generation;
        FFree.push_back(index);
        --FCount;
    }
}

size_t TGdiContext::ObjectCount() const {
    std::lock_guard lock(FLock);
    return FCount;
}

std::shared_ptr<TGdiObject> TGdiContext::StockObject(int index) const {
    if (index < 0 || index >= static_cast<int>(FStock.size()))
        return nullptr;
    return FStock[static_cast<size_t>(index)];
}

COLORREF TGdiContext::SysColor(int index) const {
    if (index < 0 || index >= kSysColorCount)
        return 0;
    return FSysColors[static_cast<size_t>(index)];
}

void TGdiContext::SetSysColor(int index, COLORREF color) {
    if (index >= 0 && index < kSysColorCount)
        FSysColors[static_cast<size_t>(index)] = color & 0x00FFFFFF;
}

std::shared_ptr<TGdiBrush> TGdiContext::SysColorBrush(int index) const {
    if (index < 0 || index >= kSysColorCount)
        return nullptr;
    return FSysBrushes[static_cast<size_t>(index)];
}

COLORREF TGdiContext::DefaultSysColor(int index) {
    return index >= 0 && index < kSysColorCount ? kClassicColors[index] : 0;
}

TGdiContext& Context() {
    auto& context = Current();
    if (!context)
        context = std::make_unique<TGdiContext>();
    return *context;
}

void ResetContext() {
    auto& context = Current();
    context.reset();
    context = std::make_unique<TGdiContext>();
}

COLORREF ResolveColor(COLORREF color) {
    if ((color & 0xFF000000) == kSysColorFlag)
        return Context().SysColor(static_cast<int>(color & 0xFF));
    return color & 0x00FFFFFF;
}

} // namespace os::gdi

namespace os {

DWORD GetSysColor(int index) { return gdi::Context().SysColor(index); }

BOOL SetSysColors(int count, const INT* indices, const COLORREF* colors) {
    if (count < 0 || (count > 0 && (!indices || !colors)))
        return FALSE;
    for (int i = 0; i < count; ++i)
        gdi::Context().SetSysColor(indices[i], colors[i]);
    return TRUE;
}

HBRUSH GetSysColorBrush(int index) {
    auto brush = gdi::Context().SysColorBrush(index);
    return brush ? static_cast<HBRUSH>(brush->Handle) : nullptr;
}

HGDIOBJ GetStockObject(int index) {
    auto object = gdi::Context().StockObject(index);
    return object ? object->Handle : nullptr;
}

} // namespace os
