/*
 * Carries out the user-interface helpers. A hidden window passes each message to a replaceable
 * handler and falls back to the default window procedure. Dialog bounds are read from and written
 * to the registry in a section named after the dialog's class, with writes grouped in one batch
 * and failures reported instead of raised. Clip regions and window origins are saved and restored
 * around drawing. Colour routines resolve a colour to RGB and map each channel separately. Hooks
 * swap the bytes of a function-pointer slot and keep the old bytes for putting them back.
 */
#include "RTL/RT_WindowHelpers.h"

#include "RTL/RT_Dialogs.h"
#include "os/Messages.h"
#include "os/Painting.h"
#include "os/RegistryBatch.h"
#include "os/Windowing.h"
#include "rtl/Registry.h"
#include "rtl/SysUtils.h"
#include "vcl/Forms.h"

#include <algorithm>
#include <cstring>

namespace gorvik {

// ---- Hidden window ---------------------------------------------------------------------------------

TCustomWndProcObject::TCustomWndProcObject() {
    // The lambda captures this, so the object must stay at its address while the window lives,
    // which is why copying is deleted. Until OnMessage is assigned, every message gets the default
    // answer.
    Handle = os::AllocateHWnd([this](os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
        return MessageHandler(window, msg, wParam, lParam);
    });
}

// Only a window that was actually allocated is released; the handle is then cleared so nothing
// refers to the freed window.
TCustomWndProcObject::~TCustomWndProcObject() {
    if (Handle)
        os::DeallocateHWnd(Handle);
    Handle = nullptr;
}

os::LRESULT TCustomWndProcObject::MessageHandler(os::HWND window, os::UINT msg, os::WPARAM wParam,
                                                 os::LPARAM lParam) {
    // Result starts at 0; a handler that sets handled without writing Result answers 0.
    vcl::TMessage message{msg, wParam, lParam, 0};
    bool handled = false;
    if (OnMessage)
        OnMessage(message, handled);
    if (!handled)
        message.Result = os::DefWindowProc(window, msg, wParam, lParam);
    return message.Result;
}

// ---- Dialog geometry -------------------------------------------------------------------------------

std::string& FormsRegistryKey() {
    // A function-local static exists from the first call on, whatever order the units start in; it
    // stays empty until start-up assigns it.
    static std::string key;
    return key;
}

namespace {

// A geometry that cannot be kept costs the user nothing but the place of the dialog: one box says
// so, naming the dialog by its caption, and nothing is raised, so that the dialog still closes.
void ReportUnsavedGeometry(const vcl::TCustomForm& dialog, const std::string& reason) {
    // Example: an empty caption gives "The size and place of a window could not be saved: …"; a
    // caption "Options" gives "of the window \"Options\"".
    const std::string caption = dialog.GetCaption();
    const std::string window = caption.empty() ? "a window" : "the window \"" + caption + "\"";
    // An exception raised while showing the box is swallowed here, so SaveDialogGeometry can still
    // return false.
    try {
        ShowErrorMessage("The size and place of " + window + " could not be saved: " + reason);
    } catch (const std::exception&) {
        // Telling is the last step; the dialog closes all the same.
    }
}

} // namespace

// The current bounds serve as the defaults of ReadInteger, so a missing value leaves that bound as
// it is. Because the section is the class name, every instance of one dialog class shares one
// stored geometry.
void RestoreDialogGeometry(vcl::TCustomForm* dialog, bool restoreSize, bool restorePosition) {
    rtl::TRegIniFile storage(FormsRegistryKey());
    const std::string section = dialog->ClassName();
    int width = dialog->GetWidth();
    int height = dialog->GetHeight();
    int left = dialog->GetLeft();
    int top = dialog->GetTop();
    if (restoreSize) {
        width = storage.ReadInteger(section, "Width", width);
        height = storage.ReadInteger(section, "Height", height);
    }
    if (restorePosition) {
        left = storage.ReadInteger(section, "Left", left);
        top = storage.ReadInteger(section, "Top", top);
    }
    dialog->SetBounds(left, top, width, height);
}

// Write failures and a failing commit both end in the catch below, which reports them and returns
// false.
bool SaveDialogGeometry(vcl::TCustomForm* dialog, bool saveSize, bool savePosition) {
    const std::string section = dialog->ClassName();
    try {
        // One change of the store: a kill keeps the old geometry or the new one, never half.
        os::TRegistryBatch batch;
        {
            // The inner scope ends the storage object before Commit, so all of its writes have
            // been made when the batch is committed.
            rtl::TRegIniFile storage(FormsRegistryKey());
            if (saveSize) {
                storage.WriteInteger(section, "Width", dialog->GetWidth());
                storage.WriteInteger(section, "Height", dialog->GetHeight());
            }
            if (savePosition) {
                storage.WriteInteger(section, "Left", dialog->GetLeft());
                storage.WriteInteger(section, "Top", dialog->GetTop());
            }
        }
        // A non-success status becomes an exception so it takes the same reporting path as a
        // failed write.
        if (const os::LONG status = batch.Commit(); status != os::ERROR_SUCCESS)
            throw rtl::Exception(rtl::RegistryErrorMessage(status));
        return true;
    } catch (const std::exception& error) {
        ReportUnsavedGeometry(*dialog, error.what());
        return false;
    }
}

// ---- Monitors and device contexts ----------------------------------------------------------------

void GetMonitorInfoAtPoint(os::POINT point, os::MONITORINFO& info) {
    // The record is zeroed and cbSize left 0 until a monitor is found, so callers can test cbSize
    // to tell a filled record from an empty one.
    info = os::MONITORINFO{};
    info.cbSize = 0;
    const os::HMONITOR monitor = os::MonitorFromPoint(point, os::MONITOR_DEFAULTTONEAREST);
    if (!monitor)
        return;
    info.cbSize = sizeof(os::MONITORINFO);
    os::GetMonitorInfo(monitor, &info);
}

// The empty region is only a destination: GetClipRgn copies the context's clip region into it. Any
// answer other than 1 (0 for no clip region, -1 for an error) deletes it and leaves saved null.
// RestoreClipRegion must be called with the same region afterwards.
void SaveClipRegion(os::HDC dc, const os::RECT& rect, os::HRGN& saved, bool exclude) {
    saved = os::CreateRectRgn(0, 0, 0, 0);
    if (os::GetClipRgn(dc, saved) != 1) {
        os::DeleteObject(saved);
        saved = nullptr;
    }
    if (exclude)
        os::ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    else
        os::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
}

// SelectClipRgn with a null region removes clipping. Because the context keeps its own copy of the
// region, the saved region can be deleted right after.
void RestoreClipRegion(os::HDC dc, os::HRGN saved) {
    os::SelectClipRgn(dc, saved);
    if (saved)
        os::DeleteObject(saved);
}

namespace {

// The window the control's own window lies in: the parent of its window, or for a control
// without window of its own the window of its parent control.
os::HWND ParentWindowOf(vcl::TControl* control) {
    // A windowed control without an allocated handle takes the second path: the window of its
    // parent control.
    if (auto* windowed = dynamic_cast<vcl::TWinControl*>(control); windowed && windowed->HandleAllocated())
        return os::GetParent(windowed->GetWindowHandle());
    vcl::TWinControl* parent = control->GetParent();
    return parent && parent->HandleAllocated() ? parent->GetWindowHandle() : nullptr;
}

} // namespace

void PaintParentBackground(vcl::TControl* control, os::HDC dc) {
    const os::HWND parent = ParentWindowOf(control);
    if (!parent)
        return;
    // SaveDC and RestoreDC bracket the drawing, so whatever state the parent's painting changes in
    // the context is undone.
    const int saved = os::SaveDC(dc);
    // The parent's point (Left, Top) lands on the control's origin.
    os::OffsetWindowOrgEx(dc, control->GetLeft(), control->GetTop(), nullptr);
    // Both messages are sent, not posted, so the parent has finished painting before the origin is
    // moved back. Example: a control at (10, 20) shows the parent's pixel (10, 20) at its own (0,
    // 0).
    os::SendMessage(parent, os::WM_ERASEBKGND, reinterpret_cast<os::WPARAM>(dc), 0);
    os::SendMessage(parent, os::WM_PAINT, reinterpret_cast<os::WPARAM>(dc), 0);
    os::OffsetWindowOrgEx(dc, -control->GetLeft(), -control->GetTop(), nullptr);
    os::RestoreDC(dc, saved);
}

// ---- Colours ---------------------------------------------------------------------------------------

namespace {

// The rule works on int and may return values outside 0..255; the clamp brings them back, e.g. 250
// + 10 = 260 gives 255.
vcl::TColor MapChannels(vcl::TColor color, const std::function<int(int)>& rule) {
    const os::COLORREF rgb = vcl::ColorToRGB(color);
    auto channel = [&](os::BYTE value) { return static_cast<os::BYTE>(std::clamp(rule(value), 0, 255)); };
    return static_cast<vcl::TColor>(
        os::RGB(channel(os::GetRValue(rgb)), channel(os::GetGValue(rgb)), channel(os::GetBValue(rgb))));
}

} // namespace

vcl::TColor ScaleColor(vcl::TColor color, double factor) {
    // The >= 255 test comes before the cast, so a huge or infinite product never reaches the
    // conversion to int. Example: channel 200 with factor 1.5 gives 300, so 255; channel 100 with
    // factor 0.5 gives 50.
    return MapChannels(color, [factor](int channel) {
        const double scaled = channel * factor;
        if (!(scaled > 0))
            return 0; // negative factors and NaN end at black
        return scaled >= 255 ? 255 : static_cast<int>(rtl::Round(scaled));
    });
}

vcl::TColor BlendColors(vcl::TColor first, vcl::TColor second) {
    const os::COLORREF a = vcl::ColorToRGB(first);
    const os::COLORREF b = vcl::ColorToRGB(second);
    // The weights add up to 255, so the mix never leaves 0..255 and needs no clamp. Example: first
    // 255 and second 0 give 76; first 0 and second 255 give 179.
    auto mix = [](os::BYTE x, os::BYTE y) {
        return static_cast<os::BYTE>(rtl::Round((x * 76.0 + y * 179.0) / 255.0));
    };
    return static_cast<vcl::TColor>(os::RGB(mix(os::GetRValue(a), os::GetRValue(b)),
                                            mix(os::GetGValue(a), os::GetGValue(b)),
                                            mix(os::GetBValue(a), os::GetBValue(b))));
}

vcl::TColor LightenColor(vcl::TColor color, uint8_t amount) {
    // The amount is added as int, so a sum above 255 is clamped instead of wrapping.
    return MapChannels(color, [amount](int channel) { return channel + amount; });
}

vcl::TColor DarkenColor(vcl::TColor color, uint8_t amount) {
    // Example: channel 5 darkened by 10 gives -5, clamped to 0.
    return MapChannels(color, [amount](int channel) { return channel - amount; });
}

// An RGB colour holds blue in the high byte and red in the low byte, so 0x4040FF is red FF, green
// 40, blue 40.
vcl::TColor GetWarningTextColor() { return 0x4040FF; }

// ---- Paths for display -----------------------------------------------------------------------------

namespace {

// Replaces the first folder name of a folder text by "..." (a folder already shortened loses its
// "..." first); a folder of one name becomes empty.
std::string DropFirstFolderName(std::string folder, char separator) {
    const std::string sep(1, separator);
    // A folder that is only the separator has no name left to drop.
    if (folder == sep)
        return {};
    const bool leading = !folder.empty() && folder.front() == separator;
    if (leading)
        folder.erase(0, 1);
    // A text starting with '.' is taken to be an earlier "...", and its four characters "..." plus
    // separator are removed. Example: "\...\b\c\" becomes "...\b\c\", then "b\c\", then "...\c\"
    // and finally "\...\c\".
    if (!folder.empty() && folder.front() == '.')
        folder.erase(0, std::min<size_t>(4, folder.size()));
    const size_t next = folder.find(separator);
    if (next != std::string::npos)
        folder = "..." + sep + folder.substr(next + 1);
    else
        folder.clear();
    return leading ? sep + folder : folder;
}

} // namespace

std::string ShortenPathForDisplay(const std::string& path, vcl::TCanvas& canvas, int maxWidth) {
    std::string result = path;
    // The backslash is the separator whenever the path contains one; otherwise the slash is.
    const char separator = path.find('\\') != std::string::npos ? '\\' : '/';
    const std::string sep(1, separator);
    const size_t last = path.rfind(separator);
    // A path whose only separator is its first character, such as "\file", has no folder to
    // shorten.
    if (last == std::string::npos || last == 0)
        return result;

    std::string folder = path.substr(0, last + 1);
    const std::string file = path.substr(last + 1);
    std::string drive;
    if (const size_t colon = folder.find(':'); colon != std::string::npos) {
        size_t end = colon + 1;
        // The separators after the colon go into the drive, but at least one character is left in
        // the folder. Example: "C:\a\b\" splits into drive "C:" and folder "\a\b\", so drive +
        // folder + file rebuilds the path.
        while (end + 1 < folder.size() && folder[end] == separator)
            ++end;
        drive = folder.substr(0, end);
        folder.erase(0, end);
        if (!drive.empty() && drive.back() == separator)
            drive.pop_back();
        if (folder.empty() || folder.front() != separator)
            folder.insert(0, sep);
    }

    // Each pass removes one step. Example: "C:\a\b\f.txt" becomes "C:\...\b\f.txt", then
    // "C:\...\f.txt", then "...\f.txt", then "f.txt". The loop stops when the text fits or nothing
    // is left to drop, so the result can still be wider than maxWidth.
    while ((!folder.empty() || !drive.empty()) && canvas.TextWidth(result) > maxWidth) {
        if (folder == sep + "..." + sep) {
            drive.clear();
            folder = "..." + sep;
        } else if (folder.empty()) {
            drive.clear();
        } else {
            folder = DropFirstFolderName(folder, separator);
        }
        result = drive + folder + file;
    }
    return result;
}

// ---- Code hooks --------------------------------------------------------------------------------------

int32_t JumpDisplacement(uintptr_t from, uintptr_t to) {
    // The jump's 32-bit field wraps around like the processor's addition does.
    return static_cast<int32_t>(static_cast<uint32_t>(to - from - 5));
}

bool WriteCodeBytes(void* address, size_t capacity, const void* bytes, size_t count) {
    if (!address || !bytes || count > capacity)
        return false;
    // memmove also copies correctly when the source and destination overlap.
    std::memmove(address, bytes, count);
    return true;
}

void InstallCodeHookBytes(void* slot, const void* replacement, TCodeHook& hook) {
    // Target is cleared first, so a null slot or a failed write leaves the hook looking not
    // installed.
    hook.Target = nullptr;
    if (!slot)
        return;
    // The old bytes are saved before the slot is overwritten; SavedCodeTarget reads them back from
    // here.
    std::memcpy(hook.SavedBytes.data(), slot, kCodeSlotSize);
    if (WriteCodeBytes(slot, kCodeSlotSize, replacement, kCodeSlotSize))
        hook.Target = slot;
}

void RemoveCodeHook(TCodeHook& hook) {
    // A hook whose install failed writes nothing. A second call writes the same saved bytes again.
    if (hook.Target)
        WriteCodeBytes(hook.Target, kCodeSlotSize, hook.SavedBytes.data(), kCodeSlotSize);
}

} // namespace gorvik
