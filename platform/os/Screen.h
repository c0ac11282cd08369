// The virtual screen: one or more monitors side by side, the system metrics and parameters the
// windows and controls read, and the picture every visible window paints into. A context starts
// with one 1024 x 768 monitor whose work area leaves 40 pixels for a task bar at the bottom; tests
// set other monitors and metrics and take screenshots of the screen or of one window.
#pragma once

#include "os/gdi/Gdi.h"
#include "os/gdi/GdiPng.h"
#include "os/gdi/Surface.h"

#include <memory>
#include <string>
#include <vector>

namespace os {

// ---- Monitors ---------------------------------------------------------------------------------

constexpr DWORD MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1, MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
constexpr int CCHDEVICENAME = 32;

struct MONITORINFO {
    DWORD cbSize = sizeof(MONITORINFO);
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags = 0;
};
static_assert(sizeof(MONITORINFO) == 40);

struct MONITORINFOEX : MONITORINFO {
    MONITORINFOEX() { cbSize = sizeof(MONITORINFOEX); }
    char szDevice[CCHDEVICENAME] = {};
};

HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
// The monitor with the largest part of the window (its nearest for a window off every monitor).
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
// Fills a MONITORINFO or, when cbSize says so, a MONITORINFOEX ("\\.\DISPLAY1", ...).
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
using MONITORENUMPROC = BOOL (*)(HMONITOR, HDC, RECT*, LPARAM);
// Every monitor (that meets `clip`, screen coordinates, when given) in order; the hdc is unused.
BOOL EnumDisplayMonitors(HDC hdc, const RECT* clip, MONITORENUMPROC proc, LPARAM param);

// ---- System metrics ---------------------------------------------------------------------------

constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
              SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CXFIXEDFRAME = 7, SM_CYDLGFRAME = 8,
              SM_CYFIXEDFRAME = 8, SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12,
              SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17,
              SM_CYVSCROLL = 20, SM_CXHSCROLL = 21, SM_SWAPBUTTON = 23, SM_CXMIN = 28, SM_CYMIN = 29,
              SM_CXSIZE = 30, SM_CYSIZE = 31, SM_CXFRAME = 32, SM_CXSIZEFRAME = 32, SM_CYFRAME = 33,
              SM_CYSIZEFRAME = 33, SM_CXMINTRACK = 34, SM_CYMINTRACK = 35, SM_CXDOUBLECLK = 36,
              SM_CYDOUBLECLK = 37, SM_CXICONSPACING = 38, SM_CYICONSPACING = 39, SM_CXEDGE = 45,
              SM_CYEDGE = 46, SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CYSMCAPTION = 51, SM_CXSMSIZE = 52,
              SM_CYSMSIZE = 53, SM_CXMENUSIZE = 54, SM_CYMENUSIZE = 55, SM_CXMINIMIZED = 57,
              SM_CYMINIMIZED = 58, SM_CXMAXTRACK = 59, SM_CYMAXTRACK = 60, SM_CXMAXIMIZED = 61,
              SM_CYMAXIMIZED = 62, SM_CXDRAG = 68, SM_CYDRAG = 69, SM_CXMENUCHECK = 71, SM_CYMENUCHECK = 72,
              SM_MOUSEWHEELPRESENT = 75, SM_XVIRTUALSCREEN = 76, SM_YVIRTUALSCREEN = 77,
              SM_CXVIRTUALSCREEN = 78, SM_CYVIRTUALSCREEN = 79, SM_CMONITORS = 80, SM_CXFOCUSBORDER = 83,
              SM_CYFOCUSBORDER = 84, SM_CMETRICS = 97;
constexpr int SM_MOUSEPRESENT = 19, SM_CMOUSEBUTTONS = 43;

// The metric of the current context; the screen and monitor metrics follow the monitors, the
// frame and caption sizes the non-client metrics; 0 for an unknown index.
int GetSystemMetrics(int index);

// ---- System parameters ------------------------------------------------------------------------

struct NONCLIENTMETRICSW {
    UINT cbSize = sizeof(NONCLIENTMETRICSW);
    int iBorderWidth = 0;
    int iScrollWidth = 0;
    int iScrollHeight = 0;
    int iCaptionWidth = 0;
    int iCaptionHeight = 0;
    LOGFONTW lfCaptionFont;
    int iSmCaptionWidth = 0;
    int iSmCaptionHeight = 0;
    LOGFONTW lfSmCaptionFont;
    int iMenuWidth = 0;
    int iMenuHeight = 0;
    LOGFONTW lfMenuFont;
    LOGFONTW lfStatusFont;
    LOGFONTW lfMessageFont;
};
using NONCLIENTMETRICS = NONCLIENTMETRICSW;

constexpr UINT SPI_GETBORDER = 0x0005, SPI_GETKEYBOARDSPEED = 0x000A, SPI_GETICONTITLELOGFONT = 0x001F,
               SPI_GETKEYBOARDDELAY = 0x0016, SPI_GETDRAGFULLWINDOWS = 0x0026,
               SPI_GETNONCLIENTMETRICS = 0x0029, SPI_SETNONCLIENTMETRICS = 0x002A, SPI_GETWORKAREA = 0x0030,
               SPI_GETHIGHCONTRAST = 0x0042, SPI_GETFONTSMOOTHING = 0x004A, SPI_GETMOUSEHOVERWIDTH = 0x0062,
               SPI_GETMOUSEHOVERHEIGHT = 0x0064, SPI_GETMOUSEHOVERTIME = 0x0066,
               SPI_GETWHEELSCROLLLINES = 0x0068, SPI_GETMENUSHOWDELAY = 0x006A,
               SPI_GETKEYBOARDCUES = 0x100A, SPI_GETCOMBOBOXANIMATION = 0x1004,
               SPI_GETLISTBOXSMOOTHSCROLLING = 0x1006, SPI_GETGRADIENTCAPTIONS = 0x1008,
               SPI_GETHOTTRACKING = 0x100E, SPI_GETMENUFADE = 0x1012, SPI_GETSELECTIONFADE = 0x1014,
               SPI_GETTOOLTIPANIMATION = 0x1016, SPI_GETTOOLTIPFADE = 0x1018, SPI_GETCURSORSHADOW = 0x101A,
               SPI_GETFLATMENU = 0x1022, SPI_GETDROPSHADOW = 0x1024, SPI_GETCARETWIDTH = 0x2006,
               SPI_GETFOCUSBORDERWIDTH = 0x200E, SPI_GETFOCUSBORDERHEIGHT = 0x2010;

// Reads a system parameter into `value` (an int, BOOL, UINT, RECT, LOGFONTW or NONCLIENTMETRICSW
// as the parameter has it); SPI_SETNONCLIENTMETRICS sets the non-client metrics. FALSE with
// ERROR_INVALID_PARAMETER for a parameter not known here.
BOOL SystemParametersInfoW(UINT action, UINT param, void* value, UINT winIni);
inline BOOL SystemParametersInfo(UINT action, UINT param, void* value, UINT winIni) {
    return SystemParametersInfoW(action, param, value, winIni);
}

} // namespace os

namespace os::screen {

// ---- Setting up the screen (tests, the host) -------------------------------------------------

struct TMonitor {
    RECT Bounds;   // screen coordinates
    RECT WorkArea; // within Bounds
};

// Replaces the monitors; the first is the primary one and should have its top-left corner at
// (0, 0). Every window is painted anew. False for an empty list.
bool SetMonitors(const std::vector<TMonitor>& monitors);
std::vector<TMonitor> GetMonitors();
// The bounding rectangle of all monitors.
RECT VirtualScreen();

// Overrides one system metric (SetSystemMetric(index, -1) removes the override).
void SetSystemMetric(int index, int value);
// The non-client metrics every context starts with: 1-pixel border, 17-pixel scroll bars, an
// 18-pixel caption (15 for tool windows) and Tahoma 8 point fonts, the caption font bold.
NONCLIENTMETRICSW DefaultNonClientMetrics();

// ---- Screenshots --------------------------------------------------------------------------------

// A copy of the whole virtual screen (the pixel at (0, 0) is the virtual screen's top-left).
std::shared_ptr<gdi::TSurface> CaptureScreen();
// One pixel of what the screen shows, in screen coordinates, without copying the screen; the
// pixel's raw value, as the screen's surface holds it; 0 outside the virtual screen.
uint32_t ScreenPixelAt(int x, int y);
// A copy of what the screen shows of the window (clientOnly: of its client area), in the window's
// own coordinates; null for an invalid window. Parts outside every monitor are black.
std::shared_ptr<gdi::TSurface> CaptureWindow(HWND window, bool clientOnly = false);
bool WriteScreenPng(const std::string& path, std::string* error);
bool WriteWindowPng(HWND window, const std::string& path, std::string* error);

// Counts the changes of the screen's pixels as far as the windows know them (painting, moving,
// showing, screen device contexts released): a presenter compares it to find out whether to look.
unsigned long long ScreenGeneration();

} // namespace os::screen
