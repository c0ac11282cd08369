// The project link: one FPGA or embedded project of the host's workspace, known by the full path of
// its project file, with the design cores its last compile left in the compiled structure file
// ("<project file>Structure"). A core that the next compile describes the same way stays the same
// object, so device links and views that hold it keep working across compiles.
//
// The IProjectLink operations return status codes and never let an exception out; the
// IProjectLink_Internal ones let it pass.
#pragma once

#include "devices/Manage_Interfaces.h"
#include "devices/RTL/Rt_AdvancedInterfaceList.h"
#include "devices/RTL/Rt_NexusWorkspace.h"
#include "rtl/Interfaces.h"

#include <memory>
#include <string>
#include <vector>

namespace gorvik {

// The compiled structure file of a project file: its full path with "Structure" appended.
std::string StructureFileName(const std::string& projectPath);
// The design cores of a compiled structure file (from the design tools' output, so any text), in
// file order: each line whose "Record" is "NEXUS_CORE" (letter case ignored), with its
// "ProjectPath" set to projectPath, made into a core; lines that make no core are skipped. Time
// and memory are linear in the file's size, however many parts a line has. A missing file gives
// no cores; a file that cannot be read raises.
std::vector<rtl::ComPtr<INexusCore>> ReadStructureFileCores(const std::string& fileName, const std::string& projectPath);
// The host project open at the path; nil without workspace or when it is not open.
rtl::ComPtr<IProject> FindOpenProject(const std::string& projectPath);
// Makes the open project the focused one and opens the host's options of the focused project.
void ShowProjectOptions(const std::string& projectPath);

class TProjectLink : public rtl::Implements<rtl::TInterfacedObject, IProjectLink_Internal> {
public:
    static rtl::ComPtr<TProjectLink> Create(std::string projectPath);

    // ---- IProjectLink
    rtl::HRESULT GetProject(IProject** project) override;
    rtl::HRESULT GetFPGAProject(IFPGAProject** project) override;
    rtl::HRESULT GetEmbeddedProject(IEmbeddedProject** project) override;
    rtl::HRESULT GetProjectPath(std::u16string& path) override;
    rtl::HRESULT GetProjectKind(std::u16string& kind) override;
    rtl::HRESULT UsesEmbeddedProject(const std::u16string& path, rtl::BOOL32& uses) override;
    rtl::HRESULT ShowOptions() override;
    rtl::HRESULT FindCore(const std::u16string& designator, INexusCore** core) override;
    rtl::HRESULT GetCoreCount(int32_t& count) override;
    rtl::HRESULT GetProcessorCount(int32_t& count) override;
    rtl::HRESULT GetCore(int32_t index, INexusCore** core) override;
    rtl::HRESULT GetProcessor(int32_t index, INexusCore** core) override;

    // ---- IProjectLink_Internal
    void SetProjectPath(const std::u16string& path) override;
    bool ReloadCores() override;

    std::string ProjectPath;
    std::unique_ptr<TAdvancedInterfaceList> Cores;
    std::unique_ptr<TAdvancedInterfaceList> Processors;
    std::unique_ptr<TAdvancedInterfaceList> RetiredCores;

protected:
    explicit TProjectLink(std::string projectPath);

private:
    // The retired core that is the same as the new one, taken out of the retired list; nil when none.
    rtl::ComPtr<INexusCore> TakeRetiredTwin(INexusCore* core);
    // An empty processor list, kept in ascending JTAG index.
    static std::unique_ptr<TAdvancedInterfaceList> NewProcessorList();
    static void FillProcessors(TAdvancedInterfaceList& cores, TAdvancedInterfaceList& processors);
};

// A new project link without cores; they are read on the first reload.
rtl::ComPtr<IProjectLink> CreateProjectLink(const std::string& projectPath);

} // namespace gorvik
