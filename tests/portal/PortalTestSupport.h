// Helpers of the portal tests: the library loaded per test, objects written into and read from an
// element tree, element texts, and the golden texts under the fixtures.
#pragma once

#include "common/TestPaths.h"

#include "portal/PortalLibrary.h"
#include "portal/PortalObjects.h"
#include "serialisation/XMLElements.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gorvik::test {

// The text of a golden file under the portal fixtures.
inline std::string PortalFixtureText(const std::string& name) {
    std::ifstream in(TestPath("GORVIK_FIXTURES") + "/portal/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The object written into a new element "Result", with or without type attributes.
template <class I> std::unique_ptr<TXMLElement> WriteTree(const rtl::ComPtr<I>& object, bool typed = false) {
    auto root = TXMLElement::Create("Result");
    root->SetWriteTypeAttributes(typed);
    PortalSelf(object.get())->WriteTo(*root);
    return root;
}

template <class I> void ReadTree(const rtl::ComPtr<I>& object, TXMLElement& tree) {
    PortalSelf(object.get())->ReadFrom(tree);
}

// The XML text of an element tree.
inline std::string TextOf(TXMLElement& element) {
    auto out = TXMLStringSerializer::Create();
    element.WriteTo(*out);
    return std::string(out->GetText());
}

// The element tree parsed from XML text.
inline std::unique_ptr<TXMLElement> ParseTree(const std::string& text) {
    auto root = TXMLElement::Create();
    auto in = TXMLStringSerializer::Create(text);
    root->ReadFrom(*in);
    return root;
}

inline std::vector<std::string> ChildNames(const TXMLElement& element) {
    std::vector<std::string> names;
    for (int i = 0; i < element.ChildCount(); ++i)
        names.push_back(element.GetChild(i)->GetName());
    return names;
}

// The count of one of an object's lists, read through one of its count operations.
template <class I> int32_t CountOf(const rtl::ComPtr<I>& object, rtl::HRESULT (I::*count)(int32_t&)) {
    int32_t value = -1;
    EXPECT_EQ(((*object).*count)(value), rtl::S_OK);
    return value;
}

// The library loaded for each test and unloaded afterwards.
class PortalTest : public ::testing::Test {
protected:
    void SetUp() override { InitializePortalLibrary(); }
    void TearDown() override { FinalizePortalLibrary(); }
};

} // namespace gorvik::test
