// The library's help files and the ".id" topic maps beside them: how a map is read, how keys are
// looked up, and how a reference leads into the map of another help file.
#include "common/HelpTestSupport.h"

#include "RTL/RT_ClientServerInterface.h"

namespace gorvik {
namespace {

using helptest::HelpTest;

// Fixture with two helpers: a lookup that starts from empty lists, and a way to fill the host's
// table of reference files.
class HelpTopics : public HelpTest {
protected:
    // Looks the key up in a map of its own, loaded from the help file.
    int32_t Lookup(const std::string& key, const std::string& prefix, std::string& topic, std::string& helpFile) {
        // Fresh lists on every call mean each Lookup reads Forms.id again, so a table case never
        // sees the map cached by the case before it.
        rtl::TStringList references;
        rtl::TStringList map;
        return LookupHelpTopic(key, prefix, topic, references, map, helpFile);
    }
    // Both the reference and the file are stored as UTF-16 in the host's preferences; the
    // reference cases below resolve only the references entered here.
    void NameReference(const std::string& reference, const std::string& file) {
        Host->Preferences().HelpReferenceFiles[rtl::Utf8ToUtf16(reference)] = rtl::Utf8ToUtf16(file);
    }
};

// The form help is the library name plus ".chm" and the control help is the name plus "wth.hlp",
// both in HelpFolder by default.
TEST_F(HelpTopics, TheHelpFilesAreNamedAfterTheLibrary) {
    EXPECT_EQ(GetLibraryFileName(), "framework_help_tests");
    EXPECT_EQ(FormHelpFileName(), HelpFolder + "framework_help_tests.chm");
    EXPECT_EQ(ControlHelpFileName(), HelpFolder + "framework_help_testswth.hlp");
    // A help file of the localized help folder is preferred when it is there.
    Write(InstallFolder + "System/Help/framework_help_tests.chm", "");
    EXPECT_EQ(FormHelpFileName(), InstallFolder + "System/Help/framework_help_tests.chm");
    // Only the form help moves to the localized folder; the control help stays where it was.
    EXPECT_EQ(ControlHelpFileName(), HelpFolder + "framework_help_testswth.hlp");
    // The map's name swaps the extension of either kind for ".id" and keeps the folder.
    EXPECT_EQ(HelpTopicMapFileName("/help/Forms.chm"), "/help/Forms.id");
    EXPECT_EQ(HelpTopicMapFileName("/help/Controlswth.hlp"), "/help/Controlswth.id");
}

TEST_F(HelpTopics, AMapReadsNumbersAndReferencesAndSkipsWhatIsNoEntry) {
    Write(HelpFolder + "Forms.id",
          "Dlg_Alpha=12\n"
          "Dlg_Words=twelve\n"
          "=5\n"
          "No entry here\n"
          "Dlg_Guide=Guide,Guide:Start\r\n"
          "Dlg_Second=x,Guide:Other,more\n"
          "Dlg_Dup=1\n"
          "dlg_dup=2\n"
          "Dlg_Zero=0\n"
          "Dlg_Empty=\n"
          "Dlg_Negative=-1\n");
    rtl::TStringList map;
    rtl::TStringList references;
    LoadHelpTopicMap(HelpFolder + "Forms.chm", map, references);
    // Nine of the eleven lines are entries. "=5" has no name and "No entry here" has no '=', so
    // both are dropped. The two Dup lines differ only in case and both count.
    EXPECT_EQ(map.GetCount(), 9);
    EXPECT_TRUE(map.GetSorted());
    // A value with a comma adds the text after its first comma to references. The "\r" of the CRLF
    // line does not reach the entry.
    ASSERT_EQ(references.GetCount(), 2);
    EXPECT_EQ(references[0], "Guide:Start");
    EXPECT_EQ(references[1], "Guide:Other,more") << "only the first comma splits";

    // A reference reads as the negated position plus one: Dlg_Guide gives -1 for references[0] and
    // Dlg_Second gives -2. Names match without regard to case, and of two names equal but for case
    // the first one wins. A value that is no number, an empty value and a missing name all give 0.
    const struct {
        const char* topic;
        int32_t number;
    } cases[] = {
        {"Dlg_Alpha", 12},  {"DLG_ALPHA", 12}, {"Dlg_Words", 0}, {"Dlg_Guide", -1}, {"Dlg_Second", -2},
        {"Dlg_Dup", 1},     {"Dlg_Zero", 0},   {"Dlg_Empty", 0}, {"Missing", 0},    {"", 0},
        // A number below zero is no topic: it would read as the first reference.
        {"Dlg_Negative", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelpMapNumber(map, c.topic), c.number) << c.topic;
}

// With a prefix the key is sought as "Dlg_" + prefix + "_" + key: "Edit" with "Options" finds
// Dlg_Options_Edit. Without a prefix the key is sought as given, so "Alpha" does not find
// Dlg_Alpha.
TEST_F(HelpTopics, KeysAreLookedUpWithAndWithoutPrefix) {
    Write(HelpFolder + "Forms.id",
          "Dlg_Alpha=12\n"
          "Dlg_Options_Edit=31\n"
          "Dlg_TOptions_Edit=32\n"
          "Dlg_Zero=0\n");
    const struct {
        const char* key;
        const char* prefix;
        int32_t number;
        const char* topic;
    } cases[] = {
        {"Dlg_Alpha", "", 12, "Dlg_Alpha"},
        {"dlg_alpha", "", 12, "dlg_alpha"},
        {"Edit", "Options", 31, "Dlg_Options_Edit"},
        {"Edit", "TOptions", 32, "Dlg_TOptions_Edit"},
        {"Edit", "", 0, "Edit"},
        {"Alpha", "", 0, "Alpha"},
        {"Dlg_Zero", "", 0, "Dlg_Zero"},
    };
    for (const auto& c : cases) {
        // The "before" value shows that the topic is always overwritten: with the name found, or
        // with the bare key when nothing matches.
        std::string topic = "before";
        std::string helpFile = HelpFolder + "Forms.chm";
        EXPECT_EQ(Lookup(c.key, c.prefix, topic, helpFile), c.number) << c.key << " " << c.prefix;
        EXPECT_EQ(topic, c.topic);
        // None of these entries is a reference, so the help file is left untouched.
        EXPECT_EQ(helpFile, HelpFolder + "Forms.chm");
    }
}

TEST_F(HelpTopics, AMapIsReadOnceAndAMissingMapAnswersNothing) {
    rtl::TStringList map;
    rtl::TStringList references;
    std::string topic;
    std::string helpFile = HelpFolder + "Forms.chm";
    // No Forms.id exists yet, so the lookup gives 0 and the caller's map, which is the cache,
    // stays empty.
    EXPECT_EQ(LookupHelpTopic("Dlg_Alpha", "", topic, references, map, helpFile), 0);
    EXPECT_EQ(map.GetCount(), 0);

    // An empty map is read again: the file has come meanwhile.
    Write(HelpFolder + "Forms.id", "Dlg_Alpha=12\n");
    EXPECT_EQ(LookupHelpTopic("Dlg_Alpha", "", topic, references, map, helpFile), 12);
    // A map that holds entries is kept as it is.
    Write(HelpFolder + "Forms.id", "Dlg_Alpha=99\nDlg_Beta=4\n");
    EXPECT_EQ(LookupHelpTopic("Dlg_Alpha", "", topic, references, map, helpFile), 12);
    EXPECT_EQ(LookupHelpTopic("Dlg_Beta", "", topic, references, map, helpFile), 0);
}

// Forms.id points each key at a reference. Only Guide has a map and a .chm; Nobody:Knows is never
// named, and Absent is named but has no map.
TEST_F(HelpTopics, AReferenceLeadsIntoTheHelpFileTheHostNames) {
    Write(HelpFolder + "Forms.id",
          "Dlg_Guide=see,Guide:Start\n"
          "Dlg_Unnamed=see,Nobody:Knows\n"
          "Dlg_Absent=see,Absent:Topic\n"
          "Dlg_NotThere=see,Guide:Missing\n");
    Write(HelpFolder + "Guide.chm", "");
    Write(HelpFolder + "Guide.id", "Guide_Start=44\nGuide_Missing=0\n");
    // The host names files with a folder and another extension; only the name counts.
    NameReference("Guide:Start", "C:\\Program Files\\Help\\Guide.hlp");
    NameReference("Guide:Missing", "Guide.hlp");
    NameReference("Absent:Topic", "Absent.hlp");

    const struct {
        const char* key;
        int32_t number;
        const char* topic;
        std::string helpFile;
    } cases[] = {
        {"Dlg_Guide", 44, "Guide_Start", HelpFolder + "Guide.chm"},
        {"Dlg_Unnamed", 0, "Dlg_Unnamed", HelpFolder + "Forms.chm"},
        {"Dlg_Absent", 0, "Dlg_Absent", HelpFolder + "Absent.chm"},
        {"Dlg_NotThere", 0, "Guide_Missing", HelpFolder + "Guide.chm"},
    };
    for (const auto& c : cases) {
        std::string topic;
        std::string helpFile = HelpFolder + "Forms.chm";
        EXPECT_EQ(Lookup(c.key, "", topic, helpFile), c.number) << c.key;
        EXPECT_EQ(topic, c.topic) << c.key;
        EXPECT_EQ(helpFile, c.helpFile) << c.key;
    }
    // The host is asked with the reference text exactly as it stands after the comma.
    EXPECT_EQ(Calls("Client", "GetHelpReferenceFile").front(), "Client.GetHelpReferenceFile(\"Guide:Start\")");
}

// Dlg_Chain leads to First_Step, which is itself a reference to Second_Step. Both hops are
// followed, and the last file and topic are returned.
TEST_F(HelpTopics, ReferencesChainAcrossHelpFiles) {
    Write(HelpFolder + "Forms.id", "Dlg_Chain=see,First:Step\n");
    Write(HelpFolder + "First.chm", "");
    Write(HelpFolder + "First.id", "First_Step=see,Second:Step\n");
    Write(HelpFolder + "Second.chm", "");
    Write(HelpFolder + "Second.id", "Second_Step=77\n");
    NameReference("First:Step", "First.chm");
    NameReference("Second:Step", "Second.chm");
    std::string topic;
    std::string helpFile = HelpFolder + "Forms.chm";
    EXPECT_EQ(Lookup("Dlg_Chain", "", topic, helpFile), 77);
    EXPECT_EQ(topic, "Second_Step");
    EXPECT_EQ(helpFile, HelpFolder + "Second.chm");
}

TEST_F(HelpTopics, CircularReferencesEndWithoutATopic) {
    // A map that refers to itself, and two maps that refer to each other.
    Write(HelpFolder + "Forms.id", "Dlg_Self=see,Loop:Self\nDlg_Ring=see,Ping:Pong\n");
    Write(HelpFolder + "Loop.chm", "");
    Write(HelpFolder + "Loop.id", "Loop_Self=see,Loop:Self\n");
    Write(HelpFolder + "Ping.chm", "");
    Write(HelpFolder + "Ping.id", "Ping_Pong=see,Pong:Ping\n");
    Write(HelpFolder + "Pong.chm", "");
    Write(HelpFolder + "Pong.id", "Pong_Ping=see,Ping:Pong\n");
    NameReference("Loop:Self", "Loop.chm");
    NameReference("Ping:Pong", "Ping.chm");
    NameReference("Pong:Ping", "Pong.chm");
    for (const char* key : {"Dlg_Self", "Dlg_Ring"}) {
        std::string topic;
        std::string helpFile = HelpFolder + "Forms.chm";
        EXPECT_EQ(Lookup(key, "", topic, helpFile), 0) << key;
    }
    // Each of the two lookups stops after kMaxHelpReferenceDepth questions to the host, for both
    // the self loop and the two-map ring.
    EXPECT_EQ(Calls("Client", "GetHelpReferenceFile").size(), static_cast<size_t>(2 * kMaxHelpReferenceDepth));
    // The limit is per lookup: a sound reference still resolves afterwards.
    Write(HelpFolder + "Forms.id", "Dlg_Self=see,Loop:Self\nDlg_Ring=see,Ping:Pong\nDlg_Fine=see,Loop:Fine\n");
    Write(HelpFolder + "Loop.id", "Loop_Self=see,Loop:Self\nLoop_Fine=5\n");
    NameReference("Loop:Fine", "Loop.chm");
    std::string topic;
    std::string helpFile = HelpFolder + "Forms.chm";
    EXPECT_EQ(Lookup("Dlg_Fine", "", topic, helpFile), 5);
}

TEST_F(HelpTopics, WithoutHostAReferenceAnswersNothing) {
    Write(HelpFolder + "Forms.id", "Dlg_Guide=see,Guide:Start\nDlg_Alpha=3\n");
    // Without a client no reference can be named, but plain numbers still come from the map.
    SetClient(nullptr);
    std::string topic;
    std::string helpFile = HelpFolder + "Forms.chm";
    EXPECT_EQ(Lookup("Dlg_Guide", "", topic, helpFile), 0);
    EXPECT_EQ(Lookup("Dlg_Alpha", "", topic, helpFile), 3);
}

} // namespace
} // namespace gorvik
