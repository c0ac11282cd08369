// The base of the self-drawn controls and the library-wide switches they consult: the XP-look
// switch, the theme mode the controls paint in, and the modified-value query that preferences
// pages send to every control.
#pragma once

#include "os/Messages.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl {
class TScrollBox;
}

namespace gorvik {

// Asks a control about its value: wParam 1 answers 1 when the value differs from the one last
// accepted (0 otherwise), wParam 2 makes the current value the accepted one. Other wParam values
// are ignored.
constexpr os::UINT XPM_MODIFIED = os::WM_USER + 1;

// The theme modes: the classic system look, the library's own XP look, the system's visual styles.
constexpr uint8_t xtmClassic = 0;
constexpr uint8_t xtmXPLook = 1;
constexpr uint8_t xtmThemed = 2;

// The XP-look switch, initially true; the framework sets it from the host's preference at start-up.
bool& XPLookEnabled();
// True from system version 5.1 on.
bool IsWindowsXPOrLater();
// Asked afresh on every call: 2 while visual styles are on, else 1 when the XP look is switched on
// and the system is older than 5.1, else 0.
uint8_t GetXPThemeMode();

// ---- The palette ----------------------------------------------------------------------------

// The colours and sizes the controls paint with; written only by UpdateXPColors: fixed values in
// theme mode 1, the system colours (resolved when painted) in modes 0 and 2.
struct TXPPalette {
    vcl::TColor Window = vcl::clWindow;
    vcl::TColor Face = vcl::clBtnFace;
    vcl::TColor Highlight = vcl::clHighlight;
    vcl::TColor HighlightText = vcl::clHighlightText;
    vcl::TColor Shadow = vcl::clBtnShadow;
    vcl::TColor Light = vcl::clBtnHighlight;
    vcl::TColor GrayText = vcl::clGrayText;
    int ScrollBarSize = 17;
    vcl::TSize CheckBoxSize{0, 0};
};
const TXPPalette& XPPalette();
inline vcl::TColor XPColorWindow() { return XPPalette().Window; }
inline vcl::TColor XPColorFace() { return XPPalette().Face; }
inline vcl::TColor XPColorHighlight() { return XPPalette().Highlight; }
inline vcl::TColor XPColorHighlightText() { return XPPalette().HighlightText; }
inline vcl::TColor XPColorShadow() { return XPPalette().Shadow; }
inline vcl::TColor XPColorLight() { return XPPalette().Light; }
inline vcl::TColor XPColorGrayText() { return XPPalette().GrayText; }
inline int XPScrollBarSize() { return XPPalette().ScrollBarSize; }
void UpdateXPColors();
// One cell of the system's check-box bitmap, taken at start-up ((0, 0) when it cannot be loaded).
void GetCheckBoxSize(vcl::TSize& size);

// ---- Theme images ---------------------------------------------------------------------------

class TAlphaImage;
// Loads the library's named image and recolours it to the system colours: white, $C0C0C0, $808080
// and black become the button highlight, face, shadow and text, in that order.
void LoadThemeImage(TAlphaImage& image, const std::string& name);
// A new image (owned by the caller's variable), loaded and recoloured, reloaded whenever the
// system colours change until it is released with ReleaseThemeImage.
void CreateThemeImage(std::unique_ptr<TAlphaImage>& image, const std::string& name);
void ReleaseThemeImage(std::unique_ptr<TAlphaImage>& image);
// The images CreateThemeImage made and that are still alive.
const std::vector<TAlphaImage*>& ThemeImageList();

// Library start-up and shut-down: palette, check-box size, theme image list, the listener window
// that follows system colour changes, the picture formats "bmp", "bmpx" and "img", the print-aware
// window context, and the hover fading of the bar pack's items. Both may be called again; a second
// start-up or shut-down in a row does nothing.
void InitXPControls();
void FinalizeXPControls();

// In theme mode 2, the visual style's fill and text colours of an edit in that state; the
// variables stay as they are for a colour the style lacks or in another mode.
void GetThemedEditColors(bool enabled, bool readOnly, vcl::TColor& fillColor, vcl::TColor& textColor);
// The parent's Color, or the control's own without parent.
vcl::TColor GetXPParentColor(vcl::TControl* control);
// Paints the control's parent into the context under the control (only its erased background for
// a graphic control), so that the control looks transparent; nothing without parent.
void DrawParentBackground(vcl::TControl* control, os::HDC dc, const vcl::TRect* clipRect);

// ---- Resource modules ------------------------------------------------------------------------

// The first module of the resource module list that holds a resource of that name and type;
// nullptr when none does.
os::HMODULE FindResourceModule(const char* name, const char* type);
// Fills the list FindResourceModule searches anew from the run-time library's resource modules.
void GetResourceModules();
const std::vector<os::HMODULE>& ResourceModuleList();

// ---- Scroll box background --------------------------------------------------------------------

// Makes a scroll box show its parent's background: it answers the box's WM_ERASEBKGND by painting
// the parent and passes every other message on. It does not own the box; the box's owner frees the
// wrapper before the box.
class TScrollBoxWrapper {
public:
    explicit TScrollBoxWrapper(vcl::TScrollBox* box);
    ~TScrollBoxWrapper();
    TScrollBoxWrapper(const TScrollBoxWrapper&) = delete;
    TScrollBoxWrapper& operator=(const TScrollBoxWrapper&) = delete;

    vcl::TScrollBox* GetScrollBox() const { return FScrollBox; }

private:
    void WindowProc(vcl::TMessage& message);

    vcl::TScrollBox* FScrollBox;
    std::function<void(vcl::TMessage&)> FSavedWindowProc;
};

// ---- Printing with the frame ----------------------------------------------------------------

// The library's non-client painting obtains its window context through this pointer. While a
// control prints itself (WM_PRINT) it yields the print context for any window; otherwise the
// system's window context.
using TGetWindowDCProc = os::HDC (*)(os::HWND window);
TGetWindowDCProc& XPGetWindowDC();
os::HDC HookedGetWindowDC(os::HWND window);
bool XPPrinting();

// Every self-drawn control derives from this one. It answers XPM_MODIFIED from IsModified and
// ClearModified, which the controls with a value replace.
class TXPCustomControl : public vcl::TCustomControl {
public:
    explicit TXPCustomControl(vcl::TComponent* owner);
    ~TXPCustomControl() override;

    // Whether the value differs from the value last accepted; false in the base.
    virtual bool IsModified();
    // Takes the current value as the accepted one; nothing in the base.
    virtual void ClearModified();

    bool GetSmoothDraw() const { return FSmoothDraw; }

protected:
    void SetSmoothDraw(bool value);
    // Called when SmoothDraw changes; repaints.
    virtual void SmoothDrawChanged();
    void Dispatch(vcl::TMessage& message) override;
    virtual void XPMModified(vcl::TMessage& message);
    // The frame painted into the print context given in wParam.
    virtual void WMPrint(vcl::TMessage& message);
    virtual void WMPrintClient(vcl::TMessage& message);

private:
    bool FSmoothDraw = false;
};

} // namespace gorvik
