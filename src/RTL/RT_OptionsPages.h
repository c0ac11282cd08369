// The module's pages of the host's options dialog and its document options view: the page that
// wraps an options form, the options form base that asks its controls whether the user changed
// anything, and the view that wraps a document kind's options form.
#pragma once

#include "RTL/RT_ServerImplementation_Views.h"
#include "RTL/Rt_forms.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"
#include "vcl/Forms.h"

#include <cstdint>
#include <string>

namespace gorvik {

// The two questions of XPM_MODIFIED: was the value changed since it was accepted, and take the
// current value as the accepted one.
inline constexpr os::WPARAM kModifiedAsk = 1;
inline constexpr os::WPARAM kModifiedAccept = 2;

// One page of the host's options dialog: a form without owner that dies with the page. Each page
// operation is the form's own (through the form's IOptionsPage); without a form the page answers
// not modified and flags -1 and does nothing else; a form without IOptionsPage fails every one.
class TOptionsPage : public rtl::Implements<TExternalForm, IOptionsPage> {
public:
    // Takes the form over.
    static rtl::ComPtr<TOptionsPage> Create(vcl::TCustomForm* form);

    rtl::HRESULT GetModified(rtl::BOOL32& modified) override;
    rtl::HRESULT SetModified(uint8_t modified) override;
    rtl::HRESULT SaveValues() override;
    rtl::HRESULT LoadValues() override;
    rtl::HRESULT GetPageFlags(int32_t& flags) override;
    rtl::HRESULT SetDefaults() override;
    rtl::HRESULT PageHook() override;

protected:
    explicit TOptionsPage(vcl::TCustomForm* form);

private:
    // The form's IOptionsPage; nullptr without a form; raises when the form has none.
    IOptionsPage* FormPage() const;
    template <class... Args>
    rtl::HRESULT ForwardToForm(rtl::HRESULT (IOptionsPage::*operation)(Args...), Args... args);
};

// The base of the module's options pages. Whether the page was changed is asked of its controls:
// XPM_MODIFIED goes over the control tree, depth first, and stops at the first control that
// answers. A page reads its settings in DoLoadValues, writes them in DoSaveValues and puts the
// defaults in DoSetDefaults. The host's references count nothing: the page object owns the form.
class TOptionsForm : public TFormWithHelp, public rtl::Implements<rtl::TInterfacedObjectNoRef, IOptionsPage> {
public:
    // Takes the parent's font and is not scaled.
    explicit TOptionsForm(vcl::TComponent* owner);
    ~TOptionsForm() override;

    // ---- IOptionsPage --------------------------------------------------------------------------------
    rtl::HRESULT GetModified(rtl::BOOL32& modified) final;
    // SetModifiedFlag.
    rtl::HRESULT SetModified(uint8_t modified) final;
    rtl::HRESULT SaveValues() final;
    rtl::HRESULT LoadValues() final;
    rtl::HRESULT GetPageFlags(int32_t& flags) final;
    rtl::HRESULT SetDefaults() final;
    rtl::HRESULT PageHook() final;

    // Ignored while Reloading; otherwise ModifiedFlag := modified, and when false every control
    // accepts its value (AcceptValues).
    void SetModifiedFlag(bool modified);
    // Sends XPM_MODIFIED with wParam over the form's control tree, depth first, until a control
    // answers non-zero; that answer, or 0. A control that hosts an external form is passed over:
    // its holder switch shares the message number and says nothing of a changed value.
    os::LRESULT BroadcastModified(os::WPARAM wParam);

    // Fields.
    bool ModifiedFlag = false;
    bool Reloading = false;

protected:
    // The page's replaceable operations, in the order of its table.
    // Every control takes its current value as the unchanged one (XPM_MODIFIED, wParam 2).
    virtual void AcceptValues();
    // ModifiedFlag, else whether a control answers XPM_MODIFIED (wParam 1) with non-zero.
    virtual bool DoGetModified();
    // Writes the controls' values to the settings; nothing in the base.
    virtual void DoSaveValues();
    // Reloading set around DoLoadValues and AcceptValues, so the values loaded count as unchanged.
    virtual void DoLoadPage();
    // Reads the settings into the controls; nothing in the base.
    virtual void DoLoadValues();
    // -1 in the base.
    virtual int32_t DoGetPageFlags();
    // Puts the default values into the controls; nothing in the base.
    virtual void DoSetDefaults();
    virtual void DoPageHook();
};

// The base of a document kind's options form: nine operations that the host reaches through the
// document options view, in this order; nothing, false or 0 in the base.
class TDocumentOptionsForm : public TServerEditorForm {
public:
    explicit TDocumentOptionsForm(vcl::TComponent* owner);
    ~TDocumentOptionsForm() override;

    virtual void SetOptionsText(const std::string& text);
    virtual bool GetState();
    virtual void Action1();
    virtual void Action2();
    virtual bool GetState2();
    virtual void Action3();
    virtual void Action4();
    virtual void SetValuePair(const std::string& name, const std::string& value);
    virtual int32_t GetValue(const std::string& name);
};

// A document kind's options form as the host places it; the form's view points back to it.
class TDocumentOptionsView : public rtl::Implements<TExternalForm, IDocumentOptionsView> {
public:
    // Takes the form over.
    static rtl::ComPtr<TDocumentOptionsView> Create(TDocumentOptionsForm* form);

    GORVIK_EXTERNAL_FORM_OPERATIONS

    rtl::HRESULT SetOptionsText(const std::u16string& text) override;
    rtl::HRESULT GetState(rtl::BOOL32& state) override;
    rtl::HRESULT Action1() override;
    rtl::HRESULT Action2() override;
    rtl::HRESULT GetState2(rtl::BOOL32& state) override;
    rtl::HRESULT Action3() override;
    rtl::HRESULT Action4() override;
    rtl::HRESULT SetValuePair(const char* name, const char* value) override;
    rtl::HRESULT GetValue(const char* name, int32_t& value) override;

    TDocumentOptionsForm* OptionsForm = nullptr;

protected:
    explicit TDocumentOptionsView(TDocumentOptionsForm* form);

private:
    TDocumentOptionsForm& RequireOptionsForm() const;
};

// Library start: the module wraps its options forms as pages and its document options forms as
// views from now on. Shut-down takes the wrappers away again.
void InitializeOptionsPagesUnit();
void FinalizeOptionsPagesUnit();

} // namespace gorvik
