// Settings files: the typed reading and writing common to every settings storage, the text model
// of a settings file, and the write-through and in-memory files built on it.
#include "rtl/IniFiles.h"

#include "rtl/KeptAnswers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <unordered_map>
#include <vector>

namespace rtl {

// ---- TCustomIniFile --------------------------------------------------------------------------

int32_t TCustomIniFile::ReadInteger(std::string_view section, std::string_view ident,
                                    int32_t defaultValue) const {
    return StrToIntDef(ReadString(section, ident, ""), defaultValue);
}

void TCustomIniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(std::string_view section, std::string_view ident,
                                 double defaultValue) const {
    const std::string text = ReadString(section, ident, "");
    double value = 0;
    if (text.empty() || !TryStrToFloat(text, value))
        return defaultValue;
    return value;
}

void TCustomIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
    WriteString(section, ident, FloatToStr(value));
}

bool TCustomIniFile::SectionExists(std::string_view section) const {
    TStringList keys;
    ReadSection(section, keys);
    return keys.GetCount() > 0;
}

bool TCustomIniFile::ValueExists(std::string_view section, std::string_view ident) const {
    TStringList keys;
    ReadSection(section, keys);
    return keys.IndexOf(ident) >= 0;
}

// ---- The text of a settings file ---------------------------------------------------------------

namespace detail {

// The lines of a settings file as read, grouped under their section headers, so that comments,
// blank lines and lines of no meaning survive every change. The file keeps no blanks or control
// characters around a section or key name, so every name given is looked up and stored without
// them: a name written reads back, and writing it again changes the same line.
class TIniDocument {
public:
    void Parse(std::string_view text);
    std::string Serialise() const;

    bool FindValue(std::string_view section, std::string_view ident, std::string& value) const;
    // Key names (first occurrence of each) of every section of that name, with their values.
    void Entries(std::string_view section, std::vector<std::pair<std::string, std::string>>& entries) const;
    void SectionNames(TStrings& strings) const;

    // Each gives whether the text changed.
    bool SetValue(std::string_view section, std::string_view ident, std::string_view value);
    bool EraseSection(std::string_view section);
    bool DeleteKey(std::string_view section, std::string_view ident);

private:
    struct TSection {
        std::string Name;
        std::vector<std::string> Lines;
        bool Erased = false; // left in place so that the index stays valid; never written
    };

    // A key=value line: trimmed key (not empty) and value; comments and other lines give false.
    static bool SplitEntry(std::string_view line, std::string& key, std::string& value);
    static bool IsHeader(std::string_view line, std::string& name);

    // The sections of that (trimmed) name, in file order: found through the index, so that a
    // file of many sections is read and changed in time linear in its size.
    const std::vector<size_t>* Find(std::string_view section) const;
    void Append(TSection section);

    std::vector<std::string> FPreamble; // lines before the first section
    std::vector<TSection> FSections;
    // Upper-case name -> positions in FSections of the sections not erased.
    std::unordered_map<std::string, std::vector<size_t>> FIndex;
};

const std::vector<size_t>* TIniDocument::Find(std::string_view section) const {
    const auto found = FIndex.find(UpperCase(section));
    return found == FIndex.end() || found->second.empty() ? nullptr : &found->second;
}

void TIniDocument::Append(TSection section) {
    FIndex[UpperCase(section.Name)].push_back(FSections.size());
    FSections.push_back(std::move(section));
}

bool TIniDocument::SplitEntry(std::string_view line, std::string& key, std::string& value) {
    const std::string text = Trim(line);
    if (text.empty() || text[0] == ';')
        return false;
    const size_t separator = text.find('=');
    if (separator == std::string::npos)
        return false;
    key = Trim(std::string_view(text).substr(0, separator));
    if (key.empty())
        return false;
    value = Trim(std::string_view(text).substr(separator + 1));
    return true;
}

bool TIniDocument::IsHeader(std::string_view line, std::string& name) {
    const std::string text = Trim(line);
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return false;
    name = Trim(std::string_view(text).substr(1, text.size() - 2));
    return true;
}

void TIniDocument::Parse(std::string_view text) {
    TStringList lines;
    lines.SetText(text);
    FPreamble.clear();
    FSections.clear();
    FIndex.clear();
    std::string name;
    for (int i = 0; i < lines.GetCount(); ++i) {
        std::string line = lines.Get(i);
        if (IsHeader(line, name))
            Append(TSection{name, {}});
        else if (FSections.empty())
            FPreamble.push_back(std::move(line));
        else
            FSections.back().Lines.push_back(std::move(line));
    }
}

std::string TIniDocument::Serialise() const {
    std::string text;
    for (const std::string& line : FPreamble)
        text += line + "\r\n";
    for (const TSection& section : FSections) {
        if (section.Erased)
            continue;
        text += "[" + section.Name + "]\r\n";
        for (const std::string& line : section.Lines)
            text += line + "\r\n";
    }
    return text;
}

bool TIniDocument::FindValue(std::string_view sectionName, std::string_view identName, std::string& value) const {
    const std::vector<size_t>* sections = Find(Trim(sectionName));
    if (!sections)
        return false;
    const std::string ident = Trim(identName);
    std::string key;
    for (const size_t at : *sections)
        for (const std::string& line : FSections[at].Lines)
            if (SplitEntry(line, key, value) && SameText(key, ident))
                return true;
    return false;
}

void TIniDocument::Entries(std::string_view sectionName,
                           std::vector<std::pair<std::string, std::string>>& entries) const {
    entries.clear();
    const std::vector<size_t>* sections = Find(Trim(sectionName));
    if (!sections)
        return;
    std::string key, value;
    for (const size_t at : *sections) {
        for (const std::string& line : FSections[at].Lines) {
            if (!SplitEntry(line, key, value))
                continue;
            const bool seen = std::any_of(entries.begin(), entries.end(),
                                          [&](const auto& entry) { return SameText(entry.first, key); });
            if (!seen)
                entries.emplace_back(key, value);
        }
    }
}

void TIniDocument::SectionNames(TStrings& strings) const {
    for (size_t at = 0; at < FSections.size(); ++at) {
        const TSection& s = FSections[at];
        // Each name once, where it first stands.
        if (!s.Erased && Find(s.Name)->front() == at)
            strings.Add(s.Name);
    }
}

bool TIniDocument::SetValue(std::string_view sectionName, std::string_view identName, std::string_view value) {
    const std::string section = Trim(sectionName), ident = Trim(identName);
    const std::string entry = ident + "=" + std::string(value);
    std::string key, old;
    TSection* home = nullptr;
    const std::vector<size_t> none;
    const std::vector<size_t>* sections = Find(section);
    for (const size_t at : sections ? *sections : none) {
        TSection& s = FSections[at];
        if (!home)
            home = &s;
        for (std::string& line : s.Lines) {
            if (!SplitEntry(line, key, old) || !SameText(key, ident))
                continue;
            if (line == entry)
                return false;
            line = entry;
            return true;
        }
    }
    if (home) {
        // After the section's last key, ahead of the blank lines and comments that lead on to
        // the next section.
        size_t at = 0;
        for (size_t i = 0; i < home->Lines.size(); ++i)
            if (SplitEntry(home->Lines[i], key, old))
                at = i + 1;
        home->Lines.insert(home->Lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
        return true;
    }
    TSection* lastSection = nullptr;
    for (auto s = FSections.rbegin(); s != FSections.rend() && !lastSection; ++s)
        if (!s->Erased)
            lastSection = &*s;
    std::vector<std::string>& last = lastSection ? lastSection->Lines : FPreamble;
    const bool separate = lastSection || !FPreamble.empty();
    if (separate && (last.empty() || !Trim(last.back()).empty()))
        last.emplace_back();
    Append(TSection{section, {entry}});
    return true;
}

bool TIniDocument::EraseSection(std::string_view sectionName) {
    const auto found = FIndex.find(UpperCase(Trim(sectionName)));
    if (found == FIndex.end() || found->second.empty())
        return false;
    for (const size_t at : found->second) {
        FSections[at].Erased = true;
        FSections[at].Lines.clear();
    }
    found->second.clear();
    return true;
}

bool TIniDocument::DeleteKey(std::string_view sectionName, std::string_view identName) {
    const std::vector<size_t>* sections = Find(Trim(sectionName));
    if (!sections)
        return false;
    const std::string ident = Trim(identName);
    bool changed = false;
    std::string key, value;
    for (const size_t at : *sections) {
        TSection& s = FSections[at];
        const auto erased = std::erase_if(s.Lines, [&](const std::string& line) {
            return SplitEntry(line, key, value) && SameText(key, ident);
        });
        changed = changed || erased > 0;
    }
    return changed;
}

} // namespace detail

namespace {

using TEntries = std::vector<std::pair<std::string, std::string>>;

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

void CheckIniStorable(const std::string& fileName, std::string_view section, std::string_view ident,
                      std::string_view value) {
    if (HasLineBreak(section) || HasLineBreak(ident) || HasLineBreak(value))
        throw EIniFileException("A line break cannot be stored in " + fileName + " (section \"" +
                                std::string(section) + "\", key \"" + std::string(ident) + "\")");
    const std::string key = Trim(ident);
    if (key.empty() || key[0] == ';' || key[0] == '[' || key.find('=') != std::string::npos)
        throw EIniFileException("The key \"" + std::string(ident) + "\" cannot be stored in " + fileName);
}

namespace {

// Replaces the content of strings with what fill adds, as one update of the list.
template <class Fill> void Refill(TStrings& strings, Fill fill) {
    struct TUpdate {
        TStrings& Strings;
        explicit TUpdate(TStrings& strings) : Strings(strings) { Strings.BeginUpdate(); }
        ~TUpdate() { Strings.EndUpdate(); }
    } update(strings);
    strings.Clear();
    fill();
}

void FillKeys(const TEntries& entries, TStrings& strings) {
    Refill(strings, [&] {
        for (const auto& entry : entries)
            strings.Add(entry.first);
    });
}

void FillValues(const TEntries& entries, TStrings& strings) {
    Refill(strings, [&] {
        for (const auto& entry : entries)
            strings.Add(entry.first + "=" + entry.second);
    });
}

void FillSections(const detail::TIniDocument& document, TStrings& strings) {
    Refill(strings, [&] { document.SectionNames(strings); });
}

// The lock that serialises the changes of every process and thread to one settings file: held
// from reading the file to renaming its new text into place, so that no change is lost. A lock
// file that cannot be made (a folder nobody may write) leaves the change unserialised; its
// write then fails on its own. Taking it clears away the temporary files of writers killed
// before their rename, which nothing else would ever remove.
class TIniFileLock {
public:
    explicit TIniFileLock(const std::string& fileName)
        : FFd(open((fileName + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666)) {
        ForgetKeptAnswers(); // the lock file may be new
        if (FFd < 0)
            return;
        while (flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
        }
        RemoveAtomicWriteLeftovers(fileName);
    }
    ~TIniFileLock() {
        if (FFd >= 0)
            close(FFd); // closing lets go of the lock
    }
    TIniFileLock(const TIniFileLock&) = delete;
    TIniFileLock& operator=(const TIniFileLock&) = delete;

private:
    int FFd;
};

} // namespace

// ---- TIniFile --------------------------------------------------------------------------------

TIniFile::TIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) {}

detail::TIniDocument TIniFile::LoadForReading() const {
    detail::TIniDocument document;
    try {
        if (FileExists(GetFileName()))
            document.Parse(ReadFileBytes(GetFileName()));
    } catch (const EStreamError&) {
        // An unreadable file reads as an empty one.
    }
    return document;
}

detail::TIniDocument TIniFile::LoadForChange() const {
    detail::TIniDocument document;
    try {
        if (FileExists(GetFileName()))
            document.Parse(ReadFileBytes(GetFileName()));
    } catch (const EStreamError&) {
        // Writing over a file that cannot be read would lose its content.
        throw EIniFileException("Unable to write to " + GetFileName());
    }
    return document;
}

void TIniFile::Store(const detail::TIniDocument& document) {
    try {
        WriteFileBytesAtomic(GetFileName(), document.Serialise());
    } catch (const Exception&) {
        throw EIniFileException("Unable to write to " + GetFileName());
    }
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view defaultValue) const {
    std::string value;
    if (LoadForReading().FindValue(section, ident, value))
        return value;
    return std::string(defaultValue);
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
    CheckIniStorable(GetFileName(), section, ident, value);
    const TIniFileLock lock(GetFileName());
    detail::TIniDocument document = LoadForChange();
    if (document.SetValue(section, ident, value))
        Store(document);
}

void TIniFile::ReadSection(std::string_view section, TStrings& strings) const {
    TEntries entries;
    LoadForReading().Entries(section, entries);
    FillKeys(entries, strings);
}

void TIniFile::ReadSections(TStrings& strings) const {
    FillSections(LoadForReading(), strings);
}

void TIniFile::ReadSectionValues(std::string_view section, TStrings& strings) const {
    TEntries entries;
    LoadForReading().Entries(section, entries);
    FillValues(entries, strings);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
    std::string value;
    return LoadForReading().FindValue(section, ident, value);
}

void TIniFile::EraseSection(std::string_view section) {
    const TIniFileLock lock(GetFileName());
    detail::TIniDocument document = LoadForChange();
    if (document.EraseSection(section))
        Store(document);
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
    const TIniFileLock lock(GetFileName());
    detail::TIniDocument document = LoadForChange();
    if (document.DeleteKey(section, ident))
        Store(document);
}

void TIniFile::UpdateFile() {}

void TIniFile::Update(const std::function<void(TCustomIniFile&)>& change) {
    const TIniFileLock lock(GetFileName());
    std::optional<TMemIniFile> content;
    try {
        content.emplace(GetFileName());
    } catch (const EStreamError&) {
        // Writing over a file that cannot be read would lose its content.
        throw EIniFileException("Unable to write to " + GetFileName());
    }
    change(*content);
    try {
        content->UpdateFile();
    } catch (const EIniFileException&) {
        throw;
    } catch (const Exception&) {
        throw EIniFileException("Unable to write to " + GetFileName());
    }
}

// ---- TMemIniFile -----------------------------------------------------------------------------

TMemIniFile::TMemIniFile(std::string fileName)
    : TCustomIniFile(std::move(fileName)), FDocument(std::make_unique<detail::TIniDocument>()) {
    if (FileExists(GetFileName()))
        FDocument->Parse(ReadFileBytes(GetFileName()));
}

TMemIniFile::~TMemIniFile() = default;

std::string TMemIniFile::ReadString(std::string_view section, std::string_view ident,
                                    std::string_view defaultValue) const {
    std::string value;
    if (FDocument->FindValue(section, ident, value))
        return value;
    return std::string(defaultValue);
}

void TMemIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
    CheckIniStorable(GetFileName(), section, ident, value);
    FDocument->SetValue(section, ident, value);
}

void TMemIniFile::ReadSection(std::string_view section, TStrings& strings) const {
    TEntries entries;
    FDocument->Entries(section, entries);
    FillKeys(entries, strings);
}

void TMemIniFile::ReadSections(TStrings& strings) const {
    FillSections(*FDocument, strings);
}

void TMemIniFile::ReadSectionValues(std::string_view section, TStrings& strings) const {
    TEntries entries;
    FDocument->Entries(section, entries);
    FillValues(entries, strings);
}

bool TMemIniFile::ValueExists(std::string_view section, std::string_view ident) const {
    std::string value;
    return FDocument->FindValue(section, ident, value);
}

void TMemIniFile::EraseSection(std::string_view section) {
    FDocument->EraseSection(section);
}

void TMemIniFile::DeleteKey(std::string_view section, std::string_view ident) {
    FDocument->DeleteKey(section, ident);
}

void TMemIniFile::UpdateFile() {
    WriteFileBytesAtomic(GetFileName(), FDocument->Serialise());
}

} // namespace rtl
