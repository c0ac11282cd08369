/*
 * Keeps the host's table of document kinds and the list of documents open in it. Open finds a kind
 * by name or by file extension. It then has the kind's server make the document, starting that
 * server if needed, or makes a THostDocument when the kind is the host's own. It loads the
 * document, records it with its server and announces it. Show hides every other entry's view and
 * places the document's first view in a host frame. Close announces first, then takes the view
 * down, erases the entry, moves FCurrent and lets the server destroy the document. THostDocument
 * is a view-less document that keeps its name, kind, flags and file size.
 */
#include "host/Documents.h"

#include "host/Host.h"
#include "host/Notifications.h"
#include "host/Workspace.h"
#include "rtl/Classes.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

#include <ostream>

namespace host {

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// CheckResult raises when GetFileName fails, so one failing document ends a FindByPath search with
// an exception rather than being skipped.
std::string FileNameOf(gorvik::IServerDocument* document) {
    std::u16string name;
    rtl::CheckResult(document->GetFileName(name));
    return Utf16ToUtf8(name);
}

// Tells every server that the document opened or is closing.
void Announce(THost& host, int32_t code, gorvik::IServerDocument* document) {
    // The ComPtr keeps a reference to the notification while the host sends it to the servers.
    rtl::ComPtr<gorvik::IDocumentNotification> notification(
        rtl::MakeCounted<THostDocumentNotification>(code, document));
    host.SendNotification(notification.get());
}

// A text of "txt; .log;;" gives ".txt" and ".log". A missing dot is added, blanks are trimmed and
// empty pieces are skipped. The <= keeps the piece after the last ';', and an empty text yields an
// empty list.
std::vector<std::string> SplitExtensions(std::string_view text) {
    std::vector<std::string> extensions;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string extension = rtl::Trim(text.substr(start, end - start));
        if (!extension.empty())
            extensions.push_back(extension.front() == '.' ? extension : "." + extension);
        start = end + 1;
    }
    return extensions;
}

} // namespace

// Order matters: KindOfFile returns the first kind whose extensions match. RegisterKind replaces
// entries by kind name, not by extension, so an appended kind that shares an extension with one
// above is never found by extension. Only SCH names a server other than the host.
std::vector<THostDocumentKind> BuiltInDocumentKinds() {
    return {
        {"TEXT", kHostServerName, {".txt", ".log", ".out", ".rpt", ".csv"}, false},
        {"FPGAPROJECT", kHostServerName, {".PrjFpg"}, true},
        {"EMBEDDEDPROJECT", kHostServerName, {".PrjEmb"}, true},
        {"PCBPROJECT", kHostServerName, {".PrjPcb"}, true},
        {"SCRIPTPROJECT", kHostServerName, {".PrjScr"}, true},
        {"SCH", "SCH", {".SchDoc"}, false},
        {"VHDL", kHostServerName, {".vhd", ".vhdl"}, false},
        {"VERILOG", kHostServerName, {".v"}, false},
        {"C", kHostServerName, {".c"}, false},
        {"H", kHostServerName, {".h"}, false},
        {"CPP", kHostServerName, {".cpp"}, false},
        {"ASM", kHostServerName, {".asm", ".s"}, false},
        {"CONSTRAINT", kHostServerName, {".Constraint"}, false},
        {"GRAVOSTELMDS", kHostServerName, {".gds"}, false},
        {"GRAVOSTELMVBS", kHostServerName, {".gvbs"}, false},
        {"GRAVOSTELMJS", kHostServerName, {".gjs"}, false},
    };
}

THostDocuments::THostDocuments(THostLink link) : FLink(std::move(link)), FKinds(BuiltInDocumentKinds()) {}

// A kind of the same name, with letter case ignored, is replaced whole in its place, server,
// extensions and Project flag included; otherwise the kind is appended.
void THostDocuments::RegisterKind(const THostDocumentKind& kind) {
    for (THostDocumentKind& known : FKinds)
        if (rtl::SameText(known.Kind, kind.Kind)) {
            known = kind;
            return;
        }
    FKinds.push_back(kind);
}

// Each key of the section becomes a kind of this server. For example, "SCH=SchDoc;SchLib" gives
// ".SchDoc" and ".SchLib". Every kind read here has Project false, even one that replaces a
// built-in project kind.
void THostDocuments::ReadServerDescription(const std::string& fileName, const std::string& serverName) {
    if (!rtl::FileExists(fileName))
        throw rtl::Exception("The server description \"" + fileName + "\" does not exist");
    rtl::TMemIniFile description(fileName);
    rtl::TStringList kinds;
    description.ReadSection("DocumentKinds", kinds);
    for (int i = 0; i < kinds.GetCount(); ++i) {
        const std::string kind = kinds[i];
        RegisterKind(THostDocumentKind{
            kind, serverName, SplitExtensions(description.ReadString("DocumentKinds", kind, "")), false});
    }
}

// The first kind of the name, with letter case ignored; nullptr when there is none.
const THostDocumentKind* THostDocuments::FindKind(std::string_view kind) const {
    for (const THostDocumentKind& known : FKinds)
        if (rtl::SameText(known.Kind, kind))
            return &known;
    return nullptr;
}

// Backslashes become slashes first, so a path with either separator yields the same extension.
const THostDocumentKind* THostDocuments::KindOfFile(std::string_view fileName) const {
    const std::string extension =
        rtl::ExtractFileExt(rtl::StringReplace(fileName, "\\", "/", rtl::TReplaceFlag::ReplaceAll));
    // A file without an extension matches no kind, not even one listing an empty extension.
    if (extension.empty())
        return nullptr;
    for (const THostDocumentKind& known : FKinds)
        for (const std::string& candidate : known.Extensions)
            if (rtl::SameText(candidate, extension))
                return &known;
    return nullptr;
}

// Matches by object identity. The pointer points into FOpen, so any push or erase there
// invalidates it.
THostOpenDocument* THostDocuments::Entry(gorvik::IServerDocument* document) {
    for (THostOpenDocument& entry : FOpen)
        if (rtl::SameObject(entry.Document.get(), document))
            return &entry;
    return nullptr;
}

// Whole file names are compared with letter case ignored; no other path normalisation is done, so
// two spellings of one file count as different documents.
rtl::ComPtr<gorvik::IServerDocument> THostDocuments::FindByPath(std::string_view path) const {
    for (const THostOpenDocument& entry : FOpen)
        if (rtl::SameText(FileNameOf(entry.Document.get()), path))
            return entry.Document;
    return nullptr;
}

rtl::ComPtr<gorvik::IServerDocument> THostDocuments::Open(const std::string& kind,
                                                          const std::string& fileName) {
    // An already open document is returned as it is, without a second load or announcement.
    if (rtl::ComPtr<gorvik::IServerDocument> open = FindByPath(fileName))
        return open;
    THost& host = FLink.Host();
    // An empty kind means the kind is taken from the file's extension.
    const THostDocumentKind* known = kind.empty() ? KindOfFile(fileName) : FindKind(kind);
    if (!known) {
        host.Log().Record("Host", "UnknownDocumentKind", {Quote(kind), Quote(fileName)});
        return nullptr;
    }
    const THostDocumentKind documentKind = *known; // the table may grow while a server starts
    rtl::ComPtr<gorvik::IServerModule> module;
    // Host kinds leave module empty, which selects the THostDocument branch below.
    if (!rtl::SameText(documentKind.Server, kHostServerName)) {
        module = host.FindServerModule(documentKind.Server);
        if (!module)
            module = host.StartServer(documentKind.Server);
    }
    rtl::ComPtr<gorvik::IServerDocument> document;
    // The server's CreateDocument failing raises through CheckResult. Succeeding without a
    // document makes Open return nullptr quietly.
    if (module) {
        rtl::CheckResult(
            module->CreateDocument(Utf8ToUtf16(documentKind.Kind), Utf8ToUtf16(fileName), document.put()));
        if (!document)
            return nullptr;
    } else {
        document = new THostDocument(FLink, documentKind.Kind, fileName);
        // A project kind is opened in the workspace before the load below is tried.
        if (documentKind.Project)
            host.Workspace().OpenProject(fileName, documentKind.Kind);
    }
    int32_t loaded = 0;
    rtl::CheckResult(document->LoadDocument(loaded));
    // Zero means the load failed. THostDocument::LoadDocument gives -1, so host documents always
    // pass this check. Only a server's document is destroyed here.
    if (loaded == 0) {
        host.Log().Record("Host", "LoadFailed", {Quote(documentKind.Kind), Quote(fileName)});
        if (module)
            module->DestroyDocument(document.get());
        return nullptr;
    }
    // Server holds the host's name when no module made the document, which Close uses to skip the
    // DestroyDocument call.
    FOpen.push_back(THostOpenDocument{document, documentKind.Kind,
                                      module ? documentKind.Server : kHostServerName, fileName, nullptr,
                                      nullptr});
    if (!documentKind.Project)
        host.Workspace().AddFreeDocument(fileName);
    // The announcement comes after the entry is recorded, so handlers already find the document
    // through FindByPath.
    Announce(host, kDocumentOpened, document.get());
    return document;
}

// Without release the view is only hidden and keeps its frame for the next Show. The holder is
// cleared before Frame is dropped, so the view never holds a frame this entry has let go.
void THostDocuments::TakeDownView(THostOpenDocument& entry, bool release) {
    if (!entry.ShownView)
        return;
    entry.ShownView->HideForm();
    if (!release)
        return;
    entry.ShownView->ReleaseWindow();
    entry.ShownView->SetHolder(nullptr);
    entry.ShownView.reset();
    entry.Frame.reset();
}

bool THostDocuments::Show(gorvik::IServerDocument* document) {
    THostOpenDocument* entry = Entry(document);
    if (!entry)
        return false;
    // Other documents' views are hidden but kept, so showing one of them again reuses its frame.
    for (THostOpenDocument& other : FOpen)
        if (&other != entry)
            TakeDownView(other, false);
    // The document becomes current even when it has no view; CurrentView then returns nullptr.
    FCurrent = entry->Document;
    const THostSettings& settings = FLink.Host().Settings();
    int32_t count = 0;
    rtl::CheckResult(document->GetViewCount(count));
    rtl::ComPtr<gorvik::IServerView> view;
    if (count > 0)
        rtl::CheckResult(document->GetView(0, view.put()));
    // A new frame is made only when the first view differs from the one already shown. The same
    // view keeps its frame and is just shown again.
    if (view && !(entry->ShownView && rtl::SameObject(entry->ShownView.get(), view.get()))) {
        TakeDownView(*entry, true);
        entry->Frame = FLink.Host().Windows().CreateFrame(FLink, entry->FileName, settings.DocumentViewWidth,
                                                          settings.DocumentViewHeight);
        entry->ShownView = view;
        rtl::CheckResult(view->SetHolder(entry->Frame.get()));
    }
    // The shown view is always resized to the configured document size, so changed settings apply
    // on the next Show.
    if (entry->ShownView) {
        rtl::CheckResult(entry->ShownView->ShowInParent());
        rtl::CheckResult(
            entry->ShownView->SetBounds(0, 0, settings.DocumentViewWidth, settings.DocumentViewHeight));
    }
    return true;
}

rtl::ComPtr<gorvik::IServerView> THostDocuments::CurrentView() const {
    for (const THostOpenDocument& entry : FOpen)
        if (FCurrent && rtl::SameObject(entry.Document.get(), FCurrent.get()))
            return entry.ShownView;
    return nullptr;
}

// keep holds a reference of its own, so the document outlives the erase of its entry, whose ComPtr
// may be the last other owner.
void THostDocuments::Close(gorvik::IServerDocument* document) {
    THost& host = FLink.Host();
    rtl::ComPtr<gorvik::IServerDocument> keep(document);
    if (!Entry(document))
        return;
    Announce(host, kDocumentClosed, document);
    // The notification's handlers may have closed it meanwhile.
    THostOpenDocument* entry = Entry(document);
    if (!entry)
        return;
    TakeDownView(*entry, true);
    // The server name is copied because erasing the entry destroys its strings.
    const std::string server = entry->Server;
    FOpen.erase(FOpen.begin() + (entry - FOpen.data()));
    // The current document falls back to the last open one, or to none.
    if (FCurrent && rtl::SameObject(FCurrent.get(), document))
        FCurrent = FOpen.empty() ? nullptr : FOpen.back().Document;
    if (!rtl::SameText(server, kHostServerName))
        if (rtl::ComPtr<gorvik::IServerModule> module = host.FindServerModule(server))
            module->DestroyDocument(document);
}

// The temporary ComPtr keeps the last entry's document alive for the whole Close call. Each pass
// removes that entry, either in Close or in a handler, so the loop ends.
void THostDocuments::CloseAll() {
    while (!FOpen.empty())
        Close(rtl::ComPtr<gorvik::IServerDocument>(FOpen.back().Document).get());
    FCurrent.reset();
}

// Each open document prints as a line such as "  TEXT C:/notes.txt (Client)".
void THostDocuments::Print(std::ostream& out) const {
    out << "Documents:\n";
    for (const THostOpenDocument& entry : FOpen)
        out << "  " << entry.Kind << " " << entry.FileName << " (" << entry.Server << ")\n";
}

// ---- THostDocument ------------------------------------------------------------------------------

THostDocument::THostDocument(THostLink link, std::string kind, std::string fileName)
    : FLink(std::move(link)), FKind(std::move(kind)), FFileName(std::move(fileName)) {}

// Always fails, with the message carried in the HRESULT by SafeCall; GetViewCount and GetView
// likewise report no views.
rtl::HRESULT THostDocument::AddView(gorvik::IServerView*) {
    return rtl::SafeCall([] { throw rtl::Exception("The host's own documents have no plug-in views"); });
}

rtl::HRESULT THostDocument::SetModified(rtl::BOOL32 modified) {
    FModified = rtl::FromBool32(modified);
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::SetHostValue(int32_t value) {
    FHostValue = value;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::SetHostValue2(int32_t value) {
    FHostValue2 = value;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::DocumentHook() {
    return rtl::S_OK;
}

// The result -1 is nonzero, so Open accepts the document; the file size is read at the same time.
rtl::HRESULT THostDocument::LoadDocument(int32_t& result) {
    result = -1; // the host shows the file as it is
    return RefreshFileSize();
}

rtl::HRESULT THostDocument::WriteDocument(int32_t, int32_t& result) {
    result = -1; // nothing of the host's own documents changes the file
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::GetHostCode(int32_t& value) {
    value = 0;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::GetHostCode2(int32_t& value) {
    value = -1;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::GetViewCount(int32_t& count) {
    count = 0;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::GetFileName(std::u16string& fileName) {
    fileName = Utf8ToUtf16(FFileName);
    return rtl::S_OK;
}

// Only the stored name changes; the file on disk is neither moved nor renamed.
rtl::HRESULT THostDocument::Rename(const std::u16string& newFileName, std::u16string& oldFileName) {
    oldFileName = Utf8ToUtf16(FFileName);
    FFileName = Utf16ToUtf8(newFileName);
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::GetKind(std::u16string& kind) {
    kind = Utf8ToUtf16(FKind);
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::GetModified(rtl::BOOL32& modified) {
    modified = rtl::ToBool32(FModified);
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::GetHostValue(int32_t& value) {
    value = FHostValue;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::GetHostValue2(int32_t& value) {
    value = FHostValue2;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::GetFileSize(double& size) {
    size = FFileSize;
    return rtl::S_OK;
}

// A negative size from FileSize is stored as 0.
rtl::HRESULT THostDocument::RefreshFileSize() {
    const int64_t size = rtl::FileSize(FFileName);
    FFileSize = size < 0 ? 0.0 : static_cast<double>(size);
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::GetServerModule(gorvik::IServerModule** module) {
    if (module)
        *module = nullptr;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::GetView(int32_t index, gorvik::IServerView** view) {
    if (view)
        *view = nullptr;
    // Always fails, whatever the index, since GetViewCount reports zero views.
    return rtl::SafeCall([&] { throw rtl::EListError("List index out of bounds (" + Number(index) + ")"); });
}

rtl::HRESULT THostDocument::FindViewByName(const std::u16string&, gorvik::IServerView** view) {
    if (view)
        *view = nullptr;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::NotifyViews(rtl::IInterface*) {
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::GetHostCode3(int32_t& value) {
    value = 0;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::GetQualifiedKind(std::u16string& kind) {
    // For a TEXT document this gives "Client.TEXT".
    kind = Utf8ToUtf16(std::string(kHostServerName) + "." + FKind);
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::SetFileSize(double size) {
    FFileSize = size;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::CheckLock(int32_t, int32_t& result) {
    result = 0;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::AcquireLock() {
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::ReleaseLock() {
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::CloseFileHandle() {
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::ReopenFileHandle() {
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::IsLocked(uint8_t& locked) {
    locked = 0;
    return rtl::S_OK;
}

// Delegates to WriteDocument, so result is always -1 and no file is written.
rtl::HRESULT THostDocument::Save(int32_t saveOption, int32_t& result) {
    return WriteDocument(saveOption, result);
}

// The new name is kept before the write, so the document reports it even though nothing is saved
// to the new file.
rtl::HRESULT THostDocument::SaveAs(const std::u16string& newFileName, int32_t saveOption, int32_t& result) {
    std::u16string old;
    Rename(newFileName, old);
    return WriteDocument(saveOption, result);
}

rtl::HRESULT THostDocument::QueryText(int32_t, const std::u16string&, int32_t, int32_t, rtl::BOOL32& answer) {
    answer = rtl::kFalse32;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::DocumentHook2() {
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::QueryInterfaceObject(rtl::IInterface** object) {
    if (object)
        *object = nullptr;
    return rtl::S_OK;
}

rtl::HRESULT THostDocument::TextHook(const std::u16string&, int32_t) {
    return rtl::S_OK;
}

// Uses the host's kind table, so "notes.LOG" is of kind TEXT by matching ".log" with letter case
// ignored. If the lookup raises, SafeCall turns that into the HRESULT and ofKind stays false.
rtl::HRESULT THostDocument::IsFileOfKind(const std::u16string& filePath, rtl::BOOL32& ofKind) {
    ofKind = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const THostDocumentKind* kind = FLink.Host().Documents().KindOfFile(Utf16ToUtf8(filePath));
        ofKind = rtl::ToBool32(kind && rtl::SameText(kind->Kind, FKind));
    });
}

rtl::HRESULT THostDocument::QueryFlag(int32_t, int32_t, int32_t, rtl::BOOL32& answer) {
    answer = rtl::kFalse32;
    return rtl::S_OK;
}

} // namespace host
