/*
 * Keeps the label's wide text in FUnicodeText and copies it into the 8-bit caption, with FTextSync
 * stopping that caption change from being read back. DoDrawText does both jobs the base label asks
 * of it: with DT_CALCRECT it measures text plus glyph for auto-size, and otherwise it paints the
 * glyph and then the text into the space left over. Entering and leaving with the pointer swap the
 * font and cursor to the hot-track values and back to the remembered normal ones. FHot stops those
 * swaps from overwriting what is remembered. A click follows the link by its style, through the
 * navigation hooks or the shell opener.
 */
#include "RTL/COMPONENTS/XP/XPLabels.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "os/Shell.h"
#include "os/text/Text.h"
#include "os/Windowing.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/ActnList.h"
#include "vcl/ImgList.h"
#include "vcl/TypInfo.h"

#include <algorithm>

namespace gorvik {

namespace {

// Space between the glyph and the text.
constexpr int kGlyphSpacing = 3;
// Fills an image-list glyph before the image is drawn over it. PaintText later takes its
// transparent colour from the glyph's bottom-left pixel, which keeps this ground when the image
// leaves that corner uncovered.
constexpr vcl::TColor kGlyphGround = 0xFF00FF;

// Both vertical styles count as the same here, so switching between them keeps width and height,
// while switching to or from the default swaps them.
bool IsVertical(TXPTextOrientation orientation) {
    return orientation != TXPTextOrientation::xtoDefault;
}

} // namespace

// A function-local static gives one hook shared by every label; it is set through the returned
// reference.
TXPNavigateHook& XPNavigateHook() {
    static TXPNavigateHook hook = nullptr;
    return hook;
}

TXPNavigateHook& XPNavigateInNewWindowHook() {
    static TXPNavigateHook hook = nullptr;
    return hook;
}

// ---- TXPHotTrack ----------------------------------------------------------------------------

void TXPHotTrack::Assign(vcl::TPersistent* source) {
    // Only another hot track copies the six fields here; any other source goes to the base Assign.
    auto* other = dynamic_cast<TXPHotTrack*>(source);
    if (!other) {
        vcl::TPersistent::Assign(source);
        return;
    }
    FTrackFontColor = other->FTrackFontColor;
    FHotFontColor = other->FHotFontColor;
    FTrackFontStyle = other->FTrackFontStyle;
    FHotFontStyle = other->FHotFontStyle;
    FTrackCursor = other->FTrackCursor;
    FHotCursor = other->FHotCursor;
}

void TXPHotTrack::GetPublishedProperties(vcl::TPropertyList& list) const {
    // Built on the first call and shared by every instance. The font-style entry is written out
    // below, with getters and setters that turn the style set into its bit mask and back.
    static const std::vector<vcl::TPropInfo> table = [] {
        std::vector<vcl::TPropInfo> props = {
            vcl::BoolProp<TXPHotTrack>("TrackFontColor", &TXPHotTrack::GetTrackFontColor, &TXPHotTrack::SetTrackFontColor),
            vcl::OrdProp<TXPHotTrack, vcl::TColor>("HotFontColor", &TXPHotTrack::GetHotFontColor, &TXPHotTrack::SetHotFontColor),
            vcl::BoolProp<TXPHotTrack>("TrackFontStyle", &TXPHotTrack::GetTrackFontStyle, &TXPHotTrack::SetTrackFontStyle),
        };
        vcl::TPropInfo style;
        style.Name = "HotFontStyle";
        style.GetOrd = [](const vcl::TPersistent* o) {
            return static_cast<int64_t>(static_cast<const TXPHotTrack*>(o)->GetHotFontStyle().Bits());
        };
        style.SetOrd = [](vcl::TPersistent* o, int64_t v) {
            static_cast<TXPHotTrack*>(o)->SetHotFontStyle(vcl::TFontStyles::FromBits(static_cast<uint64_t>(v)));
        };
        props.push_back(style);
        // Pushed after the style entry, so the table lists the properties in the order the fields
        // are declared.
        props.push_back(vcl::BoolProp<TXPHotTrack>("TrackCursor", &TXPHotTrack::GetTrackCursor, &TXPHotTrack::SetTrackCursor));
        props.push_back(vcl::OrdProp<TXPHotTrack, vcl::TCursor>("HotCursor", &TXPHotTrack::GetHotCursor, &TXPHotTrack::SetHotCursor));
        return props;
    }();
    // The base class's properties come first, then this table.
    vcl::TPersistent::GetPublishedProperties(list);
    list.Append(table);
}

// ---- TXPCustomLabel -------------------------------------------------------------------------

TXPCustomLabel::TXPCustomLabel(vcl::TComponent* owner)
    : vcl::TCustomLabel(owner), FGlyph(std::make_unique<vcl::TBitmap>()), FDisabledGlyph(std::make_unique<vcl::TBitmap>()),
      FHotTrack(std::make_unique<TXPHotTrack>()) {
    // The normal colour, style, parent-font flag and cursor are captured here, so a mouse leave
    // that comes before any font or cursor change still has values to restore.
    FControlStyle.Include(vcl::csDisplayDragImage);
    SetTransparent(true);
    // UpdateDisabledGlyph sets the format again after each Assign; setting it here covers the time
    // before the first rebuild.
    FDisabledGlyph->SetPixelFormat(vcl::TPixelFormat::pf32bit);
    FNormalFontColor = GetFont()->GetColor();
    FNormalFontStyle = GetFont()->GetStyle();
    FNormalParentFont = GetParentFont();
    FNormalCursor = GetCursor();
}

TXPCustomLabel::~TXPCustomLabel() = default;

// The base label asks for its text here, and the answer comes from the wide text converted to
// UTF-8, not from the stored caption.
std::string TXPCustomLabel::GetLabelText() const {
    return rtl::Utf16ToUtf8(FUnicodeText);
}

// A glyph read from the form while loading gets its disabled look only once loading has finished.
void TXPCustomLabel::Loaded() {
    vcl::TCustomLabel::Loaded();
    UpdateDisabledGlyph();
}

// The base fires the click handler first. With xlsCustom the link is not followed from here,
// because FollowLink would fire OnClick a second time.
void TXPCustomLabel::Click() {
    vcl::TCustomLabel::Click();
    if (FLinkStyle != TXPLinkStyle::xlsCustom)
        FollowLink();
}

// An empty address stops every style, including xlsCustom, whose OnClick branch is reached only
// when FollowLink is called directly.
void TXPCustomLabel::FollowLink() {
    if (FLinkAddress.empty())
        return;
    switch (FLinkStyle) {
    case TXPLinkStyle::xlsCustom:
        if (OnClick)
            OnClick(this);
        break;
    case TXPLinkStyle::xlsNavigate:
        if (XPNavigateHook())
            XPNavigateHook()(FLinkAddress);
        break;
    case TXPLinkStyle::xlsNavigateInNewWindow:
        if (XPNavigateInNewWindowHook())
            XPNavigateInNewWindowHook()(FLinkAddress);
        break;
    case TXPLinkStyle::xlsOpenExternally:
        // The opener takes the address as one argument; its answer is of no concern to the label.
        os::ShellExecute(nullptr, nullptr, FLinkAddress.c_str(), nullptr, nullptr, os::SW_SHOW);
        break;
    }
}

// After the base copies the action's properties, the glyph is taken from the action list's images
// only when the image index lies inside the list; otherwise the glyph stays as it was. Example:
// with 8 images, index 8 loads nothing.
void TXPCustomLabel::ActionChange(vcl::TObject* sender, bool checkDefaults) {
    vcl::TCustomLabel::ActionChange(sender, checkDefaults);
    if (auto* action = dynamic_cast<vcl::TCustomAction*>(sender)) {
        vcl::TCustomActionList* list = action->GetActionList();
        vcl::TCustomImageList* images = list ? list->GetImages() : nullptr;
        if (images && action->GetImageIndex() >= 0 && action->GetImageIndex() < images->GetCount())
            LoadGlyphFromImageList(images, action->GetImageIndex());
    }
    Invalidate();
}

// The bitmap is sized to one image and filled with the ground colour before the image is drawn, so
// any pixel the image leaves uncovered keeps that colour.
void TXPCustomLabel::LoadGlyphFromImageList(vcl::TCustomImageList* images, int index) {
    FGlyph->SetSize(images->GetWidth(), images->GetHeight());
    vcl::TCanvas* canvas = FGlyph->GetCanvas();
    canvas->GetBrush()->SetStyle(vcl::TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(kGlyphGround);
    canvas->FillRect(vcl::Rect(0, 0, FGlyph->GetWidth(), FGlyph->GetHeight()));
    // The last argument draws the image enabled; the disabled look is made afterwards by
    // UpdateDisabledGlyph.
    images->Draw(canvas, 0, 0, index, true);
    UpdateDisabledGlyph();
}

void TXPCustomLabel::UpdateDisabledGlyph() {
    // The disabled glyph is always rebuilt as a fresh copy of the glyph. An empty glyph leaves an
    // empty copy, and the filter is not run on it.
    FDisabledGlyph->Assign(FGlyph.get());
    FDisabledGlyph->SetPixelFormat(vcl::TPixelFormat::pf32bit);
    if (FDisabledGlyph->GetEmpty())
        return;
    if (FSunkenDisabled)
        GrayscaleBitmap(FDisabledGlyph.get());
    else
        MakeDisabledBitmap(FDisabledGlyph.get());
}

// ---- Properties -----------------------------------------------------------------------------

void TXPCustomLabel::SetGlyph(vcl::TBitmap* glyph) {
    FGlyph->Assign(glyph);
    UpdateDisabledGlyph();
    // Auto-size measures the new glyph's width and height.
    AdjustBounds();
    Invalidate();
}

void TXPCustomLabel::SetGlyphLayout(TXPGlyphLayout layout) {
    if (layout == FGlyphLayout)
        return;
    FGlyphLayout = layout;
    AdjustBounds();
    Invalidate();
}

void TXPCustomLabel::SetHotTrack(TXPHotTrack* hotTrack) {
    FHotTrack->Assign(hotTrack);
    Invalidate();
}

void TXPCustomLabel::SetOrientation(TXPTextOrientation orientation) {
    if (orientation == FOrientation)
        return;
    // The swap uses the old bounds before the new orientation is stored, so a 100 x 20 label
    // turned vertical becomes 20 x 100. Between the two vertical styles nothing is swapped.
    if (IsVertical(orientation) != IsVertical(FOrientation))
        SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    FOrientation = orientation;
    AdjustBounds();
    Invalidate();
}

void TXPCustomLabel::SetSmoothDraw(bool smooth) {
    if (smooth == FSmoothDraw)
        return;
    FSmoothDraw = smooth;
    AdjustBounds();
    Invalidate();
}

void TXPCustomLabel::SetSunkenDisabled(bool sunken) {
    if (sunken == FSunkenDisabled)
        return;
    FSunkenDisabled = sunken;
    AdjustBounds();
    Invalidate();
}

void TXPCustomLabel::SetUnicodeText(const std::u16string& text) {
    // Equal text returns early, so neither AdjustBounds nor a caption change happens.
    if (text == FUnicodeText)
        return;
    FUnicodeText = text;
    AdjustBounds();
    // FTextSync stays raised until the scope ends, so the CMTextChanged that SetCaption causes
    // does not convert the caption back over the wide text that was just stored.
    rtl::TTemporaryChange sync(FTextSync, true);
    SetCaption(rtl::Utf16ToUtf8(text));
}

// ---- Messages -------------------------------------------------------------------------------

void TXPCustomLabel::CMTextChanged(vcl::TMessage& message) {
    // Only a caption set from outside refreshes the wide text.
    if (!FTextSync)
        FUnicodeText = rtl::Utf8ToUtf16(GetCaption());
    vcl::TCustomLabel::CMTextChanged(message);
}

void TXPCustomLabel::CMEnabledChanged(vcl::TMessage& message) {
    vcl::TCustomLabel::CMEnabledChanged(message);
    // Being enabled or not changes xtfDisabled and the text colour, so the bounds are measured
    // again.
    AdjustBounds();
}

void TXPCustomLabel::CMFontChanged(vcl::TMessage& message) {
    vcl::TCustomLabel::CMFontChanged(message);
    // While FHot is raised, font changes come from the hover effect itself and must not become the
    // remembered normal look.
    if (FHot)
        return;
    FNormalFontColor = GetFont()->GetColor();
    FNormalFontStyle = GetFont()->GetStyle();
    // A font set from outside is the label's own from now on: leaving must not hand it back to
    // the parent's font.
    FNormalParentFont = GetParentFont();
}

void TXPCustomLabel::CMParentFontChanged(vcl::TMessage& message) {
    vcl::TCustomLabel::CMParentFontChanged(message);
    // Remembered only outside the hover effect; AdjustBounds runs in either case because the font
    // may have changed size.
    if (!FHot)
        FNormalParentFont = GetParentFont();
    AdjustBounds();
}

void TXPCustomLabel::CMCursorChanged(vcl::TMessage& message) {
    vcl::TCustomLabel::CMCursorChanged(message);
    // A cursor set by the hover effect is not remembered as the normal cursor.
    if (!FHot)
        FNormalCursor = GetCursor();
}

void TXPCustomLabel::CMMouseEnter(vcl::TMessage& message) {
    vcl::TCustomLabel::CMMouseEnter(message);
    // A disabled label shows no hover effect. Each effect applies only when its Track flag is set,
    // and FHot stays raised for the whole scope so the font and cursor messages these setters send
    // leave the remembered values alone.
    if (!GetEnabled())
        return;
    rtl::TTemporaryChange hot(FHot, true);
    if (FHotTrack->GetTrackFontColor())
        GetFont()->SetColor(FHotTrack->GetHotFontColor());
    if (FHotTrack->GetTrackFontStyle())
        GetFont()->SetStyle(FHotTrack->GetHotFontStyle());
    if (FHotTrack->GetTrackCursor())
        SetCursor(FHotTrack->GetHotCursor());
}

void TXPCustomLabel::CMMouseLeave(vcl::TMessage& message) {
    vcl::TCustomLabel::CMMouseLeave(message);
    // Leaving runs even for a disabled label and puts back only what is tracked.
    rtl::TTemporaryChange hot(FHot, true);
    if (FHotTrack->GetTrackFontColor())
        GetFont()->SetColor(FNormalFontColor);
    if (FHotTrack->GetTrackFontStyle())
        GetFont()->SetStyle(FNormalFontStyle);
    // ParentFont is restored after colour and style, because setting the font clears it; a label
    // that followed its parent's font before hovering gets the parent's font back.
    if (FHotTrack->GetTrackFontColor() || FHotTrack->GetTrackFontStyle())
        SetParentFont(FNormalParentFont);
    if (FHotTrack->GetTrackCursor())
        SetCursor(FNormalCursor);
}

// ---- Drawing --------------------------------------------------------------------------------

uint8_t TXPCustomLabel::TextFlags() const {
    // Example: an enabled, word-wrapped label with xtoVerticalClockwise gives xtfWordWrap |
    // xtfVertical | xtfClockwise. xtfDisabled appears only for a disabled label with
    // SunkenDisabled.
    uint8_t flags = 0;
    if (!GetEnabled() && FSunkenDisabled)
        flags |= xtfDisabled;
    if (GetWordWrap())
        flags |= xtfWordWrap;
    if (!GetShowAccelChar())
        flags |= xtfNoPrefix;
    if (FSmoothDraw)
        flags |= xtfSmooth;
    if (FOrientation == TXPTextOrientation::xtoVertical)
        flags |= xtfVertical;
    if (FOrientation == TXPTextOrientation::xtoVerticalClockwise)
        flags |= xtfVertical | xtfClockwise;
    return flags;
}

void TXPCustomLabel::DoDrawText(vcl::TRect& rect, os::UINT flags) {
    // The base label calls this both to size itself (DT_CALCRECT set) and to paint. Its other DT_
    // flags are not read; the label's own flags take their place.
    const uint8_t textFlags = TextFlags();
    vcl::TColor color = GetFont()->GetColor();
    // A disabled label without SunkenDisabled paints its text in clBtnFace instead of being
    // embossed.
    if (!GetEnabled() && !FSunkenDisabled)
        color = vcl::clBtnFace;
    GetCanvas()->SetFont(GetFont());
    if ((flags & os::DT_CALCRECT) != 0)
        MeasureText(rect, textFlags);
    else
        PaintText(textFlags, color);
}

void TXPCustomLabel::MeasureText(vcl::TRect& rect, uint8_t flags) {
    vcl::TSize size = MeasureXPText(GetCanvas(), rect, FUnicodeText, GetFont(), flags,
                                    static_cast<uint8_t>(GetEllipsisPosition()));
    // The glyph adds its width plus kGlyphSpacing along the text direction, and the other side
    // grows to at least the glyph's size. Example: horizontal text of 50 x 13 with a 16 x 16 glyph
    // gives 69 x 16.
    if (!FGlyph->GetEmpty()) {
        const int extra = FGlyph->GetWidth() + kGlyphSpacing;
        if (IsVertical(FOrientation)) {
            size.cy += extra;
            size.cx = std::max(size.cx, FGlyph->GetWidth());
        } else {
            size.cx += extra;
            size.cy = std::max(size.cy, FGlyph->GetHeight());
        }
    }
    // Keeps the rectangle's top-left corner and replaces only its size.
    rect = vcl::Bounds(rect.left, rect.top, size.cx, size.cy);
}

// The glyph takes one end of the client rectangle, and the text is drawn in what remains.
void TXPCustomLabel::PaintText(uint8_t flags, vcl::TColor color) {
    vcl::TRect r = GetClientRect();
    if (!FGlyph->GetEmpty()) {
        // A disabled label draws the disabled copy, which has the same size as the glyph because
        // it is rebuilt from it.
        vcl::TBitmap* glyph = GetEnabled() ? FGlyph.get() : FDisabledGlyph.get();
        const int w = glyph->GetWidth();
        const int h = glyph->GetHeight();
        const bool left = FGlyphLayout == TXPGlyphLayout::xglLeft;
        vcl::TPoint at;
        // For the default orientation xglLeft means the left edge. For xtoVertical it means the
        // bottom, where that text begins, and for xtoVerticalClockwise the top.
        switch (FOrientation) {
        case TXPTextOrientation::xtoDefault:
            // Example: a 16 px glyph at the left of a rectangle starting at 0 moves the text's
            // left edge to 19.
            at = left ? vcl::Point(r.left, r.top) : vcl::Point(r.right - w, r.top);
            (left ? r.left : r.right) += left ? w + kGlyphSpacing : -(w + kGlyphSpacing);
            break;
        case TXPTextOrientation::xtoVertical:
            at = left ? vcl::Point(r.left, r.bottom - h) : vcl::Point(r.left, r.top);
            (left ? r.bottom : r.top) += left ? -(h + kGlyphSpacing) : h + kGlyphSpacing;
            break;
        case TXPTextOrientation::xtoVerticalClockwise:
            at = left ? vcl::Point(r.right - w, r.top) : vcl::Point(r.right - w, r.bottom - h);
            (left ? r.top : r.bottom) += left ? h + kGlyphSpacing : -(h + kGlyphSpacing);
            break;
        }
        // The bottom-left pixel names the transparent colour. For a glyph from an image list this
        // is the ground colour unless the image covers that corner.
        const vcl::TColor transparent = glyph->GetCanvas()->GetPixel(0, h - 1);
        TransparentBlit(GetCanvas()->GetHandle(), at.x, at.y, w, h, glyph->GetCanvas()->GetHandle(), 0, 0, transparent);
    }
    DrawXPText(GetCanvas(), r, FUnicodeText, GetFont(), color, static_cast<uint8_t>(GetAlignment()),
               static_cast<uint8_t>(GetLayout()), flags, static_cast<uint8_t>(GetEllipsisPosition()));
}

// ---- TXPLabel -------------------------------------------------------------------------------

void TXPLabel::GetPublishedProperties(vcl::TPropertyList& list) const {
    using vcl::TCustomLabel;
    // Built once and shared by every instance; the UnicodeText entry is added by hand below
    // because it converts between the wide text and UTF-8.
    static const std::vector<vcl::TPropInfo> table = [] {
        std::vector<vcl::TPropInfo> props = {
            vcl::OrdProp<TCustomLabel, vcl::TAlignment>("Alignment", &TCustomLabel::GetAlignment, &TCustomLabel::SetAlignment),
            vcl::BoolProp<vcl::TControl>("AutoSize", &vcl::TControl::GetAutoSize, &vcl::TControl::SetAutoSize),
            vcl::ObjProp<vcl::TControl, vcl::TFont>("Font", &vcl::TControl::GetFont, &vcl::TControl::SetFont),
            vcl::OrdProp<TCustomLabel, vcl::TTextLayout>("Layout", &TCustomLabel::GetLayout, &TCustomLabel::SetLayout),
            vcl::BoolProp<vcl::TControl>("ParentFont", &vcl::TControl::GetParentFont, &vcl::TControl::SetParentFont),
            vcl::BoolProp<TCustomLabel>("ShowAccelChar", &TCustomLabel::GetShowAccelChar, &TCustomLabel::SetShowAccelChar),
            vcl::BoolProp<vcl::TControl>("ShowHint", &vcl::TControl::GetShowHint, &vcl::TControl::SetShowHint),
            vcl::BoolProp<TCustomLabel>("Transparent", &TCustomLabel::GetTransparent, &TCustomLabel::SetTransparent),
            vcl::BoolProp<TCustomLabel>("WordWrap", &TCustomLabel::GetWordWrap, &TCustomLabel::SetWordWrap),
            vcl::ObjProp<TXPCustomLabel, vcl::TBitmap>("Glyph", &TXPCustomLabel::GetGlyph, &TXPCustomLabel::SetGlyph),
            vcl::OrdProp<TXPCustomLabel, TXPGlyphLayout>("GlyphLayout", &TXPCustomLabel::GetGlyphLayout,
                                                         &TXPCustomLabel::SetGlyphLayout, vcl::TTypeKind::tkEnumeration),
            vcl::ObjProp<TXPCustomLabel, TXPHotTrack>("HotTrack", &TXPCustomLabel::GetHotTrack, &TXPCustomLabel::SetHotTrack),
            vcl::StrProp<TXPCustomLabel>("LinkAddress", &TXPCustomLabel::GetLinkAddress, &TXPCustomLabel::SetLinkAddress),
            vcl::OrdProp<TXPCustomLabel, TXPLinkStyle>("LinkStyle", &TXPCustomLabel::GetLinkStyle,
                                                       &TXPCustomLabel::SetLinkStyle, vcl::TTypeKind::tkEnumeration),
            vcl::OrdProp<TXPCustomLabel, TXPTextOrientation>("Orientation", &TXPCustomLabel::GetOrientation,
                                                             &TXPCustomLabel::SetOrientation, vcl::TTypeKind::tkEnumeration),
            vcl::BoolProp<TXPCustomLabel>("SmoothDraw", &TXPCustomLabel::GetSmoothDraw, &TXPCustomLabel::SetSmoothDraw),
            vcl::BoolProp<TXPCustomLabel>("SunkenDisabled", &TXPCustomLabel::GetSunkenDisabled,
                                          &TXPCustomLabel::SetSunkenDisabled),
        };
        // The wide text travels as UTF-8, the system code page.
        vcl::TPropInfo text;
        text.Name = "UnicodeText";
        text.Kind = vcl::TTypeKind::tkString;
        text.GetStr = [](const vcl::TPersistent* o) {
            return rtl::Utf16ToUtf8(static_cast<const TXPCustomLabel*>(o)->GetUnicodeText());
        };
        text.SetStr = [](vcl::TPersistent* o, const std::string& v) {
            static_cast<TXPCustomLabel*>(o)->SetUnicodeText(rtl::Utf8ToUtf16(v));
        };
        props.push_back(text);
        return props;
    }();
    // TXPCustomLabel's properties come first, then this table.
    TXPCustomLabel::GetPublishedProperties(list);
    list.Append(table);
}

} // namespace gorvik
