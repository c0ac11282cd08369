/*
 * Draws and drives two self-painted buttons. TXPCustomButton keeps a normal, hot or pressed mouse
 * state, fed by press, enter, leave, release and capture messages, and repaints on every change.
 * Its Paint picks frame and fill colours from that state and Down, then passes the inner rectangle
 * to the subclass's DrawContent. Enter and Escape reach it first as dialog keys and then as dialog
 * characters, and one shared record of the last dialog key lets the following character be
 * swallowed, so one keystroke clicks once. TXPButton picks among six owned bitmaps by state and
 * background brightness, and the window-less graphic button shows its caption or else its glyph.
 * Both draw pictures through DrawButtonBitmap, which greys them through DisabledButtonGrey when
 * disabled.
 */
#include "RTL/COMPONENTS/XP/XPButton.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "os/Input.h"
#include "os/Windowing.h"
#include "os/gdi/Gdi.h"
#include "rtl/SysUtils.h"
#include "vcl/Forms.h"
#include "vcl/TypInfo.h"

#include <algorithm>
#include <cmath>

namespace gorvik {

namespace {

// A null source empties the target, because Assign is then given a local empty bitmap instead of
// null.
void CopyPicture(vcl::TBitmap* target, vcl::TBitmap* source) {
    vcl::TBitmap empty;
    target->Assign(source ? source : &empty);
}

// The keystroke a button last clicked for as a dialog key. Its character follows as a dialog
// character of the same moment and must not click a second time.
struct TDialogKeyStroke {
    os::WPARAM Key = 0;
    os::LONG Time = 0;
    bool Valid = false;
};
// The single record lives in a function-local static shared by every button, so a key that clicked
// one button is checked against the dialog character that reaches any of them.
TDialogKeyStroke& LastDialogKey() {
    static TDialogKeyStroke stroke;
    return stroke;
}

// Null and empty both count as no picture, and every bitmap choice in this file goes through this
// test.
bool HasPicture(const vcl::TBitmap* bitmap) { return bitmap && !bitmap->GetEmpty(); }

// Every alignment other than left or right justify maps to centred text, taCenter included.
uint8_t XPAlignment(vcl::TAlignment alignment) {
    switch (alignment) {
    case vcl::taLeftJustify:
        return xtaLeft;
    case vcl::taRightJustify:
        return xtaRight;
    default:
        return xtaCenter;
    }
}

// Moves the rectangle right and down by the same amount and keeps its size; the pressed look uses
// a shift of 1.
vcl::TRect Shifted(vcl::TRect rect, int by) {
    rect.left += by;
    rect.right += by;
    rect.top += by;
    rect.bottom += by;
    return rect;
}

} // namespace

// Grey level from weighted channels (77, 151 and 28 out of 256), clamped to a byte. A level below
// 200 is lifted by three quarters of its distance to 200, rounded. Example: pure red gives
// 77*255/256 = 76, then 76 + round(124*0.75) = 169; white gives 255 and stays.
uint8_t DisabledButtonGrey(vcl::TColor color) {
    const int rgb = static_cast<int>(vcl::ColorToRGB(color));
    // ColorToRGB puts red in the low byte, green in the next byte and blue above it.
    const int red = rgb & 0xFF, green = (rgb >> 8) & 0xFF, blue = (rgb >> 16) & 0xFF;
    int g = std::clamp((77 * red + 151 * green + 28 * blue) / 256, 0, 255);
    if (g < 200)
        g = std::min(g + static_cast<int>(std::nearbyint((200 - g) * 0.75)), 255);
    return static_cast<uint8_t>(g);
}

void DrawButtonBitmap(vcl::TCanvas* canvas, const vcl::TRect& rect, vcl::TBitmap* bitmap, bool enabled) {
    if (!HasPicture(bitmap))
        return;
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    // Centres with half a pixel rounded up and clamps at the left and top edges, so a bitmap
    // larger than the rectangle overflows only to the right and bottom. Example: left 0, right 20,
    // width 16 gives (0+20-16+1)/2 = 2.
    const int x = std::max((rect.left + rect.right - width + 1) / 2, static_cast<int>(rect.left));
    const int y = std::max((rect.top + rect.bottom - height + 1) / 2, static_cast<int>(rect.top));
    vcl::TBitmap grey;
    vcl::TBitmap* source = bitmap;
    if (!enabled) {
        // Greying works on a 24-bit copy, so the button's own bitmap stays untouched.
        grey.Assign(bitmap);
        grey.SetPixelFormat(vcl::TPixelFormat::pf24bit);
        vcl::TCanvas* c = grey.GetCanvas();
        // The top-left colour is the transparent key. Pixels of that colour are skipped, so the
        // key is still transparent in the grey copy.
        const vcl::TColor ground = c->GetPixel(0, 0);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                const vcl::TColor pixel = c->GetPixel(px, py);
                if (pixel == ground)
                    continue;
                const int g = DisabledButtonGrey(pixel);
                // The same level in all three channels gives a neutral grey.
                c->SetPixel(px, py, static_cast<vcl::TColor>(g | (g << 8) | (g << 16)));
            }
        source = &grey;
    }
    const os::HDC src = source->GetCanvas()->GetHandle();
    // The transparent colour is read back at 0,0 of the source drawn, which for the grey copy is
    // still the untouched key colour.
    TransparentBlit(canvas->GetHandle(), x, y, width, height, src, 0, 0,
                    static_cast<vcl::TColor>(os::GetPixel(src, 0, 0)));
}

// ---- TXPCustomButton ------------------------------------------------------------------------

TXPCustomButton::TXPCustomButton(vcl::TComponent* owner) : TXPCustomControl(owner) {
    // With csCaptureMouse the control keeps the mouse while pressed, so the release arrives even
    // after the pointer has left.
    FControlStyle.Include(vcl::csCaptureMouse);
    SetColor(vcl::clBtnFace);
    SetDoubleBuffered(true);
    SetTabStop(true);
}

TXPCustomButton::~TXPCustomButton() = default;

// Each generated setter ignores an equal value and otherwise stores it and repaints. The inline
// setters in the class, such as SetDownColor, store without repainting.
#define GORVIK_REPAINTING_SETTER(Name, Type, Field)                                                                    \
    void TXPCustomButton::Set##Name(Type value) {                                                                      \
        if (value == Field)                                                                                            \
            return;                                                                                                    \
        Field = value;                                                                                                 \
        Invalidate();                                                                                                  \
    }
GORVIK_REPAINTING_SETTER(Alignment, vcl::TAlignment, FAlignment)
GORVIK_REPAINTING_SETTER(Down, bool, FDown)
GORVIK_REPAINTING_SETTER(FrameColor, vcl::TColor, FFrameColor)
GORVIK_REPAINTING_SETTER(HotColor, vcl::TColor, FHotColor)
GORVIK_REPAINTING_SETTER(HotFrameColor, vcl::TColor, FHotFrameColor)
GORVIK_REPAINTING_SETTER(PressedColor, vcl::TColor, FPressedColor)
GORVIK_REPAINTING_SETTER(MultilineCaption, bool, FMultilineCaption)
GORVIK_REPAINTING_SETTER(OnlyDrawBitmap, bool, FOnlyDrawBitmap)
GORVIK_REPAINTING_SETTER(ShiftOnPress, bool, FShiftOnPress)
#undef GORVIK_REPAINTING_SETTER

void TXPCustomButton::SetDefault(bool value) {
    if (value == FDefault)
        return;
    FDefault = value;
    // Without a window there is no focus state to consult; CreateWnd later takes FActiveDefault
    // from FDefault.
    if (!HandleAllocated())
        return;
    // CM_FOCUSCHANGED carries the form's active control in LParam, which CMFocusChanged reads to
    // recompute FActiveDefault.
    if (vcl::TCustomForm* form = vcl::GetParentForm(this))
        form->Perform(vcl::CM_FOCUSCHANGED, 0, reinterpret_cast<os::LPARAM>(form->GetActiveControl()));
}

void TXPCustomButton::CreateWnd() {
    TXPCustomControl::CreateWnd();
    // Until the first focus change, the Default flag alone decides whether Enter clicks this
    // button.
    FActiveDefault = FDefault;
}

void TXPCustomButton::SetMouseState(uint8_t state) {
    if (state == FMouseState)
        return;
    FMouseState = state;
    Invalidate();
}

void TXPCustomButton::StateFromCursor() {
    const vcl::TPoint cursor = vcl::Mouse().GetCursorPos();
    // The button is hot only if the cursor is inside the client area and this window is the one
    // under the cursor, so a window covering the button keeps it normal.
    const bool over = HandleAllocated() && vcl::PointInRect(GetClientRect(), ScreenToClient(cursor)) &&
                      os::WindowFromPoint(cursor) == GetHandle();
    SetMouseState(over ? xbsHot : xbsNormal);
}

void TXPCustomButton::DoMouseHover(TMouseState state) {
    if (FOnMouseHover)
        FOnMouseHover(this, state);
}

void TXPCustomButton::BeforePaintFrame(const vcl::TRect&) {}

void TXPCustomButton::Click() {
    // A disabled button ignores clicks from every path, Enter and Escape included. FModalResult, 0
    // included, is written to the form before the base click runs.
    if (!GetEnabled())
        return;
    if (vcl::TCustomForm* form = vcl::GetParentForm(this))
        form->SetModalResult(FModalResult);
    TXPCustomControl::Click();
}

void TXPCustomButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
    // Only the left button enters the pressed state; FPressing then lasts until the release or the
    // loss of capture.
    if (button == vcl::mbLeft) {
        FPressing = true;
        SetMouseState(xbsPressed);
    }
    TXPCustomControl::MouseDown(button, shift, x, y);
}

void TXPCustomButton::CMMouseEnter(vcl::TMessage& message) {
    TXPCustomControl::CMMouseEnter(message);
    // A pointer that comes back during a held press shows the button pressed again, otherwise hot.
    SetMouseState(FPressing ? xbsPressed : xbsHot);
    DoMouseHover(TMouseState::msEntered);
}

void TXPCustomButton::CMMouseLeave(vcl::TMessage& message) {
    TXPCustomControl::CMMouseLeave(message);
    // Leaving clears hot when no press is held and pressed when one is; every other combination
    // keeps its state.
    if ((FMouseState == xbsHot && !FPressing) || (FMouseState == xbsPressed && FPressing))
        SetMouseState(xbsNormal);
    DoMouseHover(TMouseState::msLeaved);
}

void TXPCustomButton::WMLButtonUp(vcl::TMessage& message) {
    // The toggle runs before the base handler, and FPressing is cleared only after it, so code run
    // by the base handler sees Down already flipped while Pressing() is still true.
    if (FCanBeDown)
        SetDown(!FDown);
    // Releasing over the button leaves it hot, and releasing elsewhere leaves it normal.
    StateFromCursor();
    TXPCustomControl::WMLButtonUp(message);
    FPressing = false;
}

void TXPCustomButton::WMCancelMode(vcl::TMessage& message) {
    TXPCustomControl::WMCancelMode(message);
    // After a cancelled mode the look is worked out again from where the cursor really is.
    StateFromCursor();
}

void TXPCustomButton::Dispatch(vcl::TMessage& message) {
    TXPCustomControl::Dispatch(message);
    // Checked after the base handling, so code run during it still sees the press.
    if (message.Msg == os::WM_CAPTURECHANGED)
        FPressing = false;
}

void TXPCustomButton::CMEnabledChanged(vcl::TMessage& message) {
    TXPCustomControl::CMEnabledChanged(message);
    Invalidate();
}

void TXPCustomButton::CMTextChanged(vcl::TMessage& message) {
    TXPCustomControl::CMTextChanged(message);
    Invalidate();
}

void TXPCustomButton::CMFocusChanged(vcl::TMessage& message) {
    auto* focused = reinterpret_cast<vcl::TWinControl*>(message.LParam);
    // Focus on any TXPCustomButton gives Enter to that button alone. Focus on another kind of
    // control, an edit say, gives Enter back to whichever button has Default set.
    FActiveDefault = dynamic_cast<TXPCustomButton*>(focused) ? focused == this : FDefault;
    Invalidate();
    TXPCustomControl::CMFocusChanged(message);
}

void TXPCustomButton::CMDialogKey(vcl::TMessage& message) {
    if ((message.WParam == os::VK_RETURN && FActiveDefault) || (message.WParam == os::VK_ESCAPE && FCancel)) {
        // The stroke is stamped with the message time, so CMDialogChar can recognise the character
        // produced by this same key press.
        LastDialogKey() = {message.WParam, os::GetMessageTime(), true};
        Click();
        // Result 1 marks the key as handled.
        message.Result = 1;
        return;
    }
    TXPCustomControl::CMDialogKey(message);
}

void TXPCustomButton::CMDialogChar(vcl::TMessage& message) {
    const bool ours = (message.WParam == os::VK_RETURN && FActiveDefault) || (message.WParam == os::VK_ESCAPE && FCancel);
    TDialogKeyStroke& stroke = LastDialogKey();
    // The matching character is swallowed once and the record is cleared, so a later press of the
    // same key counts as new.
    if (ours && stroke.Valid && stroke.Key == message.WParam && stroke.Time == os::GetMessageTime()) {
        stroke.Valid = false;
        message.Result = 1;
        return;
    }
    // A character with no dialog key before it focuses the button first and clicks only if focus
    // really arrived; it is marked handled either way.
    if (ours && CanFocus()) {
        SetFocus();
        if (Focused())
            Click();
        message.Result = 1;
        return;
    }
    TXPCustomControl::CMDialogChar(message);
}

void TXPCustomButton::Paint() {
    vcl::TCanvas* canvas = GetCanvas();
    // In bitmap-only mode the parent's background is painted and no frame or fill is drawn, though
    // pen and brush are still set.
    if (FOnlyDrawBitmap)
        DrawParentBackground(this, canvas->GetHandle(), nullptr);
    vcl::TRect r = GetClientRect();
    BeforePaintFrame(r);
    vcl::TColor pen, brush;
    // Normal and up: frame colour with Color. Normal and Down: hot frame with DownColor. Hot and
    // up: hot frame with HotColor. Hot with Down, or pressed: hot frame with PressedColor.
    if (FMouseState == xbsNormal) {
        pen = FDown ? FHotFrameColor : FFrameColor;
        brush = FDown ? FDownColor : GetColor();
    } else {
        pen = FHotFrameColor;
        brush = FMouseState == xbsHot && !FDown ? FHotColor : FPressedColor;
    }
    canvas->GetPen()->SetColor(pen);
    canvas->GetBrush()->SetColor(brush);
    if (!FOnlyDrawBitmap) {
        canvas->Rectangle(r);
        // A default button gets a second frame one pixel inside the first.
        if (FDefault) {
            r = vcl::Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
            canvas->Rectangle(r);
        }
        // The content lies inside the frames: 1 pixel in normally and 2 for a default button.
        // Bitmap-only mode keeps the full client rectangle.
        r = vcl::Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    }
    DrawContent(r);
}

// ---- TXPButton ------------------------------------------------------------------------------

TXPButton::TXPButton(vcl::TComponent* owner)
    : TXPCustomButton(owner), FBitmap(std::make_unique<vcl::TBitmap>()), FDownBitmap(std::make_unique<vcl::TBitmap>()),
      FHotBitmap(std::make_unique<vcl::TBitmap>()), FPressedBitmap(std::make_unique<vcl::TBitmap>()),
      FDarkBitmap(std::make_unique<vcl::TBitmap>()), FLightBitmap(std::make_unique<vcl::TBitmap>()) {}

TXPButton::~TXPButton() = default;

void TXPButton::SetBitmap(vcl::TBitmap* value) {
    CopyPicture(FBitmap.get(), value);
    Invalidate();
}

void TXPButton::SetPressedBitmap(vcl::TBitmap* value) {
    CopyPicture(FPressedBitmap.get(), value);
    Invalidate();
}

// Down wins over hot, and hot over pressed; a normal button that is not down gets no state bitmap.
vcl::TBitmap* TXPButton::CurrentBitmap() const {
    vcl::TBitmap* chosen = nullptr;
    if (GetDown())
        chosen = FDownBitmap.get();
    else if (GetMouseState() == xbsHot)
        chosen = FHotBitmap.get();
    else if (GetMouseState() == xbsPressed)
        chosen = FPressedBitmap.get();
    if (!HasPicture(chosen)) {
        // Brightness is the sum of the three channels, from 0 to 765. Black (0) takes DarkBitmap,
        // white (765) takes LightBitmap, and mid tones between 150 and 600 take neither.
        const int rgb = static_cast<int>(vcl::ColorToRGB(GetColor()));
        const int sum = (rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF);
        if (sum < 150)
            chosen = FDarkBitmap.get();
        else if (sum > 600)
            chosen = FLightBitmap.get();
        else
            chosen = nullptr;
    }
    // FBitmap is the last resort and may itself be empty.
    return HasPicture(chosen) ? chosen : FBitmap.get();
}

void TXPButton::DrawCaption(const vcl::TRect& rect) {
    const std::string caption = GetCaption();
    // An empty caption draws nothing, so no flags are built.
    if (caption.empty())
        return;
    uint8_t flags = 0;
    if (GetMultilineCaption())
        flags |= xtfWordWrap;
    if (!GetEnabled())
        flags |= xtfDisabled;
    if (GetSmoothDraw())
        flags |= xtfSmooth;
    DrawXPText(GetCanvas(), rect, rtl::Utf8ToUtf16(caption), GetFont(), GetFont()->GetColor(), XPAlignment(GetAlignment()),
               xtlCenter, flags, xteNone);
}

void TXPButton::DrawContent(const vcl::TRect& rect) {
    vcl::TCanvas* canvas = GetCanvas();
    vcl::TBitmap* bitmap = CurrentBitmap();
    const bool pressed = GetMouseState() == xbsPressed;
    const bool shift = pressed && GetShiftOnPress();
    const bool hasBitmap = HasPicture(bitmap);
    if (hasBitmap && !GetCaption().empty()) {
        if (GetOnlyDrawBitmap()) {
            // Bitmap only: drawn at the rectangle's corner, one pixel down and right when hot or
            // pressed, with no caption.
            const int k = GetMouseState() != xbsNormal ? 1 : 0;
            canvas->Draw(rect.left + k, rect.top + k, bitmap);
            return;
        }
        // The box starts 3 pixels from the control's left edge, not from rect.left. It moves
        // whenever the button is pressed, whatever ShiftOnPress says, and the caption starts 3
        // pixels past it. Example: a 16-pixel bitmap gives box 3..19 and text from 22.
        vcl::TRect box = vcl::Rect(3, rect.top, 3 + bitmap->GetWidth(), rect.bottom);
        if (pressed)
            box = Shifted(box, 1);
        DrawButtonBitmap(canvas, box, bitmap, GetEnabled());
        vcl::TRect text = vcl::Rect(box.right + 3, rect.top, rect.right, rect.bottom);
        DrawCaption(shift ? Shifted(text, 1) : text);
        return;
    }
    // Otherwise the bitmap is centred over the whole area and any caption is drawn over the same
    // area, inset 3 pixels each side.
    const vcl::TRect place = shift ? Shifted(rect, 1) : rect;
    if (hasBitmap)
        DrawButtonBitmap(canvas, place, bitmap, GetEnabled());
    DrawCaption(vcl::Rect(place.left + 3, place.top, place.right - 3, place.bottom));
}

void TXPButton::GetPublishedProperties(vcl::TPropertyList& list) const {
    using T = TXPButton;
    // Built once on the first call. The base properties go into the list first, and these follow.
    static const std::vector<vcl::TPropInfo> table = {
        vcl::ObjProp<T, vcl::TBitmap>("Bitmap", &T::GetBitmap, &T::SetBitmap),
        vcl::ObjProp<T, vcl::TBitmap>("DownBitmap", &T::GetDownBitmap, &T::SetDownBitmap),
        vcl::ObjProp<T, vcl::TBitmap>("HotBitmap", &T::GetHotBitmap, &T::SetHotBitmap),
        vcl::ObjProp<T, vcl::TBitmap>("PressedBitmap", &T::GetPressedBitmap, &T::SetPressedBitmap),
        vcl::ObjProp<T, vcl::TBitmap>("DarkBitmap", &T::GetDarkBitmap, &T::SetDarkBitmap),
        vcl::ObjProp<T, vcl::TBitmap>("LightBitmap", &T::GetLightBitmap, &T::SetLightBitmap),
        vcl::OrdProp<T, vcl::TColor>("DownColor", &T::GetDownColor, &T::SetDownColor),
        vcl::OrdProp<T, vcl::TColor>("FrameColor", &T::GetFrameColor, &T::SetFrameColor),
        vcl::OrdProp<T, vcl::TColor>("HotColor", &T::GetHotColor, &T::SetHotColor),
        vcl::OrdProp<T, vcl::TColor>("HotFrameColor", &T::GetHotFrameColor, &T::SetHotFrameColor),
        vcl::OrdProp<T, vcl::TColor>("PressedColor", &T::GetPressedColor, &T::SetPressedColor),
        vcl::OrdProp<T, vcl::TAlignment>("Alignment", &T::GetAlignment, &T::SetAlignment,
                                         vcl::TTypeKind::tkEnumeration),
        vcl::BoolProp<T>("CanBeDown", &T::GetCanBeDown, &T::SetCanBeDown),
        vcl::BoolProp<T>("Cancel", &T::GetCancel, &T::SetCancel),
        vcl::BoolProp<T>("Default", &T::GetDefault, &T::SetDefault),
        vcl::BoolProp<T>("Down", &T::GetDown, &T::SetDown),
        vcl::OrdProp<T, int>("ModalResult", &T::GetModalResult, &T::SetModalResult),
        vcl::BoolProp<T>("MultilineCaption", &T::GetMultilineCaption, &T::SetMultilineCaption),
        vcl::BoolProp<T>("OnlyDrawBitmap", &T::GetOnlyDrawBitmap, &T::SetOnlyDrawBitmap),
        vcl::BoolProp<T>("ShiftOnPress", &T::GetShiftOnPress, &T::SetShiftOnPress),
    };
    TXPCustomButton::GetPublishedProperties(list);
    list.Append(table);
}

// ---- TXPCustomGraphicButton -----------------------------------------------------------------

TXPCustomGraphicButton::TXPCustomGraphicButton(vcl::TComponent* owner)
    : vcl::TGraphicControl(owner), FGlyph(std::make_unique<vcl::TBitmap>()) {
    // Paint fills the whole client area with this colour.
    SetColor(vcl::clWindow);
}

TXPCustomGraphicButton::~TXPCustomGraphicButton() = default;

void TXPCustomGraphicButton::SetGlyph(vcl::TBitmap* value) {
    CopyPicture(FGlyph.get(), value);
    Invalidate();
}

void TXPCustomGraphicButton::SetShiftOnPress(bool value) {
    if (value == FShiftOnPress)
        return;
    FShiftOnPress = value;
    Invalidate();
}

void TXPCustomGraphicButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
    // The base handler runs first, and only the left button changes the pressed look.
    vcl::TGraphicControl::MouseDown(button, shift, x, y);
    if (button != vcl::mbLeft)
        return;
    FPressing = true;
    Invalidate();
}

void TXPCustomGraphicButton::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
    vcl::TGraphicControl::MouseUp(button, shift, x, y);
    if (button != vcl::mbLeft)
        return;
    FPressing = false;
    Invalidate();
}

void TXPCustomGraphicButton::Paint() {
    vcl::TCanvas* canvas = GetCanvas();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(GetClientRect());
    vcl::TRect r = GetClientRect();
    // The one-pixel shift needs both a held left button and ShiftOnPress.
    if (FPressing && FShiftOnPress)
        r = Shifted(r, 1);
    const std::string caption = GetCaption();
    // A caption takes the place of the glyph, which is drawn only when the caption is empty.
    if (!caption.empty()) {
        // The caption starts 4 pixels in from the left edge.
        r.left += 4;
        DrawXPText(canvas, r, rtl::Utf8ToUtf16(caption), GetFont(), vcl::clDefault, xtaLeft, xtlCenter,
                   GetEnabled() ? 0 : xtfDisabled, xteEnd);
        return;
    }
    // The glyph is centred and greyed when disabled; an empty glyph draws nothing.
    DrawButtonBitmap(canvas, r, FGlyph.get(), GetEnabled());
}

void TXPGraphicButton::GetPublishedProperties(vcl::TPropertyList& list) const {
    using T = TXPCustomGraphicButton;
    static const std::vector<vcl::TPropInfo> table = {
        vcl::ObjProp<T, vcl::TBitmap>("Glyph", &T::GetGlyph, &T::SetGlyph),
        vcl::BoolProp<T>("ShiftOnPress", &T::GetShiftOnPress, &T::SetShiftOnPress),
    };
    TXPCustomGraphicButton::GetPublishedProperties(list);
    list.Append(table);
}

} // namespace gorvik
