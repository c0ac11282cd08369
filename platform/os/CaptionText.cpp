// The window text in a caption bar: the caption font of the non-client metrics, in the caption
// text colour of the window's state, cut with an ellipsis when it does not fit.
#include "os/Context_Internal.h"
#include "os/Screen.h"
#include "os/text/Text.h"

namespace os {

void DrawCaptionText(HWND window, HDC hdc, const RECT& rect, bool active, bool tool) {
    std::string text;
    NONCLIENTMETRICSW metrics;
    {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        const TWindowRecord* record = FindRecord(windows, window);
        if (!record || record->Text.empty())
            return;
        text = record->Text;
        EnsureScreen(windows);
        metrics = windows.Screen.NonClient;
    }
    HFONT font = CreateFontIndirectW(tool ? &metrics.lfSmCaptionFont : &metrics.lfCaptionFont);
    const int saved = SaveDC(hdc);
    SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT box = rect;
    DrawTextA(hdc, text.c_str(), -1, &box, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    RestoreDC(hdc, saved);
    DeleteObject(font);
}

} // namespace os
