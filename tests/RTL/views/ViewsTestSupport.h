// What the tests of the external forms, views, holder panel and options pages share: a screen on
// the test clock with the host stand-in beside it, forms that tell when they are freed, self-drawn
// controls with a value, and a module that makes editor documents and options forms.
#pragma once

#include "RTL/RT_ClientServerInterface.h"
#include "common/VclTestSupport.h"

#include "RTL/COMPONENTS/XP/XPControls.h"
#include "RTL/ExternalForm.h"
#include "RTL/RT_OptionsPages.h"
#include "RTL/RT_ServerDocument.h"
#include "RTL/RT_ServerImplementation.h"
#include "RTL/RT_ServerImplementation_Views.h"
#include "RTL/Rt_forms.h"
#include "RTL/RT_ClientAPI.h"
#include "host/Documents.h"
#include "host/GUIManager.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "host/Windows.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace viewstest {

using rtl::ComPtr;

// Sets the flag when the form is freed.
class TFlaggedForm : public vcl::TForm {
public:
    TFlaggedForm(vcl::TComponent* owner, bool* freed) : vcl::TForm(owner), FFreed(freed) {
        SetBounds(10, 20, 200, 100);
        SetCaption("Flagged");
    }
    ~TFlaggedForm() override {
        if (FFreed)
            *FFreed = true;
    }

private:
    bool* FFreed;
};

// A docking panel with a coloured client area and a label-like child panel.
class TTestPanelForm : public gorvik::TServerPanelForm {
public:
    explicit TTestPanelForm(vcl::TComponent* owner) : TServerPanelForm(owner) {
        ReadFormResource([this](vcl::TReader& reader) {
            SetCaption("Instruments");
            SetColor(vcl::clWhite);
            Box = vcl::Create<vcl::TPanel>(this);
            reader.ReadComponent(Box, [&] {
                Box->SetParent(this);
                Box->SetBounds(20, 20, 60, 40);
                Box->SetBevelOuter(vcl::TBevelCut::bvNone);
                Box->SetParentColor(false);
                Box->SetColor(vcl::clNavy);
            });
        });
    }
    vcl::TPanel* Box = nullptr;
};

// An editor form whose view parameters are a text of its own.
class TTestEditorForm : public gorvik::TServerEditorForm {
public:
    explicit TTestEditorForm(vcl::TComponent* owner) : TServerEditorForm(owner) {
        ReadFormResource([this](vcl::TReader& reader) {
            SetCaption("Editor");
            SetColor(vcl::clSilver);
            auto* box = vcl::Create<vcl::TPanel>(this);
            reader.ReadComponent(box, [&] {
                box->SetParent(this);
                box->SetAlign(vcl::alBottom);
                box->SetHeight(40);
                box->SetBevelOuter(vcl::TBevelCut::bvNone);
                box->SetParentColor(false);
                box->SetColor(vcl::clMaroon);
            });
        });
    }
    void SetViewParameters(const std::string& parameters) override { Parameters = parameters; }
    void GetViewParameters(std::string& parameters) override { parameters = Parameters; }
    std::string Parameters = "PortID=ALL";
};

// A self-drawn control with a value: modified while the value differs from the accepted one.
// Counts the questions it was asked.
class TValueControl : public gorvik::TXPCustomControl {
public:
    explicit TValueControl(vcl::TComponent* owner) : TXPCustomControl(owner) {}
    bool IsModified() override {
        ++Asked;
        return Value != Accepted;
    }
    void ClearModified() override {
        ++Accepts;
        Accepted = Value;
    }
    int Value = 0;
    int Accepted = 0;
    int Asked = 0;
    int Accepts = 0;
};

// A document that has no file contents and shows one editor view.
class TEditorDocument : public gorvik::TServerDocument {
public:
    static ComPtr<TEditorDocument> Create(gorvik::IServerModule* module, const std::string& kind,
                                          const std::string& fileName) {
        return Construct(rtl::MakeCounted<TEditorDocument>(module, kind, fileName));
    }
    TTestEditorForm* Form = nullptr;
    ComPtr<gorvik::TServerDocumentEditorView> View;
    // The qualified kind the document answers; empty: the module's name and the kind.
    std::u16string QualifiedKind;

    rtl::HRESULT GetQualifiedKind(std::u16string& kind) override {
        if (QualifiedKind.empty())
            return TServerDocument::GetQualifiedKind(kind);
        kind = QualifiedKind;
        return rtl::S_OK;
    }

protected:
    TEditorDocument(gorvik::IServerModule* module, const std::string& kind, const std::string& fileName)
        : TServerDocument(module, kind, fileName) {}
    void Initialize() override {
        Form = new TTestEditorForm(nullptr);
        View = gorvik::TServerDocumentEditorView::Create("EditorView0", this, Form);
        Views.emplace_back(static_cast<gorvik::IServerDocumentView*>(View.get()));
    }
    void DoLoad(int32_t& result) override { result = -1; }
};

// A module of the name "Views" that makes editor documents and registers the options forms given.
class TViewsModule : public gorvik::TServerModule {
public:
    static ComPtr<TViewsModule> Create(gorvik::IClient* client,
                                       std::vector<std::pair<std::string, gorvik::TFormClass>> pages = {}) {
        return Construct(rtl::MakeCounted<TViewsModule>(client, std::move(pages)));
    }
    // The document options form the module makes (nullptr: none).
    gorvik::TFormClass DocumentOptionsForm = nullptr;

protected:
    TViewsModule(gorvik::IClient* client, std::vector<std::pair<std::string, gorvik::TFormClass>> pages)
        : TServerModule(client, "Views"), FPages(std::move(pages)) {}
    void RegisterOptionsPages() override {
        for (const auto& [name, formClass] : FPages)
            RegisterOptionsPage(name, formClass);
    }
    void CreateDocumentInstance(const std::string& kind, const std::string& fileName,
                                ComPtr<gorvik::IServerDocument>& document) override {
        document = TEditorDocument::Create(static_cast<gorvik::IServerModule*>(this), kind, fileName);
    }
    rtl::TObject* CreateDocumentOptionsForm(const std::string&) override {
        return DocumentOptionsForm ? DocumentOptionsForm(nullptr) : nullptr;
    }

private:
    std::vector<std::pair<std::string, gorvik::TFormClass>> FPages;
};

// A screen on the test clock, the host stand-in over temporary folders as the plug-in's client, and
// the options-page wrappers installed.
class ViewsTest : public vcltest::VclTest {
protected:
    ViewsTest() {
        // The host's flat functions are this program's own exports.
        host::KeepHostExports();
        gorvik::BindClientAPI();
        host::THostSettings settings;
        settings.InstallRoot = Temp / "install";
        settings.SettingsFolder = Temp / "settings";
        settings.ProvideWorkspaceLibrary = false;
        Host = std::make_unique<host::THost>(settings);
        gorvik::SetClient(Host->Client());
        gorvik::InitializeOptionsPagesUnit();
        os::ShowWindow(Host->Windows().MainWindow(), os::SW_SHOW);
    }
    ~ViewsTest() override {
        gorvik::FinalizeOptionsPagesUnit();
        Host.reset();
        gorvik::SetClient(nullptr);
    }

    std::vector<std::string> Calls(std::string_view service, std::string_view operation = {}) const {
        return Host->Log().Texts(service, operation);
    }
    // Handles every message that is due.
    void Pump() { Host->PumpMessages(); }

    std::unique_ptr<host::THost> Host;
};

} // namespace viewstest
