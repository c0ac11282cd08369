// The window of one Devices view: the JTAG ports chosen for the view as port rows with their
// boards, hard devices and soft devices, the connection status line and the Nexus core grid. The
// devices-view document makes one per view and forwards the view's operations to it.
//
// Only the first block is public: the workbench calls it, and its test programs link doubles of
// it. Everything else is private: the form's own units reach it as members, the rows and panels
// through the site (Form_NexusWorkbench_Site.h), the views tests and the view's benchmark through
// the one friend below.
// What the form keeps beyond its controls is in its state (Form_NexusWorkbench_Internal.h), so
// those doubles need not follow the form.
#pragma once

#include "RTL/RT_ServerImplementation_Views.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "devices/Manage_Interfaces.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vcl {
class TImage;
class TReader;
class TScrollBox;
class TShape;
} // namespace vcl
namespace grid {
class TdxTreeList;
class TdxTreeListColumn;
class TdxTreeListImageColumn;
class TdxTreeListNode;
struct TdxCellDrawParams;
} // namespace grid

namespace gorvik {

class IDevicesViewSite;
class TNexusPortPanel;
class TNexusPortGroup;
class TXPCheckBox;
class TXPExtPanel;
class TXPLabel;
struct TNexusWorkbenchFormState;

class TNexusWorkbenchForm : public TServerEditorForm {
public:
    // ---- What the workbench calls ----------------------------------------------------------------

    // Made with the application as owner; keeps the document (counted).
    TNexusWorkbenchForm(vcl::TComponent* owner, IServerDocument* document);
    ~TNexusWorkbenchForm() override;

    // Applies "PortID" and "Description": "ALL" shows every connected port, "VIRTUALPORT" the
    // virtual port, another id that port.
    void SetPortParameters(const std::string& parameters);
    // The view's notifications: begin and end update, live state, port rebuild, the chains of one
    // port, project links, a changed hard link and the host's system notifications.
    void HandleNotification(rtl::IInterface* notification);

    // The shown ports in order, and the devices on them by a running index over those ports.
    int32_t GetPortCount();
    rtl::ComPtr<INexusPort> GetPort(int32_t index);
    int32_t GetBoardCount();
    rtl::ComPtr<IDeviceLink> GetBoard(int32_t index);
    int32_t GetHardDeviceCount();
    rtl::ComPtr<IDeviceLink> GetHardDevice(int32_t index);
    int32_t GetSoftDeviceCount();
    rtl::ComPtr<IDeviceLink> GetSoftDevice(int32_t index);
    // The port of the selected device and the selected devices of that port; nil when there is
    // none or its index is out of range.
    rtl::ComPtr<INexusPort> GetCurrentPort();
    rtl::ComPtr<IDeviceLink> GetCurrentBoard();
    rtl::ComPtr<IDeviceLink> GetCurrentHardDevice();
    rtl::ComPtr<IDeviceLink> GetCurrentSoftDevice();
    // The port whose context menu or action runs in the view; nil otherwise.
    rtl::ComPtr<INexusPort> GetPopupPort();

    // The run part of the host command "VisiblePorts": shows the port choice "_Value_" names, then
    // switches live mode off for the virtual port and on otherwise.
    void SetVisiblePort(const char* parameters);
    // The state part of "VisiblePorts": enabled while the workspace is not busy; writes
    // "_ListItems_" (the port choices as comma text) and "_Value_" (the shown port) into the
    // parameter buffer of parametersSize characters.
    void GetVisiblePortsState(char* parameters, int32_t parametersSize, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                              rtl::BOOL32& flag3, char* caption, int32_t captionSize, uint8_t& flag5);
    // Asks for a configuration name (default: the view's caption) and stores the view's port
    // parameters under it; the document takes the name followed by ".Gorvik".
    void SaveConfiguration();

private:
    // The site answers the rows from the form's insides; it is the form's own unit, kept apart so
    // that the panels see only its interface.
    friend class TNexusWorkbenchFormSite;
    // The views tests and the view's benchmark reach the form's insides through this one struct
    // (tests/views/Form_NexusWorkbench_TestAccess.h).
    friend struct TNexusWorkbenchFormTestAccess;

    // ---- The form itself -------------------------------------------------------------------------

    // What the rows, panels and flow strips ask of the form.
    IDevicesViewSite& GetSite();
    // What the form keeps beyond its controls.
    TNexusWorkbenchFormState& GetState() const;
    // The hidden image of the view's image library of that name; EArgumentException for a name
    // the library does not have.
    vcl::TImage* GetViewImage(std::string_view name) const;

    // The form's events: made, freed, shown, hidden, resized, and a key pressed while the view
    // has the focus (passed on to the host's shortcuts).
    void FormCreate(vcl::TObject* sender);
    void FormDestroy(vcl::TObject* sender);
    void FormShow(vcl::TObject* sender);
    void FormHide(vcl::TObject* sender);
    void FormResize(vcl::TObject* sender);
    void FormKeyDown(vcl::TObject* sender, uint16_t& key, vcl::TShiftState shift);

    // Update nesting: drawing of the rows is off from the outermost begin to its end, which lays
    // the rows out once and reselects the current hard device when asked.
    void BeginUpdate();
    void EndUpdate(bool reselect);

    void RebuildPortPanels();
    TNexusPortPanel* FindPortPanel(INexusPort* port);
    void RefreshPortRows(INexusPort* port, int32_t flags);
    void RefreshHardDevicePanels(IDeviceLink* hardLink);
    void RefreshRowPanelsOf(TNexusPortPanel* row, IDeviceLink* hardLink);
    os::RECT ShownRowArea() const;
    bool IsPortPanelInSight(const vcl::TControl& row) const;
    void RefreshPortPanelsInSight();
    void RowAreaWindowProc(vcl::TMessage& message);
    void RefreshConfigurationCombos();
    void DetachPortPanels();
    void LayoutPortPanels();
    void UpdateHeights(bool full);
    void RefreshAll();
    void RefreshLiveState();
    void RefreshProjects();
    // The rows in display order.
    int32_t GetPortPanelCount() const;
    TNexusPortPanel* GetPortPanel(int32_t index) const;

    // Connection status line and core grid.
    void UpdateConnectionStatus();
    void SetStatus(const std::string& text, vcl::TImage* image);
    void UpdateLiveBox();
    void UpdateLiveBoxEnabled();
    void Check_GoLiveClick(vcl::TObject* sender);
    void Label_SettingsClick(vcl::TObject* sender);
    void FillCoresGrid();
    void AddPCBProjectNode(IPCBProjectLink* link);
    void AddProjectNode(IProjectLink* link, grid::TdxTreeListNode* node);
    void Grid_NexusCoresCustomDrawCell(vcl::TObject* sender, grid::TdxCellDrawParams& params);
    void Grid_NexusCoresDblClick(vcl::TObject* sender);
    void Grid_NexusCoresChangeNode(vcl::TObject* sender, grid::TdxTreeListNode* oldNode,
                                   grid::TdxTreeListNode* node);

    // Shown ports and port choices.
    void GetPortParameters(std::string& parameters);
    void ShowPortChoice(const std::string& portId, const std::string& description);
    void SyncPortChoiceWithLive();
    void RebuildPortGroups();
    std::string GetPortGroupCaption(const TNexusPortGroup& group);
    void BuildPortChoices();
    std::string GetShownPortChoice();

    // Device selection and view context.
    void SelectDeviceLink(IDeviceLink* link);
    void SetContextPort(INexusPort* port);
    void UpdateCommandsView(bool clear);
    int32_t GetCurrentSoftDeviceIndex();
    void UpdateSoftOutlines();
    void PortRowContextPopup(vcl::TObject* sender, vcl::TPoint mousePos, bool& handled);
    rtl::ComPtr<INexusPort> FindPortById(const std::string& portId);
    // True while the flow-run reporter collects a run's summary: device clicks, double-clicks and
    // context menus are then ignored.
    bool IsRunReported();
    // The workspace exists and runs no flow.
    bool IsWorkspaceIdle();

    // ---- The form's resource (Form_NexusWorkbench_Design.cpp) ---------------------------------------

    // The controls with their settings and events, the grid's columns and the image library.
    void Design(vcl::TReader& reader);
    void DesignStatusLine(vcl::TReader& reader);
    void DesignCoreGrid(vcl::TReader& reader);
    void DesignImageLibrary(vcl::TReader& reader);
    // Loads each picture of the image library from the module's bitmap of its upper-cased name;
    // raises EResNotFound for a missing one and rtl::Exception for one of another size.
    void LoadImages();
    // The row area takes the height the rows need, the core grid the rest.
    void SplitHeights();

    // ---- Controls (made by the form's resource; owned by the form) -----------------------------------

    TXPExtPanel* Panel_MainGradient = nullptr;
    TXPExtPanel* Panel_TopControls = nullptr;
    vcl::TImage* Image_Connected = nullptr;
    TXPLabel* Label_Connected = nullptr;
    TXPCheckBox* Check_GoLive = nullptr;
    TXPLabel* Label_Settings = nullptr;
    vcl::TShape* Shape_TopSpacer = nullptr;
    vcl::TScrollBox* ScrollBox_Workbench = nullptr;
    TXPExtPanel* Panel_Workbench = nullptr;
    vcl::TShape* Shape_BottomSpacer = nullptr;
    TXPExtPanel* Panel_NexusCores = nullptr;
    grid::TdxTreeList* Grid_NexusCores = nullptr;
    grid::TdxTreeListColumn* Column_ComponentDesignator = nullptr;
    grid::TdxTreeListColumn* Column_LibraryReference = nullptr;
    grid::TdxTreeListColumn* Column_Source = nullptr;
    grid::TdxTreeListColumn* Column_SourceLocation = nullptr;
    grid::TdxTreeListColumn* Column_Edif = nullptr;
    grid::TdxTreeListImageColumn* Column_Status_EDIF = nullptr;

    struct TStateDeleter {
        void operator()(TNexusWorkbenchFormState* state) const noexcept;
    };
    std::unique_ptr<TNexusWorkbenchFormState, TStateDeleter> FState;
};

} // namespace gorvik
