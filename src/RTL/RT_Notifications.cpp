/*
 * Counted notification objects passed between the plug-in and the host. Each Create wraps a new
 * object made by rtl::MakeCounted in an interface pointer, and the getters report the stored
 * fields. Text getters convert the stored UTF-8 to UTF-16 inside rtl::SafeCall. The soft-design
 * lists are filled by AddItem1 and AddItem2, which convert back to UTF-8.
 */
#include "RTL/RT_Notifications.h"

#include "rtl/SysUtils.h"

namespace gorvik {

namespace {

// The entry of a text list as a wide text; the run-time library's list-index error beyond it.
void GetListItem(const std::vector<std::string>& list, int32_t index, std::u16string& text) {
    // Example: index 2 of a two-entry list raises "List index out of bounds (2)"; it is raised
    // inside SafeCall's lambda.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw rtl::EStringListError(rtl::Format("List index out of bounds (%d)", {index}));
    text = rtl::Utf8ToUtf16(list[static_cast<size_t>(index)]);
}

} // namespace

rtl::HRESULT TNotificationWithCode::GetCode(int32_t& code) noexcept {
    code = Code;
    return rtl::S_OK;
}

rtl::ComPtr<ISystemNotification> TSystemNotification::Create(int32_t code) {
    return rtl::ComPtr<ISystemNotification>(rtl::MakeCounted<TSystemNotification>(code));
}

rtl::ComPtr<IDocumentNotification> TDocumentNotification::Create(int32_t code, IServerDocument* document) {
    // Text2 stays default-constructed, empty.
    return rtl::ComPtr<IDocumentNotification>(
        rtl::MakeCounted<TDocumentNotification>(code, document, std::string()));
}

rtl::ComPtr<IDocumentNotification>
TDocumentNotification::CreateWithText(int32_t code, IServerDocument* document, const std::string& text) {
    return rtl::ComPtr<IDocumentNotification>(rtl::MakeCounted<TDocumentNotification>(code, document, text));
}

rtl::HRESULT TDocumentNotification::GetCode(int32_t& code) noexcept {
    code = Code;
    return rtl::S_OK;
}

rtl::HRESULT TDocumentNotification::GetDocument(IServerDocument** document) noexcept {
    if (!document)
        return rtl::E_POINTER;
    *document = rtl::ComPtr<IServerDocument>(Document).detach();
    return rtl::S_OK;
}

rtl::HRESULT TDocumentNotification::GetText1(std::u16string& text) noexcept {
    // Cleared first so a failing conversion leaves empty text.
    text.clear();
    return rtl::SafeCall([&] { text = rtl::Utf8ToUtf16(Text1); });
}

rtl::HRESULT TDocumentNotification::GetText2(std::u16string& text) noexcept {
    text.clear();
    return rtl::SafeCall([&] { text = rtl::Utf8ToUtf16(Text2); });
}

rtl::ComPtr<ISoftDesignNotification> TSoftDesignNotification::Create(int32_t code) {
    return rtl::ComPtr<ISoftDesignNotification>(rtl::MakeCounted<TSoftDesignNotification>(code));
}

rtl::HRESULT TSoftDesignNotification::GetItem1(int32_t index, std::u16string& text) noexcept {
    text.clear();
    return rtl::SafeCall([&] { GetListItem(List1, index, text); });
}

rtl::HRESULT TSoftDesignNotification::GetCount1(int32_t& count) noexcept {
    // Only List1 is counted; callers learn List2's length from how List1 was filled.
    count = static_cast<int32_t>(List1.size());
    return rtl::S_OK;
}

rtl::HRESULT TSoftDesignNotification::AddItem1(const std::u16string& text) noexcept {
    // Entries are stored as UTF-8 and converted back to wide text on reading.
    return rtl::SafeCall([&] { List1.push_back(rtl::Utf16ToUtf8(text)); });
}

rtl::HRESULT TSoftDesignNotification::GetItem2(int32_t index, std::u16string& text) noexcept {
    text.clear();
    return rtl::SafeCall([&] { GetListItem(List2, index, text); });
}

rtl::HRESULT TSoftDesignNotification::AddItem2(const std::u16string& text) noexcept {
    return rtl::SafeCall([&] { List2.push_back(rtl::Utf16ToUtf8(text)); });
}

} // namespace gorvik
