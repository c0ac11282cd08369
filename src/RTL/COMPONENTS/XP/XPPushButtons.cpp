/*
 * Implements the self-drawn push button, bitmap button, check box and the base control they share.
 * The base control turns mouse and keyboard messages into a pressed look (FDown) and a click; the
 * buttons and check controls build on it for painting, dialog keys and focus. Painting takes one
 * of three paths by theme mode: classic frame controls, the library's own picture strips, or the
 * system visual style. The pictures, and the glyphs of the bitmap-button kinds, are shared by
 * every live button and check control through a use count. Each button constructor acquires them
 * and each destructor releases them.
 */
#include "RTL/COMPONENTS/XP/XPPushButtons.h"

#include "RTL/COMPONENTS/XP/AlphaImage.h"
#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"
#include "RTL/COMPONENTS/XP/XPDrawing_Internal.h"

#include "os/Input.h"
#include "os/gdi/Gdi.h"
#include "os/themes/Themes.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "vcl/TypInfo.h"

#include <algorithm>
#include <array>

namespace gorvik {

namespace {

// The push-button, check-box and radio pictures of every button alive, and the glyphs of the
// dialog kinds: loaded with the first control and freed with the last, so that none outlives the
// drawing context it was made in.
struct TButtonImages {
    // Number of live controls holding the pictures; the first acquire loads them and the last
    // release frees them.
    int Users = 0;
    // Picture strips stacked vertically, one row per drawing state, cut out by the Paint methods.
    std::unique_ptr<TAlphaImage> PushButton, CheckBox, RadioButton;
    // Indexed by the TBitBtnKind value, the same as kKinds; each slot is filled on first use by
    // KindGlyph.
    std::array<std::unique_ptr<vcl::TBitmap>, 11> KindGlyphs;
};

// A function-local static, so the shared set is built on first call rather than at load time.
TButtonImages& Images() {
    static TButtonImages images;
    return images;
}

// Resets the cached kind glyphs too, so a later first user gets fresh copies.
void FreeImages(TButtonImages& images) {
    images.PushButton.reset();
    images.CheckBox.reset();
    images.RadioButton.reset();
    for (auto& glyph : images.KindGlyphs)
        glyph.reset();
}

// The post-increment test lets only the call that finds zero users load the pictures.
void AcquireImages() {
    TButtonImages& images = Images();
    if (images.Users++ > 0)
        return;
    // If any picture fails to load, the partly loaded set is freed and the count is reset to zero
    // before rethrowing. The constructor that called this then fails, and no ReleaseImages follows
    // for it, so the count stays right.
    try {
        images.PushButton = std::make_unique<TAlphaImage>("XPPUSHBUTTON");
        images.CheckBox = std::make_unique<TAlphaImage>("XPCHECKBOX");
        images.RadioButton = std::make_unique<TAlphaImage>("XPRADIOBUTTON");
    } catch (...) {
        FreeImages(images);
        images.Users = 0;
        throw;
    }
}

// A release with no users is ignored, so the count never goes negative; the pictures go with the
// last user.
void ReleaseImages() {
    TButtonImages& images = Images();
    if (images.Users == 0 || --images.Users > 0)
        return;
    FreeImages(images);
}

// One row of defaults for a bitmap-button kind; GetKind compares a button's Default, Cancel and
// ModalResult against it.
struct TKindEntry {
    const char* Glyph;
    const char* Caption;
    int ModalResult;
    bool Default;
    bool Cancel;
};
// Eleven rows indexed by the TBitBtnKind value; the first row has no glyph or caption and is never
// read for a glyph, since SetKind looks up only kinds other than bkCustom.
constexpr TKindEntry kKinds[11] = {
    {nullptr, nullptr, 0, false, false}, {"BBOK", "OK", 1, true, false},
    {"BBCANCEL", "Cancel", 2, false, true}, {"BBHELP", "&Help", 0, false, false},
    {"BBYES", "&Yes", 6, true, false},      {"BBNO", "&No", 7, false, true},
    {"BBCLOSE", "&Close", 0, false, false}, {"BBABORT", "Abort", 3, false, false},
    {"BBRETRY", "&Retry", 4, false, false}, {"BBIGNORE", "&Ignore", 5, false, false},
    {"BBALL", "&All", 8, false, false},
};

// The glyph of a kind, loaded on first use; an empty bitmap when the picture is missing.
vcl::TBitmap* KindGlyph(TBitBtnKind kind) {
    // Cached per kind for as long as any button holds the images.
    auto& glyph = Images().KindGlyphs[static_cast<size_t>(kind)];
    if (!glyph) {
        glyph = std::make_unique<vcl::TBitmap>();
        try {
            // A missing resource is swallowed, and the empty bitmap stays cached, so the load is
            // not retried until the images are freed.
            glyph->LoadFromResourceName(vcl::HInstance(), kKinds[static_cast<size_t>(kind)].Glyph);
        } catch (const vcl::EResNotFound&) {
        }
    }
    return glyph.get();
}

// Draws one cell of a picture strip into dest, passing inner as the inner rectangle of the cell to
// DrawSlicedImage.
void AlphaCell(os::HDC dc, const vcl::TRect& dest, const vcl::TRect& inner, const TAlphaImage& image,
               const vcl::TRect& cell) {
    DrawSlicedImage(dest, inner, cell, dc, image.GetHandle(), true);
}

vcl::TPoint MessagePoint(const vcl::TMessage& message) {
    // The signed GET_X/GET_Y macros keep negative coordinates negative, as with a captured mouse
    // left of or above the control.
    return vcl::Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
}

// A negative amount shrinks the rectangle: (0,0,75,25) by -3 gives (3,3,72,22).
vcl::TRect Inflated(const vcl::TRect& r, int by) { return vcl::Rect(r.left - by, r.top - by, r.right + by, r.bottom + by); }

} // namespace

// ---- TWinXPCustomButtonControl --------------------------------------------------------------

TWinXPCustomButtonControl::TWinXPCustomButtonControl(vcl::TComponent* owner) : TXPCustomControl(owner) {
    // Double buffering avoids flicker, since every state change below repaints the whole control.
    SetDoubleBuffered(true);
    SetTabStop(true);
}

// Each setter in this file returns early on an unchanged value, so no needless repaint occurs.
void TWinXPCustomButtonControl::SetWordWrap(bool value) {
    if (value == FWordWrap)
        return;
    FWordWrap = value;
    Invalidate();
}

void TWinXPCustomButtonControl::SetDown(bool value) {
    if (value == FDown)
        return;
    FDown = value;
    Invalidate();
}

// True while the mouse tracks, a key holds the button, or the form is loading. SetState uses it to
// decide whether a state change from code should fire Click.
bool TWinXPCustomButtonControl::IsPressing() const {
    return FTracking || FKeyPressed || GetComponentState().Contains(vcl::csLoading);
}

// Starts tracking; until the mouse goes up, MouseMoveAt shows the button pressed only while the
// pointer is over it.
void TWinXPCustomButtonControl::MouseDownAt(int, int) {
    FTracking = true;
    SetDown(true);
}

void TWinXPCustomButtonControl::MouseMoveAt(int x, int y) {
    // Moving off the client rectangle lifts the pressed look, and moving back restores it.
    if (FTracking)
        SetDown(vcl::PointInRect(GetClientRect(), vcl::Point(x, y)));
}

// Ends tracking whether or not the pointer is still inside.
void TWinXPCustomButtonControl::MouseUpAt(int, int) {
    FTracking = false;
    SetDown(false);
}

void TWinXPCustomButtonControl::WndProc(vcl::TMessage& message) {
    // Applies only at run time to a control without focus: the focus is taken first, before the
    // base handler sees the press.
    if ((message.Msg == os::WM_LBUTTONDOWN || message.Msg == os::WM_LBUTTONDBLCLK) &&
        !GetComponentState().Contains(vcl::csDesigning) && !Focused()) {
        {
            // The focus moves as by the keyboard: no click comes of it.
            const rtl::TTemporaryChange pressed(FKeyPressed, true);
            // CanFocus guards SetFocus, which would fail on a hidden or disabled parent.
            if (CanFocus())
                SetFocus();
        }
        // If the focus did not arrive, for instance because a focus handler moved it elsewhere,
        // the press is dropped and never reaches the base handler.
        if (!Focused())
            return;
    }
    // A command notification raised while FKeyPressed is set, including during the focus change
    // above, is swallowed so it causes no click.
    if (message.Msg == vcl::CN_COMMAND && FKeyPressed)
        return;
    TXPCustomControl::WndProc(message);
}

// The base dispatch runs first. A command notification with a zero high word then reaches
// CommandClick.
void TWinXPCustomButtonControl::Dispatch(vcl::TMessage& message) {
    TXPCustomControl::Dispatch(message);
    // The high word of WParam carries the notification code.
    if (message.Msg == vcl::CN_COMMAND && os::HIWORD(message.WParam) == 0)
        CommandClick();
}

// No mouse tracking begins while a key already holds the button down.
void TWinXPCustomButtonControl::WMLButtonDown(vcl::TMessage& message) {
    if (!FKeyPressed) {
        const vcl::TPoint p = MessagePoint(message);
        MouseDownAt(p.x, p.y);
    }
    TXPCustomControl::WMLButtonDown(message);
}

// Mouse moves always pass to MouseMoveAt, which acts only while tracking.
void TWinXPCustomButtonControl::WMMouseMove(vcl::TMessage& message) {
    const vcl::TPoint p = MessagePoint(message);
    MouseMoveAt(p.x, p.y);
    TXPCustomControl::WMMouseMove(message);
}

// As with the press, a release during a key press leaves the key's pressed state alone.
void TWinXPCustomButtonControl::WMLButtonUp(vcl::TMessage& message) {
    if (!FKeyPressed) {
        const vcl::TPoint p = MessagePoint(message);
        MouseUpAt(p.x, p.y);
    }
    TXPCustomControl::WMLButtonUp(message);
}

// Both messages are sent synchronously through Perform before the base handler runs.
void TWinXPCustomButtonControl::WMLButtonDblClk(vcl::TMessage& message) {
    // The second click of a double click is a full click of its own.
    Perform(os::WM_LBUTTONUP, message.WParam, message.LParam);
    // The synthesized press starts tracking again, so the real release that follows ends the
    // second click.
    Perform(os::WM_LBUTTONDOWN, message.WParam, message.LParam);
    TXPCustomControl::WMLButtonDblClk(message);
}

// While the mouse is not tracking, Space presses the button and any other key lifts the press.
// FKeyPressed then copies FDown, so a lifted press is no key press.
void TWinXPCustomButtonControl::WMKeyDown(vcl::TMessage& message) {
    if (!FTracking)
        SetDown(message.WParam == os::VK_SPACE);
    FKeyPressed = FDown;
    TXPCustomControl::WMKeyDown(message);
}

// The click is decided before the pressed look is cleared: releasing a key after Space, with no
// mouse tracking, gives one KeyClick.
void TWinXPCustomButtonControl::WMKeyUp(vcl::TMessage& message) {
    const bool click = !FTracking && FDown;
    if (!FTracking)
        SetDown(false);
    FKeyPressed = false;
    TXPCustomControl::WMKeyUp(message);
    // KeyClick runs after the base key-up handler, so the control's key events come before the
    // click.
    if (click)
        KeyClick();
}

// Repaints so the focus rectangle appears.
void TWinXPCustomButtonControl::WMSetFocus(vcl::TMessage& message) {
    TXPCustomControl::WMSetFocus(message);
    Invalidate();
}

// Losing focus lifts any pressed look, so a key released elsewhere cannot click this control.
void TWinXPCustomButtonControl::WMKillFocus(vcl::TMessage& message) {
    TXPCustomControl::WMKillFocus(message);
    SetDown(false);
    Invalidate();
}

// FMouseInControl drives the hot look in Paint and GetThemedState callers.
void TWinXPCustomButtonControl::CMMouseEnter(vcl::TMessage& message) {
    TXPCustomControl::CMMouseEnter(message);
    FMouseInControl = true;
    Invalidate();
}

void TWinXPCustomButtonControl::CMMouseLeave(vcl::TMessage& message) {
    TXPCustomControl::CMMouseLeave(message);
    FMouseInControl = false;
    Invalidate();
}

void TWinXPCustomButtonControl::CMEnabledChanged(vcl::TMessage& message) {
    TXPCustomControl::CMEnabledChanged(message);
    Invalidate();
}

void TWinXPCustomButtonControl::CMTextChanged(vcl::TMessage& message) {
    TXPCustomControl::CMTextChanged(message);
    Invalidate();
}

// ---- TWinXPCustomButton ---------------------------------------------------------------------

TWinXPCustomButton::TWinXPCustomButton(vcl::TComponent* owner) : TWinXPCustomButtonControl(owner) {
    // Takes a use of the shared pictures; the destructor gives it back.
    AcquireImages();
    SetColor(vcl::clBtnFace);
    SetParentColor(false);
    // Keeps the position and sets a 75 by 25 size.
    SetBounds(GetLeft(), GetTop(), 75, 25);
}

TWinXPCustomButton::~TWinXPCustomButton() { ReleaseImages(); }

// Defines Set<Name> for a field: an equal value is ignored, a new one is stored and repainted.
#define GORVIK_BUTTON_SETTER(Class, Name, Type, Field)                                                                 \
    void Class::Set##Name(Type value) {                                                                                \
        if (value == Field)                                                                                            \
            return;                                                                                                    \
        Field = value;                                                                                                 \
        Invalidate();                                                                                                  \
    }
GORVIK_BUTTON_SETTER(TWinXPCustomButton, Style, TXPButtonStyle, FStyle)
GORVIK_BUTTON_SETTER(TWinXPCustomButton, HotColor, vcl::TColor, FHotColor)
GORVIK_BUTTON_SETTER(TWinXPCustomButton, PressedColor, vcl::TColor, FPressedColor)
GORVIK_BUTTON_SETTER(TWinXPCustomButton, HotFrameColor, vcl::TColor, FHotFrameColor)
GORVIK_BUTTON_SETTER(TWinXPCustomButton, FrameColor, vcl::TColor, FFrameColor)
GORVIK_BUTTON_SETTER(TXPCustomBitBtn, Layout, TButtonLayout, FLayout)
GORVIK_BUTTON_SETTER(TXPCustomBitBtn, Spacing, int, FSpacing)
GORVIK_BUTTON_SETTER(TXPCheckControl, Alignment, vcl::TLeftRight, FAlignment)
#undef GORVIK_BUTTON_SETTER

void TWinXPCustomButton::SetDefault(bool value) {
    // Once the handle exists, the form is told the focus changed, naming its current active
    // control. Each button's CMFocusChanged then recomputes FActive under the new default.
    if (value == FDefault)
        return;
    FDefault = value;
    if (!HandleAllocated())
        return;
    if (vcl::TCustomForm* form = vcl::GetParentForm(this))
        form->Perform(vcl::CM_FOCUSCHANGED, 0, reinterpret_cast<os::LPARAM>(form->GetActiveControl()));
}

// A new window starts with the default look when the button is the default.
void TWinXPCustomButton::CreateWnd() {
    TWinXPCustomButtonControl::CreateWnd();
    FActive = FDefault;
}

// An enabled button sets its ModalResult on the parent form before the base Click runs.
void TWinXPCustomButton::Click() {
    if (GetEnabled())
        if (vcl::TCustomForm* form = vcl::GetParentForm(this))
            form->SetModalResult(FModalResult);
    TWinXPCustomButtonControl::Click();
}

// When a button of this kind takes the focus, only that button shows as active. When any other
// control takes it, every default button shows as active. Example: focus on an edit makes the
// form's default button active, and focus on a second button moves the active look there.
void TWinXPCustomButton::CMFocusChanged(vcl::TMessage& message) {
    auto* focused = reinterpret_cast<vcl::TWinControl*>(message.LParam);
    FActive = dynamic_cast<TWinXPCustomButton*>(focused) ? focused == this : FDefault;
    Invalidate();
    TWinXPCustomButtonControl::CMFocusChanged(message);
}

// Return clicks the active button and Escape the cancel button. Result 1 marks the key handled, so
// it goes no further.
void TWinXPCustomButton::CMDialogKey(vcl::TMessage& message) {
    if (GetEnabled() &&
        ((message.WParam == os::VK_RETURN && FActive) || (message.WParam == os::VK_ESCAPE && FCancel))) {
        Click();
        message.Result = 1;
        return;
    }
    TWinXPCustomButtonControl::CMDialogKey(message);
}

// An accelerator from the caption, or Return or Escape under the same rules as CMDialogKey,
// focuses the button.
void TWinXPCustomButton::CMDialogChar(vcl::TMessage& message) {
    const auto key = static_cast<char16_t>(message.WParam);
    const bool ours = vcl::IsAccel(key, GetCaption()) || (key == os::VK_RETURN && FActive) ||
                      (key == os::VK_ESCAPE && FCancel);
    if (GetEnabled() && ours && CanFocus()) {
        SetFocus();
        // The click comes only if the focus was taken; the key counts as handled either way.
        if (Focused())
            Click();
        message.Result = 1;
        return;
    }
    TWinXPCustomButtonControl::CMDialogChar(message);
}

// The checks run in order, so disabled wins over pressed, pressed over hot, and hot over the
// default look. Example: an enabled, pressed, active button gives xpsPressed.
int TWinXPCustomButton::GetThemedState(bool enabled, bool down, bool hot) {
    if (!enabled)
        return xpsDisabled;
    if (down)
        return xpsPressed;
    if (hot)
        return xpsHot;
    return FActive ? xpsDefaulted : xpsNormal;
}

void TWinXPCustomButton::Paint() {
    vcl::TCanvas* canvas = GetCanvas();
    const vcl::TColor textColor = GetEnabled() ? GetFont()->GetColor() : XPColorGrayText();
    const vcl::TRect client = GetClientRect();
    // The Windows style draws through DrawFrame in the current theme mode. The other styles draw a
    // flat rectangle in the button's own colors.
    if (FStyle == TXPButtonStyle::xpbsWindows) {
        DrawFrame(textColor, client, nullptr, GetEnabled(), GetDown(), GetMouseInControl(), true);
    } else {
        vcl::TColor pen = FFrameColor, brush = GetColor();
        // The colors are chosen with disabled first, then pressed, then hot; otherwise the frame
        // and control colors stay.
        if (!GetEnabled()) {
            pen = XPColorShadow();
            brush = XPColorLight();
        } else if (GetDown()) {
            pen = FHotFrameColor;
            brush = FPressedColor;
        } else if (GetMouseInControl()) {
            pen = FHotFrameColor;
            brush = FHotColor;
        }
        canvas->GetPen()->SetColor(pen);
        canvas->GetBrush()->SetColor(brush);
        vcl::TRect r = client;
        canvas->Rectangle(r);
        r = Inflated(r, -1);
        // An active button gets a second inner rectangle as its default border, and its content is
        // shrunk by one more pixel.
        if (FActive) {
            canvas->Rectangle(r);
            r = Inflated(r, -1);
        }
        DrawContent(r, textColor);
    }
    if (Focused()) {
        canvas->GetBrush()->SetColor(vcl::clBtnFace);
        canvas->GetFont()->SetColor(vcl::clBtnText);
        // The focus rectangle sits 3 pixels inside for the Windows style and 1 inside for the flat
        // styles.
        canvas->DrawFocusRect(Inflated(client, FStyle == TXPButtonStyle::xpbsWindows ? -3 : -1));
    }
}

// The hot flag goes unused here; the hot look comes in through DrawState.
void TWinXPCustomButton::DrawFrame(vcl::TColor textColor, vcl::TRect rect, const vcl::TRect* clipRect, bool enabled,
                                   bool down, bool, bool withContent) {
    vcl::TCanvas* canvas = GetCanvas();
    const os::HDC dc = canvas->GetHandle();
    std::unique_ptr<TClipScope> clip;
    // The clip scope lives until the function returns, so the content drawn at the end is clipped
    // too.
    if (clipRect)
        clip = std::make_unique<TClipScope>(dc, *clipRect);
    const int state = DrawState();
    switch (GetXPThemeMode()) {
    case xtmClassic: {
        // The default button gets an extra frame-colored outline, and the frame control is drawn
        // one pixel inside it.
        if (FActive) {
            canvas->GetPen()->SetColor(vcl::clWindowFrame);
            canvas->GetBrush()->SetStyle(vcl::TBrushStyle::bsClear);
            canvas->Rectangle(rect);
            canvas->GetBrush()->SetStyle(vcl::TBrushStyle::bsSolid);
            rect = Inflated(rect, -1);
        }
        os::RECT r = rect;
        // DFCS_ADJUSTRECT makes DrawFrameControl shrink r to the face; copying it back puts the
        // content inside the frame.
        os::UINT flags = os::DFCS_BUTTONPUSH | os::DFCS_ADJUSTRECT;
        if (down)
            flags |= os::DFCS_PUSHED;
        if (!enabled)
            flags |= os::DFCS_INACTIVE;
        os::DrawFrameControl(dc, &r, os::DFC_BUTTON, flags);
        rect = r;
        break;
    }
    case xtmXPLook: {
        DrawParentBackground(this, dc, &rect);
        // The strip has 23-pixel rows starting at state 2. Example: state 4 gives cell 2, the row
        // from y 46 to 69 of the 20-pixel-wide picture.
        const int cell = state - 2;
        AlphaCell(dc, rect, vcl::Rect(8, 8, 11, 14), *Images().PushButton, vcl::Rect(0, 23 * cell, 20, 23 * cell + 23));
        break;
    }
    default: {
        // Maps DrawState values to visual-style push-button states; the first two slots are never
        // reached from the states shown here.
        static constexpr int kStates[7] = {0, 0, os::PBS_NORMAL, os::PBS_HOT, os::PBS_PRESSED, os::PBS_DISABLED,
                                           os::PBS_DEFAULTED};
        const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"BUTTON");
        const os::RECT r = rect;
        // A partly transparent look needs the parent background painted underneath. SaveDC and
        // RestoreDC keep that call from changing the context.
        if (os::IsThemeBackgroundPartiallyTransparent(theme, os::BP_PUSHBUTTON, kStates[state])) {
            const int saved = os::SaveDC(dc);
            os::DrawThemeParentBackground(GetHandle(), dc, &r);
            os::RestoreDC(dc, saved);
        }
        os::DrawThemeBackground(theme, dc, os::BP_PUSHBUTTON, kStates[state], &r, nullptr);
        os::CloseThemeData(theme);
        break;
    }
    }
    if (withContent)
        DrawContent(rect, textColor);
}

void TWinXPCustomButton::DrawContent(const vcl::TRect& rect, vcl::TColor textColor) { DrawCaption(rect, textColor); }

void TWinXPCustomButton::DrawCaption(const vcl::TRect& rect, vcl::TColor textColor) {
    // An empty caption draws nothing.
    const std::string caption = GetCaption();
    if (caption.empty())
        return;
    // The text stays within the client less 3 pixels and within the frame's content area.
    vcl::TRect r = vcl::IntersectRects(Inflated(GetClientRect(), -3), rect);
    // Only the classic look nudges the pressed caption one pixel right and down, as the sunken
    // frame does.
    if (GetDown() && GetXPThemeMode() == xtmClassic)
        r = vcl::Rect(r.left + 1, r.top + 1, r.right + 1, r.bottom + 1);
    uint8_t flags = 0;
    if (!GetEnabled())
        flags |= xtfDisabled;
    if (GetWordWrap())
        flags |= xtfWordWrap;
    if (GetSmoothDraw())
        flags |= xtfSmooth;
    DrawXPText(GetCanvas(), r, rtl::Utf8ToUtf16(caption), GetFont(), textColor, xtaCenter, xtlCenter, flags, xteNone);
}

// ---- TXPCustomBitBtn ------------------------------------------------------------------------

TXPCustomBitBtn::TXPCustomBitBtn(vcl::TComponent* owner)
    : TWinXPCustomButton(owner), FImageList(std::make_unique<vcl::TImageList>(nullptr)),
      FGlyph(std::make_unique<vcl::TBitmap>()) {
    // Any change to the glyph bitmap rebuilds the image list through GlyphChanged.
    FGlyph->OnChange = [this](vcl::TObject*) { GlyphChanged(); };
}

// Clears the handler, which captures this, before the glyph bitmap is destroyed.
TXPCustomBitBtn::~TXPCustomBitBtn() { FGlyph->OnChange = nullptr; }

void TXPCustomBitBtn::SetGlyph(vcl::TBitmap* value) {
    vcl::TBitmap empty;
    // A null value clears the glyph by assigning an empty bitmap.
    FGlyph->Assign(value ? value : &empty);
    GlyphChanged();
}

void TXPCustomBitBtn::SetMargin(int value) {
    // Values below -1 are ignored.
    if (value < -1 || value == FMargin)
        return;
    FMargin = value;
    Invalidate();
}

void TXPCustomBitBtn::SetNumGlyphs(int value) {
    // Example: 0 becomes 1 and 7 becomes 4.
    FNumGlyphs = std::clamp(value, 1, 4);
    RebuildGlyphList();
}

// Guesses the glyph count from a strip of square cells. Example: 64 by 16 gives 4; 80 by 16 gives
// 5, capped at 4; 50 by 16 gives 3 but 48 is not 50, so the count stays.
void TXPCustomBitBtn::GlyphChanged() {
    const int w = FGlyph->GetWidth(), h = FGlyph->GetHeight();
    const int n = h == 0 ? 1 : w / h;
    if (n >= 1 && w == n * h)
        FNumGlyphs = std::min(n, 4);
    // An empty glyph always counts as one cell.
    if (w == 0)
        FNumGlyphs = 1;
    RebuildGlyphList();
}

// Splits the glyph into FNumGlyphs equal cells. Any remainder pixels at the right are dropped, and
// nothing is added when a cell would be empty.
void TXPCustomBitBtn::RebuildGlyphList() {
    FImageList->Clear();
    const int cellWidth = FGlyph->GetWidth() / FNumGlyphs;
    const int cellHeight = FGlyph->GetHeight();
    if (cellWidth > 0 && cellHeight > 0) {
        FImageList->SetWidth(cellWidth);
        FImageList->SetHeight(cellHeight);
        // The bottom-left pixel of the whole glyph is the transparent color for every cell.
        const vcl::TColor ground = FGlyph->GetCanvas()->GetPixel(0, cellHeight - 1);
        for (int i = 0; i < FNumGlyphs; ++i) {
            vcl::TBitmap cell;
            // Each cell is copied into a 24-bit bitmap before being added with its mask color.
            cell.SetPixelFormat(vcl::TPixelFormat::pf24bit);
            cell.SetSize(cellWidth, cellHeight);
            os::BitBlt(cell.GetCanvas()->GetHandle(), 0, 0, cellWidth, cellHeight, FGlyph->GetCanvas()->GetHandle(),
                       i * cellWidth, 0, os::SRCCOPY);
            FImageList->AddMasked(&cell, ground);
        }
    }
    // A rebuild made by SetKind does not count as a user change to the glyph.
    if (!FSettingKind)
        FModifiedGlyph = true;
    Invalidate();
}

// Once the button's Default, Cancel or ModalResult differs from its kind's row, or its glyph was
// changed, the kind becomes bkCustom and stays so. This getter therefore changes FKind.
TBitBtnKind TXPCustomBitBtn::GetKind() {
    if (FKind != TBitBtnKind::bkCustom) {
        const TKindEntry& entry = kKinds[static_cast<size_t>(FKind)];
        if (GetDefault() != entry.Default || GetCancel() != entry.Cancel || GetModalResult() != entry.ModalResult ||
            FModifiedGlyph)
            FKind = TBitBtnKind::bkCustom;
    }
    return FKind;
}

void TXPCustomBitBtn::SetKind(TBitBtnKind value) {
    if (value == FKind)
        return;
    // Applies the kind's row: default, cancel, caption and modal result. Example: bkOK makes the
    // button default with caption OK and modal result 1.
    if (value != TBitBtnKind::bkCustom) {
        const TKindEntry& entry = kKinds[static_cast<size_t>(value)];
        SetDefault(entry.Default);
        SetCancel(entry.Cancel);
        // During loading the caption is set only when none was read, so a stored caption is kept.
        if (!GetComponentState().Contains(vcl::csLoading) || GetCaption().empty())
            SetCaption(entry.Caption);
        SetModalResult(entry.ModalResult);
        {
            // While FSettingKind is set, the glyph rebuilds do not mark the glyph modified.
            const rtl::TTemporaryChange settingKind(FSettingKind, true);
            SetGlyph(KindGlyph(value));
            // Forces two cells after SetGlyph, overriding the count GlyphChanged guessed.
            SetNumGlyphs(2);
        }
        // Cleared again so the kind's own glyph never counts as modified.
        FModifiedGlyph = false;
    }
    FKind = value;
    Invalidate();
}

void TXPCustomBitBtn::Click() {
    const TBitBtnKind kind = GetKind();
    // A close button closes its parent form instead of setting a modal result. Without a parent
    // form it falls back to the plain click.
    if (kind == TBitBtnKind::bkClose) {
        if (vcl::TCustomForm* form = vcl::GetParentForm(this)) {
            form->Close();
            return;
        }
    }
    TWinXPCustomButton::Click();
}

// The layout places the glyph cell and the caption together in rect, and returns the glyph
// position and the text bounds.
void TXPCustomBitBtn::DrawContent(const vcl::TRect& rect, vcl::TColor textColor) {
    vcl::TCanvas* canvas = GetCanvas();
    const vcl::TSize glyphSize{FGlyph->GetWidth() / FNumGlyphs, FGlyph->GetHeight()};
    uint8_t flags = 0;
    if (GetWordWrap())
        flags |= xtfWordWrap;
    if (GetSmoothDraw())
        flags |= xtfSmooth;
    vcl::TSize total{0, 0};
    vcl::TPoint glyphPos{0, 0};
    vcl::TRect textBounds = rect;
    CalcGlyphLayout(canvas, rect, GetFont(), GetCaption(), glyphSize, static_cast<uint8_t>(FLayout), FMargin, FSpacing,
                    total, glyphPos, textBounds, flags);
    if (FImageList->GetCount() > 0) {
        // The first cell is the normal look. A disabled button uses cell 1 and a pressed one cell
        // 2, when those cells exist.
        int index = 0;
        if (!GetEnabled())
            index = FNumGlyphs >= 2 ? 1 : 0;
        else if (GetDown())
            index = FNumGlyphs >= 3 ? 2 : 0;
        // When ShiftOnPress allows, the pressed glyph moves one pixel right and down.
        const int offset = ShiftOnPress() && GetDown() ? 1 : 0;
        const int x = glyphPos.x + offset, y = glyphPos.y + offset;
        if (GetEnabled()) {
            FImageList->Draw(canvas, x, y, index);
        } else {
            // A disabled button copies the chosen cell into an alpha bitmap and draws it in its
            // disabled look.
            vcl::TBitmap cell;
            FImageList->GetBitmap(index, &cell);
            TAlphaBitmap look;
            look.Assign(&cell);
            look.SetDisabled(true);
            look.DrawAt(canvas, x, y);
        }
    }
    DrawCaption(textBounds, textColor);
}

void TXPBitBtn::GetPublishedProperties(vcl::TPropertyList& list) const {
    using T = TXPCustomBitBtn;
    // Built once on first call and shared by all instances; the base class's properties come first
    // in the list, then these.
    static const std::vector<vcl::TPropInfo> table = {
        vcl::BoolProp<T>("Cancel", &T::GetCancel, &T::SetCancel),
        vcl::BoolProp<T>("Default", &T::GetDefault, &T::SetDefault),
        vcl::ObjProp<T, vcl::TBitmap>("Glyph", &T::GetGlyph, &T::SetGlyph),
        vcl::OrdProp<T, TButtonLayout>("Layout", &T::GetLayout, &T::SetLayout, vcl::TTypeKind::tkEnumeration),
        vcl::OrdProp<T, int>("Margin", &T::GetMargin, &T::SetMargin),
        vcl::OrdProp<T, int>("ModalResult", &T::GetModalResult, &T::SetModalResult),
        vcl::OrdProp<T, int>("NumGlyphs", &T::GetNumGlyphs, &T::SetNumGlyphs),
        vcl::OrdProp<T, int>("Spacing", &T::GetSpacing, &T::SetSpacing),
        vcl::OrdProp<T, TXPButtonStyle>("Style", &T::GetStyle, &T::SetStyle, vcl::TTypeKind::tkEnumeration),
        vcl::OrdProp<T, vcl::TColor>("FrameColor", &T::GetFrameColor, &T::SetFrameColor),
        vcl::OrdProp<T, vcl::TColor>("HotColor", &T::GetHotColor, &T::SetHotColor),
        vcl::OrdProp<T, vcl::TColor>("HotFrameColor", &T::GetHotFrameColor, &T::SetHotFrameColor),
        vcl::OrdProp<T, vcl::TColor>("PressedColor", &T::GetPressedColor, &T::SetPressedColor),
        vcl::BoolProp<T>("WordWrap", &T::GetWordWrap, &T::SetWordWrap),
    };
    TXPCustomBitBtn::GetPublishedProperties(list);
    list.Append(table);
}

// ---- TXPCheckControl ------------------------------------------------------------------------

TXPCheckControl::TXPCheckControl(vcl::TComponent* owner) : TWinXPCustomButtonControl(owner) {
    // Takes a use of the shared pictures, given back in the destructor.
    AcquireImages();
    SetColor(vcl::clWindow);
    SetParentColor(true);
    // A check control takes its parent's color and starts at 113 by 17.
    SetBounds(GetLeft(), GetTop(), 113, 17);
}

TXPCheckControl::~TXPCheckControl() { ReleaseImages(); }


vcl::TSize TXPCheckControl::BoxSize() {
    // The themed size needs a window handle; otherwise, or in other modes, the box is 13 by 13.
    if (GetXPThemeMode() == xtmThemed && HandleAllocated()) {
        const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"BUTTON");
        os::SIZE size{13, 13};
        const os::RECT client = GetClientRect();
        // Visual-style states count from one, hence the added 1 to the drawing-state offset.
        os::GetThemePartSize(theme, GetCanvas()->GetHandle(), GetThemePart(),
                             DrawState() - GetFirstThemedState() + 1, &client, os::TS_TRUE, &size);
        os::CloseThemeData(theme);
        return {size.cx, size.cy};
    }
    return {13, 13};
}

// With taRightJustify the box sits at the left edge; otherwise it sits at the right edge, less a
// mode-dependent margin. Example: in the picture mode with client width 113 the box starts at x
// 99, and with height 17 and a 13-pixel box it starts at y 2.
vcl::TRect TXPCheckControl::GetBoxRect() {
    vcl::TSize size = BoxSize();
    int x = 0;
    if (GetXPThemeMode() == xtmClassic) {
        vcl::TSize classic;
        // The classic size replaces the box size only when it has a width.
        GetCheckBoxSize(classic);
        if (classic.cx > 0)
            size = classic;
        x = FAlignment == vcl::taRightJustify ? 0 : GetClientWidth() - size.cx - 1;
    } else if (GetXPThemeMode() == xtmXPLook) {
        x = FAlignment == vcl::taRightJustify ? 0 : GetClientWidth() - 14;
    } else {
        x = FAlignment == vcl::taRightJustify ? 0 : GetClientWidth() - size.cx;
    }
    const int y = (GetClientHeight() - size.cy) / 2;
    return vcl::Rect(x, y, x + size.cx, y + size.cy);
}

void TXPCheckControl::CreateWnd() {
    TWinXPCustomButtonControl::CreateWnd();
    // The height grows to at least the box plus 4 pixels, 17 for a 13-pixel box, and never
    // shrinks.
    SetHeight(std::max(GetHeight(), static_cast<int>(BoxSize().cy + 4)));
    // Resent here because CMFontChanged measures text only once a handle exists.
    Perform(vcl::CM_FONTCHANGED, 0, 0);
}

void TXPCheckControl::CMFontChanged(vcl::TMessage& message) {
    TWinXPCustomButtonControl::CMFontChanged(message);
    // Without a handle there is no canvas to measure with.
    if (!HandleAllocated())
        return;
    GetCanvas()->SetFont(GetFont());
    // The height grows to fit the plain caption's text plus 2 pixels.
    SetHeight(std::max(GetHeight(), GetCanvas()->TextHeight(GetPlainCaption(GetCaption())) + 2));
}

void TXPCheckControl::CMDialogChar(vcl::TMessage& message) {
    // The state flips through Toggle alone and Click is not called; the key counts as handled.
    if (vcl::IsAccel(static_cast<char16_t>(message.WParam), GetCaption()) && CanFocus()) {
        SetFocus();
        Toggle();
        message.Result = 1;
        return;
    }
    TWinXPCustomButtonControl::CMDialogChar(message);
}

void TXPCheckControl::Paint() {
    vcl::TCanvas* canvas = GetCanvas();
    const os::HDC dc = canvas->GetHandle();
    const uint8_t mode = GetXPThemeMode();
    // The parent background is painted first so the control has no opaque fill of its own.
    if (mode == xtmThemed) {
        const os::RECT client = GetClientRect();
        os::DrawThemeParentBackground(GetHandle(), dc, &client);
    } else {
        DrawParentBackground(this, dc, nullptr);
    }
    vcl::TColor textColor = GetFont()->GetColor();
    if (!GetEnabled())
        textColor = mode == xtmClassic ? vcl::clGrayText : XPColorShadow();
    const vcl::TRect box = GetBoxRect();
    // The row of the state strip, and one less than the visual-style state number used below.
    const int cell = DrawState() - GetFirstThemedState();
    switch (mode) {
    case xtmClassic: {
        os::RECT r = box;
        os::DrawFrameControl(dc, &r, os::DFC_BUTTON, GetFrameControlState());
        break;
    }
    case xtmXPLook: {
        const int saved = os::SaveDC(dc);
        // SaveDC and RestoreDC keep the sliced draw from changing the context used for the
        // caption.
        AlphaCell(dc, box, vcl::Rect(0, 0, 13, 13), *GetStateImage(), vcl::Rect(0, 13 * cell, 13, 13 * cell + 13));
        os::RestoreDC(dc, saved);
        break;
    }
    default: {
        const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"BUTTON");
        // The themed part gets a full-height column as wide as the box, at the same edge as the
        // box.
        const os::RECT r = FAlignment == vcl::taRightJustify
                               ? vcl::Rect(0, 0, box.right - box.left, GetClientHeight())
                               : vcl::Rect(GetClientWidth() - (box.right - box.left), 0, GetClientWidth(), GetClientHeight());
        os::DrawThemeBackground(theme, dc, GetThemePart(), cell + 1, &r, nullptr);
        os::CloseThemeData(theme);
        break;
    }
    }
    DrawCheckCaption(textColor);
}

void TXPCheckControl::DrawCheckCaption(vcl::TColor textColor) {
    vcl::TCanvas* canvas = GetCanvas();
    const vcl::TRect client = GetClientRect();
    uint8_t flags = 0;
    if (Focused() && FDrawFocusRect)
        flags |= xtfFocusRect;
    if (GetWordWrap())
        flags |= xtfWordWrap;
    if (GetSmoothDraw())
        flags |= xtfSmooth;
    vcl::TSize total{0, 0};
    vcl::TPoint glyphPos{0, 0};
    vcl::TRect textBounds = client;
    // The box is laid out as the glyph, 3 pixels from the caption and on the side matching
    // GetBoxRect.
    CalcGlyphLayout(canvas, client, GetFont(), GetCaption(), BoxSize(),
                    FAlignment == vcl::taRightJustify ? xglGlyphLeft : xglGlyphRight, 0, 3, total, glyphPos, textBounds,
                    flags);
    // With the box on the right, the text moves back to start at the left edge.
    if (FAlignment == vcl::taLeftJustify && textBounds.left > 0) {
        textBounds.right -= textBounds.left;
        textBounds.left = 0;
    }
    // The text stays one pixel inside the client.
    const vcl::TRect r = vcl::IntersectRects(Inflated(client, -1), textBounds);
    DrawXPText(canvas, r, rtl::Utf8ToUtf16(GetCaption()), GetFont(), textColor, xtaLeft, xtlCenter, flags, xteNone);
}

// ---- TXPCheckBox ----------------------------------------------------------------------------

TXPCheckBox::TXPCheckBox(vcl::TComponent* owner) : TXPCheckControl(owner) {}

// SetChecked maps true to checked and false to unchecked; it never sets the grayed state.
void TXPCheckBox::SetChecked(bool value) { SetState(value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }

// A change from code while nothing is pressing fires Click, marked with FStateChanging so Click
// does not toggle again. During loading no Click fires.
void TXPCheckBox::SetState(TCheckBoxState value) {
    if (value == FState)
        return;
    FState = value;
    if (!IsPressing()) {
        const rtl::TTemporaryChange stateChanging(FStateChanging, true);
        Click();
    }
    Invalidate();
}

// Cycles unchecked, grayed (only with FAllowGrayed), checked, then unchecked again. This changes
// FState directly and fires no Click.
void TXPCheckBox::Toggle() {
    switch (FState) {
    case TCheckBoxState::cbUnchecked:
        FState = FAllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked;
        break;
    case TCheckBoxState::cbChecked:
        FState = TCheckBoxState::cbUnchecked;
        break;
    case TCheckBoxState::cbGrayed:
        FState = TCheckBoxState::cbChecked;
        break;
    }
    Invalidate();
}

// FClicking blocks re-entry while a click is running. A user click toggles first, while a click
// raised by SetState does not.
void TXPCheckBox::Click() {
    if (FClicking)
        return;
    const rtl::TTemporaryChange clicking(FClicking, true);
    if (!FStateChanging)
        Toggle();
    TXPCheckControl::Click();
}

// The base is 0 for normal, 1 hot, 2 pressed and 3 disabled, in that precedence. Checked adds 4,
// grayed 8, and 15 more comes on top. Example: checked and hot gives 1 + 4 + 15 = 20.
int TXPCheckBox::GetThemedState(bool enabled, bool down, bool hot) {
    int base = !enabled ? 3 : down ? 2 : hot ? 1 : 0;
    if (FState == TCheckBoxState::cbChecked)
        base += 4;
    else if (FState == TCheckBoxState::cbGrayed)
        base += 8;
    return base + 15;
}

int TXPCheckBox::GetThemePart() { return os::BP_CHECKBOX; }

TAlphaImage* TXPCheckBox::GetStateImage() { return Images().CheckBox.get(); }

// Grayed shows as checked and inactive in the classic frame control.
os::UINT TXPCheckBox::GetFrameControlState() {
    os::UINT state = os::DFCS_BUTTONCHECK | os::DFCS_ADJUSTRECT;
    if (GetDown())
        state |= os::DFCS_PUSHED;
    if (FState != TCheckBoxState::cbUnchecked)
        state |= os::DFCS_CHECKED;
    if (!GetEnabled() || FState == TCheckBoxState::cbGrayed)
        state |= os::DFCS_INACTIVE;
    return state;
}

void TXPCheckBox::GetPublishedProperties(vcl::TPropertyList& list) const {
    using T = TXPCheckBox;
    // Built once on first call; the check control's base properties are appended before these.
    static const std::vector<vcl::TPropInfo> table = {
        vcl::BoolProp<T>("AllowGrayed", &T::GetAllowGrayed, &T::SetAllowGrayed),
        vcl::OrdProp<T, TCheckBoxState>("State", &T::GetState, &T::SetState, vcl::TTypeKind::tkEnumeration),
        vcl::OrdProp<TXPCheckControl, vcl::TLeftRight>("Alignment", &TXPCheckControl::GetAlignment,
                                                       &TXPCheckControl::SetAlignment, vcl::TTypeKind::tkEnumeration),
        vcl::BoolProp<TXPCheckControl>("DrawFocusRect", &TXPCheckControl::GetDrawFocusRect,
                                       &TXPCheckControl::SetDrawFocusRect),
        vcl::BoolProp<TWinXPCustomButtonControl>("WordWrap", &TWinXPCustomButtonControl::GetWordWrap,
                                                 &TWinXPCustomButtonControl::SetWordWrap),
    };
    TXPCheckControl::GetPublishedProperties(list);
    list.Append(table);
}

} // namespace gorvik
