// The training-video area gathered: the cue-point list against its golden texts both ways, and the
// twelve lists of the class-info bundle each reached by its own operations and element.
#include "PortalBundleChecks.h"
#include "PortalTestSupport.h"

#include "portal/Portal_DLS_Lists.h"

namespace gorvik {
namespace {

using rtl::ComPtr;
using rtl::S_OK;
using test::PortalFixtureText;
using test::TextOf;
using test::WriteTree;

// Each test runs between InitializePortalLibrary in SetUp and FinalizePortalLibrary in TearDown,
// so no portal object made here is used across tests.
class DLSListsTest : public test::PortalTest {};

// Builds a cue point through its own setters; every cue point gets the same chapter GUID, so only
// the other fields tell the records apart in the written text.
ComPtr<IDLS_Cuepoint> Cuepoint(const char16_t* guid, const char16_t* name, const char16_t* data,
                               const char16_t* mode, double time) {
    auto cuepoint = NewPortalObject<IDLS_Cuepoint>();
    cuepoint->SetGUID(guid);
    cuepoint->SetInstanceName(name);
    cuepoint->SetData(data);
    cuepoint->SetMode(mode);
    cuepoint->SetChapterGUID(u"chp-0007");
    cuepoint->SetTime(time);
    return cuepoint;
}

// The list of the golden texts, filled through its interface and its records'.
ComPtr<IResult_GetDLS_Cuepoints> ChapterSeven() {
    auto list = NewPortalObject<IResult_GetDLS_Cuepoints>();
    list->SetMessage(u"2 cue points of chapter chp-0007");
    list->SetSuccess(1);
    // A fixed execution date keeps the written text equal to the golden files byte for byte; a
    // current time would make every comparison fail.
    list->SetExecutionDate(rtl::EncodeDateTime(2010, 6, 21, 8, 15, 30, 125));
    auto opening = Cuepoint(u"cue-0001", u"Opening", u"slide=1", u"navigation", 0);
    opening->SetLastModifiedDate(rtl::EncodeDateTime(2010, 5, 3, 16, 40, 0, 0));
    opening->SetOwnerGUID(u"usr-0002");
    list->AddRecord(opening.get());
    // The record is passed from a temporary pointer that dies with this statement, yet it is
    // written later, so the list must keep its own reference or copy. Its data holds '&' and '<',
    // which must be escaped on writing and restored on reading.
    list->AddRecord(
        Cuepoint(u"cue-0002", u"Trigger setup", u"caption=Probe & trigger <CH2>", u"event", 83.125).get());
    return list;
}

TEST_F(DLSListsTest, CuepointListMatchesTheGoldenTexts) {
    // ChapterSeven is called anew for each write, so the untyped and the typed text are each
    // compared with their own golden file from a fresh list.
    EXPECT_EQ(TextOf(*WriteTree(ChapterSeven())), PortalFixtureText("Result_GetDLS_Cuepoints.xml"));
    EXPECT_EQ(TextOf(*WriteTree(ChapterSeven(), true)),
              PortalFixtureText("Result_GetDLS_Cuepoints_typed.xml"));
}

TEST_F(DLSListsTest, CuepointListReadFromTheGoldenText) {
    const std::string golden = PortalFixtureText("Result_GetDLS_Cuepoints_typed.xml");
    auto read = NewPortalObject<IResult_GetDLS_Cuepoints>();
    // Reads the typed golden text, checks single values, then writes the result back, so the round
    // trip must give back the exact golden text.
    test::ReadTree(read, *test::ParseTree(golden));

    rtl::TDateTime executed = 0;
    read->GetExecutionDate(executed);
    EXPECT_EQ(executed, rtl::EncodeDateTime(2010, 6, 21, 8, 15, 30, 125));
    // ASSERT stops the test if the count is wrong, since GetRecord(1) below would then fail or
    // read nothing.
    ASSERT_EQ(test::CountOf(read, &IResult_GetDLS_Cuepoints::GetRecordCount), 2);
    ComPtr<IDLS_Cuepoint> second;
    ASSERT_EQ(read->GetRecord(1, second), S_OK);
    ASSERT_TRUE(second);
    // The reader must make each record as the cue-point class itself, not as some other portal
    // class.
    EXPECT_EQ(PortalSelf(second.get())->ClassType(), PortalClassOf(static_cast<IDLS_Cuepoint*>(nullptr)));
    std::u16string data, guid;
    double time = 0;
    second->GetData(data);
    second->GetGUID(guid);
    second->GetTime(time);
    EXPECT_EQ(data, u"caption=Probe & trigger <CH2>");
    EXPECT_EQ(guid, u"cue-0002");
    EXPECT_EQ(time, 83.125);
    EXPECT_EQ(TextOf(*WriteTree(read, true)), golden);
}

using IBundle = IDLS_ClassInfo;

TEST_F(DLSListsTest, EachListOfTheBundleIsReachedByItsOwnOperations) {
    // Twelve entries, one per list of the bundle; the factory lets the checks start from a new
    // bundle.
    test::CheckBundleLists<IBundle>(
        [] { return NewPortalObject<IDLS_ClassInfo>(); },
        {
            GORVIK_TEST_BUNDLE_LIST(IBundle, Presentations, Presentation, DLS_Presentation),
            GORVIK_TEST_BUNDLE_LIST(IBundle, CategoryUsages, CategoryUsage, DLS_CategoryUsage),
            GORVIK_TEST_BUNDLE_LIST(IBundle, Categories, Category, DLS_Category),
            GORVIK_TEST_BUNDLE_LIST(IBundle, Topics, Topic, DLS_Topic),
            GORVIK_TEST_BUNDLE_LIST(IBundle, Presenters, Presenter, DLS_Presenter),
            GORVIK_TEST_BUNDLE_LIST(IBundle, Viewers, Viewer, DLS_Viewer),
            GORVIK_TEST_BUNDLE_LIST(IBundle, TopicUsages, TopicUsage, DLS_TopicUsage),
            GORVIK_TEST_BUNDLE_LIST(IBundle, TopicGroups, TopicGroup, DLS_TopicGroup),
            GORVIK_TEST_BUNDLE_LIST(IBundle, Chapters, Chapter, DLS_Chapter),
            GORVIK_TEST_BUNDLE_LIST(IBundle, Cuepoints, Cuepoint, DLS_Cuepoint),
            GORVIK_TEST_BUNDLE_LIST(IBundle, Subtitles, Subtitle, DLS_Subtitle),
            GORVIK_TEST_BUNDLE_LIST(IBundle, VideoPlaybacks, VideoPlayback, DLS_VideoPlayback),
        });
}

} // namespace
} // namespace gorvik
