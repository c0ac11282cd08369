/*
 * Checks the functions that name the product's folders, registry keys and language. The preference
 * location comes from a registry value under the product key, else from System/PrefFolder.ini in
 * the install folder, else from a default. It is read once until InitializeProductFoldersUnit runs
 * again, and a value that could lead out of the product folder is refused. The install folder is
 * an override or the executable's folder, and the other folders hang below it. The fixture helpers
 * set the registry value, the ini file and the system locale.
 */
#include "RTL/RT_ProductFolders.h"

#include "common/FrameworkTestSupport.h"
#include "os/Modules.h"
#include "rtl/SysUtils.h"

#include <filesystem>

namespace gorvik {
namespace {

using frameworktest::FrameworkTest;

class ProductFolders : public FrameworkTest {
protected:
    void SetRegistryPreference(const std::string& value) {
        frameworktest::SetRegistryText(os::HKEY_CURRENT_USER, "Software\\Veltrane2004\\Preference Location",
                                       "Application", value);
    }
    void SetIniPreference(const std::string& value) {
        frameworktest::WriteWholeFile(InstallFolder + "System/PrefFolder.ini",
                                      "[Preference Location]\r\nApplication=" + value + "\r\n");
    }
    // Only the locale changes; the other facts of the context stay as they were.
    void SetLocale(os::LCID locale) {
        os::TSystemFacts facts = Context().GetFacts();
        facts.LocaleId = locale;
        Context().SetFacts(facts);
    }
};

TEST_F(ProductFolders, WithoutRegistryOrIniFileTheDefaultKeysApply) {
    EXPECT_EQ(GetPreferenceFolder(), "\\Veltrane2004");
    EXPECT_EQ(GetProductRegistryKey(), "Software\\Veltrane2004");
    EXPECT_EQ(GetPlatformRegistryKey(), "Software\\Veltrane2004\\Quellmark");
}

TEST_F(ProductFolders, TheRegistryWinsOverTheIniFileAndIsReadOncePerRun) {
    SetIniPreference("FromIni");
    SetRegistryPreference("FromRegistry");
    // Both sources name a location and the registry's wins; the platform registry key follows the
    // same name.
    EXPECT_EQ(GetPreferenceFolder(), "\\FromRegistry");
    EXPECT_EQ(GetPlatformRegistryKey(), "Software\\FromRegistry\\Quellmark");

    SetRegistryPreference("Changed");
    EXPECT_EQ(GetPreferenceFolder(), "\\FromRegistry") << "kept until the library starts again";
    InitializeProductFoldersUnit();
    EXPECT_EQ(GetPreferenceFolder(), "\\Changed");
}

TEST_F(ProductFolders, TheIniFileAppliesWhenTheRegistryNamesNone) {
    // The product key exists, but without the section the registry has nothing to say.
    frameworktest::CreateRegistryKey(os::HKEY_CURRENT_USER, "Software\\Veltrane2004\\Other");
    SetIniPreference("Studio Seven");
    EXPECT_EQ(GetPreferenceFolder(), "\\Studio Seven");
    // The per-user application data folder takes the same name below the appdata folder.
    EXPECT_EQ(GetUserAppDataFolder(), Temp / "appdata/Studio Seven");
}

TEST_F(ProductFolders, ALocationThatCouldLeaveTheProductFolderIsRefused) {
    // Each value holds .., a slash or a backslash, or starts at the root.
    const char* refused[] = {"..", "..\\Windows", "a/b", "sub\\key", "x..y", "/etc"};
    for (const char* value : refused) {
        SCOPED_TRACE(value);
        for (bool fromRegistry : {true, false}) {
            // Each round clears the cache, the Software tree and the ini file, so only the one
            // source set next is read.
            InitializeProductFoldersUnit();
            os::RegDeleteTree(os::HKEY_CURRENT_USER, "Software");
            std::filesystem::remove(InstallFolder + "System/PrefFolder.ini");
            if (fromRegistry)
                SetRegistryPreference(value);
            else
                SetIniPreference(value);
            // A refused value falls back to the default, as if none were set.
            EXPECT_EQ(GetPreferenceFolder(), "\\Veltrane2004");
        }
    }
}

TEST_F(ProductFolders, InstallationFoldersKeepTheLetterCaseOfTheDisk) {
    const std::string root = Temp / "Mixed Case/Designer/";
    // The override is given without a trailing slash; every folder below comes back with one and
    // with the letter case given.
    SetInstallFolderOverride(Temp / "Mixed Case/Designer");
    const struct {
        std::string (*folder)();
        std::string expected;
    } cases[] = {
        {GetInstallFolder, root},
        {GetSystemFolder, root + "System/"},
        {GetResourcesFolder, root + "System/Resources/"},
        {GetButtonsFolder, root + "System/Buttons/"},
        {GetDocumentImagesFolder, root + "System/DocumentImages/"},
        {GetHelpFolder, root + "Help/"},
        {GetLibraryFolder, root + "Library/"},
        {GetLocalizedSystemFolder, root + "System/"},
        {GetLocalizedHelpFolder, root + "System/Help/"},
    };
    // Here the localized folders resolve to System/ and System/Help/, while the plain help folder
    // is Help/.
    for (const auto& c : cases)
        EXPECT_EQ(c.folder(), c.expected);
}

TEST_F(ProductFolders, WithoutOverrideTheInstallationIsTheExecutablesFolder) {
    // An empty override turns the override off.
    SetInstallFolderOverride("");
    char name[4096] = {};
    // The file name of the running executable, cut to the length the call returned.
    const os::DWORD length = os::GetModuleFileName(nullptr, name, sizeof name);
    EXPECT_EQ(GetInstallFolder(), rtl::ExtractFilePath(std::string(name, length)));
    EXPECT_EQ(GetInstallFolder().back(), '/');
}

TEST_F(ProductFolders, TheLanguageMappingReplacesTheSystemLocale) {
    // A ';' line is a comment, a line without '=' is skipped, and $ marks a hex number.
    frameworktest::WriteWholeFile(
        InstallFolder + "System/Resources/LanguageMappings.dat",
        "; comment\r\n1031 = 7\r\nno separator\r\n2052=1033\r\n2052=9999\r\n$0C04=1028\r\n");
    const struct {
        os::LCID locale;
        int32_t language;
        int32_t primary;
    } cases[] = {
        {2052, 1033, 4},      // the first matching line counts
        {0x0C04, 1028, 4},    // hexadecimal numbers convert
        {1031, 1031, 7},      // blanks around "=" make the line unreadable
        {0x0409, 0x0409, 9},  // no line for the locale
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        SetLocale(c.locale);
        EXPECT_EQ(GetLanguageId(), c.language);
        // The primary language is the low ten bits of the system locale, not of the mapped id:
        // 2052 & 0x3FF = 4, although 2052 maps to 1033.
        EXPECT_EQ(GetPrimaryLanguageId(), c.primary);
    }
}

TEST_F(ProductFolders, TheMappingIsLoadedOnceAndAMissingFileMeansNone) {
    // The first call finds no mapping file and keeps the locale, 2052.
    SetLocale(2052);
    EXPECT_EQ(GetLanguageId(), 2052);
    frameworktest::WriteWholeFile(InstallFolder + "System/Resources/LanguageMappings.dat", "2052=1033\r\n");
    EXPECT_EQ(GetLanguageId(), 2052) << "the first try counted";
    // Only a new start of the unit reads the file written since.
    InitializeProductFoldersUnit();
    EXPECT_EQ(GetLanguageId(), 1033);
}

TEST_F(ProductFolders, ApplicationDataFoldersCarryThePreferenceLocationAndAreCreated) {
    // The folder is named after the preference location and is made by the call.
    EXPECT_EQ(GetUserAppDataFolder(), Temp / "appdata/Veltrane2004");
    EXPECT_TRUE(rtl::DirectoryExists(Temp / "appdata/Veltrane2004"));
    // The per-user data folder is the same as the user's application data folder.
    EXPECT_EQ(GetPerUserDataFolder(), GetUserAppDataFolder());
    EXPECT_EQ(GetAllUsersAppDataFolder(), Temp / "common/Veltrane2004");
    EXPECT_TRUE(rtl::DirectoryExists(Temp / "common/Veltrane2004"));
    EXPECT_EQ(GetCommonTemplatesFolder(), Temp / "templates");
    EXPECT_EQ(GetSpecialFolder(0x0005), "") << "a number without a folder";
}

TEST_F(ProductFolders, TemporaryFilesAreNewAndEmpty) {
    // Each call makes a new empty file in the context's temp folder and returns its name.
    const std::string first = CreateTempFileName();
    const std::string second = CreateTempFileName();
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        EXPECT_EQ(rtl::ExtractFilePath(name), Temp / "temp/");
        EXPECT_TRUE(rtl::StartsStr("Pro", rtl::ExtractFileName(name)));
        EXPECT_EQ(rtl::FileSize(name), 0);
    }
    Context().SetTempFolder(Temp / "no such folder/");
    // With the temp folder gone, no file is made and the name is empty.
    EXPECT_EQ(CreateTempFileName(), "");
}

TEST_F(ProductFolders, FileSizeAndVersion) {
    const std::string file = Temp / "data.bin";
    frameworktest::WriteWholeFile(file, std::string(1234, 'x'));
    EXPECT_EQ(GetFileSizeByName(file), 1234);
    EXPECT_EQ(GetFileSizeByName(Temp / "missing.bin"), 0);
    // A size of 0 stands for a missing file and for a folder alike, just as for an empty file.
    EXPECT_EQ(GetFileSizeByName(Temp.Path()), 0) << "a folder has no size";

    EXPECT_EQ(GetFileVersion(file), 0u) << "a file without version resource";
    try {
        // A missing file raises EOSError rather than returning 0.
        GetFileVersion(Temp / "missing.exe");
        ADD_FAILURE() << "a missing file raises";
    } catch (const rtl::EOSError& error) {
        EXPECT_EQ(error.ErrorCode, os::ERROR_FILE_NOT_FOUND);
    }
}

TEST_F(ProductFolders, ComputerAndUserNamesComeFromTheSystem) {
    // The names come from the facts of the context, not from the machine.
    os::TSystemFacts facts = Context().GetFacts();
    facts.ComputerName = "BENCH-07";
    facts.UserName = "karen";
    Context().SetFacts(facts);
    EXPECT_EQ(GetComputerNameText(), "BENCH-07");
    EXPECT_EQ(GetUserNameText(), "karen");
}

TEST_F(ProductFolders, PathTests) {
    const std::string existing = Temp / "here.txt";
    frameworktest::WriteWholeFile(existing, "x");
    EXPECT_TRUE(FileExistsWithFolder(existing));
    EXPECT_FALSE(FileExistsWithFolder(Temp / "gone.txt"));
    EXPECT_FALSE(FileExistsWithFolder("here.txt")) << "no folder part";

    EXPECT_TRUE(IsRelativePath("Cores/Memory_Ram"));
    EXPECT_TRUE(IsRelativePath("../Shared/Board.PrjFpg"));
    // An empty path counts as relative, and a leading '/' makes a path absolute.
    EXPECT_TRUE(IsRelativePath(""));
    EXPECT_FALSE(IsRelativePath("/work/Board.PrjFpg"));
}

TEST_F(ProductFolders, HelpFilesAreFoundInTheLocalizedHelpFolderFirst) {
    // A path with a folder comes back as given.
    EXPECT_EQ(ResolveHelpFile("/docs/Manual.pdf"), "/docs/Manual.pdf");
    EXPECT_EQ(ResolveHelpFile("Manual.pdf"), InstallFolder + "Help/Manual.pdf") << "not checked";
    frameworktest::WriteWholeFile(InstallFolder + "System/Help/Manual.pdf", "%PDF");
    // Once the file exists in System/Help, that folder is chosen over Help.
    EXPECT_EQ(ResolveHelpFile("Manual.pdf"), InstallFolder + "System/Help/Manual.pdf");
}

} // namespace
} // namespace gorvik
