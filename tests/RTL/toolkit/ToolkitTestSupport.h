// What the tests of the toolkit-wide behaviour share: a fresh operating-system context with a
// screen on the test clock and the built-in test font, the host stand-in as the plug-in's host
// with a translation manager of the test's own, and the base-forms unit shut down and the toolkit
// ended after each test.
#pragma once

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/Rt_forms_Behaviour.h"
#include "common/FrameworkTestSupport.h"
#include "RTL/RT_ClientAPI.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "os/MessageBox.h"
#include "os/Screen.h"
#include "os/SystemInfo.h"
#include "os/TestInput.h"
#include "os/Windowing.h"
#include "os/text/Text.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace toolkittest {

// The host's translation manager: a table of (context, key) -> text, every call recorded.
class TTestTranslationManager : public rtl::Implements<rtl::TInterfacedObject, gorvik::ITranslationManager> {
public:
    std::map<std::pair<std::u16string, std::u16string>, std::u16string> Table;
    std::vector<std::u16string> FormContexts;
    std::vector<std::pair<std::u16string, std::u16string>> Asked;
    bool Active = true;

    rtl::HRESULT Translate(const std::u16string& context, const std::u16string& key, std::u16string& text,
                           rtl::BOOL32& found) override {
        Asked.emplace_back(context, key);
        const auto it = Table.find({context, key});
        found = it != Table.end() ? rtl::kTrue32 : rtl::kFalse32;
        text = it != Table.end() ? it->second : std::u16string();
        return rtl::S_OK;
    }
    rtl::HRESULT SetFormContext(const std::u16string& name) override {
        FormContexts.push_back(name);
        return rtl::S_OK;
    }
    rtl::HRESULT IsActive(rtl::BOOL32& active) override {
        active = Active ? rtl::kTrue32 : rtl::kFalse32;
        return rtl::S_OK;
    }
};

class ToolkitTest : public frameworktest::FrameworkTest {
protected:
    ToolkitTest() {
        // The host's flat functions are this program's own exports.
        host::KeepHostExports();
        gorvik::BindClientAPI();
        Context().UseTestClock(1000, 0);
        Context().SetGuiThread();
        os::text::TTestFontSettings font;
        font.ForAllFaces = true;
        os::text::SetTestFontSettings(font);
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        Host = std::make_unique<host::THost>(settings);
        gorvik::SetClient(Host->Client());
        Translations = rtl::MakeCounted<TTestTranslationManager>();
    }
    ~ToolkitTest() override {
        gorvik::FinalizeFormsUnit();
        vcl::DestroyToolkitGlobals();
        os::text::ResetTextContext();
        gorvik::SetClient(nullptr);
        Host.reset();
    }

    // The host offers the test's translation manager.
    void OfferTranslations() { Host->Preferences().TranslationManager = Translations; }

    // The operating system's version, as the system facts tell it.
    void SetSystemVersion(os::DWORD major, os::LCID locale = 0x0409) {
        os::TSystemFacts facts = Context().GetFacts();
        facts.MajorVersion = major;
        facts.MinorVersion = major >= 6 ? 1 : 1;
        facts.LocaleId = locale;
        Context().SetFacts(facts);
    }

    // Two monitors side by side: the primary one and a second one to its right with another size.
    static void UseTwoMonitors() {
        os::screen::SetMonitors({{os::RECT{0, 0, 1024, 768}, os::RECT{0, 0, 1024, 728}},
                                 {os::RECT{1024, 0, 2304, 1024}, os::RECT{1024, 0, 2304, 984}}});
    }
    static constexpr os::RECT kSecondMonitor{1024, 0, 2304, 1024};

    // Where a window of that size lies centred on the rectangle.
    static os::POINT CentredOn(const os::RECT& area, int width, int height) {
        return os::POINT{(area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2};
    }
    // A visible top-level window of its own class at the bounds.
    static os::HWND MakeWindow(const os::RECT& bounds) {
        os::WNDCLASS existing;
        if (!os::GetClassInfo(nullptr, "TToolkitTestWindow", &existing)) {
            os::WNDCLASS windowClass;
            windowClass.lpfnWndProc = os::DefWindowProc;
            windowClass.lpszClassName = "TToolkitTestWindow";
            os::RegisterClass(&windowClass);
        }
        return os::CreateWindowEx(0, "TToolkitTestWindow", "", os::WS_POPUP | os::WS_VISIBLE, bounds.left,
                                  bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr,
                                  nullptr, nullptr);
    }
    static os::RECT WindowRect(os::HWND window) {
        os::RECT rect;
        os::GetWindowRect(window, &rect);
        return rect;
    }

    // The host's recorded calls of the service.
    std::vector<std::string> Calls(std::string_view service, std::string_view operation = {}) const {
        return Host->Log().Texts(service, operation);
    }

    std::unique_ptr<host::THost> Host;
    rtl::ComPtr<TTestTranslationManager> Translations;
    os::TTestInput User;
};

} // namespace toolkittest
