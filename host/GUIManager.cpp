/*
 * Keeps the frame state a plug-in changes through the GUI manager interface: three status fields
 * with a stack of saved copies and a progress counter, named docking panels, and keyboard
 * shortcuts that run host process texts. Every interface method first logs its call to the host's
 * call log, then runs its body inside rtl::SafeCall. Panels are found or created by name, and
 * Place and TakeDown join a panel's view to a frame from the host's windows or detach it.
 * FindShortcut and RunFoundShortcut share the remembered index FFoundShortcut, so a run acts on
 * the latest lookup.
 */
#include "host/GUIManager.h"

#include "host/Host.h"
#include "rtl/SysUtils.h"

#include <ostream>

namespace host {

namespace {

using rtl::Utf16ToUtf8;

// Status codes besides the field numbers 1 to 3; a code without a case below, such as 0 or -2,
// changes nothing.
constexpr int32_t kStatusClear = -1;
constexpr int32_t kStatusSave = -3;
constexpr int32_t kStatusRestore = -4;
constexpr int32_t kProgressOn = -5;
constexpr int32_t kProgressOff = -6;
constexpr int32_t kProgressStep = -7;

// Describes a key for the call log: key 65 with Alt and Ctrl gives "65, Alt, Ctrl".
std::string KeyText(uint16_t key, bool alt, bool shift, bool ctrl) {
    std::string text = Number(key);
    if (alt)
        text += ", Alt";
    if (shift)
        text += ", Shift";
    if (ctrl)
        text += ", Ctrl";
    return text;
}

} // namespace

rtl::HRESULT THostGUIManager::SetStatus(int32_t code, const std::u16string& text) {
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("GUIManager", "SetStatus", {Number(code), Quote(text)});
        switch (code) {
        case 1:
        case 2:
        case 3:
            // Field codes are one-based: code 2 writes Fields[1].
            FStatus.Fields[static_cast<size_t>(code - 1)] = text;
            break;
        case kStatusClear:
            FStatus.Fields = {};
            break;
        case kStatusSave:
            // Only the three fields are saved; progress state is neither saved nor restored.
            FStatus.Saved.push_back(FStatus.Fields);
            break;
        case kStatusRestore:
            // A restore with nothing saved leaves the fields as they are.
            if (!FStatus.Saved.empty()) {
                FStatus.Fields = FStatus.Saved.back();
                FStatus.Saved.pop_back();
            }
            break;
        case kProgressOn:
            FStatus.ProgressOn = true;
            FStatus.ProgressCaption = text;
            FStatus.ProgressSteps = 0;
            break;
        case kProgressOff:
            FStatus.ProgressOn = false;
            FStatus.ProgressCaption.clear();
            FStatus.ProgressSteps = 0;
            break;
        case kProgressStep:
            // Steps that come while progress is off are dropped.
            if (FStatus.ProgressOn)
                ++FStatus.ProgressSteps;
            break;
        default:
            break; // other codes mean nothing to this host
        }
    });
}

// Appends a new invisible, sizable 250 x 400 panel when no name matches; the deque keeps
// references to the other panels valid across the append.
THostPanel& THostGUIManager::PanelNamed(const std::string& name) {
    if (THostPanel* panel = FindPanel(name))
        return *panel;
    THostPanel& panel = FPanels.emplace_back();
    panel.Name = name;
    return panel;
}

THostPanel* THostGUIManager::FindPanel(std::string_view name) {
    for (THostPanel& panel : FPanels)
        if (rtl::SameText(panel.Name, name))
            return &panel;
    return nullptr;
}

void THostGUIManager::AddPanel(gorvik::IServerView* view) {
    std::u16string name;
    rtl::CheckResult(view->GetViewName(name));
    THostPanel& panel = PanelNamed(Utf16ToUtf8(name));
    // A different view already in the panel is hidden and released with its frame first; the same
    // view registered again keeps its frame.
    if (panel.View && !rtl::SameObject(panel.View.get(), view))
        TakeDown(panel, true);
    panel.View = view;
    if (panel.Visible)
        Place(panel);
}

// The panel's frame holds the view's form, filling it.
void THostGUIManager::Place(THostPanel& panel) {
    // Without a view the visibility flag still stands, so AddPanel places the panel once its view
    // arrives.
    if (!panel.View)
        return;
    THost& host = FLink.Host();
    // The frame is made once, at the panel's size then; later calls reuse it and only show the
    // form and set its bounds again.
    if (!panel.Frame) {
        panel.Frame = host.Windows().CreateFrame(FLink, panel.Name, panel.Width, panel.Height);
        rtl::CheckResult(panel.View->SetHolder(panel.Frame.get()));
    }
    rtl::CheckResult(panel.View->ShowInParent());
    rtl::CheckResult(panel.View->SetBounds(0, 0, panel.Width, panel.Height));
}

// Without release the form is only hidden and frame and view are kept for the next Place; with
// release the window, holder link and frame go, and the view is dropped even if it was never
// placed.
void THostGUIManager::TakeDown(THostPanel& panel, bool release) {
    if (panel.View && panel.Frame) {
        panel.View->HideForm();
        if (release) {
            panel.View->ReleaseWindow();
            panel.View->SetHolder(nullptr);
            panel.Frame.reset();
        }
    }
    if (release)
        panel.View.reset();
}

void THostGUIManager::ReleasePanels() {
    for (THostPanel& panel : FPanels)
        TakeDown(panel, true);
}

rtl::HRESULT THostGUIManager::SetPanelVisible(const std::u16string& panelName, rtl::BOOL32 visible) {
    return rtl::SafeCall([&] {
        const std::string name = Utf16ToUtf8(panelName);
        FLink.Host().Log().Record("GUIManager", "SetPanelVisible", {Quote(name), Flag(visible)});
        // An unknown name still gets an entry, so the setting waits for a view that AddPanel
        // brings later.
        THostPanel& panel = PanelNamed(name);
        panel.Visible = rtl::FromBool32(visible);
        if (panel.Visible)
            Place(panel);
        else
            TakeDown(panel, false);
    });
}

rtl::HRESULT THostGUIManager::IsPanelVisible(const std::u16string& panelName, rtl::BOOL32& visible) {
    visible = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const std::string name = Utf16ToUtf8(panelName);
        FLink.Host().Log().Record("GUIManager", "IsPanelVisible", {Quote(name)});
        const THostPanel* panel = FindPanel(name);
        // Unlike SetPanelVisible this creates no entry; an unknown name answers false.
        visible = rtl::ToBool32(panel && panel->Visible);
    });
}

rtl::HRESULT THostGUIManager::IsPanelSizable(const std::u16string& panelName, rtl::BOOL32& sizable) {
    sizable = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const std::string name = Utf16ToUtf8(panelName);
        FLink.Host().Log().Record("GUIManager", "IsPanelSizable", {Quote(name)});
        const THostPanel* panel = FindPanel(name);
        // An unknown panel answers false even though a new panel is sizable by default.
        sizable = rtl::ToBool32(panel && panel->Sizable);
    });
}

rtl::HRESULT THostGUIManager::SetPanelSize(const std::u16string& panelName, int32_t width, int32_t height) {
    return rtl::SafeCall([&] {
        const std::string name = Utf16ToUtf8(panelName);
        FLink.Host().Log().Record("GUIManager", "SetPanelSize", {Quote(name), Number(width), Number(height)});
        // Checked before PanelNamed, so a rejected size creates no panel; zero is accepted.
        if (width < 0 || height < 0)
            throw rtl::Exception("A panel cannot be " + Number(width) + " x " + Number(height) + " pixels");
        THostPanel& panel = PanelNamed(name);
        panel.Width = width;
        panel.Height = height;
        // The size is kept for the next frame; a placed view is resized now inside its existing
        // frame.
        if (panel.Frame && panel.View)
            rtl::CheckResult(panel.View->SetBounds(0, 0, width, height));
    });
}

rtl::HRESULT THostGUIManager::ShowContextMenu(const std::u16string& menuName) {
    return rtl::SafeCall([&] {
        const std::string name = Utf16ToUtf8(menuName);
        FLink.Host().Log().Record("GUIManager", "ShowContextMenu", {Quote(name)});
        if (FMenuHandler)
            FMenuHandler(name);
    });
}

int THostGUIManager::FindShortcutIndex(uint16_t key, bool alt, bool shift, bool ctrl) const {
    // Searches in the order shortcuts were added, so with duplicates the first wins; -1 when none
    // matches.
    for (size_t i = 0; i < FShortcuts.size(); ++i) {
        const THostShortcut& s = FShortcuts[i];
        if (s.VirtualKey == key && s.Alt == alt && s.Shift == shift && s.Ctrl == ctrl)
            return static_cast<int>(i);
    }
    return -1;
}

rtl::HRESULT THostGUIManager::FindShortcut(uint16_t virtualKey, rtl::BOOL32 alt, rtl::BOOL32 shift,
                                           rtl::BOOL32 ctrl, rtl::BOOL32& found) {
    found = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const bool a = rtl::FromBool32(alt), s = rtl::FromBool32(shift), c = rtl::FromBool32(ctrl);
        FLink.Host().Log().Record("GUIManager", "FindShortcut", {KeyText(virtualKey, a, s, c)});
        // A failed lookup stores -1, cancelling any shortcut found before.
        FFoundShortcut = FindShortcutIndex(virtualKey, a, s, c);
        found = rtl::ToBool32(FFoundShortcut >= 0);
    });
}

rtl::HRESULT THostGUIManager::RunFoundShortcut() {
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("GUIManager", "RunFoundShortcut");
        if (FFoundShortcut < 0)
            return;
        // The text is copied and the index cleared before running, because the process may add
        // shortcuts or look up another; a second RunFoundShortcut without a new find does nothing.
        const std::string process = FShortcuts[static_cast<size_t>(FFoundShortcut)].Process;
        FFoundShortcut = -1;
        rtl::CheckResult(host.RunProcessText(process));
    });
}

rtl::HRESULT THostGUIManager::ProcessKey(uint16_t virtualKey) {
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("GUIManager", "ProcessKey", {Number(virtualKey)});
        // Only a shortcut without Alt, Shift or Ctrl matches a plain key.
        const int index = FindShortcutIndex(virtualKey, false, false, false);
        if (index >= 0)
            rtl::CheckResult(host.RunProcessText(FShortcuts[static_cast<size_t>(index)].Process));
    });
}

void THostGUIManager::PrintStatusBar(std::ostream& out) const {
    // Fields "Ready", "", "" print "Status bar: [Ready] [] []"; the progress line follows only
    // while progress is on.
    out << "Status bar:";
    for (const std::u16string& field : FStatus.Fields)
        out << " [" << Utf16ToUtf8(field) << "]";
    out << '\n';
    if (FStatus.ProgressOn)
        out << "Progress: " << Utf16ToUtf8(FStatus.ProgressCaption) << " (" << FStatus.ProgressSteps
            << " steps)\n";
}

} // namespace host
