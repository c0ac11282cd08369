// What the tests of the device panels and the configuration combo share: devices, cores, chain
// devices, project links and device links of the three kinds that answer from public fields, and
// the panels' fixture with one port row at a time on its form.
#pragma once

#include "PanelsTestFixture.h"

#include "RTL/RT_ClientServerInterface.h"
#include "common/DeviceDoubles.h"
#include "common/FailingDeviceModel.h"

#include "RTL/COMPONENTS/XP/XPSmoothText.h"
#include "RTL/RT_ClientAPI.h"
#include "contracts/RTL/RT_Workspace.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "devices/Manage_Interfaces.h"
#include "host/GUIManager.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/gdi/Gdi.h"
#include "os/text/Text.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"
#include "vcl/Forms.h"
#include "views/Manage_Panels.h"

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace panelstest {

using devicestest::Answer;
using devicestest::Utf8;
using devicestest::Wide;
using rtl::BOOL32;
using rtl::ComPtr;
using rtl::HRESULT;

// ---- Devices ---------------------------------------------------------------------------------------------

class TPanelProcessorInfo : public rtl::Implements<rtl::TInterfacedObject, gorvik::IProcessorPartInfo> {
public:
    static ComPtr<TPanelProcessorInfo> Create(std::string name) {
        ComPtr<TPanelProcessorInfo> info(rtl::MakeCounted<TPanelProcessorInfo>());
        info->Name = std::move(name);
        return info;
    }
    HRESULT GetProcessorName(std::u16string& name) override { return Answer(name, Name); }
    std::string Name;

protected:
    TPanelProcessorInfo() = default;
};

// A device of the library: its name, family, image and processor part; the rest is not used.
class TPanelDevice : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingNexusDevice> {
public:
    static ComPtr<TPanelDevice> Create(std::string name) {
        ComPtr<TPanelDevice> device(rtl::MakeCounted<TPanelDevice>());
        device->Name = std::move(name);
        device->Actions = {"ShowViewer"};
        return device;
    }
    ~TPanelDevice() override {
        if (Image)
            os::DeleteObject(Image);
    }

    // A 24-bit image of that size, its top-left pixel `corner` and the rest `fill`, owned by the device.
    void MakeImage(int width, int height, vcl::TColor corner, vcl::TColor fill) {
        vcl::TBitmap bitmap;
        bitmap.SetPixelFormat(vcl::TPixelFormat::pf24bit);
        bitmap.SetSize(width, height);
        bitmap.GetCanvas()->GetBrush()->SetColor(fill);
        bitmap.GetCanvas()->FillRect(vcl::Rect(0, 0, width, height));
        bitmap.GetCanvas()->SetPixel(0, 0, corner);
        Image = bitmap.ReleaseHandle();
    }

    HRESULT GetJTagId(uint32_t& id) override { return Answer(id, JTagId); }
    HRESULT GetDeviceFamily(std::u16string& family) override { return Answer(family, Family); }
    HRESULT GetName(std::u16string& name) override { return Answer(name, Name); }
    HRESULT GetDisplayName(std::u16string& name) override { return Answer(name, Name); }
    HRESULT HasProperty(const std::u16string& name, BOOL32& has) override {
        return Answer(has, rtl::ToBool32(Actions.count(Utf8(name)) > 0));
    }
    HRESULT GetParameterValue(const std::u16string&, std::u16string& value) override {
        value.clear();
        return rtl::S_OK;
    }
    HRESULT GetPartInfo(rtl::IInterface** partInfo) override {
        if (ProcessorName.empty()) {
            *partInfo = nullptr;
            return rtl::S_OK;
        }
        return Answer(partInfo, TPanelProcessorInfo::Create(ProcessorName));
    }
    HRESULT GetImage(os::HBITMAP& image) override {
        image = Image;
        return rtl::S_OK;
    }
    HRESULT GetStatusText(std::u16string& text) override { return Answer(text, StatusText); }
    HRESULT GetFirmwareVersion(int32_t& version) override { return Answer(version, UserCode); }
    HRESULT GetChain(gorvik::IJTagChannel** chain) override { return Answer(chain, nullptr); }
    HRESULT GetProgrammingState(int32_t& state) override { return Answer(state, ProgrammingState); }
    HRESULT GetBuildFlow(gorvik::IProcessFlow** flow) override { return Answer(flow, nullptr); }
    HRESULT GetDownloadFlow(gorvik::IProcessFlow** flow) override { return Answer(flow, nullptr); }

    std::string Name;
    std::string Family = "FPGA";
    std::string ProcessorName; // empty: no processor part
    std::string StatusText;
    std::set<std::string> Actions;
    uint32_t JTagId = 0x0141436B;
    int32_t UserCode = -1;
    int32_t ProgrammingState = 2;
    os::HBITMAP Image = nullptr; // owned

protected:
    TPanelDevice() = default;
};

// The chain devices and cores of the panels' tests are the shared ones.
using TPanelChainDevice = devicestest::TChainDeviceDouble;
using TPanelCore = devicestest::TCoreDouble;

// ---- Projects --------------------------------------------------------------------------------------------

using TPanelProject = devicestest::TProjectDouble;

// A project link of the workspace: its path and, while the project is open, the project.
class TPanelProjectLink : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingProjectLink> {
public:
    static ComPtr<TPanelProjectLink> Create(std::string path, ComPtr<TPanelProject> project = nullptr) {
        ComPtr<TPanelProjectLink> link(rtl::MakeCounted<TPanelProjectLink>());
        link->Path = std::move(path);
        link->Project = std::move(project);
        return link;
    }
    HRESULT GetProject(gorvik::IProject** project) override { return Answer(project, Project); }
    HRESULT GetFPGAProject(gorvik::IFPGAProject** project) override { return Answer(project, nullptr); }
    HRESULT GetEmbeddedProject(gorvik::IEmbeddedProject** project) override {
        return Answer(project, nullptr);
    }
    HRESULT GetProjectPath(std::u16string& path) override { return Answer(path, Path); }

    std::string Path;
    ComPtr<TPanelProject> Project;

protected:
    TPanelProjectLink() = default;
};

// ---- Device links ----------------------------------------------------------------------------------------

// The links of the panels' tests carry a device of their own (its image and processor part) and
// sit at chain index 0 of their port; a hard link finds its project matching and its vendor tool
// usable.
template <class Link> ComPtr<Link> MadePanelLink(ComPtr<Link> link, std::string deviceName) {
    link->DeviceName = deviceName;
    link->Device = TPanelDevice::Create(std::move(deviceName));
    link->ChainIndex = 0;
    return link;
}

class TPanelBoardLink : public devicestest::TBoardLinkDoubleOf<TPanelDevice, TPanelCore> {
public:
    static ComPtr<TPanelBoardLink> Create(std::string deviceName) {
        return MadePanelLink(rtl::MakeCounted<TPanelBoardLink>(), std::move(deviceName));
    }

protected:
    TPanelBoardLink() = default;
};

class TPanelHardLink : public devicestest::THardLinkDoubleOf<TPanelDevice, TPanelCore> {
public:
    static ComPtr<TPanelHardLink> Create(std::string deviceName) {
        ComPtr<TPanelHardLink> link =
            MadePanelLink(rtl::MakeCounted<TPanelHardLink>(), std::move(deviceName));
        link->MatchingProject = true;
        link->VendorToolInstalled = true;
        link->VendorToolUsable = true;
        return link;
    }

protected:
    TPanelHardLink() = default;
};

class TPanelSoftLink : public devicestest::TSoftLinkDoubleOf<TPanelDevice, TPanelCore> {
public:
    static ComPtr<TPanelSoftLink> Create(std::string deviceName, ComPtr<TPanelCore> core) {
        ComPtr<TPanelSoftLink> link =
            MadePanelLink(rtl::MakeCounted<TPanelSoftLink>(), std::move(deviceName));
        link->Core = std::move(core);
        return link;
    }

protected:
    TPanelSoftLink() = default;
};

// ---- Fixture ---------------------------------------------------------------------------------------------

// The panels' fixture with one port row at a time, made by MakeRow.
class DevicePanelsTestBase : public viewstest::PanelsTest {
protected:
    // A port of that kind and its row on the form.
    gorvik::TNexusPortPanel* MakeRow(uint8_t kind = gorvik::kPortKindLive) {
        Port = MakePort("USB1", kind);
        Row = NewRow(Port.get());
        Row->SetBounds(0, 0, 1200, gorvik::kPortRowHeight);
        return Row;
    }

    // A panel of that kind for the link, made on the row as the row makes them.
    template <class Panel> Panel* MakePanel(gorvik::IDeviceLink* link, int width) {
        auto* panel = new Panel(Row, link);
        panel->SetParent(Row);
        panel->SetBounds(40, 0, width, 230);
        panel->SetVisible(true);
        return panel;
    }

    template <class Link> ComPtr<Link> OnPort(ComPtr<Link> link) {
        link->Port = Port;
        return link;
    }

    ComPtr<devicestest::TPortDouble> Port;
    gorvik::TNexusPortPanel* Row = nullptr;
};

} // namespace panelstest
