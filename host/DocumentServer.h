// The server module of a server built into the host (the schematic editor, the address pages): a
// module whose only state is the list of its open documents. Documents are made by the server on
// the host's request, found by their file name and destroyed on request; the server has no views,
// panels, process control or options of its own, and asks its subclass only how to make a document
// of a kind.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "host/CallLog.h"
#include "host/Host.h"
#include "host/HostLink.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// TDocument: the server's document class (a THostDocument); TInterfaces: what the server answers
// beside IServerModule.
template <class TDocument, class... TInterfaces>
class THostDocumentServer : public rtl::Implements<rtl::TInterfacedObject, gorvik::IServerModule, TInterfaces...> {
public:
    const std::vector<rtl::ComPtr<TDocument>>& Documents() const { return FDocuments; }

    // The open document of the file name (letter case ignored); nullptr when none.
    TDocument* FindDocument(std::string_view fileName) const {
        for (const auto& document : FDocuments) {
            std::u16string name;
            rtl::CheckResult(document->GetFileName(name));
            if (rtl::SameText(rtl::Utf16ToUtf8(name), fileName))
                return document.get();
        }
        return nullptr;
    }

    // The document of the kind, made by the subclass and kept in the list; fails naming the kind
    // when the server opens no documents of it.
    rtl::HRESULT CreateDocument(const std::u16string& kind, const std::u16string& fileName,
                                gorvik::IServerDocument** document) override {
        if (document)
            *document = nullptr;
        return rtl::SafeCall([&] {
            rtl::ComPtr<TDocument> made = MakeDocument(rtl::Utf16ToUtf8(kind), rtl::Utf16ToUtf8(fileName));
            FDocuments.push_back(made);
            if (document)
                *document = rtl::ComPtr<gorvik::IServerDocument>(made.get()).detach();
        });
    }
    rtl::HRESULT CreateDocumentEx(const std::u16string& kind, const std::u16string& fileName, uint8_t,
                                  gorvik::IServerDocument** document) override {
        return CreateDocument(kind, fileName, document);
    }
    // Forgets the document; one the server does not hold is ignored.
    rtl::HRESULT DestroyDocument(gorvik::IServerDocument* document) override {
        std::erase_if(FDocuments, [&](const rtl::ComPtr<TDocument>& known) {
            return rtl::SameObject(static_cast<gorvik::IServerDocument*>(known.get()), document);
        });
        return rtl::S_OK;
    }
    rtl::HRESULT GetDocumentCount(int32_t& count) override {
        count = static_cast<int32_t>(FDocuments.size());
        return rtl::S_OK;
    }
    rtl::HRESULT GetDocument(int32_t index, gorvik::IServerDocument** document) override {
        if (document)
            *document = nullptr;
        return rtl::SafeCall([&] {
            if (index < 0 || static_cast<size_t>(index) >= FDocuments.size())
                throw rtl::EListError(FName + " has no document " + Number(index));
            if (document)
                *document = rtl::ComPtr<gorvik::IServerDocument>(FDocuments[static_cast<size_t>(index)].get()).detach();
        });
    }

    rtl::HRESULT GetClient(gorvik::IClient** client) override {
        if (client)
            *client = nullptr;
        return rtl::SafeCall([&] {
            rtl::ComPtr<gorvik::IClient> own(FLink.Host().Client());
            if (client)
                *client = own.detach();
        });
    }
    rtl::HRESULT GetModuleName(std::u16string& name) override {
        name = rtl::Utf8ToUtf16(FName);
        return rtl::S_OK;
    }
    rtl::HRESULT GetModuleHandle(os::HINSTANCE& handle) override {
        handle = nullptr; // part of the host, no library of its own
        return rtl::S_OK;
    }
    rtl::HRESULT Idle() override { return rtl::S_OK; }
    rtl::HRESULT ReceiveNotification(rtl::IInterface*) override { return rtl::S_OK; }

    // No commands, process control, options views or objects unless the subclass offers them.
    rtl::HRESULT GetCommandLauncher(gorvik::ICommandLauncher** launcher) override { return Nothing(launcher); }
    rtl::HRESULT GetProcessControl(gorvik::IProcessControl** control) override { return Nothing(control); }
    rtl::HRESULT CreateDocumentOptionsView(const std::u16string&, gorvik::IDocumentOptionsView** view) override {
        return Nothing(view);
    }
    rtl::HRESULT QueryObject(int32_t, rtl::IInterface** object) override { return Nothing(object); }
    rtl::HRESULT QueryObjectEx(int32_t, int32_t, rtl::IInterface** object) override { return Nothing(object); }

    // The documents show no views of the server's and it has no panels.
    rtl::HRESULT GetViewCount(int32_t& count) override {
        count = 0;
        return rtl::S_OK;
    }
    rtl::HRESULT GetView(int32_t index, gorvik::IServerView** view) override {
        if (view)
            *view = nullptr;
        return rtl::SafeCall([&] { throw rtl::EListError(FName + " has no view " + Number(index)); });
    }
    rtl::HRESULT AddView(gorvik::IServerView*) override {
        return rtl::SafeCall([&] { throw rtl::Exception(FName + " has no panels"); });
    }
    rtl::HRESULT RemoveView(gorvik::IServerView*) override { return rtl::S_OK; }

protected:
    // name: the module name, which also opens the messages of its failures.
    THostDocumentServer(THostLink link, std::string name) : FLink(std::move(link)), FName(std::move(name)) {}

    // A new document of the kind for the file; raises for a kind the server does not open.
    virtual rtl::ComPtr<TDocument> MakeDocument(const std::string& kind, const std::string& fileName) = 0;

    THostLink& Link() { return FLink; }

private:
    template <class T>
    static rtl::HRESULT Nothing(T** out) {
        if (out)
            *out = nullptr;
        return rtl::S_OK;
    }

    THostLink FLink;
    std::string FName;
    std::vector<rtl::ComPtr<TDocument>> FDocuments;
};

} // namespace host
