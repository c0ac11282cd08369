// The bar pack's manager, items, links and item controls, and the popup menu with its windows and
// tracking loop.
#include "grid/dxBar.h"

#include "vcl/ComponentRef.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

#include "os/Input.h"
#include "os/Painting.h"
#include "os/Screen.h"
#include "os/text/Text.h"

#include <algorithm>

namespace grid {

using namespace vcl;

// ---- Fading ------------------------------------------------------------------------------------------------

namespace {

// The process-wide fade switch and hooks. They live in a function-local static, built on first
// use, and the functions below read and write them without locking.
struct TFadeState {
    bool Enabled = false;
    TdxBarFadeHooks Hooks;
};

TFadeState& FadeState() {
    static TFadeState state;
    return state;
}

} // namespace

bool GetBarFadeEnabled() { return FadeState().Enabled; }

void SetBarFadeEnabled(bool enabled) { FadeState().Enabled = enabled; }

void SetBarFadeHooks(const TdxBarFadeHooks& hooks) { FadeState().Hooks = hooks; }

const TdxBarFadeHooks& GetBarFadeHooks() { return FadeState().Hooks; }

// ---- Manager, items and links --------------------------------------------------------------------------------------

TdxBarManager::TdxBarManager(TComponent* owner) : TComponent(owner), FFont(std::make_unique<TFont>()) {}

TdxBarManager::~TdxBarManager() = default;

// FUseSystemFont starts true, so the screen's menu font is used and the owned FFont only counts
// once that flag is cleared.
TFont* TdxBarManager::GetMenuFont() const { return FUseSystemFont ? Screen().GetMenuFont() : FFont.get(); }

// Moves the free notification from the old list to the new one, so Notification can clear FImages
// if the list is destroyed first; nullptr just detaches.
void TdxBarManager::SetImages(TCustomImageList* images) {
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = images;
    if (FImages)
        FImages->FreeNotification(this);
}

void TdxBarManager::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // When the image list is being freed, the pointer is dropped, so later menus draw without
    // images rather than through a dead list.
    if (operation == TOperation::opRemove && component == FImages)
        FImages = nullptr;
}

TdxBarItem::TdxBarItem(TComponent* owner) : TComponent(owner) {}

TdxBarItem::~TdxBarItem() {
    // Works on a copy because each ItemFreed call erases its list from FLinkedIn, which would
    // break a loop over the vector itself.
    const std::vector<TdxBarItemLinks*> lists = FLinkedIn;
    for (TdxBarItemLinks* links : lists)
        links->ItemFreed(this);
}

// The owner wins: a manager set with SetBarManager only counts when the owner is not a
// TdxBarManager.
TdxBarManager* TdxBarItem::GetBarManager() const {
    if (auto* manager = dynamic_cast<TdxBarManager*>(GetOwner()))
        return manager;
    return FBarManager;
}

void TdxBarItem::Click() {
    if (OnClick)
        OnClick(this);
}

// A check-style button flips FDown before OnClick runs, so the handler sees the new state;
// default-style buttons leave FDown alone.
void TdxBarButton::Click() {
    if (FButtonStyle == TdxBarButtonStyle::bsChecked)
        FDown = !FDown;
    TdxBarItem::Click();
}

// A linear search in the owning list; -1 if the link is not in it.
int TdxBarItemLink::GetIndex() const { return FLinks->IndexOf(this); }

// Clears through Delete so every linked item's FLinkedIn is updated before the list goes.
TdxBarItemLinks::~TdxBarItemLinks() { Clear(); }

TdxBarItemLink* TdxBarItemLinks::Add(TdxBarItem* item) { return Insert(GetCount(), item); }

// The index may equal the count, which appends (Add relies on this). The list enters the item's
// FLinkedIn only once, however many links to that item it holds, so the item's destructor calls
// ItemFreed once per list.
TdxBarItemLink* TdxBarItemLinks::Insert(int index, TdxBarItem* item) {
    if (!item)
        throw EInvalidOperation("A bar item link needs an item");
    if (index < 0 || index > GetCount())
        rtl::detail::ListIndexError(index);
    FLinks.insert(FLinks.begin() + index, std::make_unique<TdxBarItemLink>(this, item));
    if (std::find(item->FLinkedIn.begin(), item->FLinkedIn.end(), this) == item->FLinkedIn.end())
        item->FLinkedIn.push_back(this);
    return FLinks[static_cast<size_t>(index)].get();
}

TdxBarItemLink* TdxBarItemLinks::GetItem(int index) const {
    if (index < 0 || index >= GetCount())
        rtl::detail::ListIndexError(index);
    return FLinks[static_cast<size_t>(index)].get();
}

int TdxBarItemLinks::IndexOf(const TdxBarItemLink* link) const {
    for (size_t i = 0; i < FLinks.size(); ++i)
        if (FLinks[i].get() == link)
            return static_cast<int>(i);
    return -1;
}

// GetItem throws before anything changes if the index is out of range. The list leaves the item's
// FLinkedIn only when no other link here still points at that item. Example: with two links to
// item A, deleting one keeps A's entry; deleting the second removes it.
void TdxBarItemLinks::Delete(int index) {
    TdxBarItem* item = GetItem(index)->GetItem();
    FLinks.erase(FLinks.begin() + index);
    const bool stillLinked = std::any_of(FLinks.begin(), FLinks.end(), [item](const auto& l) { return l->FItem == item; });
    if (!stillLinked)
        item->FLinkedIn.erase(std::remove(item->FLinkedIn.begin(), item->FLinkedIn.end(), this), item->FLinkedIn.end());
}

// Deleting from the end keeps each erase from shifting the links that remain.
void TdxBarItemLinks::Clear() {
    while (!FLinks.empty())
        Delete(GetCount() - 1);
}

// Removes every link to the item in one pass, then this list from the item's FLinkedIn; the item's
// destructor calls this for each list that holds it.
void TdxBarItemLinks::ItemFreed(TdxBarItem* item) {
    FLinks.erase(std::remove_if(FLinks.begin(), FLinks.end(), [item](const auto& l) { return l->FItem == item; }),
                 FLinks.end());
    item->FLinkedIn.erase(std::remove(item->FLinkedIn.begin(), item->FLinkedIn.end(), this), item->FLinkedIn.end());
}

// ---- Item controls ---------------------------------------------------------------------------------------------

TdxBarItemControl::TdxBarItemControl(TdxBarItemLink* link, os::HWND window, const TRect& bounds)
    : FLink(link), FWindow(window), FBounds(bounds) {}

// A control destroyed mid-fade unregisters, so the animation service is not left holding it.
TdxBarItemControl::~TdxBarItemControl() {
    if (FadeRegistered && GetBarFadeHooks().UnregisterAnimated)
        GetBarFadeHooks().UnregisterAnimated(this);
}

// Returns at once when already active, so repeated hot changes to the same item do not restart the
// fade; kind 1 fades in, and Deactivate uses 2 to fade out.
void TdxBarItemControl::Activate() {
    if (FActive)
        return;
    FActive = true;
    StartFade(1);
    Repaint();
}

void TdxBarItemControl::Deactivate() {
    if (!FActive)
        return;
    FActive = false;
    StartFade(2);
    Repaint();
}

// Starts nothing when fading is off or the item is disabled; the caller still repaints.
// Registration with the animation service happens once per run, and a new kind while registered
// only resets the step to 0.
void TdxBarItemControl::StartFade(uint8_t kind) {
    if (!GetBarFadeEnabled() || !GetItem()->GetEnabled())
        return;
    if (!FadeRegistered) {
        if (GetBarFadeHooks().RegisterAnimated)
            GetBarFadeHooks().RegisterAnimated(this);
        FadeRegistered = true;
    }
    FadeKind = kind;
    FadeStep = 0;
}

// Every message but the animate tick is ignored. Each tick advances FadeStep and repaints. When
// the step reaches kBarFadeSteps (8), the control unregisters, so a fade shows steps 1 to 8.
void TdxBarItemControl::Dispatch(TMessage& message) {
    if (message.Msg != dxBarAnimateMessage)
        return;
    ++FadeStep;
    Repaint();
    if (FadeStep >= kBarFadeSteps) {
        FadeRegistered = false;
        if (GetBarFadeHooks().UnregisterAnimated)
            GetBarFadeHooks().UnregisterAnimated(this);
    }
}

// Invalidates only the control's rectangle, without erase; WM_PAINT then redraws the level through
// PaintLevel.
void TdxBarItemControl::Repaint() {
    if (FWindow)
        os::InvalidateRect(FWindow, &FBounds, os::FALSE);
}

// Draws nothing without an image list or with an index out of its range. Without fading, for a
// disabled item or with no fade hook, the list draws the image directly, greyed when disabled.
void TdxBarItemControl::DrawGlyph(TCanvas* canvas, int x, int y, TCustomImageList* images) {
    const int index = GetItem()->GetImageIndex();
    if (!images || index < 0 || index >= images->GetCount())
        return;
    const bool enabled = GetItem()->GetEnabled();
    const auto& fade = GetBarFadeHooks().FadeBitmap;
    if (!GetBarFadeEnabled() || !enabled || !fade) {
        images->Draw(canvas, x, y, index, enabled);
        return;
    }
    // The image on a magenta ground, faded, drawn with the magenta left out.
    constexpr TColor kGround = 0xFF00FF;
    TBitmap glyph;
    glyph.SetPixelFormat(TPixelFormat::pf24bit);
    glyph.SetSize(images->GetWidth(), images->GetHeight());
    glyph.GetCanvas()->GetBrush()->SetColor(kGround);
    glyph.GetCanvas()->FillRect(Rect(0, 0, glyph.GetWidth(), glyph.GetHeight()));
    images->Draw(glyph.GetCanvas(), 0, 0, index);
    // The hook works on the current FadeKind and FadeStep, so each tick's repaint shows the next
    // step of the fade.
    fade(&glyph, FadeKind, FadeStep, 1);
    glyph.SetTransparentColor(kGround);
    glyph.SetTransparent(true);
    canvas->Draw(x, y, &glyph);
}

// ---- The menu's windows and tracking -----------------------------------------------------------------------------

namespace {

constexpr const char* kMenuClass = "TdxBarMenuWindow";
// The shadow flag is part of the window class description, so shadowed and plain menu windows use
// separate class names.
constexpr const char* kShadowMenuClass = "TdxBarMenuWindowShadowed";
// The border in pixels around a level's items, also handed to TPopupMenuTracker as its frame
// width.
constexpr int kFrame = 2;
constexpr int kSeparatorHeight = 6;
// Room at the right of every item for a sub-item's arrow, reserved even when no sub-item is shown.
constexpr int kArrowArea = 16;
constexpr int kTextGap = 6;

} // namespace

// One open level of a menu: a window listing the visible links of a menu or sub-item.
struct TdxBarMenuLevel : TPopupMenuLevel {
    class TdxBarMenuTracker* Tracker = nullptr;
    TdxBarItemLinks* Links = nullptr;
    // One control per rectangle in Items, in the same order, so the base tracker's Hot and item
    // indices index Controls directly.
    std::vector<std::unique_ptr<TdxBarItemControl>> Controls;
    std::vector<int> Separators; // y of group lines
};

os::LRESULT BarMenuWindowProc(os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam);

// Runs a bar popup menu: its levels show item controls whose glyphs fade as the pointer comes and
// goes; an item's accelerator letter chooses the first item that has it.
class TdxBarMenuTracker : public TPopupMenuTracker {
public:
    explicit TdxBarMenuTracker(TdxBarPopupMenu* menu) : TPopupMenuTracker(kFrame), FMenu(menu) {}
    // Closes every level so their windows and controls go before the tracker does.
    ~TdxBarMenuTracker() override { CloseAllLevels(); }

    // The chosen item, nullptr when cancelled.
    TdxBarItem* RunMenu(int x, int y) { return Run(x, y) ? FChosen : nullptr; }
    void PaintLevel(os::HDC dc, TdxBarMenuLevel& level);
    // The downcast holds because every level is made by OpenLevel as a TdxBarMenuLevel.
    TdxBarMenuLevel& LevelAt(size_t index) const { return static_cast<TdxBarMenuLevel&>(*Levels()[index]); }

protected:
    // The first level lists the popup menu's own links.
    bool OpenFirstLevel(int x, int y) override { return OpenLevel(FMenu->GetItemLinks(), x, y); }
    bool OpenSubLevel(size_t levelIndex, int item, int x, int y) override;
    void Choose(size_t levelIndex, int item) override;
    void Character(char16_t key) override;
    void HotChanged(TPopupMenuLevel& level, int old) override;
    void LevelCreated(TPopupMenuLevel& level) override;
    void LevelClosing(TPopupMenuLevel& level) override;

private:
    bool OpenLevel(TdxBarItemLinks* links, int x, int y);
    TdxBarManager* Manager() const { return FMenu->GetBarManager(); }
    // Without a manager, the screen's menu font is used.
    TFont* MenuFont() const { return Manager() ? Manager()->GetMenuFont() : Screen().GetMenuFont(); }
    TCustomImageList* Images() const { return Manager() ? Manager()->GetImages() : nullptr; }
    bool Flat() const { return Manager() && Manager()->GetStyle() == TdxBarManagerStyle::bmsFlat; }
    // Image width with a 16-pixel minimum, plus 8 pixels of padding: 16-pixel images or none give
    // 24, 32-pixel images give 40.
    int GlyphArea() const { return std::max(Images() ? Images()->GetWidth() : 0, 16) + 8; }

    TdxBarPopupMenu* FMenu;
    // The links of the level being opened, made into controls once its window exists.
    std::vector<TdxBarItemLink*> FShownLinks;
    // Set by Choose just before Finish. It stays nullptr on cancel, which RunMenu then returns.
    TdxBarItem* FChosen = nullptr;
};

// The level comes from GWLP_USERDATA, which LevelCreated sets and LevelClosing clears, so paints
// outside a level's life draw nothing. Erasing is skipped because PaintLevel fills the whole
// client, and clicks never activate the menu window, so focus stays where it was.
os::LRESULT BarMenuWindowProc(os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
    auto* level = reinterpret_cast<TdxBarMenuLevel*>(os::GetWindowLongPtr(window, os::GWLP_USERDATA));
    switch (message) {
    case os::WM_ERASEBKGND:
        return 1;
    case os::WM_MOUSEACTIVATE:
        return os::MA_NOACTIVATE;
    case os::WM_PAINT: {
        os::PAINTSTRUCT paint;
        os::HDC dc = os::BeginPaint(window, &paint);
        if (level)
            level->Tracker->PaintLevel(dc, *level);
        os::EndPaint(window, &paint);
        return 0;
    }
    default:
        return os::DefWindowProc(window, message, wParam, lParam);
    }
}

// Only links with visible items get a place; with none, no window opens and false is returned. The
// item height is the largest of text height plus 6, image height plus 4, and 20. Example: 16-pixel
// text and 16-pixel images give max(22, 20, 20) = 22.
bool TdxBarMenuTracker::OpenLevel(TdxBarItemLinks* links, int x, int y) {
    auto level = std::make_unique<TdxBarMenuLevel>();
    level->Tracker = this;
    level->Links = links;
    std::vector<TdxBarItemLink*> shown;
    for (int i = 0; i < links->GetCount(); ++i)
        if (links->GetItem(i)->GetItem()->GetVisible())
            shown.push_back(links->GetItem(i));
    if (shown.empty())
        return false;
    // A memory DC with the menu font selected, so captions are measured in the font they are
    // painted with.
    os::HDC dc = os::CreateCompatibleDC(nullptr);
    os::SelectObject(dc, MenuFont()->GetHandle());
    os::TEXTMETRICW metrics;
    os::GetTextMetricsW(dc, &metrics);
    const int itemHeight = std::max<int>({metrics.tmHeight + 6, Images() ? Images()->GetHeight() + 4 : 0, 20});
    int textWidth = 0;
    for (TdxBarItemLink* link : shown) {
        const std::u16string caption = rtl::Utf8ToUtf16(link->GetItem()->GetCaption());
        os::RECT r{0, 0, 0, 0};
        os::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r, os::DT_SINGLELINE | os::DT_CALCRECT);
        textWidth = std::max<int>(textWidth, RectWidth(r));
    }
    os::DeleteDC(dc);
    // The width is the glyph area, gap, widest caption and arrow area. Example: glyph area 24 and
    // captions up to 80 pixels give 24 + 6 + 80 + 16 = 126.
    const int width = GlyphArea() + kTextGap + textWidth + kArrowArea;
    int top = kFrame;
    // BeginGroup on the first shown link is ignored. Elsewhere it inserts a 6-pixel gap, and the
    // separator's y is that gap's middle.
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i]->GetBeginGroup() && i > 0) {
            level->Separators.push_back(top + kSeparatorHeight / 2);
            top += kSeparatorHeight;
        }
        level->Items.push_back(Rect(kFrame, top, kFrame + width, top + itemHeight));
        top += itemHeight;
    }
    // Shadows are on when no manager is found, else the manager decides.
    const bool shadow = !Manager() || Manager()->GetShowShadows();
    // The shown links wait here until the window exists; LevelCreated then turns them into
    // controls.
    FShownLinks = std::move(shown);
    // The window adds a frame on each side: the width plus 4, and the height is the last item's
    // bottom plus the frame.
    AddLevel(std::move(level), x, y, width + 2 * kFrame, top + kFrame,
             TPopupMenuWindowClass{shadow ? kShadowMenuClass : kMenuClass, &BarMenuWindowProc, shadow, true});
    return true;
}

// Pairs FShownLinks[i] with Items[i], both built in the same loop of OpenLevel, then publishes the
// level to the window procedure.
void TdxBarMenuTracker::LevelCreated(TPopupMenuLevel& created) {
    auto& level = static_cast<TdxBarMenuLevel&>(created);
    for (size_t i = 0; i < FShownLinks.size(); ++i)
        level.Controls.push_back(std::make_unique<TdxBarItemControl>(FShownLinks[i], level.Window, level.Items[i]));
    FShownLinks.clear();
    os::SetWindowLongPtr(level.Window, os::GWLP_USERDATA, reinterpret_cast<os::LONG_PTR>(&level));
}

// Drops the window's pointer to the level so a paint message that arrives late cannot reach a
// level being destroyed.
void TdxBarMenuTracker::LevelClosing(TPopupMenuLevel& level) { os::SetWindowLongPtr(level.Window, os::GWLP_USERDATA, 0); }

// The canvas wraps the paint DC and lets go of it at the end. Flat style gives a window-colored
// body, a button-face strip behind the glyphs and a single shadow frame; standard style gives the
// menu color with a raised edge.
void TdxBarMenuTracker::PaintLevel(os::HDC dc, TdxBarMenuLevel& level) {
    TCanvas canvas;
    canvas.SetHandle(dc);
    const TRect client = Rect(0, 0, RectWidth(level.Bounds), RectHeight(level.Bounds));
    const bool flat = Flat();
    canvas.GetBrush()->SetColor(flat ? clWindow : clMenu);
    canvas.FillRect(client);
    if (flat) {
        canvas.GetBrush()->SetColor(clBtnFace);
        canvas.FillRect(Rect(kFrame, kFrame, kFrame + GlyphArea(), client.bottom - kFrame));
        canvas.GetBrush()->SetColor(clBtnShadow);
        canvas.FrameRect(client);
    } else {
        os::RECT frame = client;
        os::DrawEdge(dc, &frame, os::EDGE_RAISED, os::BF_RECT);
    }
    // Flat separators start after the glyph strip and are a single shadow line; standard ones add
    // a highlight line below it.
    for (const int y : level.Separators) {
        canvas.GetBrush()->SetColor(clBtnShadow);
        canvas.FillRect(Rect(kFrame + (flat ? GlyphArea() + kTextGap : 2), y - 1, client.right - kFrame - 2, y));
        if (!flat) {
            canvas.GetBrush()->SetColor(clBtnHighlight);
            canvas.FillRect(Rect(kFrame + 2, y, client.right - kFrame - 2, y + 1));
        }
    }
    // Saved so the font and transparent background mode chosen here do not outlive the paint.
    const int saved = os::SaveDC(dc);
    os::SelectObject(dc, MenuFont()->GetHandle());
    os::SetBkMode(dc, os::TRANSPARENT);
    for (const auto& control : level.Controls) {
        const TRect r = control->GetBounds();
        TdxBarItem* item = control->GetItem();
        // A disabled item under the pointer is never highlighted.
        const bool hot = control->GetActive() && item->GetEnabled();
        if (hot) {
            canvas.GetBrush()->SetColor(clHighlight);
            canvas.FillRect(r);
        }
        // Centres the glyph in the glyph area and the row, taking 16 pixels without images.
        // Example: area 24, width 16, left 2 gives x = 2 + 4 = 6.
        const int glyphX = r.left + (GlyphArea() - (Images() ? Images()->GetWidth() : 16)) / 2;
        const int glyphY = r.top + (RectHeight(r) - (Images() ? Images()->GetHeight() : 16)) / 2;
        auto* button = dynamic_cast<TdxBarButton*>(item);
        if (button && button->GetDown()) {
            // A pressed check-style button: a sunken box around the glyph place, a tick without glyph.
            os::RECT box = Rect(r.left + 2, r.top + 1, r.left + GlyphArea() - 2, r.bottom - 1);
            os::DrawEdge(dc, &box, os::BDR_SUNKENOUTER, os::BF_RECT);
            if (item->GetImageIndex() < 0) {
                const int cx = (box.left + box.right) / 2;
                const int cy = (box.top + box.bottom) / 2;
                const os::COLORREF color = os::GetSysColor(hot ? os::COLOR_HIGHLIGHTTEXT : os::COLOR_MENUTEXT);
                // Three passes, each one pixel lower, thicken the tick: a 3-pixel stroke going
                // down-right, then a 5-pixel stroke going up-right.
                for (int d = 0; d < 3; ++d) {
                    for (int i = 0; i < 3; ++i)
                        os::SetPixel(dc, cx - 4 + i, cy - 1 + i + d, color);
                    for (int i = 0; i < 5; ++i)
                        os::SetPixel(dc, cx - 1 + i, cy + 1 - i + d, color);
                }
            }
        }
        // Runs for pressed buttons too, so a pressed button with an image shows it inside the
        // sunken box.
        control->DrawGlyph(&canvas, glyphX, glyphY, Images());
        os::SetTextColor(dc, os::GetSysColor(!item->GetEnabled() ? os::COLOR_GRAYTEXT
                                                                : hot ? os::COLOR_HIGHLIGHTTEXT : os::COLOR_MENUTEXT));
        // The caption sits between the glyph area plus gap and the arrow area, centred vertically
        // on one line.
        os::RECT text = Rect(r.left + GlyphArea() + kTextGap, r.top, r.right - kArrowArea, r.bottom);
        const std::u16string caption = rtl::Utf8ToUtf16(item->GetCaption());
        os::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, os::DT_SINGLELINE | os::DT_VCENTER);
        // A sub-item gets a right-pointing triangle: four columns starting 10 pixels from the
        // right edge, 7, 5, 3 and 1 pixels tall.
        if (dynamic_cast<TdxBarSubItem*>(item)) {
            const int midY = r.top + RectHeight(r) / 2;
            const os::COLORREF color = os::GetSysColor(hot ? os::COLOR_HIGHLIGHTTEXT : os::COLOR_MENUTEXT);
            for (int i = 0; i < 4; ++i)
                for (int y = midY - 3 + i; y <= midY + 3 - i; ++y)
                    os::SetPixel(dc, r.right - 10 + i, y, color);
        }
    }
    os::RestoreDC(dc, saved);
    canvas.SetHandle(nullptr);
}

// Deactivates the old hot control and activates the new one, starting their fades; -1 on either
// side means no item.
void TdxBarMenuTracker::HotChanged(TPopupMenuLevel& changed, int old) {
    auto& level = static_cast<TdxBarMenuLevel&>(changed);
    if (old >= 0)
        level.Controls[static_cast<size_t>(old)]->Deactivate();
    if (level.Hot >= 0)
        level.Controls[static_cast<size_t>(level.Hot)]->Activate();
}

// Only an enabled sub-item opens a level, at the point the base tracker passes.
bool TdxBarMenuTracker::OpenSubLevel(size_t levelIndex, int item, int x, int y) {
    auto* sub = dynamic_cast<TdxBarSubItem*>(LevelAt(levelIndex).Controls[static_cast<size_t>(item)]->GetItem());
    if (!sub || !sub->GetEnabled())
        return false;
    return OpenLevel(sub->GetItemLinks(), x, y);
}

// Choosing a sub-item makes it hot and opens its submenu instead of closing. A disabled plain item
// is ignored and the menu stays open; otherwise the item is kept and tracking finishes.
void TdxBarMenuTracker::Choose(size_t levelIndex, int item) {
    TdxBarItem* chosen = LevelAt(levelIndex).Controls[static_cast<size_t>(item)]->GetItem();
    if (dynamic_cast<TdxBarSubItem*>(chosen)) {
        SetHot(levelIndex, item);
        OpenSubmenu(levelIndex);
        return;
    }
    if (!chosen->GetEnabled())
        return;
    FChosen = chosen;
    Finish();
}

// Only the deepest open level is searched, in order, so the first caption whose accelerator
// matches wins. It is made hot, then chosen as if clicked; no match does nothing.
void TdxBarMenuTracker::Character(char16_t key) {
    const size_t deepest = Levels().size() - 1;
    TdxBarMenuLevel& level = LevelAt(deepest);
    for (size_t i = 0; i < level.Controls.size(); ++i)
        if (IsAccel(key, level.Controls[i]->GetItem()->GetCaption())) {
            SetHot(deepest, static_cast<int>(i));
            Choose(deepest, static_cast<int>(i));
            return;
        }
}

// ---- TdxBarPopupMenu ----------------------------------------------------------------------------------------------

TdxBarPopupMenu::TdxBarPopupMenu(TComponent* owner) : TComponent(owner) {}

TdxBarPopupMenu::~TdxBarPopupMenu() = default;

TdxBarManager* TdxBarPopupMenu::GetBarManager() const {
    if (auto* manager = dynamic_cast<TdxBarManager*>(GetOwner()))
        return manager;
    return FBarManager;
}

// Both return nullptr while no menu is tracking, and the same window while only one level is open.
os::HWND TdxBarPopupMenu::GetMenuWindow() const {
    return FTracker && !FTracker->Levels().empty() ? FTracker->Levels().front()->Window : nullptr;
}

os::HWND TdxBarPopupMenu::GetDeepestWindow() const {
    return FTracker && !FTracker->Levels().empty() ? FTracker->Levels().back()->Window : nullptr;
}

// Raw pointers into the deepest level, valid only until that level closes.
std::vector<TdxBarItemControl*> TdxBarPopupMenu::GetItemControls() const {
    std::vector<TdxBarItemControl*> controls;
    if (FTracker && !FTracker->Levels().empty())
        for (const auto& control : FTracker->LevelAt(FTracker->Levels().size() - 1).Controls)
            controls.push_back(control.get());
    return controls;
}

// A Popup call while this menu already tracks returns at once. OnPopup may free the menu, which
// the component reference catches before tracking starts.
void TdxBarPopupMenu::Popup(int x, int y) {
    if (FTracker)
        return;
    const vcl::TComponentRef<TdxBarPopupMenu> alive(this);
    if (OnPopup)
        OnPopup(this);
    if (!alive)
        return;
    {
        // The tracker lives on the stack for the modal run. TForget clears FTracker when the scope
        // ends, even if RunMenu throws, so the window getters never reach a dead tracker.
        TdxBarMenuTracker tracker(this);
        FTracker = &tracker;
        struct TForget {
            TdxBarPopupMenu* Menu;
            ~TForget() { Menu->FTracker = nullptr; }
        } forget{this};
        FChosen = tracker.RunMenu(x, y);
    }
    // The chosen item runs once the menu has gone; it may free the menu.
    TdxBarItem* chosen = FChosen;
    // Kept in a local and cleared first, so nothing after the click depends on the member of a
    // menu the click may have freed.
    FChosen = nullptr;
    if (chosen)
        RunHandlingExceptions(chosen, [chosen] { chosen->Click(); });
    // OnCloseUp fires only if the menu outlived the popup handler and the click.
    if (alive && OnCloseUp)
        OnCloseUp(this);
}

// Opens the menu at the pointer's current screen position.
void TdxBarPopupMenu::PopupFromCursorPos() {
    TPoint pos;
    os::GetCursorPos(&pos);
    Popup(pos.x, pos.y);
}

} // namespace grid
