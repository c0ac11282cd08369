// The notification objects the plug-in hands to the host (and whose interfaces it reads when the
// host sends them), and the base of the service objects whose lifetime their owner governs.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gorvik {

// Base of service objects that the host only borrows (the command launcher, process control).
using rtl::TInterfacedObjectNoRef;

// A counted notification with a code; the base of the coded notifications. Never created for
// itself: descendants route their interfaces' GetCode to it.
class TNotificationWithCode : public rtl::Implements<rtl::TInterfacedObject, INotification> {
public:
    rtl::HRESULT GetCode(int32_t& code) noexcept;

    int32_t Code;

protected:
    explicit TNotificationWithCode(int32_t code) : Code(code) {}
};

// The plug-in's system notification (code 15 after a preference change).
class TSystemNotification : public rtl::Implements<TNotificationWithCode, ISystemNotification> {
public:
    static rtl::ComPtr<ISystemNotification> Create(int32_t code);

    rtl::HRESULT GetCode(int32_t& code) noexcept override { return TNotificationWithCode::GetCode(code); }

protected:
    explicit TSystemNotification(int32_t code) : Implements(code) {}
};

// A document event sent by a served document: code, the document (counted) and two 8-bit texts
// delivered as wide texts.
class TDocumentNotification
    : public rtl::Implements<rtl::TInterfacedObject, IDocumentNotification, INotification> {
public:
    // Both texts empty.
    static rtl::ComPtr<IDocumentNotification> Create(int32_t code, IServerDocument* document);
    // Text1 := text, Text2 empty.
    static rtl::ComPtr<IDocumentNotification> CreateWithText(int32_t code, IServerDocument* document,
                                                             const std::string& text);

    rtl::HRESULT GetCode(int32_t& code) noexcept override;
    rtl::HRESULT GetDocument(IServerDocument** document) noexcept override;
    rtl::HRESULT GetText1(std::u16string& text) noexcept override;
    rtl::HRESULT GetText2(std::u16string& text) noexcept override;

    int32_t Code;
    rtl::ComPtr<IServerDocument> Document;
    std::string Text1;
    std::string Text2;

protected:
    TDocumentNotification(int32_t code, IServerDocument* document, std::string text1)
        : Code(code), Document(document), Text1(std::move(text1)) {}
};

// A code with two text lists that the sender fills in step before sending (code 1: each
// board's unique id in List1, its firmware version text in List2).
class TSoftDesignNotification : public rtl::Implements<TNotificationWithCode, ISoftDesignNotification> {
public:
    static rtl::ComPtr<ISoftDesignNotification> Create(int32_t code);

    rtl::HRESULT GetCode(int32_t& code) noexcept override { return TNotificationWithCode::GetCode(code); }
    rtl::HRESULT GetItem1(int32_t index, std::u16string& text) noexcept override;
    rtl::HRESULT GetCount1(int32_t& count) noexcept override;
    rtl::HRESULT AddItem1(const std::u16string& text) noexcept override;
    rtl::HRESULT GetItem2(int32_t index, std::u16string& text) noexcept override;
    rtl::HRESULT AddItem2(const std::u16string& text) noexcept override;

    std::vector<std::string> List1;
    std::vector<std::string> List2;

protected:
    explicit TSoftDesignNotification(int32_t code) : Implements(code) {}
};

} // namespace gorvik
