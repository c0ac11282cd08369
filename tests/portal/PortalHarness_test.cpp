// Every registered portal class, checked against its row: created by its registered name, written
// as a new object, read from the XML its row gives and written back with type attributes (child
// order, names, types and values), reparsed and rewritten identically, cloned and copied.
#include "PortalHarness.h"
#include "PortalTestClasses.h"

#include "portal/PortalLibrary.h"
#include "serialisation/XMLElements.h"

#include <gtest/gtest.h>

#include <set>

namespace gorvik::test {
namespace {

// Loads the library (and the test classes) for each test, and unloads it afterwards.
class PortalFixture {
public:
    PortalFixture() {
        InitializePortalLibrary();
        RegisterTestPortalClasses();
    }
    ~PortalFixture() { FinalizePortalLibrary(); }
};

std::string WriteXML(const rtl::ComPtr<IPortalObject>& object, bool typed) {
    auto root = TXMLElement::Create("Result");
    root->SetWriteTypeAttributes(typed);
    PortalSelf(object.get())->WriteTo(*root);
    auto out = TXMLStringSerializer::Create();
    root->WriteTo(*out);
    return std::string(out->GetText());
}

void ReadXML(const rtl::ComPtr<IPortalObject>& object, const std::string& text) {
    auto root = TXMLElement::Create();
    auto in = TXMLStringSerializer::Create(text);
    root->ReadFrom(*in);
    PortalSelf(object.get())->ReadFrom(*root);
}

TSerializableClass BaseClassOf(const std::string& base) {
    if (base == "PRT_Object")
        return &TPRT_Object::ClassInfo;
    if (base == "PRT_Result")
        return &TPRT_Result::ClassInfo;
    return &TPortalSerializable::ClassInfo;
}

std::vector<TPortalClassRow> RegisteredRows() {
    std::vector<TPortalClassRow> rows;
    for (const auto* table : {&PortalClassRows(), &TestClassRows()})
        for (const auto& row : *table)
            if (*row.Registered)
                rows.push_back(row);
    return rows;
}

class PortalClassTest : public ::testing::TestWithParam<TPortalClassRow> {
protected:
    PortalFixture FLibrary;
};

TEST_P(PortalClassTest, CreatedByNameWrittenReadCopiedAndCloned) {
    const TPortalClassRow& row = GetParam();
    const TSerializableClass portalClass = FindSerializableClass(row.Registered, &TSerializable::ClassInfo);
    ASSERT_STREQ(portalClass->ClassName, row.ClassName);
    EXPECT_EQ(std::string(row.Registered), std::string(row.ClassName).substr(1));

    const rtl::ComPtr<IPortalObject> object = CreatePortalObjectOf(portalClass);
    std::u16string className;
    ASSERT_EQ(object->GetClassName(className), rtl::S_OK);
    EXPECT_EQ(rtl::Utf16ToUtf8(className), row.ClassName);
    EXPECT_EQ(GetSerializableClassName(PortalSelf(object.get())), row.Registered);
    EXPECT_EQ(PortalSelf(object.get())->GetXMLName(), std::string("XML") + row.ClassName);
    const std::string base = row.Base;
    EXPECT_EQ(rtl::Supports<IPRT_Object>(object), base == "PRT_Object");
    EXPECT_EQ(rtl::Supports<IPRT_Result>(object), base == "PRT_Result");

    // A new object.
    EXPECT_EQ(WriteXML(object, false), RenderObject(row, false, false));

    // Every field read from its element and written back in order, with its name and type.
    const std::string expected = RenderObject(row, true, true);
    ReadXML(object, expected);
    EXPECT_EQ(WriteXML(object, true), expected);

    const rtl::ComPtr<IPortalObject> reread = CreatePortalObjectOf(portalClass);
    ReadXML(reread, WriteXML(object, true));
    EXPECT_EQ(WriteXML(reread, true), expected);

    rtl::ComPtr<IPortalObject> clone;
    ASSERT_EQ(object->Clone(clone), rtl::S_OK);
    ASSERT_TRUE(clone);
    EXPECT_NE(PortalSelf(clone.get()), PortalSelf(object.get()));
    EXPECT_EQ(WriteXML(clone, true), expected);

    const rtl::ComPtr<IPortalObject> target = CreatePortalObjectOf(portalClass);
    ASSERT_EQ(object->AssignTo(target.get()), rtl::S_OK);
    EXPECT_EQ(WriteXML(target, true), expected);

    // A copy onto an object of its base class, which lacks the class's interface, changes nothing.
    const rtl::ComPtr<IPortalObject> other = CreatePortalObjectOf(BaseClassOf(base));
    const std::string before = WriteXML(other, true);
    EXPECT_EQ(object->AssignTo(other.get()), rtl::S_OK);
    EXPECT_EQ(WriteXML(other, true), before);
}

INSTANTIATE_TEST_SUITE_P(AllRegistered, PortalClassTest, ::testing::ValuesIn(RegisteredRows()),
                         [](const ::testing::TestParamInfo<TPortalClassRow>& info) {
                             return std::string(info.param.Registered);
                         });

TEST(PortalRowsTest, EveryRegisteredClassHasARowAndEveryRowIsRegistered) {
    PortalFixture library;
    std::set<std::string> registered;
    for (const auto& registration : GetSerializableRegistry()) {
        if (registration->Name == "schema")
            continue;
        EXPECT_TRUE(registered.insert(registration->Name).second)
            << registration->Name << " registered twice";
        const TPortalClassRow* row = FindClassRow(registration->SerializableClass->ClassName);
        ASSERT_NE(row, nullptr) << registration->SerializableClass->ClassName << " has no row";
        EXPECT_EQ(registration->Name, row->Registered);
    }
    for (const auto& row : RegisteredRows())
        EXPECT_EQ(registered.count(row.Registered), 1u) << row.Registered << " is not registered";
}

} // namespace
} // namespace gorvik::test
