// Menus: menu items with captions, check marks, separators, shortcuts and sub-items, and the popup
// menu, shown as a window of its own that the mouse and the keyboard work; the chosen item's
// click runs once the menu has closed.
#pragma once

#include "vcl/Classes_Components.h"
#include "vcl/Controls.h"
#include "vcl/Forward.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

// A key with its modifiers: the virtual key in the low byte, scShift, scCtrl and scAlt above.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
TShortCut ShortCut(os::WORD key, TShiftState shift);
// "Ctrl+S", "Shift+F10", "Del"; "" for none.
std::string ShortCutToText(TShortCut shortCut);
TShortCut TextToShortCut(const std::string& text);

class TMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    std::string GetCaption() const { return FCaption; }
    void SetCaption(const std::string& caption);
    bool GetChecked() const { return FChecked; }
    // Checking a radio item unchecks the other radio items of its group.
    void SetChecked(bool checked);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool visible);
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool isDefault);
    bool GetRadioItem() const { return FRadioItem; }
    void SetRadioItem(bool radioItem) { FRadioItem = radioItem; }
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int groupIndex) { FGroupIndex = groupIndex; }
    bool GetAutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool autoCheck) { FAutoCheck = autoCheck; }
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut shortCut) { FShortCut = shortCut; }
    std::string GetHint() const { return FHint; }
    void SetHint(const std::string& hint) { FHint = hint; }
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    TBasicAction* GetAction() const { return FAction; }
    void SetAction(TBasicAction* action);
    virtual void ActionChange(TObject* sender, bool checkDefaults);
    // A separator: the caption "-".
    bool IsLine() const { return FCaption == "-"; }

    int GetCount() const { return static_cast<int>(FItems.size()); }
    TMenuItem* GetItem(int index) const;
    TMenuItem* GetParent() const { return FParent; }
    // The menu the item belongs to (through its parents), nullptr when none.
    TMenu* GetParentMenu() const;
    // The sub-items are owned by whoever made them; adding takes an item from its former parent.
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Delete(int index);
    void Remove(TMenuItem* item);
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    // The first sub-item whose caption without accelerator marks equals the text (letter case
    // ignored); nullptr when none.
    TMenuItem* Find(const std::string& caption) const;

    // Runs the item: OnClick (or the action), after checking it when AutoCheck is on.
    virtual void Click();

    TNotifyEvent OnClick;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void BeforeDestruction() override;

private:
    friend class TMenu;
    void Changed();

    std::string FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    bool FDefault = false;
    bool FRadioItem = false;
    bool FAutoCheck = false;
    int FGroupIndex = 0;
    int FImageIndex = -1;
    TShortCut FShortCut = 0;
    std::string FHint;
    TBasicAction* FAction = nullptr;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr; // for the root item
    std::vector<TMenuItem*> FItems;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;

    // The root item; the menu's items are its sub-items.
    TMenuItem* GetItems() const { return FItems; }
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* images);
    // The enabled item of the tree whose shortcut is the key of the message; it is clicked and
    // true returned.
    bool IsShortCut(TMessage& message);
    // The item of the tree with that shortcut (nullptr when none).
    TMenuItem* FindItemByShortCut(TShortCut shortCut) const;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void BeforeDestruction() override;

private:
    TMenuItem* FItems;
    TCustomImageList* FImages = nullptr;
};

enum class TPopupAlignment : uint8_t { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;

    // Shows the menu at the screen point and returns when it closes; the chosen item's click runs
    // from the message loop afterwards.
    virtual void Popup(int x, int y);
    TComponent* GetPopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* component) { FPopupComponent = component; }
    bool GetAutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool autoPopup) { FAutoPopup = autoPopup; }
    TPopupAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment alignment) { FAlignment = alignment; }
    // The window of the menu while it shows (nullptr otherwise).
    os::HWND GetMenuWindow() const;

    TNotifyEvent OnPopup;
    TNotifyEvent OnClose;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    virtual void DoPopup(TObject* sender);
    virtual void DoClose();

private:
    TComponent* FPopupComponent = nullptr;
    bool FAutoPopup = true;
    TPopupAlignment FAlignment = TPopupAlignment::paLeft;
    os::HWND FCommandWindow = nullptr;
    std::vector<TMenuItem*> FPendingClicks;
};

// ---- Running a popup menu (what the toolkit's popup menu and other menus of windows share) --------

// One open level of a popup menu: its window, where it lies on the screen and its items' places
// (client coordinates), and the item under the pointer or the keys. Menus keep what their items
// stand for in levels of their own derived from it.
struct TPopupMenuLevel {
    virtual ~TPopupMenuLevel() = default;
    os::HWND Window = nullptr;
    TRect Bounds; // screen
    std::vector<TRect> Items;
    int Hot = -1;
};

// How a menu's level windows are made.
struct TPopupMenuWindowClass {
    const char* Name = nullptr;
    os::WNDPROC WindowProc = nullptr;
    bool Shadow = true;
    bool ArrowCursor = false;
};

// Runs a popup menu from its first level until an item is chosen or the menu is cancelled: the
// mouse hovers, opens sub-levels and chooses; Up and Down move through a level, Right opens and
// Left closes a sub-level, Return chooses, Escape closes a level or the menu, Alt and F10 cancel;
// other messages are dispatched meanwhile. A descendant makes the levels and says what its items
// allow; it calls CloseAllLevels in its destructor.
class TPopupMenuTracker {
public:
    explicit TPopupMenuTracker(int frame) : FFrame(frame) {}
    virtual ~TPopupMenuTracker() { CloseAllLevels(); }
    TPopupMenuTracker(const TPopupMenuTracker&) = delete;
    TPopupMenuTracker& operator=(const TPopupMenuTracker&) = delete;

    // False when the first level had nothing to show; the menu ran otherwise.
    bool Run(int x, int y);
    const std::vector<std::unique_ptr<TPopupMenuLevel>>& Levels() const { return FLevels; }

protected:
    // The first level at the screen point; false when it has no item to show.
    virtual bool OpenFirstLevel(int x, int y) = 0;
    // The sub-level of a level's item at the screen point; false when the item has none to open.
    virtual bool OpenSubLevel(size_t levelIndex, int item, int x, int y) = 0;
    // The item was clicked or Return pressed on it.
    virtual void Choose(size_t levelIndex, int item) = 0;
    // A typed character (accelerators).
    virtual void Character(char16_t key) = 0;
    // Whether the pointer and the keys may rest on an item (not on a separator line).
    virtual bool CanBeHot(const TPopupMenuLevel& level, int item) const;
    // The hot item changed; this base repaints the level.
    virtual void HotChanged(TPopupMenuLevel& level, int old);
    // The level's window is about to be destroyed.
    virtual void LevelClosing(TPopupMenuLevel& level);
    // The level's window exists and is about to show.
    virtual void LevelCreated(TPopupMenuLevel& level);

    // Places a level of the given size at the point (moved to the other side of the point where
    // the monitor's work area ends), makes its window and shows it.
    void AddLevel(std::unique_ptr<TPopupMenuLevel> level, int x, int y, int width, int height,
                  const TPopupMenuWindowClass& windowClass);
    void CloseLevel();
    void CloseAllLevels();
    void SetHot(size_t levelIndex, int hot);
    // Closes the levels below one and opens its hot item's sub-level, the first item hot.
    void OpenSubmenu(size_t levelIndex);
    // The next item the keys may rest on from `from` by `step`, round the level; -1 for none.
    int NextSelectable(const TPopupMenuLevel& level, int from, int step) const;
    // Ends the menu (an item was chosen or it was cancelled).
    void Finish() { FDone = true; }

private:
    bool HitTest(TPoint pos, size_t& levelIndex, int& item) const;
    void Handle(const os::MSG& msg);
    void KeyDown(os::WORD key);

    int FFrame;
    std::vector<std::unique_ptr<TPopupMenuLevel>> FLevels;
    bool FDone = false;
};

} // namespace vcl
