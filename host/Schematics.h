// The host's schematic editor server "SCH": it opens schematic sheets (".SchDoc") as its documents,
// lets a plug-in walk a sheet's objects and re-point a component's sub-project, and answers the
// cross-probe process. Every call goes into the host's call log under "SCH".
//
// A sheet file holds one object per line as a parameter text ("Record=Component|UniqueId=A1|
// Designator=U1|SubProjectPath=../Soft/Soft.PrjEmb"); empty lines are skipped. A line without
// "Record", or with a record the editor does not know, makes the sheet fail to load.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "contracts/RTL/RT_Workspace.h"
#include "host/DocumentServer.h"
#include "host/Documents.h"
#include "host/HostLink.h"
#include "rtl/Interfaces.h"

#include <string>
#include <utility>
#include <vector>

namespace host {

inline constexpr const char* kSchematicServerName = "SCH";
// The object kind of components: the bit the iterator's filter holds for them.
inline constexpr int32_t kSchematicComponentKind = 24;

// One object of a sheet: its kind and its parameters in file order.
struct THostSheetObject {
    int32_t Kind = 0;
    std::vector<std::pair<std::string, std::string>> Parameters;

    // The value of the parameter (name ignoring case); empty when missing.
    std::string Value(std::string_view name) const;
    // Replaces the value, or appends the parameter when missing.
    void SetValue(std::string_view name, const std::string& value);
};

class THostSheetIterator;

// An open sheet: a host document that also answers the schematic interface.
class THostSheet : public rtl::Implements<THostDocument, gorvik::ISchematicDocument> {
protected:
    THostSheet(THostLink link, std::string fileName);

public:
    ~THostSheet() override;

    // Reads the sheet file; 0 (with the reason in the call log) when it cannot be read or parsed.
    rtl::HRESULT LoadDocument(int32_t& result) override;
    // Writes the objects back in the file's form.
    rtl::HRESULT WriteDocument(int32_t saveOption, int32_t& result) override;
    rtl::HRESULT SetModified(rtl::BOOL32 modified) override;

    rtl::HRESULT CreateIterator(gorvik::ISchematicIterator** iterator) override;
    // Fails for an iterator this sheet did not make or already took back.
    rtl::HRESULT DestroyIterator(gorvik::ISchematicIterator* iterator) override;

    std::vector<THostSheetObject>& Objects() { return FObjects; }
    // The first component of that unique id (ignoring case); nullptr when none.
    const THostSheetObject* FindComponent(std::string_view uniqueId) const;
    // Iterators made and not yet taken back.
    size_t LiveIteratorCount() const { return FIterators.size(); }
    THostLink& Link() { return FSheetLink; }

private:
    THostLink FSheetLink;
    std::vector<THostSheetObject> FObjects;
    std::vector<rtl::ComPtr<THostSheetIterator>> FIterators;
};

// The server module "SCH". Sheets are made by the host's document table (the kind "SCH").
class THostSchematicServer
    : public THostDocumentServer<THostSheet, gorvik::ISchematicServer, gorvik::ICommandLauncher> {
public:
    explicit THostSchematicServer(THostLink link);

    // ---- ISchematicServer: the open sheet of the path (ignoring case); nil when not open.
    rtl::HRESULT GetSchematicDocument(const std::u16string& path, gorvik::ISchematicDocument** document) override;

    // ---- ICommandLauncher: "CrossProbeNotify" ("Id=<designator>|Kind=Part"); other commands fail.
    rtl::HRESULT RunCommand(const char* commandName, const char* parameters, int32_t unused,
                            gorvik::IServerView* view) override;
    rtl::HRESULT GetCommandState(const char* commandName, char* parameters, int32_t parametersSize,
                                 gorvik::IServerView* view, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                 rtl::BOOL32& flag3, char* caption, int32_t captionSize, uint8_t& flag5) override;

    // ---- IServerModule: the server is its own command launcher.
    rtl::HRESULT GetCommandLauncher(gorvik::ICommandLauncher** launcher) override;

protected:
    // Only sheets (kind "SCH"); another kind raises naming it.
    rtl::ComPtr<THostSheet> MakeDocument(const std::string& kind, const std::string& fileName) override;
};

} // namespace host
