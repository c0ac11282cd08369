// The port row of the Devices view: its labels, the rebuild of its three channels from the port's
// device links (panels reused by position), the captions and status texts of its devices, its
// width and layout, and the drop of a hard device onto the virtual port. Its painting is in
// Manage_Panels_Paint.cpp.
#include "views/Manage_Panels.h"
#include "devices/Manage_LinkDevices.h"

#include "views/Form_NexusWorkbench_Images.h"
#include "views/Form_NexusWorkbench_Site.h"
#include "views/Manage_FlowControls.h"
#include "views/Manage_Workbench_Internal.h"

#include "RTL/RT_TextHelpers.h"
#include "RTL/COMPONENTS/XP/XPButton.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/RT_Dialogs.h"
#include "RTL/RT_HostStatus.h"
#include "RTL/RT_WindowHelpers.h"
#include "devices/RTL/Rt_CompanionLibraries.h"

#include "rtl/Classes.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/Graphics.h"

#include <algorithm>

namespace gorvik {

// Nil when no workspace is open; PanelDragDrop tests the result before it copies a device.
rtl::ComPtr<INexusWorkbenchCommands> WorkbenchCommands() {
    return NexusWorkspace ? NexusWorkspace->GetCommands() : nullptr;
}

// A port that does not expose INexusPort_Internal counts as stored, so only ports that do can
// count as live or virtual.
uint8_t PortKindOf(INexusPort* port) {
    const auto internal = rtl::ComPtr<INexusPort>(port).As<INexusPort_Internal>();
    return internal ? internal->GetPortKind() : kPortKindStored;
}

// Nothing is shown when the host gives no GUI manager; the menu name is passed on as UTF-16.
void ShowHostContextMenu(const std::string& menuName) {
    if (const rtl::ComPtr<IGUIManager> manager = HostGUIManager())
        rtl::CheckResult(manager->ShowContextMenu(rtl::Utf8ToUtf16(menuName)));
}

namespace {

std::u16string Wide(const std::string& text) { return rtl::Utf8ToUtf16(text); }

// The link must be non-nil; the UTF-16 name is narrowed for the labels.
std::string DeviceNameOf(IDeviceLink* link) {
    std::u16string name;
    rtl::CheckResult(link->GetDeviceName(name));
    return Narrow(name);
}

// A channel's list of the port: its count and its items.
struct TPortList {
    // Pointers to INexusPort members let one table drive the board, hard and soft lists.
    rtl::HRESULT (INexusPort::*Count)(int32_t& count);
    rtl::HRESULT (INexusPort::*Item)(int32_t index, IDeviceLink** link);
};

// Indexed by TPanelChannel, so the row order board, hard, soft must match pcBoard, pcHard and
// pcSoft.
constexpr TPortList kPortLists[kChannelCount] = {
    {&INexusPort::GetBoardCount, &INexusPort::GetBoard},
    {&INexusPort::GetHardDeviceCount, &INexusPort::GetHardDevice},
    {&INexusPort::GetSoftDeviceCount, &INexusPort::GetSoftDevice},
};

// The count of the port's whole list, before the filtering the rebuilds do; UpdatePlaceholders
// uses it for the hard and soft placeholders.
int32_t PortLinkCount(INexusPort* port, TPanelChannel channel) {
    const TPortList& list = kPortLists[channel];
    int32_t count = 0;
    rtl::CheckResult((port->*list.Count)(count));
    return count;
}

// The links of one of the port's lists, in order.
std::vector<rtl::ComPtr<IDeviceLink>> PortLinks(INexusPort* port, TPanelChannel channel) {
    // Links are fetched by index, so positions in the result match the port's own indexes.
    const TPortList& list = kPortLists[channel];
    const int32_t count = PortLinkCount(port, channel);
    std::vector<rtl::ComPtr<IDeviceLink>> links;
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IDeviceLink> link;
        rtl::CheckResult((port->*list.Item)(i, link.put()));
        links.push_back(link);
    }
    return links;
}

// True only when a workspace exists and its preferences say live; nil preferences count as not
// live.
bool IsWorkspaceLive() {
    if (!NexusWorkspace)
        return false;
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    rtl::CheckResult(NexusWorkspace->GetPreferences(preferences.put()));
    return preferences && preferences->IsLive();
}

// Core kinds as the core-kind table numbers them.
constexpr uint8_t kCoreProcessorOCDS = 1;
constexpr uint8_t kCoreProcessorNormal = 2;
constexpr uint8_t kCoreInstrument = 6;

// OCDS is both a processor and a Nexus kind, a normal processor is only a processor, and an
// instrument is only a Nexus kind.
bool IsProcessorKind(uint8_t kind) { return kind == kCoreProcessorOCDS || kind == kCoreProcessorNormal; }
bool IsNexusKind(uint8_t kind) { return kind == kCoreProcessorOCDS || kind == kCoreInstrument; }

// The program files of a core's text: split at the commas between the files only, so that a
// path with a blank stays one file; a quoted item loses its quotes.
std::vector<std::string> SplitProgramFiles(const std::string& text) {
    // Example: a.hex, "C:\My Files\b,1.hex" gives a.hex and C:\My Files\b,1.hex, because the comma
    // inside quotes does not split, and the blanks around items are trimmed.
    std::vector<std::string> files;
    std::string item;
    bool quoted = false;
    bool any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Inside quotes a doubled quote stands for one literal quote and does not end the
            // quoted part.
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                item += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            // any records that the current item has seen text or a quote, so the last item is
            // pushed even when no comma follows it.
            any = true;
        } else if (c == ',' && !quoted) {
            files.push_back(rtl::Trim(item));
            item.clear();
            any = false;
        } else {
            item += c;
            any = true;
        }
    }
    if (any || !item.empty())
        files.push_back(rtl::Trim(item));
    // Items that are empty after trimming are dropped, such as those from ",," or a trailing
    // comma.
    std::erase_if(files, [](const std::string& file) { return file.empty(); });
    return files;
}

// The file names of a core's program files, as a comma text.
std::string ProgramFileNames(const std::string& programText) {
    // Example: "C:\p\a.hex, D:\q\b.hex" gives the names a.hex and b.hex, joined by GetCommaText.
    rtl::TStringList names;
    for (const std::string& file : SplitProgramFiles(programText))
        names.Add(rtl::ExtractFileName(file));
    return names.GetCommaText();
}

void SetLabelText(TXPLabel* label, const std::string& text) { label->SetUnicodeText(Wide(text)); }

void SetLabelLook(TXPLabel* label, vcl::TColor color, bool bold) {
    label->GetFont()->SetColor(color);
    label->GetFont()->SetStyle(bold ? vcl::TFontStyles{vcl::fsBold} : vcl::TFontStyles{});
}

// The picture of the device image, copied: the image stays the device's.
void CopyDeviceImage(os::HBITMAP image, vcl::TBitmap& copy) {
    os::BITMAP info{};
    // GetObject returns 0 on failure, and copy is then left as it was.
    if (os::GetObject(image, sizeof info, &info) == 0)
        return;
    // bmHeight is negative for a top-down bitmap, so its absolute value is the row count.
    const int height = std::abs(info.bmHeight);
    copy.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    copy.SetSize(info.bmWidth, height);
    const os::HDC source = os::CreateCompatibleDC(nullptr);
    // The previous object is selected back before DeleteDC so that the device's bitmap is no
    // longer held by the memory DC.
    const os::HGDIOBJ previous = os::SelectObject(source, image);
    os::BitBlt(copy.GetCanvas()->GetHandle(), 0, 0, info.bmWidth, height, source, 0, 0, os::SRCCOPY);
    os::SelectObject(source, previous);
    os::DeleteDC(source);
}

} // namespace

// ---- Helpers of the unit ----------------------------------------------------------------------------

std::string FormatFirmwareVersion(uint32_t version) {
    // 0 and all ones both mean no version; a user code of -1 arrives here as 0xFFFFFFFF.
    if (version == 0 || version == 0xFFFFFFFFu)
        return {};
    // Example: 0x00010203 gives "V1.2.03". The top byte is ignored, and only the lowest part is
    // padded to two digits.
    const std::string low = std::to_string(version & 0xFFu);
    return 'V' + std::to_string((version >> 16) & 0xFFu) + "." + std::to_string((version >> 8) & 0xFFu) + "." +
           (low.size() < 2 ? "0" + low : low);
}

// Double buffered and opaque, without the parent's background, so the panel paints its whole
// surface itself.
void PaintOpaque(vcl::TWinControl& panel) {
    panel.SetDoubleBuffered(true);
    vcl::TControlStyle style = panel.GetControlStyle();
    style.Include(vcl::csOpaque);
    style.Exclude(vcl::csParentBackground);
    panel.SetControlStyle(style);
}

// ---- The row ----------------------------------------------------------------------------------------

TNexusPortPanel::TNexusPortPanel(IDevicesViewSite& site, vcl::TWinControl* parent, INexusPort* port)
    : TXPExtPanel(site.GetOwnerComponent()), FSite(site), FPort(port) {
    // Drag handlers are set only for the virtual port. They are set before makeLabel, which copies
    // them into each label, so a drop onto a label reaches the row as well.
    if (port && PortKindOf(port) == kPortKindVirtual) {
        OnDragOver = [this](vcl::TObject* sender, vcl::TObject* source, int x, int y, vcl::TDragState state,
                            bool& accept) { PanelDragOver(sender, source, x, y, state, accept); };
        OnDragDrop = [this](vcl::TObject* sender, vcl::TObject* source, int x, int y) {
            PanelDragDrop(sender, source, x, y);
        };
    }
    auto makeLabel = [this](const std::string& text) {
        auto* label = new TXPLabel(this); // owned by the row
        label->SetAutoSize(true);
        label->SetSmoothDraw(true);
        label->SetTransparent(true);
        label->SetParent(this);
        label->GetFont()->SetName("Arial");
        label->GetFont()->SetSize(16);
        label->GetFont()->SetStyle({vcl::fsBold, vcl::fsItalic});
        label->GetFont()->SetColor(GetMutedColor());
        // Labels start hidden; UpdatePlaceholders decides which placeholder is visible.
        label->SetVisible(false);
        label->OnDragOver = OnDragOver;
        label->OnDragDrop = OnDragDrop;
        SetLabelText(label, text);
        return label;
    };
    // The caption text is chosen once, from the port's kind at construction.
    FCaptionLabel = makeLabel(port && PortKindOf(port) == kPortKindVirtual ? "Virtual Device List"
                                                                            : "Not Connected To Any Physical Devices");
    FBoardPlaceholder = makeLabel("No Treskels Found");
    FHardPlaceholder = makeLabel("No Hard Devices");
    FSoftPlaceholder = makeLabel("No Soft Devices");
    std::u16string description;
    if (port)
        rtl::CheckResult(port->GetDescription(description));
    // A nil port gives an empty description.
    FDescriptionLabel = makeLabel(Narrow(description));
    FDescriptionLabel->GetFont()->SetSize(10);
    FDescriptionLabel->SetVisible(true);

    // GetRowPanelCount reports nothing while FRebuilding is true, so it starts false.
    FRebuilding = false;
    PaintOpaque(*this);
    SetKind(epkSimple);
    SetTransparent(true);
    SetUseDefaultColor(true);
    SetBorderColor(vcl::clBtnShadow);
    SetShowBorder(false);
    SetOnPaint([this](vcl::TObject* sender) { PanelPaint(sender); });
    OnClick = [this](vcl::TObject* sender) { PanelClick(sender); };
    SetHeight(kPortRowHeight);
    SetParent(parent);
    SetVisible(true);
}

// TrimRow frees each listed panel after removing it from its row.
TNexusPortPanel::~TNexusPortPanel() {
    // Reached by a plain delete: the panels still listed go first, while the row is whole enough.
    for (int32_t channel = kChannelCount - 1; channel >= 0; --channel)
        TrimRow(channel, 0);
}

// Trimming here leaves the rows empty, so the later trim in the destructor finds nothing to free.
void TNexusPortPanel::BeforeDestruction() {
    for (int32_t channel = kChannelCount - 1; channel >= 0; --channel)
        TrimRow(channel, 0);
    TXPExtPanel::BeforeDestruction();
}

// Only the removal of a panel listed in one of the rows matters; its shown-image record goes with
// it, so FShownImages never holds a freed panel.
void TNexusPortPanel::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TXPExtPanel::Notification(component, operation);
    if (operation != vcl::TOperation::opRemove || !component)
        return;
    for (size_t channel = 0; channel < FRows.size(); ++channel) {
        auto& row = FRows[channel];
        // Told while the panel is freed, before its destructors: it is still whole.
        const auto found = std::find_if(row.begin(), row.end(), [component](const TDeviceLinkPanel* panel) {
            return static_cast<const vcl::TComponent*>(panel) == component;
        });
        if (found == row.end())
            continue;
        const TDeviceLinkPanel* panel = *found;
        row.erase(found);
        std::erase_if(FShownImages, [panel](const auto& shown) { return shown.first == panel; });
    }
}

// Reports 0 while a rebuild runs, so SetPortPanelBounds called in the middle of it lays out no
// panels; also 0 for a channel out of range.
int32_t TNexusPortPanel::GetRowPanelCount(int32_t channel) const {
    if (FRebuilding || channel < 0 || channel >= kChannelCount)
        return 0;
    return static_cast<int32_t>(FRows[static_cast<size_t>(channel)].size());
}

// Unlike GetRowPanelCount, at() throws for a bad channel or index and ignores FRebuilding.
TDeviceLinkPanel* TNexusPortPanel::GetRowPanel(int32_t channel, int32_t index) const {
    return FRows.at(static_cast<size_t>(channel)).at(static_cast<size_t>(index));
}

// Identity is tested with SameObject; panels without a link are skipped.
TDeviceLinkPanel* TNexusPortPanel::FindDevicePanel(int32_t channel, IDeviceLink* link) const {
    if (!link || channel < 0 || channel >= kChannelCount)
        return nullptr;
    for (TDeviceLinkPanel* panel : FRows[static_cast<size_t>(channel)])
        if (panel->GetDeviceLink() && rtl::SameObject(panel->GetDeviceLink(), link))
            return panel;
    return nullptr;
}

// Needs both the workspace's hardware to be present and a live port; false after
// DetachDevicePanels, which clears FPort.
bool TNexusPortPanel::IsLiveWithHardware() const {
    if (!NexusWorkspace || !FPort)
        return false;
    rtl::BOOL32 present = 0;
    rtl::CheckResult(NexusWorkspace->IsHardwarePresent(present));
    return present != 0 && PortKindOf(FPort.get()) == kPortKindLive;
}

// The button face colour scaled to 0.6, used for placeholder labels.
vcl::TColor TNexusPortPanel::GetMutedColor() { return ScaleColor(vcl::clBtnFace, 0.6); }

// ---- Rebuilding the channels --------------------------------------------------------------------------

TDeviceLinkPanel* TNexusPortPanel::TakeRowPanel(int32_t channel, size_t index, IDeviceLink* link) {
    // Panels are reused by position: index i keeps the same panel whatever link it shows, and an
    // index equal to the row's size appends a new one.
    auto& row = FRows[static_cast<size_t>(channel)];
    if (index < row.size()) {
        TDeviceLinkPanel* panel = row[index];
        // A panel given another link may have let its picture go.
        if (panel->GetDeviceLink() != link)
            std::erase_if(FShownImages, [panel](const auto& shown) { return shown.first == panel; });
        panel->SetDeviceLink(link);
        return panel;
    }
    // Owned by the form; the row hears when it goes, whoever frees it.
    TDeviceLinkPanel* panel = nullptr;
    // The channel picks the subclass; pcSoft and any other value give a soft panel.
    if (channel == pcBoard)
        panel = new TDeviceLinkPanel_Board(this, link);
    else if (channel == pcHard)
        panel = new TDeviceLinkPanel_Hard(this, link);
    else
        panel = new TDeviceLinkPanel_Soft(this, link);
    // With FreeNotification, Notification removes the panel from its row when anything frees it.
    panel->FreeNotification(this);
    panel->SetParent(this);
    // The size comes from the channel's constants; SetPortPanelBounds later sets position and
    // width.
    panel->SetBounds(panel->GetLeft(), panel->GetTop(), kPanelWidth[static_cast<size_t>(channel)],
                     kRowHeight[static_cast<size_t>(channel)]);
    panel->SetVisible(true);
    row.push_back(panel);
    return panel;
}

// Each panel is popped before it is freed, so Notification finds it gone; a count of 0 empties the
// row.
void TNexusPortPanel::TrimRow(int32_t channel, size_t count) {
    auto& row = FRows[static_cast<size_t>(channel)];
    while (row.size() > count) {
        TDeviceLinkPanel* panel = row.back();
        row.pop_back();
        std::erase_if(FShownImages, [panel](const auto& shown) { return shown.first == panel; });
        vcl::FreeObject(panel);
    }
}

// Does nothing without a port; flags pick the channels, which rebuild in the order board, hard,
// soft.
void TNexusPortPanel::RebuildRows(int32_t flags) {
    if (!FPort)
        return;
    const rtl::TTemporaryChange rebuilding(FRebuilding, true);
    if (flags & kChannelBoardFlag)
        RebuildBoardRow();
    if (flags & kChannelHardFlag)
        RebuildHardRow();
    if (flags & kChannelSoftFlag)
        RebuildSoftRow();
}

void TNexusPortPanel::RebuildBoardRow() {
    size_t shown = 0;
    // shown counts only the panels in use: links without a device or without a board controller
    // get none, and leftover panels are trimmed afterwards.
    for (const auto& link : PortLinks(FPort.get(), pcBoard)) {
        const auto device = DeviceOf(link.get());
        if (!device || !IsBoardController(device.get()))
            continue;
        TDeviceLinkPanel* panel = TakeRowPanel(pcBoard, shown++, link.get());
        SetDeviceImage(panel, device.get());
        std::u16string name;
        rtl::CheckResult(device->GetName(name));
        std::string caption = Narrow(name);
        // A caption in red marks a device with a firmware update available.
        const bool update = NexusWorkspace && NexusWorkspace->IsFirmwareUpdateAvailable(device.get());
        rtl::ComPtr<IJTagChannel> chain;
        rtl::CheckResult(device->GetChain(chain.put()));
        // The firmware version is added only for a device on a chain, and only when
        // FormatFirmwareVersion gives one.
        if (chain) {
            int32_t userCode = 0;
            rtl::CheckResult(device->GetUserCode(userCode));
            const std::string version = FormatFirmwareVersion(static_cast<uint32_t>(userCode));
            if (!version.empty())
                caption += "  " + version;
        }
        TXPLabel* label = panel->GetCaptionLabel();
        label->GetFont()->SetColor(update ? vcl::clRed : vcl::clWindowText);
        SetLabelText(label, caption);
    }
    TrimRow(pcBoard, shown);
    UpdateBoardStatus();
}

void TNexusPortPanel::RebuildHardRow() {
    size_t shown = 0;
    for (const auto& link : PortLinks(FPort.get(), pcHard)) {
        const auto device = DeviceOf(link.get());
        if (!device)
            continue;
        TDeviceLinkPanel* panel = TakeRowPanel(pcHard, shown++, link.get());
        SetDeviceImage(panel, device.get());
        std::u16string family;
        rtl::CheckResult(device->GetFamily(family));
        std::string caption;
        // A Generic device is captioned by its ID code; without a chain device the id stays 0,
        // giving "Generic Device $00000000".
        if (rtl::SameText(Narrow(family), "Generic")) {
            uint32_t id = 0;
            int32_t info = 0;
            if (const auto chainDevice = ChainDeviceOf(link.get())) {
                rtl::CheckResult(chainDevice->GetIdCode(id));
                rtl::CheckResult(chainDevice->GetIdInfo(info));
            }
            caption = "Generic Device $" + rtl::IntToHex(id, 8);
            rtl::ComPtr<IDeviceManager> manager;
            rtl::CheckResult(GetDeviceManager(manager.put()));
            rtl::ComPtr<IGenericDeviceMap> map;
            // The name map is optional; names it knows are added in parentheses.
            if (manager)
                rtl::CheckResult(manager->GetIdNameMap(map.put()));
            std::u16string known;
            if (map)
                rtl::CheckResult(map->GetDeviceNames(id, info, known));
            if (!known.empty())
                caption += " (" + Narrow(known) + ")";
        } else {
            std::u16string name;
            rtl::CheckResult(device->GetName(name));
            caption = Narrow(family) + " " + Narrow(name);
        }
        SetLabelText(panel->GetCaptionLabel(), caption);
    }
    TrimRow(pcHard, shown);
    UpdateHardStatus();
}

void TNexusPortPanel::RebuildSoftRow() {
    // A port without the internal interface counts as matching the project.
    const auto internal = FPort.As<INexusPort_Internal>();
    const bool matching = !internal || internal->SoftChainMatchesProject();
    size_t shown = 0;
    for (const auto& link : PortLinks(FPort.get(), pcSoft)) {
        const auto device = DeviceOf(link.get());
        if (!device)
            continue;
        // A device gets a panel only if it supports ShowViewer or CustomAction.
        rtl::BOOL32 supported = 0;
        rtl::CheckResult(device->SupportsAction(u"ShowViewer", supported));
        if (!supported)
            rtl::CheckResult(device->SupportsAction(u"CustomAction", supported));
        if (!supported)
            continue;
        // The cast holds because TakeRowPanel makes soft panels for pcSoft.
        auto* panel = static_cast<TDeviceLinkPanel_Soft*>(TakeRowPanel(pcSoft, shown++, link.get()));
        rtl::ComPtr<INexusCore> core;
        rtl::CheckResult(link->GetCore(core.put()));
        uint8_t kind = 0;
        if (core)
            rtl::CheckResult(core->GetKind(kind));
        // Other cores leave the panel as it is.
        if (core && (IsProcessorKind(kind) || kind == kCoreInstrument))
            FillSoftPanel(panel, link.get(), device.get(), core.get(), matching);
    }
    TrimRow(pcSoft, shown);
    UpdateSoftChainStatus();
}

void TNexusPortPanel::FillSoftPanel(TDeviceLinkPanel_Soft* panel, IDeviceLink* link, INexusDevice* device,
                                    INexusCore* core, bool matching) {
    uint8_t kind = 0;
    std::u16string programText, designator, reference, embedded;
    rtl::CheckResult(core->GetKind(kind));
    rtl::CheckResult(core->GetProgramFilePath(programText));
    rtl::CheckResult(core->GetComponentDesignator(designator));
    rtl::CheckResult(core->GetLibraryReference(reference));
    rtl::CheckResult(core->GetEmbeddedProjectPath(embedded));
    // A comma list of the program files' names, empty when the core has no program.
    const std::string names = ProgramFileNames(Narrow(programText));
    const std::string title = Narrow(designator) + " (" + Narrow(reference) + ")";

    TXPLabel* programLabel = panel->GetProgramLabel();
    programLabel->SetVisible(!names.empty());
    TXPButton* button = panel->GetDeviceButton();
    button->SetEnabled(true);
    button->SetVisible(true);
    panel->GetCaptionLabel()->SetVisible(true);
    SetLabelText(panel->GetCaptionLabel(), Narrow(designator));
    panel->GetKindLabel()->SetVisible(true);
    SetLabelText(panel->GetKindLabel(), DeviceNameOf(link));
    panel->GetStatusLabel()->SetVisible(true);
    // The status is cleared here; UpdateSoftChainStatus fills it in.
    SetLabelText(panel->GetStatusLabel(), "");

    // Compile names the core's embedded project when it exists; without one the command says so.
    TXPButton* compile = panel->GetCompileButton();
    const std::string embeddedPath = Narrow(embedded);
    // The embedded project counts only when its file exists; without it the hint is empty.
    const bool project = !embeddedPath.empty() && rtl::FileExists(embeddedPath);
    compile->SetHint(project ? "Compile: " + embeddedPath : std::string());
    compile->SetEnabled(true);
    // A chain that does not match hides Download even when program files are named.
    if (names.empty() || !matching) {
        // Without a program to download only a processor on a matching chain can be compiled.
        compile->SetVisible(IsProcessorKind(kind) && matching);
        panel->GetDownloadButton()->SetVisible(false);
        SetLabelText(programLabel, "");
        programLabel->SetHint("");
    } else {
        compile->SetVisible(true);
        panel->GetDownloadButton()->SetVisible(true);
        SetLabelText(programLabel, names);
        programLabel->SetHint(Narrow(programText));
    }

    // Only OCDS processors and instruments show the device's picture. FillSoftPanel is reached
    // only for processors and instruments, so the other branch serves normal processors; its
    // record is dropped because the button now shows the site's image.
    if (IsNexusKind(kind)) {
        SetDeviceImage(panel, device);
        button->SetHint("Nexus Device: " + title);
    } else {
        button->SetBitmap(FSite.GetImage(ViewImageName(TViewImage::NonNexusDevice)).GetBitmap());
        std::erase_if(FShownImages, [panel](const auto& shown) { return shown.first == panel; });
        button->SetHint("Non-Nexus Core: " + title);
    }
    button->SetShowHint(true);
}

// A nil panel, device or image leaves the button unchanged. The copy is skipped when the same
// HBITMAP is already recorded for the panel and the button still holds a picture.
void TNexusPortPanel::SetDeviceImage(TDeviceLinkPanel* panel, INexusDevice* device) {
    if (!panel || !device)
        return;
    os::HBITMAP image = nullptr;
    rtl::CheckResult(device->GetImage(image));
    if (!image)
        return;
    auto shown = std::find_if(FShownImages.begin(), FShownImages.end(),
                              [panel](const auto& entry) { return entry.first == panel; });
    vcl::TBitmap* current = panel->GetDeviceButton()->GetBitmap();
    if (shown != FShownImages.end() && shown->second == image && !current->GetEmpty())
        return;
    // The image belongs to the device: the button shows a copy of it.
    vcl::TBitmap copy;
    CopyDeviceImage(image, copy);
    panel->GetDeviceButton()->SetBitmap(&copy);
    if (shown != FShownImages.end())
        shown->second = image;
    else
        FShownImages.emplace_back(panel, image);
}

// ---- Placeholders and status texts ----------------------------------------------------------------------

void TNexusPortPanel::CenterRowLabel(TXPLabel* label, int32_t channel) {
    // Centred across the client width, and vertically on the channel's centre line: a label 20
    // high gets top kRowTop + kRowCentre - 10.
    const auto c = static_cast<size_t>(channel);
    label->SetBounds((GetClientWidth() - label->GetWidth()) / 2,
                     kRowTop[c] + kRowCentre[c] - label->GetHeight() / 2, label->GetWidth(), label->GetHeight());
}

// The flags are the same channel bits that RebuildRows takes.
void TNexusPortPanel::UpdatePlaceholders(int32_t flags) {
    if (!FPort)
        return;
    if (flags & kChannelBoardFlag) {
        bool controller = false;
        for (const auto& link : PortLinks(FPort.get(), pcBoard)) {
            const auto device = DeviceOf(link.get());
            if (device && IsBoardController(device.get())) {
                controller = true;
                break;
            }
        }
        const bool live = IsLiveWithHardware();
        // With no controller and no live hardware the caption shows; with no controller but live
        // hardware "No Treskels Found" shows; with a controller neither shows.
        FCaptionLabel->SetVisible(!controller && !live);
        // The warning colour applies when the workspace is live and the port is not virtual.
        const bool warn = NexusWorkspace && IsWorkspaceLive() && PortKindOf(FPort.get()) != kPortKindVirtual;
        FCaptionLabel->GetFont()->SetColor(warn ? GetWarningTextColor() : GetMutedColor());
        FBoardPlaceholder->SetVisible(!controller && live);
        CenterRowLabel(FCaptionLabel, pcBoard);
        CenterRowLabel(FBoardPlaceholder, pcBoard);
    }
    if (flags & kChannelHardFlag) {
        // Uses the raw link count, whatever the rebuild filtered out.
        FHardPlaceholder->SetVisible(PortLinkCount(FPort.get(), pcHard) == 0);
        CenterRowLabel(FHardPlaceholder, pcHard);
    }
    if (flags & kChannelSoftFlag) {
        FSoftPlaceholder->SetVisible(PortLinkCount(FPort.get(), pcSoft) == 0);
        CenterRowLabel(FSoftPlaceholder, pcSoft);
    }
}

// Updates hard, then soft, then board.
void TNexusPortPanel::UpdateStatusTexts(int32_t flags) {
    if (!FPort)
        return;
    if (flags & kChannelHardFlag)
        UpdateHardStatus();
    if (flags & kChannelSoftFlag)
        UpdateSoftChainStatus();
    if (flags & kChannelBoardFlag)
        UpdateBoardStatus();
}

void TNexusPortPanel::UpdateBoardStatus() {
    // Boards show no status text.
}

void TNexusPortPanel::UpdateHardStatus() {
    const bool live = IsLiveWithHardware();
    for (TDeviceLinkPanel* panel : FRows[pcHard]) {
        auto* hard = static_cast<TDeviceLinkPanel_Hard*>(panel);
        TXPLabel* label = hard->GetSecondLabel();
        // When not live, the label is hidden and its text stays as it was, because the loop
        // continues before SetLabelText.
        label->SetVisible(live);
        const auto device = live ? DeviceOf(panel->GetDeviceLink()) : nullptr;
        if (!device)
            continue;
        std::string text;
        // Without a chain device the text is empty.
        if (ChainDeviceOf(panel->GetDeviceLink())) {
            int32_t userCode = 0;
            rtl::CheckResult(device->GetUserCode(userCode));
            // A user code of -1 shows the programming state's name instead; any other code shows
            // as eight hex digits, e.g. 255 gives "User-Code:000000FF".
            if (userCode == -1) {
                int32_t state = 0;
                rtl::CheckResult(device->GetProgrammingState(state));
                text = std::string(kProgrammingStateNames.Text(state));
            } else {
                text = "User-Code:" + rtl::IntToHex(static_cast<uint32_t>(userCode), 8);
            }
        }
        SetLabelText(label, text);
    }
}

void TNexusPortPanel::UpdateSoftChainStatus() {
    const bool live = IsLiveWithHardware();
    for (TDeviceLinkPanel* base : FRows[pcSoft]) {
        auto* panel = static_cast<TDeviceLinkPanel_Soft*>(base);
        TXPLabel* status = panel->GetStatusLabel();
        IDeviceLink* link = panel->GetDeviceLink();
        // Set once: a label hidden and shown again lays out and repaints its panel for nothing.
        status->SetVisible(live && link);
        if (!live || !link)
            continue;
        const auto device = DeviceOf(link);
        if (!device)
            continue;
        // The expected core is the soft link's second core, nil when the link is not soft.
        const auto soft = rtl::ComPtr<IDeviceLink>(link).As<IDeviceLink_Soft>();
        const rtl::ComPtr<INexusCore> expected = soft ? soft->GetSecondCore() : nullptr;
        const auto chainDevice = ChainDeviceOf(link);
        std::u16string statusText;
        // Three cases: an expected core with a device on the chain, an expected core with none, or
        // no expected core.
        if (expected && chainDevice) {
            std::u16string found, configuration, reference;
            rtl::CheckResult(chainDevice->GetName(found));
            rtl::CheckResult(expected->GetConfigurationText(configuration));
            rtl::CheckResult(expected->GetLibraryReference(reference));
            // The chain device's name must equal the configuration text or the library reference;
            // otherwise the panel shows what was expected, in red.
            if (!rtl::SameText(Narrow(found), Narrow(configuration)) && !rtl::SameText(Narrow(found), Narrow(reference))) {
                SetLabelText(panel->GetCaptionLabel(), "");
                SetLabelText(panel->GetKindLabel(), DeviceNameOf(link));
                // The configuration text is preferred; the reference is used when it is empty.
                SetLabelText(status, "Expected: " + Narrow(configuration.empty() ? reference : configuration));
                SetLabelLook(status, vcl::clRed, true);
            } else {
                rtl::CheckResult(device->GetStatusText(statusText));
                SetLabelText(status, Narrow(statusText));
                SetLabelLook(status, vcl::clWindowText, false);
            }
        } else if (expected) {
            uint8_t kind = 0;
            rtl::CheckResult(expected->GetKind(kind));
            const bool normal = kind == kCoreProcessorNormal;
            SetLabelText(status, normal ? "" : "Missing");
            SetLabelLook(status, normal ? vcl::clWindowText : vcl::clRed, !normal);
        } else {
            // A link with a project but no expected core shows "Expected: Nothing".
            rtl::ComPtr<IProject> project;
            rtl::CheckResult(link->GetProject(project.put()));
            if (project) {
                SetLabelText(status, "Expected: Nothing");
                SetLabelLook(status, vcl::clRed, true);
            } else {
                rtl::CheckResult(device->GetStatusText(statusText));
                SetLabelText(status, Narrow(statusText));
                SetLabelLook(status, vcl::clWindowText, false);
            }
        }
        // Runs on each pass; SetDeviceImage returns early when the same picture is already shown.
        SetDeviceImage(panel, device.get());
    }
}

// The panels' own work may free panels of the row: the lists are read afresh at every step.
void TNexusPortPanel::RefreshDevicePanels() {
    // A range-for would hold iterators that an erase in Notification invalidates.
    for (auto& row : FRows)
        for (size_t i = 0; i < row.size(); ++i)
            row[i]->Refresh();
}

// Only hard panels have configuration combos.
void TNexusPortPanel::RefreshConfigurationCombos() {
    for (size_t i = 0; i < FRows[pcHard].size(); ++i)
        static_cast<TDeviceLinkPanel_Hard*>(FRows[pcHard][i])->FillConfigurationCombo();
}

// Once FPort is cleared, the methods that test it, such as RebuildRows, UpdatePlaceholders and the
// drop handlers, do nothing.
void TNexusPortPanel::DetachDevicePanels() {
    for (auto& row : FRows)
        for (TDeviceLinkPanel* panel : row)
            panel->Detach();
    FPort = nullptr;
}

void TNexusPortPanel::CloseOpenStageLists() {
    for (size_t i = 0; i < FRows[pcHard].size(); ++i) {
        THardLinkFlowsControl* strip = static_cast<TDeviceLinkPanel_Hard*>(FRows[pcHard][i])->GetFlowStrip();
        if (!strip)
            continue;
        // Only a strip with an open flow has a stage list to close.
        if (const auto flow = strip->GetOpenFlow())
            strip->CloseStageList(flow.get(), true);
    }
}

// ---- Width and layout ---------------------------------------------------------------------------------

int32_t TNexusPortPanel::GetNaturalWidth() const {
    // The widest channel wins: three panels of width W give 3W, plus kRowSideMargin.
    size_t widest = 0;
    for (size_t channel = 0; channel < FRows.size(); ++channel)
        widest = std::max(widest, FRows[channel].size() * static_cast<size_t>(kPanelWidth[channel]));
    if (widest > 0)
        return static_cast<int32_t>(widest) + kRowSideMargin;
    // A row with no panels and no port asks for 1.
    if (!FPort)
        return 1;
    switch (PortKindOf(FPort.get())) {
    case kPortKindVirtual: {
        // -1 marks that no label is visible; that case gives 0, which hides the row in
        // SetPortPanelBounds.
        int32_t label = -1;
        for (TXPLabel* candidate : {FCaptionLabel, FBoardPlaceholder, FHardPlaceholder, FSoftPlaceholder})
            if (candidate->GetVisible())
                label = std::max(label, candidate->GetWidth());
        return label < 0 ? 0 : label + 16;
    }
    case kPortKindLive:
        // A live port with no panels gives 0, so its row is hidden.
        return 0;
    default:
        // Stored and other ports give 1, which keeps the row visible.
        return 1;
    }
}

void SetPortPanelBounds(TNexusPortPanel* row, int32_t left, int32_t width) {
    if (!row)
        return;
    // A width of 0 or less hides the row and skips its layout.
    row->SetVisible(width > 0);
    if (width <= 0)
        return;
    row->SetBounds(left, row->GetTop(), width, row->GetHeight());
    // A row narrower than its margins (the placeholder row) gives its panels no width at all.
    const int32_t room = std::max(width - kRowSideMargin, 0);
    for (int32_t channel = 0; channel < kChannelCount; ++channel) {
        const int32_t count = row->GetRowPanelCount(channel);
        if (count == 0)
            continue;
        // Example: room 400 for 3 panels gives 133 each, placed at kRowSideMargin/2, plus 133 and
        // plus 266; rounding can leave a pixel or two unused or overrun by them.
        const int32_t each = static_cast<int32_t>(rtl::Round(static_cast<double>(room) / count));
        const auto c = static_cast<size_t>(channel);
        for (int32_t i = 0; i < count; ++i) {
            TDeviceLinkPanel* panel = row->GetRowPanel(channel, i);
            panel->SetBounds(kRowSideMargin / 2 + i * each, kRowTop[c], each, kRowHeight[c]);
            panel->SetVisible(true);
        }
    }
}

void TNexusPortPanel::Resize() {
    TXPExtPanel::Resize();
    // FDescriptionLabel is made last in the constructor, so once it is set the caption and
    // placeholder labels exist too.
    if (!FDescriptionLabel)
        return;
    FDescriptionLabel->SetBounds(GetWidth() - FDescriptionLabel->GetWidth() - 4, 4, FDescriptionLabel->GetWidth(),
                                 FDescriptionLabel->GetHeight());
    CenterRowLabel(FCaptionLabel, pcBoard);
    CenterRowLabel(FBoardPlaceholder, pcBoard);
    CenterRowLabel(FHardPlaceholder, pcHard);
    CenterRowLabel(FSoftPlaceholder, pcSoft);
}

// ---- Clicks and the drop onto the virtual port ----------------------------------------------------------

void TNexusPortPanel::PanelClick(vcl::TObject* /*sender*/) {
    // Ignored without a port or while the site reports a run.
    if (!FPort || FSite.IsRunReported())
        return;
    CloseOpenStageLists();
}

namespace {

// The hard device link a drag carries when it is one of a live port; nil otherwise.
rtl::ComPtr<IDeviceLink_Hard> LiveHardLinkOf(vcl::TObject* source) {
    // Only a TDragDeviceObject carrying a link qualifies.
    auto* drag = dynamic_cast<TDragDeviceObject*>(source);
    if (!drag || !drag->GetDeviceLink())
        return nullptr;
    auto hard = rtl::ComPtr<IDeviceLink>(drag->GetDeviceLink()).As<IDeviceLink_Hard>();
    if (!hard)
        return nullptr;
    const rtl::ComPtr<INexusPort> port = hard->GetPort();
    // Only hard links on a live port qualify, so devices dragged from the virtual port itself are
    // refused.
    if (!port || PortKindOf(port.get()) != kPortKindLive)
        return nullptr;
    return hard;
}

} // namespace

void TNexusPortPanel::PanelDragOver(vcl::TObject* /*sender*/, vcl::TObject* source, int /*x*/, int /*y*/,
                                    vcl::TDragState /*state*/, bool& accept) {
    accept = FPort && LiveHardLinkOf(source);
}

void TNexusPortPanel::PanelDragDrop(vcl::TObject* /*sender*/, vcl::TObject* source, int /*x*/, int /*y*/) {
    if (!FPort)
        return;
    const auto hard = LiveHardLinkOf(source);
    if (!hard)
        return;
    // Answering No leaves everything as it was.
    if (!ConfirmYesNo("Do you wish to add '" + DeviceNameOf(hard.get()) + "' to virtual port?"))
        return;
    // Without a workspace the drop does nothing.
    if (const auto commands = WorkbenchCommands())
        commands->CopyHardDeviceToVirtualPort(hard.get());
}

} // namespace gorvik
