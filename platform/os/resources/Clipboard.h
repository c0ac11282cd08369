// The clipboard of the current context: one set of data by format, filled and read between
// OpenClipboard and CloseClipboard. Text offered in one of the text formats is offered in the others
// too (the 8-bit forms hold UTF-8, the system code page).
#pragma once

#include "os/WinBase.h"

namespace os {

constexpr UINT CF_TEXT = 1, CF_BITMAP = 2, CF_OEMTEXT = 7, CF_UNICODETEXT = 13;
constexpr LONG ERROR_CLIPBOARD_NOT_OPEN = 1418;

// Opens the clipboard for a window (or none); FALSE while another window holds it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Drops all data (freeing its memory and bitmaps); the opener becomes the owner. Needs it open.
BOOL EmptyClipboard();
// Hands data to the clipboard, which owns it from then on: a global memory block for the text formats
// and other numbered formats, a bitmap for CF_BITMAP. Replaces data of the same format. Returns the
// data, nullptr when the clipboard is not open or the data does not fit the format.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard's data of that format (owned by the clipboard), made from another text format when
// needed; nullptr when the clipboard is not open or holds no such data.
HANDLE GetClipboardData(UINT format);
// Whether data of the format can be had; the clipboard need not be open.
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();

} // namespace os
