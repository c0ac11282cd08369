// Programming a physical device or its configuration flash from a file over JTAG, the choice of
// the programming file, and the progress lines of the flows in the host's message panels.
#include "devices/RTL/Rt_ProcessFlow.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "contracts/RTL/RT_Workspace.h"
#include "os/Clock.h"
#include "rtl/SysUtils.h"

#include <utility>
#include <vector>

namespace gorvik {

namespace {

constexpr int32_t kProgrammedState = 2;
constexpr int32_t kProcessFlowInfoImage = 71;

// One dialog for the whole process, created on first use and replaced only through
// SetOpenFileDialog; while it is empty, ChooseProgrammingFile returns false without showing
// anything.
TOpenFileDialog& OpenFileDialog() {
    static TOpenFileDialog dialog;
    return dialog;
}

// Reads one text property through the given member getter, passes its result code to
// rtl::CheckResult, and converts the UTF-16 text to UTF-8.
std::string DeviceText(rtl::HRESULT (INexusDevice::*getter)(std::u16string&), INexusDevice* device) {
    std::u16string text;
    rtl::CheckResult((device->*getter)(text));
    return rtl::Utf16ToUtf8(text);
}

// The patterns of an extension list: "bit;svf" and "bit; svf" both give "*.bit; *.svf".
std::string ExtensionPatterns(const std::string& extensions) {
    std::vector<std::string> pieces;
    std::string rest = extensions;
    for (size_t semicolon = rest.find(';'); semicolon != std::string::npos; semicolon = rest.find(';')) {
        pieces.push_back(rest.substr(0, semicolon));
        rest = rtl::Trim(rest.substr(semicolon + 1));
    }
    pieces.push_back(rtl::Trim(rest));
    std::string patterns;
    for (const std::string& piece : pieces) {
        if (!patterns.empty())
            patterns += "; ";
        patterns += "*." + piece;
    }
    return patterns;
}

// Gives the 1-based position of the vendor, ignoring case, in the fallback filter list of
// ChooseProgrammingFile; "xilinx" gives 2, and any vendor not in the table gives 5, the "All
// files" entry.
int32_t VendorFilterIndex(const std::string& vendor) {
    static const char* const kVendors[] = {"Altera", "Xilinx", "Actel", "Lattice"};
    for (int32_t i = 0; i < 4; ++i)
        if (rtl::SameText(vendor, kVendors[i]))
            return i + 1;
    return 5;
}

// The operations one kind of programming uses on the device.
struct TProgrammingOperations {
    // Member pointers that let one Program body serve both JTAG and flash programming.
    rtl::HRESULT (INexusDevice::*Reset)(rtl::BOOL32&);
    rtl::HRESULT (INexusDevice::*Program)(const std::u16string&, int32_t&);
};

// Ticks are taken as milliseconds: 2000 ticks and 500000 bits give 2.0 seconds at 250 K bits/sec;
// 0 ticks rates the bits over 0.001 seconds.
std::string RateMessage(uint32_t elapsedTicks, int32_t bits) {
    const double seconds = elapsedTicks / 1000.0;
    // A transfer quicker than the tick counter resolves is rated over one tick, not divided by zero.
    const double rateSeconds = elapsedTicks == 0 ? 0.001 : seconds;
    const double rate = bits / rateSeconds / 1000.0;
    return rtl::Format("Downloading via JTAG Completed in %f Seconds at %f K Bits/Sec", {seconds, rate});
}

// The steps run in a fixed order: file choice, existence check, optional reset, timed download,
// then the device's state. fileName is a reference, so a chosen file replaces the caller's copy
// before the later steps read it.
bool Program(INexusDevice* device, std::string& fileName, bool resetFirst, bool interactive,
             const TProgrammingOperations& operations) {
    if (!device)
        return false;
    if (interactive && !ChooseProgrammingFile(fileName, device)) {
        ReportProcessFlowInfo("Programming cancelled: no programming file chosen for " +
                              DeviceText(&INexusDevice::GetDisplayName, device));
        return false;
    }
    if (fileName.empty() || !rtl::FileExists(fileName)) {
        ShowErrorMessage("Programming File Not Found: " + (fileName.empty() ? std::string("(none given)") : fileName));
        return false;
    }
    ProcessPaintMessages();
    const std::string displayName = DeviceText(&INexusDevice::GetDisplayName, device);
    if (resetFirst) {
        rtl::BOOL32 ok = rtl::kFalse32;
        rtl::CheckResult((device->*operations.Reset)(ok));
        if (!ok) {
            ShowErrorMessage("Unable To Reset Device:" + displayName + "\r\rIt may be necessary to Power-Down the Device");
            return false;
        }
    }
    // The clock starts after any reset, so the reported rate covers the download alone.
    const uint32_t t0 = os::GetTickCount();
    ReportProcessFlowInfo("Downloading via JTAG");
    int32_t bits = 0;
    rtl::CheckResult((device->*operations.Program)(rtl::Utf8ToUtf16(fileName), bits));
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps.
    const uint32_t elapsed = os::GetTickCount() - t0;
    ReportProcessFlowInfo(RateMessage(elapsed, bits));
    int32_t state = 0;
    rtl::CheckResult(device->GetProgrammingState(state));
    // Success rests only on the state the device reports afterwards; the bit count from the
    // download plays no part.
    if (state == kProgrammedState) {
        // A success message appears only in interactive use, while a failure is always shown.
        if (interactive)
            ShowInformationMessage("Successfully Programmed Device:" + displayName);
        return true;
    }
    ShowErrorMessage("Failed To Program Device:" + displayName);
    return false;
}

} // namespace

// Returns the dialog it replaces, so a caller can put it back afterwards.
TOpenFileDialog SetOpenFileDialog(TOpenFileDialog dialog) { return std::exchange(OpenFileDialog(), std::move(dialog)); }

TProcessFlowResult ProgramDeviceFromFile(INexusDevice* device, std::string fileName, bool resetFirst,
                                         bool interactive) {
    const TProgrammingOperations operations{&INexusDevice::ResetJTag, &INexusDevice::ProgramFromFile};
    // The JTAG path turns the outcome into prDone or prFailed, while the flash path below returns
    // the bool itself.
    return Program(device, fileName, resetFirst, interactive, operations) ? prDone : prFailed;
}

bool ProgramDeviceFlashFromFile(INexusDevice* device, std::string fileName, bool resetFirst, bool interactive) {
    const TProgrammingOperations operations{&INexusDevice::ResetFlash, &INexusDevice::ProgramFlashFromFile};
    return Program(device, fileName, resetFirst, interactive, operations);
}

// Builds a filter of "description|pattern" pairs joined by '|', with FilterIndex counted from 1.
// Device extensions "bit;svf" give "<name> programming files (*.bit; *.svf)|*.BIT; *.SVF" followed
// by "All files". With no device, the filter is the vendor list with the Xilinx entry chosen.
bool ChooseProgrammingFile(std::string& fileName, INexusDevice* device) {
    TOpenFileRequest request;
    std::string extensions;
    if (device) {
        request.Title = "Choose Programming File For " + DeviceText(&INexusDevice::GetDisplayName, device);
        extensions = DeviceText(&INexusDevice::GetProgrammingFileExtensions, device);
    }
    std::vector<std::string> entries;
    if (!extensions.empty()) {
        const std::string patterns = ExtensionPatterns(extensions);
        entries.push_back(DeviceText(&INexusDevice::GetName, device) + " programming files (" +
                          rtl::LowerCase(patterns) + ")|" + rtl::UpperCase(patterns));
        entries.push_back("All files (*.*)|*.*");
        request.FilterIndex = 1;
    } else {
        entries = {"Altera files (*.rbf; *.svf)|*.RBF; *.SVF",
                   "Xilinx files (*.bit; *.svf; *.mcs; *.rbt)|*.BIT; *.SVF; *.MCS; *.RBT",
                   "Actel files (*.stp)|*.STP", "Lattice files (*.dbt; *.jed)|*.DBT; *.JED", "All files (*.*)|*.*"};
        request.FilterIndex = device ? VendorFilterIndex(DeviceText(&INexusDevice::GetVendor, device)) : 2;
    }
    for (const std::string& entry : entries) {
        if (!request.Filter.empty())
            request.Filter += "|";
        request.Filter += entry;
    }
    request.FileName = fileName;
    const TOpenFileDialog& dialog = OpenFileDialog();
    // fileName is written only when a dialog exists and reports a choice; otherwise the caller's
    // name stays as it was.
    if (!dialog || !dialog(request))
        return false;
    fileName = request.FileName;
    return true;
}

// Empty text, or no workspace, adds nothing. Otherwise the line goes to the message list inside
// BeginUpdate/EndUpdate, and to the output panel even when there is no message list.
void ReportProcessFlowInfo(const std::string& text) {
    if (text.empty())
        return;
    rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
    if (!workspace)
        return;
    const std::u16string wide = rtl::Utf8ToUtf16(text);
    // messages starts empty and is filled through put() by GetMessageList; the null check covers a
    // list that was not given.
    rtl::ComPtr<IMessageList> messages;
    rtl::CheckResult(workspace->GetMessageList(messages.put()));
    if (messages) {
        rtl::CheckResult(messages->BeginUpdate());
        rtl::CheckResult(
            messages->AddMessage(u"ProcessFlowInfo", wide, u"", u"", u"", u"", kProcessFlowInfoImage, 0, 0, 0));
        rtl::CheckResult(messages->EndUpdate());
    }
    rtl::CheckResult(workspace->AddOutputLine(wide, 0));
}

} // namespace gorvik
