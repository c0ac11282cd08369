// The host's frame as the plug-in sees it: the status bar with its three text fields, saved
// states and progress bar; the docking panels with their visibility and size; context menus and
// keyboard shortcuts, which run host processes.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "host/HostLink.h"
#include "host/Windows.h"
#include "rtl/Interfaces.h"

#include <array>
#include <deque>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace host {

struct THostStatusBar {
    std::array<std::u16string, 3> Fields;
    std::vector<std::array<std::u16string, 3>> Saved;
    bool ProgressOn = false;
    std::u16string ProgressCaption;
    int ProgressSteps = 0;
};

// A docking panel: registered by a view (AddPanelView), or only named by a visibility call.
struct THostPanel {
    std::string Name;
    rtl::ComPtr<gorvik::IServerView> View;
    rtl::ComPtr<THostFrame> Frame; // while the panel is placed
    bool Visible = false;
    bool Sizable = true;
    int Width = 250;
    int Height = 400;
};

struct THostShortcut {
    uint16_t VirtualKey = 0;
    bool Alt = false;
    bool Shift = false;
    bool Ctrl = false;
    std::string Process; // "Server:Process|parameters"
};

class THostGUIManager : public rtl::Implements<rtl::TInterfacedObject, gorvik::IGUIManager> {
public:
    explicit THostGUIManager(THostLink link) : FLink(std::move(link)) {}

    rtl::HRESULT SetStatus(int32_t code, const std::u16string& text) override;
    rtl::HRESULT SetPanelVisible(const std::u16string& panelName, rtl::BOOL32 visible) override;
    rtl::HRESULT IsPanelVisible(const std::u16string& panelName, rtl::BOOL32& visible) override;
    rtl::HRESULT IsPanelSizable(const std::u16string& panelName, rtl::BOOL32& sizable) override;
    rtl::HRESULT SetPanelSize(const std::u16string& panelName, int32_t width, int32_t height) override;
    rtl::HRESULT ShowContextMenu(const std::u16string& menuName) override;
    rtl::HRESULT FindShortcut(uint16_t virtualKey, rtl::BOOL32 alt, rtl::BOOL32 shift, rtl::BOOL32 ctrl,
                              rtl::BOOL32& found) override;
    rtl::HRESULT RunFoundShortcut() override;
    rtl::HRESULT ProcessKey(uint16_t virtualKey) override;

    // The panel view becomes a hidden panel of the host (IClient.AddPanelView).
    void AddPanel(gorvik::IServerView* view);
    // The panel of that name (ignoring case); nullptr when none.
    THostPanel* FindPanel(std::string_view name);
    const std::deque<THostPanel>& Panels() const { return FPanels; }
    // Takes every panel down and drops the views (the host is closing).
    void ReleasePanels();

    const THostStatusBar& StatusBar() const { return FStatus; }
    // While a context menu is shown the handler runs, as the user's choice would.
    using TMenuHandler = std::function<void(const std::string& menuName)>;
    void SetContextMenuHandler(TMenuHandler handler) { FMenuHandler = std::move(handler); }
    void AddShortcut(const THostShortcut& shortcut) { FShortcuts.push_back(shortcut); }

    void PrintStatusBar(std::ostream& out) const;

private:
    THostPanel& PanelNamed(const std::string& name);
    void Place(THostPanel& panel);
    void TakeDown(THostPanel& panel, bool release);
    int FindShortcutIndex(uint16_t key, bool alt, bool shift, bool ctrl) const;

    THostLink FLink;
    THostStatusBar FStatus;
    std::deque<THostPanel> FPanels; // stable while a view placed meanwhile adds another
    std::vector<THostShortcut> FShortcuts;
    int FFoundShortcut = -1;
    TMenuHandler FMenuHandler;
};

} // namespace host
