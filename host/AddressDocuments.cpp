/*
 * Provides host-side documents reached by address, their page views, and the server that installs
 * two page kinds and makes the documents. Each made document starts with one view named "Page";
 * more views are added with AddPageView and found by index or by name. Public switches on the
 * document and its views refuse the activation, address-handler or address-source interfaces, or
 * decline opened addresses. Fields record what a plug-in did (addresses opened or shown,
 * activations) so a test can vary the host and check the results. Views keep a pointer back to
 * their document, which detaches every view it made when it is destroyed.
 */
#include "host/AddressDocuments.h"

#include "host/Host.h"
#include "rtl/SysUtils.h"

namespace host {

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// Compares ignoring case, so "Main.Page" and "MAIN.PAGE" are the same address.
bool SameAddress(const std::u16string& a, const std::u16string& b) {
    return rtl::SameText(Utf16ToUtf8(a), Utf16ToUtf8(b));
}

// Hands out a counted reference, or refuses the interface.
rtl::HRESULT Refuse(void** obj) {
    // The out pointer is cleared when given, so a refused caller never sees a stale pointer.
    if (obj)
        *obj = nullptr;
    return rtl::E_NOINTERFACE;
}

} // namespace

// ---- THostPageView -------------------------------------------------------------------------------------

THostPageView::THostPageView(THostAddressDocument* document, std::u16string name, std::u16string parameters)
    : Name(std::move(name)), Parameters(std::move(parameters)), FDocument(document) {}

rtl::HRESULT THostPageView::QueryInterface(const rtl::TGUID& iid, void** obj) {
    // Activation is refused unless OffersActivation is set; all other interfaces go through the
    // usual lookup.
    if (iid == gorvik::IDocumentActivation::IID && !OffersActivation)
        return Refuse(obj);
    return Implements::QueryInterface(iid, obj);
}

rtl::HRESULT THostPageView::SetHolder(gorvik::IExternalFormHolder* holder) {
    FHolder = holder;
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::ShowInParent() {
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::ReleaseWindow() {
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::GetBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) {
    // Returns whatever SetBounds last stored.
    left = FLeft;
    top = FTop;
    width = FWidth;
    height = FHeight;
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::GetCaption(std::u16string& caption) {
    caption = Name;
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::GetHandle(os::HWND& handle) {
    handle = nullptr; // a page of the host has no window of the plug-in's
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::HideForm() {
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::FocusForm() {
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::ShowForm() {
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::FocusActiveControl() {
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::GetViewKindCode(int32_t& code) {
    code = 0;
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::GetViewName(std::u16string& name) {
    name = Name;
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::GetViewParameters(std::u16string& parameters) {
    parameters = Parameters;
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::SetViewParameters(const std::u16string& parameters) {
    Parameters = parameters;
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::ReceiveNotification(rtl::IInterface*) {
    return rtl::S_OK;
}

// The index argument is ignored: this gives the same text as GetViewParameters.
rtl::HRESULT THostPageView::GetViewParametersEx(int32_t, std::u16string& parameters) {
    parameters = Parameters;
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::SetViewParametersEx(const std::u16string& parameters) {
    Parameters = parameters;
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::GetDocument(gorvik::IServerDocument** document) {
    // A null out pointer gives E_POINTER; otherwise the caller gets a counted reference to the
    // owning document.
    if (!document)
        return rtl::E_POINTER;
    *document = rtl::ComPtr<gorvik::IServerDocument>(FDocument).detach();
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::ViewHook() {
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::UpdateStatusBar() {
    return rtl::S_OK;
}

rtl::HRESULT THostPageView::Activate() {
    // Counts calls so a test can check how often the plug-in activated the page.
    ++Activations;
    return rtl::S_OK;
}

// ---- THostAddressDocument ------------------------------------------------------------------------------

THostAddressDocument::THostAddressDocument(THostLink link, std::string kind, std::string fileName)
    : Implements(link, std::move(kind), fileName), Address(Utf8ToUtf16(fileName)), FLink(link) {}

THostAddressDocument::~THostAddressDocument() {
    // Every view this document made is detached before the document goes.
    for (const auto& view : FViews)
        view->Detach();
}

rtl::ComPtr<THostPageView> THostAddressDocument::AddPageView(const std::u16string& name,
                                                             const std::u16string& parameters) {
    // Views are kept in the order they are added, which is the order GetView indexes them.
    rtl::ComPtr<THostPageView> view(rtl::MakeCounted<THostPageView>(this, name, parameters));
    FViews.push_back(view);
    return view;
}

rtl::HRESULT THostAddressDocument::QueryInterface(const rtl::TGUID& iid, void** obj) {
    // Each address interface is refused when its switch is off.
    if ((iid == gorvik::IAddressHandler::IID && !OffersAddressHandler) ||
        (iid == gorvik::IAddressSource::IID && !OffersAddressSource))
        return Refuse(obj);
    return Implements::QueryInterface(iid, obj);
}

rtl::HRESULT THostAddressDocument::GetViewCount(int32_t& count) {
    count = static_cast<int32_t>(FViews.size());
    return rtl::S_OK;
}

rtl::HRESULT THostAddressDocument::GetView(int32_t index, gorvik::IServerView** view) {
    // The out pointer is cleared first, so an index outside 0..count-1 leaves it null and ends in
    // an EListError.
    if (view)
        *view = nullptr;
    return rtl::SafeCall([&] {
        if (index < 0 || index >= static_cast<int32_t>(FViews.size()))
            throw rtl::EListError("List index out of bounds (" + Number(index) + ")");
        *view = rtl::ComPtr<gorvik::IServerView>(FViews[static_cast<size_t>(index)].get()).detach();
    });
}

rtl::HRESULT THostAddressDocument::FindViewByName(const std::u16string& name, gorvik::IServerView** view) {
    if (!view)
        return rtl::E_POINTER;
    *view = nullptr;
    // Takes the first view whose name matches ignoring case. With no match, it still returns S_OK
    // with a null view.
    for (const auto& candidate : FViews)
        if (SameAddress(candidate->Name, name)) {
            *view = rtl::ComPtr<gorvik::IServerView>(candidate.get()).detach();
            break;
        }
    return rtl::S_OK;
}

rtl::HRESULT THostAddressDocument::OpenAddress(const std::u16string& address, rtl::BOOL32& handled) {
    handled = rtl::kFalse32;
    return rtl::SafeCall([&] {
        // Every call is logged and kept in OpenedAddresses. Only with TakesAddresses is the
        // address added to Shown and reported handled.
        FLink.Host().Log().Record("AddressDocument", "OpenAddress", {Quote(Address), Quote(address)});
        OpenedAddresses.push_back(address);
        if (TakesAddresses)
            Shown.push_back(address);
        handled = rtl::ToBool32(TakesAddresses);
    });
}

rtl::HRESULT THostAddressDocument::GetAddress(std::u16string& address) {
    address = Address;
    return rtl::S_OK;
}

rtl::HRESULT THostAddressDocument::MatchesAddress(const std::u16string& address, rtl::BOOL32& matches) {
    // Matches the document's own address or any address it was shown. After OpenAddress("b.Page")
    // with TakesAddresses set, "B.PAGE" matches.
    bool shown = SameAddress(address, Address);
    for (const std::u16string& other : Shown)
        shown = shown || SameAddress(address, other);
    matches = rtl::ToBool32(shown);
    return rtl::S_OK;
}

// ---- THostAddressServer --------------------------------------------------------------------------------

THostAddressServer::THostAddressServer(THostLink link) : THostDocumentServer(std::move(link), kAddressServerName) {}

rtl::ComPtr<THostAddressServer> THostAddressServer::Install(THost& host) {
    rtl::ComPtr<THostAddressServer> server(rtl::MakeCounted<THostAddressServer>(host.Link()));
    // Registers the ".Tasks" and ".Page" kinds under this server, then adds the server as a host
    // module.
    host.Documents().RegisterKind({kTaskPageKind, kAddressServerName, {".Tasks"}, false});
    host.Documents().RegisterKind({kAddressPageKind, kAddressServerName, {".Page"}, false});
    host.AddServerModule(kAddressServerName, server.get());
    return server;
}

rtl::ComPtr<THostAddressDocument> THostAddressServer::MakeDocument(const std::string& kind,
                                                                   const std::string& fileName) {
    rtl::ComPtr<THostAddressDocument> made(rtl::MakeCounted<THostAddressDocument>(Link(), kind, fileName));
    // Every made document starts with one page view named "Page".
    made->AddPageView(u"Page");
    return made;
}

} // namespace host
