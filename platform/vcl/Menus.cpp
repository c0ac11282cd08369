// Menus: items, shortcuts and the popup menu with its window and tracking loop.
#include "vcl/Menus.h"

#include "vcl/ActnList.h"
#include "vcl/Controls_Internal.h"
#include "vcl/Forms.h"

#include "os/Painting.h"
#include "os/Screen.h"
#include "os/text/Text.h"

#include <algorithm>
#include <array>
#include <map>

namespace vcl {

// ---- Shortcuts ------------------------------------------------------------------------------------------

TShortCut ShortCut(os::WORD key, TShiftState shift) {
    // A key code that does not fit in the low byte cannot be combined with the modifier flags, so
    // it yields 0, meaning no shortcut.
    if ((key & 0xFF00) != 0)
        return 0;
    TShortCut result = key;
    if (shift.Contains(ssShift))
        result |= scShift;
    if (shift.Contains(ssCtrl))
        result |= scCtrl;
    if (shift.Contains(ssAlt))
        result |= scAlt;
    return result;
}

namespace {

struct TKeyName {
    os::WORD Key;
    const char* Name;
};

// Names for the keys whose text is not their own character; KeyText checks this table first.
constexpr std::array kKeyNames = {
    TKeyName{os::VK_BACK, "BkSp"},  TKeyName{os::VK_TAB, "Tab"},      TKeyName{os::VK_ESCAPE, "Esc"},
    TKeyName{os::VK_RETURN, "Enter"}, TKeyName{os::VK_SPACE, "Space"}, TKeyName{os::VK_PRIOR, "PgUp"},
    TKeyName{os::VK_NEXT, "PgDn"},  TKeyName{os::VK_END, "End"},      TKeyName{os::VK_HOME, "Home"},
    TKeyName{os::VK_LEFT, "Left"},  TKeyName{os::VK_UP, "Up"},        TKeyName{os::VK_RIGHT, "Right"},
    TKeyName{os::VK_DOWN, "Down"},  TKeyName{os::VK_INSERT, "Ins"},   TKeyName{os::VK_DELETE, "Del"},
};

// Digit and letter virtual-key codes equal their ASCII characters, so they print as themselves. F1
// to F12 are consecutive codes, so VK_F1 + 4 prints as "F5". Any other key gives an empty string,
// which callers treat as a key that has no text.
std::string KeyText(os::WORD key) {
    for (const TKeyName& name : kKeyNames)
        if (name.Key == key)
            return name.Name;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::string(1, static_cast<char>(key));
    if (key >= os::VK_F1 && key <= os::VK_F12)
        return 'F' + rtl::IntToStr(key - os::VK_F1 + 1);
    return {};
}

} // namespace

// The key is in the low byte. Modifiers are written in the fixed order Shift, Ctrl, Alt, so Ctrl
// with 'S' gives "Ctrl+S". A key without a name gives an empty string even when modifiers are set.
std::string ShortCutToText(TShortCut shortCut) {
    const std::string name = KeyText(static_cast<os::WORD>(shortCut & 0xFF));
    if (name.empty())
        return {};
    std::string result;
    if (shortCut & scShift)
        result += "Shift+";
    if (shortCut & scCtrl)
        result += "Ctrl+";
    if (shortCut & scAlt)
        result += "Alt+";
    return result + name;
}

// Modifier prefixes are matched without regard to case, in any order and repeatedly. The remainder
// is then compared with the name of each key from 8 to 255, and the first match wins. Example:
// "ctrl+shift+f5" gives VK_F5 with scCtrl and scShift. Text whose remainder names no key gives 0.
TShortCut TextToShortCut(const std::string& text) {
    std::string rest = text;
    TShortCut modifiers = 0;
    for (;;) {
        if (rtl::StartsText("Shift+", rest))
            modifiers |= scShift, rest.erase(0, 6);
        else if (rtl::StartsText("Ctrl+", rest))
            modifiers |= scCtrl, rest.erase(0, 5);
        else if (rtl::StartsText("Alt+", rest))
            modifiers |= scAlt, rest.erase(0, 4);
        else
            break;
    }
    // Keys with no name are skipped, so an empty remainder such as "Ctrl+" never matches and
    // returns 0.
    for (os::WORD key = 8; key < 256; ++key)
        if (!KeyText(key).empty() && rtl::SameText(KeyText(key), rest))
            return static_cast<TShortCut>(key | modifiers);
    return 0;
}

// ---- TMenuItem -------------------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
    // Freed without Free() the item has not let go of its action.
    if (FAction)
        ActionClients().Forget(this);
    if (FParent)
        FParent->Remove(this);
}

// Releases the action and detaches every child before the item goes. Children are only unlinked,
// not freed, so their lifetime stays with their owner. Clearing FParent here means the destructor
// finds nothing left to detach.
void TMenuItem::BeforeDestruction() {
    TComponent::BeforeDestruction();
    SetAction(nullptr);
    while (!FItems.empty())
        Remove(FItems.back());
    if (FParent)
        FParent->Remove(this);
}

// When the linked action is being freed, only the pointer and the client record are dropped.
// Nothing is unregistered from an action that is already going away.
void TMenuItem::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FAction) {
        FAction = nullptr;
        ActionClients().Forget(this);
    }
}

void TMenuItem::Changed() {}

void TMenuItem::SetCaption(const std::string& caption) { FCaption = caption; }

// Checking a radio item unchecks every sibling radio item with the same group index by writing the
// field directly, so no recursive call runs. Unchecking touches no sibling.
void TMenuItem::SetChecked(bool checked) {
    if (checked == FChecked)
        return;
    FChecked = checked;
    if (checked && FRadioItem && FParent)
        for (TMenuItem* sibling : FParent->FItems)
            if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex)
                sibling->FChecked = false;
}

void TMenuItem::SetEnabled(bool enabled) { FEnabled = enabled; }

void TMenuItem::SetVisible(bool visible) { FVisible = visible; }

// Every sibling, this item included, is cleared before the flag is set, so at most one item of a
// parent is the default.
void TMenuItem::SetDefault(bool isDefault) {
    if (isDefault && FParent)
        for (TMenuItem* sibling : FParent->FItems)
            sibling->FDefault = false;
    FDefault = isDefault;
}

void TMenuItem::SetImageIndex(int index) { FImageIndex = index; }

// The old action is unregistered first, and the new link is recorded in ActionClients even when it
// is nullptr.
void TMenuItem::SetAction(TBasicAction* action) {
    if (action == FAction)
        return;
    if (FAction)
        FAction->UnregisterClient(this);
    FAction = action;
    ActionClients().Set(this, action);
    if (!action)
        return;
    action->RegisterClient(this);
    // FreeNotification makes Notification clear FAction when the action is freed.
    action->FreeNotification(this);
    // While the item is loading, checkDefaults is true, so properties already read into the item
    // are kept and only those still at their defaults take the action's values.
    ActionChange(action, GetComponentState().Contains(csLoading));
}

// Only TCustomAction senders are applied. With checkDefaults, each property is copied only while
// it holds its default value. Example: an item whose caption is already "Open" keeps it, while an
// item with an empty caption takes the action's caption.
void TMenuItem::ActionChange(TObject* sender, bool checkDefaults) {
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    if (!checkDefaults || FCaption.empty())
        FCaption = action->GetCaption();
    if (!checkDefaults || !FChecked)
        SetChecked(action->GetChecked());
    if (!checkDefaults || FEnabled)
        FEnabled = action->GetEnabled();
    if (!checkDefaults || FHint.empty())
        FHint = action->GetHint();
    if (!checkDefaults || FImageIndex < 0)
        FImageIndex = action->GetImageIndex();
    if (!checkDefaults || FShortCut == 0)
        FShortCut = action->GetShortCut();
    if (!checkDefaults || FVisible)
        FVisible = action->GetVisible();
}

TMenuItem* TMenuItem::GetItem(int index) const {
    if (index < 0 || index >= GetCount())
        rtl::detail::ListIndexError(index);
    return FItems[static_cast<size_t>(index)];
}

// Walks to the root item. FMenu is set only on the root item a TMenu creates, so an item whose
// tree has no such root gets whatever its root holds.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* item = this;
    while (item->FParent)
        item = item->FParent;
    return item->FMenu;
}

void TMenuItem::Add(TMenuItem* item) { Insert(GetCount(), item); }

// A null item is ignored. An item that still has a parent must be removed first, or this throws.
// index may equal the count, which appends.
void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item)
        return;
    if (item->FParent)
        throw EInvalidOperation("Menu inserted twice");
    if (index < 0 || index > GetCount())
        rtl::detail::ListIndexError(index);
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
}

void TMenuItem::Delete(int index) { Remove(GetItem(index)); }

// Only unlinks; the item is not freed. An item that is not a direct child is ignored.
void TMenuItem::Remove(TMenuItem* item) {
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end())
        return;
    FItems.erase(it);
    item->FParent = nullptr;
}

// Unlike Remove, this frees each child, last first.
void TMenuItem::Clear() {
    while (!FItems.empty()) {
        TMenuItem* item = FItems.back();
        Remove(item);
        item->Free();
    }
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// Searches only direct children. Hotkey markers are stripped from both sides and case is ignored,
// so "&File" finds "File"; the first match is returned.
TMenuItem* TMenuItem::Find(const std::string& caption) const {
    const std::string wanted = StripHotkey(caption);
    for (TMenuItem* item : FItems)
        if (rtl::SameText(StripHotkey(item->FCaption), wanted))
            return item;
    return nullptr;
}

// A disabled item does nothing. AutoCheck toggles the check before any handler runs, so handlers
// see the new state. An OnClick handler takes the place of the action.
void TMenuItem::Click() {
    if (!FEnabled)
        return;
    if (FAutoCheck)
        SetChecked(!FChecked);
    if (OnClick) {
        OnClick(this);
        return;
    }
    if (FAction)
        FAction->Execute();
}

// ---- TMenu -------------------------------------------------------------------------------------------------

TMenu::TMenu(TComponent* owner) : TComponent(owner), FItems(Create<TMenuItem>(this)) { FItems->FMenu = this; }

TMenu::~TMenu() = default;

void TMenu::BeforeDestruction() {
    // The item tree goes with the menu, whoever owns the items.
    std::vector<TMenuItem*> all;
    // Collects children before their parents, into a separate vector, so unlinking never changes
    // the sequence being walked.
    std::function<void(TMenuItem*)> collect = [&](TMenuItem* item) {
        for (TMenuItem* child : item->FItems)
            collect(child);
        all.push_back(item);
    };
    collect(FItems);
    // Every item except the root is unlinked from its parent before components are torn down.
    for (TMenuItem* item : all)
        if (item != FItems)
            item->FParent->Remove(item);
    TComponent::BeforeDestruction();
}

// FreeNotification makes Notification clear FImages when the image list is freed.
void TMenu::SetImages(TCustomImageList* images) {
    FImages = images;
    if (images)
        images->FreeNotification(this);
}

void TMenu::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FImages)
        FImages = nullptr;
}

// Depth-first in item order, so the first match in menu order wins. Invisible items are searched
// through but cannot match. A zero shortcut matches nothing.
TMenuItem* TMenu::FindItemByShortCut(TShortCut shortCut) const {
    std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* item) -> TMenuItem* {
        for (TMenuItem* child : item->FItems) {
            if (child->FShortCut == shortCut && child->FVisible)
                return child;
            if (TMenuItem* found = find(child))
                return found;
        }
        return nullptr;
    };
    return shortCut ? find(FItems) : nullptr;
}

// Builds the shortcut from the key in WParam and the shift state in LParam. The item and every
// ancestor up to the root must be enabled. Returns true when an item was clicked, meaning the key
// was handled.
bool TMenu::IsShortCut(TMessage& message) {
    const TShortCut shortCut =
        ShortCut(static_cast<os::WORD>(message.WParam), KeyDataToShiftState(message.LParam));
    TMenuItem* item = FindItemByShortCut(shortCut);
    if (!item || !item->FEnabled)
        return false;
    // A disabled submenu disables the shortcuts of everything under it.
    for (TMenuItem* parent = item->FParent; parent; parent = parent->FParent)
        if (!parent->FEnabled)
            return false;
    item->Click();
    return true;
}

// ---- Running a popup menu ------------------------------------------------------------------------------

bool TPopupMenuTracker::CanBeHot(const TPopupMenuLevel&, int) const { return true; }

// Repaints the whole window without erasing; the window procedure skips erasing because painting
// fills everything.
void TPopupMenuTracker::HotChanged(TPopupMenuLevel& level, int) { os::InvalidateRect(level.Window, nullptr, os::FALSE); }

void TPopupMenuTracker::LevelClosing(TPopupMenuLevel&) {}

void TPopupMenuTracker::LevelCreated(TPopupMenuLevel&) {}

// Shows a new deepest level and takes ownership of it.
void TPopupMenuTracker::AddLevel(std::unique_ptr<TPopupMenuLevel> level, int x, int y, int width, int height,
                                 const TPopupMenuWindowClass& windowClass) {
    // Kept on the monitor's work area: flipped to the other side of the point when it does not fit.
    os::MONITORINFO info;
    os::GetMonitorInfo(os::MonitorFromPoint(Point(x, y), os::MONITOR_DEFAULTTONEAREST), &info);
    // Example: work area right edge 1920, x 1800, width 200. Since 2000 > 1920, x becomes
    // max(left, 1600) = 1600.
    if (x + width > info.rcWork.right)
        x = std::max<int>(info.rcWork.left, x - width);
    if (y + height > info.rcWork.bottom)
        y = std::max<int>(info.rcWork.top, y - height);
    level->Bounds = Bounds(x, y, width, height);
    os::WNDCLASS existing;
    // Each window class name is registered once, on first use.
    if (!os::GetClassInfo(HInstance(), windowClass.Name, &existing)) {
        os::WNDCLASS registered;
        registered.style = os::CS_SAVEBITS | (windowClass.Shadow ? os::CS_DROPSHADOW : 0);
        registered.lpfnWndProc = windowClass.WindowProc;
        registered.hInstance = HInstance();
        if (windowClass.ArrowCursor)
            registered.hCursor = os::LoadCursor(nullptr, os::IDC_ARROW);
        registered.lpszClassName = windowClass.Name;
        os::RegisterClass(&registered);
    }
    // Topmost, no-activate tool windows shown with SW_SHOWNA keep the focus and active window
    // where they were while the menu is open.
    level->Window = os::CreateWindowEx(os::WS_EX_TOPMOST | os::WS_EX_TOOLWINDOW | os::WS_EX_NOACTIVATE,
                                       windowClass.Name, "", os::WS_POPUP, x, y, width, height, nullptr, nullptr,
                                       HInstance(), nullptr);
    // Called before the window is shown, because UpdateWindow paints at once and the window
    // procedure must already find the level.
    LevelCreated(*level);
    os::ShowWindow(level->Window, os::SW_SHOWNA);
    os::UpdateWindow(level->Window);
    FLevels.push_back(std::move(level));
}

// Closes the deepest level. Mouse capture is held by the first level's window, so it is released
// only when that last level goes.
void TPopupMenuTracker::CloseLevel() {
    TPopupMenuLevel& level = *FLevels.back();
    LevelClosing(level);
    if (os::GetCapture() == level.Window && FLevels.size() == 1)
        os::ReleaseCapture();
    os::DestroyWindow(level.Window);
    FLevels.pop_back();
}

void TPopupMenuTracker::CloseAllLevels() {
    while (!FLevels.empty())
        CloseLevel();
}

// Returns false when the first level could not open. Otherwise it runs a modal loop until Finish,
// quit or lost capture, and returns true even when nothing was chosen.
bool TPopupMenuTracker::Run(int x, int y) {
    if (!OpenFirstLevel(x, y))
        return false;
    // Capture routes all mouse input to the menu, including clicks outside it, so Handle can end
    // the menu on them.
    os::SetCapture(FLevels.front()->Window);
    while (!FDone) {
        os::MSG msg;
        if (!os::PeekMessage(&msg, nullptr, 0, 0, os::PM_REMOVE)) {
            // Sleeps until a message arrives instead of spinning; a failed wait ends the loop.
            if (!os::WaitMessage())
                break;
            continue;
        }
        // The quit message is posted again so the application's own loop still sees it after the
        // menu closes.
        if (msg.message == os::WM_QUIT) {
            os::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        Handle(msg);
        // If another window took the capture, the menu ends.
        if (!FDone && os::GetCapture() != FLevels.front()->Window)
            break;
    }
    if (os::GetCapture() == FLevels.front()->Window)
        os::ReleaseCapture();
    return true;
}

// Does nothing when the item is unchanged. HotChanged gets the old item, and UpdateWindow then
// repaints at once.
void TPopupMenuTracker::SetHot(size_t levelIndex, int hot) {
    TPopupMenuLevel& level = *FLevels[levelIndex];
    if (level.Hot == hot)
        return;
    const int old = level.Hot;
    level.Hot = hot;
    HotChanged(level, old);
    os::UpdateWindow(level.Window);
}

// Closes every level below this one first. When an item is hot, its submenu opens at the right
// edge, raised by the frame so the first sub-item lines up with the hot item.
void TPopupMenuTracker::OpenSubmenu(size_t levelIndex) {
    while (FLevels.size() > levelIndex + 1)
        CloseLevel();
    TPopupMenuLevel& level = *FLevels[levelIndex];
    if (level.Hot < 0)
        return;
    const TRect r = level.Items[static_cast<size_t>(level.Hot)];
    // When the level opens, NextSelectable(level, -1, 1) computes (-1 + 1 + count) % count = 0, so
    // the first selectable item becomes hot.
    if (OpenSubLevel(levelIndex, level.Hot, level.Bounds.right - FFrame, level.Bounds.top + r.top - FFrame))
        SetHot(FLevels.size() - 1, NextSelectable(*FLevels.back(), -1, 1));
}

// Deeper levels are tested first, since submenus overlap their parents. item stays -1 when the
// point is in a level but not on an item that can be hot, such as the frame or a separator.
bool TPopupMenuTracker::HitTest(TPoint pos, size_t& levelIndex, int& item) const {
    for (size_t l = FLevels.size(); l-- > 0;) {
        const TPopupMenuLevel& level = *FLevels[l];
        if (!PointInRect(level.Bounds, pos))
            continue;
        levelIndex = l;
        item = -1;
        const TPoint local = Point(pos.x - level.Bounds.left, pos.y - level.Bounds.top);
        for (size_t i = 0; i < level.Items.size(); ++i)
            if (PointInRect(level.Items[i], local) && CanBeHot(level, static_cast<int>(i)))
                item = static_cast<int>(i);
        return true;
    }
    return false;
}

// Steps with wrap-around and skips items that cannot be hot, returning -1 if none can. With no hot
// item and step -1, the search starts from 0, so with 5 items Up goes to (0 - 1 + 5) % 5 = 4, the
// last.
int TPopupMenuTracker::NextSelectable(const TPopupMenuLevel& level, int from, int step) const {
    const int count = static_cast<int>(level.Items.size());
    int i = from < 0 && step < 0 ? 0 : from;
    for (int n = 0; n < count; ++n) {
        i = (i + step + count) % count;
        if (CanBeHot(level, i))
            return i;
    }
    return -1;
}

// Works from the cursor position in screen coordinates, not the message coordinates, so every
// level can be tested against one point.
void TPopupMenuTracker::Handle(const os::MSG& msg) {
    TPoint pos;
    os::GetCursorPos(&pos);
    size_t levelIndex = 0;
    int item = -1;
    switch (msg.message) {
    case os::WM_MOUSEMOVE:
        // A move outside every level changes nothing. A move onto an item makes it hot and opens
        // its submenu, which also closes any deeper level.
        if (HitTest(pos, levelIndex, item)) {
            SetHot(levelIndex, item);
            if (item >= 0)
                OpenSubmenu(levelIndex);
        }
        return;
    case os::WM_LBUTTONDOWN:
    case os::WM_RBUTTONDOWN:
    case os::WM_MBUTTONDOWN:
    case os::WM_NCLBUTTONDOWN:
        // Pressing any button outside the menu ends it.
        if (!HitTest(pos, levelIndex, item))
            Finish();
        return;
    case os::WM_LBUTTONUP:
    case os::WM_RBUTTONUP:
        // Choosing happens on release, over an item that can be hot.
        if (HitTest(pos, levelIndex, item) && item >= 0)
            Choose(levelIndex, item);
        return;
    case os::WM_KEYDOWN:
        os::TranslateMessage(&msg); // the letters of the items come as characters
        KeyDown(static_cast<os::WORD>(msg.wParam));
        // The key that ended the menu (Escape, Enter) is the menu's: its character must not reach
        // the window below as a key of its own.
        if (FDone) {
            os::MSG character;
            os::PeekMessage(&character, msg.hwnd, os::WM_CHAR, os::WM_CHAR, os::PM_REMOVE);
        }
        return;
    case os::WM_CHAR:
        Character(static_cast<char16_t>(msg.wParam));
        return;
    case os::WM_SYSKEYDOWN:
        Finish();
        return;
    case os::WM_KEYUP:
    case os::WM_SYSKEYUP:
    case os::WM_SYSCHAR:
    case os::WM_MBUTTONUP:
    case os::WM_LBUTTONDBLCLK:
    case os::WM_RBUTTONDBLCLK:
    case os::WM_MOUSEWHEEL:
        return;
    default:
        // All other messages, such as painting and timers, are dispatched as usual.
        os::TranslateMessage(&msg);
        os::DispatchMessage(&msg);
    }
}

// Keys act on the deepest open level.
void TPopupMenuTracker::KeyDown(os::WORD key) {
    const size_t deepest = FLevels.size() - 1;
    TPopupMenuLevel& level = *FLevels[deepest];
    switch (key) {
    case os::VK_UP:
        SetHot(deepest, NextSelectable(level, level.Hot, -1));
        break;
    case os::VK_DOWN:
        SetHot(deepest, NextSelectable(level, level.Hot, 1));
        break;
    case os::VK_RIGHT:
        OpenSubmenu(deepest);
        break;
    case os::VK_LEFT:
        // Left and Escape close one submenu. Left never closes the first level, while Escape there
        // ends the menu.
        if (deepest > 0)
            CloseLevel();
        break;
    case os::VK_ESCAPE:
        if (deepest > 0)
            CloseLevel();
        else
            Finish();
        break;
    case os::VK_RETURN:
        if (level.Hot >= 0)
            Choose(deepest, level.Hot);
        break;
    case os::VK_MENU:
    case os::VK_F10:
        Finish();
        break;
    default:
        break;
    }
}

// ---- The popup window ----------------------------------------------------------------------------------

namespace {

// Pixel sizes: the frame around each level, the space kept for the check or image on the left and
// the arrow on the right, and the height of a separator row.
constexpr const char* kMenuWindowClass = "TPopupMenuWindow";
constexpr int kFrame = 3;
constexpr int kCheckArea = 18;
constexpr int kArrowArea = 18;
constexpr int kSeparatorHeight = 9;

// One open level of the menu: a window listing the visible sub-items of an item.
struct TMenuLevel : TPopupMenuLevel {
    // Parent is the item whose children this level lists. MenuItems runs parallel to Items, so
    // index i of both refers to one entry.
    TMenuItem* Parent = nullptr;
    std::vector<TMenuItem*> MenuItems;
};

// Lets the window procedure find the level it paints. Entries are added in LevelCreated and erased
// in LevelClosing.
std::map<os::HWND, TMenuLevel*>& MenuWindows() {
    static std::map<os::HWND, TMenuLevel*> windows;
    return windows;
}

os::HFONT MenuFont() { return Screen().GetMenuFont()->GetHandle(); }

// Fills the window in the menu colour and draws a raised edge. Each entry is then drawn in its
// rectangle from level.Items.
void PaintLevel(os::HDC dc, const TMenuLevel& level, TCustomImageList* images) {
    TRect client = Rect(0, 0, RectWidth(level.Bounds), RectHeight(level.Bounds));
    os::FillRect(dc, &client, os::GetSysColorBrush(os::COLOR_MENU));
    os::RECT frame = client;
    os::DrawEdge(dc, &frame, os::EDGE_RAISED, os::BF_RECT);
    os::SelectObject(dc, MenuFont());
    os::SetBkMode(dc, os::TRANSPARENT);
    for (size_t i = 0; i < level.MenuItems.size(); ++i) {
        TMenuItem* item = level.MenuItems[i];
        const TRect r = level.Items[i];
        if (item->IsLine()) {
            // A separator is an etched line across the middle of its row.
            os::RECT line = Rect(r.left + 1, r.top + RectHeight(r) / 2 - 1, r.right - 1, r.top + RectHeight(r) / 2 + 1);
            os::DrawEdge(dc, &line, os::EDGE_ETCHED, os::BF_TOP);
            continue;
        }
        const bool hot = static_cast<int>(i) == level.Hot;
        if (hot)
            os::FillRect(dc, &r, os::GetSysColorBrush(os::COLOR_HIGHLIGHT));
        const os::COLORREF textColor =
            !item->GetEnabled() ? os::GetSysColor(os::COLOR_GRAYTEXT)
                                : os::GetSysColor(hot ? os::COLOR_HIGHLIGHTTEXT : os::COLOR_MENUTEXT);
        // The check mark or radio bullet, or the item's image.
        const int midY = r.top + RectHeight(r) / 2;
        os::HPEN pen = os::CreatePen(os::PS_SOLID, 1, textColor);
        os::HBRUSH brush = os::CreateSolidBrush(textColor);
        os::HGDIOBJ oldPen = os::SelectObject(dc, pen);
        os::HGDIOBJ oldBrush = os::SelectObject(dc, brush);
        // A checked radio item gets a bullet and a checked item a tick. The image is drawn only
        // for unchecked items.
        if (item->GetChecked() && item->GetRadioItem()) {
            os::Ellipse(dc, r.left + 6, midY - 3, r.left + 12, midY + 3);
        } else if (item->GetChecked()) {
            // The same two-segment tick is drawn three times, one pixel lower each time, giving a
            // stroke three pixels thick.
            for (int d = 0; d < 3; ++d) {
                os::MoveToEx(dc, r.left + 5, midY - 1 + d, nullptr);
                os::LineTo(dc, r.left + 7, midY + 1 + d);
                os::LineTo(dc, r.left + 12, midY - 4 + d);
            }
        } else if (images && item->GetImageIndex() >= 0) {
            TCanvas canvas;
            canvas.SetHandle(dc);
            images->Draw(&canvas, r.left + 1, midY - images->GetHeight() / 2, item->GetImageIndex(), item->GetEnabled());
            canvas.SetHandle(nullptr);
        }
        // Items with children get a filled triangle in the arrow area.
        if (item->GetCount() > 0) {
            const os::POINT arrow[] = {{r.right - 11, midY - 4}, {r.right - 7, midY}, {r.right - 11, midY + 4}};
            os::Polygon(dc, arrow, 3);
        }
        os::SelectObject(dc, oldPen);
        os::SelectObject(dc, oldBrush);
        os::DeleteObject(pen);
        os::DeleteObject(brush);
        os::SetTextColor(dc, textColor);
        // The caption is drawn left-aligned and the shortcut right-aligned in one rectangle that
        // excludes the check and arrow areas.
        os::RECT text = Rect(r.left + kCheckArea, r.top, r.right - kArrowArea, r.bottom);
        const std::string caption = item->GetCaption();
        os::DrawTextA(dc, caption.c_str(), -1, &text, os::DT_SINGLELINE | os::DT_VCENTER | os::DT_LEFT);
        const std::string shortCut = ShortCutToText(item->GetShortCut());
        if (!shortCut.empty())
            os::DrawTextA(dc, shortCut.c_str(), -1, &text, os::DT_SINGLELINE | os::DT_VCENTER | os::DT_RIGHT);
    }
}

os::LRESULT MenuWindowProc(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
    switch (msg) {
    // Returning 1 skips erasing, because PaintLevel fills the whole client area.
    case os::WM_ERASEBKGND:
        return 1;
    // Clicks do not activate the menu window, so focus stays in the application.
    case os::WM_MOUSEACTIVATE:
        return os::MA_NOACTIVATE;
    case os::WM_PAINT: {
        os::PAINTSTRUCT paint;
        os::HDC dc = os::BeginPaint(window, &paint);
        const auto it = MenuWindows().find(window);
        if (it != MenuWindows().end()) {
            // The image list pointer was stored in the window's user data by LevelCreated.
            auto* images = reinterpret_cast<TCustomImageList*>(os::GetWindowLongPtr(window, os::GWLP_USERDATA));
            PaintLevel(dc, *it->second, images);
        }
        os::EndPaint(window, &paint);
        return 0;
    }
    default:
        return os::DefWindowProc(window, msg, wParam, lParam);
    }
}

// Runs a popup menu of the toolkit's items; an item's accelerator letter chooses it when no other
// item of the level has the same one.
class TMenuTracker : public TPopupMenuTracker {
public:
    explicit TMenuTracker(TPopupMenu* menu) : TPopupMenuTracker(kFrame), FMenu(menu) {}
    // Closes any levels still open, so no menu windows outlive the tracker.
    ~TMenuTracker() override { CloseAllLevels(); }

    // The chosen item, nullptr when cancelled.
    TMenuItem* RunMenu(int x, int y) { return Run(x, y) ? FChosen : nullptr; }

protected:
    bool OpenFirstLevel(int x, int y) override { return OpenLevel(FMenu->GetItems(), x, y, FMenu->GetAlignment()); }

    // A disabled item or an item without children opens nothing. Submenus always open to the right
    // of the point.
    bool OpenSubLevel(size_t levelIndex, int item, int x, int y) override {
        TMenuItem* parent = LevelAt(levelIndex).MenuItems[static_cast<size_t>(item)];
        if (parent->GetCount() == 0 || !parent->GetEnabled())
            return false;
        return OpenLevel(parent, x, y, TPopupAlignment::paLeft);
    }

    // Choosing an item with children opens its submenu instead of ending. A disabled item is
    // ignored. Otherwise the item is recorded and the loop ends.
    void Choose(size_t levelIndex, int item) override {
        TMenuItem* chosen = LevelAt(levelIndex).MenuItems[static_cast<size_t>(item)];
        if (chosen->GetCount() > 0) {
            OpenSubmenu(levelIndex);
            return;
        }
        if (!chosen->GetEnabled())
            return;
        FChosen = chosen;
        Finish();
    }

    // Finds the items of the deepest level whose caption has this accelerator. The first becomes
    // hot, and it is chosen only if it is the only match. Example: with "&Save" and "&Select",
    // pressing S makes Save hot and chooses nothing.
    void Character(char16_t key) override {
        const size_t deepest = Levels().size() - 1;
        TMenuLevel& level = LevelAt(deepest);
        int found = -1;
        int count = 0;
        for (size_t i = 0; i < level.MenuItems.size(); ++i)
            if (!level.MenuItems[i]->IsLine() && IsAccel(key, level.MenuItems[i]->GetCaption())) {
                if (found < 0)
                    found = static_cast<int>(i);
                ++count;
            }
        if (found < 0)
            return;
        SetHot(deepest, found);
        if (count == 1)
            Choose(deepest, found);
    }

    // Separators are never hot, so keyboard stepping and hit tests skip them.
    bool CanBeHot(const TPopupMenuLevel& level, int item) const override {
        return !static_cast<const TMenuLevel&>(level).MenuItems[static_cast<size_t>(item)]->IsLine();
    }

    // Stores the image list for painting and records the window in MenuWindows before the window
    // first paints.
    void LevelCreated(TPopupMenuLevel& level) override {
        os::SetWindowLongPtr(level.Window, os::GWLP_USERDATA, reinterpret_cast<os::LONG_PTR>(FMenu->GetImages()));
        MenuWindows()[level.Window] = &static_cast<TMenuLevel&>(level);
    }

    void LevelClosing(TPopupMenuLevel& level) override { MenuWindows().erase(level.Window); }

private:
    TMenuLevel& LevelAt(size_t index) const { return static_cast<TMenuLevel&>(*Levels()[index]); }

    // Only visible children are listed. If none are visible, no window is made and the result is
    // false.
    bool OpenLevel(TMenuItem* parent, int x, int y, TPopupAlignment alignment) {
        auto level = std::make_unique<TMenuLevel>();
        level->Parent = parent;
        for (int i = 0; i < parent->GetCount(); ++i)
            if (parent->GetItem(i)->GetVisible())
                level->MenuItems.push_back(parent->GetItem(i));
        if (level->MenuItems.empty())
            return false;
        // Measure the items with the menu font.
        os::HDC dc = os::CreateCompatibleDC(nullptr);
        os::SelectObject(dc, MenuFont());
        os::TEXTMETRICW metrics;
        os::GetTextMetricsW(dc, &metrics);
        // Rows are at least 18 pixels, or the font height plus 6.
        const int itemHeight = std::max<int>(metrics.tmHeight + 6, 18);
        int width = 0;
        for (TMenuItem* item : level->MenuItems) {
            os::RECT text{0, 0, 0, 0};
            const std::string caption = item->GetCaption();
            os::DrawTextA(dc, caption.c_str(), -1, &text, os::DT_SINGLELINE | os::DT_CALCRECT);
            int w = RectWidth(text);
            const std::string shortCut = ShortCutToText(item->GetShortCut());
            if (!shortCut.empty()) {
                os::RECT sc{0, 0, 0, 0};
                os::DrawTextA(dc, shortCut.c_str(), -1, &sc, os::DT_SINGLELINE | os::DT_CALCRECT);
                // A shortcut adds its width plus a 24-pixel gap. Example: a 60-pixel caption with
                // a 40-pixel shortcut is 124 wide; adding the 36 for check and arrow gives 160,
                // and the window is 166.
                w += RectWidth(sc) + 24;
            }
            width = std::max(width, w);
        }
        os::DeleteDC(dc);
        // Rows are stacked from the top frame with this common width. The window adds the frame on
        // every side.
        width += kCheckArea + kArrowArea;
        int top = kFrame;
        for (TMenuItem* item : level->MenuItems) {
            const int h = item->IsLine() ? kSeparatorHeight : itemHeight;
            level->Items.push_back(Rect(kFrame, top, kFrame + width, top + h));
            top += h;
        }
        const int windowWidth = width + 2 * kFrame;
        const int windowHeight = top + kFrame;
        // paRight places the menu to the left of the point, ending at it; paCenter centres it on
        // the point; paLeft starts it at the point.
        if (alignment == TPopupAlignment::paRight)
            x -= windowWidth;
        else if (alignment == TPopupAlignment::paCenter)
            x -= windowWidth / 2;
        AddLevel(std::move(level), x, y, windowWidth, windowHeight,
                 TPopupMenuWindowClass{kMenuWindowClass, &MenuWindowProc, true, false});
        return true;
    }

    TPopupMenu* FMenu;
    TMenuItem* FChosen = nullptr;
};

} // namespace

// ---- TPopupMenu -------------------------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {
    // A hidden window receives WM_COMMAND with an index into FPendingClicks. The click then runs
    // later from the message queue, after Popup and the tracking loop have finished.
    FCommandWindow = os::AllocateHWnd([this](os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
        if (msg == os::WM_COMMAND) {
            const size_t index = static_cast<size_t>(wParam);
            if (index < FPendingClicks.size()) {
                TMenuItem* item = FPendingClicks[index];
                // The slot is cleared before the click so it runs once. Slots are never removed,
                // so indices already posted stay valid. Slots cleared by Notification are skipped.
                FPendingClicks[index] = nullptr;
                if (item)
                    RunHandlingExceptions(item, [item] { item->Click(); });
            }
            return os::LRESULT{0};
        }
        return os::DefWindowProc(window, msg, wParam, lParam);
    });
}

TPopupMenu::~TPopupMenu() { os::DeallocateHWnd(FCommandWindow); }

// Returns the window of the first level, whose Parent is this menu's root item, found in the
// shared map. It is nullptr when no such level is open.
os::HWND TPopupMenu::GetMenuWindow() const {
    for (const auto& [window, level] : MenuWindows())
        if (level->Parent == GetItems())
            return window;
    return nullptr;
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
    TMenu::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    // A pending item being freed has its slot cleared, so its posted click is skipped.
    for (TMenuItem*& pending : FPendingClicks)
        if (static_cast<TComponent*>(pending) == component)
            pending = nullptr;
}

void TPopupMenu::DoPopup(TObject* sender) {
    if (OnPopup)
        OnPopup(sender);
}

void TPopupMenu::DoClose() {
    if (OnClose)
        OnClose(this);
}

// OnPopup runs before any window opens, and OnClose runs after the windows are gone but before the
// chosen item's click is posted.
void TPopupMenu::Popup(int x, int y) {
    DoPopup(this);
    // Items freed while the menu was shown must not be clicked later.
    TMenuItem* chosen = nullptr;
    {
        // The tracker is scoped so its destructor closes every level before OnClose.
        TMenuTracker tracker(this);
        chosen = tracker.RunMenu(x, y);
    }
    DoClose();
    if (!chosen)
        return;
    // FreeNotification lets Notification clear the slot if the item is freed before the posted
    // message arrives.
    chosen->FreeNotification(this);
    FPendingClicks.push_back(chosen);
    os::PostMessage(FCommandWindow, os::WM_COMMAND, FPendingClicks.size() - 1, 0);
}

} // namespace vcl
