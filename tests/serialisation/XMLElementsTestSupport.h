// What the element tree's tests share: writing a tree as text, parsing text into a tree, lines
// with their line breaks, and the fixture that registers the test classes.
#pragma once

#include "serialisation/XMLElements.h"

#include "common/SerialisationTestClasses.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace gorvik {

using test::Make;
using test::TTestLabelledPoint;
using test::TTestPoint;

// Writes an element tree as XML text.
inline std::string TextOf(TXMLElement& element) {
    auto out = TXMLStringSerializer::Create();
    element.WriteTo(*out);
    out->Flush();
    return std::string(out->GetText());
}

// Parses XML text into a new element tree.
inline std::unique_ptr<TXMLElement> Parse(const std::string& text) {
    auto element = TXMLElement::Create();
    auto in = TXMLStringSerializer::Create(text);
    element->ReadFrom(*in);
    return element;
}

inline std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

class XMLElementsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeSystemSerialiser();
        InitializeXMLElements();
        RegisterSerializableClass("TestPoint", &TTestPoint::ClassInfo);
        RegisterSerializableClass("TestLabelledPoint", &TTestLabelledPoint::ClassInfo);
    }
    void TearDown() override {
        FinalizeXMLElements();
        FinalizeSystemSerialiser();
    }
};

} // namespace gorvik
