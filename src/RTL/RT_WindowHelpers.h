// Low-level helpers of the user-interface side: a hidden message window that forwards to a
// handler, dialog size and position kept in the registry per dialog class, the monitor under a
// point, saving and restoring a device context's clipping, a parent's background painted into a
// child's device context, colour arithmetic, a path shortened to a pixel width, and the code hooks
// through which the framework redirects routines it must intercept.
#pragma once

#include "os/Screen.h"
#include "os/WinTypes.h"
#include "vcl/Controls.h"
#include "vcl/Forward.h"
#include "vcl/Graphics.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace gorvik {

// ---- Hidden window ---------------------------------------------------------------------------------

// A hidden message-only window whose messages go to OnMessage (assigned by the owner after
// construction). A message the handler leaves unhandled gets the default window procedure's answer.
class TCustomWndProcObject {
public:
    TCustomWndProcObject();
    ~TCustomWndProcObject();
    TCustomWndProcObject(const TCustomWndProcObject&) = delete;
    TCustomWndProcObject& operator=(const TCustomWndProcObject&) = delete;

    os::HWND Handle = nullptr;
    std::function<void(vcl::TMessage& message, bool& handled)> OnMessage;

private:
    os::LRESULT MessageHandler(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam);
};

// ---- Dialog geometry -------------------------------------------------------------------------------

// The registry key (below HKEY_CURRENT_USER) under which dialogs keep their geometry, one section
// per dialog class: the platform key and "\Forms", set at start-up and cleared at shut-down.
std::string& FormsRegistryKey();

// Starts from the dialog's current bounds and replaces width and height, left and top, by the
// stored values when asked to; values that are missing keep the current ones. All four bounds are
// set at once.
void RestoreDialogGeometry(vcl::TCustomForm* dialog, bool restoreSize, bool restorePosition);
// Stores "Width" and "Height" and/or "Left" and "Top" in the dialog class's section, as one change
// of the registry. A registry that cannot take them is told to the user in one error box and
// changes nothing; false then. Never raises, so a dialog closing always closes.
bool SaveDialogGeometry(vcl::TCustomForm* dialog, bool saveSize, bool savePosition);

// ---- Monitors and device contexts ----------------------------------------------------------------

// The monitor nearest to the point; the record stays all zero when there is none.
void GetMonitorInfoAtPoint(os::POINT point, os::MONITORINFO& info);

// Keeps a copy of the device context's clip region in `saved` (nullptr when the context does not
// clip), then removes the rectangle from the clip area (exclude) or limits the clip area to it.
void SaveClipRegion(os::HDC dc, const os::RECT& rect, os::HRGN& saved, bool exclude);
// Puts the saved clip region back (nullptr removes clipping) and deletes it.
void RestoreClipRegion(os::HDC dc, os::HRGN saved);

// Paints the parent window's background and content into the control's device context at the
// control's place, so that the control shows what lies behind it. Nothing without parent window.
void PaintParentBackground(vcl::TControl* control, os::HDC dc);

// ---- Colours ---------------------------------------------------------------------------------------
// System colours are resolved to their RGB value first; results are plain RGB colours.

// Each channel multiplied by the factor, rounded (halves to even) and kept within 0..255.
vcl::TColor ScaleColor(vcl::TColor color, double factor);
// 76/255 of the first colour and 179/255 of the second, per channel, rounded.
vcl::TColor BlendColors(vcl::TColor first, vcl::TColor second);
// Each channel raised by the amount, at most 255.
vcl::TColor LightenColor(vcl::TColor color, uint8_t amount);
// Each channel lowered by the amount, at least 0.
vcl::TColor DarkenColor(vcl::TColor color, uint8_t amount);
// The colour of warning texts: red FF, green 40, blue 40.
vcl::TColor GetWarningTextColor();

// ---- Paths for display -----------------------------------------------------------------------------

// The path with its leading folder names replaced by "..." one by one, then the drive and the
// folder dropped, until the canvas shows it within maxWidth pixels or nothing more can go. A path
// without a separator past its first character is returned unchanged.
std::string ShortenPathForDisplay(const std::string& path, vcl::TCanvas& canvas, int maxWidth);

// ---- Code hooks --------------------------------------------------------------------------------------
// A hooked routine is reached through a slot: a function pointer that every caller calls through.
// Installing a hook saves the slot's bytes and points the slot at the replacement; removing it
// writes the saved bytes back. Code itself is never written.

// The size of a slot: one function pointer.
inline constexpr size_t kCodeSlotSize = sizeof(void (*)());

// One redirected slot: Target is the slot (nullptr when the redirection failed or was never made),
// SavedBytes the slot's bytes before redirection (the first kCodeSlotSize of them are used).
struct TCodeHook {
    void* Target = nullptr;
    std::array<uint8_t, 8> SavedBytes{};
};
static_assert(kCodeSlotSize <= sizeof(TCodeHook::SavedBytes), "a slot must fit the saved bytes");

// The displacement a 5-byte relative jump placed at `from` needs to reach `to`: to - from - 5.
int32_t JumpDisplacement(uintptr_t from, uintptr_t to);

// Copies `count` bytes to `address`, whose memory holds `capacity` bytes. False (and nothing
// written) when the address or the bytes are nil or the bytes do not fit.
bool WriteCodeBytes(void* address, size_t capacity, const void* bytes, size_t count);

// The untyped form of InstallCodeHook: `slot` and `replacement` each point at kCodeSlotSize bytes.
void InstallCodeHookBytes(void* slot, const void* replacement, TCodeHook& hook);

// Saves the slot's bytes in the hook and points the slot at the replacement; Target is the slot
// when that worked, else nullptr.
template <class TFunction>
void InstallCodeHook(TFunction*& slot, TFunction* replacement, TCodeHook& hook) {
    static_assert(sizeof(TFunction*) == kCodeSlotSize, "a slot is one function pointer");
    InstallCodeHookBytes(&slot, &replacement, hook);
}

// When Target is set, writes the saved bytes back into the slot exactly (Target stays set).
void RemoveCodeHook(TCodeHook& hook);

// The routine the slot held before the hook was installed, for a replacement that passes on to it.
template <class TFunction>
TFunction* SavedCodeTarget(const TCodeHook& hook) {
    static_assert(sizeof(TFunction*) == kCodeSlotSize, "a slot is one function pointer");
    TFunction* saved = nullptr;
    std::memcpy(&saved, hook.SavedBytes.data(), sizeof(saved));
    return saved;
}

} // namespace gorvik
