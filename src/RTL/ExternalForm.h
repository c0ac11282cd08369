// A panel of the plug-in's forms that hosts another module's external form: the hosted form fills
// the panel, takes the focus with it, joins the tab order of the form the panel lies on, and can
// let the panel's parent paint through it.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"
#include "vcl/ExtCtrls.h"

namespace gorvik {

// The holder's paint-through switch: wParam non-zero lets the parent paint the panel's background
// and leaves the panel's own painting out; the answer is 1. (The number is also the self-drawn
// controls' XPM_MODIFIED; a preferences page never asks a holder whether it was modified.)
inline constexpr os::UINT kPaintThroughMessage = os::WM_USER + 1;

// A panel without bevel that takes part in the tab order and shows one external form. The host's
// references to its holder interface count nothing: the panel belongs to its owner.
class TExternalFormComponent : public vcl::TPanel,
                               public rtl::Implements<rtl::TInterfacedObjectNoRef, IExternalFormHolder> {
public:
    explicit TExternalFormComponent(vcl::TComponent* owner);
    ~TExternalFormComponent() override;

    // The window's handle while it exists, else 0.
    rtl::HRESULT GetHandle(os::HWND& handle) override;
    // The window becomes the plug-in application's current dialog window.
    rtl::HRESULT SetDialogHandle(os::HWND handle) override;

    // Focuses the hosted form, then runs OnActivateForm.
    virtual void ActivateForm();
    // Hosts the form (nil: none). The form shown so far gives up its window; the new one takes the
    // panel's caption from its own, the panel's window is made anew and the form placed in it.
    virtual void SetExternalForm(IExternalForm* form);
    IExternalForm* GetExternalForm() const { return ExternalForm.get(); }

    void SetBounds(int left, int top, int width, int height) override;

    // The hosted form; counted.
    rtl::ComPtr<IExternalForm> ExternalForm;
    // Run after the hosted form was focused (sender: the panel).
    vcl::TNotifyEvent OnActivateForm;
    // A Tab key is being passed on to the parent form.
    bool Forwarding = false;
    // The parent paints this panel's background.
    bool PaintThrough = false;

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void BeforeDestruction() override;
    void Dispatch(vcl::TMessage& message) override;
    void Paint() override;
    void WMEraseBkgnd(vcl::TMessage& message) override;
    void WMSetFocus(vcl::TMessage& message) override;
    void WMGetDlgCode(vcl::TMessage& message) override;
    void CMDialogKey(vcl::TMessage& message) override;

private:
    // Hides, unplaces and lets go of the hosted form.
    void DropExternalForm();
};

} // namespace gorvik
