// The firmware update preferences page and the function the module registers it with.
#include "views/Form_FPGAPrefs_FirmwareUpdates.h"

#include "RTL/RT_ClientServerInterface.h"
#include "firmware/Manage_PortalConnection.h"
#include "views/Form_FPGAPrefs.h"

#include <array>

namespace gorvik {

namespace {

// The flags the options page answers to the host when it asks for GetPageFlags.
constexpr int32_t kFirmwareUpdatesPageFlags = 15;

// Pairs a caption of the frequency box with the interval, in minutes, stored for it in the
// preferences.
struct TFrequencyChoice {
    const char* Caption;
    int32_t Minutes;
};
// By their place in the frequency box.
constexpr std::array<TFrequencyChoice, 2> kFrequencies = {{
    {"Never", kFirmwareCheckNever},
    {"Once a day", kFirmwareCheckDaily},
}};
// The index of "Once a day" in kFrequencies. It is selected when the box is read, and for any
// stored interval other than never.
constexpr int kDailyChoice = 1;

constexpr const char* kConnectionWarning =
    "Treskel firmware updates are disabled when you elect not to allow connections with Veltrane. \r\n"
    "To enable a connection with Veltrane, please set the Account Management preferences.";

// The warning panel and the frequency panel stack at the top, and the providers frame takes the
// rest. At the design size of 420 x 300 the frame starts at 94 and is 206 high.
constexpr int kWarningPanelHeight = 62;
constexpr int kFrequencyPanelHeight = 32;
constexpr int kSignSize = 50;

// The "no connection" sign: a red ring crossed by a bar on a transparent ground, 50 x 50.
void DrawDoNotConnectSign(vcl::TBitmap& bitmap) {
    constexpr vcl::TColor kGround = vcl::clFuchsia;
    constexpr vcl::TColor kRed = 0x000000D0; // RGB(208, 0, 0)
    // The whole bitmap is first filled with fuchsia, which becomes the transparent colour at the
    // end, so only the sign shows.
    bitmap.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    bitmap.SetSize(kSignSize, kSignSize);
    vcl::TCanvas& canvas = *bitmap.GetCanvas();
    canvas.GetBrush()->SetColor(kGround);
    canvas.FillRect(vcl::Rect(0, 0, kSignSize, kSignSize));
    canvas.GetPen()->SetColor(kRed);
    canvas.GetBrush()->SetColor(kRed);
    // A red disc from 2 to 48 under a white disc from 8 to 42 leaves a red ring 6 pixels wide.
    canvas.Ellipse(2, 2, kSignSize - 2, kSignSize - 2);
    canvas.GetPen()->SetColor(vcl::clWhite);
    canvas.GetBrush()->SetColor(vcl::clWhite);
    canvas.Ellipse(8, 8, kSignSize - 8, kSignSize - 8);
    canvas.GetPen()->SetColor(kRed);
    canvas.GetBrush()->SetColor(kRed);
    // The bar is a diagonal band from about (14, 14) to (36, 36). It is drawn last, so it lies
    // over the white.
    canvas.Polygon({vcl::Point(12, 16), vcl::Point(16, 12), vcl::Point(38, 34), vcl::Point(34, 38)});
    bitmap.SetTransparentColor(kGround);
    bitmap.SetTransparent(true);
}

} // namespace

// ---- The notification handler ----------------------------------------------------------------------

class TFirmwareUpdatesNotificationHandler
    : public rtl::Implements<rtl::TInterfacedObject, INotificationHandler> {
protected:
    // Protected: the page makes the handler through MakeCounted and holds it as a counted
    // reference.
    explicit TFirmwareUpdatesNotificationHandler(TFPGAPrefsForm_FirmwareUpdates* page) : FPage(page) {}

public:
    rtl::HRESULT HandleNotification(rtl::IInterface* notification) override {
        // The page's handler runs inside SafeCall, whose HRESULT is what the host gets. Once the
        // handler is detached, nothing runs.
        return rtl::SafeCall([&] {
            if (FPage)
                FPage->HandleNotification(notification);
        });
    }
    // The page is going: later notifications find nobody.
    void Detach() { FPage = nullptr; }

private:
    TFPGAPrefsForm_FirmwareUpdates* FPage; // plain back pointer, cleared by the page
};

// ---- TFPGAPrefsForm_FirmwareUpdates -----------------------------------------------------------------

TFPGAPrefsForm_FirmwareUpdates::TFPGAPrefsForm_FirmwareUpdates(vcl::TComponent* owner) : TOptionsForm(owner) {
    // The controls are read before the handler is registered, so a notification that comes at once
    // finds the combo box, the frame and the warning panel in place.
    ReadFormResource([this](vcl::TReader& reader) { ReadDesign(reader); });
    FHandler = rtl::MakeCounted<TFirmwareUpdatesNotificationHandler>(this);
    // The client is kept so the destructor unregisters from the same one. Without a client nothing
    // is registered.
    FClient = GetClient();
    if (FClient)
        rtl::CheckResult(FClient->RegisterNotificationHandler(FHandler.get()));
}

TFPGAPrefsForm_FirmwareUpdates::~TFPGAPrefsForm_FirmwareUpdates() {
    // Detaching comes first, so a call that arrives while the page is being destroyed reaches none
    // of its members.
    FHandler->Detach();
    // A host that could not forget the handler may still call it: it then stays, answering nothing.
    if (FClient && rtl::Failed(FClient->UnregisterNotificationHandler(FHandler.get())))
        static_cast<void>(FHandler.detach());
}

void TFPGAPrefsForm_FirmwareUpdates::ReadDesign(vcl::TReader& reader) {
    SetName("FPGAPrefsForm_FirmwareUpdates");
    SetCaption("Firmware Update Options");
    SetBorderStyle(vcl::TBorderStyle::bsNone);
    SetClientSize(420, 300);
    GetFont()->SetName("Tahoma");
    GetFont()->SetSize(8);
    // Both top-aligned panels are read before the client-aligned frame, which then takes the space
    // left below them.
    ReadWarningPanel(reader);
    ReadFrequencyPanel(reader);
    FirmwareProvidersFrame = vcl::Create<TFirmwareProvidersFrame>(this);
    reader.ReadComponent(FirmwareProvidersFrame, [&] {
        FirmwareProvidersFrame->SetParent(this);
        // The bounds match the space under both panels: y is 62 + 32 = 94, and the height is the
        // client height less 94.
        FirmwareProvidersFrame->SetBounds(0, kWarningPanelHeight + kFrequencyPanelHeight, GetClientWidth(),
                                          GetClientHeight() - kWarningPanelHeight - kFrequencyPanelHeight);
        FirmwareProvidersFrame->SetAlign(vcl::alClient);
    });
}

void TFPGAPrefsForm_FirmwareUpdates::ReadWarningPanel(vcl::TReader& reader) {
    Panel_ConnectWithVeltrane = vcl::Create<TXPExtPanel>(this);
    reader.ReadComponent(Panel_ConnectWithVeltrane, [&] {
        Panel_ConnectWithVeltrane->SetName("Panel_ConnectWithVeltrane");
        Panel_ConnectWithVeltrane->SetParent(this);
        Panel_ConnectWithVeltrane->SetKind(epkSimple);
        Panel_ConnectWithVeltrane->SetBounds(0, 0, GetClientWidth(), kWarningPanelHeight);
        Panel_ConnectWithVeltrane->SetAlign(vcl::alTop);
        // Hidden until UpdateConnectionState finds that connections are not allowed.
        Panel_ConnectWithVeltrane->SetVisible(false);
    });
    Image_DoNotConnect = vcl::Create<vcl::TImage>(this);
    reader.ReadComponent(Image_DoNotConnect, [&] {
        Image_DoNotConnect->SetName("Image_DoNotConnect");
        Image_DoNotConnect->SetParent(Panel_ConnectWithVeltrane);
        // The 50-pixel sign sits 6 from the left and (62 - 50) / 2 = 6 from the top, which centres
        // it in the panel's height.
        Image_DoNotConnect->SetBounds(6, (kWarningPanelHeight - kSignSize) / 2, kSignSize, kSignSize);
        DrawDoNotConnectSign(*Image_DoNotConnect->GetPicture()->GetBitmap());
        Image_DoNotConnect->SetTransparent(true);
    });
    Label_ConnectionWarning = vcl::Create<TXPLabel>(this);
    reader.ReadComponent(Label_ConnectionWarning, [&] {
        Label_ConnectionWarning->SetName("Label_ConnectionWarning");
        Label_ConnectionWarning->SetParent(Panel_ConnectWithVeltrane);
        Label_ConnectionWarning->SetAutoSize(false);
        Label_ConnectionWarning->SetWordWrap(true);
        // The text starts 8 pixels to the right of the sign, at 6 + 50 + 8 = 64. With a client
        // width of 420 it is 350 wide and 46 high.
        const int left = 6 + kSignSize + 8;
        Label_ConnectionWarning->SetBounds(left, 8, GetClientWidth() - left - 6, kWarningPanelHeight - 16);
        // Anchored right, the label follows the page's width, and word wrap reflows the warning.
        Label_ConnectionWarning->SetAnchors({vcl::akLeft, vcl::akTop, vcl::akRight});
        Label_ConnectionWarning->SetCaption(kConnectionWarning);
    });
}

void TFPGAPrefsForm_FirmwareUpdates::ReadFrequencyPanel(vcl::TReader& reader) {
    Panel1 = vcl::Create<TXPExtPanel>(this);
    reader.ReadComponent(Panel1, [&] {
        Panel1->SetName("Panel1");
        Panel1->SetParent(this);
        Panel1->SetKind(epkSimple);
        Panel1->SetBounds(0, kWarningPanelHeight, GetClientWidth(), kFrequencyPanelHeight);
        Panel1->SetAlign(vcl::alTop);
    });
    Label1 = vcl::Create<TXPLabel>(this);
    reader.ReadComponent(Label1, [&] {
        Label1->SetName("Label1");
        Label1->SetParent(Panel1);
        Label1->SetBounds(6, 9, 100, 13);
        Label1->SetCaption("Check for updates:");
    });
    ComboBox_Frequency = vcl::Create<TXPComboBox>(this);
    reader.ReadComponent(ComboBox_Frequency, [&] {
        ComboBox_Frequency->SetName("ComboBox_Frequency");
        ComboBox_Frequency->SetParent(Panel1);
        ComboBox_Frequency->SetBounds(110, 5, 145, 21);
        // A drop-down list accepts only the two captions, so the index always names an entry of
        // kFrequencies.
        ComboBox_Frequency->SetStyle(TXPComboBoxStyle::csDropDownList);
        for (const TFrequencyChoice& choice : kFrequencies)
            ComboBox_Frequency->GetItems()->Add(choice.Caption);
        // Daily is shown until DoLoadValues puts in the stored interval.
        ComboBox_Frequency->SetItemIndex(kDailyChoice);
    });
}

// Returns nil without a workspace or without its preferences, and the callers then do nothing.
// Preferences that lack the internal interface raise instead.
rtl::ComPtr<INexusWorkbenchPreferences_Internal> TFPGAPrefsForm_FirmwareUpdates::Preferences() {
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return nullptr;
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    rtl::CheckResult(workspace->GetPreferences(preferences.put()));
    if (!preferences)
        return nullptr;
    const auto internal = preferences.As<INexusWorkbenchPreferences_Internal>();
    if (!internal)
        throw rtl::Exception("The workspace preferences hold no firmware update settings");
    return internal;
}

int32_t TFPGAPrefsForm_FirmwareUpdates::ChosenInterval() const {
    // Index 0 gives never. Every other index, including -1 for no selection, gives daily.
    return ComboBox_Frequency->GetItemIndex() == 0 ? kFirmwareCheckNever : kFirmwareCheckDaily;
}

void TFPGAPrefsForm_FirmwareUpdates::ShowInterval(int32_t minutes) {
    // Only the never value shows as "Never". Any other stored interval shows as "Once a day", so
    // DoGetModified reports a change and saving writes the daily value.
    ComboBox_Frequency->SetItemIndex(minutes == kFirmwareCheckNever ? 0 : kDailyChoice);
}

std::string TFPGAPrefsForm_FirmwareUpdates::JoinedLocations() const {
    rtl::TStringList locations;
    FirmwareProvidersFrame->GetLocations(locations);
    // The frame's locations are joined by GetText, the same form that DoLoadValues splits with
    // SetText and that is compared and saved.
    return locations.GetText();
}

void TFPGAPrefsForm_FirmwareUpdates::DoLoadValues() {
    if (const auto preferences = Preferences()) {
        rtl::TStringList locations;
        locations.SetText(preferences->GetFirmwareProviderList());
        FirmwareProvidersFrame->SetLocations(locations);
        ShowInterval(preferences->GetFirmwareAutoUpdateInterval());
    }
    // Runs even without preferences, so on load the enabled controls and the warning always match
    // the connection mode.
    UpdateConnectionState();
}

bool TFPGAPrefsForm_FirmwareUpdates::DoGetModified() {
    const auto preferences = Preferences();
    if (!preferences)
        return false;
    // A different provider text or a different interval each counts as a change.
    if (JoinedLocations() != preferences->GetFirmwareProviderList())
        return true;
    return preferences->GetFirmwareAutoUpdateInterval() != ChosenInterval();
}

void TFPGAPrefsForm_FirmwareUpdates::DoSaveValues() {
    const auto preferences = Preferences();
    if (!preferences)
        return;
    // Both values are written, whether they changed or not.
    preferences->SetFirmwareProviderList(JoinedLocations());
    preferences->SetFirmwareAutoUpdateInterval(ChosenInterval());
}

int32_t TFPGAPrefsForm_FirmwareUpdates::DoGetPageFlags() { return kFirmwareUpdatesPageFlags; }

void TFPGAPrefsForm_FirmwareUpdates::DoSetDefaults() {
    // Only the controls return to their defaults: the frame's own and the daily interval. The
    // preferences change only in DoSaveValues.
    FirmwareProvidersFrame->SetDefaults();
    ShowInterval(kFirmwareCheckDaily);
}

void TFPGAPrefsForm_FirmwareUpdates::UpdateConnectionState() {
    // Only the connect mode allows updates. Any other mode disables the box and the frame and
    // shows the warning.
    const bool allowed = GetPortalConnectionMode() == kPortalConnect;
    ComboBox_Frequency->SetEnabled(allowed);
    FirmwareProvidersFrame->SetEnabled(allowed);
    Panel_ConnectWithVeltrane->SetVisible(!allowed);
}

void TFPGAPrefsForm_FirmwareUpdates::HandleNotification(rtl::IInterface* notification) {
    const rtl::ComPtr<rtl::IInterface> object(notification);
    // A notification without IHostNotification is ignored. A failing GetCode raises inside the
    // handler's SafeCall.
    const auto hostNotification = object.As<IHostNotification>();
    if (!hostNotification)
        return;
    int32_t code = 0;
    rtl::CheckResult(hostNotification->GetCode(code));
    // Only a change of the connection preference reads the mode again; other codes are dropped.
    if (code == kConnectionPreferenceChanged)
        UpdateConnectionState();
}

// ---- Registration -------------------------------------------------------------------------------------

rtl::TObject* CreateFPGAPrefsForm_FirmwareUpdates(rtl::TObject* owner) {
    // The dynamic_cast turns an owner that is not a TComponent into a null owner, and the page is
    // then made without one.
    return new TFPGAPrefsForm_FirmwareUpdates(dynamic_cast<vcl::TComponent*>(owner));
}

} // namespace gorvik
