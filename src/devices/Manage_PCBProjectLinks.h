// The PCB project link: one PCB project of the host's workspace with the FPGA components of its
// compiled structure file, each offered as a schematic component link (designator, library
// reference, sheet, description, sub-project; cross-probing to the sheet and re-pointing the
// component's sub-project). Components are made anew on every reload.
//
// Beside them, the host's embedded-software tools for the command executor.
#pragma once

#include "devices/Manage_Interfaces.h"
#include "devices/RTL/Rt_NexusWorkspace.h"
#include "rtl/Interfaces.h"

#include <memory>
#include <string>
#include <vector>

namespace gorvik {

// One schematic part (sub-part) of a component: its unique id and the sheet that holds it.
struct TPartRecord {
    std::string UniqueId;
    std::string DocumentPath;
};

class TSchComponentLink : public rtl::Implements<rtl::TInterfacedObject, ISchComponentLink_Internal> {
public:
    static rtl::ComPtr<TSchComponentLink> Create();

    // ---- ISchComponentLink
    rtl::HRESULT GetDesignator(std::u16string& designator) override;
    rtl::HRESULT GetLibraryReference(std::u16string& reference) override;
    rtl::HRESULT GetDocumentPath(std::u16string& path) override;
    rtl::HRESULT GetSubProjectPath(std::u16string& path) override;
    rtl::HRESULT GetDescription(std::u16string& description) override;
    rtl::HRESULT GetProjectPath(std::u16string& path) override;
    rtl::HRESULT GetSubProjectLink(IProjectLink** link) override;
    rtl::HRESULT CrossProbe() override;
    rtl::HRESULT SetSubProjectPath(const std::u16string& path) override;

    // ---- ISchComponentLink_Internal
    void LoadFromParameters(const char* parameters) override;

    std::string Designator;
    std::string LibraryReference;
    std::string DocumentPath;
    std::string ProjectPath;
    std::string SubProjectPath;
    std::string Description;
    std::vector<std::unique_ptr<TPartRecord>> Parts;

protected:
    TSchComponentLink() = default;

private:
    // A relative path expanded against the PCB project file; others unchanged.
    std::string ExpandAgainstProject(const std::string& path) const;
    // Gives the relative sub-project path to the part's components on its sheet; false when the
    // sheet cannot be opened or the schematic server does not know it (the whole operation stops).
    bool RepointPart(const TPartRecord& part, const std::string& relative, bool& changed);
};

class TPCBProjectLink : public rtl::Implements<rtl::TInterfacedObject, IPCBProjectLink_Internal> {
public:
    static rtl::ComPtr<TPCBProjectLink> Create(std::string projectPath);

    // ---- IPCBProjectLink
    rtl::HRESULT GetProject(IProject** project) override;
    rtl::HRESULT GetProjectPath(std::u16string& path) override;
    rtl::HRESULT GetProjectKind(std::u16string& kind) override;
    rtl::HRESULT GetComponentCount(int32_t& count) override;
    rtl::HRESULT GetComponent(int32_t index, ISchComponentLink** component) override;
    rtl::HRESULT UsesProjectLink(IProjectLink* link, rtl::BOOL32& uses) override;
    rtl::HRESULT ShowOptions() override;

    // ---- IPCBProjectLink_Internal
    void SetProjectPath(const std::u16string& path) override;
    void ReloadComponents() override;

    std::vector<rtl::ComPtr<ISchComponentLink>> Components;
    std::string ProjectPath;

protected:
    explicit TPCBProjectLink(std::string projectPath) : ProjectPath(std::move(projectPath)) {}
};

// A new PCB project link without components; they are read on the first reload.
rtl::ComPtr<IPCBProjectLink> CreatePCBProjectLink(const std::string& projectPath);

// The embedded-software server's tools: the running server "KribOstremal" asked through its tools
// entry; nil without host, server or entry.
void GetEmbeddedToolsInterface(rtl::ComPtr<rtl::IInterface>& tools);

} // namespace gorvik
