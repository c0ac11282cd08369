/*
 * Implements the host-facing document of a server module: plain state the host reads and sets,
 * view bookkeeping, loading and saving, and the document's file lock. Each interface method
 * returns a result code and runs its work through rtl::SafeCall, mostly in a Do method that other
 * members call directly. The lock is made of two handles: a lock file from CreateLockFile, and the
 * document file opened read-only with writing by others denied. Locked is true while either is
 * open. The workspace's lock options decide whether locks are taken at all. CompleteConstruction
 * registers a periodic call-back that takes, gives up or watches locks as those options and other
 * users' locks change; the destructor unregisters it.
 */
#include "RTL/RT_ServerDocument.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_LockFiles.h"
#include "RTL/RT_Notifications.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_TextHelpers.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_VFSAPI.h"
#include "contracts/RTL/RT_Workspace.h"
#include "os/Sync.h"
#include "rtl/Classes.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

namespace gorvik {

namespace {

// Renames to or from such a name (a file being written) are not announced.
constexpr std::string_view kTemporaryExtension = ".$$$";

std::string Utf8(const std::u16string& text) {
    return rtl::Utf16ToUtf8(text);
}

std::u16string Wide(const std::string& text) {
    return rtl::Utf8ToUtf16(text);
}

// Gives nil without a workspace; a workspace whose call fails raises through CheckResult.
rtl::ComPtr<IDocumentLockOptions> LockOptionsOf(const rtl::ComPtr<IWorkspace>& workspace) {
    rtl::ComPtr<IDocumentLockOptions> options;
    if (workspace)
        rtl::CheckResult(workspace->GetDocumentLockOptions(options.put()));
    return options;
}

// The lock options of the host's workspace; nil without workspace or options.
rtl::ComPtr<IDocumentLockOptions> WorkspaceLockOptions() {
    return LockOptionsOf(GetWorkspaceInterface());
}

// These three raise on a failing result, and any nonzero BOOL32 counts as true.
bool LockingEnabled(IDocumentLockOptions& options) {
    rtl::BOOL32 enabled = rtl::kFalse32;
    rtl::CheckResult(options.GetLockingEnabled(enabled));
    return rtl::FromBool32(enabled);
}

bool LockEverywhere(IDocumentLockOptions& options) {
    rtl::BOOL32 everywhere = rtl::kFalse32;
    rtl::CheckResult(options.GetLockEverywhere(everywhere));
    return rtl::FromBool32(everywhere);
}

int32_t SaveMessageKind(IDocumentLockOptions& options) {
    int32_t kind = 0;
    rtl::CheckResult(options.GetSaveMessageKind(kind));
    return kind;
}

// Folders are compared with exactly one trailing delimiter, so how each path ended does not
// matter.
std::string WithTrailingDelimiter(std::string_view folder) {
    return IncludeTrailingChar(folder, rtl::PathDelim);
}

// Resetting to invalid makes a second call harmless and keeps Locked() right after closing.
void CloseIfOpen(os::HANDLE& handle) {
    if (handle != os::INVALID_HANDLE_VALUE)
        os::CloseHandle(handle);
    handle = os::INVALID_HANDLE_VALUE;
}

} // namespace

// ---- Construction ----------------------------------------------------------------------------------

TServerDocument::TServerDocument(IServerModule* module, std::string kind, std::string fileName)
    : FileName(std::move(fileName)), Kind(std::move(kind)), Module(module),
      FileHandle(os::INVALID_HANDLE_VALUE), LockFileHandle(os::INVALID_HANDLE_VALUE) {}

// NotificationCookie passed to Register is the value DoHandleNotification matches against. Without
// a client or registry nothing is registered and no call-back comes.
void TServerDocument::CompleteConstruction() {
    if (const rtl::ComPtr<IClient> client = GetClient()) {
        rtl::ComPtr<INotificationRegistry> registry;
        rtl::CheckResult(client->GetNotificationRegistry(registry.put()));
        if (registry)
            rtl::CheckResult(registry->Register(static_cast<IServerNotificationHandler*>(this),
                                                kDocumentCallbackInterval, kDocumentCallbackFlag,
                                                NotificationCookie));
    }
    LockedByOther = false;
    // Initialize runs after registration and after LockedByOther has been cleared.
    Initialize();
}

TServerDocument::~TServerDocument() {
    // Only a registered document unregisters. Failures are dropped, by checking Succeeded and
    // ignoring Unregister's result, so that nothing raises out of the destructor.
    if (NotificationCookie != 0)
        if (const rtl::ComPtr<IClient> client = GetClient()) {
            rtl::ComPtr<INotificationRegistry> registry;
            if (rtl::Succeeded(client->GetNotificationRegistry(registry.put())) && registry)
                registry->Unregister(NotificationCookie);
        }
    Views.clear();
}

// DoAcquireLock takes both handles together, but Save and DoSaveAs close the file handle alone for
// a while, and the lock file still counts as locked then.
bool TServerDocument::Locked() const {
    return FileHandle != os::INVALID_HANDLE_VALUE || LockFileHandle != os::INVALID_HANDLE_VALUE;
}

// ---- Plain state -------------------------------------------------------------------------------------

rtl::HRESULT TServerDocument::AddView(IServerView* view) {
    // The view is appended with no check for duplicates.
    return rtl::SafeCall([&] { Views.emplace_back(view); });
}

rtl::HRESULT TServerDocument::SetModified(rtl::BOOL32 modified) {
    return rtl::SafeCall([&] {
        // Truth values are compared, not raw numbers. With Modified at 1 and a new value of -1
        // both are true, so nothing is stored or announced; only a real change sends
        // kDocumentModifiedChanged.
        if (rtl::FromBool32(modified) == rtl::FromBool32(Modified))
            return;
        Modified = modified;
        SendDocumentNotification(kDocumentModifiedChanged);
    });
}

rtl::HRESULT TServerDocument::SetHostValue(int32_t value) {
    HostValue = value;
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::SetHostValue2(int32_t value) {
    HostValue2 = value;
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::DocumentHook() {
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::GetHostCode(int32_t& value) {
    value = 0;
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::GetHostCode2(int32_t& value) {
    value = -1;
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::GetViewCount(int32_t& count) {
    count = static_cast<int32_t>(Views.size());
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::GetFileName(std::u16string& fileName) {
    fileName = Wide(FileName);
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::Rename(const std::u16string& newFileName, std::u16string& oldFileName) {
    // Cleared first, so a failing rename hands back an empty old name.
    oldFileName.clear();
    return rtl::SafeCall([&] {
        std::string oldName;
        DoRename(Utf8(newFileName), oldName);
        oldFileName = Wide(oldName);
    });
}

void TServerDocument::DoRename(const std::string& newFileName, std::string& oldFileName) {
    // The name changes before the notification, which carries the old name as its text. A raise
    // while sending leaves the new name in place.
    oldFileName = FileName;
    FileName = newFileName;
    // Example: renaming "a.$$$" to "a.sch" sends nothing, because one side has the temporary
    // extension. The extension comparison is case-sensitive.
    if (rtl::ExtractFileExt(oldFileName) != kTemporaryExtension &&
        rtl::ExtractFileExt(newFileName) != kTemporaryExtension)
        SendDocumentNotification(kDocumentFileNameChanged, oldFileName);
}

rtl::HRESULT TServerDocument::GetKind(std::u16string& kind) {
    kind = Wide(Kind);
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::GetModified(rtl::BOOL32& modified) {
    modified = Modified;
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::GetHostValue(int32_t& value) {
    value = HostValue;
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::GetHostValue2(int32_t& value) {
    value = HostValue2;
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::GetFileSize(double& size) {
    size = FileSize;
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::RefreshFileSize() {
    // The size is read from the file system on each call; GetFileSize only returns the stored
    // number.
    return rtl::SafeCall([&] { FileSize = VFSGetFileSize(FileName); });
}

rtl::HRESULT TServerDocument::GetServerModule(IServerModule** module) {
    if (!module)
        return rtl::E_POINTER;
    *module = rtl::ComPtr<IServerModule>(Module).detach();
    return rtl::S_OK;
}

rtl::ComPtr<IServerView> TServerDocument::ViewAt(int32_t index) const {
    // Callers through GetView or NotifyViews get this raise inside SafeCall.
    if (index < 0 || static_cast<size_t>(index) >= Views.size())
        throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
    return Views[static_cast<size_t>(index)];
}

rtl::HRESULT TServerDocument::GetView(int32_t index, IServerView** view) {
    if (!view)
        return rtl::E_POINTER;
    *view = nullptr;
    return rtl::SafeCall([&] { *view = ViewAt(index).detach(); });
}

rtl::HRESULT TServerDocument::FindViewByName(const std::u16string& name, IServerView** view) {
    if (!view)
        return rtl::E_POINTER;
    *view = nullptr;
    return rtl::SafeCall([&] {
        const std::string wanted = Utf8(name);
        for (const rtl::ComPtr<IServerView>& candidate : Views) {
            std::u16string candidateName;
            rtl::CheckResult(candidate->GetViewName(candidateName));
            // The first view whose name matches, ignoring ASCII case, is returned. With no match
            // the result stays nullptr, and a failing GetViewName ends the search.
            if (SameTextAscii(Utf8(candidateName), wanted)) {
                *view = rtl::ComPtr<IServerView>(candidate).detach();
                return;
            }
        }
    });
}

rtl::HRESULT TServerDocument::NotifyViews(rtl::IInterface* notification) {
    return rtl::SafeCall([&] {
        // The count is taken once. The first view whose ReceiveNotification fails ends the loop,
        // and the later views are not told.
        const int32_t count = static_cast<int32_t>(Views.size());
        for (int32_t index = 0; index < count; ++index)
            rtl::CheckResult(ViewAt(index)->ReceiveNotification(notification));
    });
}

rtl::HRESULT TServerDocument::GetHostCode3(int32_t& value) {
    value = 0;
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::GetQualifiedKind(std::u16string& kind) {
    kind.clear();
    return rtl::SafeCall([&] {
        std::u16string moduleName;
        if (Module)
            rtl::CheckResult(Module->GetModuleName(moduleName));
        // Example: module "M" and kind "K" give "M.K"; without a module the text starts with the
        // dot.
        kind = moduleName + u"." + Wide(Kind);
    });
}

rtl::HRESULT TServerDocument::SetFileSize(double size) {
    FileSize = size;
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::QueryText(int32_t, const std::u16string&, int32_t, int32_t,
                                        rtl::BOOL32& answer) {
    answer = rtl::kFalse32;
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::DocumentHook2() {
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::QueryInterfaceObject(rtl::IInterface** object) {
    if (!object)
        return rtl::E_POINTER;
    *object = nullptr;
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::TextHook(const std::u16string&, int32_t) {
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::IsFileOfKind(const std::u16string& filePath, rtl::BOOL32& ofKind) {
    ofKind = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const rtl::ComPtr<IClient> client = GetClient();
        // Without a client the answer stays false.
        if (!client)
            return;
        std::u16string kind;
        rtl::CheckResult(client->GetDocumentKindOfFile(filePath, kind));
        // The host's kind for the file must equal this document's kind, ignoring ASCII case.
        ofKind = rtl::ToBool32(SameTextAscii(Utf8(kind), Kind));
    });
}

rtl::HRESULT TServerDocument::QueryFlag(int32_t, int32_t, int32_t, rtl::BOOL32& answer) {
    answer = rtl::kFalse32;
    return rtl::S_OK;
}

uint16_t TServerDocument::GetShareMode() {
    // A handle opened this way lets others read the document but not write it. This document's own
    // writes have to close it first, which Save and DoSaveAs do.
    return rtl::fmOpenRead | rtl::fmShareDenyWrite;
}

// By default loading and saving do nothing and report 0. The callers below take 0 as not loaded or
// not saved: no lock is taken, and a save-as is undone.
void TServerDocument::DoLoad(int32_t& result) {
    result = 0;
}

void TServerDocument::DoSave(int32_t, int32_t& result) {
    result = 0;
}

void TServerDocument::SendDocumentNotification(int32_t code) {
    // Without a client nothing is sent; a failing send raises.
    if (const rtl::ComPtr<IClient> client = GetClient())
        rtl::CheckResult(client->SendNotification(
            TDocumentNotification::Create(code, static_cast<IServerDocument*>(this)).get()));
}

void TServerDocument::SendDocumentNotification(int32_t code, const std::string& text) {
    if (const rtl::ComPtr<IClient> client = GetClient())
        rtl::CheckResult(client->SendNotification(
            TDocumentNotification::CreateWithText(code, static_cast<IServerDocument*>(this), text).get()));
}

// ---- Loading and writing -----------------------------------------------------------------------------

rtl::HRESULT TServerDocument::LoadDocument(int32_t& result) {
    result = 0;
    return rtl::SafeCall([&] {
        DeleteStaleLockFile(FileName);
        DoLoad(result);
        // The size is refreshed even when DoLoad reports 0.
        rtl::CheckResult(RefreshFileSize());
        // Only a loaded document, with a nonzero result, is checked and locked, and only when the
        // workspace has lock options.
        if (result == 0)
            return;
        const rtl::ComPtr<IDocumentLockOptions> options = WorkspaceLockOptions();
        if (!options)
            return;
        int32_t messageKind = 0;
        rtl::CheckResult(options->GetOpenMessageKind(messageKind));
        int32_t locked = 0;
        // The check uses the open message kind. If another user holds the lock, locked becomes -1
        // and the document stays open without a lock of its own.
        DoCheckLock(messageKind, locked);
        if (locked == 0)
            DoAcquireLock();
    });
}

rtl::HRESULT TServerDocument::WriteDocument(int32_t saveOption, int32_t& result) {
    result = 0;
    return rtl::SafeCall([&] { DoWriteDocument(saveOption, result); });
}

void TServerDocument::DoWriteDocument(int32_t saveOption, int32_t& result) {
    DoSave(saveOption, result);
    rtl::CheckResult(RefreshFileSize());
    // The client is called after every write, whatever the result.
    if (const rtl::ComPtr<IClient> client = GetClient())
        rtl::CheckResult(client->GetSaveNotifier(static_cast<IServerDocument*>(this)));
}

rtl::HRESULT TServerDocument::Save(int32_t saveOption, int32_t& result) {
    result = 0;
    return rtl::SafeCall([&] {
        if (const rtl::ComPtr<IDocumentLockOptions> options = WorkspaceLockOptions()) {
            std::string computer;
            std::string user;
            // With lock options, a file locked by another user is not written: the lock is
            // reported with the save message kind, and result stays 0.
            if (IsLockHeldByOther(FileName, computer, user)) {
                ReportLockedFile(FileName, computer, user, SaveMessageKind(*options));
                return;
            }
        }
        // The held handle denies writing, so it is closed first. The scope guard reopens it on
        // every way out, raises included; DoReopenFileHandle opens it only when locking is enabled
        // and no handle is open.
        CloseIfOpen(FileHandle);
        rtl::TScopeExit reopened([this] { DoReopenFileHandle(); });
        DoWriteDocument(saveOption, result);
    });
}

rtl::HRESULT TServerDocument::SaveAs(const std::u16string& newFileName, int32_t saveOption, int32_t& result) {
    result = 0;
    return rtl::SafeCall([&] { DoSaveAs(Utf8(newFileName), saveOption, result); });
}

// The old file and its lock stay this document's until the new file has been written: a failed
// write leaves the document as it was.
void TServerDocument::DoSaveAs(const std::string& newFileName, int32_t saveOption, int32_t& result) {
    if (const rtl::ComPtr<IDocumentLockOptions> options = WorkspaceLockOptions()) {
        std::string computer;
        std::string user;
        // The check is on the new name, because that is the file about to be written.
        if (IsLockHeldByOther(newFileName, computer, user)) {
            ReportLockedFile(newFileName, computer, user, SaveMessageKind(*options));
            return;
        }
    }
    const std::string oldFileName = FileName;
    // Remembered so that restore reopens the old file only if it was held before.
    const bool heldFile = FileHandle != os::INVALID_HANDLE_VALUE;
    bool renamed = false;
    // The old file may be the one written (the same name again), so it is let go meanwhile.
    CloseIfOpen(FileHandle);
    // restore renames back only after the forward rename worked. The reopen then uses FileName,
    // which is the old name again.
    const auto restore = [&] {
        if (renamed) {
            std::u16string ignored;
            rtl::CheckResult(Rename(Wide(oldFileName), ignored));
        }
        if (heldFile)
            DoReopenFileHandle();
    };
    try {
        std::u16string ignored;
        rtl::CheckResult(Rename(Wide(newFileName), ignored));
        renamed = true;
        DoWriteDocument(saveOption, result);
    } catch (...) {
        try {
            restore();
        } catch (const std::exception&) {
            // The write's own error is the one to report.
        }
        // Rethrows the write's own error after the attempt to restore.
        throw;
    }
    // A result of 0 means not saved: the document goes back to its old name and handle. The rename
    // back is announced like any rename.
    if (result == 0) {
        restore();
        return;
    }
    // On success the old file's lock file is released, and then the new name is locked.
    // DoAcquireLock does nothing while Locked() holds, so the release must come first.
    ReleaseLockOf(oldFileName);
    DoAcquireLock();
}

// ---- Locks -----------------------------------------------------------------------------------------

rtl::HRESULT TServerDocument::CheckLock(int32_t messageKind, int32_t& result) {
    result = 0;
    return rtl::SafeCall([&] { DoCheckLock(messageKind, result); });
}

void TServerDocument::DoCheckLock(int32_t messageKind, int32_t& result) {
    // Both outputs are reset first, so a document holding its own lock gives 0 and is not marked
    // as locked by another.
    result = 0;
    LockedByOther = false;
    if (Locked())
        return;
    std::string computer;
    std::string user;
    if (!IsLockHeldByOther(FileName, computer, user))
        return;
    // LockedByOther is set even when no report can follow; without a workspace or lock options the
    // result stays 0.
    LockedByOther = true;
    const rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
    if (!workspace || !LockOptionsOf(workspace))
        return;
    rtl::BOOL32 suppressed = rtl::kFalse32;
    // The workspace can silence the message for each file; the result is -1 either way.
    rtl::CheckResult(workspace->IsLockMessageSuppressed(Wide(FileName), suppressed));
    if (!rtl::FromBool32(suppressed))
        ReportLockedFile(FileName, computer, user, messageKind);
    result = -1;
}

bool TServerDocument::InForeignBuildFolder() const {
    const rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
    if (!workspace)
        return false;
    rtl::ComPtr<IProject> freeDocuments;
    rtl::CheckResult(workspace->GetFreeDocumentsProject(freeDocuments.put()));
    int32_t count = 0;
    rtl::CheckResult(workspace->GetProjectCount(count));
    // The document's folder, with a trailing delimiter, for matching against each project's own
    // folder.
    const std::string documentFolder = WithTrailingDelimiter(rtl::ExtractFilePath(FileName));
    bool foreign = false;
    for (int32_t index = 0; index < count; ++index) {
        rtl::ComPtr<IProject> project;
        rtl::CheckResult(workspace->GetProject(index, project.put()));
        // The free-documents project and empty slots are skipped.
        if (!project || rtl::SameObject(project.get(), freeDocuments.get()))
            continue;
        std::u16string fullPath;
        rtl::CheckResult(project->GetFullPath(fullPath));
        std::string folder = rtl::ExtractFilePath(Utf8(fullPath));
        if (folder.empty())
            continue;
        std::u16string buildFolder;
        rtl::CheckResult(project->GetBuildFolder(buildFolder));
        std::string output = Utf8(buildFolder);
        // A project without a build folder, or whose build folder is its own folder, tells nothing
        // about the document and is skipped.
        if (output.empty())
            output = folder;
        folder = WithTrailingDelimiter(folder);
        output = WithTrailingDelimiter(output);
        if (SameTextAscii(folder, output))
            continue;
        // A project whose own folder holds the document decides at once, overriding build-folder
        // matches found earlier or later.
        if (SameTextAscii(folder, documentFolder))
            return false;
        // Example: project "C:\W\p.prj" with build folder "C:\W\Out" and document
        // "C:\W\Out\a.sch". The folders "C:\W\" and "C:\W\Out\" differ, the document's folder is
        // not "C:\W\", and the path starts with "C:\W\Out\", so it counts as foreign.
        if (rtl::StartsText(output, FileName))
            foreign = true;
    }
    return foreign;
}

bool TServerDocument::LockingApplies() const {
    const rtl::ComPtr<IDocumentLockOptions> options = WorkspaceLockOptions();
    if (!options || !LockingEnabled(*options))
        return false;
    // Locking everywhere skips the project scan; otherwise documents in another project's build
    // folder are not locked.
    return LockEverywhere(*options) || !InForeignBuildFolder();
}

rtl::HRESULT TServerDocument::AcquireLock() {
    return rtl::SafeCall([&] { DoAcquireLock(); });
}

void TServerDocument::DoAcquireLock() {
    // A bare file name gets no lock, and a document that already holds one is left alone.
    if (rtl::ExtractFilePath(FileName).empty() || Locked())
        return;
    if (!LockingApplies())
        return;
    // A failed lock file changes nothing. On success the document file is also held, and
    // LockedByOther is cleared.
    LockFileHandle = CreateLockFile(FileName);
    if (LockFileHandle == os::INVALID_HANDLE_VALUE)
        return;
    DoReopenFileHandle();
    LockedByOther = false;
}

rtl::HRESULT TServerDocument::ReleaseLock() {
    return rtl::SafeCall([&] { ReleaseLockOf(FileName); });
}

void TServerDocument::ReleaseLockOf(const std::string& fileName) {
    // Without lock options nothing is released, even a held lock.
    if (!WorkspaceLockOptions() || !Locked())
        return;
    CloseIfOpen(FileHandle);
    // ReleaseLockFile returns the handle value to keep, and it is stored back so that Locked()
    // follows it.
    LockFileHandle = ReleaseLockFile(fileName, LockFileHandle);
}

rtl::HRESULT TServerDocument::CloseFileHandle() {
    // Only the document file is closed; the lock file stays, so Locked() may remain true.
    CloseIfOpen(FileHandle);
    return rtl::S_OK;
}

rtl::HRESULT TServerDocument::ReopenFileHandle() {
    return rtl::SafeCall([&] { DoReopenFileHandle(); });
}

void TServerDocument::DoReopenFileHandle() {
    const rtl::ComPtr<IDocumentLockOptions> options = WorkspaceLockOptions();
    // Nothing is opened while locking is disabled or while a handle is already open, so repeated
    // calls do not open twice.
    if (!options || !LockingEnabled(*options) || FileHandle != os::INVALID_HANDLE_VALUE)
        return;
    FileHandle = OpenFileWithMode(FileName, GetShareMode());
}

rtl::HRESULT TServerDocument::IsLocked(uint8_t& locked) {
    locked = Locked() ? 1 : 0;
    return rtl::S_OK;
}

// ---- The periodic call-back --------------------------------------------------------------------------

rtl::HRESULT TServerDocument::HandleNotification(uint32_t cookie) {
    return rtl::SafeCall([&] { DoHandleNotification(cookie); });
}

void TServerDocument::DoHandleNotification(uint32_t cookie) {
    // Call-backs for other registrations are ignored.
    if (cookie != NotificationCookie)
        return;
    const rtl::ComPtr<IDocumentLockOptions> options = WorkspaceLockOptions();
    // Without lock options nothing changes, held locks included.
    if (!options)
        return;
    const auto releaseAndTell = [&] {
        ReleaseLockOf(FileName);
        // The notification goes out only when the release really left the document unlocked.
        if (!Locked())
            SendDocumentNotification(kDocumentLockStateChanged);
    };
    // There are three cases. If locking applies, the lock is taken once it is free. If locking is
    // enabled but the document is in a foreign build folder, a held lock is given up. If locking
    // is disabled, a held lock is given up, or else other users' locks are only watched.
    if (LockingEnabled(*options)) {
        if (LockEverywhere(*options) || !InForeignBuildFolder()) {
            if (Locked())
                return;
            int32_t lockedByOther = 0;
            // The check uses message kind 0. If another user holds the lock, DoCheckLock marks
            // LockedByOther and may report it, and the next call-back tries again.
            DoCheckLock(0, lockedByOther);
            if (lockedByOther != 0)
                return;
            DoAcquireLock();
            if (Locked()) {
                // A newly taken lock is reported with this computer and user.
                ReportUnlockedFile(FileName, GetComputerNameText(), GetUserNameText());
                SendDocumentNotification(kDocumentLockStateChanged);
            }
        } else if (Locked()) {
            releaseAndTell();
        }
        return;
    }
    if (Locked()) {
        releaseAndTell();
        return;
    }
    std::string computer;
    std::string user;
    // With locking disabled the document only watches: a change in whether another user holds the
    // lock, since the last call-back, sends kDocumentLockStateChanged once.
    const bool heldByOther = IsLockedByOther(FileName, computer, user);
    if (heldByOther != LockedByOther) {
        LockedByOther = heldByOther;
        SendDocumentNotification(kDocumentLockStateChanged);
    }
}

} // namespace gorvik
