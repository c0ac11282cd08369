// The form with help and the view form: the host's font taken at construction, F1 on any control,
// the title-bar context help, test-mode modal showing and keys offered to the host; the host-font,
// centring and shortcut routines; the hint window without shadow.
#include "RTL/Rt_forms.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_Dialogs.h"
#include "RTL/RT_Help.h"
#include "RTL/RT_HostStatus.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_WindowHelpers.h"
#include "RTL/Rt_forms_Behaviour.h"
#include "RTL/Rt_forms_Internal.h"
#include "RTL/RT_ClientAPI.h"
#include "os/Input.h"
#include "os/Screen.h"
#include "os/SystemInfo.h"
#include "os/gdi/Gdi.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"
#include "vcl/TypInfo.h"

#include <algorithm>
#include <iostream>

namespace gorvik {

// ---- Routines --------------------------------------------------------------------------------------------

namespace {

// The host's user-interface font as the client describes it.
struct THostFontData {
    // Any nonzero value, following the client's BOOL32, means that the host has a font to offer.
    rtl::BOOL32 Exists = 0;
    std::u16string Name;
    int32_t Size = 0;
    int32_t Style = 0;
    int32_t Colour = 0;
    int32_t Charset = 0;
};

// Asks the client for its user-interface font; false without host or when the host has none.
bool ReadHostFont(THostFontData& data) {
    const rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return false;
    // Only Exists decides the result; a failing call is left to CheckResult rather than being
    // turned into false.
    rtl::CheckResult(client->GetDefaultFont(0, data.Exists, data.Name, data.Size, data.Style, data.Colour,
                                            data.Charset));
    return data.Exists != 0;
}

// GetKeyState returns a negative value while the key is down; a held key is passed on as -1 and a
// free one as 0.
rtl::BOOL32 KeyHeld(int virtualKey) { return os::GetKeyState(virtualKey) < 0 ? rtl::BOOL32{-1} : rtl::BOOL32{0}; }

} // namespace

bool HostFontAvailable() {
    THostFontData data;
    return ReadHostFont(data);
}

void ApplyHostFont(vcl::TFont* font) {
    // A null font, or a host without a font, leaves the font as it was.
    if (!font)
        return;
    THostFontData data;
    if (!ReadHostFont(data))
        return;
    font->SetName(rtl::Utf16ToUtf8(data.Name));
    font->SetSize(data.Size);
    font->SetStyleBits(data.Style);
    font->SetColor(data.Colour);
    font->SetCharset(static_cast<vcl::TFontCharset>(data.Charset));
}

void CenterFormOnActiveMonitor(vcl::TCustomForm* form) {
    if (!form)
        return;
    // The monitor is the one nearest the active window; the form is centred on the monitor's full
    // area, rcMonitor, not on its work area.
    const os::HMONITOR monitor = os::MonitorFromWindow(os::GetActiveWindow(), os::MONITOR_DEFAULTTONEAREST);
    if (!monitor)
        return;
    os::MONITORINFO info;
    if (!os::GetMonitorInfo(monitor, &info))
        return;
    const os::RECT& bounds = info.rcMonitor;
    // Integer division of C++ rounds toward zero, as the centring wants.
    const int left = (bounds.left + bounds.right - form->GetWidth()) / 2;
    // Example: a monitor spanning 1920 to 3840 and a form 801 wide give left = (5760 - 801) / 2 =
    // 2479; the form's size stays unchanged.
    const int top = (bounds.top + bounds.bottom - form->GetHeight()) / 2;
    form->SetBounds(left, top, form->GetWidth(), form->GetHeight());
}

vcl::TColor GetLightBtnFaceColor() { return ScaleColor(vcl::clBtnFace, 1.05); }

void ForwardKeyToHost(os::WORD key) {
    // Asks the host whether the key, with the current Alt, Shift and Ctrl states, is one of its
    // shortcuts, and runs the shortcut only when one was found.
    const rtl::ComPtr<IGUIManager> manager = HostGUIManager();
    if (!manager)
        return;
    rtl::BOOL32 found = 0;
    rtl::CheckResult(
        manager->FindShortcut(key, KeyHeld(os::VK_MENU), KeyHeld(os::VK_SHIFT), KeyHeld(os::VK_CONTROL), found));
    if (found != 0)
        rtl::CheckResult(manager->RunFoundShortcut());
}

void ShowDynamicHelpForControl(TFormWithHelp* form, vcl::TControl* control) {
    if (!form)
        return;
    std::string topic;
    std::string helpFile;
    // Nothing is shown when the form finds no topic; the help file is opened under its .chm name.
    if (form->GetHelpTopic(control, topic, helpFile))
        ShowHelpTopic(rtl::ChangeFileExt(helpFile, ".chm"), topic, true);
}

// ---- Fonts over a component tree ------------------------------------------------------------------

void ForEachPublishedFont(vcl::TPersistent* instance, const std::function<void(const vcl::TPropInfo&)>& work) {
    // Only class-typed properties with a getter are read; the object is tested with dynamic_cast,
    // so a null value or a non-font value is skipped.
    for (const vcl::TPropInfo* prop : vcl::GetPropList(instance)) {
        if (prop->Kind != vcl::TTypeKind::tkClass || !prop->GetObj)
            continue;
        if (dynamic_cast<vcl::TFont*>(prop->GetObj(instance)))
            work(*prop);
    }
}

void AssignPublishedFonts(vcl::TPersistent* instance, vcl::TFont* font) {
    // Each font property with a setter gets the same font; properties without a setter keep
    // theirs.
    ForEachPublishedFont(instance, [&](const vcl::TPropInfo& prop) {
        if (prop.SetObj)
            prop.SetObj(instance, font);
    });
}

namespace {

// Counts nested reads rather than setting a flag, so an inner read that ends does not clear the
// mark of an outer read.
int& ReadingDepth() {
    static int depth = 0;
    return depth;
}

// Marks a form of this unit as being read for the lifetime of the guard.
class TReadingGuard {
public:
    TReadingGuard() { ++ReadingDepth(); }
    ~TReadingGuard() { --ReadingDepth(); }
    TReadingGuard(const TReadingGuard&) = delete;
    TReadingGuard& operator=(const TReadingGuard&) = delete;
};

// The logical font's measures and flags, which the 8-bit and the wide record share.
template <class To, class From>
To CopyLogFontMeasures(const From& from) {
    // Copies everything except the face name, whose character type differs between the two
    // records; the callers fill the face name.
    To to;
    to.lfHeight = from.lfHeight;
    to.lfWidth = from.lfWidth;
    to.lfEscapement = from.lfEscapement;
    to.lfOrientation = from.lfOrientation;
    to.lfWeight = from.lfWeight;
    to.lfItalic = from.lfItalic;
    to.lfUnderline = from.lfUnderline;
    to.lfStrikeOut = from.lfStrikeOut;
    to.lfCharSet = from.lfCharSet;
    to.lfOutPrecision = from.lfOutPrecision;
    to.lfClipPrecision = from.lfClipPrecision;
    to.lfQuality = from.lfQuality;
    to.lfPitchAndFamily = from.lfPitchAndFamily;
    return to;
}

template <class C>
size_t FaceNameLength(const C (&face)[os::LF_FACESIZE]) {
    // Stops at the terminator or at LF_FACESIZE, so a face name that fills the whole array is not
    // read past its end.
    size_t length = 0;
    while (length < static_cast<size_t>(os::LF_FACESIZE) && face[length])
        ++length;
    return length;
}

os::LOGFONTA NarrowLogFont(const os::LOGFONTW& wide) {
    auto narrow = CopyLogFontMeasures<os::LOGFONTA>(wide);
    std::string face = rtl::Utf16ToUtf8(std::u16string(wide.lfFaceName, FaceNameLength(wide.lfFaceName)));
    // The face name keeps room for its terminator and is never cut inside a character.
    size_t size = std::min<size_t>(face.size(), os::LF_FACESIZE - 1);
    // Example: 30 ASCII letters followed by a two-byte letter make 32 bytes; size starts at 31,
    // byte 31 is a continuation byte, so size falls to 30 and the letter is dropped whole.
    while (size > 0 && size < face.size() && (static_cast<unsigned char>(face[size]) & 0xC0) == 0x80)
        --size;
    face.resize(size);
    std::copy(face.begin(), face.end(), narrow.lfFaceName);
    // The terminator lands at index size, which is at most LF_FACESIZE - 1.
    narrow.lfFaceName[face.size()] = 0;
    return narrow;
}

os::LOGFONTW WidenLogFont(const os::LOGFONTA& narrow) {
    auto wide = CopyLogFontMeasures<os::LOGFONTW>(narrow);
    const std::u16string face =
        rtl::Utf8ToUtf16(std::string_view(narrow.lfFaceName, FaceNameLength(narrow.lfFaceName)));
    // The wide name is cut to LF_FACESIZE - 1 code units, leaving room for its terminator.
    const size_t n = std::min<size_t>(face.size(), os::LF_FACESIZE - 1);
    std::copy_n(face.begin(), n, wide.lfFaceName);
    wide.lfFaceName[n] = 0;
    return wide;
}

} // namespace

// True while this unit reads a form, or while the loading that LoadingDepth counts is under way.
bool FormBeingRead() { return ReadingDepth() > 0 || LoadingDepth() > 0; }

void RecreateLocaleFonts(vcl::TComponent* component) {
    if (!component)
        return;
    // Each published font goes to the host in its 8-bit form; a zero answer keeps the font, and
    // otherwise the adjusted record, widened back, becomes a new font handle. Owned components
    // follow recursively.
    ForEachPublishedFont(component, [&](const vcl::TPropInfo& prop) {
        auto* font = dynamic_cast<vcl::TFont*>(prop.GetObj(component));
        os::LOGFONTA logFont = NarrowLogFont(font->GetLogFont());
        if (HostUpdateFont(&logFont) == 0)
            return;
        const os::LOGFONTW adjusted = WidenLogFont(logFont);
        font->SetHandle(os::CreateFontIndirectW(&adjusted));
    });
    for (int i = 0; i < component->GetComponentCount(); ++i)
        RecreateLocaleFonts(component->GetComponent(i));
}

// ---- TFormWithHelp ---------------------------------------------------------------------------------

TFormWithHelp::TFormWithHelp(vcl::TComponent* owner) : vcl::TForm(owner) {
    // Created whether or not the host has a font; it is filled only when UseHostFont is set.
    HostFont = std::make_unique<vcl::TFont>();
    // Asked while this base is being built: the base answers count here.
    UseHostFont = TFormWithHelp::HostFontAvailable();
    UseLocaleFont = TFormWithHelp::LocaleFontWanted();
    if (UseHostFont)
        TFormWithHelp::LoadHostFont(HostFont.get());
    // HelpKeyTest and WMHelp check this flag before they offer help.
    HelpEnabled = true;
}

TFormWithHelp::~TFormWithHelp() = default;

bool TFormWithHelp::HostFontAvailable() { return gorvik::HostFontAvailable(); }

bool TFormWithHelp::LocaleFontWanted() { return HostGetUseSystemLocaleLanguage(); }

void TFormWithHelp::LoadHostFont(vcl::TFont* font) { ApplyHostFont(font); }

void TFormWithHelp::ReadFormResource(const TFormDesign& design) {
    {
        // The guard lives in its own block so that the reading depth drops before FormResourceRead
        // runs. While the read lasts, FormBeingRead is true and ApplyLocaleFonts does nothing. A
        // null design reads the resource with no extra steps.
        TReadingGuard reading;
        vcl::TReader reader(this);
        reader.ReadComponent(this, [&] {
            if (design)
                design(reader);
        });
        reader.EndLoad();
    }
    FormResourceRead();
}

void TFormWithHelp::Loaded() {
    vcl::TForm::Loaded();
    // After the base load, the form's own published font properties take the host font; the
    // children are left to ApplyFontTree.
    if (UseHostFont)
        AssignPublishedFonts(this, HostFont.get());
    SetShowHint(true);
}

void TFormWithHelp::ApplyFontTree(vcl::TComponent* component) {
    if (!UseHostFont || !component)
        return;
    // The host's font stands in for the font a control takes from its parent; a font the design or
    // the control's maker chose stays, whether it was set before or after the control was placed.
    auto* control = dynamic_cast<vcl::TControl*>(component);
    if (!control || control->GetParentFont())
        AssignPublishedFonts(component, HostFont.get());
    // Both the parent-child list of controls and the ownership list are walked, because a control
    // may be placed under one component yet owned by another.
    if (auto* windowed = dynamic_cast<vcl::TWinControl*>(component)) {
        for (int i = 0; i < windowed->GetControlCount(); ++i)
            ApplyFontTree(windowed->GetControl(i));
    }
    for (int i = 0; i < component->GetComponentCount(); ++i)
        ApplyFontTree(component->GetComponent(i));
}

void TFormWithHelp::ApplyLocaleFonts(vcl::TComponent* component) {
    // The host font wins: locale fonts are recreated only when they are wanted, no host font is
    // used, translation is on and no form is being read.
    if (!component || !UseLocaleFont || UseHostFont || !TranslationActive() || FormBeingRead())
        return;
    RecreateLocaleFonts(component);
}

int TFormWithHelp::ShowModal() {
    // In test mode the class and caption are printed and the process is halted with code 1 instead
    // of showing the dialog.
    if (IsTestMode()) {
        std::cout << "Running modal dialog " << ClassName() << " " << GetCaption() << std::endl;
        HaltWithExitCode(1);
    }
    return vcl::TForm::ShowModal();
}

// ---- Keys and help messages ---------------------------------------------------------------------------

bool TFormWithHelp::HelpKeyTest(os::WORD key, vcl::TControl* control) {
    // Returns true when the key was consumed, so that callers stop passing it on.
    if (!HelpEnabled || key != kHelpKey)
        return false;
    // Marks the help key as handled, so a following WM_HELP does not also open a popup.
    HelpKeyHandled = true;
    // With Shift, Ctrl or Alt held, the key goes to the host's shortcuts instead of to help.
    if (IsShiftKeyDown() || IsCtrlKeyDown() || IsAltKeyDown())
        ForwardKeyToHost(key);
    else
        ShowHelpForControl(control);
    return true;
}

void TFormWithHelp::CMChildKey(vcl::TMessage& message) {
    // The child-key message carries the control in LParam; setting Result to 1 and skipping the
    // base marks the key as taken.
    auto* control = reinterpret_cast<vcl::TControl*>(message.LParam);
    if (HelpKeyTest(static_cast<os::WORD>(message.WParam), control)) {
        message.Result = 1;
        return;
    }
    vcl::TForm::CMChildKey(message);
}

void TFormWithHelp::Dispatch(vcl::TMessage& message) {
    // WM_HELP is taken before the base dispatch, so that WMHelp decides whether the base sees it
    // at all.
    if (message.Msg == os::WM_HELP) {
        WMHelp(message);
        return;
    }
    vcl::TForm::Dispatch(message);
}

void TFormWithHelp::WMHelp(vcl::TMessage& message) {
    const auto* info = reinterpret_cast<const os::HELPINFO*>(message.LParam);
    // Only window help with help enabled is handled here; menu help, a null info or disabled help
    // goes to the base.
    if (!info || info->iContextType != os::HELPINFO_WINDOW || !HelpEnabled) {
        vcl::TForm::Dispatch(message);
        return;
    }
    if (!HelpKeyHandled)
        ShowContextPopup(static_cast<os::HWND>(info->hItemHandle), info->MousePos);
    // Cleared on every handled WM_HELP, so the mark set by HelpKeyTest suppresses one popup only.
    HelpKeyHandled = false;
    message.Result = 1;
}

// ---- Help topics -----------------------------------------------------------------------------------------

bool IsFormOrFrame(const vcl::TControl* control) {
    return dynamic_cast<const vcl::TCustomForm*>(control) || dynamic_cast<const vcl::TCustomFrame*>(control);
}

void TFormWithHelp::GetHelpKeyName(vcl::TComponent* component, std::string& name) {
    name = component ? component->GetName() : std::string();
}

bool TFormWithHelp::GetHelpTopic(vcl::TControl* control, std::string& topic, std::string& helpFile) {
    topic.clear();
    const bool formLevel = IsFormOrFrame(control);
    // The help file is set even for a null control, so a caller gets a file when no topic is
    // found.
    helpFile = formLevel ? FormHelpFileName() : ControlHelpFileName();
    if (!control)
        return false;
    rtl::TStringList& map = formLevel ? FormHelpTopics : ControlHelpContexts;
    rtl::TStringList& references = formLevel ? FormHelpTopicFiles : ControlHelpContextFiles;
    std::string name;
    GetHelpKeyName(control, name);
    // Topics are keyed by Dlg_ and the help key name, so a control named OkButton is looked up as
    // Dlg_OkButton; a nonzero lookup means that a topic was found.
    return LookupHelpTopic("Dlg_" + name, "", topic, references, map, helpFile) != 0;
}

namespace {

// The first form or frame among the container's controls, depth first, whose topic the form finds:
// a form or frame without a topic ends the search among its siblings, which goes on inside it only.
vcl::TControl* FindHelpContainer(TFormWithHelp& form, vcl::TControl* container) {
    auto* windowed = dynamic_cast<vcl::TWinControl*>(container);
    if (!windowed)
        return nullptr;
    for (int i = 0; i < windowed->GetControlCount(); ++i) {
        vcl::TControl* child = windowed->GetControl(i);
        if (IsFormOrFrame(child)) {
            std::string topic;
            std::string helpFile;
            if (form.GetHelpTopic(child, topic, helpFile))
                return child;
            // Returns whatever the inner search finds, null included, so the later siblings are
            // not searched.
            return FindHelpContainer(form, child);
        }
        if (vcl::TControl* found = FindHelpContainer(form, child))
            return found;
    }
    return nullptr;
}

} // namespace

void TFormWithHelp::ShowHelpForControl(vcl::TControl* control) {
    vcl::TControl* candidate = control;
    // Climbs to the nearest form or frame holding the control; reaching none, or reaching this
    // form, turns the search downward into the form's own forms and frames.
    while (candidate && !IsFormOrFrame(candidate))
        candidate = candidate->GetParent();
    if (!candidate || candidate == this)
        candidate = FindHelpContainer(*this, this);
    std::string topic;
    std::string helpFile;
    bool found = candidate && GetHelpTopic(candidate, topic, helpFile);
    // Without a topic, the search goes inside the candidate; if nothing is found there, the form
    // found or this form is tried, and then this form once more.
    if (!found) {
        candidate = candidate ? FindHelpContainer(*this, candidate) : nullptr;
        if (!candidate)
            candidate = this;
        found = GetHelpTopic(candidate, topic, helpFile) || GetHelpTopic(this, topic, helpFile);
    }
    if (found) {
        ShowHelpTopic(rtl::ChangeFileExt(helpFile, ".chm"), topic, false);
        return;
    }
    // With no topic anywhere, the master help context pops up at the mouse cursor.
    ShowPopupHelp(GetHandle(), vcl::Mouse().GetCursorPos(), ResolveHelpFile(kMasterHelpFile), kMasterHelpContext);
}

void TFormWithHelp::ShowContextPopup(os::HWND window, os::POINT position) {
    // The host's status bar is cleared first, even when the window turns out to have no control.
    ClearHostStatusBar();
    vcl::TControl* control = vcl::TWinControl::FindControl(window);
    if (!control)
        return;
    std::string helpFile = ControlHelpFileName();
    vcl::TControl* container = control->GetParent();
    while (container && !IsFormOrFrame(container))
        container = container->GetParent();
    if (!container)
        container = this;
    const std::string className = container->ClassName();
    // The class name without its first character is a second key: TOptionsFrame gives
    // OptionsFrame.
    const std::string classKey = className.empty() ? className : className.substr(1);
    std::string topic;
    const auto lookup = [&](const std::string& name) {
        int32_t context =
            LookupHelpTopic(name, container->GetName(), topic, ControlHelpContextFiles, ControlHelpContexts, helpFile);
        // The class key is tried only when the container's name gives no positive context and
        // differs from that key, ignoring case.
        if (context <= 0 && !rtl::SameText(container->GetName(), classKey))
            context = LookupHelpTopic(name, classKey, topic, ControlHelpContextFiles, ControlHelpContexts, helpFile);
        return context;
    };
    int32_t context = lookup(control->GetName());
    vcl::TWinControl* parent = control->GetParent();
    // The parent's name is tried only for a context of exactly 0 and only when the parent is not
    // the container; the popup is shown whatever the context.
    if (context == 0 && parent && parent != container)
        context = lookup(parent->GetName());
    ShowPopupHelp(GetHandle(), position, helpFile, context);
}

// ---- TServerViewForm -----------------------------------------------------------------------------------

TServerViewForm::TServerViewForm(vcl::TComponent* owner) : TFormWithHelp(owner) {}

TServerViewForm::~TServerViewForm() = default;

// Empty defaults: a view with no parameters takes none and gives none.
void TServerViewForm::SetViewParameters(const std::string&) {}

void TServerViewForm::GetViewParameters(std::string&) {}

void TServerViewForm::WMGetDlgCode(vcl::TMessage& message) {
    // Claims arrows, Tab and all other keys from dialog navigation, so they reach WMKeyDown and
    // can be passed on to the host.
    message.Result = vcl::DLGC_WANTARROWS | vcl::DLGC_WANTTAB | vcl::DLGC_WANTALLKEYS;
}

void TServerViewForm::WMKeyDown(vcl::TMessage& message) {
    const auto key = static_cast<os::WORD>(message.WParam);
    // The help key is handled as on any form, with this form as the control; every other key goes
    // to the host's shortcuts.
    if (!HelpKeyTest(key, this))
        ForwardKeyToHost(key);
}

// Every system key, such as one pressed with Alt, goes to the host, and the base never sees it.
void TServerViewForm::WMSysKeyDown(vcl::TMessage& message) { ForwardKeyToHost(static_cast<os::WORD>(message.WParam)); }

// ---- TNoShadowHintWindow ---------------------------------------------------------------------------

TNoShadowHintWindow::TNoShadowHintWindow(vcl::TComponent* owner) : vcl::THintWindow(owner) {}

void TNoShadowHintWindow::CreateParams(vcl::TCreateParams& params) {
    vcl::THintWindow::CreateParams(params);
    // Clears the drop-shadow class style that the base set, leaving the rest of its parameters as
    // they are.
    params.WindowClass.style &= ~kDropShadowClassStyle;
}

} // namespace gorvik
