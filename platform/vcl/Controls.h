// Controls: the control tree with parents, bounds, alignment and anchors, fonts and colours taken
// from the parent, mouse and key events, the toolkit's own notification messages, graphic controls
// painted by their parent, windowed controls that own a window and dispatch its messages to
// handlers, custom controls with a canvas, focus and tab order, mouse capture, and drag and drop.
#pragma once

#include "vcl/Classes_Components.h"
#include "vcl/Forward.h"
#include "vcl/Graphics.h"
#include "vcl/ImgList.h"
#include "vcl/Types.h"

#include "os/Input.h"
#include "os/Messages.h"
#include "os/Windowing.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

// ---- Messages --------------------------------------------------------------------------------------

// One message as the controls see it: number, parameters and the answer.
struct TMessage {
    os::UINT Msg = 0;
    os::WPARAM WParam = 0;
    os::LPARAM LParam = 0;
    os::LRESULT Result = 0;
};

constexpr os::UINT WM_CONTEXTMENU = 0x007B;
constexpr os::UINT WM_SETFONT = 0x0030;
constexpr os::UINT WM_GETFONT = 0x0031;

// The toolkit's notifications between controls.
constexpr os::UINT CM_BASE = 0xB000;
constexpr os::UINT CM_ACTIVATE = CM_BASE + 0, CM_DEACTIVATE = CM_BASE + 1, CM_GOTFOCUS = CM_BASE + 2,
                   CM_LOSTFOCUS = CM_BASE + 3, CM_CANCELMODE = CM_BASE + 4, CM_DIALOGKEY = CM_BASE + 5,
                   CM_DIALOGCHAR = CM_BASE + 6, CM_FOCUSCHANGED = CM_BASE + 7,
                   CM_PARENTFONTCHANGED = CM_BASE + 8, CM_PARENTCOLORCHANGED = CM_BASE + 9,
                   CM_HITTEST = CM_BASE + 10, CM_VISIBLECHANGED = CM_BASE + 11,
                   CM_ENABLEDCHANGED = CM_BASE + 12, CM_COLORCHANGED = CM_BASE + 13,
                   CM_FONTCHANGED = CM_BASE + 14, CM_CURSORCHANGED = CM_BASE + 15,
                   CM_CTL3DCHANGED = CM_BASE + 16, CM_PARENTCTL3DCHANGED = CM_BASE + 17,
                   CM_TEXTCHANGED = CM_BASE + 18, CM_MOUSEENTER = CM_BASE + 19, CM_MOUSELEAVE = CM_BASE + 20,
                   CM_MENUCHANGED = CM_BASE + 21, CM_APPKEYDOWN = CM_BASE + 22,
                   CM_APPSYSCOMMAND = CM_BASE + 23, CM_BUTTONPRESSED = CM_BASE + 24,
                   CM_SHOWINGCHANGED = CM_BASE + 25, CM_ENTER = CM_BASE + 26, CM_EXIT = CM_BASE + 27,
                   CM_DESIGNHITTEST = CM_BASE + 28, CM_ICONCHANGED = CM_BASE + 29,
                   CM_WANTSPECIALKEY = CM_BASE + 30, CM_INVOKEHELP = CM_BASE + 31,
                   CM_WINDOWHOOK = CM_BASE + 32, CM_RELEASE = CM_BASE + 33,
                   CM_SHOWHINTCHANGED = CM_BASE + 34, CM_PARENTSHOWHINTCHANGED = CM_BASE + 35,
                   CM_SYSCOLORCHANGE = CM_BASE + 36, CM_WININICHANGE = CM_BASE + 37,
                   CM_FONTCHANGE = CM_BASE + 38, CM_TIMECHANGE = CM_BASE + 39,
                   CM_TABSTOPCHANGED = CM_BASE + 40, CM_UIACTIVATE = CM_BASE + 41,
                   CM_UIDEACTIVATE = CM_BASE + 42, CM_DOCWINDOWACTIVATE = CM_BASE + 43,
                   CM_CONTROLLISTCHANGE = CM_BASE + 44, CM_GETDATALINK = CM_BASE + 45,
                   CM_CHILDKEY = CM_BASE + 46, CM_DRAG = CM_BASE + 47, CM_HINTSHOW = CM_BASE + 48,
                   CM_DIALOGHANDLE = CM_BASE + 49, CM_ISTOOLCONTROL = CM_BASE + 50,
                   CM_RECREATEWND = CM_BASE + 51, CM_INVALIDATE = CM_BASE + 52,
                   CM_SYSFONTCHANGED = CM_BASE + 53, CM_CONTROLCHANGE = CM_BASE + 54,
                   CM_CHANGED = CM_BASE + 55, CM_ACTIONUPDATE = CM_BASE + 63, CM_ACTIONEXECUTE = CM_BASE + 64,
                   CM_HINTSHOWPAUSE = CM_BASE + 65, CM_MOUSEWHEEL = CM_BASE + 67;

// Messages a parent reflects to the child they concern.
constexpr os::UINT CN_BASE = 0xBC00;
constexpr os::UINT CN_COMMAND = CN_BASE + os::WM_COMMAND, CN_NOTIFY = CN_BASE + os::WM_NOTIFY,
                   CN_KEYDOWN = CN_BASE + os::WM_KEYDOWN, CN_KEYUP = CN_BASE + os::WM_KEYUP,
                   CN_CHAR = CN_BASE + os::WM_CHAR, CN_SYSKEYDOWN = CN_BASE + os::WM_SYSKEYDOWN,
                   CN_SYSCHAR = CN_BASE + os::WM_SYSCHAR, CN_HSCROLL = CN_BASE + os::WM_HSCROLL,
                   CN_VSCROLL = CN_BASE + os::WM_VSCROLL;

// WM_GETDLGCODE answers.
constexpr os::LRESULT DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
                      DLGC_WANTMESSAGE = 0x0004, DLGC_HASSETSEL = 0x0008, DLGC_DEFPUSHBUTTON = 0x0010,
                      DLGC_UNDEFPUSHBUTTON = 0x0020, DLGC_RADIOBUTTON = 0x0040, DLGC_WANTCHARS = 0x0080,
                      DLGC_STATIC = 0x0100, DLGC_BUTTON = 0x2000;

// The bit of a key message's lParam that says Alt was held.
constexpr os::LPARAM kAltMask = 0x20000000;

// ---- Kinds, sets and events -------------------------------------------------------------------------

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

enum TControlStyleFlag : uint8_t {
    csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption, csOpaque,
    csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable, csNoStdEvents,
    csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint, csParentBackground
};
using TControlStyle = TSet<TControlStyleFlag>;

enum TControlStateFlag : uint8_t {
    csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating,
    csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking
};
using TControlState = TSet<TControlStateFlag>;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;

using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12,
                  crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18,
                  crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22, crSize = -22;

enum class TDragMode : uint8_t { dmManual, dmAutomatic };
enum class TDragKind : uint8_t { dkDrag, dkDock };
enum class TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
enum class TBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
using TLeftRight = TAlignment;
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
using TBorderWidth = int;

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled)>;
using TKeyEvent = std::function<void(TObject* sender, os::WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char16_t& key)>;
using TContextPopupEvent = std::function<void(TObject* sender, TPoint mousePos, bool& handled)>;
using TDragOverEvent =
    std::function<void(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(TObject* sender, TObject* source, int x, int y)>;
using TStartDragEvent = std::function<void(TObject* sender, TDragObject*& dragObject)>;
using TEndDragEvent = std::function<void(TObject* sender, TObject* target, int x, int y)>;

// What a click on an inactive window does: the control's answer, or the default (its parent's
// answer, then the system's).
enum class TMouseActivate : uint8_t { maDefault, maActivate, maActivateAndEat, maNoActivate, maNoActivateAndEat };
using TMouseActivateEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x,
                                               int y, int hitTest, TMouseActivate& mouseActivate)>;

// Custom alignment (alCustom): the order of two children, and the place of one child.
struct TAlignInfo {
    const std::vector<TControl*>* AlignList = nullptr;
    int ControlIndex = 0;
    TAlign Align = alNone;
    int Scratch = 0;
};
using TAlignInsertBeforeEvent = std::function<bool(TWinControl* sender, TControl* c1, TControl* c2)>;
using TAlignPositionEvent =
    std::function<void(TWinControl* sender, TControl* control, int& newLeft, int& newTop, int& newWidth,
                       int& newHeight, TRect& alignRect, const TAlignInfo& alignInfo)>;

// Docking events. The toolkit keeps these for controls that publish them; it does not dock.
class TDragDockObject;
using TStartDockEvent = std::function<void(TObject* sender, TDragDockObject*& dragObject)>;
using TDockDropEvent = std::function<void(TObject* sender, TDragDockObject* source, int x, int y)>;
using TDockOverEvent =
    std::function<void(TObject* sender, TDragDockObject* source, int x, int y, TDragState state, bool& accept)>;
using TGetSiteInfoEvent = std::function<void(TObject* sender, TControl* dockClient, TRect& influenceRect,
                                             TPoint mousePos, bool& canDock)>;
using TUnDockEvent = std::function<void(TObject* sender, TControl* client, TWinControl* newTarget, bool& allow)>;

enum class THelpType : uint8_t { htKeyword, htContext };
using THelpContext = int;
enum class TImeMode : uint8_t {
    imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese, imSHanguel,
    imHanguel
};

// The shift state of a mouse message's key flags, Alt read from the keyboard.
TShiftState KeysToShiftState(os::WPARAM keys);
// The shift state of a key message (Shift and Ctrl as held, Alt from the message).
TShiftState KeyDataToShiftState(os::LPARAM keyData);

// ---- Size constraints --------------------------------------------------------------------------------

class TSizeConstraints : public TPersistent {
public:
    explicit TSizeConstraints(TControl* control) : FControl(control) {}
    void Assign(TPersistent* source) override;
    int GetMinWidth() const { return FMinWidth; }
    int GetMinHeight() const { return FMinHeight; }
    int GetMaxWidth() const { return FMaxWidth; }
    int GetMaxHeight() const { return FMaxHeight; }
    void SetMinWidth(int value);
    void SetMinHeight(int value);
    void SetMaxWidth(int value);
    void SetMaxHeight(int value);
    // Limits a size to the constraints (0: no limit).
    void Apply(int& width, int& height) const;

private:
    void Changed();
    TControl* FControl;
    int FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
};

// ---- Margins and padding ---------------------------------------------------------------------------

// Space on the four sides: around a control that is aligned with margins (its Margins, 3 pixels
// each by default), or inside a windowed control around its aligned children (its Padding, none by
// default). A change realigns the control's parent (margins) or the control's children (padding).
class TMargins : public TPersistent {
public:
    explicit TMargins(TControl* control, int defaultValue = 3);
    void Assign(TPersistent* source) override;
    void GetPublishedProperties(TPropertyList& list) const override;
    int GetLeft() const { return FLeft; }
    int GetTop() const { return FTop; }
    int GetRight() const { return FRight; }
    int GetBottom() const { return FBottom; }
    void SetLeft(int value) { SetBounds(value, FTop, FRight, FBottom); }
    void SetTop(int value) { SetBounds(FLeft, value, FRight, FBottom); }
    void SetRight(int value) { SetBounds(FLeft, FTop, value, FBottom); }
    void SetBottom(int value) { SetBounds(FLeft, FTop, FRight, value); }
    void SetBounds(int left, int top, int right, int bottom);
    TControl* GetControl() const { return FControl; }
    // The rectangle widened by the margins (`inflate`), or narrowed by them.
    TRect Apply(const TRect& rect, bool inflate) const;
    TNotifyEvent OnChange;

private:
    TControl* FControl;
    int FLeft, FTop, FRight, FBottom;
};

class TPadding : public TMargins {
public:
    explicit TPadding(TControl* control) : TMargins(control, 0) {}
};

// ---- Drag and drop --------------------------------------------------------------------------------

// What is being dragged: made by the control the drag starts at (or its OnStartDrag), moved with
// the pointer over the controls that may take it, dropped or cancelled.
class TDragObject : public TObject {
public:
    ~TDragObject() override = default;

    // The images shown while dragging (nullptr: none).
    virtual TDragImageList* GetDragImages() { return nullptr; }
    // The cursor over a target that accepts (or not).
    virtual TCursor GetDragCursor(bool accepted, int x, int y);
    TControl* GetDragTarget() const { return FDragTarget; }
    TPoint GetDragPos() const { return FDragPos; }
    bool GetDropped() const { return FDropped; }
    bool GetCancelling() const { return FCancelling; }
    // Ends the drag: dropping on the current target (or not).
    void EndDrag(TObject* target, int x, int y);

protected:
    friend class TDragController;
    TControl* FDragTarget = nullptr;
    TPoint FDragPos;
    bool FDropped = false;
    bool FCancelling = false;
    bool FAutoFree = false;
};

// The drag object the toolkit makes for a control when OnStartDrag does not give one.
class TDragControlObject : public TDragObject {
public:
    explicit TDragControlObject(TControl* control) : FControl(control) {}
    TControl* GetControl() const { return FControl; }
    TDragImageList* GetDragImages() override;
    TCursor GetDragCursor(bool accepted, int x, int y) override;

private:
    TControl* FControl;
};

// An image list that can show one of its images under the pointer during a drag, drawn on the
// screen above every window.
class TDragImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
    ~TDragImageList() override;

    bool SetDragImage(int index, int hotSpotX, int hotSpotY);
    TPoint GetHotSpot() const { return FHotSpot; }
    // Starts showing the image with its hot spot at (x, y) of the window (nullptr: the screen).
    bool BeginDrag(os::HWND window, int x, int y);
    bool DragMove(int x, int y);
    bool EndDrag();
    void ShowDragImage();
    void HideDragImage();
    bool GetDragging() const { return FDragging; }
    // The screen rectangle the image covers now (empty while hidden).
    TRect GetImageRect() const;

private:
    void Place();
    int FDragIndex = 0;
    TPoint FHotSpot;
    os::HWND FDragWindow = nullptr;
    os::HWND FImageWindow = nullptr;
    TPoint FPosition;
    bool FDragging = false;
    bool FVisible = false;
};

// ---- TControl ------------------------------------------------------------------------------------------

// A control: a component with a place in a parent windowed control. Changes of the shared settings
// (font, colour, visibility, enabling, text, cursor) are announced with CM_ messages; messages reach
// the control through WindowProc (normally WndProc, then Dispatch to the handler of the message,
// else DefaultHandler).
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    void Assign(TPersistent* source) override;
    void GetPublishedProperties(TPropertyList& list) const override;
    void SetName(const std::string& name) override;
    void Loaded() override;

    TWinControl* GetParent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);
    bool HasParent() const { return FParent != nullptr; }

    int GetLeft() const { return FLeft; }
    int GetTop() const { return FTop; }
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    void SetLeft(int left) { SetBounds(left, FTop, FWidth, FHeight); }
    void SetTop(int top) { SetBounds(FLeft, top, FWidth, FHeight); }
    void SetWidth(int width) { SetBounds(FLeft, FTop, width, FHeight); }
    void SetHeight(int height) { SetBounds(FLeft, FTop, FWidth, height); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect GetBoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.left, r.top, RectWidth(r), RectHeight(r)); }
    // The area inside the control in its own coordinates.
    virtual TRect GetClientRect();
    int GetClientWidth() { return RectWidth(GetClientRect()); }
    int GetClientHeight() { return RectHeight(GetClientRect()); }
    void SetClientWidth(int width);
    void SetClientHeight(int height);
    virtual void SetClientSize(int width, int height);
    // The screen position of the client area's top-left corner.
    virtual TPoint GetClientOrigin();
    TPoint ClientToScreen(TPoint point);
    TPoint ScreenToClient(TPoint point);

    TAlign GetAlign() const { return FAlign; }
    void SetAlign(TAlign align);
    TAnchors GetAnchors() const { return FAnchors; }
    void SetAnchors(TAnchors anchors);
    TSizeConstraints* GetConstraints() const { return FConstraints.get(); }
    // With AlignWithMargins an aligned control keeps its Margins free around it.
    TMargins* GetMargins() const { return FMargins.get(); }
    void SetMargins(TMargins* margins);
    bool GetAlignWithMargins() const { return FAlignWithMargins; }
    void SetAlignWithMargins(bool alignWithMargins);
    bool GetAutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool autoSize);

    bool GetVisible() const { return FVisible; }
    void SetVisible(bool visible);
    void Show();
    void Hide();
    // Visible here and in every parent up to a form, or to one without parent.
    bool IsShowingInTree() const;
    virtual bool GetEnabled() const { return FEnabled; }
    virtual void SetEnabled(bool enabled);

    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* font);
    bool GetParentFont() const { return FParentFont; }
    void SetParentFont(bool parentFont);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor color);
    bool GetParentColor() const { return FParentColor; }
    void SetParentColor(bool parentColor);
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor cursor);
    std::string GetHint() const { return FHint; }
    void SetHint(const std::string& hint);
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool showHint);
    bool GetParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool parentShowHint);
    // Which help topic the control has: a keyword or a context number (setting one picks it).
    THelpType GetHelpType() const { return FHelpType; }
    void SetHelpType(THelpType helpType) { FHelpType = helpType; }
    std::string GetHelpKeyword() const { return FHelpKeyword; }
    void SetHelpKeyword(const std::string& keyword);
    THelpContext GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(THelpContext context);
    std::string GetText() const { return FText; }
    void SetText(const std::string& text);
    std::string GetCaption() const { return FText; }
    void SetCaption(const std::string& caption) { SetText(caption); }
    bool GetIsControl() const { return FIsControl; }

    TControlStyle GetControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle style) { FControlStyle = style; }
    TControlState GetControlState() const { return FControlState; }
    void SetControlState(TControlState state) { FControlState = state; }

    // Sends a message straight to the control's WindowProc; the answer.
    os::LRESULT Perform(os::UINT msg, os::WPARAM wParam = 0, os::LPARAM lParam = 0);
    // Where the control's messages go first; a caller may put its own procedure in front and
    // pass on to the one it replaced.
    std::function<void(TMessage&)> WindowProc;
    virtual void WndProc(TMessage& message);
    // Calls the handler of the message, else DefaultHandler.
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);

    virtual void Invalidate();
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront() { SetZOrder(true); }
    void SendToBack() { SetZOrder(false); }

    bool GetMouseCapture() const;
    void SetMouseCapture(bool capture);
    virtual TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* menu);
    TBasicAction* GetAction() const { return FAction; }
    void SetAction(TBasicAction* action);
    // Called when the action's state changes (and when it is set, with checkDefaults true).
    virtual void ActionChange(TObject* sender, bool checkDefaults);

    // Drag and drop.
    TDragMode GetDragMode() const { return FDragMode; }
    void SetDragMode(TDragMode mode) { FDragMode = mode; }
    TDragKind GetDragKind() const { return FDragKind; }
    void SetDragKind(TDragKind kind) { FDragKind = kind; }
    TCursor GetDragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor cursor) { FDragCursor = cursor; }
    // Starts dragging this control: at once, or once the pointer moved `threshold` pixels
    // (-1: the system's drag distance) with the left button held.
    void BeginDrag(bool immediate, int threshold = -1);
    void EndDrag(bool drop);
    bool Dragging() const;
    // Asks the control whether it takes `source` at (x, y) (client coordinates).
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DragDrop(TObject* source, int x, int y);
    virtual TDragImageList* GetDragImages() { return nullptr; }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TContextPopupEvent OnContextPopup;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;
    TNotifyEvent OnResize;
    TMouseActivateEvent OnMouseActivate;
    TStartDockEvent OnStartDock;
    TEndDragEvent OnEndDock;

    // Called by the toolkit (the drag controller, the application's message handling).
    virtual void Click();
    virtual void DblClick();
    virtual void DoStartDrag(TDragObject*& dragObject);
    virtual void DoEndDrag(TObject* target, int x, int y);

protected:
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
    // The answer to a click that activates the window (x, y in client coordinates); OnMouseActivate.
    virtual TMouseActivate MouseActivate(TMouseButton button, TShiftState shift, int x, int y, int hitTest);
    virtual void DoContextPopup(TPoint mousePos, bool& handled);
    virtual void Resize();
    virtual void RequestAlign();
    virtual void SetZOrder(bool topMost);
    virtual void VisibleChanging() {}
    virtual bool CanResize(int& newWidth, int& newHeight);
    // The size the control wants with AutoSize (false: keep the size).
    virtual bool CanAutoSize(int& newWidth, int& newHeight);
    void AdjustSize();
    void InvalidateControl(bool isVisible, bool isOpaque);
    void UpdateAnchorRules();
    void Notification(TComponent* component, TOperation operation) override;
    void BeforeDestruction() override;
    virtual void ParentChanged() {}

    // Handlers of the messages the control answers.
    virtual void WMLButtonDown(TMessage& message);
    virtual void WMLButtonUp(TMessage& message);
    virtual void WMLButtonDblClk(TMessage& message);
    virtual void WMRButtonDown(TMessage& message);
    virtual void WMRButtonUp(TMessage& message);
    virtual void WMRButtonDblClk(TMessage& message);
    virtual void WMMButtonDown(TMessage& message);
    virtual void WMMButtonUp(TMessage& message);
    virtual void WMMouseMove(TMessage& message);
    virtual void WMMouseWheel(TMessage& message);
    virtual void WMContextMenu(TMessage& message);
    virtual void WMCancelMode(TMessage& message);
    virtual void WMWindowPosChanged(TMessage& message);
    virtual void CMEnabledChanged(TMessage& message);
    virtual void CMVisibleChanged(TMessage& message);
    virtual void CMFontChanged(TMessage& message);
    virtual void CMColorChanged(TMessage& message);
    virtual void CMParentFontChanged(TMessage& message);
    virtual void CMParentColorChanged(TMessage& message);
    virtual void CMParentShowHintChanged(TMessage& message);
    virtual void CMHitTest(TMessage& message);
    virtual void CMMouseEnter(TMessage& message);
    virtual void CMMouseLeave(TMessage& message);
    virtual void CMHintShow(TMessage& message);
    virtual void CMCursorChanged(TMessage& message);
    virtual void CMTextChanged(TMessage& message);
    virtual void CMDrag(TMessage& message);

    TControlStyle FControlStyle;
    TControlState FControlState;
    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    std::string FText;
    bool FIsControl = false;

private:
    friend class TWinControl;
    void DoMouseDown(TMessage& message, TMouseButton button, TShiftState shift);
    void DoMouseUp(TMessage& message, TMouseButton button);
    void FontChanged();

    bool FVisible = true;
    bool FEnabled = true;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    TPoint FAnchorRules;
    TPoint FOriginalParentSize;
    bool FAnchorMove = false;
    bool FAutoSize = false;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    TColor FColor = clWindow;
    bool FParentColor = true;
    TCursor FCursor = crDefault;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    THelpType FHelpType = THelpType::htContext;
    std::string FHelpKeyword;
    THelpContext FHelpContext = 0;
    std::unique_ptr<TMargins> FMargins;
    bool FAlignWithMargins = false;
    TPopupMenu* FPopupMenu = nullptr;
    TBasicAction* FAction = nullptr;
    TDragMode FDragMode = TDragMode::dmManual;
    TDragKind FDragKind = TDragKind::dkDrag;
    TCursor FDragCursor = crDrag;
    std::unique_ptr<TSizeConstraints> FConstraints;
};

// A control without a window of its own: its parent paints it (WM_PAINT with the parent's device
// context, moved to the control's place) through its canvas.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;
    TCanvas* GetCanvas() const;
    void Dispatch(TMessage& message) override;

protected:
    virtual void Paint() {}
    virtual void WMPaint(TMessage& message);

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

// The canvas of a control: made on the control's device context when it is drawn on outside a
// paint message (for a graphic control, the parent's context moved and clipped to the control).
class TControlCanvas : public TCanvas {
public:
    TControlCanvas() = default;
    ~TControlCanvas() override;
    TControl* GetControl() const { return FControl; }
    void SetControl(TControl* control);
    void FreeHandle();
    // The text output options that follow the control's reading direction (none here).
    void UpdateTextFlags() {}

protected:
    void CreateHandle() override;

private:
    TControl* FControl = nullptr;
    os::HDC FDeviceContext = nullptr;
    os::HWND FWindowHandle = nullptr;
};

// ---- TWinControl --------------------------------------------------------------------------------------

// What CreateParams hands to the window's creation.
struct TCreateParams {
    std::string Caption;
    os::DWORD Style = 0;
    os::DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    os::HWND WndParent = nullptr;
    void* Param = nullptr;
    os::WNDCLASS WindowClass;
    std::string WinClassName;
};

// A control with a window of its own. The window is made when first needed (and made again with
// RecreateWnd); its messages reach the control's WindowProc. Child controls are painted after the
// control itself; windowed children paint themselves.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    void GetPublishedProperties(TPropertyList& list) const override;

    // The window, made (with its parents') when it does not exist yet.
    os::HWND GetHandle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    // The window if it exists (never makes it).
    os::HWND GetWindowHandle() const { return FHandle; }
    void HandleNeeded();
    // A foreign window as parent for a control without parent control.
    os::HWND GetParentWindow() const { return FParentWindow; }
    void SetParentWindow(os::HWND window);
    // The control that owns the window (of this module), nullptr for other windows.
    static TWinControl* FindControl(os::HWND window);
    void RecreateWnd();
    // The window is being made anew (its state is kept meanwhile); marked around a destruction of
    // the window that another window will follow.
    bool IsRecreating() const { return FRecreating > 0; }
    void UpdateRecreatingFlag(bool recreating);
    // Destroys the window and those of the children; the control keeps its state.
    virtual void DestroyHandle();

    int GetControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }
    // Graphic controls first, then windowed ones, each in z-order from the bottom.
    TControl* GetControl(int index) const;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(TControl* control) const;
    // The child under the point (client coordinates), the topmost visible one (enabled, unless
    // allowDisabled); windowed children only with allowWinControls.
    TControl* ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls = false);

    void DisableAlign();
    void EnableAlign();
    void Realign();
    bool GetShowing() const { return FShowing; }

    virtual bool CanFocus();
    bool Focused() const;
    virtual void SetFocus();
    int GetTabOrder() const;
    void SetTabOrder(int order);
    bool GetTabStop() const { return FTabStop; }
    void SetTabStop(bool tabStop);
    // The windowed controls of the tree in tab order.
    void GetTabOrderList(std::vector<TWinControl*>& list);
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent);
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
    void SelectFirst();

    bool GetDoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool doubleBuffered) { FDoubleBuffered = doubleBuffered; }
    TBrush* GetBrush() const { return FBrush.get(); }
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool ctl3D);
    bool GetParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool parentCtl3D);
    bool GetParentBackground() const { return FControlStyle.Contains(csParentBackground); }
    void SetParentBackground(bool parentBackground);
    // The space kept free inside the control around its aligned children.
    TPadding* GetPadding() const { return FPadding.get(); }
    void SetPadding(TPadding* padding);
    TImeMode GetImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode mode) { FImeMode = mode; }
    std::string GetImeName() const { return FImeName; }
    void SetImeName(const std::string& name) { FImeName = name; }
    // Docking settings, kept for the controls that publish them.
    bool GetDockSite() const { return FDockSite; }
    void SetDockSite(bool dockSite) { FDockSite = dockSite; }
    bool GetUseDockManager() const { return FUseDockManager; }
    void SetUseDockManager(bool useDockManager) { FUseDockManager = useDockManager; }

    // Moves the content by (dx, dy) pixels: the children move, the window is repainted.
    void ScrollBy(int dx, int dy);
    // Sends the message to every child (stops at the first that answers non-zero).
    void Broadcast(TMessage& message);
    // Sends the message to every child with the control as the parameter source.
    void NotifyControls(os::UINT msg);
    // Draws the control and its children into a device context at (x, y).
    void PaintTo(os::HDC dc, int x, int y);

    void SetBounds(int left, int top, int width, int height) override;
    TRect GetClientRect() override;
    TPoint GetClientOrigin() override;
    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void SetParent(TWinControl* parent) override;
    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TMouseWheelEvent OnMouseWheel;
    TAlignInsertBeforeEvent OnAlignInsertBefore;
    TAlignPositionEvent OnAlignPosition;
    TDockDropEvent OnDockDrop;
    TDockOverEvent OnDockOver;
    TGetSiteInfoEvent OnGetSiteInfo;
    TUnDockEvent OnUnDock;

protected:
    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& params);
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    virtual void CreateHandle();
    void UpdateControlState();
    virtual void UpdateShowing();
    virtual void AlignControls(TControl* control, TRect& rect);
    virtual void AdjustClientRect(TRect& rect);
    // The order and place of children aligned alCustom (OnAlignInsertBefore, OnAlignPosition).
    virtual bool CustomAlignInsertBefore(TControl* c1, TControl* c2);
    virtual void CustomAlignPosition(TControl* control, int& newLeft, int& newTop, int& newWidth, int& newHeight,
                                     TRect& alignRect, const TAlignInfo& alignInfo);
    void AlignControl(TControl* control);
    virtual void PaintWindow(os::HDC dc);
    void PaintControls(os::HDC dc, TControl* first);
    void PaintHandler(TMessage& message);
    virtual void KeyDown(os::WORD& key, TShiftState shift);
    virtual void KeyUp(os::WORD& key, TShiftState shift);
    virtual void KeyPress(char16_t& key);
    virtual void DoEnter();
    virtual void DoExit();
    bool DoKeyDown(TMessage& message);
    bool DoKeyUp(TMessage& message);
    bool DoKeyPress(TMessage& message);
    // Whether a popup menu of the control or its parents, or the form, takes the key as a
    // shortcut (and runs it).
    bool IsMenuKey(TMessage& message);
    void RequestAlign() override;
    void SetZOrder(bool topMost) override;
    void BeforeDestruction() override;
    // The window's default message handling (the class's or the subclassed procedure).
    os::WNDPROC GetDefWndProc() const { return FDefWndProc; }
    void SetDefWndProc(os::WNDPROC proc) { FDefWndProc = proc; }

    virtual void WMPaint(TMessage& message);
    virtual void WMEraseBkgnd(TMessage& message);
    virtual void WMSetFocus(TMessage& message);
    virtual void WMKillFocus(TMessage& message);
    virtual void WMKeyDown(TMessage& message);
    virtual void WMSysKeyDown(TMessage& message);
    virtual void WMKeyUp(TMessage& message);
    virtual void WMSysKeyUp(TMessage& message);
    virtual void WMChar(TMessage& message);
    virtual void WMSize(TMessage& message);
    virtual void WMMove(TMessage& message);
    void WMWindowPosChanged(TMessage& message) override;
    virtual void WMNCDestroy(TMessage& message);
    virtual void WMMouseActivate(TMessage& message);
    virtual void WMSetCursor(TMessage& message);
    void WMContextMenu(TMessage& message) override;
    virtual void WMCommand(TMessage& message);
    virtual void WMNotify(TMessage& message);
    virtual void WMGetDlgCode(TMessage& message);
    virtual void CNKeyDown(TMessage& message);
    virtual void CNKeyUp(TMessage& message);
    virtual void CNChar(TMessage& message);
    virtual void CNSysKeyDown(TMessage& message);
    virtual void CNSysChar(TMessage& message);
    virtual void CMChildKey(TMessage& message);
    virtual void CMDialogKey(TMessage& message);
    virtual void CMDialogChar(TMessage& message);
    virtual void CMFocusChanged(TMessage& message);
    virtual void CMInvalidate(TMessage& message);
    void CMEnabledChanged(TMessage& message) override;
    void CMVisibleChanged(TMessage& message) override;
    virtual void CMShowingChanged(TMessage& message);
    void CMColorChanged(TMessage& message) override;
    void CMFontChanged(TMessage& message) override;
    virtual void CMCtl3DChanged(TMessage& message);
    virtual void CMParentCtl3DChanged(TMessage& message);
    void CMCursorChanged(TMessage& message) override;
    virtual void CMEnter(TMessage& message);
    virtual void CMExit(TMessage& message);
    virtual void CMSysColorChange(TMessage& message);
    virtual void CMRecreateWnd(TMessage& message);
    virtual void CMShowHintChanged(TMessage& message);
    virtual void CMTabStopChanged(TMessage& message);

    os::HWND FHandle = nullptr;

private:
    friend class TControl;
    friend class TCustomForm;
    friend os::LRESULT ControlWindowProc(os::HWND, os::UINT, os::WPARAM, os::LPARAM);
    void Insert(TControl* control);
    void Remove(TControl* control);
    void UpdateBounds();
    os::HWND PrecedingWindow(TWinControl* control) const;
    void RemoveFocus(bool removing);
    bool IsControlMouseMsg(TMessage& message);
    void DoPosition(TControl* control, TAlign align, TRect& rect, const TAlignInfo& alignInfo);
    void DoAlign(TControl* control, TAlign align, TRect& rect);
    void UpdateTabOrder(int order);

    std::vector<TControl*> FControls;      // graphic children
    std::vector<TWinControl*> FWinControls; // windowed children
    std::vector<TWinControl*> FTabList;
    os::HWND FParentWindow = nullptr;
    os::WNDPROC FDefWndProc = nullptr;
    std::unique_ptr<TBrush> FBrush;
    int FAlignLevel = 0;
    bool FShowing = false;
    bool FTabStop = false;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    bool FDoubleBuffered = false;
    int FRecreating = 0;
    std::unique_ptr<TPadding> FPadding;
    TImeMode FImeMode = TImeMode::imDontCare;
    std::string FImeName;
    bool FDockSite = false;
    bool FUseDockManager = false;
};

// A windowed control that paints itself on a canvas (Paint).
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;
    TCanvas* GetCanvas() const;

protected:
    virtual void Paint() {}
    void PaintWindow(os::HDC dc) override;
    void WMPaint(TMessage& message) override;

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

// ---- Capture and the mouse ------------------------------------------------------------------------------

// The control that receives the mouse messages while captured (a graphic control through its
// parent's window).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// Told after a control was inserted into a parent (nothing when empty).
using TControlInsertHook = std::function<void(TWinControl* parent, TControl* control)>;
void SetControlInsertHook(TControlInsertHook hook);

// How the toolkit's own frame painting (scroll boxes, the grid's scroll bars) gets a window's
// device context: the system's GetWindowDC, unless a control library that prints windows into
// other surfaces hands down its own, which answers its print context while it prints. A context
// that is no window's own is not released by ReleaseDC.
using TWindowDCProc = os::HDC (*)(os::HWND window);
TWindowDCProc& ToolkitWindowDC();

// Ends the drag under way without dropping (nothing when none).
void CancelDrag();
// The control under a screen point (graphic controls included unless only windowed are wanted).
TControl* FindDragTarget(TPoint pos, bool allowDisabled);
// The windowed control of this module whose window is under the screen point.
TWinControl* FindVCLWindow(TPoint pos);
// The form the control lies on (nullptr when none).
TCustomForm* GetParentForm(TControl* control);
// The form, raising EInvalidOperation "Control '<name>' has no parent window" when there is none.
TCustomForm* ValidParentForm(TControl* control);
// Tells whether `text` has `key` as its accelerator (the letter after a single "&").
bool IsAccel(char16_t key, const std::string& text);
// The text without its accelerator marks ("&&" gives "&").
std::string StripHotkey(const std::string& text);
// The short part of a hint (before "|") and the long part (after it, or the whole hint).
std::string GetShortHint(const std::string& hint);
std::string GetLongHint(const std::string& hint);
// Sends CM_CANCELMODE to the focus control when it is not `sender`.
void SendCancelMode(TControl* sender);
// The system cursor handle of a cursor value.
os::HCURSOR CursorHandle(TCursor cursor);

// The pointer as the toolkit sees it.
class TMouse {
public:
    TPoint GetCursorPos() const;
    void SetCursorPos(TPoint pos) const;
    os::HWND GetCapture() const { return os::GetCapture(); }
    bool GetMousePresent() const { return true; }
    int GetDragThreshold() const { return FDragThreshold; }
    void SetDragThreshold(int value) { FDragThreshold = value; }
    bool GetDragImmediate() const { return FDragImmediate; }
    void SetDragImmediate(bool value) { FDragImmediate = value; }
    int GetWheelScrollLines() const;

private:
    int FDragThreshold = 5;
    bool FDragImmediate = true;
};
TMouse& Mouse();

} // namespace vcl
