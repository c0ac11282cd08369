// The port rows of the Devices view and the device panels in them. A port row is one column: the
// board, hard device and soft device channels of one JTAG port, each a row of device panels with a
// placeholder text when it is empty, painted over framed boxes with the JTAG chain lines. A device
// panel shows a device's picture on a button with its texts and turns mouse actions into
// selections, host context menus and device actions; the hard device panel carries the flow strip
// and the project configuration combo and can be dragged onto the virtual port.
#pragma once

#include "RTL/COMPONENTS/XP/XPLists.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "devices/Manage_Interfaces.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"
#include "vcl/Controls.h"
#include "views/Form_NexusWorkbench_Site.h"
#include "views/Manage_Panels_Shape.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vcl {
class TBitmap;
class TWinControl;
} // namespace vcl

namespace gorvik {

class IDevicesViewSite;
class THardLinkFlowsControl;
class TXPButton;
class TXPComboBox;
class TXPLabel;
class TDeviceLinkPanel;
class TDeviceLinkPanel_Soft;

// ---- Layout ----------------------------------------------------------------------------------------

// The three channels of a port row, and their flags in RebuildRows and the chains notification.
enum TPanelChannel : int32_t { pcBoard = 0, pcHard = 1, pcSoft = 2 };
inline constexpr int32_t kChannelCount = 3;
inline constexpr int32_t kChannelBoardFlag = 1;
inline constexpr int32_t kChannelHardFlag = 2;
inline constexpr int32_t kChannelSoftFlag = 4;
inline constexpr int32_t kAllChannelFlags = 7;

// Per channel: row height H, row top T, panel width W and centre offset C (centre line y = T + C).
inline constexpr std::array<int32_t, kChannelCount> kRowHeight = {102, 230, 234};
inline constexpr std::array<int32_t, kChannelCount> kRowTop = {22, 124, 354};
inline constexpr std::array<int32_t, kChannelCount> kPanelWidth = {210, 276, 150};
inline constexpr std::array<int32_t, kChannelCount> kRowCentre = {50, 96, 108};
// Every port row is this high.
inline constexpr int32_t kPortRowHeight = 102 + 230 + 234 + 23;
// The margin left and right of a row's panels, together.
inline constexpr int32_t kRowSideMargin = 80;

// "V1.2.03" for $00010203; empty for 0 and $FFFFFFFF.
std::string FormatFirmwareVersion(uint32_t version);
// A row or device panel paints all of itself, double-buffered, without its parent's background.
void PaintOpaque(vcl::TWinControl& panel);
// The colour `to` at the last step, else each channel (to * (step + 1) + from * (steps - step - 1))
// div steps, on the resolved RGB values.
vcl::TColor BlendColor(vcl::TColor from, vcl::TColor to, int32_t step, int32_t steps);

// ---- Port row --------------------------------------------------------------------------------------

class TNexusPortPanel : public TXPExtPanel {
public:
    // Owned by the site's owner (the form), placed on the parent; holds the port counted.
    TNexusPortPanel(IDevicesViewSite& site, vcl::TWinControl* parent, INexusPort* port);
    ~TNexusPortPanel() override;

    // nil after the host closed.
    INexusPort* GetPort() const { return FPort.get(); }
    IDevicesViewSite& GetSite() const { return FSite; }
    // 0 for everybody while the row is being rebuilt.
    int32_t GetRowPanelCount(int32_t channel) const;
    TDeviceLinkPanel* GetRowPanel(int32_t channel, int32_t index) const;
    // The panel showing that very link; nullptr when none.
    TDeviceLinkPanel* FindDevicePanel(int32_t channel, IDeviceLink* link) const;

    // Flags: kChannelBoardFlag, kChannelHardFlag, kChannelSoftFlag.
    void RebuildRows(int32_t flags);
    void UpdatePlaceholders(int32_t flags);
    void UpdateStatusTexts(int32_t flags);
    void RefreshDevicePanels();
    void RefreshConfigurationCombos();
    // Lets go of the port and every device link (the host is closing).
    void DetachDevicePanels();
    // Closes the open stage list of every hard device panel, animated.
    void CloseOpenStageLists();

    // The widest channel's panels plus the margins; for a row without panels 1, the caption's
    // width (virtual port) or 0 (a live port, which is then hidden).
    int32_t GetNaturalWidth() const;
    void SetDeviceImage(TDeviceLinkPanel* panel, INexusDevice* device);
    bool IsLiveWithHardware() const;
    // clBtnFace scaled by 0.6.
    static vcl::TColor GetMutedColor();

    void PanelClick(vcl::TObject* sender);
    void PanelDragOver(vcl::TObject* sender, vcl::TObject* source, int x, int y, vcl::TDragState state,
                       bool& accept);
    void PanelDragDrop(vcl::TObject* sender, vcl::TObject* source, int x, int y);

    // Painting of the row (boxes, chain lines, glow, connector, mismatch line).
    void PanelPaint(vcl::TObject* sender);
    void PaintSelection();
    void DrawSelectionGlow(TDeviceLinkPanel* hardPanel, TDeviceLinkPanel* firstSoft, TDeviceLinkPanel* lastSoft);
    void PaintFlowConnector();
    void DrawFlowConnector(vcl::TPoint devicePoint, vcl::TPoint stripPoint);

    TXPLabel* GetCaptionLabel() const { return FCaptionLabel; }
    TXPLabel* GetBoardPlaceholder() const { return FBoardPlaceholder; }
    TXPLabel* GetHardPlaceholder() const { return FHardPlaceholder; }
    TXPLabel* GetSoftPlaceholder() const { return FSoftPlaceholder; }
    TXPLabel* GetDescriptionLabel() const { return FDescriptionLabel; }

protected:
    void Resize() override;
    // Drops a device panel that goes from the row's lists, whoever frees it.
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    // Frees the device panels while the row is still whole.
    void BeforeDestruction() override;

private:
    // The k-th panel of the channel showing the link: the one there, or a new one at the end.
    TDeviceLinkPanel* TakeRowPanel(int32_t channel, size_t index, IDeviceLink* link);
    // Frees the channel's panels beyond the first count.
    void TrimRow(int32_t channel, size_t count);
    void RebuildBoardRow();
    void RebuildHardRow();
    void RebuildSoftRow();
    // The core's texts, buttons, program names and picture on a soft panel.
    void FillSoftPanel(TDeviceLinkPanel_Soft* panel, IDeviceLink* link, INexusDevice* device, INexusCore* core,
                       bool matching);
    void UpdateBoardStatus();
    void UpdateHardStatus();
    void UpdateSoftChainStatus();
    void CenterRowLabel(TXPLabel* label, int32_t channel);

    IDevicesViewSite& FSite;
    rtl::ComPtr<INexusPort> FPort;
    // The panels of each channel in display order. The form owns them as components and frees
    // them when it goes; the row frees those it no longer needs.
    std::array<std::vector<TDeviceLinkPanel*>, kChannelCount> FRows;
    TXPLabel* FCaptionLabel = nullptr;
    TXPLabel* FBoardPlaceholder = nullptr;
    TXPLabel* FHardPlaceholder = nullptr;
    TXPLabel* FSoftPlaceholder = nullptr;
    TXPLabel* FDescriptionLabel = nullptr;
    bool FRebuilding = false;
    // The device image each panel's button shows a copy of (nothing when it shows another picture).
    std::vector<std::pair<const TDeviceLinkPanel*, os::HBITMAP>> FShownImages;
};

// Shows the row exactly when width > 0 and lays each channel's panels out across it.
void SetPortPanelBounds(TNexusPortPanel* row, int32_t left, int32_t width);

// ---- Device panels ---------------------------------------------------------------------------------

// What a device panel leaves to be done once the mouse handler has returned: a device's
// double-click action, or Compile or Download of a soft device.
enum class TDeviceWorkKind : int32_t { BoardAction, HardAction, SoftAction, CompileProgram, DownloadProgram };

class TDeviceLinkPanel : public TXPExtPanel {
public:
    // Owned by the row's owner, placed on the row by the row; holds the link counted.
    TDeviceLinkPanel(TNexusPortPanel* row, IDeviceLink* link);
    ~TDeviceLinkPanel() override;

    IDeviceLink* GetDeviceLink() const { return FDeviceLink.get(); }
    void SetDeviceLink(IDeviceLink* link);
    TNexusPortPanel* GetPortRow() const { return FPortRow; }
    TXPButton* GetDeviceButton() const { return FDeviceButton; }
    TXPLabel* GetCaptionLabel() const { return FCaptionLabel; }

    // Makes the link's device current and the context port its port; false for a control without
    // a device link.
    bool SelectFromControl(vcl::TObject* control, rtl::ComPtr<IDeviceLink>* link = nullptr);

    virtual void LinkChanged();
    virtual void ButtonClick(vcl::TObject* sender);
    virtual void ButtonDblClick(vcl::TObject* sender) = 0;
    virtual void ButtonContextPopup(vcl::TObject* sender, vcl::TPoint mousePos, bool& handled) = 0;
    virtual void Detach();
    virtual void Refresh() = 0;
    // A device action or a soft device's Compile and Download may rebuild the rows and free the
    // panel: they are posted to the view (the site's owner component), holding the link and its
    // port, and run after the mouse handler has returned unless the view went first. They run
    // through the workspace's command set: the device action of its kind on the view's current
    // device, or Compile or Download of the current soft device; then the view's context port is
    // cleared, also when the command fails. Nothing runs without a workspace.
    void PostDeviceWork(TDeviceWorkKind kind, IDeviceLink* link);

protected:
    TXPLabel* CreateLabel(const std::string& text);
    // The form owns the children and may free them before the panel: a freed child is forgotten.
    void WatchChild(vcl::TComponent* child);
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

    TNexusPortPanel* FPortRow;
    rtl::ComPtr<IDeviceLink> FDeviceLink;
    TXPButton* FDeviceButton = nullptr;
    TXPLabel* FCaptionLabel = nullptr;
};

class TDeviceLinkPanel_Board : public TDeviceLinkPanel {
public:
    TDeviceLinkPanel_Board(TNexusPortPanel* row, IDeviceLink* link);

    void ButtonDblClick(vcl::TObject* sender) override;
    void ButtonContextPopup(vcl::TObject* sender, vcl::TPoint mousePos, bool& handled) override;
    void Refresh() override;

protected:
    void Resize() override;
};

// One entry of a hard device's configuration combo.
class TProjectComboItemWrapper : public rtl::TObject {
public:
    TProjectComboItemWrapper(IProjectLink* projectLink, const std::string& configurationName);

    void SetShowPath(bool value);
    bool GetShowPath() const { return FShowPath; }
    IProjectLink* GetProjectLink() const { return FProjectLink.get(); }
    const std::string& GetConfigurationName() const { return FConfigurationName; }
    // "<project file> / <configuration>", both without folder and extension.
    const std::string& GetText() const { return FText; }
    // The text, with " [<project's full path>]" once the path is shown.
    const std::string& GetDisplayText() const { return FDisplayText; }

private:
    rtl::ComPtr<IProjectLink> FProjectLink;
    std::string FConfigurationName;
    bool FShowPath = false;
    std::string FText;
    std::string FDisplayText;
};

class TDeviceLinkPanel_Hard : public TDeviceLinkPanel {
public:
    TDeviceLinkPanel_Hard(TNexusPortPanel* row, IDeviceLink* link);
    ~TDeviceLinkPanel_Hard() override;

    void LinkChanged() override;
    void ButtonDblClick(vcl::TObject* sender) override;
    void ButtonContextPopup(vcl::TObject* sender, vcl::TPoint mousePos, bool& handled) override;
    void Detach() override;
    void Refresh() override;

    THardLinkFlowsControl* GetFlowStrip() const { return FFlowStrip.get(); }
    TXPLabel* GetSecondLabel() const { return FSecondLabel; }
    TXPComboBox* GetConfigurationCombo() const { return FConfigurationCombo; }

    // The project configurations that can go into the device.
    void FillConfigurationCombo();
    void ClearConfigurationCombo(bool placeholder);
    void ConfigurationComboChange(vcl::TObject* sender);
    void ConfigurationComboEnter(vcl::TObject* sender);
    void ConfigurationComboDrawItem(vcl::TWinControl* control, int index, const vcl::TRect& rect,
                                    TOwnerDrawState state);

    void ButtonMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void ButtonMouseMove(vcl::TObject* sender, vcl::TShiftState shift, int x, int y);
    void ButtonMouseUp(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void ButtonStartDrag(vcl::TObject* sender, vcl::TDragObject*& dragObject);

protected:
    void Resize() override;
    // The flow strip goes before the toolkit frees the panel's children (its bars among them).
    void BeforeDestruction() override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    // The configuration chosen in the combo, bound once the change handler has returned.
    void AssignPendingConfiguration();
    // The combo's enabled state, as Refresh brings it up to date.
    void RefreshConfigurationComboState();

    bool FFillingCombo = false;
    TXPLabel* FSecondLabel = nullptr;
    TXPComboBox* FConfigurationCombo = nullptr;
    // The combo's entries; its items point at them, so a combo freed first by the form leaves
    // nothing behind.
    std::vector<std::unique_ptr<TProjectComboItemWrapper>> FComboEntries;
    std::unique_ptr<THardLinkFlowsControl> FFlowStrip;
    bool FDragArmed = false;
    int32_t FDragStartX = 0;
    int32_t FDragStartY = 0;
    rtl::ComPtr<IDeviceLink_Hard> FPendingLink;
    rtl::ComPtr<IProjectLink> FPendingProject;
    std::string FPendingConfiguration;
};

class TDeviceLinkPanel_Soft : public TDeviceLinkPanel {
public:
    TDeviceLinkPanel_Soft(TNexusPortPanel* row, IDeviceLink* link);
    ~TDeviceLinkPanel_Soft() override;

    void LinkChanged() override;
    void ButtonDblClick(vcl::TObject* sender) override;
    void ButtonContextPopup(vcl::TObject* sender, vcl::TPoint mousePos, bool& handled) override;
    void Refresh() override;

    void SetOutlineVisible(bool value);
    bool GetOutlineVisible() const { return FOutlineShown; }
    void CompileClick(vcl::TObject* sender);
    void DownloadClick(vcl::TObject* sender);

    TXPButton* GetCompileButton() const { return FCompileButton; }
    TXPButton* GetDownloadButton() const { return FDownloadButton; }
    TXPLabel* GetKindLabel() const { return FKindLabel; }
    TXPLabel* GetStatusLabel() const { return FStatusLabel; }
    TXPLabel* GetProgramLabel() const { return FProgramLabel; }
    TXPShape* GetOutline() const { return FOutline; }

protected:
    void Resize() override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    // Blank texts, pictures and hints, as before the row fills the panel for its device.
    void ClearContents();

    TXPButton* FCompileButton = nullptr;
    TXPButton* FDownloadButton = nullptr;
    TXPLabel* FKindLabel = nullptr;
    TXPLabel* FStatusLabel = nullptr;
    TXPLabel* FProgramLabel = nullptr;
    TXPShape* FOutline = nullptr;
    bool FOutlineShown = false;
    // The picture Download shows: a refresh that keeps it copies nothing. Empty when blank.
    std::string FDownloadImage;
};

// The union of a soft panel's device, Compile and Download button bounds, widened on both sides by
// half its left edge, in the port row's coordinates.
vcl::TRect GetSoftPanelOutlineRect(const TDeviceLinkPanel_Soft& panel);

// ---- Drag ------------------------------------------------------------------------------------------

// What a hard device panel drags onto the virtual port: the link and a copy of the device's image.
class TDragDeviceObject : public vcl::TDragObject {
public:
    TDragDeviceObject();
    ~TDragDeviceObject() override;

    vcl::TDragImageList* GetDragImages() override;
    IDeviceLink* GetDeviceLink() const { return FDeviceLink.get(); }
    void SetDeviceLink(IDeviceLink* hardLink);

private:
    std::unique_ptr<vcl::TDragImageList> FDragImages;
    // Counted: a drop may come after a rebuild let the link go.
    rtl::ComPtr<IDeviceLink> FDeviceLink;
};

} // namespace gorvik
