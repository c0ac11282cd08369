/*
 * Tests the INI settings file classes through their shared TCustomIniFile interface. Each
 * parameterized test runs twice, once with the write-through TIniFile and once with the in-memory
 * TMemIniFile. IniFolder gives every test its own empty temporary folder and deletes it
 * afterwards. Tests write raw sample bytes there with WriteFileBytesAtomic, open them through
 * Open, and compare what is read back or the exact file bytes. The plain fixture tests use the two
 * classes directly to check when changes reach disk, that Update applies all of its changes or
 * none, that concurrent thread and process writers lose no keys, and how leftover temporary files,
 * links and write failures are handled.
 */
#include "rtl/IniFiles.h"

#include "StringListTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace rtl {
namespace {

// Picks the class under test: WriteThrough builds TIniFile, InMemory builds TMemIniFile.
enum class Kind { WriteThrough, InMemory };

// gtest calls this overload to print a Kind in failure messages, so a failure names the class
// rather than a bare enum value.
void PrintTo(Kind kind, std::ostream* os) {
    *os << (kind == Kind::WriteThrough ? "TIniFile" : "TMemIniFile");
}

// Returns the chosen class behind the base pointer, so one test body exercises both; the caller
// owns the object.
std::unique_ptr<TCustomIniFile> Open(Kind kind, const std::string& fileName) {
    if (kind == Kind::WriteThrough)
        return std::make_unique<TIniFile>(fileName);
    return std::make_unique<TMemIniFile>(fileName);
}

// Fixture giving each test a private folder under the system temp directory.
class IniFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name combines the process id and the test name, so different tests, and
        // concurrent runs of the binary, never share files.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->name());
        // Parameterized test names carry a "/IniFile" or "/MemIniFile" suffix; replacing '/' keeps
        // the name one folder level, e.g. "SectionsKeysAndExistence/MemIniFile" becomes
        // "SectionsKeysAndExistence_MemIniFile".
        for (char& c : name)
            if (c == '/')
                c = '_';
        FDir =
            std::filesystem::temp_directory_path() / ("rtl_ini_" + std::to_string(::getpid()) + "_" + name);
        // Clears any leftover folder with the same name from an earlier run whose process id was
        // reused, so the test starts empty.
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
    }
    // Removing the whole tree also disposes of the temporary files, links and subfolders that
    // tests create.
    void TearDown() override { std::filesystem::remove_all(FDir); }
    // Joins a name onto the test folder; a name with slashes such as "no/such/folder.ini" yields a
    // nested path that need not exist.
    std::string Path(const char* name) const { return (FDir / name).string(); }
    std::filesystem::path FDir;
};

// Adds the Kind parameter to the folder fixture for the tests run against both classes.
class IniFileTest : public IniFolder, public ::testing::WithParamInterface<Kind> {};

// A settings file as another program may have written it; lines joined by the given line end.
std::string Sample(const std::string& eol) {
    // Covers a comment, padded key and value, "0x" and "$" integers, a non-number, an empty value,
    // a line without '=', one with an empty key, a backslash in a section name, a section with no
    // keys, and a second [general] that differs only in case.
    const char* lines[] = {
        "; settings of the bench",
        "[General]",
        "  Name =  Gorvik Bench  ",
        "Count=0x1F",
        "Dollar=$10",
        "Flag=5",
        "Zero=0",
        "Float= 2.5",
        "Bad=abc",
        "Empty=",
        ";Hidden=1",
        "NoEquals",
        "=NoKey",
        "",
        "[Ports\\Port0]",
        "Id=1",
        "[EmptySection]",
        "[general]",
        "Name=second occurrence",
        "Late=yes",
    };
    std::string text;
    // Every line, the last one included, gets the line end appended.
    for (const char* line : lines)
        text += std::string(line) + eol;
    return text;
}

TEST_P(IniFileTest, ReadsTypedValuesWithAnyLineEnd) {
    // Each pass rewrites the file with one line-end style and reopens it, so all three styles must
    // parse alike.
    for (const std::string eol : {"\r\n", "\n", "\r"}) {
        WriteFileBytesAtomic(Path("s.ini"), Sample(eol));
        const auto ini = Open(GetParam(), Path("s.ini"));
        const auto& f = *ini;
        EXPECT_EQ(f.ReadString("general", "NAME", "-"), "Gorvik Bench"); // trimmed, found ignoring case
        EXPECT_EQ(f.ReadString("General", "Empty", "-"), "");
        EXPECT_EQ(f.ReadString("General", "Hidden", "-"), "-"); // a comment
        EXPECT_EQ(f.ReadString("General", ";Hidden", "-"), "-");
        EXPECT_EQ(f.ReadString("General", "NoEquals", "-"), "-");
        EXPECT_EQ(f.ReadString("General", "Late", "-"), "yes"); // a repeated section adds its keys
        EXPECT_EQ(f.ReadString("Missing", "Name", "dflt"), "dflt");
        EXPECT_EQ(f.ReadString("Ports\\Port0", "Id", ""), "1");

        // "0x1F" reads as 31 and "$10" as 16; a non-number, an empty value or a missing key gives
        // the default -7.
        struct IntCase {
            const char* key;
            int32_t expected;
        } ints[] = {{"Count", 31}, {"Dollar", 16}, {"Flag", 5}, {"Bad", -7}, {"Empty", -7}, {"Missing", -7}};
        for (const auto& c : ints)
            EXPECT_EQ(f.ReadInteger("General", c.key, -7), c.expected) << c.key;

        // Any nonzero number reads true ("5", and "0x1F" as 31) and "0" false; a non-number or
        // missing key returns whichever default is passed.
        struct BoolCase {
            const char* key;
            bool defaultValue;
            bool expected;
        } bools[] = {{"Flag", false, true}, {"Zero", true, false},   {"Bad", true, true},
                     {"Bad", false, false}, {"Missing", true, true}, {"Count", false, true}};
        for (const auto& c : bools)
            EXPECT_EQ(f.ReadBool("General", c.key, c.defaultValue), c.expected) << c.key;

        // Leading blanks before a float are accepted; a non-number or an empty value returns the
        // default.
        EXPECT_EQ(f.ReadFloat("General", "Float", 0), 2.5);
        EXPECT_EQ(f.ReadFloat("General", "Bad", 1.25), 1.25);
        EXPECT_EQ(f.ReadFloat("General", "Empty", 1.25), 1.25);
    }
}

TEST_P(IniFileTest, SectionsKeysAndExistence) {
    WriteFileBytesAtomic(Path("s.ini"), Sample("\r\n"));
    const auto ini = Open(GetParam(), Path("s.ini"));
    // The stale entry checks that ReadSection clears the list rather than appending to it.
    TStringList strings;
    strings.Add("stale");
    ini->ReadSection("GENERAL", strings);
    // Keys from both [General] and [general] are merged in file order; the comment, the line
    // without '=' and the empty-key line are not keys.
    EXPECT_EQ(Items(strings),
              (Texts{"Name", "Count", "Dollar", "Flag", "Zero", "Float", "Bad", "Empty", "Late"}));
    ini->ReadSectionValues("Ports\\Port0", strings);
    EXPECT_EQ(Items(strings), (Texts{"Id=1"}));
    ini->ReadSectionValues("general", strings);
    EXPECT_EQ(strings.Get(0), "Name=Gorvik Bench"); // the first occurrence wins
    ini->ReadSections(strings);
    // Sections are listed once each, whatever the case, under their first spelling; EmptySection
    // is listed although it holds no keys.
    EXPECT_EQ(Items(strings), (Texts{"General", "Ports\\Port0", "EmptySection"}));
    ini->ReadSection("Missing", strings);
    EXPECT_EQ(strings.GetCount(), 0);

    // SectionExists is true only for a section that has at least one key, which is why
    // EmptySection reports false here.
    struct Case {
        const char* section;
        const char* key;
        bool sectionExists;
        bool valueExists;
    } cases[] = {
        {"General", "count", true, true},     {"General", "Empty", true, true},
        {"General", "Hidden", true, false},   {"Ports\\Port0", "Id", true, true},
        {"Ports\\Port1", "Id", false, false}, {"EmptySection", "x", false, false}, // no keys, no section
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini->SectionExists(c.section), c.sectionExists) << c.section;
        EXPECT_EQ(ini->ValueExists(c.section, c.key), c.valueExists) << c.section << "/" << c.key;
    }
}

TEST_P(IniFileTest, WrittenValuesReadBack) {
    const auto ini = Open(GetParam(), Path("w.ini"));
    ini->WriteString("Text", "Plain", "value");
    ini->WriteString("Text", "Padded", "  padded  "); // blanks around a value do not survive
    ini->WriteString("Text", "Equals", "a=b=c");
    ini->WriteString("Text", "Semicolon", "; not a comment");
    ini->WriteString("Text", "Utf8",
                     "Gr\xC3\xBC\xC3\x9F"
                     "e");
    ini->WriteInteger("Numbers", "Negative", -42);
    ini->WriteFloat("Numbers", "Float", 0.1);
    ini->WriteBool("Numbers", "Yes", true);
    ini->WriteBool("Numbers", "No", false);
    ini->UpdateFile();

    const auto reread = Open(GetParam(), Path("w.ini"));
    // Reads go through both the writing object and a freshly opened one, so values must survive
    // the file round trip as well as memory.
    for (const TCustomIniFile* f : {ini.get(), reread.get()}) {
        EXPECT_EQ(f->ReadString("text", "plain", ""), "value");
        EXPECT_EQ(f->ReadString("Text", "Padded", ""), "padded");
        EXPECT_EQ(f->ReadString("Text", "Equals", ""), "a=b=c");
        EXPECT_EQ(f->ReadString("Text", "Semicolon", ""), "; not a comment");
        EXPECT_EQ(f->ReadString("Text", "Utf8", ""), "Gr\xC3\xBC\xC3\x9F"
                                                     "e");
        EXPECT_EQ(f->ReadInteger("Numbers", "Negative", 0), -42);
        EXPECT_EQ(f->ReadFloat("Numbers", "Float", 0), 0.1);
        EXPECT_TRUE(f->ReadBool("Numbers", "Yes", false));
        EXPECT_FALSE(f->ReadBool("Numbers", "No", true));
    }
    // The file keeps the value bytes exactly as given, padding included, so trimming happens only
    // on reading; sections are separated by a blank line, booleans are stored as 1 and 0, and
    // every line ends in CRLF.
    EXPECT_EQ(ReadFileBytes(Path("w.ini")),
              "[Text]\r\nPlain=value\r\nPadded=  padded  \r\nEquals=a=b=c\r\nSemicolon=; not a comment\r\n"
              "Utf8=Gr\xC3\xBC\xC3\x9F"
              "e\r\n\r\n"
              "[Numbers]\r\nNegative=-42\r\nFloat=0.1\r\nYes=1\r\nNo=0\r\n");
}

TEST_P(IniFileTest, ChangesKeepCommentsAndOtherLines) {
    // Starts from LF line ends with comments around keys and before a section, to check which
    // lines survive the edits.
    WriteFileBytesAtomic(Path("c.ini"), "; top\n[A]\nk1 = old\n; about k2\nk2=2\n\n; about B\n[B]\nx=1\n");
    const auto ini = Open(GetParam(), Path("c.ini"));
    ini->WriteString("a", "K1", "new"); // replaced in place, under the name as written now
    ini->WriteString("A", "k3", "3");   // after the last key, ahead of what leads to B
    ini->DeleteKey("A", "k2");
    ini->DeleteKey("A", "missing");
    ini->WriteString("C", "y", "2");
    ini->EraseSection("b");
    ini->EraseSection("missing");
    ini->UpdateFile();
    // k2's line goes but the comment above it stays; [B] and its key go while the comment ahead of
    // it remains; missing keys and sections change nothing, and the whole file comes back in CRLF.
    EXPECT_EQ(ReadFileBytes(Path("c.ini")),
              "; top\r\n[A]\r\nK1=new\r\n; about k2\r\nk3=3\r\n\r\n; about B\r\n[C]\r\ny=2\r\n");
}

TEST_P(IniFileTest, RefusesWhatTheFileCouldNotGiveBack) {
    WriteFileBytesAtomic(Path("r.ini"), "[S]\r\nk=v\r\n");
    const auto ini = Open(GetParam(), Path("r.ini"));
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "k", "two\r\nlines"}, {"S", "k", "injected\n[T]"},
        {"S\n", "k", "v"},          {"S", "a\rb", "v"},
        {"S", "a=b", "v"},          {"S", "", "v"},
        {"S", "  ", "v"},           {"S", ";k", "v"},
        {"S", "[k", "v]"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(ini->WriteString(c.section, c.key, c.value), EIniFileException)
            << c.key << "=" << c.value;
    // The refused writes must leave no trace: the file bytes and the stored value are unchanged.
    ini->UpdateFile();
    EXPECT_EQ(ReadFileBytes(Path("r.ini")), "[S]\r\nk=v\r\n");
    EXPECT_EQ(ini->ReadString("S", "k", ""), "v");
}

TEST_P(IniFileTest, NamesWithBlanksOrControlCharactersAroundThemReadBack) {
    const struct {
        const char* section;
        const char* key;
    } cases[] = {{"Padded ", "k"}, {" Spaced", " key "}, {"Tab\t", "tab\t"}, {"\x01Control", "\x1Fk"},
                 {"Del", "k\x7F"}};
    const auto ini = Open(GetParam(), Path("n.ini"));
    for (const auto& c : cases) {
        ini->WriteString(c.section, c.key, "1");
        ini->WriteString(c.section, c.key, "2"); // the same line again, not a second one
    }
    ini->UpdateFile();
    const auto reread = Open(GetParam(), Path("n.ini"));
    for (const auto& c : cases) {
        EXPECT_EQ(reread->ReadString(c.section, c.key, "lost"), "2") << c.section << "/" << c.key;
        TStringList values;
        reread->ReadSectionValues(c.section, values);
        // One value per section shows that the second write replaced the first line rather than
        // adding another.
        EXPECT_EQ(values.GetCount(), 1) << c.section << "/" << c.key;
    }
    reread->DeleteKey(" Spaced", " key ");
    reread->EraseSection("Padded ");
    // These queries use the trimmed names and expect nothing to be found after the delete and
    // erase.
    EXPECT_FALSE(reread->ValueExists("Spaced", "key"));
    EXPECT_FALSE(reread->SectionExists("Padded"));
}

TEST_P(IniFileTest, MissingFileReadsEmptyAndIsCreatedByWriting) {
    // A file that does not exist reads as empty: defaults come back and no sections are listed.
    const auto ini = Open(GetParam(), Path("new.ini"));
    EXPECT_EQ(ini->ReadString("S", "k", "dflt"), "dflt");
    EXPECT_FALSE(ini->SectionExists("S"));
    TStringList sections;
    ini->ReadSections(sections);
    EXPECT_EQ(sections.GetCount(), 0);
    ini->EraseSection("S"); // nothing to erase: no file appears
    ini->UpdateFile();
    // Only the write-through class is checked here, since for it no change at all must mean no
    // file is created.
    if (GetParam() == Kind::WriteThrough) {
        EXPECT_FALSE(FileExists(Path("new.ini")));
    }
    ini->WriteInteger("S", "k", 1);
    ini->UpdateFile();
    // The first real write creates the file with a single section.
    EXPECT_EQ(ReadFileBytes(Path("new.ini")), "[S]\r\nk=1\r\n");
}

INSTANTIATE_TEST_SUITE_P(BothKinds, IniFileTest, ::testing::Values(Kind::WriteThrough, Kind::InMemory),
                         [](const auto& info) {
                             return std::string(info.param == Kind::WriteThrough ? "IniFile" : "MemIniFile");
                         });

// ---- When changes reach the file -------------------------------------------------------------

TEST_F(IniFolder, WriteThroughFileWritesEveryChangeAtOnce) {
    // Two separate objects on one file: each change reaches disk at once and the other object sees
    // it on its next read.
    const std::string name = Path("t.ini");
    TIniFile writer(name);
    TIniFile reader(name);
    writer.WriteString("S", "k", "1");
    EXPECT_EQ(ReadFileBytes(name), "[S]\r\nk=1\r\n");
    EXPECT_EQ(reader.ReadString("S", "k", ""), "1");
    WriteFileBytesAtomic(name, "[S]\nk=changed outside\n");
    EXPECT_EQ(writer.ReadString("S", "k", ""), "changed outside"); // nothing is cached
    writer.DeleteKey("S", "k");
    EXPECT_FALSE(reader.ValueExists("S", "k"));
    writer.WriteBool("S", "b", true);
    writer.EraseSection("S");
    // After deleting k, adding b and erasing S, nothing remains, not even the section header.
    EXPECT_EQ(ReadFileBytes(name), "");
}

TEST_F(IniFolder, InMemoryFileWritesOnUpdateFileOnly) {
    // The in-memory object reads the file once when created; a later outside change is not seen.
    const std::string name = Path("m.ini");
    WriteFileBytesAtomic(name, "[S]\nk=1\n");
    TMemIniFile ini(name);
    WriteFileBytesAtomic(name, "[S]\nk=changed outside\n");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1"); // read once, when created
    ini.WriteString("S", "k", "2");
    ini.EraseSection("Other");
    // Neither the write nor erasing a missing section touches disk before UpdateFile, which then
    // replaces the outside change with the whole in-memory content in CRLF.
    EXPECT_EQ(ReadFileBytes(name), "[S]\nk=changed outside\n");
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(name), "[S]\r\nk=2\r\n");
}

// An update is one replacement of the file, applied to the file as it is by then; one that
// raises changes nothing.
TEST_F(IniFolder, AnUpdateChangesTheFileOnceOrNotAtAll) {
    // Erasing A must not take [A\Sub] with it; rewriting A afterwards appends it after B, ahead of
    // the new C.
    const std::string name = Path("u.ini");
    WriteFileBytesAtomic(name, "; kept\n[A]\nk=1\n[A\\Sub]\nx=1\n[B]\nk=2\n");
    TIniFile ini(name);
    ini.Update([&](TCustomIniFile& content) {
        content.EraseSection("A");
        content.WriteString("A", "k", "3");
        content.WriteString("C", "k", "4");
        EXPECT_EQ(ReadFileBytes(name), "; kept\n[A]\nk=1\n[A\\Sub]\nx=1\n[B]\nk=2\n") << "not before the end";
    });
    EXPECT_EQ(ReadFileBytes(name), "; kept\r\n[A\\Sub]\r\nx=1\r\n[B]\r\nk=2\r\n\r\n[A]\r\nk=3\r\n\r\n[C]\r\nk=4\r\n");
    // An exception from inside the Update callback propagates and leaves the file exactly as it
    // was.
    const std::string before = ReadFileBytes(name);
    EXPECT_THROW(ini.Update([](TCustomIniFile& content) {
        content.EraseSection("B");
        throw Exception("refused");
    }),
                 Exception);
    EXPECT_EQ(ReadFileBytes(name), before);
}

// Many sections, erased and written again, keep their order and are found by any letter case.
TEST_F(IniFolder, ErasedAndRewrittenSectionsAreFoundAgain) {
    // Creates Port0 to Port49, erases the even ones through upper-case names, leaving 25, then
    // rewrites port4, which is appended under its new spelling for 26 in total.
    TMemIniFile ini(Path("many.ini"));
    for (int n = 0; n < 50; ++n)
        ini.WriteString("Port" + std::to_string(n), "Id", std::to_string(n));
    for (int n = 0; n < 50; n += 2)
        ini.EraseSection("PORT" + std::to_string(n));
    ini.WriteString("port4", "Id", "again");
    EXPECT_EQ(ini.ReadString("Port4", "ID", ""), "again");
    EXPECT_EQ(ini.ReadString("Port5", "Id", ""), "5");
    EXPECT_FALSE(ini.SectionExists("Port6"));
    TStringList sections;
    ini.ReadSections(sections);
    ASSERT_EQ(sections.GetCount(), 26);
    EXPECT_EQ(sections[0], "Port1");
    EXPECT_EQ(sections[25], "port4");
}

// Writes keys "<prefix>0" ... through its own settings file object, each a change of its own.
void WriteKeys(const std::string& fileName, const std::string& prefix, int count) {
    // Every WriteInteger on a TIniFile is its own file replacement, so concurrent writers
    // interleave many separate changes.
    TIniFile ini(fileName);
    for (int i = 0; i < count; ++i)
        ini.WriteInteger("Shared", prefix + std::to_string(i), i);
}

// Uses -1 as default so a lost key shows up as -1 instead of a valid index.
void ExpectAllKeys(const std::string& fileName, const std::vector<std::string>& prefixes, int count) {
    TIniFile ini(fileName);
    for (const std::string& prefix : prefixes)
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(ini.ReadInteger("Shared", prefix + std::to_string(i), -1), i) << prefix << i;
}

TEST_F(IniFolder, TwoThreadsWritingOneFileLoseNothing) {
    const std::string name = Path("shared.ini");
    constexpr int kKeys = 150;
    // Both writers run at once on one file; all 300 keys afterwards show that no replacement
    // dropped a key the other had just written.
    std::thread other([&] { WriteKeys(name, "b", kKeys); });
    WriteKeys(name, "a", kKeys);
    other.join();
    ExpectAllKeys(name, {"a", "b"}, kKeys);
}

TEST_F(IniFolder, TwoProcessesWritingOneFileLoseNothing) {
    const std::string name = Path("shared.ini");
    constexpr int kKeys = 150;
    // A forked child writes alongside the parent, so the file's locking must also work between
    // processes.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            WriteKeys(name, "child", kKeys);
        } catch (...) {
            // _exit skips destructors, atexit handlers and the child's copy of the test framework,
            // so only the parent reports results and tears the folder down; exit code 2 marks a
            // failure.
            _exit(2);
        }
        _exit(0);
    }
    WriteKeys(name, "parent", kKeys);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ExpectAllKeys(name, {"parent", "child"}, kKeys);
}

// A writer killed between its temporary file and the rename leaves that file behind: the next
// change under the file's lock removes the temporary files of the writers that no longer run, and
// nothing else.
TEST_F(IniFolder, TheTemporaryFilesOfKilledWritersGoAtTheNextChange) {
    // A child that exits at once and is reaped yields a process id known to no longer run.
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone);
    // Only names of the form "s.ini.tmp<dead pid>.<digits>" are expected to go; those of running
    // processes, of another file, or with a malformed suffix must stay.
    const struct {
        std::string Name;
        bool Removed;
    } files[] = {
        {"s.ini.tmp" + dead + ".0", true},
        {"s.ini.tmp" + dead + ".17", true},
        {"s.ini.tmp" + std::to_string(getpid()) + ".3", false},  // this process's write under way
        {"s.ini.tmp" + std::to_string(getppid()) + ".1", false}, // another writer that still runs
        {"o.ini.tmp" + dead + ".0", false},                      // another file's
        {"s.ini.tmp" + dead, false},
        {"s.ini.tmp" + dead + ".", false},
        {"s.ini.tmp" + dead + ".0.notes", false},
        {"s.ini.tmpx" + dead + ".0", false},
    };
    // Both a single write and an Update must do the cleanup.
    const std::function<void(TIniFile&)> changes[] = {
        [](TIniFile& ini) { ini.WriteString("S", "k", "v"); },
        [](TIniFile& ini) { ini.Update([](TCustomIniFile& content) { content.WriteString("S", "k", "w"); }); },
    };
    for (const auto& change : changes) {
        // All candidate files are recreated before each change, and removed after the check, so
        // each change starts from the same state.
        for (const auto& file : files)
            WriteFileBytesAtomic(Path(file.Name.c_str()), "[S]\r\nk=half\r\n");
        TIniFile ini(Path("s.ini"));
        change(ini);
        for (const auto& file : files) {
            EXPECT_EQ(std::filesystem::exists(Path(file.Name.c_str())), !file.Removed) << file.Name;
            std::filesystem::remove(Path(file.Name.c_str()));
        }
    }
}

TEST_F(IniFolder, AWriteGoesNeitherThroughALinkNorIntoAFileItDidNotMake) {
    // A link where a temporary file of a predictable name would go: the file it points at stays.
    const std::string name = Path("s.ini");
    // The link sits where a temporary file named after this process would go; the write must
    // neither follow it into the victim nor leave s.ini as a link.
    const std::string victim = Path("victim.txt");
    WriteFileBytesAtomic(victim, "keep me");
    std::filesystem::create_symlink(victim, name + ".tmp" + std::to_string(getpid()));
    TIniFile ini(name);
    ini.WriteString("S", "k", "v");
    EXPECT_EQ(ReadFileBytes(victim), "keep me");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
    EXPECT_FALSE(std::filesystem::is_symlink(name));
}

TEST_F(IniFolder, WriteFailuresAreReported) {
    const std::string inMissingFolder = Path("no/such/folder.ini");
    // The write-through class fails at the write itself with a message naming the path.
    TIniFile ini(inMissingFolder);
    try {
        ini.WriteString("S", "k", "v");
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message, "Unable to write to " + inMissingFolder);
    }
    // The in-memory class accepts the write in memory and fails only when UpdateFile writes, with
    // EStreamError.
    TMemIniFile memory(inMissingFolder);
    memory.WriteString("S", "k", "v");
    EXPECT_THROW(memory.UpdateFile(), EStreamError);

    // A folder where the file should be: reads give defaults, writes fail.
    std::filesystem::create_directories(FDir / "folder.ini");
    // With a folder where the file should be, reads fall back to defaults, the write throws, and
    // the folder is left in place.
    TIniFile shadowed(Path("folder.ini"));
    EXPECT_EQ(shadowed.ReadString("S", "k", "dflt"), "dflt");
    EXPECT_THROW(shadowed.WriteString("S", "k", "v"), EIniFileException);
    EXPECT_TRUE(DirectoryExists(Path("folder.ini")));
}

} // namespace
} // namespace rtl
