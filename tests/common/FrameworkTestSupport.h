// What the tests of the product folders, dialogs, options, host status and workspace access
// share: a fresh operating-system context over a temporary folder with an installation of its own,
// the units reset around each test, and recording host objects.
#pragma once

#include "common/OsTestSettings.h"
#include "common/TempFolder.h"

#include "RTL/RT_OptionsManager.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "common/HostFakes.h"
#include "RTL/RT_ClientServerInterface.h"
#include "os/Files.h"
#include "os/OsContext.h"
#include "os/Registry.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"
#include "vcl/ImgList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace frameworktest {

using testsupport::TTempFolder;

// The framework's tests find the folders of all users made.
inline os::TOsSettings SettingsIn(const std::string& root) {
    return testsupport::SettingsIn(root, true);
}

// A pixel of an image of the shared list as drawn: 0xFFRRGGBB, or 0 where the list leaves the
// ground showing (the image is transparent there).
inline uint32_t SharedImagePixel(int index, int x, int y) {
    constexpr vcl::TColor kGround = 0x030201;
    vcl::TImageList& list = gorvik::GetMainImageList();
    vcl::TBitmap canvas;
    canvas.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    canvas.SetSize(list.GetWidth(), list.GetHeight());
    canvas.GetCanvas()->GetBrush()->SetColor(kGround);
    canvas.GetCanvas()->FillRect(vcl::Rect(0, 0, list.GetWidth(), list.GetHeight()));
    list.Draw(canvas.GetCanvas(), 0, 0, index);
    const vcl::TColor c = canvas.GetCanvas()->GetPixel(x, y);
    if (c == kGround)
        return 0;
    return 0xFF000000u | (uint32_t(c & 0xFF) << 16) | (uint32_t(c) & 0xFF00) | ((uint32_t(c) >> 16) & 0xFF);
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Creates the key (and the keys of its path) below the root.
inline void CreateRegistryKey(os::HKEY root, const std::string& path) {
    os::HKEY key = nullptr;
    ASSERT_EQ(os::RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, os::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              os::ERROR_SUCCESS);
    os::RegCloseKey(key);
}

// Stores a text value (empty name: the key's default value), creating the key.
inline void SetRegistryText(os::HKEY root, const std::string& path, const std::string& name,
                            const std::string& value) {
    os::HKEY key = nullptr;
    ASSERT_EQ(os::RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, os::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              os::ERROR_SUCCESS);
    EXPECT_EQ(os::RegSetValueEx(key, name.empty() ? nullptr : name.c_str(), 0, os::REG_SZ,
                                reinterpret_cast<const os::BYTE*>(value.c_str()),
                                static_cast<os::DWORD>(value.size() + 1)),
              os::ERROR_SUCCESS);
    os::RegCloseKey(key);
}

inline void Put(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A bitmap file of the rows (0xRRGGBB, top row first) with 24 bits per pixel, or with 8 bits and
// a palette of the colours used; stored bottom-up unless asked otherwise.
inline std::string BitmapFile(const std::vector<std::vector<uint32_t>>& rows, int bits, bool topDown = false) {
    const int32_t height = static_cast<int32_t>(rows.size());
    const int32_t width = static_cast<int32_t>(rows[0].size());
    std::vector<uint32_t> palette;
    if (bits == 8)
        for (const auto& row : rows)
            for (uint32_t colour : row)
                if (std::find(palette.begin(), palette.end(), colour) == palette.end())
                    palette.push_back(colour);
    const uint32_t stride = ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4;
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size()) * 4;
    std::string bytes = "BM";
    Put(bytes, offset + stride * height, 4);
    Put(bytes, 0, 4);
    Put(bytes, offset, 4);
    Put(bytes, 40, 4);
    Put(bytes, static_cast<uint32_t>(width), 4);
    Put(bytes, static_cast<uint32_t>(topDown ? -height : height), 4);
    Put(bytes, 1, 2);
    Put(bytes, static_cast<uint32_t>(bits), 2);
    Put(bytes, 0, 4);
    Put(bytes, stride * height, 4);
    Put(bytes, 0, 4);
    Put(bytes, 0, 4);
    Put(bytes, static_cast<uint32_t>(palette.size()), 4);
    Put(bytes, 0, 4);
    for (uint32_t colour : palette)
        Put(bytes, colour, 4);
    for (int32_t i = 0; i < height; ++i) {
        const auto& row = rows[static_cast<size_t>(topDown ? i : height - 1 - i)];
        std::string line;
        for (uint32_t colour : row) {
            if (bits == 8)
                Put(line, static_cast<uint32_t>(std::find(palette.begin(), palette.end(), colour) - palette.begin()), 1);
            else
                Put(line, colour, 3);
        }
        line.resize(stride, '\0');
        bytes += line;
    }
    return bytes;
}

// A 16 x 16 picture: a cross of the colour on a background of the mask colour.
inline std::vector<std::vector<uint32_t>> Cross(uint32_t colour, uint32_t background) {
    std::vector<std::vector<uint32_t>> rows(16, std::vector<uint32_t>(16, background));
    for (int i = 0; i < 16; ++i)
        rows[8][i] = rows[i][8] = colour;
    return rows;
}

// Each test runs in its own context with its own installation folder "<temp>/Install Root/", and
// finds the plug-in's units as freshly started.
class FrameworkTest : public ::testing::Test {
protected:
    FrameworkTest()
        : FContext(std::make_unique<os::TScopedOsContext>(SettingsIn(Temp.Path()))),
          InstallFolder(Temp / "Install Root/") {
        std::filesystem::create_directories(InstallFolder + "System");
        gorvik::SetInstallFolderOverride(InstallFolder);
        gorvik::InitializeProductFoldersUnit();
        gorvik::FinalizeWorkspaceAccessUnit();
    }
    ~FrameworkTest() override {
        gorvik::SetClient(nullptr);
        gorvik::FinalizeWorkspaceAccessUnit();
        gorvik::FinalizeOptionsManagerUnit();
        gorvik::FinalizeProductFoldersUnit();
    }

    os::TOsContext& Context() { return FContext->Context(); }

    TTempFolder Temp;

private:
    std::unique_ptr<os::TScopedOsContext> FContext;

protected:
    std::string InstallFolder;
};

// The host's frame as far as the status bar goes: every status call recorded.
class TRecordingGUIManager : public rtl::Implements<rtl::TInterfacedObject, gorvik::IGUIManager> {
public:
    struct TStatus {
        int32_t Code;
        std::u16string Text;
        bool operator==(const TStatus&) const = default;
        friend void PrintTo(const TStatus& status, std::ostream* out) {
            *out << "{" << status.Code << ", \"" << rtl::Utf16ToUtf8(status.Text) << "\"}";
        }
    };
    std::vector<TStatus> Calls;

    rtl::HRESULT SetStatus(int32_t code, const std::u16string& text) override {
        Calls.push_back({code, text});
        return rtl::S_OK;
    }
    rtl::HRESULT SetPanelVisible(const std::u16string&, rtl::BOOL32) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT IsPanelVisible(const std::u16string&, rtl::BOOL32&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT IsPanelSizable(const std::u16string&, rtl::BOOL32&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT SetPanelSize(const std::u16string&, int32_t, int32_t) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT ShowContextMenu(const std::u16string&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT FindShortcut(uint16_t, rtl::BOOL32, rtl::BOOL32, rtl::BOOL32, rtl::BOOL32&) override {
        return rtl::E_NOTIMPL;
    }
    rtl::HRESULT RunFoundShortcut() override { return rtl::E_NOTIMPL; }
    rtl::HRESULT ProcessKey(uint16_t) override { return rtl::E_NOTIMPL; }
};

// A view the host may call current; the plug-in only passes it on.
class TPassiveView : public rtl::Implements<rtl::TInterfacedObject, gorvik::IServerView> {
public:
    rtl::HRESULT SetHolder(gorvik::IExternalFormHolder*) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT ShowInParent() override { return rtl::E_NOTIMPL; }
    rtl::HRESULT ReleaseWindow() override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetBounds(int32_t&, int32_t&, int32_t&, int32_t&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetCaption(std::u16string&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetHandle(os::HWND&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT HideForm() override { return rtl::E_NOTIMPL; }
    rtl::HRESULT SetBounds(int32_t, int32_t, int32_t, int32_t) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT FocusForm() override { return rtl::E_NOTIMPL; }
    rtl::HRESULT ShowForm() override { return rtl::E_NOTIMPL; }
    rtl::HRESULT FocusActiveControl() override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetViewKindCode(int32_t&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetViewName(std::u16string&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetViewParameters(std::u16string&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT SetViewParameters(const std::u16string&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT ReceiveNotification(rtl::IInterface*) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetViewParametersEx(int32_t, std::u16string&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT SetViewParametersEx(const std::u16string&) override { return rtl::E_NOTIMPL; }
};

// A host client with the services the units under test ask for; each part is set by the test.
class TTestClient : public rtl::Implements<gorvik::hostfakes::TFakeClient, gorvik::IProcessLauncher> {
public:
    struct TProcessCall {
        std::string Name;
        std::string Parameters; // the buffer's text when the call came
        const char* Buffer;
        int32_t BufferSize;
        gorvik::IServerView* View;
    };

    rtl::ComPtr<gorvik::IGUIManager> GUIManager;
    rtl::ComPtr<gorvik::IServerView> CurrentView;
    os::HWND MainWindow = nullptr;
    std::map<std::u16string, rtl::ComPtr<gorvik::IServerDocument>> Documents;
    std::vector<std::u16string> DocumentRequests;
    std::map<std::u16string, std::u16string> KindImages;
    std::vector<TProcessCall> Processes;
    std::string ProcessAnswer;          // written into the caller's buffer when not empty
    rtl::HRESULT ProcessStatus = rtl::S_OK;

    rtl::HRESULT GetGUIManager(gorvik::IGUIManager** manager) override {
        *manager = rtl::ComPtr<gorvik::IGUIManager>(GUIManager).detach();
        return rtl::S_OK;
    }
    rtl::HRESULT GetCurrentView(gorvik::IServerView** view) override {
        *view = rtl::ComPtr<gorvik::IServerView>(CurrentView).detach();
        return rtl::S_OK;
    }
    rtl::HRESULT GetMainWindowHandle(os::HWND& handle) override {
        handle = MainWindow;
        return rtl::S_OK;
    }
    rtl::HRESULT GetDocumentByPath(const std::u16string& path, gorvik::IServerDocument** document) override {
        DocumentRequests.push_back(path);
        *document = nullptr;
        if (auto found = Documents.find(path); found != Documents.end())
            *document = rtl::ComPtr<gorvik::IServerDocument>(found->second).detach();
        return rtl::S_OK;
    }
    rtl::HRESULT GetDocumentKindImageName(const std::u16string& kind, int32_t imageKind,
                                          std::u16string& imageName) override {
        imageName.clear();
        if (imageKind != 1)
            return rtl::E_UNEXPECTED;
        if (auto found = KindImages.find(kind); found != KindImages.end())
            imageName = found->second;
        return rtl::S_OK;
    }
    rtl::HRESULT RunProcess(const char* processName, char* parameters, int32_t parametersSize,
                            gorvik::IServerView* view) override {
        Processes.push_back({processName, parameters, parameters, parametersSize, view});
        if (!ProcessAnswer.empty() && parametersSize > 0) {
            const size_t size = std::min(ProcessAnswer.size(), static_cast<size_t>(parametersSize - 1));
            ProcessAnswer.copy(parameters, size);
            parameters[size] = '\0';
        }
        return ProcessStatus;
    }
};

} // namespace frameworktest
