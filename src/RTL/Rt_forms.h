// The bases of the plug-in's forms: the host's user-interface font, F1 and title-bar context help,
// modal dialogs owned by the host window, centred on the monitor of the active window and keeping
// their size and place, keyboard shortcuts handed to the host, and the hint window without shadow.
//
// Designed controls. A form of the plug-in is built in code: its designed controls and properties
// are set up inside a reading of the form (vcl::TReader), as the toolkit reads a form resource.
// A descendant builds them in its constructor with ReadFormResource(design):
//
//     TMyDialog::TMyDialog(vcl::TComponent* owner) : TServerDialog(owner) {
//         ReadFormResource([this](vcl::TReader& reader) {
//             SetBorderStyle(vcl::TBorderStyle::bsSizeable);
//             OkButton = vcl::Create<vcl::TButton>(this);
//             reader.ReadComponent(OkButton, [&] { OkButton->SetParent(this); ... });
//         });
//     }
//
// The reading marks the form and its controls as loading, and when it ends every component read
// is told Loaded in reading order, the form first: that is where the forms' after-loading steps
// run (the host font on the form, a dialog's frame and border icons, the host font over the tree).
// Then FormResourceRead runs the steps that follow the loading (for a dialog: its frame theme,
// centring and the restored geometry). The most derived class reads its design once, as the last
// step of its constructor, so that every member it sets already exists; a class that is meant to
// be derived further takes its descendants' design as a constructor argument and reads both in
// one ReadFormResource. A dialog without designed controls passes an empty design.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "os/WinTypes.h"
#include "rtl/Classes.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gorvik {

// A control of the owner placed on a parent, named, with a place of its own.
template <class T>
T* Place(vcl::TComponent* owner, vcl::TWinControl* parent, const std::string& name, int left, int top, int width,
         int height) {
    auto* control = vcl::Create<T>(owner);
    control->SetName(name);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

// Sets up a form's designed controls and properties inside the reading of the form.
using TFormDesign = std::function<void(vcl::TReader& reader)>;

// The base of every form of the plug-in.
class TFormWithHelp : public vcl::TForm {
public:
    // Takes the host's font (when the host has one) and the host's locale-font setting, makes the
    // help lists and enables help; the form's designed controls follow with ReadFormResource.
    explicit TFormWithHelp(vcl::TComponent* owner);
    ~TFormWithHelp() override;

    // Topic map of the form help file and the help files its references name (filled on first use).
    rtl::TStringList FormHelpTopics;
    rtl::TStringList FormHelpTopicFiles;
    // Context map of the control help file and its companion list.
    rtl::TStringList ControlHelpContexts;
    rtl::TStringList ControlHelpContextFiles;
    // F1 was handled as a key: the help message that follows it is swallowed.
    bool HelpKeyHandled = false;
    // F1 and help messages are handled by this form.
    bool HelpEnabled = false;
    // The host supplied a user-interface font when the form was made.
    bool UseHostFont = false;
    // The host's setting for using the system locale language when the form was made.
    bool UseLocaleFont = false;
    // Copy of the host's user-interface font.
    std::unique_ptr<vcl::TFont> HostFont;

    // The topic of the control: a form or frame looks in the form help file, any other control in
    // the control help file, with the key "Dlg_" + its help key name. False when the map has no
    // number other than 0 for it, or without a control. helpFile names the file looked in (or the
    // one a reference led to).
    virtual bool GetHelpTopic(vcl::TControl* control, std::string& topic, std::string& helpFile);
    // The name under which a component's help is looked up: its name.
    virtual void GetHelpKeyName(vcl::TComponent* component, std::string& name);
    // F1 on the control: the topic of the nearest form or frame that has one, else of this form,
    // else the popup of the product's general help file.
    virtual void ShowHelpForControl(vcl::TControl* control);
    // Whether the host supplies a user-interface font (the routine HostFontAvailable).
    virtual bool HostFontAvailable();
    // The host's setting for using the system locale language (false without the export).
    virtual bool LocaleFontWanted();
    // Gives the font the host's user-interface font (ApplyHostFont).
    virtual void LoadHostFont(vcl::TFont* font);

    // With UseHostFont: every published font property of the component, of its child controls and
    // of its owned components, recursively, takes HostFont; a control with a font of its own (not
    // its parent's) keeps it.
    void ApplyFontTree(vcl::TComponent* component);
    // For a control inserted at run time: while host translation is active, UseLocaleFont is set,
    // UseHostFont is not and no form is being read, every published font of the component and of
    // its owned components, recursively, is made anew from its logical font as the host adjusts it.
    void ApplyLocaleFonts(vcl::TComponent* component);
    // The popup help of the control whose window is `window`, looked up in the control help file
    // under its container's name (and class key, and its parent's name when nothing was found).
    void ShowContextPopup(os::HWND window, os::POINT position);

    // In test mode prints "Running modal dialog <class> <caption>" and ends the process with
    // exit code 1; otherwise the toolkit's modal showing.
    int ShowModal() override;
    void Loaded() override;

protected:
    // Reads the form's designed controls and properties (see the head of this file); the form
    // and its components are told Loaded when the reading ends, then FormResourceRead runs.
    void ReadFormResource(const TFormDesign& design);
    // Steps that follow the loading of the form (nothing in this base).
    virtual void FormResourceRead() {}

    void Dispatch(vcl::TMessage& message) override;
    void CMChildKey(vcl::TMessage& message) override;
    // The help key test: F1 with help enabled is taken (with a modifier it goes to the host,
    // else help for the control); false for every other key.
    bool HelpKeyTest(os::WORD key, vcl::TControl* control);
    virtual void WMHelp(vcl::TMessage& message);
};

// The base of the plug-in's modal dialogs.
class TServerDialog : public TFormWithHelp {
public:
    // A dialog whose designed controls come with the constructor: read at once, followed by the
    // frame theme, centring and restored geometry.
    TServerDialog(vcl::TComponent* owner, const TFormDesign& design);
    ~TServerDialog() override;

    // The form was designed with a sizeable border.
    bool Resizable = false;

    virtual int32_t DialogValue();
    // The border icons the dialog gets when loaded: system menu and help button.
    virtual vcl::TBorderIcons DialogBorderIcons();
    // The dialog's size and position are restored and saved.
    virtual bool KeepsGeometry();
    // The window's owner is the host's main window.
    virtual bool ParentedToHost();
    // The title bar shows the help button.
    virtual bool HasContextHelpButton();
    virtual bool DialogFlag();

    // ShowFormWindowDirect for this dialog.
    void ShowWindowDirect();
    bool CloseQuery() override;
    void Loaded() override;
    // The toolkit's show event, then the dialog's own topic in the host's dynamic help.
    void DoShow() override;

protected:
    // A descendant reads its own design with ReadFormResource at the end of its constructor.
    explicit TServerDialog(vcl::TComponent* owner);

    void FormResourceRead() override;
    void CreateParams(vcl::TCreateParams& params) override;
    void WndProc(vcl::TMessage& message) override;
    void Dispatch(vcl::TMessage& message) override;
    void CMShowingChanged(vcl::TMessage& message) override;
    void CMDialogKey(vcl::TMessage& message) override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    // The restoring and saving condition: KeepsGeometry and a resizable dialog.
    bool GeometryKept();
    // The host font and the locale fonts for a control inserted while the dialog is not loading.
    void ControlInserted(vcl::TComponent* component);
    // Tab navigation into hosted external forms; true when the key was taken.
    bool TabToNextControl(bool goForward);
};

// The base of forms shown as host views (panels and document editors): every key goes to the
// form, F1 shows help, other keys are offered to the host as shortcuts.
class TServerViewForm : public TFormWithHelp {
public:
    explicit TServerViewForm(vcl::TComponent* owner);
    ~TServerViewForm() override;

    // The view's parameter text (nothing in the base).
    virtual void SetViewParameters(const std::string& parameters);
    virtual void GetViewParameters(std::string& parameters);

protected:
    void WMGetDlgCode(vcl::TMessage& message) override;
    void WMKeyDown(vcl::TMessage& message) override;
    void WMSysKeyDown(vcl::TMessage& message) override;
};

// The application's hint window, without the drop shadow.
class TNoShadowHintWindow : public vcl::THintWindow {
public:
    explicit TNoShadowHintWindow(vcl::TComponent* owner);

protected:
    void CreateParams(vcl::TCreateParams& params) override;
};

// The drop-shadow window class style that the hint window goes without.
inline constexpr os::UINT kDropShadowClassStyle = 0x00020000;
// The context-help extended window style and the sizing frame style of dialogs.
inline constexpr os::DWORD kContextHelpExStyle = 0x00000400;
inline constexpr os::DWORD kSizingFrameStyle = 0x00040000;
// The help key.
inline constexpr os::WORD kHelpKey = 0x70;

// Whether the host supplies a user-interface font; false without host.
bool HostFontAvailable();
// Gives the font the host's user-interface font (name, size, style, colour, character set) when
// the host has one; nothing without host or font.
void ApplyHostFont(vcl::TFont* font);
// Moves the form, size unchanged, to the middle of the monitor nearest to the active window.
void CenterFormOnActiveMonitor(vcl::TCustomForm* form);
// Shows the form's window directly: the show event runs (its failure goes to the application's
// exception handling) and the window is shown as its state says, without the toolkit placing it.
void ShowFormWindowDirect(vcl::TCustomForm* form);
// The system's button-face colour, each channel 5% lighter.
vcl::TColor GetLightBtnFaceColor();
// Offers the key, with Alt, Shift and Ctrl as held now, to the host's shortcuts and runs the one
// found. Nothing without host.
void ForwardKeyToHost(os::WORD key);
// Shows the control's topic in the host's dynamic help when the form finds one.
void ShowDynamicHelpForControl(TFormWithHelp* form, vcl::TControl* control);

} // namespace gorvik
