// Counted interfaces as the run-time library knows them: GUIDs, IInterface, the intrusive
// interface pointer, the counting and non-counting object bases and the safecall boundary.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "rtl/SysUtils.h"

namespace rtl {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

// 32-bit Boolean as it crosses interfaces: -1 true, 0 false, any non-zero read as true.
using BOOL32 = int32_t;
constexpr BOOL32 kTrue32 = -1;
constexpr BOOL32 kFalse32 = 0;
constexpr BOOL32 ToBool32(bool value) { return value ? kTrue32 : kFalse32; }
constexpr bool FromBool32(BOOL32 value) { return value != 0; }

namespace detail {

constexpr uint32_t RotL(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// SHA-1 of a short message, evaluated at compile time for name-based GUIDs.
constexpr std::array<uint8_t, 20> Sha1(const uint8_t* data, size_t size) {
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const uint64_t bitLength = static_cast<uint64_t>(size) * 8;
    const size_t padded = ((size + 8) / 64 + 1) * 64;
    for (size_t block = 0; block < padded; block += 64) {
        uint32_t w[80] = {};
        for (int i = 0; i < 64; ++i) {
            const size_t pos = block + i;
            uint8_t byte = 0;
            if (pos < size)
                byte = data[pos];
            else if (pos == size)
                byte = 0x80;
            else if (pos >= padded - 8)
                byte = static_cast<uint8_t>(bitLength >> (8 * (padded - 1 - pos)));
            w[i / 4] |= static_cast<uint32_t>(byte) << (24 - 8 * (i % 4));
        }
        for (int i = 16; i < 80; ++i)
            w[i] = RotL(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f = 0, k = 0;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999u;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1u;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDCu;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6u;
            }
            const uint32_t t = RotL(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = RotL(b, 30);
            b = a;
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::array<uint8_t, 20> out{};
    for (int i = 0; i < 20; ++i)
        out[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return out;
}

} // namespace detail

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};

    constexpr bool operator==(const TGUID& other) const {
        if (D1 != other.D1 || D2 != other.D2 || D3 != other.D3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (D4[i] != other.D4[i])
                return false;
        return true;
    }

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; a malformed text fails to compile when constant.
    static constexpr TGUID Parse(std::string_view text) {
        if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
            text[19] != '-' || text[24] != '-')
            throw "malformed GUID text";
        auto hex = [&](size_t from, size_t count) {
            uint64_t value = 0;
            if (ReadHexDigits(text.substr(from, count), value) != count)
                throw "not a hexadecimal digit in a GUID text";
            return static_cast<uint32_t>(value);
        };
        TGUID g;
        g.D1 = hex(1, 8);
        g.D2 = static_cast<uint16_t>(hex(10, 4));
        g.D3 = static_cast<uint16_t>(hex(15, 4));
        g.D4[0] = static_cast<uint8_t>(hex(20, 2));
        g.D4[1] = static_cast<uint8_t>(hex(22, 2));
        for (int i = 0; i < 6; ++i)
            g.D4[2 + i] = static_cast<uint8_t>(hex(25 + 2 * i, 2));
        return g;
    }

    // Name-based GUID (version 5) for interfaces whose GUID no contract fixes.
    static constexpr TGUID FromName(std::string_view name) {
        // The namespace of the system's interface names.
        constexpr uint8_t ns[16] = {0x6b, 0x1e, 0x39, 0x2f, 0x5c, 0x4a, 0x4d, 0x8e,
                                    0x9a, 0x21, 0x7d, 0x0c, 0x44, 0x53, 0xe0, 0x17};
        uint8_t buffer[16 + 256] = {};
        if (name.size() > 256)
            throw "interface name too long for a name-based GUID";
        for (int i = 0; i < 16; ++i)
            buffer[i] = ns[i];
        for (size_t i = 0; i < name.size(); ++i)
            buffer[16 + i] = static_cast<uint8_t>(name[i]);
        const auto hash = detail::Sha1(buffer, 16 + name.size());
        TGUID g;
        g.D1 = (uint32_t(hash[0]) << 24) | (uint32_t(hash[1]) << 16) | (uint32_t(hash[2]) << 8) | hash[3];
        g.D2 = static_cast<uint16_t>((hash[4] << 8) | hash[5]);
        g.D3 = static_cast<uint16_t>((((hash[6] << 8) | hash[7]) & 0x0FFF) | 0x5000);
        g.D4[0] = static_cast<uint8_t>((hash[8] & 0x3F) | 0x80);
        for (int i = 1; i < 8; ++i)
            g.D4[i] = hash[8 + i];
        return g;
    }

    // Upper-case text with braces, the form Parse reads.
    std::string ToString() const;
};

constexpr TGUID GUID_NULL{};

// The root of every counted interface. Objects are released through _Release, never deleted
// through an interface pointer.
struct IInterface {
    static constexpr TGUID IID = TGUID::Parse("{00000000-0000-0000-C000-000000000046}");
    virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
    virtual int32_t _AddRef() = 0;
    virtual int32_t _Release() = 0;

protected:
    ~IInterface() = default;
};

// Interface pointer: adds a reference when copied, releases it when reset or destroyed,
// as an interface variable does.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(T* ptr) : FPtr(ptr) { AddRef(); }
    ComPtr(const ComPtr& other) : FPtr(other.FPtr) { AddRef(); }
    ComPtr(ComPtr&& other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(const ComPtr<U>& other) : FPtr(other.get()) {
        AddRef();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(ComPtr<U>&& other) noexcept : FPtr(other.detach()) {}
    ~ComPtr() { Release(); }

    ComPtr& operator=(const ComPtr& other) {
        ComPtr(other).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    T* get() const { return FPtr; }
    T* operator->() const { return FPtr; }
    T& operator*() const { return *FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

    void reset() {
        Release();
        FPtr = nullptr;
    }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(FPtr, nullptr); }
    // Takes over a reference that the caller already owns.
    static ComPtr Adopt(T* ptr) {
        ComPtr p;
        p.FPtr = ptr;
        return p;
    }
    // For out-parameters: releases what is held and hands out the slot.
    T** put() {
        reset();
        return &FPtr;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    void swap(ComPtr& other) noexcept { std::swap(FPtr, other.FPtr); }

    // QueryInterface for U; empty when not supported.
    template <class U>
    ComPtr<U> As() const {
        ComPtr<U> result;
        if (FPtr)
            FPtr->QueryInterface(U::IID, result.put_void());
        return result;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.FPtr == b.FPtr; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.FPtr == nullptr; }

private:
    void AddRef() {
        if (FPtr)
            FPtr->_AddRef();
    }
    void Release() {
        if (FPtr)
            FPtr->_Release();
    }
    T* FPtr = nullptr;
};

// Queries obj for U; true and the interface in out when supported.
template <class U, class T>
bool Supports(T* obj, ComPtr<U>& out) {
    out.reset();
    if (!obj)
        return false;
    return obj->QueryInterface(U::IID, out.put_void()) == S_OK && out;
}
template <class U, class T>
bool Supports(const ComPtr<T>& obj, ComPtr<U>& out) {
    return Supports<U>(obj.get(), out);
}
template <class U, class T>
bool Supports(T* obj) {
    ComPtr<U> dummy;
    return Supports<U>(obj, dummy);
}
template <class U, class T>
bool Supports(const ComPtr<T>& obj) {
    return Supports<U>(obj.get());
}

// Identity of two interface pointers: the same object when their IInterface pointers match.
bool SameObject(IInterface* a, IInterface* b);

// Counting object base. Starts at zero references; the object frees itself when the last
// interface reference goes. Concrete classes derive through Implements<> below.
class TInterfacedObject {
public:
    TInterfacedObject() = default;
    TInterfacedObject(const TInterfacedObject&) = delete;
    TInterfacedObject& operator=(const TInterfacedObject&) = delete;
    virtual ~TInterfacedObject() = default;

    virtual HRESULT QueryInterface(const TGUID& iid, void** obj);
    virtual int32_t _AddRef();
    virtual int32_t _Release();
    int32_t RefCount() const { return FRefCount.load(); }

protected:
    // The object's canonical IInterface; Implements<> provides it.
    virtual IInterface* Identity() = 0;

private:
    std::atomic<int32_t> FRefCount{0};
};

// Object base for things the host only borrows: adding and releasing references return 0 and
// change nothing; the owner creates and frees the object.
class TInterfacedObjectNoRef : public TInterfacedObject {
public:
    int32_t _AddRef() override { return 0; }
    int32_t _Release() override { return 0; }
};

namespace detail {

template <class I, class = void>
struct InterfaceParent {
    using type = void;
};
template <class I>
struct InterfaceParent<I, std::void_t<typename I::Parent>> {
    using type = typename I::Parent;
};

// Walks I and its declared parents (each interface names its parent as `using Parent = ...`),
// casting step by step so that interfaces sharing a parent stay unambiguous.
template <class I>
bool QueryChain(I* self, const TGUID& iid, void** obj) {
    if (iid == I::IID) {
        *obj = self;
        return true;
    }
    using P = typename InterfaceParent<I>::type;
    if constexpr (!std::is_void_v<P> && !std::is_same_v<P, IInterface>)
        return QueryChain<P>(static_cast<P*>(self), iid, obj);
    else
        return false;
}

} // namespace detail

// Implements<Base, I1, I2...>: an object class that answers the given interfaces (and the
// parents each declares) on top of Base, which is TInterfacedObject, TInterfacedObjectNoRef or
// another Implements<> class. Counting goes to Base; unknown GUIDs fall back to Base.
template <class Base, class First, class... Rest>
class Implements : public Base, public First, public Rest... {
public:
    using Base::Base;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override {
        if (!obj)
            return E_POINTER;
        *obj = nullptr;
        if (detail::QueryChain<First>(static_cast<First*>(this), iid, obj) ||
            (detail::QueryChain<Rest>(static_cast<Rest*>(this), iid, obj) || ...)) {
            _AddRef();
            return S_OK;
        }
        return Base::QueryInterface(iid, obj);
    }
    int32_t _AddRef() override { return Base::_AddRef(); }
    int32_t _Release() override { return Base::_Release(); }

protected:
    IInterface* Identity() override { return static_cast<First*>(this); }
};

// Reaches the protected constructors of counted classes for MakeCounted. Only a final class, which
// MakeCounted cannot derive from, names it a friend.
class TCountedAccess {
    template <class T, class... Args>
    friend ComPtr<T> MakeCounted(Args&&... args);

    template <class T, class... Args>
    static T* New(Args&&... args) {
        return new T(std::forward<Args>(args)...);
    }
};

// Makes a counted object and hands out its first reference; the object frees itself when the last
// one goes. Counted classes keep their constructors protected so that no object is made outside a
// counted pointer: the object made is then of a final local class that derives from T and only
// forwards the arguments, and it is freed through TInterfacedObject's virtual destructor.
template <class T, class... Args>
ComPtr<T> MakeCounted(Args&&... args) {
    static_assert(std::is_base_of_v<TInterfacedObject, T>, "MakeCounted makes counted objects only");
    static_assert(!std::is_base_of_v<TInterfacedObjectNoRef, T>,
                  "an object that does not count its references would never be freed");
    if constexpr (std::is_constructible_v<T, Args&&...> || std::is_final_v<T>) {
        return ComPtr<T>(TCountedAccess::New<T>(std::forward<Args>(args)...));
    } else {
        struct TMade final : T {
            explicit TMade(Args&&... made) : T(std::forward<Args>(made)...) {}
        };
        return ComPtr<T>(new TMade(std::forward<Args>(args)...));
    }
}

// The safecall boundary of host-facing operations: runs body, turns any exception into
// E_UNEXPECTED after storing its message as the thread's error information.
void SetSafeCallSource(std::string source);
const std::string& SafeCallSource();
void StoreExceptionAsErrorInfo(const std::exception* error);

// What the boundary knows of an exception it caught: the program's own exceptions carry
// kProgramExceptionCode (their object comes beside the record), a system fault its own code.
inline constexpr uint32_t kProgramExceptionCode = 0x0EEDFADE;
struct TExceptionRecord {
    uint32_t ExceptionCode = kProgramExceptionCode;
    const void* ExceptionAddress = nullptr;
};
// Told of every exception the boundary catches, before its message is stored; object is nullptr
// for a system fault and for a thrown value that is no exception object. A failing hook does not
// stop the boundary.
using TSafeCallReportHook = void (*)(const TExceptionRecord& record, const std::exception* object);
void SetSafeCallReportHook(TSafeCallReportHook hook);
void ReportSafeCallException(const TExceptionRecord& record, const std::exception* object) noexcept;

template <class F>
HRESULT SafeCall(F&& body) noexcept {
    try {
        body();
        return S_OK;
    } catch (const TSystemFault& fault) {
        ReportSafeCallException(TExceptionRecord{fault.ExceptionCode, fault.ExceptionAddress}, nullptr);
        StoreExceptionAsErrorInfo(nullptr);
    } catch (const std::exception& e) {
        ReportSafeCallException(TExceptionRecord{}, &e);
        StoreExceptionAsErrorInfo(&e);
    } catch (...) {
        ReportSafeCallException(TExceptionRecord{}, nullptr);
        StoreExceptionAsErrorInfo(nullptr);
    }
    return E_UNEXPECTED;
}

// Turns a failing code from a host-facing call back into an exception (EOleException style),
// with the thread's error information as its message when there is one.
void CheckResult(HRESULT hr);

} // namespace rtl
