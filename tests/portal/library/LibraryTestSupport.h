// Helpers of the library-area tests: objects made through their interface's class reference, and
// the names of an element's children.
#pragma once

#include "PortalTestSupport.h"

namespace gorvik::test {

// A new object of the class behind the interface I.
template <class I> rtl::ComPtr<I> New() {
    return CreatePortalObjectOf(PortalClassOf(static_cast<I*>(nullptr))).template As<I>();
}

// The child of an element by name (the part before the blank), or nullptr.
inline TXMLElement* Child(TXMLElement& element, const std::string& name) {
    for (int i = 0; i < element.ChildCount(); ++i)
        if (element.GetChild(i)->GetName() == name)
            return element.GetChild(i);
    return nullptr;
}

} // namespace gorvik::test
