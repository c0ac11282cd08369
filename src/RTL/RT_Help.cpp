/*
 * Finds and shows help for the plug-in and opens reference addresses through the host. Topic maps
 * (".id" files beside a help file) turn a topic name into a context number, or into a reference to
 * another help file that is followed through the host client up to kMaxHelpReferenceDepth steps.
 * Topics show in dynamic help, in the integrated help system or in HTML Help, whose engine
 * libraries load lazily per operating-system context until FreeHtmlHelpLibrary. OpenReference
 * tries the external browser, a PDF page, the current document's handler, an open view, the
 * navigation service, and finally the named handler document.
 */
#include "RTL/RT_Help.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_OsServices.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_ServerImplementation.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_VFSAPI.h"
#include "os/Clock.h"
#include "os/Modules.h"
#include "os/OsContext.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/Forms.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gorvik {

namespace {

using rtl::ComPtr;
using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// The help engines of the current operating-system context, loaded on first use and kept until
// the library unloads; an engine that failed to load is tried again on the next call.
struct THelpEngineState {
    // Stays null until a load succeeds, and HtmlHelpEntry tries loading again on each call while
    // it is null.
    os::HMODULE HtmlHelpLibrary = nullptr;
    // Null when the library loaded but has no such entry; it is then not looked up again, because
    // the library handle is already non-null.
    THtmlHelpFunction HtmlHelp = nullptr;
    os::HMODULE ClassicHelpLibrary = nullptr;
    TClassicHelpFunction ClassicHelp = nullptr;
};

// Kept as an extension of the current operating-system context, so each context has its own loaded
// engines.
THelpEngineState& EngineState() {
    return os::CurrentContext().Extension<THelpEngineState>();
}

// Help engines come from the installation's "System" folder, named with their full path, so that
// no library of the same name elsewhere is ever taken for them.
std::string SystemLibraryPath(const char* name) {
    // IncludeTrailingPathDelimiter adds a delimiter only when the folder lacks one, so the name
    // always lands inside the folder.
    return rtl::IncludeTrailingPathDelimiter(GetSystemFolder()) + name;
}

THtmlHelpFunction HtmlHelpEntry() {
    THelpEngineState& state = EngineState();
    if (!state.HtmlHelpLibrary) {
        state.HtmlHelpLibrary = os::LoadLibrary(SystemLibraryPath(kHtmlHelpLibraryName).c_str());
        // Reset before the lookup so that a failed load leaves no entry from an earlier state.
        state.HtmlHelp = nullptr;
        if (state.HtmlHelpLibrary)
            state.HtmlHelp = reinterpret_cast<THtmlHelpFunction>(
                os::GetProcAddress(state.HtmlHelpLibrary, kHtmlHelpEntryName));
    }
    return state.HtmlHelp;
}

TClassicHelpFunction ClassicHelpEntry() {
    THelpEngineState& state = EngineState();
    if (!state.ClassicHelpLibrary) {
        state.ClassicHelpLibrary = os::LoadLibrary(SystemLibraryPath(kClassicHelpLibraryName).c_str());
        state.ClassicHelp = nullptr;
        if (state.ClassicHelpLibrary)
            state.ClassicHelp = reinterpret_cast<TClassicHelpFunction>(
                os::GetProcAddress(state.ClassicHelpLibrary, kClassicHelpEntryName));
    }
    return state.ClassicHelp;
}

// The topic number rides in the string list's object pointer, and ObjectAsNumber reverses it: -3
// goes in and comes back out as -3.
rtl::TObject* NumberAsObject(int32_t number) {
    return reinterpret_cast<rtl::TObject*>(static_cast<intptr_t>(number));
}

int32_t ObjectAsNumber(rtl::TObject* object) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(object));
}

// The parts of an address as the host's navigation service splits it; without a host the
// protocol is the text before "://".
struct TAddressParts {
    std::string Resolved;
    std::string Protocol;
    std::string Path;
    std::string Rest;
};

// Null when there is no client; a failing host call raises through CheckResult.
ComPtr<INavigationService> NavigationService() {
    ComPtr<INavigationService> service;
    if (const ComPtr<IClient> client = GetClient())
        rtl::CheckResult(client->GetNavigationService(service.put()));
    return service;
}

void SplitAddress(INavigationService* service, TAddressParts& parts) {
    if (service) {
        std::u16string protocol, path, rest;
        rtl::CheckResult(service->SplitAddress(Utf8ToUtf16(parts.Resolved), protocol, path, rest));
        parts.Protocol = Utf16ToUtf8(protocol);
        parts.Path = Utf16ToUtf8(path);
        parts.Rest = Utf16ToUtf8(rest);
        return;
    }
    const size_t scheme = parts.Resolved.find("://");
    if (scheme != std::string::npos && scheme > 0) {
        parts.Protocol = parts.Resolved.substr(0, scheme);
        parts.Path = parts.Resolved.substr(scheme + 3);
    } else {
        parts.Path = parts.Resolved;
    }
}

TAddressParts ResolveAndSplit(INavigationService* service, const std::string& address) {
    TAddressParts parts;
    parts.Resolved = address;
    // Resolving first means both the split and the caller work on the host's resolved form of the
    // address.
    if (service) {
        std::u16string resolved;
        rtl::CheckResult(service->ResolveAddress(Utf8ToUtf16(address), resolved));
        parts.Resolved = Utf16ToUtf8(resolved);
    }
    SplitAddress(service, parts);
    return parts;
}

ComPtr<IServerDocument> DocumentOfView(IServerView* view) {
    ComPtr<IServerDocument> document;
    if (!view)
        return document;
    // A view that is not a document view gives a nil document.
    const ComPtr<IServerDocumentView> documentView = ComPtr<IServerView>(view).As<IServerDocumentView>();
    if (documentView)
        rtl::CheckResult(documentView->GetDocument(document.put()));
    return document;
}

// True when the view shows the address: its document's own answer, else its address compared
// without regard to letter case.
bool ViewShowsAddress(IServerDocument* document, IServerView* view, const std::string& address) {
    if (const ComPtr<IAddressSource> source = ComPtr<IServerDocument>(document).As<IAddressSource>()) {
        rtl::BOOL32 matches = rtl::kFalse32;
        rtl::CheckResult(source->MatchesAddress(Utf8ToUtf16(address), matches));
        return rtl::FromBool32(matches);
    }
    return rtl::SameText(GetViewAddress(view), address);
}

// The first view of any running module's documents that shows the address, with its document.
ComPtr<IServerView> FindViewAndDocument(const std::string& address, ComPtr<IServerDocument>& found) {
    // Cleared first, so the caller sees nil whenever no view matches or there is no client.
    found.reset();
    const ComPtr<IClient> client = GetClient();
    if (!client)
        return nullptr;
    int32_t moduleCount = 0;
    rtl::CheckResult(client->GetServerModuleCount(moduleCount));
    // Modules, documents and views are walked in the host's order, nil entries are skipped, and
    // the first match wins.
    for (int32_t m = 0; m < moduleCount; ++m) {
        ComPtr<IServerModule> module;
        rtl::CheckResult(client->GetServerModule(m, module.put()));
        if (!module)
            continue;
        int32_t documentCount = 0;
        rtl::CheckResult(module->GetDocumentCount(documentCount));
        for (int32_t d = 0; d < documentCount; ++d) {
            ComPtr<IServerDocument> document;
            rtl::CheckResult(module->GetDocument(d, document.put()));
            if (!document)
                continue;
            int32_t viewCount = 0;
            rtl::CheckResult(document->GetViewCount(viewCount));
            for (int32_t v = 0; v < viewCount; ++v) {
                ComPtr<IServerView> view;
                rtl::CheckResult(document->GetView(v, view.put()));
                if (view && ViewShowsAddress(document.get(), view.get(), address)) {
                    found = document;
                    return view;
                }
            }
        }
    }
    return nullptr;
}

bool AskAddressHandler(IAddressHandler* handler, const std::string& address) {
    rtl::BOOL32 handled = rtl::kFalse32;
    rtl::CheckResult(handler->OpenAddress(Utf8ToUtf16(address), handled));
    return rtl::FromBool32(handled);
}

// Runs a host process with the text in a buffer of its own, the text's length plus one as size.
void RunProcessWithText(const char* processName, const std::string& text, IServerView* view) {
    // The zero-filled buffer of size plus one supplies the terminating null, and the passed length
    // includes it: "abc" passes 4.
    std::vector<char> buffer(text.size() + 1, '\0');
    std::memcpy(buffer.data(), text.data(), text.size());
    RunServerProcess(processName, buffer.data(), static_cast<int32_t>(text.size() + 1), view);
}

} // namespace

// ---- Help files and topic maps -------------------------------------------------------------------------

std::string FormHelpFileName() {
    // A library file "X.dll" gives "X.chm", which ResolveHelpFile then locates.
    return ResolveHelpFile(rtl::ChangeFileExt(GetLibraryFileName(), ".chm"));
}

std::string ControlHelpFileName() {
    // A library file "X.dll" gives "Xwth.hlp".
    return ResolveHelpFile(rtl::ChangeFileExt(GetLibraryFileName(), "") + "wth.hlp");
}

std::string HelpTopicMapFileName(std::string_view helpFile) {
    // A help file "X.chm" gives the map file "X.id".
    return rtl::ChangeFileExt(helpFile, ".id");
}

void LoadHelpTopicMap(const std::string& helpFile, rtl::TStringList& map, rtl::TStringList& references) {
    map.Clear();
    references.Clear();
    // The list stays unsorted while filling so that entries keep the file's order until the final
    // sort.
    map.SetSorted(false);
    map.SetCaseSensitive(false);
    // Duplicates are accepted so that every line of the file is kept.
    map.SetDuplicates(rtl::TDuplicates::dupAccept);
    const std::string mapFile = HelpTopicMapFileName(helpFile);
    if (!rtl::FileExists(mapFile))
        return;
    rtl::TStringList lines;
    try {
        lines.LoadFromFile(mapFile);
    } catch (const rtl::Exception&) {
        return; // an unreadable map is as good as none
    }
    for (int i = 0; i < lines.GetCount(); ++i) {
        const std::string line = lines[i];
        const size_t equals = line.find('=');
        // Lines without '=' or with an empty name are skipped.
        if (equals == std::string::npos || equals == 0)
            continue;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        const size_t comma = value.find(',');
        int32_t number = 0;
        // With a comma, the text after it is stored as a reference and the number becomes
        // -(index+1): the first reference gives -1, the second -2. The text before the comma is
        // not used.
        if (comma != std::string::npos)
            number = -(references.Add(value.substr(comma + 1)) + 1);
        else
            number = std::max(rtl::StrToIntDef(value, 0), 0); // below zero the map holds references only
        map.AddObject(name, NumberAsObject(number));
    }
    // Equal names keep their order, so the first line of a name is the one found.
    if (map.GetCount() > 0)
        map.SetSorted(true);
}

int32_t HelpMapNumber(const rtl::TStringList& map, std::string_view topic) {
    int index = 0;
    // A sorted map is searched with Find and an unsorted one with IndexOf; a topic missing from
    // either gives 0.
    if (map.GetSorted()) {
        if (!map.Find(topic, index))
            return 0;
    } else if ((index = map.IndexOf(topic)) < 0) {
        return 0;
    }
    return ObjectAsNumber(map.GetObject(index));
}

namespace {

int32_t ResolveTopicAtDepth(const std::string& reference, std::string& topic, std::string& helpFile,
                            int32_t depth);

// depth counts the references followed to reach this map.
int32_t LookupTopicAtDepth(const std::string& key, const std::string& prefix, std::string& topic,
                           rtl::TStringList& references, rtl::TStringList& map, std::string& helpFile,
                           int32_t depth) {
    // The map loads on first use; a map that loaded empty is read again on the next call, because
    // its count stays zero.
    if (map.GetCount() == 0)
        LoadHelpTopicMap(helpFile, map, references);
    // Key "Open" with prefix "File" gives the topic "Dlg_File_Open".
    topic = prefix.empty() ? key : "Dlg_" + prefix + "_" + key;
    const int32_t number = HelpMapNumber(map, topic);
    // Zero and positive values are context numbers; negative values encode a reference index.
    if (number >= 0)
        return number;
    // -1 gives reference 0 and -2 gives reference 1; an index past the end of the list gives 0.
    const int32_t reference = -(number + 1);
    if (reference >= references.GetCount())
        return 0;
    // topic and helpFile are overwritten by the lookup in the referenced file.
    return ResolveTopicAtDepth(references[reference], topic, helpFile, depth);
}

int32_t ResolveTopicAtDepth(const std::string& reference, std::string& topic, std::string& helpFile,
                            int32_t depth) {
    // Maps that refer to each other, directly or round a circle, end here instead of forever.
    if (depth >= kMaxHelpReferenceDepth)
        return 0;
    const ComPtr<IClient> client = GetClient();
    if (!client)
        return 0;
    std::u16string fileName;
    // The host names the file that holds the reference; an empty name ends the lookup with 0.
    rtl::CheckResult(client->GetHelpReferenceFile(Utf8ToUtf16(reference), fileName));
    if (fileName.empty())
        return 0;
    const std::string named =
        rtl::StringReplace(Utf16ToUtf8(fileName), "\\", "/", rtl::TReplaceFlag::ReplaceAll);
    helpFile = ResolveHelpFile(rtl::ChangeFileExt(rtl::ExtractFileName(named), ".chm"));
    if (!rtl::FileExists(helpFile))
        return 0;
    rtl::TStringList references;
    rtl::TStringList map;
    // Each referenced file gets fresh lists, its key has ':' turned into '_' ("A:B" is looked up
    // as "A_B"), and depth grows by one.
    return LookupTopicAtDepth(rtl::StringReplace(reference, ":", "_", rtl::TReplaceFlag::ReplaceAll), "", topic,
                              references, map, helpFile, depth + 1);
}

} // namespace

int32_t LookupHelpTopic(const std::string& key, const std::string& prefix, std::string& topic,
                        rtl::TStringList& references, rtl::TStringList& map, std::string& helpFile) {
    // Lookups start at depth 0, so up to kMaxHelpReferenceDepth references can be followed from
    // here.
    return LookupTopicAtDepth(key, prefix, topic, references, map, helpFile, 0);
}

int32_t ResolveExternalTopic(const std::string& reference, std::string& topic, std::string& helpFile) {
    return ResolveTopicAtDepth(reference, topic, helpFile, 0);
}

// ---- Showing help --------------------------------------------------------------------------------------

void ShowHelpTopic(const std::string& helpFile, const std::string& topic, bool dynamic) {
    // Topic "Intro" gives "/Intro.htm", and a topic that already begins with '/' gets no second
    // one.
    std::string page = rtl::ChangeFileExt(topic, ".htm");
    if (page.empty() || page.front() != '/')
        page.insert(0, 1, '/');
    const std::string file = ResolveHelpFile(rtl::ChangeFileExt(helpFile, ".chm"));
    // Without dynamic or integrated help, the topic goes to HtmlHelpCall with HH_DISPLAY_TOPIC,
    // which itself sends it to the knowledge panel and dynamic help instead of the HTML Help
    // engine.
    if (dynamic)
        ShowDynamicHelp(file + "::" + page, false);
    else if (HostGetIntegratedHelpSystem())
        OpenReference(file + "::" + page);
    else
        HtmlHelpCall(PluginApplication().Handle, file, HH_DISPLAY_TOPIC, page);
}

void ShowDynamicHelp(const std::string& address, bool forced) {
    // The address goes into a parameter text: its separator would add parameters of its own.
    if (address.find('|') != std::string::npos)
        throw rtl::Exception("The help address \"" + address + "\" cannot be passed to the help advisor: it holds the separator \"|\"");
    // Without a client nothing is shown and nothing is raised.
    const ComPtr<IClient> client = GetClient();
    if (!client)
        return;
    const ComPtr<IProcessLauncher> launcher = client.As<IProcessLauncher>();
    if (!launcher)
        throw rtl::Exception("Interface not supported");
    // A forced "f.chm::/a.htm" becomes "ForceUpdate=True|Address=f.chm::/a.htm".
    const std::string text = std::string(forced ? "ForceUpdate=True|" : "") + "Address=" + address;
    std::vector<char> buffer(text.size() + 1, '\0');
    std::memcpy(buffer.data(), text.data(), text.size());
    rtl::CheckResult(
        launcher->RunProcess(kDynamicHelpProcess, buffer.data(), static_cast<int32_t>(text.size() + 1), nullptr));
}

void ShowPopupHelp(os::HWND window, os::POINT position, const std::string& helpFile, int32_t context) {
    // Floating panels stay visible while the popup is up, and the scope guard restores the earlier
    // preference even when a help call raises.
    const bool hidePanels = HostGetPrefHideFloatingPanels();
    HostSetPrefHideFloatingPanels(false);
    rtl::TScopeExit restored([hidePanels] { HostSetPrefHideFloatingPanels(hidePanels); });
    if (const TClassicHelpFunction winHelp = ClassicHelpEntry()) {
        // x fills the low 16 bits and y the high 16 bits, so (10, 20) gives 0x0014000A; a negative
        // coordinate keeps its 16-bit two's-complement form.
        const uint32_t place = static_cast<uint32_t>(static_cast<uint16_t>(position.x)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(position.y)) << 16);
        winHelp(window, helpFile.c_str(), HELP_SETPOPUP_POS, place);
        winHelp(window, helpFile.c_str(), HELP_CONTEXTPOPUP, static_cast<uintptr_t>(static_cast<uint32_t>(context)));
    }
    // The popup must be up before floating panels may hide again.
    os::Sleep(kPopupPreferenceDelayMs);
    // Pending messages are handled before the scope guard restores the preference.
    vcl::Application().ProcessMessages();
}

intptr_t HtmlHelpCall(os::HWND window, const std::string& helpFile, int32_t command, const std::string& data) {
    if (command == HH_DISPLAY_TOPIC) {
        // Topics show in the host's own knowledge panel.
        RunProcessWithText(kCustomizeResourcesProcess, kShowKnowledgeCenterParameters, nullptr);
        // This command always returns 0 and never loads the HTML Help engine; the address is sent
        // with forced set to true.
        ShowDynamicHelp(helpFile + "::" + data, true);
        return 0;
    }
    const THtmlHelpFunction htmlHelp = HtmlHelpEntry();
    if (!htmlHelp)
        return -1;
    // A command of -1 is passed to the engine as 0.
    const uint32_t passed = command == -1 ? 0u : static_cast<uint32_t>(command);
    // The data text goes in as the pointer-sized argument; a missing engine gives -1.
    return htmlHelp(window, helpFile.c_str(), passed, reinterpret_cast<uintptr_t>(data.c_str()));
}

void FreeHtmlHelpLibrary() {
    THelpEngineState& state = EngineState();
    if (state.HtmlHelpLibrary)
        os::FreeLibrary(state.HtmlHelpLibrary);
    if (state.ClassicHelpLibrary)
        os::FreeLibrary(state.ClassicHelpLibrary);
    // Resetting the state lets the next call load both engines again.
    state = THelpEngineState{};
}

// ---- Reference addresses -------------------------------------------------------------------------------

bool OpenReference(const std::string& address) {
    const ComPtr<INavigationService> navigation = NavigationService();
    const TAddressParts parts = ResolveAndSplit(navigation.get(), address);
    const std::string& resolved = parts.Resolved;

    // Web addresses come first and end the search when the browser opens them.
    if (OpenWebAddress(resolved))
        return true;

    // A page of a PDF file: "<file>.pdf#PAGE=<number>", letter case ignored.
    const std::string upper = rtl::UpperCase(resolved);
    if (const size_t marker = upper.find("#PAGE="); marker != std::string::npos) {
        // The file keeps its own spelling: file names are told apart by letter case here.
        const std::string file = resolved.substr(0, marker);
        if (rtl::SameText(rtl::ExtractFileExt(file), ".PDF")) {
            // The page is read from the upper-case text and a non-number gives -1:
            // "Doc.pdf#page=7" opens "Doc.pdf" at page 7.
            const int32_t page = rtl::StrToIntDef(upper.substr(marker + 6), -1);
            return OpenPdfAtPage(ResolveHelpFile(file), page);
        }
    }

    const ComPtr<IClient> client = GetClient();
    if (client) {
        ComPtr<IServerView> current;
        rtl::CheckResult(client->GetCurrentView(current.put()));
        if (const ComPtr<IServerDocument> document = DocumentOfView(current.get())) {
            if (const ComPtr<IAddressHandler> handler = document.As<IAddressHandler>()) {
                if (const ComPtr<IAddressSource> source = document.As<IAddressSource>()) {
                    std::u16string own;
                    rtl::CheckResult(source->GetAddress(own));
                    if (rtl::SameText(Utf16ToUtf8(own), resolved))
                        return false; // the document shows it already
                }
                // A current document that handles addresses answers alone, and its false is
                // returned without trying the later ways.
                return AskAddressHandler(handler.get(), resolved);
            }
        }

        ComPtr<IServerDocument> document;
        // Otherwise an open view that shows the address has its document shown, and the view is
        // activated when it supports that.
        if (const ComPtr<IServerView> view = FindViewAndDocument(resolved, document)) {
            rtl::CheckResult(client->ShowDocument(document.get()));
            if (const ComPtr<IDocumentActivation> activation = view.As<IDocumentActivation>())
                rtl::CheckResult(activation->Activate());
            return true;
        }
    }

    // The navigation service is used only when the split path exists in the virtual file system.
    if (navigation && VFSFileExists(parts.Path)) {
        rtl::BOOL32 handled = rtl::kFalse32;
        rtl::CheckResult(navigation->OpenAddress(0, Utf8ToUtf16(resolved), handled));
        return rtl::FromBool32(handled);
    }
    // This is the last resort, and it tries the web address again before asking the handler
    // document.
    return OpenThroughAddressHandler(resolved);
}

bool OpenWebAddress(const std::string& address) {
    if (!HostGetUseExternalWebBrowser())
        return false;
    TAddressParts parts;
    parts.Resolved = address;
    SplitAddress(NavigationService().get(), parts);
    const std::string& protocol = parts.Protocol;
    if (!rtl::SameText(protocol, "http") && !rtl::SameText(protocol, "ftp") && !rtl::SameText(protocol, "https"))
        return false;
    return ShellOpen(address);
}

bool OpenThroughAddressHandler(const std::string& address) {
    if (OpenWebAddress(address))
        return true;
    ComPtr<IServerDocument> document;
    // The handler document is found by name; a missing document or a document without the handler
    // gives false.
    FindDocumentByName(kAddressHandlerDocumentName, document);
    if (!document)
        return false;
    const ComPtr<IAddressHandler> handler = document.As<IAddressHandler>();
    return handler && AskAddressHandler(handler.get(), address);
}

std::string GetViewAddress(IServerView* view) {
    const ComPtr<IServerDocument> document = DocumentOfView(view);
    if (!document)
        return {};
    if (const ComPtr<IAddressSource> source = document.As<IAddressSource>()) {
        std::u16string own;
        rtl::CheckResult(source->GetAddress(own));
        return Utf16ToUtf8(own);
    }
    std::u16string fileName;
    rtl::CheckResult(document->GetFileName(fileName));
    std::string address = Utf16ToUtf8(fileName);
    int32_t viewCount = 0;
    rtl::CheckResult(document->GetViewCount(viewCount));
    bool named = false;
    // With several views the view's name is added ("a.txt?ViewName=V"). Parameters follow with ';'
    // and have '|' turned into ';', as in "a.txt?ViewName=V;p=1;q=2", or "a.txt?p=1" when there is
    // a single view.
    if (viewCount > 1) {
        std::u16string name;
        rtl::CheckResult(view->GetViewName(name));
        address += "?ViewName=" + Utf16ToUtf8(name);
        named = true;
    }
    std::u16string parameters;
    rtl::CheckResult(view->GetViewParameters(parameters));
    if (!parameters.empty()) {
        address += named ? ";" : "?";
        address += rtl::StringReplace(Utf16ToUtf8(parameters), "|", ";", rtl::TReplaceFlag::ReplaceAll);
    }
    return address;
}

ComPtr<IServerView> FindViewForAddress(const std::string& address) {
    ComPtr<IServerDocument> document;
    // The matching document is found too but is dropped here.
    return FindViewAndDocument(address, document);
}

} // namespace gorvik
