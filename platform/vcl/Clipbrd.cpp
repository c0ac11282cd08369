// The clipboard object over the system clipboard.
#include "vcl/Clipbrd.h"

#include "vcl/Graphics.h"

#include "os/resources/Clipboard.h"
#include "os/resources/GlobalMemory.h"

#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

#include <cstring>
#include <memory>

namespace vcl {

// The clipboard is closed once, whatever the count, when the object goes while opened.
TClipboard::~TClipboard() {
    if (FOpenRefCount > 0)
        os::CloseClipboard();
}

// Opens are counted, and only the first one opens the system clipboard. FEmptied is reset there,
// so each outermost opening empties the clipboard again on its first data. A failed open throws
// with the count unchanged.
void TClipboard::Open() {
    if (FOpenRefCount == 0) {
        if (!os::OpenClipboard(nullptr))
            throw EClipboardException("Cannot open clipboard");
        FEmptied = false;
    }
    ++FOpenRefCount;
}

// A Close without a matching Open is ignored, so the count never goes below zero.
void TClipboard::Close() {
    if (FOpenRefCount == 0)
        return;
    if (--FOpenRefCount == 0)
        os::CloseClipboard();
}

void TClipboard::Clear() {
    Open();
    // The guard closes the clipboard even when emptying throws.
    rtl::TScopeExit closed([this] { Close(); });
    os::EmptyClipboard();
    // Marks it emptied so that data added later in the same opening does not empty it again.
    FEmptied = true;
}

// The first data of an opening replaces what the clipboard held.
void TClipboard::Adding() {
    // Outside an opening nothing is emptied here. Inside one, only the first data empties: after
    // Open, SetAsText and then SetAsHandle, both formats stay on the clipboard.
    if (FOpenRefCount != 0 && !FEmptied) {
        os::EmptyClipboard();
        FEmptied = true;
    }
}

bool TClipboard::HasFormat(uint16_t format) const { return os::IsClipboardFormatAvailable(format) != os::FALSE; }

std::string TClipboard::GetAsText() {
    Open();
    std::u16string text;
    // No Unicode text, or a failed lock, leaves the text empty.
    if (os::HANDLE data = os::GetClipboardData(os::CF_UNICODETEXT)) {
        auto* memory = static_cast<os::HGLOBAL>(data);
        if (const auto* chars = static_cast<const char16_t*>(os::GlobalLock(memory))) {
            // The block can be larger than the text and need not hold a terminator. The length
            // therefore stops at the first zero or at the block's end: a 12-byte block gives at
            // most 6 characters.
            const size_t limit = os::GlobalSize(memory) / sizeof(char16_t);
            size_t length = 0;
            while (length < limit && chars[length] != 0)
                ++length;
            text.assign(chars, length);
            os::GlobalUnlock(memory);
        }
    }
    Close();
    return rtl::Utf16ToUtf8(text);
}

void TClipboard::SetAsText(const std::string& text) {
    const std::u16string wide = rtl::Utf8ToUtf16(text);
    // The size includes the terminator: "ab" needs (2 + 1) * 2 = 6 bytes.
    const size_t bytes = (wide.size() + 1) * sizeof(char16_t);
    os::HGLOBAL memory = os::GlobalAlloc(os::GMEM_MOVEABLE, bytes);
    if (!memory)
        throw EClipboardException("Cannot put the data on the clipboard");
    std::memcpy(os::GlobalLock(memory), wide.c_str(), bytes);
    os::GlobalUnlock(memory);
    SetAsHandle(os::CF_UNICODETEXT, memory);
}

os::HANDLE TClipboard::GetAsHandle(uint16_t format) {
    Open();
    os::HANDLE data = os::GetClipboardData(format);
    Close();
    return data;
}

// Adding runs after Open, so data set without an outer Open always replaces the clipboard's
// content.
void TClipboard::SetAsHandle(uint16_t format, os::HANDLE data) {
    Open();
    rtl::TScopeExit closed([this] { Close(); });
    Adding();
    if (!os::SetClipboardData(format, data))
        throw EClipboardException("Cannot put the data on the clipboard");
}

// A picture stands for its graphic. Sources that are neither go to the base class. A graphic that
// yields no data puts nothing on the clipboard.
void TClipboard::Assign(TPersistent* source) {
    TGraphic* graphic = dynamic_cast<TGraphic*>(source);
    if (auto* picture = dynamic_cast<TPicture*>(source))
        graphic = picture->GetGraphic();
    if (!graphic) {
        TPersistent::Assign(source);
        return;
    }
    uint16_t format = 0;
    os::HANDLE data = nullptr;
    graphic->SaveToClipboardFormat(format, data);
    if (data)
        SetAsHandle(format, data);
}

// Only bitmaps and pictures are served; other targets go to the base class.
void TClipboard::AssignTo(TPersistent* dest) {
    TGraphic* target = dynamic_cast<TBitmap*>(dest);
    auto* picture = dynamic_cast<TPicture*>(dest);
    if (!target && !picture) {
        TPersistent::AssignTo(dest);
        return;
    }
    Open();
    rtl::TScopeExit closed([this] { Close(); });
    os::HANDLE data = os::GetClipboardData(os::CF_BITMAP);
    if (picture) {
        // A picture receives a new bitmap loaded from the clipboard's bitmap, while a bitmap
        // target loads it in place.
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromClipboardFormat(os::CF_BITMAP, data);
        picture->SetGraphic(bitmap.get());
    } else {
        target->LoadFromClipboardFormat(os::CF_BITMAP, data);
    }
}

TClipboard& Clipboard() {
    // Kept for the module's lifetime so that no teardown order matters.
    static TClipboard* clipboard = new TClipboard;
    return *clipboard;
}

} // namespace vcl
