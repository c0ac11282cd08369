// The host's documents: the table of document kinds (the host's own and those the servers'
// descriptions declare, each with its file extensions), the documents open in the host's tabs,
// the current view, and the host's own plain documents for kinds no running server edits.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "host/HostLink.h"
#include "host/Windows.h"
#include "rtl/Interfaces.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace host {

inline constexpr const char* kHostServerName = "Client";

struct THostDocumentKind {
    std::string Kind;                    // "FPGAPROJECT", compared ignoring case
    std::string Server;                  // the editing server; kHostServerName for the host's own
    std::vector<std::string> Extensions; // ".PrjFpg", compared ignoring case
    bool Project = false;                // the file is a project of the design workspace
};

// The kinds the host knows by itself.
std::vector<THostDocumentKind> BuiltInDocumentKinds();

// One open document and the frame of the view the host shows.
struct THostOpenDocument {
    rtl::ComPtr<gorvik::IServerDocument> Document;
    std::string Kind;
    std::string Server;
    std::string FileName;
    rtl::ComPtr<gorvik::IServerView> ShownView;
    rtl::ComPtr<THostFrame> Frame;
};

class THostDocuments {
public:
    explicit THostDocuments(THostLink link);

    void RegisterKind(const THostDocumentKind& kind);
    // Reads a server description: section "DocumentKinds" holds kind=extensions (separated by
    // ';'). Raises when the file cannot be read.
    void ReadServerDescription(const std::string& fileName, const std::string& serverName);
    const THostDocumentKind* FindKind(std::string_view kind) const;
    // The kind whose extensions include the file's extension; nullptr when none.
    const THostDocumentKind* KindOfFile(std::string_view fileName) const;
    const std::vector<THostDocumentKind>& Kinds() const { return FKinds; }

    // The open document of the path (ignoring case), else the file opened as a document of the
    // kind (the file's own kind when the kind is empty): by the kind's running server, or by the
    // host itself when that server does not run. Nil for an unknown kind, a server that gives no
    // document, or a document that cannot be loaded. An opened document is announced (code 1).
    rtl::ComPtr<gorvik::IServerDocument> Open(const std::string& kind, const std::string& fileName);
    // Brings the open document to the front: its first view becomes the current view, placed in
    // the host's document frame. False when the document is not open.
    bool Show(gorvik::IServerDocument* document);
    rtl::ComPtr<gorvik::IServerDocument> FindByPath(std::string_view path) const;
    rtl::ComPtr<gorvik::IServerView> CurrentView() const;
    // Announces the closing (code 8), takes the view down and lets its server destroy it.
    void Close(gorvik::IServerDocument* document);
    void CloseAll();
    const std::vector<THostOpenDocument>& OpenDocuments() const { return FOpen; }

    void Print(std::ostream& out) const;

private:
    THostOpenDocument* Entry(gorvik::IServerDocument* document);
    void TakeDownView(THostOpenDocument& entry, bool release);

    THostLink FLink;
    std::vector<THostDocumentKind> FKinds;
    std::vector<THostOpenDocument> FOpen;
    rtl::ComPtr<gorvik::IServerDocument> FCurrent;
};

// A document the host opens itself: a file with a kind and nothing to show of the plug-in's.
class THostDocument : public rtl::Implements<rtl::TInterfacedObject, gorvik::IServerDocument> {
public:
    THostDocument(THostLink link, std::string kind, std::string fileName);

    rtl::HRESULT AddView(gorvik::IServerView* view) override;
    rtl::HRESULT SetModified(rtl::BOOL32 modified) override;
    rtl::HRESULT SetHostValue(int32_t value) override;
    rtl::HRESULT SetHostValue2(int32_t value) override;
    rtl::HRESULT DocumentHook() override;
    rtl::HRESULT LoadDocument(int32_t& result) override;
    rtl::HRESULT WriteDocument(int32_t saveOption, int32_t& result) override;
    rtl::HRESULT GetHostCode(int32_t& value) override;
    rtl::HRESULT GetHostCode2(int32_t& value) override;
    rtl::HRESULT GetViewCount(int32_t& count) override;
    rtl::HRESULT GetFileName(std::u16string& fileName) override;
    rtl::HRESULT Rename(const std::u16string& newFileName, std::u16string& oldFileName) override;
    rtl::HRESULT GetKind(std::u16string& kind) override;
    rtl::HRESULT GetModified(rtl::BOOL32& modified) override;
    rtl::HRESULT GetHostValue(int32_t& value) override;
    rtl::HRESULT GetHostValue2(int32_t& value) override;
    rtl::HRESULT GetFileSize(double& size) override;
    rtl::HRESULT RefreshFileSize() override;
    rtl::HRESULT GetServerModule(gorvik::IServerModule** module) override;
    rtl::HRESULT GetView(int32_t index, gorvik::IServerView** view) override;
    rtl::HRESULT FindViewByName(const std::u16string& name, gorvik::IServerView** view) override;
    rtl::HRESULT NotifyViews(rtl::IInterface* notification) override;
    rtl::HRESULT GetHostCode3(int32_t& value) override;
    rtl::HRESULT GetQualifiedKind(std::u16string& kind) override;
    rtl::HRESULT SetFileSize(double size) override;
    rtl::HRESULT CheckLock(int32_t messageKind, int32_t& result) override;
    rtl::HRESULT AcquireLock() override;
    rtl::HRESULT ReleaseLock() override;
    rtl::HRESULT CloseFileHandle() override;
    rtl::HRESULT ReopenFileHandle() override;
    rtl::HRESULT IsLocked(uint8_t& locked) override;
    rtl::HRESULT Save(int32_t saveOption, int32_t& result) override;
    rtl::HRESULT SaveAs(const std::u16string& newFileName, int32_t saveOption, int32_t& result) override;
    rtl::HRESULT QueryText(int32_t value1, const std::u16string& text, int32_t value2, int32_t value3,
                           rtl::BOOL32& answer) override;
    rtl::HRESULT DocumentHook2() override;
    rtl::HRESULT QueryInterfaceObject(rtl::IInterface** object) override;
    rtl::HRESULT TextHook(const std::u16string& text, int32_t value) override;
    rtl::HRESULT IsFileOfKind(const std::u16string& filePath, rtl::BOOL32& ofKind) override;
    rtl::HRESULT QueryFlag(int32_t value1, int32_t value2, int32_t value3, rtl::BOOL32& answer) override;

private:
    THostLink FLink;
    std::string FKind;
    std::string FFileName;
    bool FModified = false;
    int32_t FHostValue = 0;
    int32_t FHostValue2 = 0;
    double FFileSize = 0;
};

} // namespace host
