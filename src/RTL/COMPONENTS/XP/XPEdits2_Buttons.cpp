/*
 * Adds a child control at the edit's right side in two forms: an up-down spin edit whose integer
 * value is kept within a range, and a button edit whose button hands its drawing and clicks to the
 * edit. Each narrows the text rectangle by its child, insets aligned children by the border width
 * and, when not transparent, paints margin lines left of the child. In transparent mode the child
 * shows only while designing, focused or hovered, rechecked on mouse enter, leave, transparency
 * change and paint. The button face is drawn per theme mode; the themed mode wipes the style's own
 * arrow by pixel runs before the unit's glyph is laid on.
 */
#include "RTL/COMPONENTS/XP/XPEdits2_Buttons.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "os/Input.h"
#include "os/SystemInfo.h"
#include "os/gdi/Gdi.h"
#include "os/themes/Themes.h"
#include "rtl/SysUtils.h"
#include "vcl/Themes.h"

#include <algorithm>

namespace gorvik {

namespace {

bool PointerOver(vcl::TControl* control) {
    os::POINT p{};
    os::GetCursorPos(&p);
    const vcl::TPoint local = control->ScreenToClient(vcl::Point(p.x, p.y));
    // Inside means within the client area from (0,0), the right and bottom edges excluded.
    return local.x >= 0 && local.y >= 0 && local.x < control->GetWidth() && local.y < control->GetHeight();
}

// The vertical lines of the margin between the text and a child at the right side.
void PaintMarginLines(TCustomXPEdit* edit, vcl::TCanvas* canvas, int childLeft) {
    // One line per margin pixel, ending one pixel left of the child, in the window colour when
    // enabled and the light colour when disabled.
    canvas->GetPen()->SetColor(edit->GetEnabled() ? XPColorWindow() : XPColorLight());
    const int bottom = edit->GetClientHeight() - edit->GetBorderWidth();
    for (int i = 0; i < edit->GetTextMargin(); ++i) {
        canvas->MoveTo(childLeft - 1 - i, edit->GetBorderWidth());
        canvas->LineTo(childLeft - 1 - i, bottom);
    }
}

} // namespace

// ---- Spin edit ---------------------------------------------------------------------------------

TBaseXPSpinEdit::TBaseXPSpinEdit(vcl::TComponent* owner) : TCustomXPEdit(owner) {
    vcl::TControlStyle style = GetControlStyle();
    style.Exclude(vcl::csSetCaption);
    SetControlStyle(style);
    FEditorEnabled = true;
    // The up-down is 19 wide and aligned right inside the client rectangle that AdjustClientRect
    // narrows.
    FUpDown = vcl::Create<TXPUpDown>(this);
    FUpDown->SetWidth(19);
    FUpDown->SetParent(this);
    FUpDown->SetKind(TUpDownKind::udkVertical);
    FUpDown->SetAlign(vcl::alRight);
    FUpDown->SetVisible(true);
    // The range belongs to the descendant, which does not exist yet; "0" is within any range
    // the descendant starts with.
    FConstructing = true;
    SetText("0");
    FConstructing = false;
}

bool TBaseXPSpinEdit::IsValidChar(char16_t c) {
    // Signs, digits, '.' and control characters other than 13 are allowed.
    bool valid = c == u'+' || c == u'-' || (c >= u'0' && c <= u'9') || c == u'.' || (c < 32 && c != 13);
    // With the editor disabled, printable characters and codes 8 and 46 are refused too; other
    // control characters still pass.
    if (!FEditorEnabled && valid && (c >= 32 || c == 8 || c == 46))
        valid = false;
    return valid;
}

void TBaseXPSpinEdit::KeyPress(char16_t& key) {
    // A refused character is zeroed and never reaches the base edit.
    if (!IsValidChar(key))
        key = 0;
    if (key != 0)
        TCustomXPEdit::KeyPress(key);
}

void TBaseXPSpinEdit::KeyDown(os::WORD& key, vcl::TShiftState shift) {
    // The arrow keys step through the up-down, then the base edit still handles the key.
    if (key == os::VK_UP)
        FUpDown->UpClick();
    else if (key == os::VK_DOWN)
        FUpDown->DownClick();
    TCustomXPEdit::KeyDown(key, shift);
}

void TBaseXPSpinEdit::WMMouseWheel(vcl::TMessage& message) {
    // The high word of WParam is the signed wheel distance; any positive amount is one step up and
    // any negative one step down, however large.
    const auto distance = static_cast<int16_t>(static_cast<uint32_t>(message.WParam) >> 16);
    if (distance > 0)
        FUpDown->UpClick();
    else if (distance < 0)
        FUpDown->DownClick();
    message.Result = 1;
}

void TBaseXPSpinEdit::CMTextChanged(vcl::TMessage& message) {
    // Skipped while constructing, because the range belongs to the descendant.
    if (!FConstructing)
        CheckRange();
    TCustomXPEdit::CMTextChanged(message);
}

void TBaseXPSpinEdit::CMExit(vcl::TMessage& message) {
    TCustomXPEdit::CMExit(message);
    // Leaving the edit brings a typed value back into range.
    CheckRange();
}

void TBaseXPSpinEdit::CMEnabledChanged(vcl::TMessage& message) {
    TCustomXPEdit::CMEnabledChanged(message);
    FUpDown->SetEnabled(GetEnabled());
}

void TBaseXPSpinEdit::CMMouseEnter(vcl::TMessage& message) {
    TCustomXPEdit::CMMouseEnter(message);
    UpdateUpDownVisible();
    Invalidate();
}

void TBaseXPSpinEdit::CMMouseLeave(vcl::TMessage& message) {
    TCustomXPEdit::CMMouseLeave(message);
    UpdateUpDownVisible();
    Invalidate();
}

void TBaseXPSpinEdit::UpdateUpDownVisible() {
    // A non-transparent edit always shows the up-down; a transparent one only while designing,
    // focused, under the mouse, or with the pointer over the up-down itself, so moving from the
    // text onto the up-down keeps it shown.
    const bool visible = !GetTransparent() || GetComponentState().Contains(vcl::csDesigning) || Focused() ||
                         FMouseInside || PointerOver(FUpDown);
    FUpDown->SetVisible(visible);
}

void TBaseXPSpinEdit::SetTransparent(bool value) {
    TCustomXPEdit::SetTransparent(value);
    if (HandleAllocated())
        UpdateUpDownVisible();
}

void TBaseXPSpinEdit::AdjustClientRect(vcl::TRect& rect) {
    TCustomXPEdit::AdjustClientRect(rect);
    // Each side is inset by the border width so aligned children sit inside the frame.
    rect = vcl::Rect(rect.left + FBorderWidth, rect.top + FBorderWidth, rect.right - FBorderWidth,
                     rect.bottom - FBorderWidth);
}

void TBaseXPSpinEdit::GetTextRect(vcl::TRect& rect) {
    TCustomXPEdit::GetTextRect(rect);
    // Only a visible up-down takes width from the text.
    if (FUpDown && FUpDown->GetVisible())
        rect.right -= FUpDown->GetWidth();
}

void TBaseXPSpinEdit::GetButtonRect(vcl::TRect& rect) {
    rect = FUpDown->GetBoundsRect();
}

void TBaseXPSpinEdit::Paint() {
    // A transparent edit paints no margin lines and rechecks the up-down's visibility on each
    // paint.
    if (GetTransparent()) {
        UpdateUpDownVisible();
    } else {
        PaintMarginLines(this, GetCanvas(), FUpDown->GetLeft());
    }
    TCustomXPEdit::Paint();
}

TCustomXPSpinEdit::TCustomXPSpinEdit(vcl::TComponent* owner) : TBaseXPSpinEdit(owner) {
    FMinValue = 0;
    FMaxValue = 0;
    FIncrement = 1;
}

int TCustomXPSpinEdit::CheckValue(int value) const {
    // The range applies unless both bounds are 0: with 5 to 10, 3 gives 5 and 12 gives 10; with 0
    // to 0 every value is kept.
    if (FMaxValue != FMinValue || FMinValue != 0) {
        if (value < FMinValue)
            return FMinValue;
        if (value > FMaxValue)
            return FMaxValue;
    }
    return value;
}

int TCustomXPSpinEdit::GetValue() {
    std::string text = GetText();
    // Blanks and control characters go at both ends.
    auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && isTrimmed(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && isTrimmed(text[start]))
        ++start;
    text.erase(0, start);
    // Empty text, or text TryStrToInt rejects, reads as FMinValue; " 42 " reads as 42.
    if (text.empty())
        return FMinValue;
    int32_t value = 0;
    return rtl::TryStrToInt(text, value) ? value : FMinValue;
}

void TCustomXPSpinEdit::SetValue(int value) {
    // The requested value, before clamping, is compared with the current one, so an equal value
    // leaves the text as it is even when out of range.
    if (GetValue() == value)
        return;
    // The text written is clamped; SetText raises CM_TEXTCHANGED, whose CheckRange finds the value
    // already in range and stops.
    SetText(std::to_string(CheckValue(value)));
}

void TCustomXPSpinEdit::CheckRange() { SetValue(CheckValue(GetValue())); }

// Steps past the ends of the integer range stop there instead of wrapping round.
void TCustomXPSpinEdit::StepUp() {
    const int64_t next = int64_t{GetValue()} + FIncrement;
    // The sum is formed in 64 bits: a value of INT32_MAX plus 1 stays INT32_MAX, and SetValue's
    // range then applies.
    SetValue(static_cast<int>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
}

void TCustomXPSpinEdit::StepDown() {
    const int64_t next = int64_t{GetValue()} - FIncrement;
    SetValue(static_cast<int>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
}

// ---- Edit button --------------------------------------------------------------------------------

TXPEditButton::TXPEditButton(vcl::TComponent* owner) : vcl::TSpeedButton((InitXPEditResources(), owner)) {
    // The comma operator loads the shared bitmaps before the speed button is built.
    SetWidth(19);
    FMouseOver = false;
}

// States 1 normal, 2 hot, 3 pressed, 4 disabled; DrawButton uses the number to pick the bitmap row
// and the themed state.
int TXPEditButton::GetButtonState() const {
    if (!GetEnabled())
        return 4;
    if (GetState() == vcl::TButtonState::bsDown)
        return 3;
    return FMouseOver ? 2 : 1;
}

void TXPEditButton::Paint() {
    // Only a button edit parent draws the face; under any other parent nothing is painted.
    if (auto* edit = dynamic_cast<TXPCustomButtonEdit*>(GetParent()))
        edit->DrawButton(this);
}

void TXPEditButton::CMEnabledChanged(vcl::TMessage& message) {
    vcl::TSpeedButton::CMEnabledChanged(message);
    Invalidate();
}

void TXPEditButton::CMMouseEnter(vcl::TMessage& message) {
    FMouseOver = true;
    vcl::TSpeedButton::CMMouseEnter(message);
    Invalidate();
}

void TXPEditButton::CMMouseLeave(vcl::TMessage& message) {
    FMouseOver = false;
    vcl::TSpeedButton::CMMouseLeave(message);
    Invalidate();
}

void TXPEditButton::WMLButtonDown(vcl::TMessage& message) {
    vcl::TSpeedButton::WMLButtonDown(message);
    // Pressing the button moves focus to its parent edit when that can take it.
    if (auto* edit = dynamic_cast<vcl::TWinControl*>(GetParent()); edit && edit->CanFocus())
        edit->SetFocus();
    Invalidate();
}

// ---- Button edit --------------------------------------------------------------------------------

TXPCustomButtonEdit::TXPCustomButtonEdit(vcl::TComponent* owner) : TCustomXPEdit(owner) {
    SetWidth(145);
    FButton = vcl::Create<TXPEditButton>(this);
    FButton->SetAlign(vcl::alRight);
    FButton->SetParent(this);
    FButton->SetVisible(true);
    // Clicks go through ButtonClick.
    FButton->OnClick = [this](vcl::TObject* sender) { ButtonClick(sender); };
}

void TXPCustomButtonEdit::ButtonClick(vcl::TObject* sender) {
    // An assigned handler replaces DoButtonClick; the two never both run.
    if (OnButtonClick)
        OnButtonClick(sender);
    else
        DoButtonClick();
}

void TXPCustomButtonEdit::DoButtonClick() {}

void TXPCustomButtonEdit::ClickButton() {
    // A hidden button does not click.
    if (FShowButton)
        FButton->Click();
}

void TXPCustomButtonEdit::KeyDown(os::WORD& key, vcl::TShiftState shift) {
    TCustomXPEdit::KeyDown(key, shift);
    // Only Ctrl+Enter with neither Shift nor Alt clicks the button, after the base edit has seen
    // the key, and the key is then consumed.
    const vcl::TShiftState mods = shift * vcl::TShiftState{vcl::ssShift, vcl::ssAlt, vcl::ssCtrl};
    if (key == os::VK_RETURN && mods == vcl::TShiftState{vcl::ssCtrl}) {
        ClickButton();
        key = 0;
    }
}

void TXPCustomButtonEdit::Dispatch(vcl::TMessage& message) {
    if (message.Msg == vcl::CM_WANTSPECIALKEY) {
        TCustomXPEdit::Dispatch(message);
        // Answering 1 for Enter while Control is held claims Ctrl+Enter as a key the edit wants,
        // so it reaches KeyDown.
        if (message.WParam == os::VK_RETURN && os::GetKeyState(os::VK_CONTROL) < 0)
            message.Result = 1;
        return;
    }
    TCustomXPEdit::Dispatch(message);
}

bool TXPCustomButtonEdit::IsButtonVisible(TXPEditButton* button, bool show) {
    // The spin edit's rule, plus the button's own mouse-over; a hidden button is also marked
    // csNoDesignVisible.
    const bool visible = show && (!GetTransparent() || GetComponentState().Contains(vcl::csDesigning) ||
                                  Focused() || FMouseInside || button->GetMouseOver());
    vcl::TControlStyle style = button->GetControlStyle();
    if (visible)
        style.Exclude(vcl::csNoDesignVisible);
    else
        style.Include(vcl::csNoDesignVisible);
    button->SetControlStyle(style);
    return visible;
}

void TXPCustomButtonEdit::UpdateButtonVisible() { FButton->SetVisible(IsButtonVisible(FButton, FShowButton)); }

void TXPCustomButtonEdit::SetShowButton(bool value) {
    if (value == FShowButton)
        return;
    FShowButton = value;
    UpdateButtonVisible();
    Invalidate();
}

void TXPCustomButtonEdit::SetTransparent(bool value) {
    TCustomXPEdit::SetTransparent(value);
    if (HandleAllocated())
        UpdateButtonVisible();
}

void TXPCustomButtonEdit::CMMouseEnter(vcl::TMessage& message) {
    TCustomXPEdit::CMMouseEnter(message);
    UpdateButtonVisible();
    Invalidate();
}

void TXPCustomButtonEdit::CMMouseLeave(vcl::TMessage& message) {
    TCustomXPEdit::CMMouseLeave(message);
    UpdateButtonVisible();
    Invalidate();
}

void TXPCustomButtonEdit::CMEnabledChanged(vcl::TMessage& message) {
    TCustomXPEdit::CMEnabledChanged(message);
    FButton->SetEnabled(GetEnabled());
}

void TXPCustomButtonEdit::AdjustClientRect(vcl::TRect& rect) {
    TCustomXPEdit::AdjustClientRect(rect);
    rect = vcl::Rect(rect.left + FBorderWidth, rect.top + FBorderWidth, rect.right - FBorderWidth,
                     rect.bottom - FBorderWidth);
}

void TXPCustomButtonEdit::GetTextRect(vcl::TRect& rect) {
    TCustomXPEdit::GetTextRect(rect);
    if (FShowButton && FButton)
        rect.right += FTextMargin - FButton->GetWidth() - 1;
}

void TXPCustomButtonEdit::GetButtonRect(vcl::TRect& rect) {
    if (FShowButton)
        rect = FButton->GetBoundsRect();
    else
        TCustomXPEdit::GetButtonRect(rect);
}

void TXPCustomButtonEdit::Paint() {
    if (GetTransparent())
        UpdateButtonVisible();
    else
        PaintMarginLines(this, GetCanvas(), FButton->GetLeft());
    TCustomXPEdit::Paint();
}

vcl::TBitmap* TXPCustomButtonEdit::GetComboGlyph() {
    // Classic mode takes STDCOMBO, the others XPCOMBO; nullptr when the picture did not load.
    return XPEditBitmap(GetXPThemeMode() == xtmClassic ? "STDCOMBO" : "XPCOMBO");
}

vcl::TBitmap* TXPCustomButtonEdit::GetEllipsisGlyph() { return XPEditBitmap("XPELLIPSIS"); }

void TXPCustomButtonEdit::DrawButton(TXPEditButton* button) {
    vcl::TCanvas* canvas = button->GetCanvas();
    vcl::TRect r = button->GetClientRect();
    const int state = button->GetButtonState();
    const bool down = state == 3;
    switch (GetEditThemeMode()) {
    case xtmClassic: {
        // DFCS_ADJUSTRECT shrinks r to the face inside the frame, so the glyph is centred within
        // it.
        os::UINT flags = os::DFCS_BUTTONPUSH | os::DFCS_ADJUSTRECT;
        if (!button->GetEnabled())
            flags |= os::DFCS_INACTIVE;
        if (button->GetMouseOver())
            flags |= os::DFCS_HOT;
        if (down)
            flags |= os::DFCS_PUSHED;
        os::DrawFrameControl(canvas->GetHandle(), &r, os::DFC_BUTTON, flags);
        break;
    }
    case xtmXPLook:
        if (vcl::TBitmap* face = XPEditBitmap("XPCOMBOBUTTON")) {
            // The face bitmap holds one 16-pixel row per state, normal at 0, hot 16, pressed 32,
            // disabled 48; the inner rectangle keeps the corners from stretching. Without the
            // bitmap no face is drawn.
            const int top = 16 * (state - 1);
            DrawSlicedImage(r, vcl::Rect(3, 3, 12, 13), vcl::Rect(0, top, 15, top + 16), canvas->GetHandle(),
                            face->GetHandle(), false);
        }
        break;
    default: {
        // Built off-screen: window colour, parent background, the themed drop-down button, its own
        // arrow wiped, then copied. kStates[0] is never used, since states start at 1.
        vcl::TBitmap buffer;
        buffer.SetSize(r.right - r.left, r.bottom - r.top);
        static constexpr int kStates[] = {0, os::CBXS_NORMAL, os::CBXS_HOT, os::CBXS_PRESSED, os::CBXS_DISABLED};
        const auto details = vcl::TThemeServices::GetElementDetails(vcl::TThemedElement::teComboBox,
                                                                    os::CP_DROPDOWNBUTTON, kStates[state]);
        vcl::TCanvas* b = buffer.GetCanvas();
        b->GetBrush()->SetColor(XPColorWindow());
        b->FillRect(r);
        vcl::ThemeServices().DrawParentBackground(GetWindowHandle(), b->GetHandle(), &details, true);
        vcl::ThemeServices().DrawElement(b->GetHandle(), details, r);
        RemoveThemeGlyph(b, vcl::Rect(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2));
        canvas->CopyRect(r, b, r);
        break;
    }
    }
    // The glyph is drawn in every mode, over r as the face left it.
    DrawGlyph(button, r);
}

void TXPCustomButtonEdit::DrawGlyph(TXPEditButton* button, const vcl::TRect& rect) {
    vcl::TBitmap* glyph = GetGlyph(button);
    if (!glyph || glyph->GetWidth() == 0)
        return;
    // The glyph bitmap holds two halves side by side, the left for enabled and the right for
    // disabled, each w wide; it is centred, and in classic mode shifted one pixel down and right
    // while pressed.
    const int w = glyph->GetWidth() / 2;
    int x = (rect.left + rect.right - w) / 2;
    int y = (rect.top + rect.bottom - glyph->GetHeight()) / 2;
    if (GetEditThemeMode() == xtmClassic && button->GetButtonState() == 3) {
        ++x;
        ++y;
    }
    vcl::TCanvas* source = glyph->GetCanvas();
    // The bottom-left pixel's colour is the transparent one.
    const vcl::TColor transparent = source->GetPixel(0, glyph->GetHeight() - 1);
    TransparentBlit(button->GetCanvas()->GetHandle(), x, y, w, glyph->GetHeight(), source->GetHandle(),
                    GetEnabled() ? 0 : w, 0, transparent);
}

// ---- Wiping the style's glyph ----------------------------------------------------------------------

bool SimilarColors(vcl::TColor a, vcl::TColor b) {
    uint8_t h1, s1, l1, h2, s2, l2;
    ColorToHSL(static_cast<vcl::TColor>(vcl::ColorToRGB(a)), h1, s1, l1);
    ColorToHSL(static_cast<vcl::TColor>(vcl::ColorToRGB(b)), h2, s2, l2);
    auto near = [](int x, int y, int d) { return std::abs(x - y) <= d; };
    // Similar means: both nearly grey with lightness within 30, both near black, both near white,
    // or hue within 30, saturation within 40 and lightness within 30.
    return (s1 < 8 && s2 < 8 && near(l1, l2, 30)) || (l1 < 8 && l2 < 8) || (l1 > 240 && l2 > 240) ||
           (near(h1, h2, 30) && near(s1, s2, 40) && near(l1, l2, 30));
}

void RemoveThemeGlyph(vcl::TCanvas* canvas, const vcl::TRect& rect) {
    // Per row, the run like its first pixel is skipped as ground, then the next run of another
    // colour is replaced with a horizontal gradient between the pixels just left and right of it.
    // Ground at x 2 to 5, other pixels at 6 to 8 and ground again at 9 turn 6 to 8 into a gradient
    // from pixel 5's colour to pixel 9's.
    for (int y = rect.top; y < rect.bottom; ++y) {
        int x = rect.left;
        while (x < rect.right - 1) {
            const vcl::TColor ground = canvas->GetPixel(x, y);
            while (x < rect.right && SimilarColors(canvas->GetPixel(x, y), ground))
                ++x;
            if (x >= rect.right)
                break;
            const int start = x;
            const vcl::TColor run = canvas->GetPixel(x, y);
            while (x < rect.right && SimilarColors(canvas->GetPixel(x, y), run))
                ++x;
            if (x >= rect.right)
                break; // a run reaching the right side is not taken
            const vcl::TColor left = canvas->GetPixel(start - 1, y);
            const vcl::TColor right = canvas->GetPixel(x, y);
            GradientFillRect(canvas, vcl::Rect(start, y, x, y + 1), left, right, true);
        }
    }
}

} // namespace gorvik
