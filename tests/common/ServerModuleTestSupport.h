// What the tests of the server module, the lock files and the server documents share: temporary
// folders, an operating-system context over them, a plain-text document with a recording view,
// and a module that makes such documents and records what the framework asks of it.
#pragma once

#include "common/OsTestSettings.h"
#include "common/TempFolder.h"

#include "RTL/RT_ServerDocument.h"
#include "RTL/RT_ServerImplementation.h"
#include "os/Files.h"
#include "os/OsContext.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace servermoduletest {

namespace fs = std::filesystem;
using rtl::ComPtr;

using testsupport::TTempFolder;

using testsupport::SettingsIn;

// Reads and writes files beside the operating-system layer, so no share mode gets in the way.
inline std::string ReadText(const std::string& path) {
    // Reads in binary, so line ends come back byte for byte; a file that cannot be opened reads as
    // "".
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the parent folders first, so a test can write a file deep below a folder that does not
// exist yet; the file is truncated and rewritten whole.
inline void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Passing an error code makes a path that cannot be checked answer false instead of throwing.
inline bool Exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

// What happened, in order.
using TTrace = std::shared_ptr<std::vector<std::string>>;
// Shared, so the module, its documents and their views can each keep a handle and append to one
// ordered list that the test reads afterwards.
inline TTrace MakeTrace() {
    return std::make_shared<std::vector<std::string>>();
}

// A document view that records its notifications and status-bar refreshes.
class TTraceView : public rtl::Implements<rtl::TInterfacedObject, gorvik::IServerDocumentView> {
public:
    // Only ReceiveNotification and UpdateStatusBar leave a trace, each entry prefixed with the
    // view's name; every other call answers S_OK with empty or zero values.
    TTraceView(std::u16string name, TTrace trace) : FName(std::move(name)), FTrace(std::move(trace)) {}

    rtl::HRESULT SetHolder(gorvik::IExternalFormHolder*) override { return rtl::S_OK; }
    rtl::HRESULT ShowInParent() override { return rtl::S_OK; }
    rtl::HRESULT ReleaseWindow() override { return rtl::S_OK; }
    // Every bound is zero; no window exists behind this view.
    rtl::HRESULT GetBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) override {
        left = top = width = height = 0;
        return rtl::S_OK;
    }
    rtl::HRESULT GetCaption(std::u16string& caption) override {
        caption = FName;
        return rtl::S_OK;
    }
    rtl::HRESULT GetHandle(os::HWND& handle) override {
        handle = nullptr;
        return rtl::S_OK;
    }
    rtl::HRESULT HideForm() override { return rtl::S_OK; }
    rtl::HRESULT SetBounds(int32_t, int32_t, int32_t, int32_t) override { return rtl::S_OK; }
    rtl::HRESULT FocusForm() override { return rtl::S_OK; }
    rtl::HRESULT ShowForm() override { return rtl::S_OK; }
    rtl::HRESULT FocusActiveControl() override { return rtl::S_OK; }
    rtl::HRESULT GetViewKindCode(int32_t& code) override {
        code = 0;
        return rtl::S_OK;
    }
    rtl::HRESULT GetViewName(std::u16string& name) override {
        name = FName;
        return rtl::S_OK;
    }
    rtl::HRESULT GetViewParameters(std::u16string& parameters) override {
        parameters.clear();
        return rtl::S_OK;
    }
    rtl::HRESULT SetViewParameters(const std::u16string&) override { return rtl::S_OK; }
    // Records "TextView0.ReceiveNotification" for the view a TTextDocument makes, whatever the
    // notification carries.
    rtl::HRESULT ReceiveNotification(rtl::IInterface*) override {
        FTrace->push_back(rtl::Utf16ToUtf8(FName) + ".ReceiveNotification");
        return rtl::S_OK;
    }
    // The index is ignored, so this answers the same empty parameters as GetViewParameters.
    rtl::HRESULT GetViewParametersEx(int32_t, std::u16string& parameters) override {
        return GetViewParameters(parameters);
    }
    rtl::HRESULT SetViewParametersEx(const std::u16string&) override { return rtl::S_OK; }
    rtl::HRESULT GetDocument(gorvik::IServerDocument** document) override {
        *document = nullptr;
        return rtl::S_OK;
    }
    rtl::HRESULT ViewHook() override { return rtl::S_OK; }
    // Recorded separately from notifications, so a test can tell a status-bar refresh from a
    // notification in the trace.
    rtl::HRESULT UpdateStatusBar() override {
        FTrace->push_back(rtl::Utf16ToUtf8(FName) + ".UpdateStatusBar");
        return rtl::S_OK;
    }

private:
    std::u16string FName;
    TTrace FTrace;
};

// A document whose file is plain text: loading reads it, saving writes Content over it.
class TTextDocument : public gorvik::TServerDocument {
public:
    // Goes through Construct rather than the protected constructor, which is how the framework's
    // construction steps, such as Initialize, run on the new document.
    static ComPtr<TTextDocument> Create(gorvik::IServerModule* module, std::string kind, std::string fileName,
                                        TTrace trace) {
        return Construct(
            rtl::MakeCounted<TTextDocument>(module, std::move(kind), std::move(fileName), std::move(trace)));
    }

    // Filled by a successful load and written out by a save; a test can also set it directly
    // before saving.
    std::string Content;
    // Saving answers failure without writing anything.
    bool FailSave = false;

protected:
    TTextDocument(gorvik::IServerModule* module, std::string kind, std::string fileName, TTrace trace)
        : TServerDocument(module, std::move(kind), std::move(fileName)), FTrace(std::move(trace)) {}

    // Records the file name without its folder, then adds one trace view, so that document
    // notifications reaching the views show up in the same trace as the document's own steps.
    void Initialize() override {
        FTrace->push_back("Initialize " + rtl::ExtractFileName(FileName));
        Views.emplace_back(new TTraceView(u"TextView0", FTrace));
    }
    // Answers 0 and leaves Content unchanged when the file is missing, and -1 after reading it. As
    // with DoSave, -1 means success and 0 failure.
    void DoLoad(int32_t& result) override {
        result = 0;
        if (!rtl::FileExists(FileName))
            return;
        Content = rtl::ReadFileBytes(FileName);
        result = -1;
    }
    // The call is recorded before FailSave is checked, so a save that fails still shows in the
    // trace, e.g. "DoSave a.txt 1" for saveOption 1.
    void DoSave(int32_t saveOption, int32_t& result) override {
        FTrace->push_back("DoSave " + rtl::ExtractFileName(FileName) + " " + std::to_string(saveOption));
        result = 0;
        if (FailSave)
            return;
        // fmCreate truncates or makes the file, so the whole of Content replaces what was there
        // and an empty Content leaves an empty file.
        rtl::TFileStream file(FileName, rtl::fmCreate);
        file.WriteBuffer(Content.data(), static_cast<int32_t>(Content.size()));
        result = -1;
    }

private:
    TTrace FTrace;
};

// A module that makes text documents and records the framework's calls.
class TTestModule : public gorvik::TServerModule {
public:
    // When no name is given, the module is registered under "Gorvik".
    static ComPtr<TTestModule> Create(gorvik::IClient* client, TTrace trace, std::string name = "Gorvik") {
        return Construct(rtl::MakeCounted<TTestModule>(client, std::move(name), std::move(trace)));
    }

    // The factory answers nil.
    bool MakesNoDocument = false;
    // The flag each document creation reached the factory with.
    std::vector<bool> FactoryFlags;
    // Registered by RegisterOptionsPages.
    std::vector<std::pair<std::string, gorvik::TFormClass>> Pages;

protected:
    TTestModule(gorvik::IClient* client, std::string name, TTrace trace)
        : TServerModule(client, std::move(name)), FTrace(std::move(trace)) {}

    // Records that the framework reached this step, so a test can check where it falls among the
    // other calls.
    void AfterCreate() override { FTrace->push_back("AfterCreate"); }
    // Registers the entries in Pages in their vector order; an empty Pages leaves only the trace
    // entry.
    void RegisterOptionsPages() override {
        FTrace->push_back("RegisterOptionsPages");
        for (const auto& [name, formClass] : Pages)
            RegisterOptionsPage(name, formClass);
    }
    // Records the flag before handing on to the base, so FactoryFlags keeps one entry per
    // creation, even when no document results.
    void CreateDocumentFromFactory(const std::string& kind, const std::string& fileName, bool flag,
                                   ComPtr<gorvik::IServerDocument>& document) override {
        FactoryFlags.push_back(flag);
        TServerModule::CreateDocumentFromFactory(kind, fileName, flag, document);
    }
    // Records the kind and the bare file name. With MakesNoDocument set, document is left as it
    // came in, so the framework sees its nil-factory case.
    void CreateDocumentInstance(const std::string& kind, const std::string& fileName,
                                ComPtr<gorvik::IServerDocument>& document) override {
        FTrace->push_back("CreateDocumentInstance " + kind + " " + rtl::ExtractFileName(fileName));
        if (!MakesNoDocument)
            document =
                TTextDocument::Create(static_cast<gorvik::IServerModule*>(this), kind, fileName, FTrace);
    }
    // Notifications that are not document notifications are ignored without a trace entry.
    void DoReceiveNotification(rtl::IInterface* notification) override {
        ComPtr<gorvik::IDocumentNotification> document;
        if (!rtl::Supports(notification, document))
            return;
        // The code starts at 0, and the results of GetCode and GetText1 are not checked, so a
        // failed call records code 0 and no text.
        int32_t code = 0;
        std::u16string text;
        document->GetCode(code);
        document->GetText1(text);
        // Only the file name part of the text is kept. For code 3 and text "/tmp/x/a.txt" the
        // entry reads "Document notification 3 a.txt"; with empty text it reads "Document
        // notification 3".
        FTrace->push_back("Document notification " + std::to_string(code) +
                          (text.empty() ? "" : " " + rtl::ExtractFileName(rtl::Utf16ToUtf8(text))));
    }

private:
    TTrace FTrace;
};

} // namespace servermoduletest
