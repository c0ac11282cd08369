// The recent and favourite filter expressions against the host stand-in's options store: the
// stored layout, loading it back, the older text file and the example file, the full list, the
// encodings, and the module hooks, with the host and with the plug-in's own options without host.
#include "RTL/RT_RecentExpressions.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_OptionsManager.h"
#include "RTL/RT_ServerImplementation.h"
#include "host/Host.h"
#include "host/Options.h"
#include "common/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <new>

namespace gorvik {
namespace {

using rtl::ComPtr;
using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// These are section names inside the host's "Gorvik" options.
constexpr const char* kRecentSection = "Recent Gorvik Filter Expressions";
constexpr const char* kFavoriteSection = "Favorite Gorvik Filter Expressions";

class RecentExpressions : public frameworktest::FrameworkTest {
protected:
    // The fixture creates a host whose settings live under Temp, makes it the client, and installs
    // a counted fake server module so the lists can be made.
    RecentExpressions() {
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        Host = std::make_unique<host::THost>(settings);
        SetClient(Host->Client());
        Module = ComPtr<IServerModule>(rtl::MakeCounted<hostfakes::TFakeServerModule>());
        SetServerModule(Module.get());
    }
    // The global lists and hooks are cleared first, so registrations made by
    // InitializeRecentExpressionsUnit do not carry into later tests. The module and client are
    // then dropped before the host that owns them.
    ~RecentExpressions() override {
        gorvik::RecentExpressions().reset();
        FavoriteExpressions().reset();
        for (TModuleHook& hook : ModuleCreateHooks)
            hook = nullptr;
        for (TModuleHook& hook : ModuleDestroyHooks)
            hook = nullptr;
        SetServerModule(nullptr);
        Module = nullptr;
        SetClient(nullptr);
        Host.reset();
    }

    ComPtr<IOptionsReader> StoreReader() const {
        ComPtr<IOptionsReader> reader;
        EXPECT_EQ(Host->Options().GetReader(u"Gorvik", u"", reader.put()), rtl::S_OK);
        return reader;
    }
    std::string Stored(const std::string& section, const std::string& key) const {
        std::u16string value;
        EXPECT_EQ(StoreReader()->ReadString(Utf8ToUtf16(section), Utf8ToUtf16(key), u"<none>", value), rtl::S_OK);
        return Utf16ToUtf8(value);
    }
    // This writes raw values into a section so that loading can be tested against a layout the
    // test chooses.
    void Store(const std::string& section, const std::map<std::string, std::string>& values) const {
        ComPtr<IOptionsWriter> writer;
        ASSERT_EQ(Host->Options().GetWriter(u"Gorvik", writer.put()), rtl::S_OK);
        for (const auto& [key, value] : values)
            ASSERT_EQ(writer->WriteString(Utf8ToUtf16(section), Utf8ToUtf16(key), Utf8ToUtf16(value)), rtl::S_OK);
    }
    // For example, "Recent" gives GorvikRecentFilters.Txt in the user's application data folder.
    std::string UserFile(const std::string& kind) const {
        return rtl::IncludeTrailingPathDelimiter(GetUserAppDataFolder()) + "Gorvik" + kind + "Filters.Txt";
    }

    // The entries as "expression / description / clear / flags".
    static std::vector<std::string> Entries(const TRecentExpressionList& list) {
        std::vector<std::string> entries;
        for (int i = 0; i < list.GetCount(); ++i) {
            const TRecentExpression* item = list.ItemAt(i);
            entries.push_back(item->Expression + " / " + item->Description + " / " +
                              std::to_string(item->ClearExisting) + " / " + std::to_string(item->HighlightFlags));
        }
        return entries;
    }

    std::unique_ptr<host::THost> Host;
    ComPtr<IServerModule> Module;
};

// Entry 0 is the fixed "(All)" entry with an empty expression, and it is never written. Stored
// numbers therefore start at 2 and equal the index plus one, while the count of 3 includes the
// fixed entry. A "\r\n" inside an expression is stored as "|".
TEST_F(RecentExpressions, ARecentListStartsWithTheFixedEntryAndStoresTheRestFromNumberTwo) {
    auto list = TRecentExpressionList::Create();
    EXPECT_EQ(list->ServerName, "Gorvik");
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->ItemAt(0)->Description, "(All)");
    EXPECT_EQ(list->ItemAt(0)->IsFixed, 1);
    EXPECT_EQ(list->Get(0), "");

    list->Add("IsPad", "Pads", false, kHighlightSelect | kHighlightZoom);
    list->Add("Layer = 'Top'\r\nAnd IsTrack", "", true, kHighlightMask);
    list->Save();

    EXPECT_EQ(Stored(kRecentSection, "NewFileFormat"), "True");
    EXPECT_EQ(Stored(kRecentSection, "RecentExpressionCount"), "3");
    EXPECT_EQ(Stored(kRecentSection, "RecentExpression1"), "<none>") << "the fixed entry is not stored";
    EXPECT_EQ(Stored(kRecentSection, "RecentExpression2"), "IsPad");
    EXPECT_EQ(Stored(kRecentSection, "RecentDescription2"), "Pads");
    EXPECT_EQ(Stored(kRecentSection, "RecentHighlightParams2"), "Select=True|Zoom=True|Clear=False|Mask=False");
    EXPECT_EQ(Stored(kRecentSection, "RecentExpression3"), "Layer = 'Top'|And IsTrack");
    EXPECT_EQ(Stored(kRecentSection, "RecentHighlightParams3"), "Select=False|Zoom=False|Clear=True|Mask=True");

    auto again = TRecentExpressionList::Create();
    EXPECT_EQ(Entries(*again), Entries(*list)) << "loading rebuilds the same list, clear flags included";
    EXPECT_EQ(again->Get(2), "Layer = 'Top'\r\nAnd IsTrack");
}

// Favourites have no fixed entry, so numbering starts at 1. A bar inside an expression is doubled
// when stored, and kHighlightAll reads back as 7.
TEST_F(RecentExpressions, FavouritesStoreEveryEntryFromNumberOne) {
    auto list = TFavoriteExpressionList::Create();
    EXPECT_EQ(list->GetCount(), 0);
    list->Add("a|b", "bar", true, kHighlightAll);
    list->Save();
    EXPECT_EQ(Stored(kFavoriteSection, "FavoriteExpressionCount"), "1");
    EXPECT_EQ(Stored(kFavoriteSection, "FavoriteExpression1"), "a||b");
    EXPECT_EQ(Stored(kFavoriteSection, "FavoriteDescription1"), "bar");

    auto again = TFavoriteExpressionList::Create();
    EXPECT_EQ(Entries(*again), std::vector<std::string>{"a|b / bar / 1 / 7"});
}

// Decoding the bar form does not always give the original back: "IsPad||And IsVia" reads back as
// one bar, not an empty line. In that case a second "Text" key stores the expression with line
// breaks written as the characters \r\n. When the expression already contains a literal "\r" or
// backslash, no exact form is written, and loading must still restore the plain text.
TEST_F(RecentExpressions, ExpressionsTheBarFormCannotHoldComeBackExactly) {
    const struct {
        std::string Plain, Bars, Exact;
    } cases[] = {
        {"IsPad\r\n\r\nAnd IsVia", "IsPad||And IsVia", "IsPad\\r\\n\\r\\nAnd IsVia"}, // an empty line
        {"a|\r\nb", "a|||b", "a|\\r\\nb"},
        {"a\\r\r\n", "a\\r|", ""}, // the bar form gives this back: no exact form
        {"\r\n\\\r\n", "|\\|", ""},
    };
    auto list = TFavoriteExpressionList::Create();
    for (const auto& c : cases)
        list->Add(c.Plain, "", true, kHighlightAll);
    list->Save();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string number = std::to_string(i + 1);
        EXPECT_EQ(Stored(kFavoriteSection, "FavoriteExpression" + number), cases[i].Bars) << "older readers";
        EXPECT_EQ(Stored(kFavoriteSection, "FavoriteExpressionText" + number),
                  cases[i].Exact.empty() ? "<none>" : cases[i].Exact);
    }
    auto again = TFavoriteExpressionList::Create();
    ASSERT_EQ(again->GetCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(again->Get(static_cast<int>(i)), cases[i].Plain);
}

// Loading skips missing numbers, so the stored 2 and 4 become entries 1 and 2. Saving then writes
// only those, at numbers 2 and 3, and drops every old key, including unknown ones.
TEST_F(RecentExpressions, SavingReplacesTheWholeSection) {
    Store(kRecentSection, {{"NewFileFormat", "True"}, {"RecentExpressionCount", "4"}, {"RecentExpression2", "x"},
                           {"RecentExpression4", "y"}, {"Stale", "1"}});
    auto list = TRecentExpressionList::Create();
    EXPECT_EQ(Entries(*list), (std::vector<std::string>{" / (All) / 0 / 0", "x /  / 1 / 7", "y /  / 1 / 7"}))
        << "missing numbers are skipped, a missing highlight text means everything";
    list->Save();
    EXPECT_EQ(Stored(kRecentSection, "Stale"), "<none>");
    EXPECT_EQ(Stored(kRecentSection, "RecentExpressionCount"), "3");
    EXPECT_EQ(Stored(kRecentSection, "RecentExpression3"), "y");
    EXPECT_EQ(Stored(kRecentSection, "RecentExpression4"), "<none>");
}

// "ClearExisting" is read like "Clear". The flag values expected here are Select alone giving 4,
// and Zoom with Mask giving 3.
TEST_F(RecentExpressions, TheClearFlagIsReadUnderEitherName) {
    Store(kFavoriteSection, {{"NewFileFormat", "true"},
                             {"FavoriteExpressionCount", "3"},
                             {"FavoriteExpression1", "a"},
                             {"FavoriteHighlightParams1", "Select=True|Zoom=False|ClearExisting=True|Mask=False"},
                             {"FavoriteExpression2", "b"},
                             {"FavoriteHighlightParams2", "Select=False|Zoom=True|Clear=True|Mask=True"},
                             {"FavoriteExpression3", "c"},
                             {"FavoriteHighlightParams3", "Select=False|Zoom=False|Clear=False|Mask=False"}});
    auto list = TFavoriteExpressionList::Create();
    EXPECT_EQ(Entries(*list), (std::vector<std::string>{"a /  / 1 / 4", "b /  / 1 / 3", "c /  / 0 / 0"}));
}

// In the recent list, the oldest entry after the fixed one, "e1", makes room for the new one.
// Favourites drop entry 0 instead.
TEST_F(RecentExpressions, AFullListDropsItsOldestStoredEntryForTheNewOne) {
    auto recent = TRecentExpressionList::Create();
    for (int i = 1; i < kMaxRecentExpressions; ++i)
        recent->Add("e" + std::to_string(i), "", true, kHighlightAll);
    ASSERT_EQ(recent->GetCount(), kMaxRecentExpressions);
    recent->Add("newest", "", true, kHighlightAll);
    EXPECT_EQ(recent->GetCount(), kMaxRecentExpressions);
    EXPECT_EQ(recent->ItemAt(0)->IsFixed, 1) << "the fixed entry stays";
    EXPECT_EQ(recent->Get(1), "e2");
    EXPECT_EQ(recent->Get(kMaxRecentExpressions - 1), "newest");

    auto favorites = TFavoriteExpressionList::Create();
    for (int i = 1; i <= kMaxRecentExpressions; ++i)
        favorites->Add("f" + std::to_string(i), "", true, kHighlightAll);
    favorites->Add("newest", "", true, kHighlightAll);
    EXPECT_EQ(favorites->GetCount(), kMaxRecentExpressions);
    EXPECT_EQ(favorites->Get(0), "f2");
    EXPECT_EQ(favorites->Get(kMaxRecentExpressions - 1), "newest");
}

// An empty expression is not added, and indexes outside the list give nullptr. "same" sits at
// index 2, behind the fixed entry and "Same".
TEST_F(RecentExpressions, EmptyExpressionsAndIndexesOutsideTheList) {
    auto list = TRecentExpressionList::Create();
    list->Add("", "nothing", true, kHighlightAll);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->ItemAt(-1), nullptr);
    EXPECT_EQ(list->ItemAt(1), nullptr);
    list->Add("Same", "", true, kHighlightAll);
    list->Add("same", "", true, kHighlightAll);
    EXPECT_EQ(list->IndexOf("same"), 2) << "texts are compared with their letter case";
}

// The move carries each entry's description and flags with it. The listener is called once and
// sees both entries in the list.
TEST_F(RecentExpressions, MovingAnEntryTakesItsItemAlongAndTellsTheListeners) {
    auto list = TFavoriteExpressionList::Create();
    list->Add("a", "first", true, kHighlightAll);
    list->Add("b", "second", false, kHighlightZoom);
    std::vector<int> told;
    list->Listeners.push_back([&](TRecentExpressionList* sender) { told.push_back(sender->GetCount()); });
    list->Move(1, 0);
    EXPECT_EQ(Entries(*list), (std::vector<std::string>{"b / second / 0 / 2", "a / first / 1 / 7"}));
    EXPECT_EQ(told, std::vector<int>{2});
}

// Blank lines separate expressions, and several blank lines in a row count as one separator. Lines
// within a block are kept together with "\r\n". After saving, the list is read from the options
// store.
TEST_F(RecentExpressions, TheOlderTextFileGivesOneExpressionPerBlockOfLines) {
    frameworktest::WriteWholeFile(UserFile("Recent"),
                                  "IsPad\r\nAnd Net = 'GND'\r\n\r\n\r\nIsVia\r\n\r\nIsTrack");
    auto list = TRecentExpressionList::Create();
    EXPECT_EQ(Entries(*list), (std::vector<std::string>{" / (All) / 0 / 0", "IsPad\r\nAnd Net = 'GND' /  / 1 / 7",
                                                        "IsVia /  / 1 / 7", "IsTrack /  / 1 / 7"}))
        << "the last expression counts without an empty line after it";

    list->Save();
    auto again = TRecentExpressionList::Create();
    EXPECT_EQ(Entries(*again), Entries(*list)) << "stored in the new layout from then on";
}

// With no file of the user's own, the recent list takes its entries from the example file in the
// installation's System folder. Lone "\n" line breaks are accepted there as well.
TEST_F(RecentExpressions, TheRecentListStartsFromTheExampleFile) {
    frameworktest::WriteWholeFile(InstallFolder + "System/ExampleGorvikFilters.Txt",
                                  "IsComponent\n\nIsPad\n");
    auto recent = TRecentExpressionList::Create();
    EXPECT_EQ(Entries(*recent),
              (std::vector<std::string>{" / (All) / 0 / 0", "IsComponent /  / 1 / 7", "IsPad /  / 1 / 7"}));
    auto favorites = TFavoriteExpressionList::Create();
    EXPECT_EQ(favorites->GetCount(), 0) << "favourites have no defaults";

    frameworktest::WriteWholeFile(UserFile("Recent"), "Mine\r\n");
    auto own = TRecentExpressionList::Create();
    EXPECT_EQ(Entries(*own), (std::vector<std::string>{" / (All) / 0 / 0", "Mine /  / 1 / 7"}))
        << "the user's own file wins";
}

// Without a server module, the list cannot find its options, so Create throws.
TEST_F(RecentExpressions, WithoutModuleTheListsCannotBeMade) {
    SetServerModule(nullptr);
    EXPECT_THROW(TRecentExpressionList::Create(), EExpressionListError);
}

// ---- Encodings -------------------------------------------------------------------------------------

TEST(ExpressionEncoding, BarsAndLineBreaks) {
    // Each case is checked in both directions: encoding the plain text and decoding the encoded
    // one.
    const struct {
        std::string Plain, Encoded;
    } cases[] = {
        {"", ""},
        {"a\r\nb", "a|b"},
        {"a|b", "a||b"},
        {"a||b", "a||||b"},
        {"x\r\ny\r\nz", "x|y|z"},
        {"|", "||"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeExpression(c.Plain), c.Encoded) << c.Plain;
        EXPECT_EQ(DecodeExpression(c.Encoded), c.Plain) << c.Encoded;
    }
    EXPECT_EQ(DecodeExpression("a|||b"), "a\r\n|b") << "read from the end, a bar before a line break is lost";
}

// The text is always written in the order Select, Zoom, Clear, Mask.
TEST(ExpressionEncoding, HighlightParameterTexts) {
    EXPECT_EQ(HighlightParametersText(false, kHighlightAll), "Select=True|Zoom=True|Clear=False|Mask=True");
    EXPECT_EQ(HighlightParametersText(true, 0), "Select=False|Zoom=False|Clear=True|Mask=False");
    // An empty text gives the defaults: clear on and all flags. Values are compared without letter
    // case, keys that are absent from a non-empty text count as false, and "yes" does not count as
    // true. When ClearExisting=False and Clear=True both appear, the result is false.
    const struct {
        std::string Text;
        bool Clear;
        uint8_t Flags;
    } cases[] = {
        {"", true, kHighlightAll},
        {"Select=True|Zoom=True|Clear=False|Mask=True", false, kHighlightAll},
        {"Select=true|Zoom=FALSE|Clear=TRUE|Mask=False", true, kHighlightSelect},
        {"ClearExisting=True|Zoom=True", true, kHighlightZoom},
        {"ClearExisting=False|Clear=True", false, 0},
        {"Mask=yes", false, 0},
    };
    for (const auto& c : cases) {
        // Starting from the opposite values and 0xFF shows that the parser writes both outputs in
        // every case.
        bool clear = !c.Clear;
        uint8_t flags = 0xFF;
        ParseHighlightParameters(c.Text, clear, flags);
        EXPECT_EQ(clear, c.Clear) << c.Text;
        EXPECT_EQ(flags, c.Flags) << c.Text;
    }
}

// ---- Module hooks ----------------------------------------------------------------------------------

class TPlainModule : public TServerModule {
public:
    // The counted object is passed through Construct before the caller gets it.
    static ComPtr<TPlainModule> Create(IClient* client) {
        return Construct(rtl::MakeCounted<TPlainModule>(client));
    }

protected:
    // The server name "Gorvik" picks the options section the lists are read from and saved to.
    explicit TPlainModule(IClient* client) : TServerModule(client, "Gorvik") {}
    // No documents are made; the module exists only to run the create and destroy hooks.
    void CreateDocumentInstance(const std::string&, const std::string&, ComPtr<IServerDocument>&) override {}
};

// InitializeRecentExpressionsUnit registers the hooks, and the fixture's fake module is removed so
// that the plain module is the one that creates the lists. Releasing the plain module saves both
// lists to the host's store and clears both globals.
TEST_F(RecentExpressions, TheModuleMakesTheListsAndSavesThemWhenItGoes) {
    InitializeRecentExpressionsUnit();
    SetServerModule(nullptr);
    ComPtr<TPlainModule> module = TPlainModule::Create(Host->Client());
    ASSERT_TRUE(gorvik::RecentExpressions());
    ASSERT_TRUE(FavoriteExpressions());
    EXPECT_EQ(gorvik::RecentExpressions()->GetKindName(), "Recent");
    EXPECT_EQ(FavoriteExpressions()->GetKindName(), "Favorite");
    gorvik::RecentExpressions()->Add("IsArc", "arcs", true, kHighlightAll);
    FavoriteExpressions()->Add("IsFill", "fills", false, kHighlightMask);

    module = nullptr;
    EXPECT_FALSE(gorvik::RecentExpressions());
    EXPECT_FALSE(FavoriteExpressions());
    EXPECT_EQ(Stored(kRecentSection, "RecentExpression2"), "IsArc");
    EXPECT_EQ(Stored(kFavoriteSection, "FavoriteExpression1"), "IsFill");
}

// Without a host, the lists are saved in the plug-in's own options and the host store is not
// touched. Creating a module again loads the saved entries back.
TEST_F(RecentExpressions, AModuleWithoutHostKeepsTheListsInItsOwnOptions) {
    InitializeRecentExpressionsUnit();
    SetServerModule(nullptr);
    ComPtr<TPlainModule> module;
    ASSERT_NO_THROW(module = TPlainModule::Create(nullptr));
    ASSERT_TRUE(gorvik::RecentExpressions());
    ASSERT_TRUE(FavoriteExpressions());
    gorvik::RecentExpressions()->Add("IsArc", "arcs", true, kHighlightAll);
    FavoriteExpressions()->Add("IsFill", "fills", false, kHighlightMask);
    module = nullptr;

    ComPtr<IOptionsReader> registry;
    ASSERT_EQ(GetOptionsManagerWithoutHost()->GetReader(u"Gorvik", u"", registry.put()), rtl::S_OK);
    std::u16string value;
    ASSERT_EQ(registry->ReadString(Utf8ToUtf16(kRecentSection), u"RecentExpression2", u"", value), rtl::S_OK);
    EXPECT_EQ(value, u"IsArc");
    ASSERT_EQ(registry->ReadString(Utf8ToUtf16(kFavoriteSection), u"FavoriteExpression1", u"", value), rtl::S_OK);
    EXPECT_EQ(value, u"IsFill");
    EXPECT_EQ(Stored(kRecentSection, "NewFileFormat"), "<none>") << "the host's options are left alone";

    module = TPlainModule::Create(nullptr);
    ASSERT_TRUE(gorvik::RecentExpressions());
    EXPECT_EQ(Entries(*gorvik::RecentExpressions()),
              (std::vector<std::string>{" / (All) / 0 / 0", "IsArc / arcs / 1 / 7"}));
    EXPECT_EQ(Entries(*FavoriteExpressions()), std::vector<std::string>{"IsFill / fills / 0 / 1"});
}

// Options that can be read but not written: the writer is refused with a failure status, not
// given, or its making fails with an error of the options service's own.
class TReadOnlyOptions : public rtl::Implements<rtl::TInterfacedObject, IOptionsManager> {
public:
    // These are the four ways GetWriter can refuse to give a writer.
    enum class EWriterFailure { Status, NoWriter, StreamError, OutOfMemory };

    // The reader is always refused, so a list made with these options has nothing to load.
    rtl::HRESULT GetReader(const std::u16string&, const std::u16string&, IOptionsReader** reader) override {
        *reader = nullptr;
        return rtl::E_UNEXPECTED;
    }
    rtl::HRESULT GetWriter(const std::u16string&, IOptionsWriter** writer) override {
        *writer = nullptr;
        // Each request is counted so a test can check that both lists tried to save.
        ++WriterRequests;
        switch (Failure) {
        case EWriterFailure::Status: return rtl::E_UNEXPECTED;
        case EWriterFailure::NoWriter: return rtl::S_OK;
        case EWriterFailure::StreamError: throw rtl::EWriteError("Stream write error");
        case EWriterFailure::OutOfMemory: throw std::bad_alloc();
        }
        // This line is reached only for a value outside the four listed.
        return rtl::E_UNEXPECTED;
    }
    rtl::HRESULT OptionsExist(const std::u16string&, const std::u16string&, rtl::BOOL32& exist) override {
        exist = rtl::kFalse32;
        return rtl::S_OK;
    }
    EWriterFailure Failure = EWriterFailure::Status;
    int WriterRequests = 0;

protected:
    TReadOnlyOptions() = default;
};

class TReadOnlyClient : public hostfakes::TFakeClient {
public:
    ComPtr<TReadOnlyOptions> Options = rtl::MakeCounted<TReadOnlyOptions>();
    rtl::HRESULT GetOptionsManager(IOptionsManager** manager) override {
        *manager = ComPtr<IOptionsManager>(Options).detach();
        return rtl::S_OK;
    }
    // The client reports no application window.
    rtl::HRESULT GetApplicationHandle(os::HWND& handle) override {
        handle = nullptr;
        return rtl::S_OK;
    }

protected:
    TReadOnlyClient() = default;
};

// For each kind of failure, releasing the module does not throw. Both lists still ask for a
// writer, and both globals end up cleared.
TEST_F(RecentExpressions, AnErrorWhileSavingStaysInTheDestroyHook) {
    using EWriterFailure = TReadOnlyOptions::EWriterFailure;
    const std::pair<EWriterFailure, const char*> cases[] = {
        {EWriterFailure::Status, "failure status"},
        {EWriterFailure::NoWriter, "no writer"},
        {EWriterFailure::StreamError, "a stream error of the options service"},
        {EWriterFailure::OutOfMemory, "out of memory"},
    };
    InitializeRecentExpressionsUnit();
    for (const auto& [failure, name] : cases) {
        const ComPtr<TReadOnlyClient> client = rtl::MakeCounted<TReadOnlyClient>();
        client->Options->Failure = failure;
        SetServerModule(nullptr);
        ComPtr<TPlainModule> module = TPlainModule::Create(client.get());
        ASSERT_TRUE(gorvik::RecentExpressions()) << name;
        EXPECT_NO_THROW(module = nullptr) << name;
        EXPECT_EQ(client->Options->WriterRequests, 2) << name << ": both lists tried";
        EXPECT_FALSE(gorvik::RecentExpressions()) << name;
        EXPECT_FALSE(FavoriteExpressions()) << name;
    }
}

// With the writer refused by a failure status, freeing the list throws rtl::EOleSysError, yet the
// global is still cleared.
TEST_F(RecentExpressions, FreeingAListPassesTheOptionsErrorOnButStillFreesIt) {
    const ComPtr<TReadOnlyClient> client = rtl::MakeCounted<TReadOnlyClient>();
    SetClient(client.get());
    gorvik::RecentExpressions() = TRecentExpressionList::Create();
    EXPECT_THROW(FreeExpressionList(gorvik::RecentExpressions()), rtl::EOleSysError);
    EXPECT_FALSE(gorvik::RecentExpressions());
}

} // namespace
} // namespace gorvik
