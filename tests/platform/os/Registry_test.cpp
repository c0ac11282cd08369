/*
 * Tests the emulated Reg* API and the rtl TRegistry and TRegIniFile wrappers, all backed by one
 * text hive file per root key under the fixture's temporary folder. Each fixture test writes
 * through the API, then checks the result three ways: through return codes, through reads in the
 * same or a second context, or by reading the hive file itself. A second TScopedOsContext over the
 * same folder acts as another process. That shows each change is on disk, and that each call
 * reloads the file before working on it. The HiveText tests drive ParseHive and FormatHive
 * directly on TRegKey trees, without any file.
 */
#include "os/Registry.h"
#include "os/RegistryBatch.h"
#include "os/Registry_Internal.h"
#include "rtl/Registry.h"

#include "common/OsTestSupport.h"

#include <cstring>

namespace {

using namespace os;
using ostest::OsTest;

class Registry : public OsTest {
protected:
    // Uses EXPECT rather than ASSERT so that a failed create does not stop the test. It returns
    // the null handle in that case, and later calls on it fail on their own.
    HKEY Create(HKEY root, const char* path, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition),
                  ERROR_SUCCESS)
            << path;
        return key;
    }

    static LONG SetText(HKEY key, const char* name, const std::string& text) {
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1));
    }

    static LONG SetDword(HKEY key, const char* name, DWORD value) {
        return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }

    static std::string GetText(HKEY key, const char* name) {
        char buffer[256] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
            return "<missing>";
        // The reported size counts the terminating zero, so "default" reports 8 and 7 characters
        // are kept. A reported size of 0 yields an empty string rather than underflowing.
        return std::string(buffer, size > 0 ? size - 1 : 0);
    }

    // Returns the raw text of one root's hive file, such as HKEY_CURRENT_USER.hive, for
    // byte-for-byte comparison.
    std::string HiveFile(const char* hive) { return ostest::ReadWholeFile(Temp / ("registry/" + std::string(hive) + ".hive")); }
};

TEST_F(Registry, KeysAreCreatedOpenedAndFoundIgnoringCase) {
    DWORD disposition = 0;
    HKEY created = Create(HKEY_CURRENT_USER, "Software\\Veltrane2004\\Quellmark", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(created);
    // Different letter case and a trailing backslash still resolve to the key made above.
    HKEY again = Create(HKEY_CURRENT_USER, "SOFTWARE\\veltrane2004\\QUELLMARK\\", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(again);

    HKEY opened = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\VELTRANE2004", 0, KEY_READ, &opened), ERROR_SUCCESS);
    char name[64];
    DWORD size = sizeof name;
    ASSERT_EQ(RegEnumKeyEx(opened, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Quellmark"); // the case it was created with
    // The size returned excludes the terminator: "Quellmark" has 9 characters.
    EXPECT_EQ(size, 9u);
    size = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(opened, 1, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(opened);

    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nothing", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    // A failed open also clears the output handle.
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Veltrane2004", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND)
        << "each root key is its own hive";
}

TEST_F(Registry, BadPathsAndHandles) {
    HKEY key = nullptr;
    // A leading backslash is refused. So is an empty component between doubled backslashes on the
    // next call.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "A\\\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    // A handle value the API never issued is refused both for opening and for closing.
    EXPECT_EQ(RegOpenKeyEx(reinterpret_cast<HKEY>(uintptr_t{0x1234}), "A", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(uintptr_t{0x1234})), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, ValuesOfEveryTypeRoundTripThroughTheHiveFile) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
    const BYTE binary[] = {0, 1, 0xFF, '"', '\n'};
    const uint64_t qword = 0x1122334455667788ull;
    const char multi[] = "a\0b\0";
    EXPECT_EQ(SetText(key, "Text", "quote \" backslash \\ tab\t line\nend"), ERROR_SUCCESS);
    // A null name addresses the key's default value, read back below under the empty name.
    EXPECT_EQ(SetText(key, nullptr, "default"), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, "Width", 800), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "Bin", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "Q", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&qword), 8), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
              ERROR_SUCCESS);
    // Null data with size 0 is accepted and stores an empty binary value.
    EXPECT_EQ(RegSetValueEx(key, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    RegCloseKey(key);

    // A second context over the same root reads only what the file holds.
    os::TScopedOsContext reader(ostest::SettingsIn(Temp.Path()));
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_READ, &opened), ERROR_SUCCESS);
    // The lower-case name finds "Text", and the escaped quote, backslash, tab and newline survive
    // the trip through the file.
    EXPECT_EQ(GetText(opened, "text"), "quote \" backslash \\ tab\t line\nend");
    EXPECT_EQ(GetText(opened, ""), "default");
    struct Case {
        const char* Name;
        DWORD Type;
        std::string Bytes;
    } cases[] = {
        {"Width", REG_DWORD, std::string("\x20\x03\0\0", 4)},
        {"Bin", REG_BINARY, std::string(reinterpret_cast<const char*>(binary), sizeof binary)},
        {"Q", REG_QWORD, std::string(reinterpret_cast<const char*>(&qword), 8)},
        {"Multi", REG_MULTI_SZ, std::string(multi, sizeof multi)},
        {"Empty", REG_BINARY, std::string()},
    };
    for (const Case& c : cases) {
        char buffer[64];
        DWORD size = sizeof buffer;
        DWORD type = 0;
        ASSERT_EQ(RegQueryValueEx(opened, c.Name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
                  ERROR_SUCCESS)
            << c.Name;
        EXPECT_EQ(type, c.Type) << c.Name;
        EXPECT_EQ(std::string(buffer, size), c.Bytes) << c.Name;
    }
    RegCloseKey(opened);
}

TEST_F(Registry, QueryReportsSizesAndShortBuffers) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
    SetText(key, "Name", "Veltrane");
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // "Veltrane" is 8 characters plus a terminator, giving 9.
    EXPECT_EQ(size, 9u);
    char small[4];
    size = sizeof small;
    // A 4-byte buffer is too small, so the call fails but still reports the 9 bytes needed.
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(RegQueryValueEx(key, "Other", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // Value deletion ignores case, so the second delete finds nothing.
    EXPECT_EQ(RegDeleteValue(key, "NAME"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "Name"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, AccessRightsOfTheHandleAreEnforced) {
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Test"));
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(readOnly, "X", 1), ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    // Creating a sub-key also needs write rights on the parent handle.
    EXPECT_EQ(RegCreateKeyEx(readOnly, "Sub", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
    HKEY writeOnly = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_SET_VALUE, &writeOnly), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(writeOnly, "X", 1), ERROR_SUCCESS);
    DWORD size = 0;
    // KEY_SET_VALUE alone does not grant reading.
    EXPECT_EQ(RegQueryValueEx(writeOnly, "X", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    RegCloseKey(writeOnly);
}

TEST_F(Registry, DeletingKeys) {
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\A\\B\\C"));
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(software, "A"), ERROR_ACCESS_DENIED) << "a key with sub-keys stays";
    // A multi-part path deletes only its leaf, C; A and B remain until RegDeleteTree below.
    EXPECT_EQ(RegDeleteKey(software, "A\\B\\C"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(software, "A\\B\\C"), ERROR_FILE_NOT_FOUND);
    HKEY a = nullptr;
    // This handle is opened before the tree is deleted, so it outlives its key.
    ASSERT_EQ(RegOpenKeyEx(software, "a", 0, KEY_ALL_ACCESS, &a), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(software, "A"), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(a, "X", 1), ERROR_KEY_DELETED) << "a handle of a deleted key";
    RegCloseKey(a);
    // Starts at 9 so that the check proves the call wrote 0 and did not leave the variable
    // untouched.
    DWORD subKeys = 9;
    EXPECT_EQ(RegQueryInfoKey(software, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    RegCloseKey(software);
}

TEST_F(Registry, EnumerationIsInNameOrderAndInfoCountsAndMeasures) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
    SetDword(key, "b", 2);
    SetText(key, "A", "longest text");
    SetDword(key, "Ccc", 3);
    RegCloseKey(Create(key, "Zeta"));
    RegCloseKey(Create(key, "alpha"));
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        char name[32];
        DWORD size = sizeof name;
        if (RegEnumValue(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name);
    }
    // Values come back sorted without regard to case, not in the order they were written: A, b,
    // Ccc.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "Ccc"}));
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName,
                              &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 2u);
    // The longest sub-key name is "alpha" at 5 characters. The longest value name is "Ccc" at 3.
    // The largest data is "longest text", 12 characters plus a terminator, giving 13.
    EXPECT_EQ(maxSubKey, 5u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxName, 3u);
    EXPECT_EQ(maxData, 13u);
    char name[32];
    DWORD size = sizeof name;
    ASSERT_EQ(RegEnumKeyEx(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // Sub-keys also sort ignoring case, so "alpha" comes before "Zeta".
    EXPECT_STREQ(name, "alpha");
    // A 3-character buffer cannot hold "Zeta" and its terminator.
    size = 3;
    EXPECT_EQ(RegEnumKeyEx(key, 1, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(key);
}

TEST_F(Registry, TheHiveFileIsTheSameWhateverTheOrderOfWriting) {
    auto build = [&](bool reversed) {
        std::vector<std::function<void()>> steps = {
            [&] { RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\B")); },
            [&] {
                HKEY key = Create(HKEY_CURRENT_USER, "Software\\a");
                SetDword(key, "W", 7);
                SetText(key, "T", "x");
                RegCloseKey(key);
            },
        };
        if (reversed)
            std::reverse(steps.begin(), steps.end());
        for (auto& step : steps)
            step();
        // Each build writes the same keys and values, once in each order, and returns the
        // resulting file text.
        return HiveFile("HKEY_CURRENT_USER");
    };
    const std::string first = build(false);
    HKEY root = HKEY_CURRENT_USER;
    // Clearing the tree lets the reversed build start from the same empty hive.
    ASSERT_EQ(RegDeleteTree(root, "Software"), ERROR_SUCCESS);
    EXPECT_EQ(build(true), first);
    // The file lists keys in case-blind order ("a" before "B") and values by name. Each key line
    // repeats the full path as quoted parts.
    EXPECT_EQ(first, "GORVIK-REGISTRY 1\n"
                     "key \"Software\" \"a\"\n"
                     "value \"T\" sz \"x\"\n"
                     "value \"W\" dword 7\n"
                     "key \"Software\" \"B\"\n");
}

TEST_F(Registry, AnotherProcessesChangesAreSeenAtTheNextCall) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
    SetText(key, "V", "one");
    {
        // A second context stands for another process writing the same hive.
        os::TScopedOsContext other(ostest::SettingsIn(Temp.Path()));
        HKEY mine = Create(HKEY_CURRENT_USER, "Software\\Test");
        SetText(mine, "V", "two");
        SetText(mine, "W", "new");
        RegCloseKey(mine);
    }
    // The handle opened before the other context wrote still reads its change, because the call
    // reloads the file.
    EXPECT_EQ(GetText(key, "V"), "two");
    SetText(key, "X", "three"); // a change re-reads the file first: nothing of the other is lost
    EXPECT_EQ(GetText(key, "W"), "new");
    RegCloseKey(key);
}

TEST_F(Registry, AHiveFileThatDoesNotParseIsSetAsideAndANewOneStarted) {
    const std::string path = Temp / "registry/HKEY_CURRENT_USER.hive";
    std::filesystem::create_directories(Temp / "registry");
    const std::string damaged = "GORVIK-REGISTRY 1\nkey \"Software\"\nvalue \"X\" dword notanumber\n";
    std::ofstream(path) << damaged;
    std::vector<std::pair<std::string, std::string>> reports;
    SetRegistrySetAsideReport(
        [&reports](const std::string& file, const std::string& keptAs) { reports.emplace_back(file, keptAs); });

    HKEY key = nullptr;
    // The damaged file is moved aside on first use and an empty hive takes its place, so
    // "Software" is not found.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(reports.size(), 1u) << "one report naming both files";
    EXPECT_EQ(reports[0].first, path);
    // The kept copy's name starts with the hive path plus ".unreadable-"; the rest of the name is
    // not checked.
    EXPECT_EQ(reports[0].second.rfind(path + ".unreadable-", 0), 0u) << reports[0].second;
    EXPECT_EQ(ostest::ReadWholeFile(reports[0].second), damaged) << "the damaged file is kept as it was";

    key = Create(HKEY_CURRENT_USER, "Software\\New");
    SetText(key, "V", "fresh");
    RegCloseKey(key);
    EXPECT_EQ(reports.size(), 1u) << "the new hive is read without another report";
    EXPECT_NE(ostest::ReadWholeFile(path).find("fresh"), std::string::npos);
    SetRegistrySetAsideReport(nullptr);
}

// A batch's changes are seen at once in the process and reach the hive file in one write at
// its end; a change that fails changes nothing; a batch ended without Commit writes nothing.
TEST_F(Registry, ABatchWritesItsHiveOnceOrNotAtAll) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Batch");
    ASSERT_EQ(SetText(key, "Before", "stored"), ERROR_SUCCESS);
    std::string tooDeep = "Deep";
    // Gives kMaxKeyDepth + 1 parts below Software\Batch, more than the bound allows.
    for (size_t i = 0; i < kMaxKeyDepth; ++i)
        tooDeep += "\\Deep";
    enum class TEnd { Commit, Failure, NoCommit };
    struct TCase {
        const char* Name;
        TEnd End;
        // Even the failing case commits with success and one write: a refused change aborts only
        // itself, not the batch.
        LONG Committed;
        unsigned long long Writes;
    };
    const TCase cases[] = {
        {"committed", TEnd::Commit, ERROR_SUCCESS, 1},
        {"a change fails", TEnd::Failure, ERROR_SUCCESS, 1},
        {"ended without commit", TEnd::NoCommit, ERROR_SUCCESS, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string value = std::string("V-") + c.Name;
        // The counters are cumulative, so each case compares against a snapshot taken before its
        // batch.
        const TRegistryFileCounts before = GetRegistryFileCounts();
        LONG committed = ERROR_SUCCESS;
        {
            TRegistryBatch batch;
            for (int i = 0; i < 20; ++i)
                ASSERT_EQ(SetText(key, ("V" + std::to_string(i)).c_str(), value), ERROR_SUCCESS);
            EXPECT_EQ(GetText(key, "V7"), value) << "seen at once";
            // Inside the batch the file still lacks the new text, although reads already see it.
            EXPECT_EQ(HiveFile("HKEY_CURRENT_USER").find(value), std::string::npos) << "not written yet";
            if (c.End == TEnd::Failure) {
                HKEY made = nullptr;
                EXPECT_EQ(RegCreateKeyEx(key, tooDeep.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
                          ERROR_BAD_PATHNAME);
                HKEY readOnly = nullptr;
                ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Batch", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
                // A read-only handle must refuse even a multi-level create, leaving no partial
                // "Refused" key.
                EXPECT_EQ(RegCreateKeyEx(readOnly, "Refused\\Below", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made,
                                         nullptr),
                          ERROR_ACCESS_DENIED);
                RegCloseKey(readOnly);
            }
            // In the NoCommit case the batch is destroyed without Commit, and nothing is written.
            if (c.End != TEnd::NoCommit)
                committed = batch.Commit();
        }
        EXPECT_EQ(committed, c.Committed);
        EXPECT_EQ(GetRegistryFileCounts().Writes - before.Writes, c.Writes);
        const bool written = c.Writes > 0;
        EXPECT_EQ(HiveFile("HKEY_CURRENT_USER").find(value) != std::string::npos, written);
        if (written)
            EXPECT_EQ(GetText(key, "V19"), value);
        else
            EXPECT_NE(GetText(key, "V19"), value) << "the keys are read from the file again";
        EXPECT_EQ(GetText(key, "Before"), "stored");
        char name[64];
        DWORD size = sizeof name;
        // Index 0 finding nothing proves that neither refused create left any sub-key under
        // Software\Batch.
        EXPECT_EQ(RegEnumKeyEx(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS)
            << "a refused change leaves no key behind";
    }
    RegCloseKey(key);
}

TEST(HiveText, ParsesWhatItFormatsAndRejectsDamage) {
    TRegKey root;
    // The key name holds a control character, and the default value holds a tab, a DEL and an
    // embedded zero. Together they test escaping in both directions.
    TRegKey& key = root.SubKeys["K\x01"];
    key.Name = std::string("K\x01", 2);
    key.Values[""] = TRegValue{"", REG_SZ, std::string("tab\there\x7f\0", 10)};
    // An expand-string without a terminating zero is kept byte for byte, with no zero added on
    // parsing.
    key.Values["N"] = TRegValue{"n", REG_EXPAND_SZ, std::string("no zero")};
    // The unlisted type number 42 must survive formatting and parsing unchanged.
    key.Values["R"] = TRegValue{"r", 42, std::string("\x01\x02", 2)};
    const std::string text = FormatHive(root);
    TRegKey back;
    std::string error;
    ASSERT_TRUE(ParseHive(text, back, error)) << error;
    // Formatting the parsed tree must reproduce the exact text, so the format round-trips.
    EXPECT_EQ(FormatHive(back), text);
    EXPECT_EQ(back.SubKeys["K\x01"].Values["N"].Type, REG_EXPAND_SZ);
    EXPECT_EQ(back.SubKeys["K\x01"].Values["N"].Data, "no zero");

    // Each entry has one defect: a wrong header, a value with no key, an unclosed quote, a number
    // above the DWORD range (2^32), a single hex digit, a backslash inside a key name, and an
    // unknown escape.
    const char* damaged[] = {
        "something else\n",
        "GORVIK-REGISTRY 1\nvalue \"X\" dword 1\n",           // a value before any key
        "GORVIK-REGISTRY 1\nkey \"A\nvalue\n",                // unterminated name
        "GORVIK-REGISTRY 1\nkey\nvalue \"X\" dword 4294967296\n",
        "GORVIK-REGISTRY 1\nkey\nvalue \"X\" binary hex:0\n",
        "GORVIK-REGISTRY 1\nkey \"A\\\\B\"\n",                // a backslash inside a key name
        "GORVIK-REGISTRY 1\nkey\nvalue \"X\" sz \"\\q\"\n",
    };
    for (const char* bad : damaged)
        EXPECT_FALSE(ParseHive(bad, back, error)) << bad;
}

// A key line naming `depth` nested keys "k".
std::string NestedKeyLine(size_t depth) {
    // For example, depth 2 gives: key "k" "k" followed by a newline.
    std::string line = "key";
    for (size_t i = 0; i < depth; ++i)
        line += " \"k\"";
    return line + "\n";
}

TEST(HiveText, NestingIsBoundedAndTheTextGrowsOnlyWithThePathsItNeeds) {
    const std::string header = "GORVIK-REGISTRY 1\n";
    TRegKey root;
    std::string error;
    EXPECT_FALSE(ParseHive(header + NestedKeyLine(kMaxKeyDepth + 1), root, error));
    EXPECT_EQ(error, "line 2 is not understood");

    // The deepest chain allowed, with a value halfway: written back as the two lines that carry
    // something, not as one line per key with the whole path each time.
    const std::string text =
        header + NestedKeyLine(kMaxKeyDepth / 2) + "value \"V\" dword 1\n" + NestedKeyLine(kMaxKeyDepth);
    ASSERT_TRUE(ParseHive(text, root, error)) << error;
    EXPECT_EQ(FormatHive(root), text);
    const TRegKey* key = &root;
    // Walking down finds exactly one child per level and nothing below the last, so the two lines
    // merged into a single chain.
    for (size_t depth = 0; depth < kMaxKeyDepth; ++depth) {
        ASSERT_EQ(key->SubKeys.size(), 1u) << depth;
        key = &key->SubKeys.begin()->second;
    }
    EXPECT_TRUE(key->SubKeys.empty());
}

TEST_F(Registry, KeysDeeperThanTheBoundAreNotMade) {
    std::string path = "k";
    // The path has exactly kMaxKeyDepth parts, the deepest key allowed.
    for (size_t i = 1; i < kMaxKeyDepth; ++i)
        path += "\\k";
    HKEY deepest = Create(HKEY_CURRENT_USER, path.c_str());
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(deepest, "one", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(key, nullptr);
    RegCloseKey(deepest);
    // The refused create added nothing, so the file still holds only the one line for the chain.
    EXPECT_EQ(HiveFile("HKEY_CURRENT_USER"), "GORVIK-REGISTRY 1\n" + NestedKeyLine(kMaxKeyDepth));
}

// ---- TRegistry and TRegIniFile ----------------------------------------------------------------

TEST_F(Registry, TRegistryKeepsACurrentKeyAndRaisesOnWrongTypes) {
    rtl::TRegistry registry;
    // With the create flag false, a missing key is not opened.
    EXPECT_FALSE(registry.OpenKey("Software\\Veltrane", false));
    ASSERT_TRUE(registry.OpenKey("Software\\Veltrane", true));
    EXPECT_EQ(registry.GetCurrentPath(), "Software\\Veltrane");
    registry.WriteString("Name", "value");
    registry.WriteInteger("Count", -5);
    registry.WriteBool("Flag", true);
    registry.WriteFloat("Ratio", 0.1);
    // A path without a leading backslash is taken relative to the current key. A leading
    // backslash, as on the next open, starts from the root.
    ASSERT_TRUE(registry.OpenKey("Sub", true)); // relative to the current key
    EXPECT_EQ(registry.GetCurrentPath(), "Software\\Veltrane\\Sub");
    ASSERT_TRUE(registry.OpenKey("\\Software\\Veltrane", false)); // from the root
    EXPECT_EQ(registry.ReadString("Name"), "value");
    // ReadString returns an empty string for a missing value, while ReadInteger below raises an
    // exception.
    EXPECT_EQ(registry.ReadString("Missing"), "");
    EXPECT_EQ(registry.ReadInteger("Count"), -5);
    EXPECT_TRUE(registry.ReadBool("Flag"));
    EXPECT_EQ(registry.ReadFloat("Ratio"), 0.1);
    // Floats are stored as binary data, which is why ReadFloat on the integer "Count" is refused
    // below.
    EXPECT_EQ(registry.GetDataType("Ratio"), rtl::TRegDataType::rdBinary);
    EXPECT_EQ(registry.GetDataSize("Missing"), -1);
    EXPECT_TRUE(registry.HasSubKeys());
    rtl::TStringList names;
    registry.GetValueNames(names);
    // The four values are Name, Count, Flag and Ratio.
    EXPECT_EQ(names.GetCount(), 4);
    registry.GetKeyNames(names);
    ASSERT_EQ(names.GetCount(), 1);
    EXPECT_EQ(names.Get(0), "Sub");

    // Runs a read and returns the message of the ERegistryException it raises, or "no exception"
    // if none is raised.
    auto message = [&](auto read) {
        try {
            read();
        } catch (const rtl::ERegistryException& error) {
            return error.Message;
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([&] { registry.ReadInteger("Name"); }), "Invalid data type for 'Name'");
    EXPECT_EQ(message([&] { registry.ReadString("Count"); }), "Invalid data type for 'Count'");
    EXPECT_EQ(message([&] { registry.ReadInteger("Missing"); }), "Failed to get data for 'Missing'");
    EXPECT_EQ(message([&] { registry.ReadFloat("Count"); }), "Invalid data type for 'Count'");

    ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Veltrane"));
    // After a read-only open, writes raise an exception instead of returning a failure.
    EXPECT_EQ(message([&] { registry.WriteString("Name", "x"); }), "Failed to set data for 'Name'");
    EXPECT_TRUE(registry.KeyExists("\\Software\\Veltrane\\Sub"));
    // Unlike RegDeleteKey, this removes a key that still has the sub-key "Sub".
    EXPECT_TRUE(registry.DeleteKey("\\Software\\Veltrane"));
    EXPECT_FALSE(registry.KeyExists("\\Software\\Veltrane"));
}

TEST_F(Registry, TRegistryOpensKeysUnderTheChosenRoot) {
    rtl::TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(registry.OpenKey("\\Software\\Veltrane\\TestMode", false));
    registry.CreateKey("\\Software\\Veltrane\\TestMode");
    EXPECT_TRUE(registry.OpenKey("\\Software\\Veltrane\\TestMode", false));
    rtl::TRegistry user;
    // A TRegistry whose root was never set does not see the key made under HKEY_LOCAL_MACHINE.
    EXPECT_FALSE(user.KeyExists("\\Software\\Veltrane\\TestMode"));
}

TEST_F(Registry, TRegIniFileKeepsSectionsAsSubKeys) {
    {
        // This scope ends the first TRegIniFile before the second opens the same key. The second
        // path has no leading backslash but does have a trailing one.
        rtl::TRegIniFile ini("\\Software\\Veltrane2004\\Quellmark\\Preferences\\Gorvik");
        EXPECT_FALSE(ini.SectionExists("General"));
        ini.WriteString("General", "Text", "value");
        ini.WriteInteger("General", "Poll", 10);
        ini.WriteBool("General", "Live", true);
        ini.WriteFloat("General", "Ratio", 2.5);
        // A section name with a backslash makes nested sub-keys, so only "General" and "Ports" are
        // listed as sections.
        ini.WriteString("Ports\\Port0", "PortID", "USB0");
        ini.WriteString("Ports\\Port1", "PortID", "USB1");
    }
    rtl::TRegIniFile ini("Software\\Veltrane2004\\Quellmark\\Preferences\\Gorvik\\");
    EXPECT_TRUE(ini.SectionExists("General"));
    EXPECT_TRUE(ini.SectionExists("Ports"));
    EXPECT_EQ(ini.ReadString("General", "Text", "d"), "value");
    EXPECT_EQ(ini.ReadString("General", "Missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("General", "Poll", ""), "10") << "an integer value read as text";
    EXPECT_EQ(ini.ReadInteger("General", "Poll", 0), 10);
    // "value" does not parse as a number, so the default 7 is returned.
    EXPECT_EQ(ini.ReadInteger("General", "Text", 7), 7);
    EXPECT_TRUE(ini.ReadBool("General", "Live", false));
    // The bool is read back as text "1".
    EXPECT_EQ(ini.ReadString("General", "Live", ""), "1");
    EXPECT_EQ(ini.ReadFloat("General", "Ratio", 0), 2.5);
    // An integer value is accepted by ReadFloat.
    EXPECT_EQ(ini.ReadFloat("General", "Poll", 0), 10.0);
    EXPECT_TRUE(ini.ValueExists("Ports\\Port1", "PortID"));
    EXPECT_FALSE(ini.ValueExists("Ports\\Port2", "PortID"));

    rtl::TStringList list;
    ini.ReadSection("General", list);
    // The four values written to General are Text, Poll, Live and Ratio.
    EXPECT_EQ(list.GetCount(), 4);
    ini.ReadSections(list);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Get(0), "General");
    EXPECT_EQ(list.Get(1), "Ports");
    ini.ReadSectionValues("Ports\\Port0", list);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Get(0), "PortID=USB0");

    // Erasing a section also removes its nested sections.
    ini.EraseSection("Ports");
    EXPECT_FALSE(ini.SectionExists("Ports\\Port0"));
    EXPECT_FALSE(ini.SectionExists("Ports"));
    // DeleteKey here removes a single value, not a key.
    ini.DeleteKey("General", "Text");
    EXPECT_FALSE(ini.ValueExists("General", "Text"));
}

TEST_F(Registry, TRegIniFileKeepsTheKindOfAnExistingValue) {
    rtl::TRegIniFile ini("Software\\Forms");
    rtl::TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Forms\\TDialog", true));
    registry.WriteString("Width", "300");
    // Width already exists as a string, so the integer is written as the text "640" and keeps the
    // string type.
    ini.WriteInteger("TDialog", "Width", 640);
    // Height is new, so it gets the integer type.
    ini.WriteInteger("TDialog", "Height", 480);
    ini.WriteFloat("TDialog", "Scale", 1.5);
    registry.WriteString("Zoom", "1");
    // Zoom already exists as a string, so the float is written as the text "0.25" and not as
    // binary data.
    ini.WriteFloat("TDialog", "Zoom", 0.25);
    EXPECT_EQ(registry.GetDataType("Width"), rtl::TRegDataType::rdString);
    EXPECT_EQ(registry.ReadString("Width"), "640");
    EXPECT_EQ(registry.GetDataType("Height"), rtl::TRegDataType::rdInteger);
    EXPECT_EQ(registry.ReadInteger("Height"), 480);
    EXPECT_EQ(registry.ReadFloat("Scale"), 1.5);
    EXPECT_EQ(registry.ReadString("Zoom"), "0.25");
}

} // namespace
