// Minimal host objects for tests of the host contracts: every operation answers E_NOTIMPL
// unless a test needs it. They also show that each contract can be implemented as declared.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "rtl/Interfaces.h"

#include <string>

namespace gorvik::hostfakes {

// Expands to a function body that returns E_NOTIMPL; because it stands where the body goes after
// override, it ends that declaration, and the next method's return type follows on the same line.
// It is undefined at the end of the header so it does not reach files that include this one.
#define GORVIK_FAKE_NOT_IMPLEMENTED                                                                          \
    { return rtl::E_NOTIMPL; }

// Implements IClient on rtl::TInterfacedObject through rtl::Implements; none of its operations is
// implemented, so every call answers E_NOTIMPL and leaves any out parameter as the caller passed
// it, which suits code that must be handed a client but should not depend on any answer.
class TFakeClient : public rtl::Implements<rtl::TInterfacedObject, IClient> {
public:
    // Each declaration carries override, so a parameter list or return type that drifts from the
    // IClient contract stops the build instead of adding a new, unused method. Values such as the
    // current view, the main window handle or the default font are never set here, so a caller
    // must check the result before reading them.
    rtl::HRESULT SendNotification(rtl::IInterface*) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        RegisterNotificationHandler(INotificationHandler*) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        UnregisterNotificationHandler(INotificationHandler*) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        IsBlockingNotifications(rtl::BOOL32&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetCurrentView(IServerView**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetDocumentByPath(const std::u16string&,
                          IServerDocument**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        OpenDocument(const std::u16string&, const std::u16string&,
                     IServerDocument**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        ShowDocument(IServerDocument*) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetDocumentKindOfFile(const std::u16string&,
                              std::u16string&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetDocumentKindImageName(const std::u16string&, int32_t,
                                 std::u16string&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetSaveNotifier(IServerDocument*) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetServerModuleCount(int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetServerModule(int32_t, IServerModule**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetServerModuleByName(const std::u16string&,
                              IServerModule**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        StartServer(const std::u16string&, IServerModule**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        AddPanelView(IServerView*) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetGUIManager(IGUIManager**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetApplicationHandle(os::HWND&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetMainWindowHandle(os::HWND&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetDefaultFont(int32_t, rtl::BOOL32&, std::u16string&, int32_t&, int32_t&, int32_t&,
                       int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetOptionsManager(IOptionsManager**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetNotificationRegistry(INotificationRegistry**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetNavigationService(INavigationService**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetHelpReferenceFile(const std::u16string&,
                             std::u16string&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        IsHostStarted(rtl::BOOL32&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        IsShuttingDown(rtl::BOOL32&) override GORVIK_FAKE_NOT_IMPLEMENTED
};

// A translation manager that reports itself active but translates nothing.
class TFakeTranslationManager : public rtl::Implements<rtl::TInterfacedObject, ITranslationManager> {
public:
    // Translate and SetFormContext answer E_NOTIMPL and leave the output string and flag as they
    // were passed in.
    rtl::HRESULT Translate(const std::u16string&, const std::u16string&, std::u16string&,
                           rtl::BOOL32&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        SetFormContext(const std::u16string&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        IsActive(rtl::BOOL32& active) override {
        // IsActive always succeeds with kTrue32, so a caller that checks activity and then
        // translates gets S_OK and true first, then E_NOTIMPL from Translate.
        active = rtl::kTrue32;
        return rtl::S_OK;
    }
};

// A server module that only knows its name; every other operation, including document creation,
// view lookup and object queries, answers E_NOTIMPL.
class TFakeServerModule : public rtl::Implements<rtl::TInterfacedObject, IServerModule> {
public:
    // Document and view counts are never written, so a caller cannot take them as zero without
    // checking the result.
    rtl::HRESULT Idle() override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        ReceiveNotification(rtl::IInterface*) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        CreateDocument(const std::u16string&, const std::u16string&,
                       IServerDocument**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        DestroyDocument(IServerDocument*) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetClient(IClient**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetCommandLauncher(ICommandLauncher**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetDocumentCount(int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetDocument(int32_t, IServerDocument**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetModuleHandle(os::HINSTANCE&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetModuleName(std::u16string& name) override {
        // The name is fixed, so a test that looks modules up by name or compares it can match on
        // u"Gorvik" exactly.
        name = u"Gorvik";
        return rtl::S_OK;
    }
    // The remaining operations, from process control to CreateDocumentEx, end the same way through
    // the macro.
    rtl::HRESULT GetProcessControl(IProcessControl**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetViewCount(int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetView(int32_t, IServerView**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        CreateDocumentOptionsView(const std::u16string&,
                                  IDocumentOptionsView**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        QueryObject(int32_t, rtl::IInterface**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        QueryObjectEx(int32_t, int32_t, rtl::IInterface**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        RemoveView(IServerView*) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        AddView(IServerView*) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        CreateDocumentEx(const std::u16string&, const std::u16string&, uint8_t,
                         IServerDocument**) override GORVIK_FAKE_NOT_IMPLEMENTED
};

// A document that counts its destruction.
class TFakeServerDocument : public rtl::Implements<rtl::TInterfacedObject, IServerDocument> {
public:
    // The counter is optional and not owned: with null nothing is counted, otherwise the
    // pointed-to int must outlive the document.
    explicit TFakeServerDocument(int* destroyed = nullptr) : FDestroyed(destroyed) {}
    ~TFakeServerDocument() override {
        // Each destroyed document adds one, so several documents may share a counter; two sharing
        // a counter that starts at 0 leave it at 2 once both are gone.
        if (FDestroyed)
            ++*FDestroyed;
    }

    // All document operations other than GetFileName answer E_NOTIMPL, including loading, saving,
    // locking and view access.
    rtl::HRESULT AddView(IServerView*) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        SetModified(rtl::BOOL32) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        SetHostValue(int32_t) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        SetHostValue2(int32_t) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        DocumentHook() override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        LoadDocument(int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        WriteDocument(int32_t, int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetHostCode(int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetHostCode2(int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetViewCount(int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetFileName(std::u16string& fileName) override {
        // Every document reports this same path, however it was made, so tests can check code that
        // reads a document's file name against one known value.
        fileName = u"/bench/Devices.Gorvik";
        return rtl::S_OK;
    }
    // From Rename to QueryFlag the rest are stubs as well; the last one closes with the macro, and
    // the counter pointer follows as the class's only field.
    rtl::HRESULT Rename(const std::u16string&,
                        std::u16string&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetKind(std::u16string&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetModified(rtl::BOOL32&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetHostValue(int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetHostValue2(int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetFileSize(double&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        RefreshFileSize() override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetServerModule(IServerModule**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetView(int32_t, IServerView**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        FindViewByName(const std::u16string&, IServerView**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        NotifyViews(rtl::IInterface*) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetHostCode3(int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        GetQualifiedKind(std::u16string&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        SetFileSize(double) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        CheckLock(int32_t, int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        AcquireLock() override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        ReleaseLock() override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        CloseFileHandle() override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        ReopenFileHandle() override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        IsLocked(uint8_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        Save(int32_t, int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        SaveAs(const std::u16string&, int32_t, int32_t&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        QueryText(int32_t, const std::u16string&, int32_t, int32_t,
                  rtl::BOOL32&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        DocumentHook2() override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        QueryInterfaceObject(rtl::IInterface**) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        TextHook(const std::u16string&, int32_t) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        IsFileOfKind(const std::u16string&, rtl::BOOL32&) override GORVIK_FAKE_NOT_IMPLEMENTED rtl::HRESULT
        QueryFlag(int32_t, int32_t, int32_t, rtl::BOOL32&) override GORVIK_FAKE_NOT_IMPLEMENTED

        private : int* FDestroyed;
};

#undef GORVIK_FAKE_NOT_IMPLEMENTED

} // namespace gorvik::hostfakes
