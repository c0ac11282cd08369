// The start-up and shut-down of the base-forms unit, exception codes and reports, the application's
// exception event, the end of exception handling and colour names.
#include "ToolkitTestSupport.h"

#include "RTL/COMPONENTS/XP/XPControls.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_Help.h"
#include "RTL/RT_OsServices.h"
#include "RTL/RT_WindowHelpers.h"
#include "RTL/Rt_forms.h"
#include "grid/RegistryRoot.h"
#include "os/Modules.h"
#include "rtl/CrashReport.h"
#include "rtl/ErrorInfo.h"
#include "rtl/Threads.h"
#include "vcl/StdCtrls.h"

namespace gorvik {
namespace {

using toolkittest::ToolkitTest;

// The fixture adds nothing of its own, so every TEST_F here runs with exactly ToolkitTest's set-up
// and tear-down.
class Behaviour : public ToolkitTest {};

// ---- Exception codes -------------------------------------------------------------------------------

TEST(ExceptionCodes, NamedCodesHaveTheirTextsAndOthersTheirNumber) {
    // Named codes map to fixed texts. Every other code, including zero, falls back to "Error ("
    // plus the code as eight zero-padded upper-case hex digits, so 0x0EEDFADE keeps its leading
    // zero. 0xC0000007 lies between the named 0xC0000006 and 0xC0000008, which shows the mapping
    // is per code and not by range.
    const std::pair<uint32_t, const char*> cases[] = {
        {0xC0000005, "Access Violation"},        {0xC0000006, "In Page Error"},
        {0xC0000008, "Invalid Handle"},          {0xC0000017, "No Memory"},
        {0xC000001D, "Illegal Instruction"},     {0xC0000025, "Noncontinuable Exception"},
        {0xC0000026, "Invalid Disposition"},     {0xC000008C, "Array Bounds Exceeded"},
        {0xC000008D, "Float Denormal Operand"},  {0xC000008E, "Float Divide By Zero"},
        {0xC000008F, "Float Inexact Result"},    {0xC0000090, "Float Invalid Operation"},
        {0xC0000091, "Float Overflow"},          {0xC0000092, "Float Stack Check"},
        {0xC0000093, "Float Underflow"},         {0xC0000094, "Integer Divide By Zero"},
        {0xC0000095, "Integer Overflow"},        {0xC0000096, "Privileged Instruction"},
        {0xC00000FD, "Stack Overflow"},          {0xC0000007, "Error (C0000007)"},
        {0x0EEDFADE, "Error (0EEDFADE)"},        {0, "Error (00000000)"},
        {0xE06D7363, "Error (E06D7363)"},
    };
    // Streaming the code with std::hex makes a failure name the code as it appears in the table.
    for (const auto& [code, text] : cases)
        EXPECT_EQ(ExceptionCodeText(code), text) << std::hex << code;
}

// ---- Centring ------------------------------------------------------------------------------------------

TEST_F(Behaviour, AWindowIsCentredOnTheMonitorsFullRectangleWithoutChangingItsSize) {
    // A monitor left of the primary one: negative halves round toward zero.
    os::screen::SetMonitors({{os::RECT{0, 0, 1024, 768}, os::RECT{0, 0, 1024, 728}},
                             {os::RECT{-1280, 0, 0, 1023}, os::RECT{-1280, 0, 0, 983}}});
    // The rectangle 10,10,311,211 gives a size of 301 by 201, which the checks below require to
    // survive the move.
    os::HWND window = MakeWindow(os::RECT{10, 10, 311, 211});
    ASSERT_NE(window, nullptr);
    // The point (-5, 5) lies on the second monitor, whose full rectangle is -1280..0 by 0..1023
    // while its work area ends at 983; MONITOR_DEFAULTTONULL gives a handle only because the point
    // is on a monitor.
    CenterWindowOnMonitor(window, os::MonitorFromPoint(os::POINT{-5, 5}, os::MONITOR_DEFAULTTONULL));
    const os::RECT rect = WindowRect(window);
    EXPECT_EQ(rect.left, -790) << "(-1280 + 0 - 301) / 2 rounds toward zero";
    // 411 is (0 + 1023 - 201) / 2 from the full rectangle; the work area's bottom of 983 would
    // give 391.
    EXPECT_EQ(rect.top, 411);
    EXPECT_EQ(rect.right - rect.left, 301);
    EXPECT_EQ(rect.bottom - rect.top, 201);
    CenterWindowOnMonitor(window, nullptr);
    EXPECT_EQ(WindowRect(window).left, -790) << "no monitor: the window stays";
    os::DestroyWindow(window);
}

// ---- Start-up and shut-down ------------------------------------------------------------------------------

int gGhostingSwitchedOff = 0;
// Registered under kDisableGhostingName in a virtual user32.dll, so each call start-up makes to
// that entry is counted.
void DisableGhosting() { ++gGhostingSwitchedOff; }

TEST_F(Behaviour, StartUpSetsUpTheLibraryAndShutDownTakesItAway) {
    // The counter is a global, so it is reset before counting this start-up's calls.
    gGhostingSwitchedOff = 0;
    // The module must exist before InitializeFormsUnit, because start-up looks the ghosting entry
    // up by name there; the next test shows start-up goes on when it is absent.
    const os::HMODULE user32 = os::RegisterVirtualModule(
        "user32.dll", {{kDisableGhostingName, reinterpret_cast<void*>(&DisableGhosting)}});
    OfferTranslations();
    InitializeFormsUnit();
    // The repeated call must do nothing: the ghosting count stays 1 rather than 2.
    InitializeFormsUnit(); // once per library
    EXPECT_EQ(gGhostingSwitchedOff, 1);
    EXPECT_TRUE(HooksInstalled());
    EXPECT_TRUE(TranslationActive());
    EXPECT_NE(MessageDialogClass(), nullptr);
    // The forms key is the platform key plus "\Forms", and grid's store and restore roots are both
    // pointed at that same key.
    EXPECT_EQ(FormsRegistryKey(), GetPlatformRegistryKey() + "\\Forms");
    EXPECT_EQ(grid::GetStoreRegistryRoot(), FormsRegistryKey());
    EXPECT_EQ(grid::GetRestoreRegistryRoot(), FormsRegistryKey());
    EXPECT_NE(XPNavigateHook(), nullptr);
    EXPECT_NE(XPNavigateInNewWindowHook(), nullptr);
    EXPECT_TRUE(vcl::Application().OnException);
    // The hint window class installed by start-up is checked by building one through the
    // application's class factory and testing its dynamic type.
    auto hintWindow = vcl::TOwned<vcl::THintWindow>(vcl::Application().GetHintWindowClass()(nullptr));
    EXPECT_NE(dynamic_cast<TNoShadowHintWindow*>(hintWindow.get()), nullptr);
    // With the unit loaded, the short-form system colour gets its name; after shut-down the same
    // value prints as hex, so start-up installs this naming and shut-down removes it.
    EXPECT_EQ(vcl::ColorToString(static_cast<vcl::TColor>(0x8000000F)), "clBtnFace");

    // A leftover context is set on purpose so the check after shut-down shows that
    // FinalizeFormsUnit empties it.
    TranslationContext() = "Leftover";
    FinalizeFormsUnit();
    EXPECT_FALSE(HooksInstalled());
    EXPECT_EQ(TranslationContext(), "");
    EXPECT_EQ(FormsRegistryKey(), "");
    EXPECT_EQ(XPNavigateHook(), nullptr);
    EXPECT_EQ(XPNavigateInNewWindowHook(), nullptr);
    EXPECT_EQ(vcl::ColorToString(static_cast<vcl::TColor>(0x8000000F)), "$8000000F") << "colour names as the toolkit has them";
    // Unregistering keeps the virtual module and its counting entry away from later tests.
    os::UnregisterVirtualModule(user32);
}

TEST_F(Behaviour, WithoutTheGhostingSwitchOrATranslationManagerStartUpGoesOn) {
    // Both sources are off before the first start-up: the offered translations report inactive and
    // the preferences hold no manager; no user32 module is registered either, so the ghosting
    // entry is missing too.
    Translations->Active = false;
    Host->Preferences().TranslationManager = nullptr;
    InitializeFormsUnit();
    EXPECT_TRUE(HooksInstalled());
    EXPECT_FALSE(TranslationActive()) << "no manager offered";
    FinalizeFormsUnit();
    // Offering translations again supplies a manager, but Translations->Active is still false, so
    // the manager's own report decides, not just its presence.
    OfferTranslations();
    InitializeFormsUnit();
    EXPECT_FALSE(TranslationActive()) << "the manager reports translation off";
}

TEST_F(Behaviour, ALibraryRunningAsItsOwnProgramKeepsItsXPLook) {
    // This test program is the process's main module and the library at once.
    Host->Preferences().UseLuna = true;
    // UseLuna is true, so a start-up that consulted the host could switch the XP look on; the flag
    // staying false and the empty call log show the host was not asked.
    XPLookEnabled() = false;
    InitializeFormsUnit();
    EXPECT_FALSE(XPLookEnabled());
    EXPECT_TRUE(Calls("ClientAPI", "GetPrefUseLuna").empty());
}

TEST_F(Behaviour, JapaneseSystemsFromVistaOnKeepTheirDefaultCharacterSet) {
    struct TCase {
        const char* Name;
        os::DWORD Major;
        os::LCID Locale;
        vcl::TFontCharset Expected;
    };
    // Only major version 6 together with locale 0x0411 changes the default charset from 1 to 128;
    // an older major version or another locale leaves it at 1.
    const TCase cases[] = {
        {"Japanese on Windows 7", 6, 0x0411, 128},
        {"Japanese before Vista", 5, 0x0411, 1},
        {"English on Windows 7", 6, 0x0409, 1},
        {"Korean on Windows 7", 6, 0x0412, 1},
    };
    for (const TCase& c : cases) {
        // The default font data is shared global state, so it is set back to 1 before each case.
        vcl::DefFontData().Charset = 1;
        SetSystemVersion(c.Major, c.Locale);
        InitializeFormsUnit();
        EXPECT_EQ(vcl::DefFontData().Charset, c.Expected) << c.Name;
        // Shutting down between cases lets the next InitializeFormsUnit run its body again, since
        // start-up runs once per library.
        FinalizeFormsUnit();
    }
    // Restores the shared default so later tests do not inherit this test's charset.
    vcl::DefFontData().Charset = 1;
}

// ---- Colour names --------------------------------------------------------------------------------------

TEST_F(Behaviour, SystemColoursInTheirShortFormGetTheirNames) {
    // The names depend on start-up, as the previous test's shut-down check shows.
    InitializeFormsUnit();
    // The high byte 0x80 or 0xFF with a known system index names the system colour, so 0xFF00000F
    // is also clBtnFace. 0x7F00000F and an 0x80 byte with an index that names no system colour
    // print as hex, while a plain RGB value such as 0x00FF0000 keeps its toolkit name.
    const std::pair<uint32_t, const char*> cases[] = {
        {0x8000000F, "clBtnFace"},  {0xFF00000F, "clBtnFace"}, {0x80000005, "clWindow"},
        {0x00FF0000, "clBlue"},     {0x80FF0000, "$80FF0000"}, {0x7F00000F, "$7F00000F"},
    };
    for (const auto& [colour, name] : cases)
        EXPECT_EQ(vcl::ColorToString(static_cast<vcl::TColor>(colour)), name) << std::hex << colour;
}

// ---- Exceptions at the interface boundary ------------------------------------------------------------------

std::unique_ptr<rtl::Exception> MakeDivisionObject(const rtl::TSystemFault& fault) {
    // Only integer divide by zero gets an object; every other code returns nullptr, so the tests
    // see both the path with a run-time object and the path without one.
    if (fault.ExceptionCode != 0xC0000094)
        return nullptr;
    // EExternal keeps the code and address, which the reports later print.
    return std::make_unique<rtl::EExternal>("Division by zero", fault.ExceptionCode, fault.ExceptionAddress);
}

TEST_F(Behaviour, ExceptionsCrossingAnInterfaceReachTheHostWithTheirReport) {
    InitializeFormsUnit();
    // The details print this address zero-padded to eight hex digits, as "004A1B2C".
    const void* address = reinterpret_cast<const void*>(uintptr_t{0x4A1B2C});
    struct TCase {
        const char* Name;
        std::function<void()> Body;
        std::u16string Message;
        std::vector<std::string> InDetails;
    };
    // Each case gives a body run inside SafeCall, the message the host must receive and fragments
    // its details must hold. A named fault uses ExceptionCodeText, an unnamed code uses the "Error
    // (...)" form, an object from MakeDivisionObject supplies its own class and message, and a
    // thrown int is reported under 0EEDFADE.
    const TCase cases[] = {
        {"access violation", [&] { rtl::RaiseSystemFault(0xC0000005, address); }, u"Access Violation",
         {"Exception code: C0000005", "Exception address: 004A1B2C", "Thread id: "}},
        {"code without a name", [&] { rtl::RaiseSystemFault(0xE0001234, address); }, u"Error (E0001234)",
         {"Exception code: E0001234"}},
        {"the run time makes an object for the code", [&] { rtl::RaiseSystemFault(0xC0000094, address); },
         u"Division by zero", {"Exception class: EExternal", "Exception message: Division by zero"}},
        {"the program's own exception", [] { throw vcl::EInvalidOperation("Cannot focus a disabled window"); },
         u"Cannot focus a disabled window",
         {"Exception class: EInvalidOperation", "Exception message: Cannot focus a disabled window"}},
        {"a thrown value that is no exception object", [] { throw 42; }, u"Error (0EEDFADE)",
         {"Exception code: 0EEDFADE"}},
    };
    // The division case needs this hook; it is removed after the loop so later tests do not get
    // the object.
    rtl::SetExceptObjProc(MakeDivisionObject);
    for (const TCase& c : cases) {
        // Every failure leaves SafeCall as E_UNEXPECTED; the host's message and details are
        // overwritten by each case, so they are checked right after that case's call.
        EXPECT_EQ(rtl::SafeCall(c.Body), rtl::E_UNEXPECTED) << c.Name;
        EXPECT_EQ(Host->Exports().ErrorMessage, c.Message) << c.Name;
        const std::string details = rtl::Utf16ToUtf8(Host->Exports().ErrorDetails);
        for (const std::string& part : c.InDetails)
            EXPECT_NE(details.find(part), std::string::npos) << c.Name << ": " << part << " in\n" << details;
    }
    rtl::SetExceptObjProc(nullptr);
    rtl::TErrorInfo info;
    // Besides reporting to the host, SafeCall also stores error information for the thread, which
    // TakeThreadErrorInfo then returns.
    EXPECT_TRUE(rtl::TakeThreadErrorInfo(info)) << "the boundary still keeps the thread's error information";
}

TEST_F(Behaviour, AfterShutDownTheBoundaryNoLongerReports) {
    InitializeFormsUnit();
    FinalizeFormsUnit();
    // After shut-down the fault is still turned into E_UNEXPECTED, but no SetErrorInfo call
    // reaches the host.
    EXPECT_EQ(rtl::SafeCall([] { rtl::RaiseSystemFault(0xC0000005, nullptr); }), rtl::E_UNEXPECTED);
    EXPECT_TRUE(Calls("ClientAPI", "SetErrorInfo").empty());
}

// ---- Exceptions that reach the message loop -------------------------------------------------------------------

// Class names of error kinds the host treats as internal, as other libraries name them.
class EOleError : public rtl::Exception {
    using rtl::Exception::Exception;
};
// A class derived from one named EOleError counts as internal too, so the check walks the class
// chain by name, not just the most derived class.
class EOleFailure : public EOleError {
    using EOleError::EOleError;
};
class EZrStgException : public rtl::Exception {
    using rtl::Exception::Exception;
};
class EBoardMissing : public rtl::Exception {
    using rtl::Exception::Exception;
};

// Internal kinds are system faults, std::bad_alloc, operating-system, interface, resource, list,
// invalid-operation and thread errors, and classes named EOleError or EZrStgException anywhere in
// the chain. The program's own classes, a plain Exception and conversion errors are not internal.
TEST(InternalExceptions, SystemRunTimeAndNamedKindsAreInternal) {
    struct TCase {
        const char* Name;
        std::function<void()> Raise;
        bool Internal;
    };
    const TCase cases[] = {
        {"system fault", [] { throw rtl::EExternal("Access violation", 0xC0000005, nullptr); }, true},
        {"out of memory", [] { throw std::bad_alloc(); }, true},
        {"operating-system error", [] { throw rtl::EOSError("Access denied", 5); }, true},
        {"interface error", [] { throw rtl::EOleSysError("Catastrophic failure", -2147418113); }, true},
        {"missing resource", [] { throw vcl::EResNotFound("Resource TMAINFORM not found"); }, true},
        {"list index", [] { throw rtl::EListError("List index out of bounds (3)"); }, true},
        {"string list", [] { throw rtl::EStringListError("Duplicates not allowed"); }, true},
        {"toolkit's invalid operation", [] { throw vcl::EInvalidOperation("Cannot focus"); }, true},
        {"run time's invalid operation", [] { throw rtl::EInvalidOperation("Not allowed"); }, true},
        {"thread", [] { throw rtl::EThread("Thread already started"); }, true},
        {"named EOleError", [] { throw EOleError("OLE"); }, true},
        {"derived from a class named EOleError", [] { throw EOleFailure("OLE"); }, true},
        {"named EZrStgException", [] { throw EZrStgException("Storage"); }, true},
        {"the program's own", [] { throw EBoardMissing("Board not found"); }, false},
        {"plain exception", [] { throw rtl::Exception("Port is busy"); }, false},
        {"conversion", [] { throw rtl::EConvertError("'x' is not a valid integer value"); }, false},
    };
    for (const TCase& c : cases) {
        try {
            c.Raise();
            // Reached only when Raise returns normally.
            ADD_FAILURE() << c.Name << " raised nothing";
        } catch (const std::exception& e) {
            // Catching std::exception receives both the run time's exceptions and std::bad_alloc,
            // which requires rtl::Exception to derive from std::exception.
            EXPECT_EQ(IsInternalException(e), c.Internal) << c.Name;
        }
    }
}

TEST_F(Behaviour, AClickHandlersInternalErrorGoesToTheHostAndItsOwnErrorToABox) {
    InitializeFormsUnit();
    // One scripted OK answer serves the single message box that the program's own error raises; a
    // second box would find no answer.
    os::SetMessageBoxProvider(os::ScriptedMessageBoxAnswers({{os::IDOK, false}}));
    auto form = vcl::CreateOwned<vcl::TForm>();
    form->SetBounds(100, 100, 300, 200);
    auto* button = vcl::Create<vcl::TButton>(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 10, 100, 30);
    std::function<void()> failure;
    // The handler calls whatever failure holds at click time, so one button serves every case
    // below.
    button->OnClick = [&](rtl::TObject*) { failure(); };
    form->Show();
    // Pumping until idle makes sure the form and button are shown before the first click.
    os::TTestInput::PumpUntilIdle();

    failure = [] { throw vcl::EInvalidOperation("Cannot make a visible window modal"); };
    User.Click(os::POINT{20, 10}, button->GetWindowHandle());
    EXPECT_EQ(Host->Exports().PresentedErrors, std::vector<std::u16string>{u"Cannot make a visible window modal"});
    const std::vector<std::string> calls = Host->Log().Texts("ClientAPI");
    // rfind at position 0 is a prefix test, so this finds the first logged call whose text starts
    // with SetErrorInfo.
    const auto set = std::find_if(calls.begin(), calls.end(),
                                  [](const std::string& call) { return call.rfind("ClientAPI.SetErrorInfo", 0) == 0; });
    ASSERT_NE(set, calls.end());
    EXPECT_NE(set->find("Exception class: EInvalidOperation"), std::string::npos) << *set;
    // At least the SetErrorInfo entry and two after it must exist before set[1] and set[2] are
    // read.
    ASSERT_GE(calls.end() - set, 3);
    // The order is fixed: the host gets the details, is then asked to handle the error, and then
    // has it cleared.
    EXPECT_EQ(set[1], "ClientAPI.HandleException(0)");
    EXPECT_EQ(set[2], "ClientAPI.ClearErrorInfo()") << "the end of the handling clears the host's error";
    EXPECT_TRUE(os::GetMessageBoxLog().empty());

    // An exception of the program's own kind is not internal, so it goes to a message box and the
    // host's presented list stays at one entry.
    failure = [] { throw EBoardMissing("Board not found"); };
    User.Click(os::POINT{20, 10}, button->GetWindowHandle());
    ASSERT_EQ(os::GetMessageBoxLog().size(), 1u);
    EXPECT_EQ(os::GetMessageBoxLog()[0].Text, "Board not found");
    EXPECT_EQ(Host->Exports().PresentedErrors.size(), 1u) << "the program's own error is not the host's";

    // A fault of the system is internal too, with or without the run time's object for it.
    struct TFaultCase {
        const char* Name;
        uint32_t Code;
        const char* Message;
    };
    // At the message loop an unobjected fault reads "External exception C0000005", unlike the
    // "Access Violation" text reported at the interface boundary.
    const TFaultCase faults[] = {
        {"object made by the run time", 0xC0000094, "Division by zero"},
        {"no object for the code", 0xC0000005, "External exception C0000005"},
    };
    rtl::SetExceptObjProc(MakeDivisionObject);
    for (const TFaultCase& c : faults) {
        // Clearing the log makes the per-case counts of exactly one SetErrorInfo and one
        // HandleException hold.
        Host->Log().Clear();
        // c is captured by reference; this is sound because the click below runs the lambda within
        // the same iteration.
        failure = [&] { rtl::RaiseSystemFault(c.Code, reinterpret_cast<const void*>(uintptr_t{0x4A1B2C})); };
        User.Click(os::POINT{20, 10}, button->GetWindowHandle());
        EXPECT_EQ(Host->Exports().PresentedErrors.back(), rtl::Utf8ToUtf16(c.Message)) << c.Name;
        const std::vector<std::string> described = Calls("ClientAPI", "SetErrorInfo");
        ASSERT_EQ(described.size(), 1u) << c.Name;
        EXPECT_NE(described[0].find("Exception address: 004A1B2C"), std::string::npos) << c.Name << ": " << described[0];
        EXPECT_EQ(Calls("ClientAPI", "HandleException").size(), 1u) << c.Name;
    }
    rtl::SetExceptObjProc(nullptr);
    EXPECT_EQ(os::GetMessageBoxLog().size(), 1u) << "no error box for a fault";
}

TEST_F(Behaviour, TheEndOfTheToolkitsExceptionHandlingClearsTheHostsError) {
    InitializeFormsUnit();
    // A stale error is placed on the host first, so the empty message afterwards shows that it was
    // cleared.
    HostSetErrorInfo(u"stale", u"", nullptr);
    // Replacing OnException with an empty handler shows that the clearing happens at the end of
    // HandleException itself, not in the handler start-up installs.
    vcl::Application().OnException = [](rtl::TObject*, const std::exception&) {};
    try {
        throw rtl::Exception("handled here");
    } catch (...) {
        // Called inside the catch, so there is a current exception for HandleException to process.
        vcl::Application().HandleException(nullptr);
    }
    EXPECT_EQ(Host->Exports().ErrorMessage, u"");
    EXPECT_EQ(Calls("ClientAPI", "ClearErrorInfo").size(), 1u);
}

// ---- The crash report --------------------------------------------------------------------------------------

TEST(CrashReport, TheReportNamesClassMessageAddressAndThread) {
    const rtl::EListError error("List index out of bounds (7)");
    const std::string text = rtl::CrashReportText(error, reinterpret_cast<const void*>(uintptr_t{0x1234}));
    // The prefix test fixes the order of the lines, with 0x1234 padded to 00001234; the thread
    // id's value varies, so only its label is checked.
    EXPECT_EQ(text.rfind("Exception class: EListError\nException message: List index out of bounds (7)\n"
                         "Exception address: 00001234\nThread id: ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("Call stack:"), std::string::npos) << text;
    // The chain runs from the most derived class to std::exception's own name, "exception".
    const std::vector<std::string> chain = rtl::ClassNameChain(typeid(vcl::EInvalidOperation));
    EXPECT_EQ(chain, (std::vector<std::string>{"EInvalidOperation", "Exception", "exception"}));
}

// ---- Link labels ------------------------------------------------------------------------------------------

TEST_F(Behaviour, LinkLabelsOpenTheirAddressesThroughTheReferenceOpeners) {
    std::vector<std::string> opened;
    // The opener records each target and reports success; both navigate hooks are expected to
    // reach it.
    SetShellOpener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    InitializeFormsUnit();
    XPNavigateHook()("http://example.test/boards");
    XPNavigateInNewWindowHook()("https://example.test/firmware");
    // Resetting the opener stops later tests from writing into this test's vector.
    SetShellOpener({});
    // Both the plain hook and the new-window hook pass the address through unchanged, in call
    // order.
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.test/boards", "https://example.test/firmware"}));
}

} // namespace
} // namespace gorvik
