// Help and reference addresses: the plug-in's two help files named after the library itself, the
// ".id" topic maps that lie beside them, showing topics in the host's dynamic help, in its
// knowledge panel or as popups of the classic help engine, and the opener of reference addresses
// (web pages, PDF pages, host documents and views) used by help, link labels and commands.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "os/WinTypes.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gorvik {

// ---- Help files and topic maps -------------------------------------------------------------------------

// The HTML help library and its entry: (window, file, command, data) -> result.
inline constexpr const char* kHtmlHelpLibraryName = "HHCtrl.ocx";
inline constexpr const char* kHtmlHelpEntryName = "HtmlHelpA";
using THtmlHelpFunction = intptr_t (*)(os::HWND window, const char* file, uint32_t command, uintptr_t data);

// The classic help engine and its entry: (window, file, command, data) -> succeeded.
inline constexpr const char* kClassicHelpLibraryName = "WinHelp.dll";
inline constexpr const char* kClassicHelpEntryName = "WinHelpA";
using TClassicHelpFunction = os::BOOL (*)(os::HWND window, const char* file, uint32_t command, uintptr_t data);
// Commands of the classic help engine used here.
inline constexpr uint32_t HELP_CONTEXTPOPUP = 0x0008;
inline constexpr uint32_t HELP_SETPOPUP_POS = 0x000D;

// Commands of the HTML help library.
inline constexpr int32_t HH_DISPLAY_TOPIC = 0;

// The host's help-advisor process and the knowledge panel.
inline constexpr const char* kDynamicHelpProcess = "TrunOvesk:ShowDynamicHelp";
inline constexpr const char* kCustomizeResourcesProcess = "Client:CustomizeResources";
inline constexpr const char* kShowKnowledgeCenterParameters = "ObjectKind=Panel|Action=Show|Id=KnowledgeCenter";
// The product's general help file and its context of the popup shown when nothing else is found.
inline constexpr const char* kMasterHelpFile = "quorvmaster.hlp";
inline constexpr int32_t kMasterHelpContext = 1;
// The host document that opens addresses nobody else takes.
inline constexpr const char* kAddressHandlerDocumentName = "PickATask";
// How deep references between ".id" maps of different help files may chain before the lookup
// gives up (a map that refers back to itself would otherwise never end).
inline constexpr int32_t kMaxHelpReferenceDepth = 8;
// How long the popup keeps floating panels shown before the host's preference is put back.
inline constexpr uint32_t kPopupPreferenceDelayMs = 200;

// The form help file: the library's file name with ".chm", located with ResolveHelpFile.
std::string FormHelpFileName();
// The control help file: the library's file name with "wth" appended and ".hlp", located likewise.
std::string ControlHelpFileName();
// The topic map file of a help file: its path with the extension ".id".
std::string HelpTopicMapFileName(std::string_view helpFile);

// Loads the ".id" map of the help file into map (name -> number, sorted, names compared without
// regard to letter case) and references (the texts after "," of reference entries, which the map
// stores as -(index+1); a number below zero in the file reads as 0, no topic). A missing or
// unreadable file leaves both empty.
void LoadHelpTopicMap(const std::string& helpFile, rtl::TStringList& map, rtl::TStringList& references);
// The number the map holds for a topic (objects of the map carry it); 0 when the topic is absent.
int32_t HelpMapNumber(const rtl::TStringList& map, std::string_view topic);

// The context number of key ("Dlg_" + prefix + "_" + key with a prefix) in the map, loading the
// map of helpFile when it is empty; a reference entry is resolved in the help file the host
// names for it, which then replaces helpFile. 0 when not found.
int32_t LookupHelpTopic(const std::string& key, const std::string& prefix, std::string& topic,
                        rtl::TStringList& references, rtl::TStringList& map, std::string& helpFile);
// Resolves a reference "file,topic" text's topic in the ".chm" the host names for it. 0 when the
// host names none, the file is missing, the topic is not there, or references chain deeper than
// kMaxHelpReferenceDepth.
int32_t ResolveExternalTopic(const std::string& reference, std::string& topic, std::string& helpFile);

// ---- Showing help --------------------------------------------------------------------------------------

// Shows "/topic.htm" of the ".chm" file: in dynamic help, else through OpenReference when the host
// integrates help, else through HtmlHelpCall.
void ShowHelpTopic(const std::string& helpFile, const std::string& topic, bool dynamic);
// Runs the host's help-advisor process with "Address=" + address (after "ForceUpdate=True|" when
// forced). Raises when the host offers no process launcher, and for an address holding the
// parameter separator "|" (nothing is run); nothing without host.
void ShowDynamicHelp(const std::string& address, bool forced);
// The classic help engine's popup of the context at position, with the host's hiding of floating
// panels switched off meanwhile.
void ShowPopupHelp(os::HWND window, os::POINT position, const std::string& helpFile, int32_t context);
// Display-topic goes to the host's knowledge panel and dynamic help (result 0); other commands to
// the HTML help library (-1 passed as 0), -1 when the library is missing.
intptr_t HtmlHelpCall(os::HWND window, const std::string& helpFile, int32_t command, const std::string& data);
// Frees the HTML help library, and the classic help engine, when they were loaded (library
// shut-down).
void FreeHtmlHelpLibrary();

// ---- Reference addresses -------------------------------------------------------------------------------

// Opens the address as a web page, a PDF page, through the current document, as an open view, as
// a file of the host or through the "PickATask" document. True when handled.
bool OpenReference(const std::string& address);
// With the external browser preferred: http, ftp and https addresses go to the shell's opener.
bool OpenWebAddress(const std::string& address);
// OpenWebAddress, else the "PickATask" document's address handler.
bool OpenThroughAddressHandler(const std::string& address);
// The view's address: its document's own, else its file name with the view name (when the
// document has several views) and the view parameters.
std::string GetViewAddress(IServerView* view);
// The first view of any running server module that shows the address; nil when none.
rtl::ComPtr<IServerView> FindViewForAddress(const std::string& address);

} // namespace gorvik
