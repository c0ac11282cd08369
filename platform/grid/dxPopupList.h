// The list a drop-down editor shows below itself: a top-most window that never takes the focus,
// holding the mouse while it is open, so that the editor keeps the keys. A click on an item picks
// it; a click anywhere else closes the list.
#pragma once

#include "vcl/Controls.h"

#include <functional>
#include <string>
#include <vector>

namespace grid {

// The window procedure of the lists' windows.
os::LRESULT PopupListWindowProc(os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam);

// How the list's edge is drawn.
enum class TdxPopupBorder : uint8_t { pbSingle, pbFrame3D, pbFlat };

class TdxPopupList {
public:
    TdxPopupList();
    ~TdxPopupList();
    TdxPopupList(const TdxPopupList&) = delete;
    TdxPopupList& operator=(const TdxPopupList&) = delete;

    std::vector<std::string>& Items() { return FItems; }
    int GetItemIndex() const { return FItemIndex; }
    // Makes the item current and scrolls it into the list (-1: none).
    void SetItemIndex(int index);
    int GetTopIndex() const { return FTopIndex; }
    vcl::TFont* GetFont() const { return FFont.get(); }
    void SetBorder(TdxPopupBorder border) { FBorder = border; }
    int GetItemHeight() const;

    // Shows the list with its top-left corner at the screen point, `rows` items high and `width`
    // wide, and takes the mouse.
    void Show(vcl::TPoint at, int width, int rows);
    // Hides the list and gives the mouse back; nothing while closed.
    void Hide();
    bool GetVisible() const { return FWindow != nullptr; }
    os::HWND GetWindow() const { return FWindow; }
    // The size the list takes for `rows` items and `width` (borders included).
    vcl::TSize MeasureSize(int width, int rows) const;

    // Moves the current item by `delta` (pages are rows), keeping it in range.
    void MoveBy(int delta);

    // Told when the list closes: picked (an item was clicked) or not.
    std::function<void(bool picked)> OnClose;

private:
    friend os::LRESULT PopupListWindowProc(os::HWND, os::UINT, os::WPARAM, os::LPARAM);
    void Paint(os::HDC dc);
    int ItemAt(vcl::TPoint client) const;
    int BorderWidth() const;
    void Close(bool picked);
    os::LRESULT HandleMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam);

    std::vector<std::string> FItems;
    std::unique_ptr<vcl::TFont> FFont;
    os::HWND FWindow = nullptr;
    TdxPopupBorder FBorder = TdxPopupBorder::pbSingle;
    int FItemIndex = -1;
    int FTopIndex = 0;
    int FRows = 0;
    bool FClosing = false;
};

} // namespace grid
