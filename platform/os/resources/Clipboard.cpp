// The clipboard's data and the conversions between its text formats.
#include "os/resources/Clipboard.h"

#include "os/LastError.h"
#include "os/OsContext.h"
#include "os/gdi/Gdi.h"
#include "os/resources/GlobalMemory.h"
#include "os/text/Utf_Internal.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace os {

namespace {

// Open and Opener track the current open call. Owner is whoever last emptied the clipboard and may
// be null.
struct TClipboard {
    std::recursive_mutex Lock;
    bool Open = false;
    HWND Opener = nullptr;
    HWND Owner = nullptr;
    // The clipboard owns every handle in both maps, freeing them on replacement or emptying.
    // Conversions are cached so repeated requests return the same handle.
    std::map<UINT, HANDLE> Data;        // as set
    std::map<UINT, HANDLE> Synthesized; // made from another text format on request
};

TClipboard& Clipboard() { return CurrentContext().Extension<TClipboard>(); }

bool IsTextFormat(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT; }

// CF_BITMAP data is a GDI object; every other format is a global memory block.
void Release(UINT format, HANDLE data) {
    if (format == CF_BITMAP)
        DeleteObject(static_cast<HGDIOBJ>(data));
    else
        GlobalFree(static_cast<HGLOBAL>(data));
}

void ReleaseAll(std::map<UINT, HANDLE>& data) {
    for (const auto& [format, handle] : data)
        Release(format, handle);
    data.clear();
}

// Returns null when the block cannot be allocated; otherwise it holds a copy of `size` bytes.
HGLOBAL BlockWith(const void* bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// The text of a block up to its first zero (or its end).
std::u16string WideTextOf(HGLOBAL block) {
    // An odd trailing byte is ignored. Text with no terminating zero ends at the block's size, and
    // an invalid handle yields empty text.
    const size_t units = GlobalSize(block) / sizeof(char16_t);
    const auto* text = static_cast<const char16_t*>(GlobalLock(block));
    std::u16string out;
    for (size_t i = 0; text && i < units && text[i]; ++i)
        out += text[i];
    GlobalUnlock(block);
    return out;
}

std::string NarrowTextOf(HGLOBAL block) {
    const size_t bytes = GlobalSize(block);
    const auto* text = static_cast<const char*>(GlobalLock(block));
    std::string out;
    for (size_t i = 0; text && i < bytes && text[i]; ++i)
        out += text[i];
    GlobalUnlock(block);
    return out;
}

// The clipboard's text in another text format, in a new block.
HGLOBAL ConvertText(HGLOBAL source, UINT from, UINT to) {
    // When UTF-16 is requested, the source is an 8-bit form, because stored Unicode data is
    // returned directly. That source is decoded as UTF-8, and the terminating zero is included in
    // the block.
    if (to == CF_UNICODETEXT) {
        const std::u16string wide = text::Utf8ToUtf16(NarrowTextOf(source));
        return BlockWith(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    }
    // CF_TEXT and CF_OEMTEXT both hold UTF-8, so converting between them copies the bytes
    // unchanged.
    const std::string narrow = from == CF_UNICODETEXT ? text::Utf16ToUtf8(WideTextOf(source)) : NarrowTextOf(source);
    return BlockWith(narrow.c_str(), narrow.size() + 1);
}

// The text format present to convert from: Unicode first.
UINT TextSource(const TClipboard& clipboard) {
    for (UINT format : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT})
        if (clipboard.Data.count(format))
            return format;
    return 0;
}

bool RequireOpen(const TClipboard& clipboard) {
    if (!clipboard.Open)
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return clipboard.Open;
}

} // namespace

BOOL OpenClipboard(HWND owner) {
    TClipboard& clipboard = Clipboard();
    std::lock_guard lock(clipboard.Lock);
    // The same window may open it again while it is open. Any other window, or none instead of a
    // window, is refused until it is closed.
    if (clipboard.Open && clipboard.Opener != owner) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    clipboard.Open = true;
    clipboard.Opener = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    TClipboard& clipboard = Clipboard();
    std::lock_guard lock(clipboard.Lock);
    if (!RequireOpen(clipboard))
        return FALSE;
    // Closing does not check which window opened it.
    clipboard.Open = false;
    clipboard.Opener = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    TClipboard& clipboard = Clipboard();
    std::lock_guard lock(clipboard.Lock);
    if (!RequireOpen(clipboard))
        return FALSE;
    ReleaseAll(clipboard.Data);
    ReleaseAll(clipboard.Synthesized);
    clipboard.Owner = clipboard.Opener;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    TClipboard& clipboard = Clipboard();
    std::lock_guard lock(clipboard.Lock);
    if (!RequireOpen(clipboard))
        return nullptr;
    // A trial GlobalLock checks that the handle is a live block and is undone just below. Format 0
    // is refused for memory data.
    const bool fits = format == CF_BITMAP ? GetObjectType(static_cast<HGDIOBJ>(data)) == OBJ_BITMAP
                                          : format != 0 && GlobalLock(static_cast<HGLOBAL>(data)) != nullptr;
    if (!fits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (format != CF_BITMAP)
        GlobalUnlock(static_cast<HGLOBAL>(data));
    const auto old = clipboard.Data.find(format);
    // Handing over the handle already stored keeps it. A different handle frees the old one first.
    if (old != clipboard.Data.end() && old->second != data)
        Release(format, old->second);
    clipboard.Data[format] = data;
    // Handles previously returned for converted text are freed here, so callers must not keep them
    // across a text update.
    if (IsTextFormat(format))
        ReleaseAll(clipboard.Synthesized); // made from older text
    return data;
}

HANDLE GetClipboardData(UINT format) {
    TClipboard& clipboard = Clipboard();
    std::lock_guard lock(clipboard.Lock);
    if (!RequireOpen(clipboard))
        return nullptr;
    // Lookup order is stored data, then the cached conversion, then a new conversion. For example,
    // with only CF_TEXT stored, CF_UNICODETEXT is decoded from it and cached.
    if (const auto it = clipboard.Data.find(format); it != clipboard.Data.end())
        return it->second;
    if (const auto it = clipboard.Synthesized.find(format); it != clipboard.Synthesized.end())
        return it->second;
    const UINT source = IsTextFormat(format) ? TextSource(clipboard) : 0;
    if (!source)
        return nullptr;
    // A failed conversion is not cached, so the next request tries again.
    HGLOBAL converted = ConvertText(static_cast<HGLOBAL>(clipboard.Data[source]), source, format);
    if (converted)
        clipboard.Synthesized[format] = converted;
    return converted;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    TClipboard& clipboard = Clipboard();
    std::lock_guard lock(clipboard.Lock);
    if (clipboard.Data.count(format))
        return TRUE;
    // A text format counts as available when any of the three text formats is stored.
    return IsTextFormat(format) && TextSource(clipboard) != 0 ? TRUE : FALSE;
}

HWND GetClipboardOwner() {
    TClipboard& clipboard = Clipboard();
    std::lock_guard lock(clipboard.Lock);
    return clipboard.Owner;
}

} // namespace os
