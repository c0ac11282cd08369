// A served document: the plug-in's side of one document in the host's tabs, with its file name,
// kind, modified flag and views, taking part in the host's file locking. While a document holds
// the lock of its file, a lock file beside the file names this process as its owner and the file
// itself is held open against writers; a document whose file another user holds cannot be saved
// over it. The host calls the document back periodically, and the document then takes a lock that
// has become free, or gives up one that no longer applies, and tells the host.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gorvik {

// Document notification codes the document sends to the host.
inline constexpr int32_t kDocumentFileNameChanged = 4;
inline constexpr int32_t kDocumentModifiedChanged = 11;
inline constexpr int32_t kDocumentLockStateChanged = 300;

// The interval and flag a document registers its periodic call-back with.
inline constexpr int32_t kDocumentCallbackInterval = 10000;
inline constexpr int32_t kDocumentCallbackFlag = 1;

// Base of the plug-in's documents. A descendant supplies Initialize (its first view), DoLoad and
// DoSave, and is made through its own Create, which finishes construction with Construct.
//
// The host operations marked final are the same for every document; the others may be replaced.
class TServerDocument
    : public rtl::Implements<rtl::TInterfacedObject, IServerDocument, IServerNotificationHandler> {
public:
    ~TServerDocument() override;

    // ---- IServerDocument ------------------------------------------------------------------------
    rtl::HRESULT AddView(IServerView* view) final;
    // Only a change of truth is stored and announced (notification 11).
    rtl::HRESULT SetModified(rtl::BOOL32 modified) override;
    rtl::HRESULT SetHostValue(int32_t value) final;
    rtl::HRESULT SetHostValue2(int32_t value) final;
    rtl::HRESULT DocumentHook() override;
    // Clears a lock file nobody holds, loads (DoLoad), refreshes the file size and, when the
    // workspace has lock options, checks the lock and takes it when it is free.
    rtl::HRESULT LoadDocument(int32_t& result) final;
    // DoSave, the file size refreshed, the host's save notifier told.
    rtl::HRESULT WriteDocument(int32_t saveOption, int32_t& result) final;
    rtl::HRESULT GetHostCode(int32_t& value) override;
    rtl::HRESULT GetHostCode2(int32_t& value) override;
    rtl::HRESULT GetViewCount(int32_t& count) final;
    rtl::HRESULT GetFileName(std::u16string& fileName) final;
    // Gives the old name and takes the new one; announced (notification 4 with the old name)
    // unless either name has the extension ".$$$".
    rtl::HRESULT Rename(const std::u16string& newFileName, std::u16string& oldFileName) override;
    rtl::HRESULT GetKind(std::u16string& kind) final;
    rtl::HRESULT GetModified(rtl::BOOL32& modified) override;
    rtl::HRESULT GetHostValue(int32_t& value) final;
    rtl::HRESULT GetHostValue2(int32_t& value) final;
    rtl::HRESULT GetFileSize(double& size) override;
    rtl::HRESULT RefreshFileSize() final;
    rtl::HRESULT GetServerModule(IServerModule** module) final;
    // Fails for an index outside the list.
    rtl::HRESULT GetView(int32_t index, IServerView** view) final;
    rtl::HRESULT FindViewByName(const std::u16string& name, IServerView** view) final;
    rtl::HRESULT NotifyViews(rtl::IInterface* notification) final;
    rtl::HRESULT GetHostCode3(int32_t& value) override;
    // The module name, ".", the kind.
    rtl::HRESULT GetQualifiedKind(std::u16string& kind) override;
    rtl::HRESULT SetFileSize(double size) final;
    // result -1 (after reporting it with the message kind, unless the workspace suppresses that)
    // when another owner holds the file's lock; 0 otherwise, also while this document holds it.
    rtl::HRESULT CheckLock(int32_t messageKind, int32_t& result) final;
    rtl::HRESULT AcquireLock() final;
    rtl::HRESULT ReleaseLock() final;
    rtl::HRESULT CloseFileHandle() final;
    rtl::HRESULT ReopenFileHandle() final;
    rtl::HRESULT IsLocked(uint8_t& locked) final;
    // Writes the document unless another owner holds its lock (then reported, result 0).
    rtl::HRESULT Save(int32_t saveOption, int32_t& result) final;
    // Writes the document under the new name unless another owner holds the new name's lock; the
    // lock moves to the new name. When the writing fails the document keeps its old name and lock.
    rtl::HRESULT SaveAs(const std::u16string& newFileName, int32_t saveOption, int32_t& result) final;
    rtl::HRESULT QueryText(int32_t value1, const std::u16string& text, int32_t value2, int32_t value3,
                           rtl::BOOL32& answer) override;
    rtl::HRESULT DocumentHook2() override;
    rtl::HRESULT QueryInterfaceObject(rtl::IInterface** object) override;
    rtl::HRESULT TextHook(const std::u16string& text, int32_t value) override;
    // Whether the host gives the file this document's kind (false without host).
    rtl::HRESULT IsFileOfKind(const std::u16string& filePath, rtl::BOOL32& ofKind) override;
    rtl::HRESULT QueryFlag(int32_t value1, int32_t value2, int32_t value3, rtl::BOOL32& answer) override;

    // ---- IServerNotificationHandler --------------------------------------------------------------
    // The periodic call-back: re-examines the lock of the file and announces every change of the
    // lock state (notification 300).
    rtl::HRESULT HandleNotification(uint32_t cookie) final;

    // True while the document holds its file or its lock file open.
    bool Locked() const;

    // ---- Fields ------------------------------------------------------------------------------------
    std::string FileName; // full path; a bare name for a document without a file
    std::string Kind;
    rtl::BOOL32 Modified = rtl::kFalse32;
    rtl::ComPtr<IServerModule> Module;
    int32_t HostValue = 0;
    int32_t HostValue2 = 0;
    double FileSize = 0;
    os::HANDLE FileHandle;     // the document file held open while locked; INVALID_HANDLE_VALUE: none
    os::HANDLE LockFileHandle; // the open lock file while this document owns it; INVALID_HANDLE_VALUE: none
    uint32_t NotificationCookie = 0;
    bool LockedByOther = false;
    std::vector<rtl::ComPtr<IServerView>> Views;

protected:
    // Construction steps 1 and 2.
    TServerDocument(IServerModule* module, std::string kind, std::string fileName);

    // Finishes the construction of a document that a descendant's Create just made with
    // rtl::MakeCounted: registers the periodic call-back with the host, then Initialize. Returns it.
    template <class T> static rtl::ComPtr<T> Construct(rtl::ComPtr<T> document) {
        document->CompleteConstruction();
        return document;
    }

    // The last step of construction (a descendant makes its first view here).
    virtual void Initialize() = 0;
    // The file mode the document file is held open with: read, others may read but not write.
    virtual uint16_t GetShareMode();
    // Reads the file; result non-zero on success. The base reads nothing and answers 0.
    virtual void DoLoad(int32_t& result);
    // Writes the file; result non-zero on success. The base writes nothing and answers 0.
    virtual void DoSave(int32_t saveOption, int32_t& result);

private:
    void CompleteConstruction();
    void SendDocumentNotification(int32_t code);
    void SendDocumentNotification(int32_t code, const std::string& text);
    rtl::ComPtr<IServerView> ViewAt(int32_t index) const;
    // Locking applies to the file: lock options given, locking enabled, and the file lies where
    // locks are taken.
    bool LockingApplies() const;
    // The file lies in the build-output folder of another project than the one whose folder holds it.
    bool InForeignBuildFolder() const;
    // The lock of the file name given, released when the workspace gives lock options and the
    // document is locked.
    void ReleaseLockOf(const std::string& fileName);
    void DoCheckLock(int32_t messageKind, int32_t& result);
    void DoAcquireLock();
    void DoReopenFileHandle();
    void DoWriteDocument(int32_t saveOption, int32_t& result);
    void DoRename(const std::string& newFileName, std::string& oldFileName);
    void DoSaveAs(const std::string& newFileName, int32_t saveOption, int32_t& result);
    void DoHandleNotification(uint32_t cookie);
};

} // namespace gorvik
