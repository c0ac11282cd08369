// The text, keys and clipboard of single-line edits.
#include "vcl/EditText.h"

#include "os/Input.h"
#include "os/resources/Clipboard.h"
#include "os/resources/GlobalMemory.h"

#include <algorithm>
#include <cstring>

namespace vcl {

void TEditText::SetValue(std::u16string value) {
    FValue = std::move(value);
    FCaret = FAnchor = GetLength();
}

void TEditText::SetValueKeepingCaret(std::u16string value) {
    FValue = std::move(value);
    FCaret = std::min(FCaret, GetLength());
    FAnchor = std::min(FAnchor, GetLength());
}

std::u16string TEditText::GetSelText() const {
    return FValue.substr(static_cast<size_t>(GetSelStart()), static_cast<size_t>(GetSelLength()));
}

void TEditText::SetSelStart(int start) { FAnchor = FCaret = std::clamp(start, 0, GetLength()); }

void TEditText::SetSelLength(int length) {
    FAnchor = GetSelStart();
    FCaret = std::clamp(FAnchor + length, 0, GetLength());
}

void TEditText::SelectAll() {
    FAnchor = 0;
    FCaret = GetLength();
}

void TEditText::MoveCaret(int position, bool extend) {
    FCaret = std::clamp(position, 0, GetLength());
    if (!extend)
        FAnchor = FCaret;
}

int TEditText::PositionLeft(bool extend) const {
    return !extend && GetSelLength() > 0 ? GetSelStart() : FCaret - 1;
}

int TEditText::PositionRight(bool extend) const {
    return !extend && GetSelLength() > 0 ? GetSelStart() + GetSelLength() : FCaret + 1;
}

void TEditText::SelectNextIfNone() {
    if (GetSelLength() == 0)
        FCaret = std::min(FCaret + 1, GetLength());
}

void TEditText::SelectPreviousIfNone() {
    if (GetSelLength() == 0 && FCaret > 0)
        FAnchor = FCaret - 1;
}

bool TEditText::Replace(const std::u16string& text, int maxLength) {
    const int start = GetSelStart();
    std::u16string inserted = text;
    if (maxLength > 0) {
        const int room = maxLength - (GetLength() - GetSelLength());
        inserted.resize(static_cast<size_t>(std::clamp(room, 0, static_cast<int>(inserted.size()))));
    }
    if (inserted.empty() && GetSelLength() == 0)
        return false;
    FValue.replace(static_cast<size_t>(start), static_cast<size_t>(GetSelLength()), inserted);
    FCaret = FAnchor = start + static_cast<int>(inserted.size());
    return true;
}

std::u16string TEditText::Shown(char16_t passwordChar) const {
    return passwordChar ? std::u16string(FValue.size(), passwordChar) : FValue;
}

TEditKey EditKeyOf(os::WORD key, TShiftState shift) {
    const bool extend = shift.Contains(ssShift);
    const bool ctrl = shift.Contains(ssCtrl);
    switch (key) {
    case os::VK_LEFT: return TEditKey::Left;
    case os::VK_RIGHT: return TEditKey::Right;
    case os::VK_HOME: return TEditKey::Home;
    case os::VK_END: return TEditKey::End;
    case os::VK_DELETE: return extend ? TEditKey::Cut : TEditKey::Delete;
    case os::VK_INSERT: return ctrl ? TEditKey::Copy : extend ? TEditKey::Paste : TEditKey::None;
    case 'A': return ctrl ? TEditKey::SelectAll : TEditKey::None;
    case 'C': return ctrl ? TEditKey::Copy : TEditKey::None;
    case 'X': return ctrl ? TEditKey::Cut : TEditKey::None;
    case 'V': return ctrl ? TEditKey::Paste : TEditKey::None;
    case 'Z': return ctrl ? TEditKey::Undo : TEditKey::None;
    default: return TEditKey::None;
    }
}

int NearestTextPosition(int length, int x, const std::function<int(int)>& xOf) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i <= length; ++i) {
        const int distance = std::abs(xOf(i) - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

bool CopyTextToClipboard(os::HWND owner, const std::u16string& text) {
    if (!os::OpenClipboard(owner))
        return false;
    os::EmptyClipboard();
    os::HGLOBAL memory = os::GlobalAlloc(os::GHND, (text.size() + 1) * sizeof(char16_t));
    if (void* data = os::GlobalLock(memory)) {
        std::memcpy(data, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        os::GlobalUnlock(memory);
        os::SetClipboardData(os::CF_UNICODETEXT, memory);
    }
    os::CloseClipboard();
    return true;
}

bool PasteLineFromClipboard(os::HWND owner, std::u16string& line) {
    line.clear();
    if (!os::OpenClipboard(owner))
        return false;
    if (os::HANDLE data = os::GetClipboardData(os::CF_UNICODETEXT)) {
        auto* memory = static_cast<os::HGLOBAL>(data);
        if (const auto* chars = static_cast<const char16_t*>(os::GlobalLock(memory))) {
            line = chars;
            os::GlobalUnlock(memory);
        }
    }
    os::CloseClipboard();
    // A single line: the text stops at its first line end.
    line = line.substr(0, line.find_first_of(u"\r\n"));
    return true;
}

} // namespace vcl
