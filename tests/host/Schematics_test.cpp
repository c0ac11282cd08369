// The host's schematic editor: sheets read from their files, the walk over a sheet's objects, the
// taking back of iterators, saving, and the cross-probe process.
#include "HostTestSupport.h"

#include "host/Documents.h"
#include "host/Schematics.h"

#include <fstream>
#include <iterator>

namespace hosttest {
namespace {

std::string ReadFile(const std::string& path) {
    // The file is read in binary mode, so comparisons with "\r\n" see the line ends exactly as
    // they were written.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using ::testing::ElementsAre;

class Schematics : public HostTest {
protected:
    // Every test in this fixture starts the schematic server first. Sch keeps the address of the
    // server the host returns by reference.
    void SetUp() override {
        HostTest::SetUp();
        Sch = &Host().StartSchematicServer();
    }
    ComPtr<gorvik::ISchematicDocument> OpenSheet(const std::string& text) {
        // Each call rewrites Top.SchDoc, so the test's text is the only sheet content. It returns
        // null when Documents().Open refuses the file.
        WriteFile(Path("Top.SchDoc"), text);
        if (!Host().Documents().Open("", Path("Top.SchDoc")))
            return nullptr;
        ComPtr<gorvik::ISchematicDocument> sheet;
        // The server is asked for the sheet by its path upper-cased and converted to UTF-16.
        // OpenSheet returns whatever this call leaves in the pointer.
        EXPECT_EQ(Sch->GetSchematicDocument(rtl::Utf8ToUtf16(rtl::UpperCase(Path("Top.SchDoc"))), sheet.put()),
                  rtl::S_OK);
        return sheet;
    }
    // The unique ids (or "-" for other objects) the iterator hands out with the filter.
    static std::vector<std::string> Walk(gorvik::ISchematicDocument* sheet, const uint64_t* filter) {
        // Walks the sheet: an optional filter first, then First and Next until the object comes
        // back null. A component adds its unique id, and any other object adds "-".
        ComPtr<gorvik::ISchematicIterator> iterator;
        EXPECT_EQ(sheet->CreateIterator(iterator.put()), rtl::S_OK);
        if (filter) {
            EXPECT_EQ(iterator->SetFilter(*filter), rtl::S_OK);
        }
        std::vector<std::string> seen;
        ComPtr<rtl::IInterface> object;
        EXPECT_EQ(iterator->First(object.put()), rtl::S_OK);
        while (object) {
            ComPtr<gorvik::ISchematicComponent> component;
            std::u16string id = u"-";
            if (rtl::Supports<gorvik::ISchematicComponent>(object.get(), component)) {
                EXPECT_EQ(component->GetUniqueId(id), rtl::S_OK);
            }
            seen.push_back(rtl::Utf16ToUtf8(id));
            // The previous object is released before Next fills the same pointer again.
            object.reset();
            EXPECT_EQ(iterator->Next(object.put()), rtl::S_OK);
        }
        // Each walk destroys its own iterator, so walks can repeat on one sheet without leaving
        // live iterators behind.
        EXPECT_EQ(sheet->DestroyIterator(iterator.get()), rtl::S_OK);
        return seen;
    }

    // Points at the server the host owns; it is set anew in every SetUp.
    host::THostSchematicServer* Sch = nullptr;
};

// Two components and a wire, with a blank line between them. The second component's record name is
// lower case, and the walk still reports it as a component ("B2").
constexpr const char* kSheet = "Record=Component|UniqueId=A1\r\n"
                               "\r\n"
                               "Record=Wire|Location=1,2\r\n"
                               "record=component|UniqueId=B2|SubProjectPath=x.PrjFpg\r\n";

TEST_F(Schematics, TheFilterChoosesTheKindsOfObjectsWalked) {
    ComPtr<gorvik::ISchematicDocument> sheet = OpenSheet(kSheet);
    ASSERT_TRUE(sheet);
    // The filter is a bit mask with one bit per object kind. With only bit 27 set, the walk yields
    // just the wire line.
    const uint64_t components = uint64_t(1) << host::kSchematicComponentKind;
    const uint64_t wires = uint64_t(1) << 27;
    // With no filter, all three objects come in file order and the blank line is skipped.
    EXPECT_THAT(Walk(sheet.get(), nullptr), ElementsAre("A1", "-", "B2"));
    EXPECT_THAT(Walk(sheet.get(), &components), ElementsAre("A1", "B2"));
    EXPECT_THAT(Walk(sheet.get(), &wires), ElementsAre("-"));
    ComPtr<gorvik::ISchematicDocument> none;
    // A path that is not open still answers S_OK, but leaves the document pointer null.
    EXPECT_EQ(Sch->GetSchematicDocument(u"/elsewhere/Top.SchDoc", none.put()), rtl::S_OK);
    EXPECT_FALSE(none) << "a sheet that is not open";
}

TEST_F(Schematics, ASheetThatIsNoSheetDoesNotOpen) {
    // None of these texts is a sheet: one has no key, one has no Record key, and one has a Bus
    // record. Each is refused and logged once by SCH and once by Host, and the file is left
    // untouched.
    for (const char* text : {"sheet\r\n", "UniqueId=A1\r\n", "Record=Bus|UniqueId=A1\r\n"}) {
        SCOPED_TRACE(text);
        // The log is cleared per case, so each count of 1 belongs to that case alone.
        Host().Log().Clear();
        EXPECT_FALSE(OpenSheet(text));
        EXPECT_EQ(Host().Log().Count("SCH", "LoadFailed"), 1u);
        EXPECT_EQ(Host().Log().Count("Host", "LoadFailed"), 1u);
        EXPECT_EQ(ReadFile(Path("Top.SchDoc")), text) << "the file stays as it was";
    }
}

TEST_F(Schematics, AnIteratorGoesBackOnceAndIsDeadAfterwards) {
    ComPtr<gorvik::ISchematicDocument> sheet = OpenSheet(kSheet);
    ASSERT_TRUE(sheet);
    ComPtr<gorvik::ISchematicIterator> iterator;
    ASSERT_EQ(sheet->CreateIterator(iterator.put()), rtl::S_OK);
    // The document counts iterators that were created and not yet destroyed.
    EXPECT_EQ(Sch->FindDocument(Path("Top.SchDoc"))->LiveIteratorCount(), 1u);
    ASSERT_EQ(sheet->DestroyIterator(iterator.get()), rtl::S_OK);
    EXPECT_EQ(Sch->FindDocument(Path("Top.SchDoc"))->LiveIteratorCount(), 0u);
    // A second DestroyIterator on the same iterator fails. From then on the iterator refuses First
    // and leaves the object null.
    EXPECT_NE(sheet->DestroyIterator(iterator.get()), rtl::S_OK);
    ComPtr<rtl::IInterface> object;
    EXPECT_NE(iterator->First(object.put()), rtl::S_OK);
    EXPECT_FALSE(object);
}

TEST_F(Schematics, SavingWritesTheChangedComponentAndKeepsTheRest) {
    ComPtr<gorvik::ISchematicDocument> sheet = OpenSheet(kSheet);
    ASSERT_TRUE(sheet);
    ComPtr<gorvik::ISchematicIterator> iterator;
    ASSERT_EQ(sheet->CreateIterator(iterator.put()), rtl::S_OK);
    ComPtr<rtl::IInterface> object;
    ASSERT_EQ(iterator->First(object.put()), rtl::S_OK);
    ComPtr<gorvik::ISchematicComponent> component;
    ASSERT_TRUE(rtl::Supports<gorvik::ISchematicComponent>(object.get(), component));
    // The first object walked is component A1, so only A1's record should change.
    ASSERT_EQ(component->SetSubProjectPath(u"../Fpga/Fpga.PrjFpg"), rtl::S_OK);
    ASSERT_EQ(sheet->DestroyIterator(iterator.get()), rtl::S_OK);
    ComPtr<gorvik::IServerDocument> document = sheet.As<gorvik::IServerDocument>();
    int32_t saved = 0;
    // Saving appends SubProjectPath to A1's line and drops the blank line. Every other line,
    // including the lower-case record, is kept byte for byte.
    ASSERT_EQ(document->Save(0, saved), rtl::S_OK);
    EXPECT_EQ(ReadFile(Path("Top.SchDoc")), "Record=Component|UniqueId=A1|SubProjectPath=../Fpga/Fpga.PrjFpg\r\n"
                                            "Record=Wire|Location=1,2\r\n"
                                            "record=component|UniqueId=B2|SubProjectPath=x.PrjFpg\r\n");
    // The log entry names the file, the component's unique id and the new path.
    EXPECT_THAT(Host().Log().Texts("SCH", "SetSubProjectPath"),
                ElementsAre("SCH.SetSubProjectPath(\"" + Path("Top.SchDoc") + "\", \"A1\", \"../Fpga/Fpga.PrjFpg\")"));
}

TEST_F(Schematics, CrossProbingIsTheEditorsProcess) {
    std::string answer;
    // The process text is "Server:Process|Key=Value...". The editor's CrossProbeNotify receives Id
    // and Kind in that order and logs them.
    EXPECT_EQ(Host().RunProcessText("SCH:CrossProbeNotify|Id=U7|Kind=Part", &answer), rtl::S_OK);
    EXPECT_THAT(Host().Log().Texts("SCH", "CrossProbeNotify"), ElementsAre("SCH.CrossProbeNotify(\"U7\", \"Part\")"));
    // A process the editor does not offer is refused.
    EXPECT_NE(Host().RunProcessText("SCH:PlaceWire|X=1"), rtl::S_OK);
    // A second StartSchematicServer returns the same server instead of starting another.
    EXPECT_EQ(&Host().StartSchematicServer(), Sch) << "started once";
}

} // namespace
} // namespace hosttest
