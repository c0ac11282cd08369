// The label of the plug-in's forms: wide text drawn by the library's text routine, an optional
// glyph beside it, vertical text in either direction, an embossed or lightened disabled look, the
// smooth renderer on request, hover effects, and a link followed on click.
#pragma once

#include "vcl/StdCtrls.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gorvik {

enum class TXPGlyphLayout : uint8_t { xglLeft, xglRight };
// xtoVertical runs from bottom to top, xtoVerticalClockwise from top to bottom.
enum class TXPTextOrientation : uint8_t { xtoDefault, xtoVertical, xtoVerticalClockwise };
// xlsCustom fires the label's click event; xlsNavigate and xlsNavigateInNewWindow call the first
// and the second navigation hook; xlsOpenExternally opens the address with the desktop's opener.
enum class TXPLinkStyle : uint8_t { xlsCustom, xlsNavigate, xlsNavigateInNewWindow, xlsOpenExternally };

using TXPNavigateHook = void (*)(const std::string& address);
// Both nil until the framework sets them at start-up; a link whose hook is nil does nothing.
TXPNavigateHook& XPNavigateHook();
TXPNavigateHook& XPNavigateInNewWindowHook();

// What a label changes while the pointer is over it.
class TXPHotTrack : public vcl::TPersistent {
public:
    // From another hot track all six values; anything else as the toolkit assigns.
    void Assign(vcl::TPersistent* source) override;
    void GetPublishedProperties(vcl::TPropertyList& list) const override;

    bool GetTrackFontColor() const { return FTrackFontColor; }
    void SetTrackFontColor(bool value) { FTrackFontColor = value; }
    vcl::TColor GetHotFontColor() const { return FHotFontColor; }
    void SetHotFontColor(vcl::TColor value) { FHotFontColor = value; }
    bool GetTrackFontStyle() const { return FTrackFontStyle; }
    void SetTrackFontStyle(bool value) { FTrackFontStyle = value; }
    vcl::TFontStyles GetHotFontStyle() const { return FHotFontStyle; }
    void SetHotFontStyle(vcl::TFontStyles value) { FHotFontStyle = value; }
    bool GetTrackCursor() const { return FTrackCursor; }
    void SetTrackCursor(bool value) { FTrackCursor = value; }
    vcl::TCursor GetHotCursor() const { return FHotCursor; }
    void SetHotCursor(vcl::TCursor value) { FHotCursor = value; }

private:
    bool FTrackFontColor = false;
    vcl::TColor FHotFontColor = vcl::clHotLight;
    bool FTrackFontStyle = false;
    vcl::TFontStyles FHotFontStyle{vcl::fsUnderline};
    bool FTrackCursor = false;
    vcl::TCursor FHotCursor = vcl::crHandPoint;
};

class TXPCustomLabel : public vcl::TCustomLabel {
public:
    explicit TXPCustomLabel(vcl::TComponent* owner);
    ~TXPCustomLabel() override;

    void Loaded() override;
    void Click() override;
    void ActionChange(vcl::TObject* sender, bool checkDefaults) override;
    // Does what the link style says with the address; nothing for an empty address.
    virtual void FollowLink();

    vcl::TBitmap* GetGlyph() const { return FGlyph.get(); }
    void SetGlyph(vcl::TBitmap* glyph);
    // The disabled look of the glyph (32 bits per pixel), rebuilt by UpdateDisabledGlyph.
    vcl::TBitmap* GetDisabledGlyph() const { return FDisabledGlyph.get(); }
    TXPGlyphLayout GetGlyphLayout() const { return FGlyphLayout; }
    void SetGlyphLayout(TXPGlyphLayout layout);
    TXPHotTrack* GetHotTrack() const { return FHotTrack.get(); }
    void SetHotTrack(TXPHotTrack* hotTrack);
    std::string GetLinkAddress() const { return FLinkAddress; }
    void SetLinkAddress(const std::string& address) { FLinkAddress = address; }
    TXPLinkStyle GetLinkStyle() const { return FLinkStyle; }
    void SetLinkStyle(TXPLinkStyle style) { FLinkStyle = style; }
    TXPTextOrientation GetOrientation() const { return FOrientation; }
    // Between horizontal and vertical the width and the height swap.
    void SetOrientation(TXPTextOrientation orientation);
    bool GetSmoothDraw() const { return FSmoothDraw; }
    void SetSmoothDraw(bool smooth);
    // With it a disabled label is embossed and its glyph plain grey; without it the text takes the
    // face colour and the glyph the lightened grey. The disabled glyph follows at the next rebuild.
    bool GetSunkenDisabled() const { return FSunkenDisabled; }
    void SetSunkenDisabled(bool sunken);
    const std::u16string& GetUnicodeText() const { return FUnicodeText; }
    // Also sets the caption (as 8-bit text), which does not write the text back.
    void SetUnicodeText(const std::u16string& text);

    // The glyph becomes the list's image on magenta, and its disabled look is rebuilt.
    void LoadGlyphFromImageList(vcl::TCustomImageList* images, int index);
    void UpdateDisabledGlyph();

protected:
    std::string GetLabelText() const override;
    void DoDrawText(vcl::TRect& rect, os::UINT flags) override;
    void CMTextChanged(vcl::TMessage& message) override;
    void CMFontChanged(vcl::TMessage& message) override;
    void CMEnabledChanged(vcl::TMessage& message) override;
    void CMParentFontChanged(vcl::TMessage& message) override;
    void CMCursorChanged(vcl::TMessage& message) override;
    void CMMouseEnter(vcl::TMessage& message) override;
    void CMMouseLeave(vcl::TMessage& message) override;

private:
    uint8_t TextFlags() const;
    void MeasureText(vcl::TRect& rect, uint8_t flags);
    void PaintText(uint8_t flags, vcl::TColor color);

    std::unique_ptr<vcl::TBitmap> FGlyph;
    std::unique_ptr<vcl::TBitmap> FDisabledGlyph;
    TXPGlyphLayout FGlyphLayout = TXPGlyphLayout::xglLeft;
    std::unique_ptr<TXPHotTrack> FHotTrack;
    std::string FLinkAddress;
    TXPLinkStyle FLinkStyle = TXPLinkStyle::xlsCustom;
    TXPTextOrientation FOrientation = TXPTextOrientation::xtoDefault;
    bool FSmoothDraw = false;
    std::u16string FUnicodeText;
    bool FSunkenDisabled = true;
    bool FTextSync = false;
    bool FHot = false;
    // What the hover effect puts back.
    vcl::TColor FNormalFontColor = vcl::clWindowText;
    vcl::TFontStyles FNormalFontStyle;
    bool FNormalParentFont = true;
    vcl::TCursor FNormalCursor = vcl::crDefault;
};

// The label the forms use; the caption is not stored, the wide text is.
class TXPLabel : public TXPCustomLabel {
public:
    using TXPCustomLabel::TXPCustomLabel;
    void GetPublishedProperties(vcl::TPropertyList& list) const override;
};

} // namespace gorvik
