// The bar pack as far as popup menus go: a bar manager (look, shadows, font, images), items
// (buttons, check-style buttons, sub-items), the links that place items in a menu (with group
// separators), the popup menu that shows them, and the item controls that stand for the links
// while a menu shows: they light up under the pointer and can fade their glyphs in and out
// through an animation service another library supplies.
#pragma once

#include "grid/Forward.h"

#include "vcl/Classes_Components.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/ImgList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace grid {

// The animation service's tick, delivered to an item control through its Dispatch.
constexpr os::UINT dxBarAnimateMessage = os::WM_USER + 6;
// Ticks of a glyph fade.
constexpr int kBarFadeSteps = 8;

enum class TdxBarManagerStyle : uint8_t { bmsStandard, bmsFlat };
enum class TdxBarButtonStyle : uint8_t { bsDefault, bsChecked };

// ---- Glyph fading --------------------------------------------------------------------------------------

// Whether item controls fade their glyphs (off unless switched on).
bool GetBarFadeEnabled();
void SetBarFadeEnabled(bool enabled);

// The animation service and the fade of a bitmap, supplied by the library that has them: an item
// control registers for ticks when a fade starts and unregisters when it ends or goes.
struct TdxBarFadeHooks {
    std::function<void(TdxBarItemControl* control)> RegisterAnimated;
    std::function<void(TdxBarItemControl* control)> UnregisterAnimated;
    // Fades the bitmap's pixels: kind 1 in, 2 out, at the step given, by the level given.
    std::function<void(vcl::TBitmap* bitmap, int kind, int step, int level)> FadeBitmap;
};
void SetBarFadeHooks(const TdxBarFadeHooks& hooks);
const TdxBarFadeHooks& GetBarFadeHooks();

// ---- Manager and items ------------------------------------------------------------------------------------

class TdxBarManager : public vcl::TComponent {
public:
    explicit TdxBarManager(vcl::TComponent* owner);
    ~TdxBarManager() override;

    TdxBarManagerStyle GetStyle() const { return FStyle; }
    void SetStyle(TdxBarManagerStyle style) { FStyle = style; }
    // Menus cast a shadow on what lies below them.
    bool GetShowShadows() const { return FShowShadows; }
    void SetShowShadows(bool show) { FShowShadows = show; }
    // Menus take the system's menu font, else the manager's font.
    bool GetUseSystemFont() const { return FUseSystemFont; }
    void SetUseSystemFont(bool use) { FUseSystemFont = use; }
    vcl::TFont* GetFont() const { return FFont.get(); }
    // The font menus are drawn with.
    vcl::TFont* GetMenuFont() const;
    vcl::TCustomImageList* GetImages() const { return FImages; }
    void SetImages(vcl::TCustomImageList* images);

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    TdxBarManagerStyle FStyle = TdxBarManagerStyle::bmsStandard;
    bool FShowShadows = true;
    bool FUseSystemFont = true;
    std::unique_ptr<vcl::TFont> FFont;
    vcl::TCustomImageList* FImages = nullptr;
};

class TdxBarItemLinks;

// An item of a menu; links place it.
class TdxBarItem : public vcl::TComponent {
public:
    explicit TdxBarItem(vcl::TComponent* owner);
    ~TdxBarItem() override;

    std::string GetCaption() const { return FCaption; }
    void SetCaption(const std::string& caption) { FCaption = caption; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool enabled) { FEnabled = enabled; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }
    std::string GetHint() const { return FHint; }
    void SetHint(const std::string& hint) { FHint = hint; }
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index) { FImageIndex = index; }
    // The manager of the item: its owner when that is a manager, else the one set.
    TdxBarManager* GetBarManager() const;
    void SetBarManager(TdxBarManager* manager) { FBarManager = manager; }

    // Runs the item (OnClick).
    virtual void Click();
    vcl::TNotifyEvent OnClick;

private:
    friend class TdxBarItemLinks;
    std::string FCaption;
    bool FEnabled = true;
    bool FVisible = true;
    std::string FHint;
    int FImageIndex = -1;
    TdxBarManager* FBarManager = nullptr;
    // The link lists that place this item, told when it goes.
    std::vector<TdxBarItemLinks*> FLinkedIn;
};

class TdxBarButton : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
    TdxBarButtonStyle GetButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TdxBarButtonStyle style) { FButtonStyle = style; }
    // A check-style button shows pressed while down; a click turns it over first.
    bool GetDown() const { return FDown; }
    void SetDown(bool down) { FDown = FButtonStyle == TdxBarButtonStyle::bsChecked && down; }
    void Click() override;

private:
    TdxBarButtonStyle FButtonStyle = TdxBarButtonStyle::bsDefault;
    bool FDown = false;
};

class TdxBarItemLinks;

// An item's place in a menu.
class TdxBarItemLink {
public:
    TdxBarItemLink(TdxBarItemLinks* links, TdxBarItem* item) : FLinks(links), FItem(item) {}
    TdxBarItem* GetItem() const { return FItem; }
    // A separator line comes before the item.
    bool GetBeginGroup() const { return FBeginGroup; }
    void SetBeginGroup(bool begin) { FBeginGroup = begin; }
    int GetIndex() const;

private:
    friend class TdxBarItemLinks;
    TdxBarItemLinks* FLinks;
    TdxBarItem* FItem;
    bool FBeginGroup = false;
};

// The items of a menu or sub-item, in order. A link whose item is freed goes with it.
class TdxBarItemLinks {
public:
    TdxBarItemLinks() = default;
    ~TdxBarItemLinks();
    TdxBarItemLinks(const TdxBarItemLinks&) = delete;
    TdxBarItemLinks& operator=(const TdxBarItemLinks&) = delete;

    TdxBarItemLink* Add(TdxBarItem* item);
    TdxBarItemLink* Insert(int index, TdxBarItem* item);
    int GetCount() const { return static_cast<int>(FLinks.size()); }
    // EListError out of range.
    TdxBarItemLink* GetItem(int index) const;
    int IndexOf(const TdxBarItemLink* link) const;
    void Delete(int index);
    void Clear();
    // Drops every link of the item (it is going).
    void ItemFreed(TdxBarItem* item);

private:
    std::vector<std::unique_ptr<TdxBarItemLink>> FLinks;
};

// An item that opens a menu of its own links.
class TdxBarSubItem : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
    TdxBarItemLinks* GetItemLinks() { return &FItemLinks; }

private:
    TdxBarItemLinks FItemLinks;
};

// ---- Item controls ---------------------------------------------------------------------------------------

// A link shown in an open menu: its place, whether the pointer is on it, and its glyph fade.
class TdxBarItemControl : public vcl::TObject {
public:
    TdxBarItemControl(TdxBarItemLink* link, os::HWND window, const vcl::TRect& bounds);
    ~TdxBarItemControl() override;
    TdxBarItemControl(const TdxBarItemControl&) = delete;
    TdxBarItemControl& operator=(const TdxBarItemControl&) = delete;

    TdxBarItemLink* GetLink() const { return FLink; }
    TdxBarItem* GetItem() const { return FLink->GetItem(); }
    const vcl::TRect& GetBounds() const { return FBounds; }
    bool GetActive() const { return FActive; }
    // The pointer (or the keyboard) comes to the item or leaves it: the glyph fades in or out.
    void Activate();
    void Deactivate();
    // The animation tick: one fade step, repainted; the last step ends the registration.
    virtual void Dispatch(vcl::TMessage& message);
    // Draws the item's glyph at (x, y): faded while fading is on and the item is enabled.
    void DrawGlyph(vcl::TCanvas* canvas, int x, int y, vcl::TCustomImageList* images);

    // The fade under way: 1 in, 2 out; ticks since it started; registered for ticks.
    uint8_t FadeKind = 0;
    int FadeStep = 0;
    bool FadeRegistered = false;

protected:
    void StartFade(uint8_t kind);

private:
    void Repaint();
    TdxBarItemLink* FLink;
    os::HWND FWindow;
    vcl::TRect FBounds;
    bool FActive = false;
};

// ---- Popup menu ---------------------------------------------------------------------------------------------

class TdxBarPopupMenu : public vcl::TComponent {
public:
    explicit TdxBarPopupMenu(vcl::TComponent* owner);
    ~TdxBarPopupMenu() override;

    // The manager: the owner when that is a manager, else the one set.
    TdxBarManager* GetBarManager() const;
    void SetBarManager(TdxBarManager* manager) { FBarManager = manager; }
    TdxBarItemLinks* GetItemLinks() { return &FItemLinks; }

    // Shows the menu at the screen point and returns when it closes; the chosen item runs after
    // the menu's windows are gone, then OnCloseUp.
    void Popup(int x, int y);
    void PopupFromCursorPos();
    // The window of the menu's first level while it shows (nullptr otherwise), and of the deepest.
    os::HWND GetMenuWindow() const;
    os::HWND GetDeepestWindow() const;
    // The item controls of the deepest open level.
    std::vector<TdxBarItemControl*> GetItemControls() const;

    vcl::TNotifyEvent OnPopup;
    vcl::TNotifyEvent OnCloseUp;

private:
    friend class TdxBarMenuTracker;
    TdxBarItemLinks FItemLinks;
    TdxBarManager* FBarManager = nullptr;
    class TdxBarMenuTracker* FTracker = nullptr;
    TdxBarItem* FChosen = nullptr;
};

} // namespace grid
