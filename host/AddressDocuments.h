// Documents of the host that show reference addresses: the task page "PickATask" that opens any
// address handed to it, and address pages with views of their own. They are served by one host
// server, "AddressPages", so that they appear among the running modules' documents and views as
// a plug-in's would. Every address they are asked to open, and every activation of their views,
// is recorded.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "host/DocumentServer.h"
#include "host/Documents.h"
#include "host/HostLink.h"
#include "rtl/Interfaces.h"

#include <string>
#include <vector>

namespace host {

class THost;
class THostAddressDocument;

inline constexpr const char* kAddressServerName = "AddressPages";
// Kinds of the server: the task page (extension ".Tasks") and address pages (".Page").
inline constexpr const char* kTaskPageKind = "PICKATASK";
inline constexpr const char* kAddressPageKind = "ADDRESSPAGE";

// A view of an address document: a name and parameters; it remembers its holder and counts its
// activations.
class THostPageView
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::IServerDocumentView, gorvik::IDocumentActivation> {
public:
    THostPageView(THostAddressDocument* document, std::u16string name, std::u16string parameters);

    // Whether the view answers IDocumentActivation.
    bool OffersActivation = true;
    int Activations = 0;
    std::u16string Name;
    std::u16string Parameters;

    rtl::HRESULT QueryInterface(const rtl::TGUID& iid, void** obj) override;

    rtl::HRESULT SetHolder(gorvik::IExternalFormHolder* holder) override;
    rtl::HRESULT ShowInParent() override;
    rtl::HRESULT ReleaseWindow() override;
    rtl::HRESULT GetBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) override;
    rtl::HRESULT GetCaption(std::u16string& caption) override;
    rtl::HRESULT GetHandle(os::HWND& handle) override;
    rtl::HRESULT HideForm() override;
    rtl::HRESULT SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    rtl::HRESULT FocusForm() override;
    rtl::HRESULT ShowForm() override;
    rtl::HRESULT FocusActiveControl() override;
    rtl::HRESULT GetViewKindCode(int32_t& code) override;
    rtl::HRESULT GetViewName(std::u16string& name) override;
    rtl::HRESULT GetViewParameters(std::u16string& parameters) override;
    rtl::HRESULT SetViewParameters(const std::u16string& parameters) override;
    rtl::HRESULT ReceiveNotification(rtl::IInterface* notification) override;
    rtl::HRESULT GetViewParametersEx(int32_t value, std::u16string& parameters) override;
    rtl::HRESULT SetViewParametersEx(const std::u16string& parameters) override;
    rtl::HRESULT GetDocument(gorvik::IServerDocument** document) override;
    rtl::HRESULT ViewHook() override;
    rtl::HRESULT UpdateStatusBar() override;
    rtl::HRESULT Activate() override;

    // The document goes: the view forgets it.
    void Detach() { FDocument = nullptr; }

private:
    THostAddressDocument* FDocument; // not counted: the document owns its views
    rtl::ComPtr<gorvik::IExternalFormHolder> FHolder;
    int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
};

// A host document with an address of its own that may open other addresses. Which of the two
// address interfaces it answers, and whether it takes the addresses it is asked to open, are set
// by the test.
class THostAddressDocument
    : public rtl::Implements<THostDocument, gorvik::IAddressHandler, gorvik::IAddressSource> {
public:
    THostAddressDocument(THostLink link, std::string kind, std::string fileName);
    ~THostAddressDocument() override;

    bool OffersAddressHandler = true;
    bool OffersAddressSource = true;
    // The answer to OpenAddress; a taken address is also shown by the document from then on.
    bool TakesAddresses = true;
    // The document's own address (GetAddress); it also shows every address in Shown.
    std::u16string Address;
    std::vector<std::u16string> Shown;
    std::vector<std::u16string> OpenedAddresses;

    // Adds a view of the name and parameters.
    rtl::ComPtr<THostPageView> AddPageView(const std::u16string& name, const std::u16string& parameters = {});
    const std::vector<rtl::ComPtr<THostPageView>>& Views() const { return FViews; }

    rtl::HRESULT QueryInterface(const rtl::TGUID& iid, void** obj) override;

    rtl::HRESULT GetViewCount(int32_t& count) override;
    rtl::HRESULT GetView(int32_t index, gorvik::IServerView** view) override;
    rtl::HRESULT FindViewByName(const std::u16string& name, gorvik::IServerView** view) override;

    rtl::HRESULT OpenAddress(const std::u16string& address, rtl::BOOL32& handled) override;
    rtl::HRESULT GetAddress(std::u16string& address) override;
    rtl::HRESULT MatchesAddress(const std::u16string& address, rtl::BOOL32& matches) override;

private:
    THostLink FLink;
    std::vector<rtl::ComPtr<THostPageView>> FViews;
};

// The host server of the address documents. A new document gets one view, "Page", and the
// document's file name as its address.
class THostAddressServer : public THostDocumentServer<THostAddressDocument> {
public:
    explicit THostAddressServer(THostLink link);

    // Adds the server to the host with its two document kinds; the server it added.
    static rtl::ComPtr<THostAddressServer> Install(THost& host);

protected:
    rtl::ComPtr<THostAddressDocument> MakeDocument(const std::string& kind, const std::string& fileName) override;
};

} // namespace host
