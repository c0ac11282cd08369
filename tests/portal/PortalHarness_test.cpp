// Every portal class, checked against its row: created by its registered name (or, when it is not
// registered, from its class reference), written as a new object, read from the XML its row gives
// and written back with type attributes (child order, names, types and values), reparsed and
// rewritten identically, cloned and copied; and copies between classes that share no interface.
#include "PortalHarness.h"
#include "PortalTestClasses.h"

#include "portal/PortalLibrary.h"
#include "portal/Portal_PRT_Accounts.h"
#include "serialisation/XMLElements.h"

#include <gtest/gtest.h>

#include <ostream>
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

// The class of a row: by its registered name, or for a class that is not registered from the
// classes below; nullptr when there is none.
TSerializableClass ClassOfRow(const TPortalClassRow& row) {
    if (*row.Registered)
        return FindSerializableClass(row.Registered, &TSerializable::ClassInfo);
    for (TSerializableClass unregistered : {&TPRT_ContactDetailsBrief::ClassInfo, &TTST_Brief::ClassInfo})
        if (std::string(row.ClassName) == unregistered->ClassName)
            return unregistered;
    return nullptr;
}

std::vector<TPortalClassRow> AllRows() {
    std::vector<TPortalClassRow> rows = PortalClassRows();
    rows.insert(rows.end(), TestClassRows().begin(), TestClassRows().end());
    return rows;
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
    const std::string stem = std::string(row.ClassName).substr(1);
    const TSerializableClass portalClass = ClassOfRow(row);
    ASSERT_NE(portalClass, nullptr) << row.ClassName << " has no class";
    ASSERT_STREQ(portalClass->ClassName, row.ClassName);
    if (*row.Registered)
        EXPECT_EQ(row.Registered, stem);
    else
        EXPECT_EQ(FindSerializableClass(stem, &TSerializable::ClassInfo), &TSerializable::ClassInfo)
            << stem << " must not be registered";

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

INSTANTIATE_TEST_SUITE_P(AllClasses, PortalClassTest, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<TPortalClassRow>& info) {
                             return std::string(info.param.ClassName).substr(1);
                         });

// Pairs of classes with fields of the same names or the same base but no common interface of their
// own: a copy from one onto the other changes nothing, not even the base fields, and succeeds.
struct TUnrelatedPair {
    const char* Source;
    const char* Target;
};

const TUnrelatedPair kUnrelatedPairs[] = {
    {"TResult_GetAttachmentBody", "TPRT_Attachment"},
    {"TPRT_Attachment", "TResult_GetAttachmentBody"},
    {"TPRT_Session", "TResult_Login"},
    {"TResult_Login", "TPRT_Session"},
    {"TPRT_ContactDetailsBrief", "TPRT_Contact"},
    {"TPRT_Contact", "TPRT_ContactDetailsBrief"},
    {"TPRT_SelfServiceUser", "TPRT_Contact"},
    {"TPRT_Case", "TPRT_Country"},
    {"TResult_AddUpdate", "TResult_DeleteRecord"},
    {"TResult_DeleteRecord", "TResult_AddUpdate"},
    {"TResult_ContactDetails", "TResult_GetPRT_Contacts"},
    {"TResult_GetPRT_Contacts", "TPRT_ClassInfo"},
    {"TResult_CreateAccountContactSSUser", "TResult_AddUpdate"},
    // Projects and training videos
    {"TPRJ_Release", "TPRJ_ReleaseProgram"},
    {"TPRJ_Portfolio", "TPRJ_ReleaseProgram"},
    {"TResult_GetPRJ_ProjectTasks", "TPRJ_ProjectDetails"},
    {"TPRJ_ProjectDetails", "TResult_GetPRJ_ProjectTasks"},
    {"TResult_GetPRJ_Releases", "TPRJ_ClassInfo"},
    {"TDLS_Category", "TDLS_CategoryUsage"},
    {"TDLS_TopicGroup", "TDLS_TopicUsage"},
    {"TDLS_Viewer", "TDLS_Topic"},
    {"TDLS_Cuepoint", "TDLS_Subtitle"},
    {"TResult_GetDLS_Chapters", "TResult_GetDLS_Cuepoints"},
    {"TDLS_TopicDetails", "TResult_GetDLS_Topics"},
    {"TDLS_ClassInfo", "TPRJ_ClassInfo"},
};

TEST(PortalCopyTest, CopyOntoAClassWithoutTheSourcesInterfaceChangesNothing) {
    PortalFixture library;
    for (const TUnrelatedPair& pair : kUnrelatedPairs) {
        SCOPED_TRACE(std::string(pair.Source) + " onto " + pair.Target);
        const TPortalClassRow* sourceRow = FindClassRow(pair.Source);
        const TPortalClassRow* targetRow = FindClassRow(pair.Target);
        ASSERT_TRUE(sourceRow && targetRow);
        const rtl::ComPtr<IPortalObject> source = CreatePortalObjectOf(ClassOfRow(*sourceRow));
        ReadXML(source, RenderObject(*sourceRow, true, false));
        const rtl::ComPtr<IPortalObject> target = CreatePortalObjectOf(ClassOfRow(*targetRow));
        const std::string before = WriteXML(target, true);
        EXPECT_EQ(source->AssignTo(target.get()), rtl::S_OK);
        EXPECT_EQ(WriteXML(target, true), before);
    }
}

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
