// The check of a portal class against its row, shared by the test programs of every area.
#include "PortalClassChecks.h"

#include "PortalTestClasses.h"

#include "portal/PortalLibrary.h"
#include "portal/Portal_PRT_Accounts.h"
#include "serialisation/XMLElements.h"

#include <gtest/gtest.h>

namespace gorvik::test {

// The object writes its fields under a "Result" root, which is then serialised to text; `typed`
// adds the type attributes to the written elements.
std::string WriteXML(const rtl::ComPtr<IPortalObject>& object, bool typed) {
    auto root = TXMLElement::Create("Result");
    root->SetWriteTypeAttributes(typed);
    PortalSelf(object.get())->WriteTo(*root);
    auto out = TXMLStringSerializer::Create();
    root->WriteTo(*out);
    return std::string(out->GetText());
}

// The text is parsed into a whole element tree before the object reads its fields from the root.
void ReadXML(const rtl::ComPtr<IPortalObject>& object, const std::string& text) {
    auto root = TXMLElement::Create();
    auto in = TXMLStringSerializer::Create(text);
    root->ReadFrom(*in);
    PortalSelf(object.get())->ReadFrom(*root);
}

namespace {

// Any base other than the two named ones maps to the common serialisable class.
TSerializableClass BaseClassOf(const std::string& base) {
    if (base == "PRT_Object")
        return &TPRT_Object::ClassInfo;
    if (base == "PRT_Result")
        return &TPRT_Result::ClassInfo;
    return &TPortalSerializable::ClassInfo;
}

} // namespace

// A row with a registered name is looked up by that name, with TSerializable's class as the
// fallback. A row without one matches one of two unregistered classes by class name, and yields
// nullptr if neither matches.
TSerializableClass ClassOfRow(const TPortalClassRow& row) {
    if (*row.Registered)
        return FindSerializableClass(row.Registered, &TSerializable::ClassInfo);
    for (TSerializableClass unregistered : {PortalClassOf(static_cast<IPRT_ContactDetailsBrief*>(nullptr)), &TTST_Brief::ClassInfo})
        if (std::string(row.ClassName) == unregistered->ClassName)
            return unregistered;
    return nullptr;
}

// The stem drops the class name's first letter, e.g. "TTST_Brief" gives "TST_Brief". A registered
// row must be registered under its stem, while an unregistered stem must find only the fallback.
void CheckPortalClassRow(const TPortalClassRow& row) {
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
    // Each interface is supported exactly when the row's base says so.
    EXPECT_EQ(rtl::Supports<IPRT_Object>(object), base == "PRT_Object");
    EXPECT_EQ(rtl::Supports<IPRT_Result>(object), base == "PRT_Result");

    // A new object.
    EXPECT_EQ(WriteXML(object, false), RenderObject(row, false, false));

    // Every field read from its element and written back in order, with its name and type.
    const std::string expected = RenderObject(row, true, true);
    // Reading the fully rendered text and writing it back must give the same text, and a fresh
    // object reading that output must give it again.
    ReadXML(object, expected);
    EXPECT_EQ(WriteXML(object, true), expected);

    const rtl::ComPtr<IPortalObject> reread = CreatePortalObjectOf(portalClass);
    ReadXML(reread, WriteXML(object, true));
    EXPECT_EQ(WriteXML(reread, true), expected);

    // A clone is a distinct object with the same content.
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
    // The copy still reports S_OK although nothing is changed.
    EXPECT_EQ(object->AssignTo(other.get()), rtl::S_OK);
    EXPECT_EQ(WriteXML(other, true), before);
}

} // namespace gorvik::test
