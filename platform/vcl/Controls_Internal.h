// State the control units share inside this module: the windows of this module's controls, the
// control being created, the capture and mouse controls, the message hook that finds dispatched
// key messages, and the drag under way.
#pragma once

#include "vcl/ActnList_Internal.h"
#include "vcl/Controls.h"

#include "os/OsContext.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TDragController;

struct TControlGlobals {
    TControlGlobals();
    ~TControlGlobals();
    std::map<os::HWND, TWinControl*> Windows;
    TWinControl* CreationControl = nullptr;
    TControl* CaptureControl = nullptr;
    // The control the pointer is over, told CM_MOUSEENTER and CM_MOUSELEAVE.
    TControl* MouseControl = nullptr;
    os::HWND TrackedWindow = nullptr;
    // Window classes registered by this module: the toolkit class name to the registered name.
    std::map<std::string, std::string> Classes;
    // A key message read from the queue and not yet dispatched.
    bool HasPendingKey = false;
    os::MSG PendingKey;
    os::HHOOK GetMessageHook = nullptr;
    os::TOsContext* HookContext = nullptr;
    std::unique_ptr<TDragController> Drag;
    // Counts focus changes, so that a focus message handler can tell whether focus moved meanwhile.
    int FocusCount = 0;
    // Counts the context-menu messages windows received, to tell whether one came already.
    unsigned long long ContextMenus = 0;
    // Control canvases holding a device context of their own, freed after every message.
    std::vector<TControlCanvas*> CanvasesWithContext;
    // The controls and menu items that follow an action.
    TActionClients ActionClients;
};

TControlGlobals& ControlGlobals();

// Installs the module's queue hook in the current operating-system context when it is missing.
void EnsureMessageHook();
// The window procedure of every window made by this module's controls.
os::LRESULT ControlWindowProc(os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam);
// Sends CM_MOUSEENTER and CM_MOUSELEAVE when the control under the pointer changed.
void UpdateMouseControl();
// A control is going: nothing of the shared state may point to it any more.
void ControlDestroyed(TControl* control);

// Frees the device contexts control canvases took outside painting.
void FreeDeviceContexts();

// Runs the drag under way with the mouse and key messages; true when the message was taken.
bool DragHandleMessage(const os::MSG& msg);

// Forgets every window and hook of the module (the operating-system context has gone).
void ResetControlGlobals();

} // namespace vcl
