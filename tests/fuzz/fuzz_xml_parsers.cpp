// Outside XML text through both readers: the element tree parsed from it, and a portal record read
// from it by the streaming reader. A parse error is an answer, not a finding; anything else that
// escapes (or any memory fault) is.
#include "portal/PortalObjects.h"
#include "serialisation/XMLElements.h"
#include "serialisation/XMLSerialiser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The record read is a plain portal object, so the record machinery is all it needs; no area's
// classes are registered.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gorvik::InitializeSystemSerialiser();
    gorvik::InitializeXMLElements();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gorvik;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        // The tree reads over the input where it lies: a read past its end is a memory fault, a
        // write into it a finding of the fuzzer's own.
        auto tree = TXMLElement::Create();
        auto in = TXMLStringSerializer::CreateOver(std::string_view(reinterpret_cast<const char*>(data), size));
        tree->ReadFrom(*in);
        // What was parsed is written again.
        auto out = TXMLStringSerializer::Create();
        tree->WriteTo(*out);
    } catch (const rtl::Exception&) {
    }
    try {
        const rtl::ComPtr<IPRT_Object> record = TPRT_Object::Create();
        auto in = TXMLStringSerializer::Create(text);
        in->ReadObject("Result", PortalSelf(record.get()));
    } catch (const rtl::Exception&) {
    }
    return 0;
}
