/*
 * Holds the shared state of the self-drawn controls in one function-local TXPState: the palette,
 * the live theme images, a hidden listener window, the print flag and context, and the resource
 * module list. InitXPControls fills the palette and check-box size, creates the listener window
 * and starts the dependent subsystems; FinalizeXPControls undoes these and clears the state. The
 * Started flag turns a repeated call of either into a no-op. On WM_SYSCOLORCHANGE the listener
 * recomputes the palette and reloads every registered theme image, and during WM_PRINT a scope
 * object makes the swappable window-context function hand out the print context.
 */
#include "RTL/COMPONENTS/XP/XPControls.h"

#include "RTL/COMPONENTS/XP/AlphaImage.h"
#include "RTL/COMPONENTS/XP/WinXPFormTheme.h"
#include "RTL/COMPONENTS/XP/XPEdits2.h"
#include "RTL/COMPONENTS/XP/XPFading.h"
#include "RTL/COMPONENTS/XP/XPImages.h"
#include "RTL/COMPONENTS/XP/XPTreeList.h"
#include "RTL/COMPONENTS/XP/xpdxEdit.h"
#include "RTL/COMPONENTS/XP/xpdxGridHooks.h"

#include "os/Painting.h"
#include "os/Screen.h"
#include "os/SystemInfo.h"
#include "os/Windowing.h"
#include "os/resources/Resources.h"
#include "vcl/Forms.h"
#include "vcl/Themes.h"

#include <algorithm>

namespace gorvik {

// A function-local static, so the switch is initialized on first use whatever the static
// initialization order, and callers assign through the returned reference.
bool& XPLookEnabled() {
    static bool enabled = true;
    return enabled;
}

// Compares the major version, then the minor one: 5.0 gives false, while 5.1 and 6.0 give true.
bool IsWindowsXPOrLater() {
    os::OSVERSIONINFO version;
    os::GetVersionEx(&version);
    return version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion > 0);
}

// Order matters: enabled visual styles win over the switch. With styles off, the library's own
// look is used only when the switch is on and the system is older than 5.1; for example, 5.0 with
// the switch on gives xtmXPLook, and 5.1 gives xtmClassic.
uint8_t GetXPThemeMode() {
    if (vcl::ThemeServices().GetThemesEnabled())
        return xtmThemed;
    if (!XPLookEnabled())
        return xtmClassic;
    if (IsWindowsXPOrLater())
        return xtmClassic;
    return xtmXPLook;
}

// ---- Palette --------------------------------------------------------------------------------

namespace {

// The single state behind the free functions here; Images holds non-owning pointers, because the
// images belong to the variables passed to CreateThemeImage.
struct TXPState {
    TXPPalette Palette;
    std::vector<TAlphaImage*> Images;
    // A hidden window whose procedure reacts only to WM_SYSCOLORCHANGE; nullptr until start-up and
    // again after shut-down.
    os::HWND Listener = nullptr;
    // Printing is true only while a TPrintingScope lives; PrintDC is then the context that
    // HookedGetWindowDC returns.
    bool Printing = false;
    os::HDC PrintDC = nullptr;
    bool Started = false;
    std::vector<os::HMODULE> ResourceModules;
};

// The class name is registered in InitXPControls and unregistered in FinalizeXPControls.
constexpr const char* kListenerClass = "TXPThemeListener";

TXPState& State() {
    static TXPState state;
    return state;
}

// After a system colour change, recomputes the palette and reloads each live theme image so that
// its replaced colours follow the new system colours; every message, this one included, still goes
// on to the default procedure.
os::LRESULT ListenerProc(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
    if (msg == os::WM_SYSCOLORCHANGE) {
        UpdateXPColors();
        for (TAlphaImage* image : State().Images)
            LoadThemeImage(*image, image->GetResourceName());
    }
    return os::DefWindowProc(window, msg, wParam, lParam);
}

} // namespace

const TXPPalette& XPPalette() { return State().Palette; }

// Writes every field except CheckBoxSize, which InitXPControls sets separately.
void UpdateXPColors() {
    TXPPalette& p = State().Palette;
    // In the library's own look, the colours and the scroll bar size are fixed and do not depend
    // on the system.
    if (GetXPThemeMode() == xtmXPLook) {
        p.Window = 0xFFFFFF;
        p.Face = 0xDEEBEF;
        p.Highlight = 0xC56A31;
        p.HighlightText = 0xFFFFFF;
        p.Shadow = 0xBFC3C4;
        p.Light = 0xEDF1F1;
        p.GrayText = 0x92A1A1;
        p.ScrollBarSize = 17;
        return;
    }
    // In classic and themed modes the palette keeps the symbolic system colours, resolved when
    // painted, while ScrollBarSize is read from the system metrics now.
    p.Window = vcl::clWindow;
    p.Face = vcl::clBtnFace;
    p.Highlight = vcl::clHighlight;
    p.HighlightText = vcl::clHighlightText;
    p.Shadow = vcl::clBtnShadow;
    p.Light = vcl::clBtnHighlight;
    p.GrayText = vcl::clGrayText;
    p.ScrollBarSize = os::GetSystemMetrics(os::SM_CXHSCROLL);
}

// Copies the size measured at start-up; the struct default (0, 0) is returned before
// InitXPControls.
void GetCheckBoxSize(vcl::TSize& size) { size = State().Palette.CheckBoxSize; }

// ---- Theme images ---------------------------------------------------------------------------

void LoadThemeImage(TAlphaImage& image, const std::string& name) {
    // The image is loaded from the resource before any replacement, and the listener repeats this
    // whole call on each colour change.
    image.LoadFromResourceName(name);
    image.ReplaceColor(0xFFFFFF, vcl::clBtnHighlight);
    image.ReplaceColor(0xC0C0C0, vcl::clBtnFace);
    image.ReplaceColor(0x808080, vcl::clBtnShadow);
    image.ReplaceColor(0x000000, vcl::clBtnText);
}

void CreateThemeImage(std::unique_ptr<TAlphaImage>& image, const std::string& name) {
    // Releasing first unregisters any image the variable already held, so the list never keeps a
    // pointer that the assignment below would leave dangling.
    ReleaseThemeImage(image);
    image = std::make_unique<TAlphaImage>();
    LoadThemeImage(*image, name);
    // Registered only after loading, so the listener never sees a half-loaded image.
    State().Images.push_back(image.get());
}

void ReleaseThemeImage(std::unique_ptr<TAlphaImage>& image) {
    auto& images = State().Images;
    // Unregisters before resetting so that the listener never reloads a freed image; every copy of
    // the pointer is removed.
    images.erase(std::remove(images.begin(), images.end(), image.get()), images.end());
    image.reset();
}

const std::vector<TAlphaImage*>& ThemeImageList() { return State().Images; }

// ---- Start-up -------------------------------------------------------------------------------

void InitXPControls() {
    TXPState& state = State();
    if (state.Started)
        return;
    UpdateXPColors();
    // Reset so that a failed bitmap load leaves (0, 0), even after an earlier start-up.
    state.Palette.CheckBoxSize = {0, 0};
    if (const os::HBITMAP boxes = os::LoadBitmap(nullptr, os::MAKEINTRESOURCE(os::OBM_CHECKBOXES))) {
        os::BITMAP info;
        os::GetObject(boxes, sizeof info, &info);
        // The system's check-box bitmap is a grid of 4 columns and 3 rows, so one cell is width/4
        // by height/3; for example, a 52×39 bitmap gives 13×13.
        state.Palette.CheckBoxSize = {info.bmWidth / 4, info.bmHeight / 3};
        // The bitmap is only measured, so it is freed at once.
        os::DeleteObject(boxes);
    }
    os::WNDCLASS listenerClass;
    listenerClass.lpfnWndProc = &ListenerProc;
    listenerClass.lpszClassName = kListenerClass;
    os::RegisterClass(&listenerClass);
    // A zero-size top-level window with no style; top-level windows receive the WM_SYSCOLORCHANGE
    // broadcast.
    state.Listener = os::CreateWindowEx(0, kListenerClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    RegisterXPImageFormats();
    RegisterAlphaImageFormat();
    // From here on, the library's non-client painting gets its contexts through HookedGetWindowDC,
    // which can substitute the print context.
    XPGetWindowDC() = &HookedGetWindowDC;
    InitXPFading();
    InitXPDXEdit();
    InstallXPDXGridHooks();
    GetResourceModules();
    // Set last, so start-up counts as done only after every step has run.
    state.Started = true;
}

void FinalizeXPControls() {
    TXPState& state = State();
    if (!state.Started)
        return;
    // Puts the system's function back so that nothing reaches HookedGetWindowDC once the state is
    // cleared.
    XPGetWindowDC() = &os::GetWindowDC;
    FinalizeXPEdits();
    FinalizeXPTreeList();
    RemoveXPDXGridHooks();
    FinalizeXPDXEdit();
    TFormThemeData_WinXP::FreeInstance();
    FinalizeXPFading();
    UnregisterAlphaImageFormat();
    UnregisterXPImageFormats();
    if (state.Listener)
        os::DestroyWindow(state.Listener);
    // Unregistered even without a listener, since registration was attempted unconditionally.
    os::UnregisterClass(kListenerClass, nullptr);
    state.Listener = nullptr;
    // Only the pointers are dropped; the images stay owned by the variables that CreateThemeImage
    // filled.
    state.Images.clear();
    state.ResourceModules.clear();
    // Cleared so that a later InitXPControls runs in full again.
    state.Started = false;
}

void GetThemedEditColors(bool enabled, bool readOnly, vcl::TColor& fillColor, vcl::TColor& textColor) {
    // Outside themed mode, both out-parameters keep the caller's values.
    if (GetXPThemeMode() != xtmThemed)
        return;
    // Disabled wins over read-only: a disabled read-only edit gets the disabled colours.
    const int state = !enabled ? os::ETS_DISABLED : readOnly ? os::ETS_READONLY : os::ETS_NORMAL;
    const auto details = vcl::TThemeServices::GetElementDetails(vcl::TThemedElement::teEdit, os::EP_EDITTEXT, state);
    vcl::TColor color = 0;
    if (vcl::ThemeServices().GetElementColor(details, os::TMT_FILLCOLOR, color))
        fillColor = static_cast<vcl::TColor>(vcl::ColorToRGB(color));
    if (vcl::ThemeServices().GetElementColor(details, os::TMT_TEXTCOLOR, color))
        textColor = static_cast<vcl::TColor>(vcl::ColorToRGB(color));
}

vcl::TColor GetXPParentColor(vcl::TControl* control) {
    return control->GetParent() ? control->GetParent()->GetColor() : control->GetColor();
}

void DrawParentBackground(vcl::TControl* control, os::HDC dc, const vcl::TRect* clipRect) {
    vcl::TWinControl* parent = control->GetParent();
    if (!parent)
        return;
    // Saved so that the clip set below does not leak into the caller's context.
    const int saved = os::SaveDC(dc);
    const bool doubleBuffered = parent->GetDoubleBuffered();
    // Double buffering is switched off so that the parent paints straight into the given context;
    // the earlier setting is restored afterwards.
    parent->SetDoubleBuffered(false);
    if (clipRect)
        os::IntersectClipRect(dc, clipRect->left, clipRect->top, clipRect->right, clipRect->bottom);
    // Shifts the origin by the control's position so that the parent's area under the control
    // lands at the control's (0, 0); for example, a control at (10, 20) sees the parent's point
    // (10, 20) at its own origin.
    os::OffsetWindowOrgEx(dc, control->GetLeft(), control->GetTop(), nullptr);
    const auto wparam = reinterpret_cast<os::WPARAM>(dc);
    // The context travels in wParam, as the parent's erase and paint handlers take it.
    parent->Perform(os::WM_ERASEBKGND, wparam, 0);
    // A graphic control would be painted again by its parent's painting.
    if (dynamic_cast<vcl::TWinControl*>(control))
        parent->Perform(os::WM_PAINT, wparam, 0);
    os::OffsetWindowOrgEx(dc, -control->GetLeft(), -control->GetTop(), nullptr);
    parent->SetDoubleBuffered(doubleBuffered);
    os::RestoreDC(dc, saved);
}

// ---- Printing -------------------------------------------------------------------------------

TGetWindowDCProc& XPGetWindowDC() {
    // Starts as the system function; InitXPControls swaps in HookedGetWindowDC, and
    // FinalizeXPControls swaps it back.
    static TGetWindowDCProc proc = &os::GetWindowDC;
    return proc;
}

os::HDC HookedGetWindowDC(os::HWND window) {
    // While printing, every window gets the same print context, whatever window is passed.
    if (State().Printing)
        return State().PrintDC;
    return os::GetWindowDC(window);
}

bool XPPrinting() { return State().Printing; }

namespace {

// Marks the control as painting a copy and keeps the context's state for the scope's life.
class TPaintCopyScope {
public:
    // The context is saved in the initializer before csPaintCopy is set; the destructor restores
    // both even when painting throws.
    TPaintCopyScope(vcl::TControl* control, os::HDC dc) : FControl(control), FDC(dc), FSaved(os::SaveDC(dc)) {
        vcl::TControlState state = control->GetControlState();
        state.Include(vcl::csPaintCopy);
        control->SetControlState(state);
    }
    ~TPaintCopyScope() {
        os::RestoreDC(FDC, FSaved);
        vcl::TControlState state = FControl->GetControlState();
        state.Exclude(vcl::csPaintCopy);
        FControl->SetControlState(state);
    }
    TPaintCopyScope(const TPaintCopyScope&) = delete;
    TPaintCopyScope& operator=(const TPaintCopyScope&) = delete;

private:
    vcl::TControl* FControl;
    os::HDC FDC;
    int FSaved;
};

class TPrintingScope {
public:
    // The context is stored before the flag is raised, so HookedGetWindowDC never sees Printing
    // without a PrintDC; on exit only the flag is lowered, because it guards PrintDC.
    explicit TPrintingScope(os::HDC dc) {
        State().PrintDC = dc;
        State().Printing = true;
    }
    ~TPrintingScope() { State().Printing = false; }
    TPrintingScope(const TPrintingScope&) = delete;
    TPrintingScope& operator=(const TPrintingScope&) = delete;
};

} // namespace

void TXPCustomControl::WMPrint(vcl::TMessage& message) {
    // Default printing runs first, and the library's frame is then drawn over it.
    vcl::TCustomControl::Dispatch(message);
    const auto dc = reinterpret_cast<os::HDC>(message.WParam);
    {
        // Declared before the printing scope, so printing ends before the context is restored and
        // the paint-copy flag is cleared.
        TPaintCopyScope copy(this, dc);
        TPrintingScope printing(dc);
        // wParam 1 asks for the whole frame; the non-client painting gets the print context
        // through XPGetWindowDC.
        Perform(os::WM_NCPAINT, 1, 0);
    }
    message.Result = 1;
}

void TXPCustomControl::WMPrintClient(vcl::TMessage& message) {
    // Falls back to the default handling when a result is already set, or when the caller asked to
    // skip invisible windows and this one is hidden.
    if (message.Result != 0 || ((message.LParam & os::PRF_CHECKVISIBLE) && !GetVisible())) {
        vcl::TCustomControl::Dispatch(message);
        return;
    }
    const auto dc = reinterpret_cast<os::HDC>(message.WParam);
    TPaintCopyScope copy(this, dc);
    // Paints the client straight into the given context while csPaintCopy is set.
    PaintWindow(dc);
}

void TXPCustomControl::SetSmoothDraw(bool value) {
    // Setting the same value does nothing, so there is no needless repaint.
    if (value == FSmoothDraw)
        return;
    FSmoothDraw = value;
    SmoothDrawChanged();
}

void TXPCustomControl::SmoothDrawChanged() { Invalidate(); }

TXPCustomControl::TXPCustomControl(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
    vcl::TControlStyle style = GetControlStyle();
    style.Include(vcl::csDisplayDragImage);
    SetControlStyle(style);
}

TXPCustomControl::~TXPCustomControl() = default;

bool TXPCustomControl::IsModified() { return false; }

void TXPCustomControl::ClearModified() {}

void TXPCustomControl::Dispatch(vcl::TMessage& message) {
    switch (message.Msg) {
    case XPM_MODIFIED:
        XPMModified(message);
        return;
    case os::WM_ERASEBKGND: // every control paints its whole background itself
        message.Result = 1;
        return;
    case os::WM_PRINT:
        WMPrint(message);
        return;
    case os::WM_PRINTCLIENT:
        WMPrintClient(message);
        return;
    default:
        break;
    }
    vcl::TCustomControl::Dispatch(message);
}

void TXPCustomControl::XPMModified(vcl::TMessage& message) {
    // Result is written only for the query; for wParam 2 the sender sees whatever Result held
    // before.
    if (message.WParam == 1)
        message.Result = IsModified() ? 1 : 0;
    else if (message.WParam == 2)
        ClearModified();
}

// ---- Resource modules ------------------------------------------------------------------------

os::HMODULE FindResourceModule(const char* name, const char* type) {
    // Searched in list order, so the earliest module holding the resource wins; an empty list, as
    // before start-up, gives nullptr.
    for (const os::HMODULE module : State().ResourceModules)
        if (os::FindResource(module, name, type))
            return module;
    return nullptr;
}

void GetResourceModules() {
    auto& modules = State().ResourceModules;
    // Cleared first so that a repeated call does not duplicate modules.
    modules.clear();
    vcl::EnumResourceModules([&modules](os::HMODULE module) {
        modules.push_back(module);
        // Returning true keeps the enumeration going through every module.
        return true;
    });
}

const std::vector<os::HMODULE>& ResourceModuleList() { return State().ResourceModules; }

// ---- Scroll box background --------------------------------------------------------------------

TScrollBoxWrapper::TScrollBoxWrapper(vcl::TScrollBox* box)
    : FScrollBox(box), FSavedWindowProc(box->WindowProc) {
    // The lambda holds this, so the box must not dispatch to it after the wrapper is gone; the
    // destructor puts the saved procedure back.
    box->WindowProc = [this](vcl::TMessage& message) { WindowProc(message); };
}

TScrollBoxWrapper::~TScrollBoxWrapper() { FScrollBox->WindowProc = FSavedWindowProc; }

void TScrollBoxWrapper::WindowProc(vcl::TMessage& message) {
    if (message.Msg == os::WM_ERASEBKGND) {
        // The erase is fully answered by painting the parent, so the box's own erase never runs.
        DrawParentBackground(FScrollBox, reinterpret_cast<os::HDC>(message.WParam), nullptr);
        return;
    }
    FSavedWindowProc(message);
}

} // namespace gorvik
