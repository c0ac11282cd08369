// Where the product keeps its things: the preference location (the product's key name in the
// registry and in per-user folders), the product and platform registry keys, the installation
// folder of the host with its sub-folders, the language-dependent resource folder, the special
// user folders, and the small file helpers that go with them. Every folder here ends with the
// path delimiter; every path is built anew on each call except the preference location, which is
// found once per library run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gorvik {

// ---- Preference location and keys ------------------------------------------------------------------

// The preference location for the key "Application": a backslash and the product's key name,
// "\Veltrane2004" unless the registry key "Software\Veltrane2004" of the current user or the file
// "PrefFolder.ini" of the system folder names another in its section "Preference Location". A
// name holding a path delimiter, a backslash or ".." is refused and the default applies.
std::string GetPreferenceFolder();
// "Software" and the preference location: "Software\Veltrane2004" by default.
std::string GetProductRegistryKey();
// The product key and "\Quellmark".
std::string GetPlatformRegistryKey();

// ---- Folders -----------------------------------------------------------------------------------------

// The folder of the host executable, exactly as the file system spells it.
std::string GetInstallFolder();
std::string GetSystemFolder();          // installation + "System/"
std::string GetResourcesFolder();       // system + "Resources/"
std::string GetButtonsFolder();         // system + "Buttons/"
std::string GetDocumentImagesFolder();  // system + "DocumentImages/"
std::string GetHelpFolder();            // installation + "Help/"
std::string GetLibraryFolder();         // installation + "Library/"
// The system folder, or with the host's "use the system locale language" setting the resources
// folder's sub-folder of the language id (of the primary language id when that one is missing).
std::string GetLocalizedSystemFolder();
std::string GetLocalizedHelpFolder();   // localized system + "Help/"

// Places the installation elsewhere than beside the running executable, for the current
// operating-system context (tests and the host stand-in); empty returns to the executable's folder.
void SetInstallFolderOverride(std::string_view folder);

// ---- Special folders ---------------------------------------------------------------------------------

// The operating system's folder of that number without creating it; empty when it has none.
std::string GetSpecialFolder(int folderNumber);
// The user's settings folder: the one the host keeps its user's settings in when the host tells
// it, else per-user application data and the preference location; its last level is created when
// missing (a failure is not reported).
std::string GetUserAppDataFolder();
// Common application data and the preference location, created likewise.
std::string GetAllUsersAppDataFolder();
std::string GetCommonTemplatesFolder();
std::string GetPerUserDataFolder();

// ---- Language ----------------------------------------------------------------------------------------

// The system default locale number, replaced by the folder number that "LanguageMappings.dat" of
// the resources folder maps it to.
int32_t GetLanguageId();
// The system default locale number without its sub-language (bits 10 to 15 cleared).
int32_t GetPrimaryLanguageId();

// ---- File helpers ------------------------------------------------------------------------------------

// A new empty file with the prefix "Pro" in the temporary folder; empty when none could be made.
std::string CreateTempFileName();
// The size of the file (its low 32 bits); 0 when it does not exist or is not a plain file.
int32_t GetFileSizeByName(std::string_view fileName);
// The version from the file's version resource, most significant half first; 0 when the file has
// none. Raises rtl::EOSError when the file cannot be examined (for example when it is missing).
uint64_t GetFileVersion(std::string_view fileName);
// The operating system's computer and user names; empty when it does not tell.
std::string GetComputerNameText();
std::string GetUserNameText();
// True when the name carries a folder part and the file exists.
bool FileExistsWithFolder(std::string_view fileName);
// True when the path does not start at the root of the file system.
bool IsRelativePath(std::string_view path);
// A name with a folder part unchanged; a bare name in the localized help folder when it is there,
// else in the help folder (not checked).
std::string ResolveHelpFile(std::string_view fileName);

// ---- Unit life -----------------------------------------------------------------------------------------

// Library start: the preference location is found anew and the language mapping may be loaded again.
void InitializeProductFoldersUnit();
// Library shut-down: frees the language mapping and the cached texts.
void FinalizeProductFoldersUnit();

} // namespace gorvik
