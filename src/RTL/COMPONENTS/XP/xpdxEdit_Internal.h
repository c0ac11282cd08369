// The self-drawn edit working inside a wide in-place editor, shared by the unit's editors and the
// wide combo editor.
#pragma once

#include "RTL/COMPONENTS/XP/xpdxEdit.h"

#include <utility>

namespace gorvik {

// The edit that the unit's context menu acts on; nullptr when none.
TCustomXPEdit*& DXEditMenuTarget();

// What the host asks of the edit inside beyond the edit's public face.
class IXPDXEngine {
public:
    virtual ~IXPDXEngine() = default;
    virtual void ClearText() = 0;
    virtual void SetMask(char16_t mask) = 0;
    virtual char16_t Mask() const = 0;
};

// The self-drawn edit of kind TEdit working for a wide in-place editor: classic metrics and look,
// the grid's keys first, the host told of changes and of the focus leaving.
template <class TEdit> class TXPDXEngine : public TEdit, public IXPDXEngine {
public:
    template <class... TArgs>
    explicit TXPDXEngine(TCustomXPDXEdit* host, TArgs&&... args)
        : TEdit(host, std::forward<TArgs>(args)...), FHost(host) {
        this->FBorderWidth = 0;
        this->FTextMargin = 1;
        this->SetBorderStyle(vcl::TBorderStyle::bsNone);
        this->SetAlign(vcl::alClient);
        this->SetParent(host);
    }
    ~TXPDXEngine() override {
        if (DXEditMenuTarget() == this)
            DXEditMenuTarget() = nullptr;
    }

    void ClearText() override { this->SetEditText(u""); }
    void SetMask(char16_t mask) override { this->SetMaskChar(mask); }
    char16_t Mask() const override { return this->GetMaskChar(); }

    vcl::TPopupMenu* GetPopupMenu() const override {
        InitXPDXEdit();
        vcl::TPopupMenu* menu = DXEditPopupMenu();
        DXEditMenuTarget() = const_cast<TXPDXEngine*>(this);
        this->EnableEditMenuItems(menu);
        return menu;
    }

protected:
    uint8_t GetEditThemeMode() const override { return xtmClassic; }

    void Change() override {
        if (this->FChangeLock > 0 || FHost->EditChanging())
            return;
        FHost->Change();
    }
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override {
        FHost->EditKeyDown(key, shift);
        if (key != 0)
            TEdit::KeyDown(key, shift);
    }
    void KeyPress(char16_t& key) override {
        FHost->EditKeyPress(key);
        if (key != 0)
            TEdit::KeyPress(key);
    }
    void WMKillFocus(vcl::TMessage& message) override {
        TEdit::WMKillFocus(message);
        FHost->EditLostFocus(reinterpret_cast<os::HWND>(message.WParam));
    }
    void WMEraseBkgnd(vcl::TMessage& message) override { message.Result = 1; }
    void WMGetDlgCode(vcl::TMessage& message) override {
        message.Result = FHost->Perform(os::WM_GETDLGCODE, message.WParam, message.LParam);
    }
    void Dispatch(vcl::TMessage& message) override {
        // Input-method results are refused like typed characters while the grid holds the value.
        if (message.Msg == os::WM_IME_COMPOSITION && !FHost->EditCanModify()) {
            message.Result = 0;
            return;
        }
        TEdit::Dispatch(message);
    }

    TCustomXPDXEdit* FHost;
};

} // namespace gorvik
