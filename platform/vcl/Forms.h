// Forms and the application: scrolling containers and the scroll box, frames, forms with their
// frame styles, positions, activation, focus, modal showing and deferred release, the screen with
// its forms, monitors and cursor, the hint window, and the application object with its message
// loop, idle processing, hints and exception handling.
#pragma once

#include "vcl/Controls.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

// ---- Scrolling ---------------------------------------------------------------------------------------

enum class TScrollBarKind : uint8_t { sbHorizontal, sbVertical };

class TScrollingWinControl;

// One scroll bar of a scrolling control: the range is the extent of the content (computed from
// the children while AutoScroll is on), the position how far the content is scrolled.
class TControlScrollBar : public TPersistent {
public:
    TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind) : FControl(control), FKind(kind) {}
    void Assign(TPersistent* source) override;

    TScrollBarKind GetKind() const { return FKind; }
    int GetPosition() const { return FPosition; }
    void SetPosition(int position);
    int GetRange() const { return FRange; }
    void SetRange(int range);
    int GetIncrement() const { return FIncrement; }
    void SetIncrement(int increment) { FIncrement = increment; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool visible);
    bool GetTracking() const { return FTracking; }
    void SetTracking(bool tracking) { FTracking = tracking; }
    // The thickness of the bar (0: the system's).
    int GetSize() const { return FSize; }
    void SetSize(int size);
    int GetThickness() const;
    // Whether the bar shows now (visible and content larger than the client area).
    bool IsScrollBarVisible() const { return FShown; }
    // The largest position.
    int GetMaxPosition() const;

private:
    friend class TScrollingWinControl;
    TScrollingWinControl* FControl;
    TScrollBarKind FKind;
    int FPosition = 0;
    int FRange = 0;
    int FIncrement = 8;
    int FSize = 0;
    bool FVisible = true;
    bool FTracking = false;
    bool FShown = false;
};

// ---- Scroll bars drawn in a window's frame (what scrolling controls share) ----------------------------------

// The parts of a scroll bar of the given length along range (content), page (shown) and
// position; in the bar's coordinates.
struct TFrameScrollBarParts {
    TRect First;  // arrow up or left
    TRect Second; // arrow down or right
    TRect Track;
    TRect Thumb;
};
TFrameScrollBarParts FrameScrollBarParts(const TRect& bar, bool vertical, int range, int page, int position);
// Draws the track, the two arrows and the thumb.
void DrawFrameScrollBar(os::HDC dc, const TFrameScrollBarParts& parts, bool vertical);
// Fills the corner between a vertical and a horizontal bar.
void DrawFrameScrollBarCorner(os::HDC dc, const TRect& vertical, const TRect& horizontal);

// What a press on a point of a bar asks for.
enum class TFrameScrollBarHit : uint8_t { LineUp, LineDown, PageUp, PageDown, Thumb };
TFrameScrollBarHit HitFrameScrollBar(const TFrameScrollBarParts& parts, bool vertical, TPoint point);

// Follows the thumb of a bar pressed at screen point `start` until the button is released, Escape
// is pressed or the window loses the capture: each move reports the position from startPos the
// pointer's way takes it to (0..maxPos), and the release reports the last one with released set.
// Other messages are dispatched meanwhile; a quit message is posted again.
void TrackFrameScrollThumb(os::HWND window, const TFrameScrollBarParts& parts, bool vertical, TPoint start,
                           int startPos, int maxPos, const std::function<void(int position, bool released)>& moved);

// A windowed container whose content may be larger than its client area: scroll bars in the
// frame (drawn by the control), AutoScroll computes the ranges from the children.
class TScrollingWinControl : public TWinControl {
public:
    explicit TScrollingWinControl(TComponent* owner);
    ~TScrollingWinControl() override;

    TControlScrollBar* GetHorzScrollBar() const { return FHorzScrollBar.get(); }
    TControlScrollBar* GetVertScrollBar() const { return FVertScrollBar.get(); }
    bool GetAutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool autoScroll);
    // Scrolls so that the control is wholly in view.
    void ScrollInView(TControl* control);
    // Recomputes the ranges and which bars show.
    void UpdateScrollBars();

protected:
    void AlignControls(TControl* control, TRect& rect) override;
    void AdjustClientRect(TRect& rect) override;
    void Dispatch(TMessage& message) override;
    virtual void WMNCCalcSize(TMessage& message);
    virtual void WMNCPaint(TMessage& message);
    // Printing into another surface: the system's printing, then the bars into its context.
    virtual void WMPrint(TMessage& message);
    virtual void WMNCHitTest(TMessage& message);
    virtual void WMNCLButtonDown(TMessage& message);
    virtual void WMHScroll(TMessage& message);
    virtual void WMVScroll(TMessage& message);
    void WMMouseWheel(TMessage& message) override;
    void CMFocusChanged(TMessage& message) override;

private:
    friend class TControlScrollBar;
    void CalcAutoRange();
    void ScrollCommand(TControlScrollBar* bar, int code, int thumb);
    TRect BarRect(TScrollBarKind kind); // window coordinates
    void DrawBar(os::HDC dc, TScrollBarKind kind);
    // Both bars and the corner between them, in window coordinates of the context.
    void DrawBars(os::HDC dc);
    void TrackBar(TScrollBarKind kind, TPoint screen);

    std::unique_ptr<TControlScrollBar> FHorzScrollBar;
    std::unique_ptr<TControlScrollBar> FVertScrollBar;
    bool FAutoScroll = true;
    bool FUpdatingScrollBars = false;
    bool FAutoRangeLocked = false;
};

// A scrolling container with an optional single border.
class TScrollBox : public TScrollingWinControl {
public:
    explicit TScrollBox(TComponent* owner);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle style);

protected:
    void CreateParams(TCreateParams& params) override;

private:
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
};

// ---- Frames ------------------------------------------------------------------------------------------

// A reusable panel of controls placed in a form.
class TCustomFrame : public TScrollingWinControl {
public:
    explicit TCustomFrame(TComponent* owner);
};

class TFrame : public TCustomFrame {
public:
    using TCustomFrame::TCustomFrame;
};

// ---- Forms ---------------------------------------------------------------------------------------------

enum class TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum class TPosition : uint8_t {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
    poOwnerFormCenter
};
enum class TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
enum class TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
enum TFormStateFlag : uint8_t { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateFlag>;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TShortCutEvent = std::function<void(TMessage& message, bool& handled)>;

// A form: a top-level window (or a child of a foreign window) with a caption and frame, the
// controls on it, the focus among them and its own showing, modal or not.
class TCustomForm : public TScrollingWinControl {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    void GetPublishedProperties(TPropertyList& list) const override;

    void Show();
    void Hide() { SetVisible(false); }
    // Shows the form modally: a nested message loop runs until ModalResult is set (by a button, or
    // Close giving mrCancel); the form is hidden again and the result returned.
    // EInvalidOperation "Cannot make a visible window modal" when it is visible, disabled or modal.
    virtual int ShowModal();
    // Asks CloseQuery and OnClose; hides, frees (deferred), minimises or keeps the form as they say.
    void Close();
    virtual bool CloseQuery();
    // Frees the form once the message being handled has ended (a posted CM_RELEASE).
    void Release();

    TWinControl* GetActiveControl() const { return FActiveControl; }
    // EInvalidOperation "Cannot focus a disabled or invisible window" when the control cannot take
    // the focus.
    void SetActiveControl(TWinControl* control);
    void FocusControl(TWinControl* control);
    void DefocusControl(TWinControl* control, bool removing);
    // Called when a control of the form receives the focus: moves the form's focus there,
    // sending CM_EXIT and CM_ENTER along the way; false when a handler moved the focus on.
    bool SetFocusedControl(TWinControl* control);
    bool GetActive() const { return FActive; }
    void SetFocus() override;
    bool CanFocus() override;

    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle style);
    TBorderIcons GetBorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition GetPosition() const { return FPosition; }
    void SetPosition(TPosition position) { FPosition = position; }
    TWindowState GetWindowState() const { return FWindowState; }
    void SetWindowState(TWindowState state);
    TFormStyle GetFormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle style);
    bool GetKeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool keyPreview) { FKeyPreview = keyPreview; }
    // Whether the form would be scaled to a screen of another density than it was laid out for;
    // the screen here always has the density forms are laid out for, so nothing is scaled.
    bool GetScaled() const { return FScaled; }
    void SetScaled(bool scaled) { FScaled = scaled; }
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult result) { FModalResult = result; }
    TFormState GetFormState() const { return FFormState; }
    void SetFormState(TFormState state) { FFormState = state; }
    TIcon* GetIcon() const { return FIcon.get(); }
    void SetIcon(TIcon* icon) { FIcon->Assign(icon); }
    TCanvas* GetCanvas() const;
    // The desired size of the client area, the frame added from the window styles.
    void SetClientSize(int width, int height) override;
    TRect GetClientRect() override;

    // The keys of the form's controls pass here first while KeyPreview is on.
    bool DoKeyDown(TMessage& message) { return TWinControl::DoKeyDown(message); }
    bool DoKeyUp(TMessage& message) { return TWinControl::DoKeyUp(message); }
    bool DoKeyPress(TMessage& message) { return TWinControl::DoKeyPress(message); }
    // Whether the form takes the key as a shortcut (OnShortCut).
    virtual bool IsShortCut(TMessage& message);

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TShortCutEvent OnShortCut;

    // The showing and hiding work of the form, for descendants that show it their own way.
    virtual void DoShow();
    virtual void DoHide();

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& message) override;
    void PaintWindow(os::HDC dc) override;
    virtual void Paint();
    virtual void Activate();
    virtual void Deactivate();
    virtual void DoClose(TCloseAction& action);
    // Runs OnCreate; a form built in code calls it when its controls stand.
    virtual void DoCreate();
    virtual void DoDestroy();
    void BeforeDestruction() override;
    void Notification(TComponent* component, TOperation operation) override;
    void SetActive(bool active);
    void SetWindowFocus();
    void CloseModal();

    virtual void WMClose(TMessage& message);
    virtual void WMActivate(TMessage& message);
    virtual void WMSysCommand(TMessage& message);
    virtual void CMActivate(TMessage& message);
    virtual void CMDeactivate(TMessage& message);
    void CMShowingChanged(TMessage& message) override;
    void CMDialogKey(TMessage& message) override;
    void CMVisibleChanged(TMessage& message) override;
    virtual void CMRelease(TMessage& message);
    void CMTextChanged(TMessage& message) override;
    void WMPaint(TMessage& message) override;

private:
    friend class TScreen;
    void PlaceOnShow();

    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    bool FActive = false;
    TBorderStyle FBorderStyle = TBorderStyle::bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition FPosition = TPosition::poDesigned;
    TWindowState FWindowState = TWindowState::wsNormal;
    TFormStyle FFormStyle = TFormStyle::fsNormal;
    bool FKeyPreview = false;
    bool FScaled = true;
    TModalResult FModalResult = mrNone;
    TFormState FFormState;
    std::unique_ptr<TIcon> FIcon;
    std::unique_ptr<TControlCanvas> FCanvas;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// Asked before a top-level form of the module becomes visible or hidden (its CM_SHOWINGCHANGED);
// answering true means the hook showed or hid the form itself and the toolkit does nothing more.
using TFormShowingHook = std::function<bool(TCustomForm* form, bool showing)>;
void SetFormShowingHook(TFormShowingHook hook);

// ---- The hint window ---------------------------------------------------------------------------------

// The small window that shows a control's hint.
class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* owner);
    // Shows the hint text in the rectangle (screen coordinates), kept on the desktop.
    virtual void ActivateHint(TRect rect, const std::string& hint);
    // The rectangle the hint needs at most `maxWidth` pixels wide.
    virtual TRect CalcHintRect(int maxWidth, const std::string& hint);
    virtual void ReleaseHandle();
    bool IsHintShowing() const;

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void Dispatch(TMessage& message) override;
};

using THintWindowClass = std::function<THintWindow*(TComponent* owner)>;
template <class T>
THintWindowClass HintWindowClassOf() {
    return [](TComponent* owner) -> THintWindow* { return Create<T>(owner); };
}

// What a control may change before its hint shows (CM_HINTSHOW's lParam, and OnShowHint).
struct THintInfo {
    TControl* HintControl = nullptr;
    TPoint HintPos;
    int HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    TRect CursorRect;
    TPoint CursorPos;
    int ReshowTimeout = 0;
    int HideTimeout = 0;
    std::string HintStr;
};
using TShowHintEvent = std::function<void(std::string& hintStr, bool& canShow, THintInfo& hintInfo)>;

// ---- The screen ------------------------------------------------------------------------------------------

enum class TMonitorDefaultTo : uint8_t { mdNearest, mdNull, mdPrimary };

class TMonitor {
public:
    explicit TMonitor(os::HMONITOR handle, int number) : FHandle(handle), FNumber(number) {}
    os::HMONITOR GetHandle() const { return FHandle; }
    int GetMonitorNum() const { return FNumber; }
    TRect GetBoundsRect() const;
    TRect GetWorkareaRect() const;
    bool GetPrimary() const;
    int GetLeft() const { return GetBoundsRect().left; }
    int GetTop() const { return GetBoundsRect().top; }
    int GetWidth() const { return RectWidth(GetBoundsRect()); }
    int GetHeight() const { return RectHeight(GetBoundsRect()); }

private:
    os::HMONITOR FHandle;
    int FNumber;
};

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* owner);
    ~TScreen() override;

    int GetFormCount() const { return static_cast<int>(FForms.size()); }
    TForm* GetForm(int index) const { return FForms.at(static_cast<size_t>(index)); }
    int GetCustomFormCount() const { return static_cast<int>(FCustomForms.size()); }
    TCustomForm* GetCustomForm(int index) const { return FCustomForms.at(static_cast<size_t>(index)); }
    TForm* GetActiveForm() const { return FActiveForm; }
    TCustomForm* GetActiveCustomForm() const { return FActiveCustomForm; }
    TWinControl* GetActiveControl() const { return FActiveControl; }
    TCustomForm* GetFocusedForm() const { return FFocusedForm; }

    // The cursor of the whole application while not crDefault (an hourglass during work).
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor cursor);
    os::HCURSOR GetCursors(TCursor cursor) const { return CursorHandle(cursor); }

    int GetMonitorCount() const;
    // The monitors as the system lists them now (the objects stay valid until the next call).
    TMonitor* GetMonitor(int index);
    TMonitor* MonitorFromPoint(TPoint point, TMonitorDefaultTo defaultTo = TMonitorDefaultTo::mdNearest);
    TMonitor* MonitorFromRect(TRect rect, TMonitorDefaultTo defaultTo = TMonitorDefaultTo::mdNearest);
    TMonitor* MonitorFromWindow(os::HWND window, TMonitorDefaultTo defaultTo = TMonitorDefaultTo::mdNearest);
    int GetWidth() const;
    int GetHeight() const;
    TRect GetDesktopRect() const;
    TRect GetWorkAreaRect() const;
    int GetPixelsPerInch() const { return 96; }
    TFont* GetHintFont() const { return FHintFont.get(); }
    TFont* GetMenuFont() const { return FMenuFont.get(); }
    TFont* GetIconFont() const { return FIconFont.get(); }

    TNotifyEvent OnActiveControlChange;
    TNotifyEvent OnActiveFormChange;

private:
    friend class TCustomForm;
    void AddForm(TCustomForm* form);
    void RemoveForm(TCustomForm* form);
    TMonitor* FindMonitor(os::HMONITOR handle);
    void UpdateLastActive();

    std::vector<TForm*> FForms;
    std::vector<TCustomForm*> FCustomForms;
    TForm* FActiveForm = nullptr;
    TCustomForm* FActiveCustomForm = nullptr;
    TWinControl* FActiveControl = nullptr;
    TCustomForm* FFocusedForm = nullptr;
    TCustomForm* FLastActiveCustomForm = nullptr;
    std::vector<TCustomForm*> FSaveFocusedList;
    TCursor FCursor = crDefault;
    int FCursorCount = 0;
    std::vector<std::unique_ptr<TMonitor>> FMonitors;
    std::unique_ptr<TFont> FHintFont;
    std::unique_ptr<TFont> FMenuFont;
    std::unique_ptr<TFont> FIconFont;
};

// ---- The application ----------------------------------------------------------------------------------

using TIdleEvent = std::function<void(TObject* sender, bool& done)>;
using TExceptionEvent = std::function<void(TObject* sender, const std::exception& e)>;
using TMessageEvent = std::function<void(os::MSG& msg, bool& handled)>;
// A main-window hook: true when it handled the message.
using TWindowHook = std::function<bool(TMessage& message)>;
using THookId = unsigned;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    // The application's window: the owner of every form. A module that lives in another
    // program is given the program's window; CreateHandle makes a hidden one of its own.
    os::HWND GetHandle() const { return FHandle; }
    void SetHandle(os::HWND handle);
    void CreateHandle();
    TForm* GetMainForm() const { return FMainForm; }
    void SetMainForm(TForm* form) { FMainForm = form; }
    std::string GetTitle() const;
    void SetTitle(const std::string& title) { FTitle = title; }
    TIcon* GetIcon() const { return FIcon.get(); }
    bool GetTerminated() const { return FTerminated; }
    bool GetActive() const { return FActive; }
    // A window of another program hosted inside one of the module's forms, whose keys the
    // message loop hands to the dialog manager (nullptr: none).
    os::HWND GetDialogHandle() const { return FDialogHandle; }
    void SetDialogHandle(os::HWND handle) { FDialogHandle = handle; }

    // Main-window hooks: each sees every message of the application's window before the window
    // does, in the order they were hooked; one that answers true has handled it, and neither the
    // later hooks nor the window see it. Hooking makes the application's window when there is
    // none yet; a window handed in by the program is subclassed while any hook is there. The
    // answer identifies the hook for UnhookMainWindow; unhooking an unknown one does nothing, and
    // a hook may unhook itself or others while it runs.
    THookId HookMainWindow(TWindowHook hook);
    void UnhookMainWindow(THookId id);
    bool IsMainWindowHooked(THookId id) const;
    // Runs the hooks on a message of the application's window: true when one handled it.
    bool RunMainWindowHooks(TMessage& message);

    // Reads and handles one message; false when the queue was empty.
    bool ProcessMessage(os::MSG& msg);
    // Handles every message waiting.
    void ProcessMessages();
    // Handles one message, or does the idle work and waits when there is none.
    void HandleMessage();
    // The idle work: the control under the pointer, the hint, OnIdle and the actions; then, when
    // OnIdle let it, waits for the next message (unless wait is false).
    void Idle(bool wait = true);
    // Runs the message loop until Terminate.
    void Run();
    void Terminate();

    // Called inside a catch block: the exception goes to OnException, else to ShowException
    // (EAbort is silent; a system fault goes as the run time's object for it, else as EExternal).
    void HandleException(TObject* sender);
    void ShowException(const std::exception& e);
    int MessageBox(const std::string& text, const std::string& caption, os::UINT flags);

    // Hints.
    std::string GetHint() const { return FHint; }
    void SetHint(const std::string& hint);
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool showHint);
    TColor GetHintColor() const { return FHintColor; }
    void SetHintColor(TColor color) { FHintColor = color; }
    int GetHintPause() const { return FHintPause; }
    void SetHintPause(int pause) { FHintPause = pause; }
    int GetHintShortPause() const { return FHintShortPause; }
    void SetHintShortPause(int pause) { FHintShortPause = pause; }
    int GetHintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(int pause) { FHintHidePause = pause; }
    const THintWindowClass& GetHintWindowClass() const { return FHintWindowClass; }
    void SetHintWindowClass(THintWindowClass hintWindowClass);
    THintWindow* GetHintWindow() const { return FHintWindow; }
    void ActivateHint(TPoint cursorPos);
    void CancelHint();
    void HideHint();
    // The mouse moved over a control: the hint timer starts for a new hint control.
    void HintMouseMessage(TControl* control, TMessage& message);
    void HintTimerExpired();
    // A control is going: the hint forgets it.
    void ControlDestroyed(TControl* control);

    TNotifyEvent OnHint;
    TIdleEvent OnIdle;
    TExceptionEvent OnException;
    TShowHintEvent OnShowHint;
    TMessageEvent OnMessage;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void StartHintTimer(int pause, bool show);
    void StopHintTimer();
    void SubclassHandedWindow(bool subclass);
    static os::LRESULT HandedWindowProc(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam);
    struct THookEntry {
        THookId Id = 0;
        TWindowHook Hook;
    };

    os::HWND FHandle = nullptr;
    bool FHandleCreated = false;
    std::vector<THookEntry> FWindowHooks;
    THookId FNextHookId = 1;
    os::WNDPROC FHandedWindowProc = nullptr;
    os::HWND FDialogHandle = nullptr;
    TForm* FMainForm = nullptr;
    std::string FTitle;
    std::unique_ptr<TIcon> FIcon;
    bool FTerminated = false;
    bool FActive = true;
    std::string FHint;
    bool FShowHint = true;
    TColor FHintColor = clInfoBk;
    int FHintPause = 500;
    int FHintShortPause = 50;
    int FHintHidePause = 2500;
    THintWindowClass FHintWindowClass;
    THintWindow* FHintWindow = nullptr;
    TControl* FHintControl = nullptr;
    TRect FHintCursorRect;
    bool FHintActive = false;
    os::UINT_PTR FHintTimer = 0;
    bool FHintTimerShows = true;
};

// The module's application, screen and their lifetime. They are made on first use; a test ends
// them (with every form and window of the module) before its operating-system context goes.
TApplication& Application();
TApplication* ApplicationIfAny();
TScreen& Screen();
void DestroyToolkitGlobals();

} // namespace vcl
