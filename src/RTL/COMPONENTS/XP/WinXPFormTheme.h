// The pictures, caption font and measurements of the XP-look dialog frame.
#pragma once

#include "RTL/COMPONENTS/XP/AlphaImage.h"

#include "os/Messages.h"
#include "vcl/Graphics.h"

#include <memory>
#include <string>

namespace gorvik {

// What a self-drawn dialog frame asks of its look. Rectangles are window coordinates of the
// device context; `active` tells whether the window is active; button states are 0 normal,
// 1 hot, 2 pressed, 3 disabled.
class TFormThemeData {
public:
    // The virtual destructor lets an implementation be deleted through this interface.
    virtual ~TFormThemeData() = default;
    virtual void DrawFrameBottom(const vcl::TRect& rect, os::HDC dc, bool active) = 0;
    virtual void DrawCaption(const vcl::TRect& rect, os::HDC dc, bool active) = 0;
    virtual void DrawCaptionText(const vcl::TRect& rect, os::HDC dc, const std::u16string& text, bool active) = 0;
    virtual void DrawCloseButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) = 0;
    virtual void DrawHelpButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) = 0;
    virtual void DrawFrameLeft(const vcl::TRect& rect, os::HDC dc, bool active) = 0;
    virtual void DrawMaximizeButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) = 0;
    virtual void DrawMinimizeButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) = 0;
    virtual void DrawRestoreButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) = 0;
    virtual void DrawFrameRight(const vcl::TRect& rect, os::HDC dc, bool active) = 0;
    virtual void DrawIcon(const vcl::TRect& rect, os::HDC dc, vcl::TIcon* icon, bool active) = 0;
    // The returned region belongs to the caller. Width and height are the window size.
    virtual os::HRGN CreateFrameRegion(int width, int height) = 0;
    // The meaning of each index is up to the implementation. The XP implementation answers 0 for
    // indices it does not know.
    virtual int GetMetric(int index) = 0;
    virtual vcl::TColor GetFaceColor() = 0;
    // This is the caption height the system reports, kept apart from the look's own caption height
    // in GetMetric(1).
    virtual int GetSystemCaptionHeight() = 0;
};

// Every picture is loaded and the caption font is measured once, in the constructor, and the draw
// methods only read that state afterwards.
class TFormThemeData_WinXP : public TFormThemeData {
public:
    // The one instance of the process, set up on first use.
    static TFormThemeData_WinXP* Instance();
    // Frees the instance (the library's unloading).
    static void FreeInstance();
    // The constructor is public, so instances besides the shared one can be made, and each one
    // loads all eleven resources again.
    TFormThemeData_WinXP();

    void DrawFrameBottom(const vcl::TRect& rect, os::HDC dc, bool active) override;
    void DrawCaption(const vcl::TRect& rect, os::HDC dc, bool active) override;
    void DrawCaptionText(const vcl::TRect& rect, os::HDC dc, const std::u16string& text, bool active) override;
    void DrawCloseButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) override;
    void DrawHelpButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) override;
    void DrawFrameLeft(const vcl::TRect& rect, os::HDC dc, bool active) override;
    void DrawMaximizeButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) override;
    void DrawMinimizeButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) override;
    void DrawRestoreButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) override;
    void DrawFrameRight(const vcl::TRect& rect, os::HDC dc, bool active) override;
    void DrawIcon(const vcl::TRect& rect, os::HDC dc, vcl::TIcon* icon, bool active) override;
    os::HRGN CreateFrameRegion(int width, int height) override;
    int GetMetric(int index) override;
    vcl::TColor GetFaceColor() override { return 0xD8E9EC; }
    int GetSystemCaptionHeight() override { return FSystemCaptionHeight; }
    // The font object stays owned by the theme. The pointer is valid only while the instance
    // lives, and FreeInstance ends that.
    vcl::TFont* GetCaptionFont() const { return FCaptionFont.get(); }

private:
    // This draws the active or inactive half of a two-state strip image into the rectangle, with
    // the given nine-slice margins.
    void DrawHalf(TAlphaImage& image, const vcl::TRect& rect, os::HDC dc, bool active, const vcl::TRect& margins);
    // This draws a face cell and then a glyph cell, both indexed by activity and state, into the
    // same rectangle.
    void DrawButton(TAlphaImage& face, TAlphaImage& glyph, const vcl::TRect& rect, os::HDC dc, bool active, int state);

    // The constructor body reads this to derive the caption height, as the text height plus three
    // border widths.
    int FBorderWidth = 4;
    TAlphaImage FFrameBottom, FCaptionButton;
    // The theme owns the caption font, which the constructor creates and fills with a handle built
    // from the adjusted system caption font.
    std::unique_ptr<vcl::TFont> FCaptionFont;
    int FCaptionTextHeight = 0;
    // This is derived once in the constructor, and GetMetric(1) returns it.
    int FCaptionHeight = 0;
    TAlphaImage FFrameCaption, FCloseButton, FCloseGlyph, FHelpGlyph, FFrameLeft, FMaxGlyph, FMinGlyph, FRestoreGlyph,
        FFrameRight;
    // This is copied from the non-client metrics in the constructor and returned by
    // GetSystemCaptionHeight.
    int FSystemCaptionHeight = 0;
};

} // namespace gorvik
