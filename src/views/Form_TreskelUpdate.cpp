// The firmware update wizard dialog, its form controller and its progress reporter, and the
// launcher the automatic update check calls.
#include "views/Form_TreskelUpdate.h"

#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/COMPONENTS/XP/XPProgress.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/RT_ProductFolders.h"
#include "firmware/Manage_FirmwareUpdates.h"
#include "os/Clock.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <cmath>

namespace gorvik {

namespace {

// The same face colour fills the form, Panel_Main and Panel_Info, so the info panel sitting over
// the board picture blends with the background.
constexpr vcl::TColor kUpdaterFaceColor = 0x00EBEBEB; // RGB(235, 235, 235)
constexpr const char* kBoardPicture = "UPDATER_MAIN_IMAGE_TR5000XN";
constexpr const char* kSideBarPicture = "UPDATER_SIDEBAR_NONE";
// Two filter entries, firmware files first; the open dialog's default file name "*.bin" matches
// the first entry.
constexpr const char* kFirmwareFilter = "Firmware update (*.bin)|*.bin|Any file (*.*)|*.*";

// Loads the named bitmap resource from the module's instance and hands it to the image's picture;
// the local bitmap is destroyed when the function returns.
void LoadPicture(vcl::TImage* image, const std::string& name) {
    vcl::TBitmap bitmap;
    bitmap.LoadFromResourceName(vcl::HInstance(), name);
    image->GetPicture()->SetBitmap(&bitmap);
}

// The timer runs again however the step ends.
class THeartbeatResume {
public:
    // Holds the timer only; the timer must outlive this guard, which the heartbeat handler ensures
    // by making it a local.
    explicit THeartbeatResume(vcl::TTimer* timer) : FTimer(timer) {}
    // Runs on normal exit and during exception unwinding alike; copying is deleted so only one
    // guard can re-enable the timer.
    ~THeartbeatResume() { FTimer->SetEnabled(true); }
    THeartbeatResume(const THeartbeatResume&) = delete;
    THeartbeatResume& operator=(const THeartbeatResume&) = delete;

private:
    vcl::TTimer* FTimer;
};

} // namespace

// ---- The dialog -----------------------------------------------------------------------------------

TTreskelUpdaterForm::TTreskelUpdaterForm(vcl::TComponent* owner) : TServerDialog(owner) {
    // Rejects every owner: a wizard needs a board, a release and a version, which only the other
    // constructor takes.
    throw rtl::EInvalidOperation("Use CreateNew constructor instead!");
}

// The order matters: the controls must exist before pictures load into them, and before the first
// step drives labels and buttons through the controller.
TTreskelUpdaterForm::TTreskelUpdaterForm(const std::string& boardId, TFirmwareVersion* release,
                                         int32_t version)
    : TServerDialog(nullptr), FBoardId(boardId), FOldVersion(version), FRelease(release) {
    BuildControls();
    LoadBoardPicture();
    LoadPicture(Image_SideBar, kSideBarPicture);
    // The updater owns the controller, and the controller keeps a plain pointer back to this form.
    FUpdater = std::make_unique<TAutomaticUpdater>(std::make_unique<TTreskelUpdaterFormController>(this));
    // The first step runs inside the constructor, before ShowModal, so any focus it sets lands on
    // a form that is not yet on screen.
    FUpdater->Step();
}

// Nothing is left to free here: BeforeDestruction has already released the updater.
TTreskelUpdaterForm::~TTreskelUpdaterForm() = default;

// The machine goes while the controls it drives still exist: they are freed before the destructor.
void TTreskelUpdaterForm::BeforeDestruction() {
    // The timer stops first so that no tick steps a machine that is being freed; the handler also
    // checks FUpdater for null.
    Timer_Heartbeat->SetEnabled(false);
    FUpdater.reset();
    TServerDialog::BeforeDestruction();
}

void TTreskelUpdaterForm::BuildControls() {
    // Each control is placed with its owner, parent, name and bounds, then its properties are set
    // inside reader.ReadComponent.
    ReadFormResource([this](vcl::TReader& reader) {
        SetName("TreskelUpdaterForm");
        SetCaption("Automatic Firmware Update");
        SetBorderStyle(vcl::TBorderStyle::bsDialog);
        SetClientSize(755, 536);
        SetColor(kUpdaterFaceColor);
        SetPosition(vcl::TPosition::poScreenCenter);
        GetFont()->SetName("Tahoma");
        GetFont()->SetSize(8);

        // The side band is fixed at 201 by 536 through constraints; the rest of the 755-wide
        // client area (554) goes to Panel_Main.
        Panel_Side = Place<TXPExtPanel>(this, this, "Panel_Side", 0, 0, 201, 536);
        reader.ReadComponent(Panel_Side, [&] {
            Panel_Side->SetAlign(vcl::alLeft);
            Panel_Side->SetColor(vcl::clBlack);
            Panel_Side->GetConstraints()->SetMinWidth(201);
            Panel_Side->GetConstraints()->SetMaxWidth(201);
            Panel_Side->GetConstraints()->SetMinHeight(536);
            Panel_Side->GetConstraints()->SetMaxHeight(536);
        });
        Image_SideBar = Place<vcl::TImage>(this, Panel_Side, "Image_SideBar", 0, 0, 201, 536);
        reader.ReadComponent(Image_SideBar, [&] { Image_SideBar->SetAlign(vcl::alClient); });
        Label_Info = Place<TXPLabel>(this, Panel_Side, "Label_Info", 21, 47, 151, 40);
        reader.ReadComponent(Label_Info, [&] {
            Label_Info->SetParentFont(false);
            Label_Info->GetFont()->SetName("Arial Narrow");
            Label_Info->GetFont()->SetSize(12);
            Label_Info->GetFont()->SetColor(vcl::clWhite);
            Label_Info->SetTransparent(true);
            Label_Info->SetSmoothDraw(true);
            // The title wraps inside its box on the band; sized to its first (empty) text, the box
            // would shrink and a longer title would run off the band.
            Label_Info->SetAutoSize(false);
            Label_Info->SetWordWrap(true);
        });
        // The indicator and the icon share the top-left corner 21,93 on the band; the indicator
        // stays hidden until ShowIndicator.
        Image_Indicator = Place<vcl::TImage>(this, Panel_Side, "Image_Indicator", 21, 93, 151, 175);
        reader.ReadComponent(Image_Indicator, [&] { Image_Indicator->SetVisible(false); });
        Image_Icon = Place<vcl::TImage>(this, Panel_Side, "Image_Icon", 21, 93, 54, 48);
        reader.ReadComponent(Image_Icon, [&] { Image_Icon->SetTransparent(true); });

        Panel_Main = Place<TXPExtPanel>(this, this, "Panel_Main", 201, 0, 554, 536);
        reader.ReadComponent(Panel_Main, [&] {
            Panel_Main->SetAlign(vcl::alClient);
            Panel_Main->SetColor(kUpdaterFaceColor);
        });
        // The board picture is constrained to 553 by 536; HighlightFrame takes its width for the
        // start rectangle of the highlight.
        Image_Treskel = Place<vcl::TImage>(this, Panel_Main, "Image_Treskel", 0, 0, 553, 536);
        reader.ReadComponent(Image_Treskel, [&] {
            Image_Treskel->SetAlign(vcl::alClient);
            Image_Treskel->GetConstraints()->SetMinWidth(553);
            Image_Treskel->GetConstraints()->SetMaxWidth(553);
            Image_Treskel->GetConstraints()->SetMinHeight(536);
            Image_Treskel->GetConstraints()->SetMaxHeight(536);
        });
        // The info panel overlays the lower part of the board picture; its top (409) minus 5 is
        // the bottom edge of the highlight's start rectangle.
        Panel_Info = Place<TXPExtPanel>(this, Panel_Main, "Panel_Info", 96, 409, 361, 59);
        reader.ReadComponent(Panel_Info, [&] { Panel_Info->SetColor(kUpdaterFaceColor); });
        Label_Status = Place<TXPLabel>(this, Panel_Info, "Label_Status", 3, 3, 355, 53);
        reader.ReadComponent(Label_Status, [&] {
            Label_Status->SetAlignWithMargins(true);
            Label_Status->SetAlign(vcl::alClient);
            Label_Status->SetAlignment(vcl::taCenter);
            Label_Status->SetLayout(vcl::tlBottom);
            Label_Status->SetWordWrap(true);
            Label_Status->SetParentFont(false);
            Label_Status->GetFont()->SetName("Tahoma");
            Label_Status->GetFont()->SetSize(10);
        });
        // Bottom-aligned inside Panel_Info, below the status text; it stays hidden until
        // BeginProgress shows it.
        ProgressBar_Prepare = Place<TXPProgressBar>(this, Panel_Info, "ProgressBar_Prepare", 0, 43, 361, 16);
        reader.ReadComponent(ProgressBar_Prepare, [&] {
            ProgressBar_Prepare->SetAlign(vcl::alBottom);
            ProgressBar_Prepare->SetVisible(false);
        });

        // The buttons sit at x 308, 389 and 470, each 75 wide, with 6 pixels between them; tab
        // order runs Select, Next, Close, check box.
        Button_ChooseFirmware =
            Place<vcl::TButton>(this, Panel_Main, "Button_ChooseFirmware", 308, 503, 75, 25);
        reader.ReadComponent(Button_ChooseFirmware, [&] {
            Button_ChooseFirmware->SetCaption("&Select");
            Button_ChooseFirmware->SetVisible(false);
            Button_ChooseFirmware->SetTabOrder(0);
            Button_ChooseFirmware->OnClick = [this](vcl::TObject* sender) {
                Button_ChooseFirmwareClick(sender);
            };
        });
        Button_Next = Place<vcl::TButton>(this, Panel_Main, "Button_Next", 389, 503, 75, 25);
        reader.ReadComponent(Button_Next, [&] {
            Button_Next->SetCaption("&Next");
            Button_Next->SetDefault(true);
            Button_Next->SetTabOrder(1);
            Button_Next->OnClick = [this](vcl::TObject* sender) { Button_NextClick(sender); };
        });
        Button_Close = Place<vcl::TButton>(this, Panel_Main, "Button_Close", 470, 503, 75, 25);
        reader.ReadComponent(Button_Close, [&] {
            Button_Close->SetCaption("&Close");
            // Close starts out as abort, so the dialog ends with mrAbort unless a step calls
            // SetCloseResultOk; the launcher then returns false.
            Button_Close->SetModalResult(vcl::mrAbort);
            Button_Close->SetTabOrder(2);
        });
        CheckBox_DiasbleAutoUpdates =
            Place<TXPCheckBox>(this, Panel_Main, "CheckBox_DiasbleAutoUpdates", 8, 507, 260, 17);
        reader.ReadComponent(CheckBox_DiasbleAutoUpdates, [&] {
            CheckBox_DiasbleAutoUpdates->SetCaption("&Disable auto updates for this Treskel");
            CheckBox_DiasbleAutoUpdates->SetTabOrder(3);
        });

        // The timer is created with the form as owner and is not placed; its handler steps the
        // update machine every kUpdaterHeartbeatInterval (10) milliseconds.
        Timer_Heartbeat = vcl::Create<vcl::TTimer>(this);
        Timer_Heartbeat->SetName("Timer_Heartbeat");
        Timer_Heartbeat->SetInterval(kUpdaterHeartbeatInterval);
        Timer_Heartbeat->SetOnTimer([this](vcl::TObject* sender) { Timer_HeartbeatTimer(sender); });
    });
}

void TTreskelUpdaterForm::Button_NextClick(vcl::TObject*) {
    // Only records the press; the machine reads it through IsNextPressed on a later heartbeat step
    // and clears it with SetNextPressed.
    FNextPressed = true;
}

void TTreskelUpdaterForm::Timer_HeartbeatTimer(vcl::TObject*) {
    // A step can pump messages (DownloadFirmware) or sleep (ShowIndicator), so with the timer
    // still on, a nested tick could re-enter Step.
    Timer_Heartbeat->SetEnabled(false);
    THeartbeatResume resume(Timer_Heartbeat);
    // FUpdater is null once BeforeDestruction has run.
    if (FUpdater)
        FUpdater->Step();
}

void TTreskelUpdaterForm::Button_ChooseFirmwareClick(vcl::TObject*) {
    // TOwned frees the open dialog when this handler returns.
    const vcl::TOwned<vcl::TOpenDialog> dialog(vcl::Create<vcl::TOpenDialog>(this));
    dialog->SetFileName("*.bin");
    dialog->SetFilter(kFirmwareFilter);
    dialog->SetInitialDir(GetSystemFolder());
    vcl::TOpenOptions options = dialog->GetOptions();
    options.Include(vcl::ofFileMustExist);
    dialog->SetOptions(options);
    // On cancel the release and the old version stay as they were.
    if (!dialog->Execute())
        return;
    // With no release given, the chosen file goes into the form's own release; otherwise it
    // overwrites the caller's release, including its Url.
    if (!FRelease) {
        FOwnRelease = std::make_unique<TFirmwareVersion>();
        FRelease = FOwnRelease.get();
    }
    FRelease->Url = dialog->GetFileName();
    // The version becomes 0 because a file picked by hand carries no known version.
    FRelease->Version = 0;
    // The catalogue's digest belongs to its own release, not to the user's file.
    FRelease->Sha256.clear();
    // With the old version at 0, the board's installed firmware no longer counts against the
    // chosen file.
    FOldVersion = 0;
}

void TTreskelUpdaterForm::LoadBoardPicture() {
    LoadPicture(Image_Treskel, kBoardPicture);
}

vcl::TRect TTreskelUpdaterForm::HighlightFrame(int frame, const vcl::TRect& target) const {
    // Start rectangle: 50 pixels in from each side of the picture, 10 from the top, 5 above
    // Panel_Info; e.g. width 553 and top 409 give {50, 10, 503, 404}.
    const vcl::TRect start{50, 10, Image_Treskel->GetPicture()->GetWidth() - 50, Panel_Info->GetTop() - 5};
    // Each edge moves linearly by frame/50 of the way; e.g. left 50 toward 419 at frame 25 is
    // 234.5, and nearbyint rounds the half to the even value 234.
    const auto step = [frame](int from, int to) {
        return static_cast<int>(
            std::nearbyint(from + static_cast<double>(frame) * (to - from) / kUpdaterHighlightFrames));
    };
    return vcl::TRect{step(start.left, target.left), step(start.top, target.top),
                      step(start.right, target.right), step(start.bottom, target.bottom)};
}

void TTreskelUpdaterForm::ShowIndicator(const std::string& pictureName, const vcl::TRect& target) {
    LoadPicture(Image_Indicator, pictureName);
    Image_Indicator->SetVisible(true);
    Image_Indicator->Repaint();
    // Frames 0 to 49, each followed by a 5 ms sleep, block the UI thread for at least a quarter of
    // a second.
    for (int frame = 0; frame < kUpdaterHighlightFrames; ++frame) {
        // The rectangle is drawn on the picture's own bitmap, so reloading the picture each frame
        // is what erases the previous frame's rectangle.
        LoadBoardPicture();
        vcl::TCanvas* canvas = Image_Treskel->GetPicture()->GetBitmap()->GetCanvas();
        canvas->GetPen()->SetColor(kUpdaterHighlightColor);
        canvas->GetPen()->SetWidth(kUpdaterHighlightPenWidth);
        // A clear brush draws only the outline, leaving the board visible inside the rectangle.
        canvas->GetBrush()->SetStyle(vcl::TBrushStyle::bsClear);
        canvas->Rectangle(HighlightFrame(frame, target));
        Image_Treskel->Repaint();
        os::Sleep(kUpdaterHighlightFrameDelay);
    }
}

// ---- The progress reporter ------------------------------------------------------------------------

rtl::HRESULT TUpdaterStatusBar::BeginProgress(const std::u16string& text, int32_t total) {
    return rtl::SafeCall([&] {
        FForm->ProgressBar_Prepare->SetVisible(true);
        FForm->ProgressBar_Prepare->SetPosition(0);
        // The bar always runs 0 to 100 whatever the total; the total only feeds the percentage in
        // DoStep.
        FForm->ProgressBar_Prepare->SetMax(100);
        FForm->Label_Status->SetCaption(rtl::Utf16ToUtf8(text));
        FForm->Label_Status->Repaint();
        // All counters reset, so a new progress run starts from 0 even if the previous one ended
        // early.
        FStepCount = 0;
        FShownPercent = 0;
        FPercent = 0;
        FTotal = total;
    });
}

rtl::HRESULT TUpdaterStatusBar::EndProgress() {
    return rtl::SafeCall([&] {
        // Centre alignment is restored and the bar is hidden; the status text stays as it was.
        FForm->Label_Status->SetAlignment(vcl::taCenter);
        FForm->ProgressBar_Prepare->SetVisible(false);
    });
}

rtl::HRESULT TUpdaterStatusBar::StepBy(int32_t count) {
    return rtl::SafeCall([&] {
        // DoStep adds one more, so the net advance is exactly count; e.g. StepBy(3) adds 2 here
        // and 1 there.
        FStepCount += count - 1;
        DoStep();
    });
}

rtl::HRESULT TUpdaterStatusBar::Step() {
    return rtl::SafeCall([&] { DoStep(); });
}

void TUpdaterStatusBar::DoStep() {
    ++FStepCount;
    // A total of 0 would divide by zero, so the first step jumps straight to 100 percent.
    if (FTotal == 0) {
        FPercent = 100;
    } else {
        // Halves go to the even neighbour, as the default rounding does.
        const double exact = static_cast<double>(FStepCount) * 100.0 / FTotal;
        // Capped at 100 when steps exceed the total; e.g. total 7 at step 1 gives 14.29, shown as
        // 14.
        FPercent = static_cast<int32_t>(std::min(std::nearbyint(exact), 100.0));
    }
    // The bar advances one point per iteration with a repaint each, so a jump from 14 to 29 paints
    // 15 times; the loop only ever moves forward.
    for (int32_t point = FShownPercent; point < FPercent; ++point) {
        FForm->ProgressBar_Prepare->SetPosition(FForm->ProgressBar_Prepare->GetPosition() + 1);
        FForm->ProgressBar_Prepare->Repaint();
        FForm->Label_Status->Repaint();
    }
    FShownPercent = FPercent;
}

// ---- The form controller --------------------------------------------------------------------------

TTreskelUpdaterFormController::TTreskelUpdaterFormController(TTreskelUpdaterForm* form)
    : FForm(form), FStatusBar(new TUpdaterStatusBar(form)) {}

void TTreskelUpdaterFormController::GetBoardId(std::string& boardId) {
    boardId = FForm->GetBoardId();
}

bool TTreskelUpdaterFormController::IsNextPressed() {
    return FForm->GetNextPressed();
}

void TTreskelUpdaterFormController::SetNextPressed(bool pressed) {
    FForm->SetNextPressed(pressed);
}

int32_t TTreskelUpdaterFormController::GetOldVersion() {
    return FForm->GetOldVersion();
}

void TTreskelUpdaterFormController::GetFirmwareLocation(std::string& location) {
    // Empty when there is no release yet, i.e. the wizard was opened without one and no file has
    // been chosen.
    location = FForm->GetRelease() ? FForm->GetRelease()->Url : std::string();
}

void TTreskelUpdaterFormController::GetProgressCallback(rtl::ComPtr<IPercentCallback>& callback) {
    // Every call hands out the same status bar object, so all progress goes to the one bar on this
    // form.
    callback = FStatusBar;
}

void TTreskelUpdaterFormController::SetTitle(const std::string& title) {
    FForm->Label_Info->SetCaption(title);
    // Repainted at once because the step that sets the title may then block the UI thread before
    // the next paint.
    FForm->Label_Info->Repaint();
}

void TTreskelUpdaterFormController::SetMessage(const std::string& message) {
    FForm->Label_Status->SetCaption(message);
}

void TTreskelUpdaterFormController::SetNextButton(const std::string& caption, bool visible, bool enabled) {
    vcl::TButton* next = FForm->Button_Next;
    // An empty caption keeps the current one.
    if (!caption.empty())
        next->SetCaption(caption);
    next->SetVisible(visible);
    next->SetEnabled(enabled);
    // A hidden Next leaves the default-button flags and focus as they were.
    if (!visible)
        return;
    // Next and Close swap the default role so that Enter triggers exactly one of them.
    next->SetDefault(true);
    FForm->Button_Close->SetDefault(false);
    if (next->CanFocus() && next->GetEnabled())
        FForm->SetActiveControl(next);
}

void TTreskelUpdaterFormController::SetCloseButton(const std::string& caption, bool enabled) {
    vcl::TButton* close = FForm->Button_Close;
    if (!caption.empty())
        close->SetCaption(caption);
    close->SetEnabled(enabled);
    // A disabled Close keeps the current default button and focus.
    if (!enabled)
        return;
    // A form not yet on the screen takes its focus when it is shown.
    if (close->CanFocus())
        FForm->SetActiveControl(close);
    close->SetDefault(true);
    FForm->Button_Next->SetDefault(false);
}

void TTreskelUpdaterFormController::SetSelectVisible(bool visible) {
    FForm->Button_ChooseFirmware->SetVisible(visible);
}

void TTreskelUpdaterFormController::SetIcon(int32_t icon) {
    vcl::TImage* image = FForm->Image_Icon;
    image->SetVisible(false);
    // Any other value, such as the 4 used by the indicator calls unless it equals one of the
    // constants, picks no picture, and the image stays hidden.
    const char* picture = icon == kUpdaterIconSuccess ? "ICON_SUCCESS"
                          : icon == kUpdaterIconError ? "ICON_ERROR"
                          : icon == kUpdaterIconAlert ? "ICON_ALERT"
                                                      : nullptr;
    if (picture)
        LoadPicture(image, picture);
    vcl::TBitmap* bitmap = image->GetPicture()->GetBitmap();
    // Fixed black transparency is set even when no picture loaded, so it applies to whatever
    // bitmap the image already holds.
    bitmap->SetTransparent(true);
    bitmap->SetTransparentMode(vcl::TTransparentMode::tmFixed);
    bitmap->SetTransparentColor(vcl::clBlack);
    if (picture)
        image->SetVisible(true);
}

void TTreskelUpdaterFormController::ShowPowerIndicator(bool on) {
    SetIcon(4);
    // Blocks while the highlight animates toward the power switch rectangle.
    FForm->ShowIndicator(on ? "UPDATER_INDICATOR_POWER_ON" : "UPDATER_INDICATOR_POWER_OFF",
                         kUpdaterPowerSwitchRect);
}

void TTreskelUpdaterFormController::ShowJumperIndicator(bool on) {
    SetIcon(4);
    FForm->ShowIndicator(on ? "UPDATER_INDICATOR_JMP_ON" : "UPDATER_INDICATOR_JMP_OFF", kUpdaterJumperRect);
}

void TTreskelUpdaterFormController::HideIndicator() {
    FForm->Image_Indicator->SetVisible(false);
    // Reloading the picture removes the last highlight rectangle drawn on it.
    FForm->LoadBoardPicture();
}

void TTreskelUpdaterFormController::SetCloseResultOk() {
    // ShowModal then returns mrOk when the user presses Close, which is the only result the
    // launcher treats as success.
    FForm->Button_Close->SetModalResult(vcl::mrOk);
}

void TTreskelUpdaterFormController::SetCloseResultAbort() {
    FForm->Button_Close->SetModalResult(vcl::mrAbort);
}

// The transfer runs beside the dialog, which keeps answering the user: its Close button becomes
// Cancel meanwhile, and ending the dialog in any way cuts the transfer off within one step of it.
bool TTreskelUpdaterFormController::DownloadFirmware(const std::string& fileName) {
    const TFirmwareVersion* release = FForm->GetRelease();
    // Without a release there is nothing to fetch, and the Close button is left untouched.
    if (!release)
        return false;
    vcl::TButton* close = FForm->Button_Close;
    // The guard puts Close's caption, enabled state and modal result back however the function
    // leaves, including by exception.
    const rtl::TScopeExit restore([close, caption = close->GetCaption(), enabled = close->GetEnabled(),
                                   result = close->GetModalResult()] {
        close->SetCaption(caption);
        close->SetEnabled(enabled);
        close->SetModalResult(result);
    });
    close->SetCaption(kUpdaterCancelCaption);
    // With mrAbort on Close, pressing it sets the form's modal result, which the loop below sees.
    close->SetModalResult(vcl::mrAbort);
    close->SetEnabled(true);
    TBackgroundDownload download(*release, fileName);
    // The wait lasts at most 20 ms per pass, then messages are pumped, so the dialog stays
    // responsive while the transfer runs.
    while (!download.WaitFor(kUpdaterDownloadLookMs)) {
        vcl::Application().ProcessMessages();
        // Any modal result, including one from closing the window, asks for cancellation; the loop
        // keeps waiting until the download reports it has finished.
        if (FForm->GetModalResult() != vcl::mrNone)
            download.Cancel();
    }
    return download.Succeeded();
}

void TTreskelUpdaterFormController::ProgressBegin(const std::string& text, int32_t total) {
    // The bar's result goes through rtl::CheckResult rather than being ignored.
    if (FStatusBar)
        rtl::CheckResult(FStatusBar->BeginProgress(rtl::Utf8ToUtf16(text), total));
}

void TTreskelUpdaterFormController::ProgressEnd() {
    if (FStatusBar)
        rtl::CheckResult(FStatusBar->EndProgress());
}

void TTreskelUpdaterFormController::ProgressStepBy(int32_t count) {
    if (FStatusBar)
        rtl::CheckResult(FStatusBar->StepBy(count));
}

// ---- The launcher ---------------------------------------------------------------------------------

bool RunFirmwareUpdateWizard(const std::string& uniqueId, int32_t version, bool& autoCheck,
                             TFirmwareVersion& release) {
    // The form is freed when the launcher returns; the caller's release is passed by address, so a
    // file chosen by hand is written into it.
    const vcl::TOwned<TTreskelUpdaterForm> form(new TTreskelUpdaterForm(uniqueId, &release, version));
    // The box is inverted: checked means disabled, so an autoCheck of false starts with the box
    // ticked.
    if (!autoCheck)
        form->CheckBox_DiasbleAutoUpdates->SetChecked(true);
    const int result = form->ShowModal();
    // Read after ShowModal returns but before TOwned frees the form.
    autoCheck = !form->CheckBox_DiasbleAutoUpdates->GetChecked();
    // Only mrOk counts as success; the default Close result mrAbort and any other result return
    // false.
    return result == vcl::mrOk;
}

} // namespace gorvik
