// Reference addresses: where an address is opened (the shell, a PDF reader, the current document,
// an open view, the host, the task page), the address of a view, finding the view of an address,
// and the shell's opener.
#include "common/HelpTestSupport.h"

#include "RTL/RT_ClientServerInterface.h"
#include "os/MessageBox.h"
#include "os/Registry.h"

#include <cstdlib>
#include <sys/stat.h>

namespace gorvik {
namespace {

using helptest::HelpTest;
using TArguments = std::vector<std::string>;
using TRoute = std::vector<std::string>;

// Fixture that catches every way out: programs started, shell opens, client and navigation calls,
// and each page's handled addresses and view activations. Route then reads all of them back.
class References : public HelpTest {
protected:
    References() {
        // Records the argument list in place of starting a program, and always reports success.
        SetProgramStarter([this](const TArguments& arguments) {
            Started.push_back(arguments);
            return true;
        });
        // The handler ignores every command it is given.
        RegisterDdeService("ACROVIEW", "Control", [](const TDdeExecute&) {});
        // A message box shown with no scripted answer left is not answered from the user.
        os::SetMessageBoxProvider(os::ScriptedMessageBoxAnswers({}));
        Reader = Temp / "Reader/reader";
        Write(Reader, "#!");
        // The PDF routes below start this script. Its path is arguments[0], which Route drops.
        frameworktest::SetRegistryText(os::HKEY_CLASSES_ROOT, "acrobat\\Shell\\Open\\Command", "",
                                       "\"" + Reader + "\" \"%1\"");
        frameworktest::CreateRegistryKey(os::HKEY_CLASSES_ROOT, "AcroPDF.PDF.1");
        Write(HelpFolder + "Manual.pdf", "%PDF");
        Write(Temp / "readme.txt", "read me");

        // Home.Tasks is the task page, the handler that takes what nobody else takes.
        Tasks = InstallTaskPage();
        Notes = OpenPage("Notes.Page");
        Notes->Address = u"page://notes";
        Plain = OpenPage("Plain.Page");
        // Plain has no address source and gets a second view, so its views are addressed by file
        // name plus ViewName and parameters.
        Plain->OffersAddressSource = false;
        Plain->AddPageView(u"Detail", u"Zoom=2|Mode=Text");
        Host->Preferences().AddressAliases[u"go:web"] = u"https://example.org/web";
        Host->Preferences().AddressAliases[u"go:manual"] = u"Manual.pdf#page=3";
        // Clearing the log keeps the setup's calls out of Calls and so out of Route.
        Host->Log().Clear();
    }

    // No view is current: a document of the host's own, which has none, is in front.
    void ShowNothing() {
        const std::string blank = Temp / "blank.txt";
        Write(blank, "");
        const rtl::ComPtr<IServerDocument> document = Host->Documents().Open("TEXT", blank);
        ASSERT_TRUE(document && Host->Documents().Show(document.get()));
        ASSERT_FALSE(Host->Documents().CurrentView());
        // The log is cleared so that opening and showing this document adds no show entries to
        // Route.
        Host->Log().Clear();
    }

    // Where the last addresses went, in the order of the kinds below; forgotten afterwards.
    TRoute Route() {
        TRoute route;
        for (const std::string& target : Opened)
            route.push_back("shell " + target);
        for (const TArguments& arguments : Started) {
            std::string line = "reader";
            // Starting from index 1 skips the program path. The reader line then holds only the
            // options and the file.
            for (size_t i = 1; i < arguments.size(); ++i)
                line += " " + arguments[i];
            route.push_back(line);
        }
        for (const std::string& call : Calls("Client", "ShowDocument"))
            route.push_back("show " + call.substr(call.rfind('/') + 1, call.size() - call.rfind('/') - 3));
        for (const std::string& call : Calls("NavigationService", "OpenAddress"))
            route.push_back("host " + call.substr(call.rfind('/') + 1, call.size() - call.rfind('/') - 3));
        for (host::THostAddressDocument* page : {Tasks, Notes, Plain}) {
            for (const std::u16string& address : page->OpenedAddresses)
                route.push_back("handler " + rtl::ExtractFileName(Name(page)) + " " + rtl::Utf16ToUtf8(address));
            // Handled addresses and activation counts are reset so that the next Route reports
            // only newer events.
            page->OpenedAddresses.clear();
            for (const auto& view : page->Views()) {
                if (view->Activations > 0)
                    route.push_back("activate " + rtl::ExtractFileName(Name(page)) + " " + rtl::Utf16ToUtf8(view->Name));
                view->Activations = 0;
            }
        }
        Opened.clear();
        Started.clear();
        Host->Log().Clear();
        return route;
    }
    static std::string Name(host::THostAddressDocument* document) {
        std::u16string name;
        document->GetFileName(name);
        return rtl::Utf16ToUtf8(name);
    }
    rtl::ComPtr<IServerView> ViewOf(host::THostAddressDocument* document, int index) {
        rtl::ComPtr<IServerView> view;
        EXPECT_EQ(document->GetView(index, view.put()), rtl::S_OK);
        return view;
    }

    std::string Reader;
    std::vector<TArguments> Started;
    host::THostAddressDocument* Tasks = nullptr;
    host::THostAddressDocument* Notes = nullptr;
    host::THostAddressDocument* Plain = nullptr;
};

// The routes expect that http, https and ftp in any letter case go to the shell, after host
// aliases are resolved. Other protocols go to the task page. "#page=" on a PDF starts the reader
// with the file in HelpFolder, and a missing number becomes page=-1. A document's or view's
// address shows and activates it. Any other existing file goes to the host, and a missing one goes
// to the task page.
TEST_F(References, AnAddressFindsItsWay) {
    const std::string manual = HelpFolder + "Manual.pdf";
    const std::string plainDetail = Name(Plain) + "?ViewName=Detail;Zoom=2;Mode=Text";
    const struct {
        const char* name;
        std::string address;
        bool handled;
        TRoute route;
    } cases[] = {
        {"web page", "http://example.org/a", true, {"shell http://example.org/a"}},
        {"protocol in capitals", "HTTPS://Example.org", true, {"shell HTTPS://Example.org"}},
        {"file transfer", "ftp://files/x", true, {"shell ftp://files/x"}},
        {"resolved by the host first", "go:web", true, {"shell https://example.org/web"}},
        {"another protocol", "mailto:someone", true, {"handler Home.Tasks mailto:someone"}},
        {"PDF page", "Manual.pdf#page=12", true, {"reader /a pagemode=bookmarks&page=12 " + manual}},
        {"PDF page in capitals", "Manual.pdf#PAGE=4", true, {"reader /a pagemode=bookmarks&page=4 " + manual}},
        {"PDF page without number", "Manual.pdf#Page=", true, {"reader /a pagemode=bookmarks&page=-1 " + manual}},
        {"PDF through an alias", "go:manual", true, {"reader /a pagemode=bookmarks&page=3 " + manual}},
        {"PDF that cannot be opened", "Missing.pdf#page=2", false, {}},
        {"page marker on another file", Temp / "readme.txt#page=2", true, {"host readme.txt#page=2"}},
        {"a document's own address", "page://notes", true, {"show Notes.Page", "activate Notes.Page Page"}},
        {"an address the document shows", "PAGE://NOTES", true, {"show Notes.Page", "activate Notes.Page Page"}},
        {"a view's address", plainDetail, true, {"show Plain.Page", "activate Plain.Page Detail"}},
        {"a view's address in other letter case", rtl::UpperCase(plainDetail), true,
         {"show Plain.Page", "activate Plain.Page Detail"}},
        {"a file of the host", Temp / "readme.txt", true, {"host readme.txt"}},
        {"a file that is not there", Temp / "gone.txt", true, {"handler Home.Tasks " + Temp / "gone.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With no view current, no current document gets the first say in any case.
        ShowNothing();
        EXPECT_EQ(OpenReference(c.address), c.handled);
        EXPECT_EQ(Route(), c.route);
    }
    // The host really opened the file, not just saw the call.
    EXPECT_TRUE(Host->Documents().FindByPath(Temp / "readme.txt")) << "the host opened the file";
}

TEST_F(References, TheCurrentDocumentOpensAddressesItDoesNotShow) {
    ASSERT_TRUE(Host->Documents().Show(Notes));
    Host->Log().Clear();
    EXPECT_FALSE(OpenReference("page://notes")) << "already shown: nothing to do";
    EXPECT_EQ(Route(), TRoute{});
    EXPECT_TRUE(OpenReference("http://example.org")) << "web pages still go to the browser";
    EXPECT_EQ(Route(), TRoute{"shell http://example.org"});
    EXPECT_TRUE(OpenReference("page://elsewhere"));
    // An address the current document does not show goes to that document's handler before the
    // task page.
    EXPECT_EQ(Route(), TRoute{"handler Notes.Page page://elsewhere"});
    // A refusal of the current document is the answer: nobody else is asked.
    Notes->TakesAddresses = false;
    EXPECT_FALSE(OpenReference("page://other"));
    EXPECT_EQ(Route(), TRoute{"handler Notes.Page page://other"});
    // A current document without address handler leaves the address to the others.
    Plain->OffersAddressHandler = false;
    ASSERT_TRUE(Host->Documents().Show(Plain));
    Host->Log().Clear();
    EXPECT_TRUE(OpenReference("page://notes"));
    EXPECT_EQ(Route(), (TRoute{"show Notes.Page", "activate Notes.Page Page"}));
    ASSERT_TRUE(Host->Documents().Show(Plain));
    Host->Log().Clear();
    EXPECT_TRUE(OpenReference("page://other"));
    EXPECT_EQ(Route(), TRoute{"handler Home.Tasks page://other"});
}

TEST_F(References, AViewWithoutActivationIsOnlyBroughtToFront) {
    // Without activation the view only becomes current; no activate entry appears.
    Notes->Views()[0]->OffersActivation = false;
    EXPECT_TRUE(OpenReference("page://notes"));
    EXPECT_EQ(Route(), TRoute{"show Notes.Page"});
    EXPECT_TRUE(rtl::SameObject(Host->Documents().CurrentView().get(), ViewOf(Notes, 0).get()));
}

TEST_F(References, WebAddressesFollowTheBrowserPreference) {
    Host->Preferences().UseExternalWebBrowser = false;
    // With the preference off, OpenWebAddress refuses outright, while OpenReference hands the
    // address to the task page.
    EXPECT_FALSE(OpenWebAddress("http://example.org"));
    EXPECT_TRUE(OpenReference("http://example.org"));
    EXPECT_EQ(Route(), TRoute{"handler Home.Tasks http://example.org"});

    Host->Preferences().UseExternalWebBrowser = true;
    const struct {
        const char* address;
        bool opened;
    } cases[] = {
        {"http://a", true}, {"Ftp://a", true}, {"https://a", true}, {"file://a", false},
        {"mailto:a", false}, {"httpx://a", false}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenWebAddress(c.address), c.opened) << c.address;
        EXPECT_EQ(Route(), c.opened ? TRoute{std::string("shell ") + c.address} : TRoute{}) << c.address;
    }
}

TEST_F(References, AWebPageTheShellCannotOpenIsNotReportedAsOpened) {
    ShellOpens = false;
    EXPECT_FALSE(OpenWebAddress("http://example.org"));
    // The shell was tried even though the answer is false.
    EXPECT_EQ(Route(), TRoute{"shell http://example.org"});
    EXPECT_TRUE(OpenReference("http://example.org")) << "the task page takes it";
    // OpenReference tries the shell twice and then falls back to the task page.
    EXPECT_EQ(Route(), (TRoute{"shell http://example.org", "shell http://example.org",
                               "handler Home.Tasks http://example.org"}));
}

TEST_F(References, TheTaskPageIsTheLastResort) {
    // Web addresses go to the shell even through this call.
    EXPECT_TRUE(OpenThroughAddressHandler("http://example.org"));
    EXPECT_EQ(Route(), TRoute{"shell http://example.org"});
    EXPECT_TRUE(OpenThroughAddressHandler("topic:alpha"));
    EXPECT_EQ(Route(), TRoute{"handler Home.Tasks topic:alpha"});
    Tasks->TakesAddresses = false;
    EXPECT_FALSE(OpenThroughAddressHandler("topic:alpha"));
    Tasks->OffersAddressHandler = false;
    EXPECT_FALSE(OpenThroughAddressHandler("topic:beta"));
    // The refused topic:alpha still reached the handler, while topic:beta never did because no
    // handler was offered.
    EXPECT_EQ(Route(), TRoute{"handler Home.Tasks topic:alpha"});
    // Emptying the special documents removes the task page.
    Host->Workspace().SpecialDocuments.clear();
    EXPECT_FALSE(OpenReference("topic:gamma")) << "no task page: nobody opens it";
}

TEST_F(References, WithoutHostOnlyTheShellAndFilesRemain) {
    SetClient(nullptr);
    EXPECT_TRUE(OpenReference("http://example.org"));
    EXPECT_TRUE(OpenReference("Manual.pdf#page=2"));
    EXPECT_FALSE(OpenReference("page://notes"));
    // Shell and reader need no client, but an address of a page does.
    EXPECT_EQ(Route(), (TRoute{"shell http://example.org", "reader /a pagemode=bookmarks&page=2 " + HelpFolder + "Manual.pdf"}));
}

// One view gives the plain file name, and its '|'-separated parameters follow '?' joined by ';'.
// With two views every view, the first included, adds ViewName first.
TEST_F(References, AViewsAddress) {
    const struct {
        const char* name;
        std::vector<std::pair<std::u16string, std::u16string>> views;
        int viewIndex;
        std::string suffix;
    } cases[] = {
        {"one view", {{u"Page", u""}}, 0, ""},
        {"one view with parameters", {{u"Page", u"A=1|B=2"}}, 0, "?A=1;B=2"},
        {"two views", {{u"Page", u""}, {u"Detail", u""}}, 1, "?ViewName=Detail"},
        {"two views with parameters", {{u"Page", u""}, {u"Detail", u"Zoom=2|Mode=Text"}}, 1,
         "?ViewName=Detail;Zoom=2;Mode=Text"},
        {"the first of two views", {{u"Page", u"A=1"}, {u"Detail", u""}}, 0, "?ViewName=Page;A=1"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::THostAddressDocument* page = OpenPage("View" + std::to_string(++number) + ".Page");
        page->OffersAddressSource = false;
        page->Views()[0]->Name = c.views[0].first;
        page->Views()[0]->Parameters = c.views[0].second;
        for (size_t i = 1; i < c.views.size(); ++i)
            page->AddPageView(c.views[i].first, c.views[i].second);
        EXPECT_EQ(GetViewAddress(ViewOf(page, c.viewIndex).get()), Name(page) + c.suffix);
        // A document with an address of its own gives that one.
        page->OffersAddressSource = true;
        page->Address = u"page://own";
        EXPECT_EQ(GetViewAddress(ViewOf(page, c.viewIndex).get()), "page://own");
    }
    rtl::ComPtr<host::THostPageView> orphan(rtl::MakeCounted<host::THostPageView>(nullptr, u"Lost", u"A=1"));
    // A view without a document has no address, and neither does a null view.
    EXPECT_EQ(GetViewAddress(orphan.get()), "");
    EXPECT_EQ(GetViewAddress(nullptr), "");
}

TEST_F(References, TheFirstViewShowingTheAddressIsFound) {
    EXPECT_TRUE(rtl::SameObject(FindViewForAddress("page://notes").get(), ViewOf(Notes, 0).get()));
    // Letter case does not matter when matching a view's address.
    EXPECT_TRUE(rtl::SameObject(FindViewForAddress(rtl::LowerCase(Name(Plain)) + "?viewname=detail;zoom=2;mode=text").get(),
                                ViewOf(Plain, 1).get()));
    EXPECT_FALSE(FindViewForAddress(Name(Plain))) << "with two views the name alone is no view's address";
    EXPECT_FALSE(FindViewForAddress("page://nowhere"));
    // Two documents show the same address: the one opened first wins.
    host::THostAddressDocument* later = OpenPage("Later.Page");
    later->Shown.push_back(u"page://both");
    Notes->Shown.push_back(u"page://both");
    EXPECT_TRUE(rtl::SameObject(FindViewForAddress("page://both").get(), ViewOf(Notes, 0).get()));
    // A document with an address of its own decides alone, even when a view's plain address matches.
    Notes->Address = u"page://renamed";
    // Once Notes has an address of its own, its file name no longer finds it.
    EXPECT_FALSE(FindViewForAddress(Name(Notes)));
    SetClient(nullptr);
    EXPECT_FALSE(FindViewForAddress("page://notes"));
}

// The desktop's opener found in PATH, started with the address as its one argument.
class DesktopOpener : public HelpTest {
protected:
    // PATH is saved here and restored by the destructor, since the tests set it.
    DesktopOpener() {
        const char* path = std::getenv("PATH");
        SavedPath = path ? path : "";
        SetShellOpener({});
        // Started records the arguments, and StartSucceeds decides what a start reports.
        SetProgramStarter([this](const TArguments& arguments) {
            Started.push_back(arguments);
            return StartSucceeds;
        });
    }
    ~DesktopOpener() override { setenv("PATH", SavedPath.c_str(), 1); }

    std::string MakeOpener(const std::string& folder) {
        const std::string program = folder + "/xdg-open";
        Write(program, "#!/bin/sh\n");
        // The opener must be executable to be found.
        chmod(program.c_str(), 0755);
        return program;
    }

    std::string SavedPath;
    std::vector<TArguments> Started;
    bool StartSucceeds = true;
};

TEST_F(DesktopOpener, TheAddressIsTheOpenersOneArgument) {
    const std::string program = MakeOpener(Temp / "bin");
    // The relative entry and the empty folder come first, so the opener is found only in the third
    // entry.
    setenv("PATH", ("relative/bin:" + Temp / "empty" + ":" + Temp / "bin").c_str(), 1);
    EXPECT_EQ(FindDesktopOpener(), program);
    // Spaces and shell characters must arrive unchanged as a single argument.
    const std::string address = "http://example.org/a b?x=1&y=$(touch gone);rm";
    EXPECT_TRUE(ShellOpen(address));
    EXPECT_EQ(Started, (std::vector<TArguments>{{program, address}}));
    EXPECT_TRUE(OpenWebAddress("https://example.org"));
    EXPECT_EQ(Started.back(), (TArguments{program, "https://example.org"}));
}

TEST_F(DesktopOpener, NothingStartsWithoutOpenerOrForAnOption) {
    setenv("PATH", (Temp / "empty").c_str(), 1);
    EXPECT_EQ(FindDesktopOpener(), "");
    EXPECT_FALSE(ShellOpen("http://example.org"));
    MakeOpener(Temp / "bin");
    setenv("PATH", (Temp / "bin").c_str(), 1);
    // An empty address and one that reads as an option are refused before anything starts.
    EXPECT_FALSE(ShellOpen(""));
    EXPECT_FALSE(ShellOpen("--help"));
    EXPECT_TRUE(Started.empty());
    StartSucceeds = false;
    // A failed start makes both calls report false.
    EXPECT_FALSE(ShellOpen("http://example.org"));
    EXPECT_FALSE(OpenWebAddress("http://example.org"));
}

} // namespace
} // namespace gorvik
