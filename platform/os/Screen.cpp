// The virtual screen: its monitors, the system metrics and parameters, the surface all windows
// paint into, and screenshots of it.
#include "os/Screen.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"
#include "os/Painting.h"
#include "os/Windowing.h"
#include "os/gdi/GdiObjects.h"

#include <algorithm>
#include <cstring>

namespace os {

namespace {

constexpr uintptr_t kMonitorTag = 0x4D00;

LOGFONTW UiFont(LONG weight) {
    LOGFONTW font;
    font.lfHeight = -11;
    font.lfWeight = weight;
    font.lfCharSet = 1; // DEFAULT_CHARSET
    const char16_t face[] = u"Tahoma";
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return font;
}

RECT Bounding(const std::vector<screen::TMonitor>& monitors) {
    RECT r = monitors.front().Bounds;
    for (const screen::TMonitor& m : monitors) {
        r.left = std::min(r.left, m.Bounds.left);
        r.top = std::min(r.top, m.Bounds.top);
        r.right = std::max(r.right, m.Bounds.right);
        r.bottom = std::max(r.bottom, m.Bounds.bottom);
    }
    return r;
}

// Makes the surface for the monitors and paints the desktop over it (lock held).
void RebuildSurface(TWindowState& windows) {
    TScreenState& screen = windows.Screen;
    screen.Virtual = Bounding(screen.Monitors);
    screen.Surface = gdi::TSurface::Create(std::max<LONG>(screen.Virtual.right - screen.Virtual.left, 1),
                                          std::max<LONG>(screen.Virtual.bottom - screen.Virtual.top, 1),
                                          gdi::EPixelFormat::Bgra32);
    ScreenChanged(windows);
    PaintDesktopLocked(windows, MonitorArea(screen));
}

int MonitorIndex(HMONITOR monitor) {
    const auto value = reinterpret_cast<uintptr_t>(monitor);
    return value > kMonitorTag ? static_cast<int>(value - kMonitorTag - 1) : -1;
}

HMONITOR MonitorHandle(size_t index) { return reinterpret_cast<HMONITOR>(kMonitorTag + index + 1); }

// Squared distance from a point to a rectangle (0 inside).
long long Distance(const RECT& r, POINT p) {
    const long long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
    const long long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

long long Overlap(const RECT& a, const RECT& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The monitor for a rectangle: the largest overlap, else the nearest (lock held).
int MonitorForRect(const TScreenState& screen, const RECT& rect, DWORD flags) {
    int best = -1;
    long long bestOverlap = 0;
    for (size_t i = 0; i < screen.Monitors.size(); ++i) {
        const long long overlap = Overlap(screen.Monitors[i].Bounds, rect);
        if (overlap > bestOverlap) {
            best = static_cast<int>(i);
            bestOverlap = overlap;
        }
    }
    if (best >= 0)
        return best;
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return 0;
    if (flags != MONITOR_DEFAULTTONEAREST)
        return -1;
    const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    long long bestDistance = -1;
    for (size_t i = 0; i < screen.Monitors.size(); ++i) {
        const long long d = Distance(screen.Monitors[i].Bounds, centre);
        if (bestDistance < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

std::map<UINT, int>& IntegerParameters() {
    struct TParameters {
        std::map<UINT, int> Values;
    };
    return CurrentContext().Extension<TParameters>().Values;
}

int IntegerParameter(UINT action) {
    static const std::map<UINT, int> kDefaults = {
        {SPI_GETBORDER, 1},           {SPI_GETKEYBOARDSPEED, 31},       {SPI_GETKEYBOARDDELAY, 1},
        {SPI_GETDRAGFULLWINDOWS, 1},  {SPI_GETFONTSMOOTHING, 1},        {SPI_GETMOUSEHOVERWIDTH, 4},
        {SPI_GETMOUSEHOVERHEIGHT, 4}, {SPI_GETMOUSEHOVERTIME, 400},     {SPI_GETWHEELSCROLLLINES, 3},
        {SPI_GETMENUSHOWDELAY, 400},  {SPI_GETKEYBOARDCUES, 0},         {SPI_GETCOMBOBOXANIMATION, 0},
        {SPI_GETLISTBOXSMOOTHSCROLLING, 0}, {SPI_GETGRADIENTCAPTIONS, 1}, {SPI_GETHOTTRACKING, 1},
        {SPI_GETMENUFADE, 0},         {SPI_GETSELECTIONFADE, 0},        {SPI_GETTOOLTIPANIMATION, 0},
        {SPI_GETTOOLTIPFADE, 0},      {SPI_GETCURSORSHADOW, 0},         {SPI_GETFLATMENU, 0},
        {SPI_GETDROPSHADOW, 0},       {SPI_GETCARETWIDTH, 1},           {SPI_GETFOCUSBORDERWIDTH, 1},
        {SPI_GETFOCUSBORDERHEIGHT, 1},
    };
    const auto& overrides = IntegerParameters();
    if (auto it = overrides.find(action); it != overrides.end())
        return it->second;
    if (auto it = kDefaults.find(action); it != kDefaults.end())
        return it->second;
    return -1;
}

} // namespace

// ---- Internal --------------------------------------------------------------------------------------

void EnsureScreen(TWindowState& windows) {
    TScreenState& screen = windows.Screen;
    if (screen.Ready)
        return;
    screen.Ready = true;
    screen.Monitors = {screen::TMonitor{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 728}}};
    screen.NonClient = screen::DefaultNonClientMetrics();
    windows.Input.Pointer = POINT{512, 384};
    RebuildSurface(windows);
}

gdi::TRegion MonitorArea(const TScreenState& screen) {
    gdi::TRegion area;
    for (const screen::TMonitor& m : screen.Monitors)
        area = gdi::TRegion::Combine(area, gdi::TRegion(m.Bounds), RGN_OR);
    return area;
}

RECT WorkAreaNearest(TWindowState& windows, const RECT& rect) {
    EnsureScreen(windows);
    const int index = MonitorForRect(windows.Screen, rect, MONITOR_DEFAULTTONEAREST);
    return windows.Screen.Monitors[static_cast<size_t>(std::max(index, 0))].WorkArea;
}

int MetricLocked(TWindowState& windows, int index) {
    EnsureScreen(windows);
    const TScreenState& screen = windows.Screen;
    if (auto it = screen.MetricOverrides.find(index); it != screen.MetricOverrides.end())
        return it->second;
    const NONCLIENTMETRICSW& nc = screen.NonClient;
    const RECT primary = screen.Monitors.front().Bounds;
    const RECT work = screen.Monitors.front().WorkArea;
    const int frame = nc.iBorderWidth + 3;
    switch (index) {
    case SM_CXSCREEN: return primary.right - primary.left;
    case SM_CYSCREEN: return primary.bottom - primary.top;
    case SM_CXVSCROLL:
    case SM_CYVSCROLL:
    case SM_CYVTHUMB: return nc.iScrollWidth;
    case SM_CYHSCROLL:
    case SM_CXHSCROLL:
    case SM_CXHTHUMB: return nc.iScrollHeight;
    case SM_CYCAPTION: return nc.iCaptionHeight + 1;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return frame;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return nc.iMenuHeight + 1;
    case SM_CXFULLSCREEN: return work.right - work.left;
    case SM_CYFULLSCREEN: return work.bottom - work.top - (nc.iCaptionHeight + 1);
    case SM_SWAPBUTTON: return 0;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXSIZE: return nc.iCaptionWidth;
    case SM_CYSIZE: return nc.iCaptionHeight;
    case SM_CXSMSIZE: return nc.iSmCaptionWidth;
    case SM_CYSMSIZE: return nc.iSmCaptionHeight;
    case SM_CYSMCAPTION: return nc.iSmCaptionHeight + 1;
    case SM_CXMENUSIZE: return nc.iMenuWidth;
    case SM_CYMENUSIZE: return nc.iMenuHeight;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return nc.iCaptionHeight + 6;
    case SM_CXMAXTRACK: return screen.Virtual.right - screen.Virtual.left + 2 * frame;
    case SM_CYMAXTRACK: return screen.Virtual.bottom - screen.Virtual.top + 2 * frame;
    case SM_CXMAXIMIZED: return work.right - work.left + 2 * frame;
    case SM_CYMAXIMIZED: return work.bottom - work.top + 2 * frame;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_XVIRTUALSCREEN: return screen.Virtual.left;
    case SM_YVIRTUALSCREEN: return screen.Virtual.top;
    case SM_CXVIRTUALSCREEN: return screen.Virtual.right - screen.Virtual.left;
    case SM_CYVIRTUALSCREEN: return screen.Virtual.bottom - screen.Virtual.top;
    case SM_CMONITORS: return static_cast<int>(screen.Monitors.size());
    default: return 0;
    }
}

// ---- Monitors --------------------------------------------------------------------------------------

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    const RECT r{point.x, point.y, point.x + 1, point.y + 1};
    return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect)
        return nullptr;
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    EnsureScreen(windows);
    const int index = MonitorForRect(windows.Screen, *rect, flags);
    return index < 0 ? nullptr : MonitorHandle(static_cast<size_t>(index));
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    RECT r;
    if (!GetWindowRect(window, &r))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (r.right <= r.left)
        r.right = r.left + 1;
    if (r.bottom <= r.top)
        r.bottom = r.top + 1;
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
    if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEX))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    EnsureScreen(windows);
    const int index = MonitorIndex(monitor);
    if (index < 0 || static_cast<size_t>(index) >= windows.Screen.Monitors.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const screen::TMonitor& m = windows.Screen.Monitors[static_cast<size_t>(index)];
    info->rcMonitor = m.Bounds;
    info->rcWork = m.WorkArea;
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize == sizeof(MONITORINFOEX)) {
        const std::string name = "\\\\.\\DISPLAY" + std::to_string(index + 1);
        auto* ex = static_cast<MONITORINFOEX*>(info);
        std::memset(ex->szDevice, 0, sizeof ex->szDevice);
        std::memcpy(ex->szDevice, name.data(), std::min(name.size(), sizeof ex->szDevice - 1));
    }
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC hdc, const RECT* clip, MONITORENUMPROC proc, LPARAM param) {
    if (!proc)
        return FALSE;
    const std::vector<screen::TMonitor> monitors = screen::GetMonitors();
    for (size_t i = 0; i < monitors.size(); ++i) {
        RECT r = monitors[i].Bounds;
        if (clip && !IntersectRect(&r, &r, clip))
            continue;
        if (!proc(MonitorHandle(i), hdc, &r, param))
            break;
    }
    return TRUE;
}

int GetSystemMetrics(int index) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    return MetricLocked(windows, index);
}

BOOL SystemParametersInfoW(UINT action, UINT, void* value, UINT) {
    TWindowState& windows = Ctx().Windows;
    if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::unique_lock lock(windows.Lock);
    EnsureScreen(windows);
    TScreenState& screen = windows.Screen;
    switch (action) {
    case SPI_GETNONCLIENTMETRICS: {
        auto* metrics = static_cast<NONCLIENTMETRICSW*>(value);
        if (metrics->cbSize != sizeof(NONCLIENTMETRICSW))
            break;
        *metrics = screen.NonClient;
        return TRUE;
    }
    case SPI_SETNONCLIENTMETRICS: {
        const auto* metrics = static_cast<const NONCLIENTMETRICSW*>(value);
        if (metrics->cbSize != sizeof(NONCLIENTMETRICSW))
            break;
        screen.NonClient = *metrics;
        lock.unlock();
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return TRUE;
    }
    case SPI_GETWORKAREA: *static_cast<RECT*>(value) = screen.Monitors.front().WorkArea; return TRUE;
    case SPI_GETICONTITLELOGFONT: *static_cast<LOGFONTW*>(value) = UiFont(400); return TRUE;
    default: {
        lock.unlock();
        const int v = IntegerParameter(action);
        if (v < 0)
            break;
        // Boolean and counting parameters alike are read as a 32-bit value.
        *static_cast<int32_t*>(value) = v;
        return TRUE;
    }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace os

namespace os::screen {

bool SetMonitors(const std::vector<TMonitor>& monitors) {
    if (monitors.empty())
        return false;
    TWindowState& windows = Ctx().Windows;
    {
        std::lock_guard lock(windows.Lock);
        EnsureScreen(windows);
        windows.Screen.Monitors = monitors;
        RebuildSurface(windows);
        windows.SavedBits.reset();
        RebindWindowDCs(windows);
    }
    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASENOW);
    return true;
}

std::vector<TMonitor> GetMonitors() {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    EnsureScreen(windows);
    return windows.Screen.Monitors;
}

RECT VirtualScreen() {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    EnsureScreen(windows);
    return windows.Screen.Virtual;
}

void SetSystemMetric(int index, int value) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    if (value < 0)
        windows.Screen.MetricOverrides.erase(index);
    else
        windows.Screen.MetricOverrides[index] = value;
}

NONCLIENTMETRICSW DefaultNonClientMetrics() {
    NONCLIENTMETRICSW nc;
    nc.iBorderWidth = 1;
    nc.iScrollWidth = 17;
    nc.iScrollHeight = 17;
    nc.iCaptionWidth = 18;
    nc.iCaptionHeight = 18;
    nc.lfCaptionFont = UiFont(700);
    nc.iSmCaptionWidth = 15;
    nc.iSmCaptionHeight = 15;
    nc.lfSmCaptionFont = UiFont(700);
    nc.iMenuWidth = 18;
    nc.iMenuHeight = 18;
    nc.lfMenuFont = UiFont(400);
    nc.lfStatusFont = UiFont(400);
    nc.lfMessageFont = UiFont(400);
    return nc;
}

std::shared_ptr<gdi::TSurface> CaptureScreen() {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    EnsureScreen(windows);
    return windows.Screen.Surface->Clone();
}

uint32_t ScreenPixelAt(int x, int y) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    EnsureScreen(windows);
    const RECT& v = windows.Screen.Virtual;
    if (x < v.left || x >= v.right || y < v.top || y >= v.bottom)
        return 0;
    return windows.Screen.Surface->Get(x - v.left, y - v.top);
}

std::shared_ptr<gdi::TSurface> CaptureWindow(HWND window, bool clientOnly) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    EnsureScreen(windows);
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record)
        return nullptr;
    const RECT r = clientOnly ? ScreenClientRect(windows, *record) : ScreenWindowRect(windows, *record);
    auto copy = gdi::TSurface::Create(std::max<LONG>(r.right - r.left, 1), std::max<LONG>(r.bottom - r.top, 1),
                                      gdi::EPixelFormat::Bgra32);
    if (!copy)
        return nullptr;
    const gdi::TSurface& source = *windows.Screen.Surface;
    const POINT origin = ToSurface(windows.Screen, POINT{r.left, r.top});
    for (int y = 0; y < copy->Height(); ++y)
        for (int x = 0; x < copy->Width(); ++x) {
            const int sx = origin.x + x, sy = origin.y + y;
            if (sx >= 0 && sy >= 0 && sx < source.Width() && sy < source.Height())
                copy->Set(x, y, source.Get(sx, sy));
        }
    return copy;
}

bool WriteScreenPng(const std::string& path, std::string* error) {
    return gdi::WritePng(*CaptureScreen(), path, gdi::EPngAlpha::Drop, error);
}

bool WriteWindowPng(HWND window, const std::string& path, std::string* error) {
    const auto surface = CaptureWindow(window);
    if (!surface) {
        if (error)
            *error = "no such window";
        return false;
    }
    return gdi::WritePng(*surface, path, gdi::EPngAlpha::Drop, error);
}

unsigned long long ScreenGeneration() {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    return windows.Screen.Generation;
}

} // namespace os::screen
