/*
 * Implements the out-of-line parts of counted interfaces: GUID text, object identity, the base
 * reference count and the safecall boundary's shared state. The safecall source is one
 * process-wide string set under a mutex, and the report hook is an atomic function pointer.
 * CheckResult takes the thread's stored error information, so a failing code carries the message
 * that StoreExceptionAsErrorInfo stored.
 */
#include "rtl/Interfaces.h"

#include "rtl/ErrorInfo.h"
#include "rtl/SysUtils.h"

#include <atomic>
#include <mutex>

namespace rtl {

std::string TGUID::ToString() const {
    return Format("{%.8X-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X}",
                  {D1, D2, D3, D4[0], D4[1], D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]});
}

bool SameObject(IInterface* a, IInterface* b) {
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    // Asking each side for IInterface yields the object's canonical pointer, so two different
    // interfaces of one object compare equal; if neither answers, ia stays empty and the result is
    // false.
    ComPtr<IInterface> ia, ib;
    a->QueryInterface(IInterface::IID, ia.put_void());
    b->QueryInterface(IInterface::IID, ib.put_void());
    return ia && ia == ib;
}

HRESULT TInterfacedObject::QueryInterface(const TGUID& iid, void** obj) {
    if (!obj)
        return E_POINTER;
    *obj = nullptr;
    if (iid == IInterface::IID) {
        IInterface* identity = Identity();
        identity->_AddRef();
        *obj = identity;
        return S_OK;
    }
    return E_NOINTERFACE;
}

int32_t TInterfacedObject::_AddRef() { return ++FRefCount; }

int32_t TInterfacedObject::_Release() {
    // The count comes from the decrement's own result, so only the call that reaches zero deletes,
    // and nothing of the object is touched after that.
    const int32_t count = --FRefCount;
    if (count == 0)
        delete this;
    return count;
}

namespace {

struct SafeCallState {
    std::mutex Lock;
    std::string Source;
};

SafeCallState& TheSafeCallState() {
    static SafeCallState state;
    return state;
}

} // namespace

void SetSafeCallSource(std::string source) {
    auto& state = TheSafeCallState();
    std::lock_guard guard(state.Lock);
    state.Source = std::move(source);
}

const std::string& SafeCallSource() { return TheSafeCallState().Source; }

void StoreExceptionAsErrorInfo(const std::exception* error) {
    SetThreadErrorInfo(SafeCallSource(), error ? error->what() : "Unknown exception");
}

namespace {
std::atomic<TSafeCallReportHook> gSafeCallReportHook{nullptr};
} // namespace

void SetSafeCallReportHook(TSafeCallReportHook hook) { gSafeCallReportHook = hook; }

void ReportSafeCallException(const TExceptionRecord& record, const std::exception* object) noexcept {
    // Loaded once, so the hook that is tested is the one called.
    const TSafeCallReportHook hook = gSafeCallReportHook;
    if (!hook)
        return;
    // The boundary must return its failure code whatever the report does.
    try {
        hook(record, object);
    } catch (...) {
    }
}

void CheckResult(HRESULT hr) {
    if (Succeeded(hr))
        return;
    TErrorInfo info;
    std::string message;
    if (TakeThreadErrorInfo(info) && !info.Description.empty())
        message = info.Description;
    else
        message = Format("Operation failed with code %.8X", {static_cast<uint32_t>(hr)});
    throw EOleSysError(message, hr);
}

} // namespace rtl
