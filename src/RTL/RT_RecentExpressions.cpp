/*
 * Keeps the per-server lists of filter expressions and moves them between memory and the options
 * service. Open adds the fixed entry, takes the server name from the module, then loads the user's
 * file through the options service or, when it has none, the kind's defaults. LoadFrom picks the
 * numbered-key layout or the older blank-line text file. Save erases the section and writes each
 * stored entry under keys numbered by list index plus one: the bar form always, and the exact
 * escaped form only when the bar form would not read back the same. The module hooks create both
 * lists and, on destroy, save and free them.
 */
#include "RTL/RT_RecentExpressions.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_OptionsManager.h"
#include "RTL/RT_Parameters.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_ServerImplementation.h"
#include "RTL/RT_TextHelpers.h"
#include "rtl/SysUtils.h"

#include <exception>

namespace gorvik {

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// A missing key gives the empty default, but a failing result from the reader is raised by
// CheckResult instead of being returned, so a broken reader stops the load.
std::string ReadText(IOptionsReader* reader, const std::string& section, const std::string& key) {
    std::u16string value;
    rtl::CheckResult(reader->ReadString(Utf8ToUtf16(section), Utf8ToUtf16(key), u"", value));
    return Utf16ToUtf8(value);
}

void WriteText(IOptionsWriter* writer, const std::string& section, const std::string& key,
               const std::string& value) {
    rtl::CheckResult(writer->WriteString(Utf8ToUtf16(section), Utf8ToUtf16(key), Utf8ToUtf16(value)));
}

// The comparison ignores ASCII case, so "true" also counts; any other text, the empty one
// included, is false.
bool IsTrueText(const std::string& text) { return SameTextAscii(text, "True"); }

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

} // namespace

// ---- Encodings -------------------------------------------------------------------------------------

std::string EncodeExpression(std::string_view expression) {
    // Bars are doubled before line breaks become bars, so a bar made from a line break stays
    // single. Example: "a|b" CR LF "c" becomes "a||b" CR LF "c" and then "a||b|c". Only the CR LF
    // pair is replaced; a lone CR or LF stays as it is.
    const std::string doubled = rtl::StringReplace(expression, "|", "||", rtl::TReplaceFlag::ReplaceAll);
    return rtl::StringReplace(doubled, "\r\n", "|", rtl::TReplaceFlag::ReplaceAll);
}

std::string DecodeExpression(std::string_view encoded) {
    std::string text(encoded);
    // Going backwards pairs each bar with the one before it. Example "a||b|c": the bar before "c"
    // has "b" before it and becomes CR LF; the next bar has a bar before it, so it is erased and
    // the index skips the one left, giving "a|b" CR LF "c".
    for (size_t i = text.size(); i > 0;) {
        --i;
        if (text[i] != '|')
            continue;
        if (i > 0 && text[i - 1] == '|') {
            text.erase(i, 1);
            --i; // the bar before stays as a plain bar
        } else {
            text.replace(i, 1, "\r\n");
        }
    }
    return text;
}

std::string EncodeExpressionExactly(std::string_view expression) {
    std::string out;
    // Afterwards the text holds no CR or LF, so any expression fits one value; an example is "x\y"
    // CR LF, which becomes the plain characters "x\\y\r\n".
    for (const char c : expression) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string DecodeExpressionExactly(std::string_view encoded) {
    std::string out;
    for (size_t i = 0; i < encoded.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (encoded[i] != '\\' || i + 1 == encoded.size()) {
            out += encoded[i];
            continue;
        }
        const char next = encoded[++i];
        // Only "r" and "n" are translated, so "\\" gives one backslash and "\q" gives "q".
        out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return out;
}

std::string HighlightParametersText(bool clearExisting, uint8_t highlightFlags) {
    // Each flag is tested by its bit. Example: flags 3 (mask and zoom) with clearing give
    // "Select=False|Zoom=True|Clear=True|Mask=True". The parser below looks each key up by name.
    return std::string("Select=") + TrueFalse(highlightFlags & kHighlightSelect) + "|Zoom=" +
           TrueFalse(highlightFlags & kHighlightZoom) + "|Clear=" + TrueFalse(clearExisting) + "|Mask=" +
           TrueFalse(highlightFlags & kHighlightMask);
}

void ParseHighlightParameters(std::string_view text, bool& clearExisting, uint8_t& highlightFlags) {
    // This covers entries saved without a highlight text: they get full highlighting with
    // clearing.
    if (text.empty()) {
        clearExisting = true;
        highlightFlags = kHighlightAll;
        return;
    }
    // Otherwise each flag starts off and is set only when its key is present with "True"; a
    // missing key leaves it off.
    highlightFlags = 0;
    std::string value;
    if (FindParameterValueStr(text, "Zoom", value) && IsTrueText(value))
        highlightFlags |= kHighlightZoom;
    if (FindParameterValueStr(text, "Select", value) && IsTrueText(value))
        highlightFlags |= kHighlightSelect;
    if (FindParameterValueStr(text, "Mask", value) && IsTrueText(value))
        highlightFlags |= kHighlightMask;
    // The flag is written as "Clear"; texts of other servers may name it "ClearExisting".
    clearExisting = false;
    if (FindParameterValueStr(text, "ClearExisting", value) || FindParameterValueStr(text, "Clear", value))
        clearExisting = IsTrueText(value);
}

// ---- TRecentExpressionList -------------------------------------------------------------------------

TRecentExpressionList::TRecentExpressionList(TCreateKey) : rtl::TStringList(rtl::TObjectOwnership::Owned) {
    // The list owns each entry's TRecentExpression and frees it with the entry; expressions are
    // compared case-sensitively.
    SetCaseSensitive(true);
}

TRecentExpressionList::~TRecentExpressionList() = default;

std::string TRecentExpressionList::GetKindName() const { return "Recent"; }

void TRecentExpressionList::LoadDefaults() {
    // Without an example file the recent list keeps only its fixed entry.
    const std::string example = ExampleFileName();
    if (rtl::FileExists(example))
        LoadFrom(example);
}

void TRecentExpressionList::AddInitialEntries() {
    // The fixed entry has an empty text and no expression. Open adds it before loading, so it sits
    // at index 0, which GetFirstStoredIndex of 1 keeps out of saving and trimming.
    auto fixed = std::make_unique<TRecentExpression>();
    fixed->Description = "(All)";
    fixed->IsFixed = 1;
    AddObject("", std::move(fixed));
}

int32_t TRecentExpressionList::GetFirstStoredIndex() const { return 1; }

// The order matters: the fixed entry comes first, and ServerName must be set before UserFileName,
// SectionName and LoadFrom use it.
void TRecentExpressionList::Open() {
    AddInitialEntries();
    rtl::ComPtr<IServerModule> module = GetServerModule();
    if (!module)
        throw EExpressionListError("The filter expression lists need the server module");
    std::u16string name;
    rtl::CheckResult(module->GetModuleName(name));
    ServerName = Utf16ToUtf8(name);

    rtl::ComPtr<IOptionsManager> manager = OptionsManager();
    rtl::BOOL32 exist = rtl::kFalse32;
    const std::string userFile = UserFileName();
    rtl::CheckResult(manager->OptionsExist(Utf8ToUtf16(ServerName), Utf8ToUtf16(userFile), exist));
    if (exist)
        LoadFrom(userFile);
    else
        LoadDefaults();
}

// The manager is fetched anew on each call. A host that answers without error but gives no manager
// raises EExpressionListError, and a failing result raises through CheckResult.
rtl::ComPtr<IOptionsManager> TRecentExpressionList::OptionsManager() const {
    rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return GetOptionsManagerWithoutHost(); // a module running without host keeps them itself
    rtl::ComPtr<IOptionsManager> manager;
    rtl::CheckResult(client->GetOptionsManager(manager.put()));
    if (!manager)
        throw EExpressionListError("The host offers no options service for the filter expression lists");
    return manager;
}

void TRecentExpressionList::Add(const std::string& expression, const std::string& description,
                                bool clearExisting, uint8_t highlightFlags) {
    // Empty expressions add nothing; nothing is trimmed.
    if (expression.empty())
        return;
    auto item = std::make_unique<TRecentExpression>();
    item->Expression = expression;
    item->Description = description;
    item->ClearExisting = clearExisting ? 1 : 0;
    item->HighlightFlags = highlightFlags;
    // Entries are appended, so the list runs from oldest to newest. Example: with "(All)" and 99
    // stored entries, a new one makes 101 entries, and index 1, the oldest stored, is deleted.
    AddObject(expression, std::move(item));
    // A full list gives up its oldest stored entry, never the fixed one nor the newcomer.
    if (GetCount() > kMaxRecentExpressions)
        Delete(GetFirstStoredIndex());
}

TRecentExpression* TRecentExpressionList::ItemAt(int index) const {
    // An index outside the list gives nullptr instead of raising.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return static_cast<TRecentExpression*>(GetObject(index));
}

std::string TRecentExpressionList::SectionName() const {
    // Both kinds of one server write through the same writer, and this name keeps their sections
    // apart.
    return GetKindName() + " " + ServerName + " Filter Expressions";
}

std::string TRecentExpressionList::UserFileName() const {
    return rtl::IncludeTrailingPathDelimiter(GetUserAppDataFolder()) + ServerName + GetKindName() + "Filters.Txt";
}

std::string TRecentExpressionList::ExampleFileName() const {
    return GetInstallFolder() + "System" + rtl::PathDelim + "Example" + ServerName + "Filters.Txt";
}

void TRecentExpressionList::LoadFrom(const std::string& fileName) {
    rtl::ComPtr<IOptionsReader> reader;
    // A failing call raises, and a reader that comes back empty raises EExpressionListError.
    rtl::CheckResult(OptionsManager()->GetReader(Utf8ToUtf16(ServerName), Utf8ToUtf16(fileName), reader.put()));
    if (!reader)
        throw EExpressionListError("The host's options service gave no reader for \"" + fileName + "\"");
    // A section without "NewFileFormat" set to "True" means the file is read straight from disk as
    // plain text, not through the reader.
    if (IsTrueText(ReadText(reader.get(), SectionName(), "NewFileFormat")))
        LoadNewFormat(reader.get());
    else
        LoadLegacyFile(fileName);
}

void TRecentExpressionList::LoadNewFormat(IOptionsReader* reader) {
    const std::string section = SectionName();
    const std::string kind = GetKindName();
    int32_t count = 0;
    // The count is the list's size at save time, with the fixed entry included, and keys are
    // numbered by list index plus one. A saved recent list of "(All)" and two entries has count 3
    // and keys 2 and 3, so key 1 reads empty and is skipped below.
    rtl::CheckResult(reader->ReadInteger(Utf8ToUtf16(section), Utf8ToUtf16(kind + "ExpressionCount"), 0, count));
    for (int32_t n = 1; n <= count; ++n) {
        const std::string number = rtl::IntToStr(n);
        // The exact form is there only for an expression the bar form cannot give back.
        const std::string exact = ReadText(reader, section, kind + "ExpressionText" + number);
        const std::string expression = !exact.empty()
                                           ? DecodeExpressionExactly(exact)
                                           : DecodeExpression(ReadText(reader, section, kind + "Expression" + number));
        const std::string description = ReadText(reader, section, kind + "Description" + number);
        const std::string highlight = ReadText(reader, section, kind + "HighlightParams" + number);
        // Skipping empties covers the unused key 1 of recent lists.
        if (expression.empty())
            continue;
        bool clearExisting = false;
        uint8_t flags = 0;
        // A missing highlight key reads as empty text, which gives all flags and clearing.
        ParseHighlightParameters(highlight, clearExisting, flags);
        // Going through Add applies the size limit while loading too.
        Add(expression, description, clearExisting, flags);
    }
}

void TRecentExpressionList::LoadLegacyFile(const std::string& fileName) {
    // A missing file leaves the list as it was.
    if (!rtl::FileExists(fileName))
        return;
    rtl::TStringList lines;
    lines.LoadFromFile(fileName);
    std::string expression;
    // The lambda adds the gathered block with clearing and all highlight flags, then starts a new
    // block. On an empty block, as with several blank lines in a row, it adds nothing.
    auto finish = [&] {
        if (!expression.empty())
            Add(expression, "", true, kHighlightAll);
        expression.clear();
    };
    for (int i = 0; i < lines.GetCount(); ++i) {
        const std::string line = lines.Get(i);
        if (line.empty()) {
            finish();
            continue;
        }
        // The lines of one block are joined by CR LF. Example: lines "a", "b", "", "c" give "a" CR
        // LF "b" and then "c".
        expression += expression.empty() ? line : "\r\n" + line;
    }
    finish(); // a last expression without an empty line after it counts too
}

void TRecentExpressionList::Save() {
    rtl::ComPtr<IOptionsWriter> writer;
    // The writer is asked for by server name only. A failing result raises, and so does an empty
    // writer.
    rtl::CheckResult(OptionsManager()->GetWriter(Utf8ToUtf16(ServerName), writer.put()));
    if (!writer)
        throw EExpressionListError("The host's options service gave no writer for " + ServerName);
    const std::string section = SectionName();
    const std::string kind = GetKindName();
    // Erasing first removes keys left by an earlier, longer save. Without it, a stale
    // "ExpressionText" key for a number would win over the new bar form when loading.
    rtl::CheckResult(writer->EraseSection(Utf8ToUtf16(section)));
    WriteText(writer.get(), section, "NewFileFormat", "True");
    // For the recent list the count includes the fixed entry, to match the numbering below.
    WriteText(writer.get(), section, kind + "ExpressionCount", rtl::IntToStr(GetCount()));
    for (int i = GetFirstStoredIndex(); i < GetCount(); ++i) {
        const TRecentExpression* item = ItemAt(i);
        // The number is index plus one, so the recent list's first stored entry is written as 2.
        const std::string number = rtl::IntToStr(i + 1);
        const std::string encoded = EncodeExpression(item->Expression);
        WriteText(writer.get(), section, kind + "Expression" + number, encoded);
        // Example: a bar followed by a line break encodes as "|||", which decodes to a line break
        // followed by a bar. Such an expression therefore also gets its exact form, which the
        // loader prefers.
        if (DecodeExpression(encoded) != item->Expression)
            WriteText(writer.get(), section, kind + "ExpressionText" + number, EncodeExpressionExactly(item->Expression));
        WriteText(writer.get(), section, kind + "Description" + number, item->Description);
        WriteText(writer.get(), section, kind + "HighlightParams" + number,
                  HighlightParametersText(item->ClearExisting != 0, item->HighlightFlags));
    }
}

void TRecentExpressionList::NotifyListeners() {
    // Empty listener slots are skipped. Here only Move calls this; Add does not.
    for (const TRecentExpressionListener& listener : Listeners)
        if (listener)
            listener(this);
}

void TRecentExpressionList::Move(int curIndex, int newIndex) {
    // The base class moves the string together with its object, so the entry's item follows it.
    rtl::TStringList::Move(curIndex, newIndex);
    NotifyListeners();
}

// ---- TFavoriteExpressionList -----------------------------------------------------------------------

std::string TFavoriteExpressionList::GetKindName() const { return "Favorite"; }

// Favourites without a user file start empty.
void TFavoriteExpressionList::LoadDefaults() {}

void TFavoriteExpressionList::AddInitialEntries() {}

// Every favourite is stored and, when the limit is passed, the oldest at index 0 is the one
// deleted.
int32_t TFavoriteExpressionList::GetFirstStoredIndex() const { return 0; }

// ---- Holders and module hooks ----------------------------------------------------------------------

std::unique_ptr<TRecentExpressionList>& RecentExpressions() {
    // There is one holder per process, built on the first call.
    static std::unique_ptr<TRecentExpressionList> list;
    return list;
}

std::unique_ptr<TFavoriteExpressionList>& FavoriteExpressions() {
    static std::unique_ptr<TFavoriteExpressionList> list;
    return list;
}

namespace {

template <class TList>
void SaveAndFree(std::unique_ptr<TList>& list) {
    if (!list)
        return;
    // Moving the list out first empties the holder before Save can raise; doomed frees the list
    // whether Save returns or raises.
    std::unique_ptr<TList> doomed = std::move(list);
    doomed->Save();
}

} // namespace

void FreeExpressionList(std::unique_ptr<TRecentExpressionList>& list) { SaveAndFree(list); }

void FreeExpressionList(std::unique_ptr<TFavoriteExpressionList>& list) { SaveAndFree(list); }

void CreateExpressionLists() {
    // The recent list is made first; if making the favourites raises, the recent list stays in its
    // holder.
    RecentExpressions() = TRecentExpressionList::Create<TRecentExpressionList>();
    FavoriteExpressions() = TFavoriteExpressionList::Create();
}

void DestroyExpressionLists() {
    // The host is releasing the module: a list that cannot be saved is lost, but the release must
    // go on (nothing may leave the module's destructor), and the other list still gets its chance.
    auto freeDroppingOptionsErrors = [](auto& list) {
        try {
            FreeExpressionList(list);
        } catch (const std::exception&) {
            // The list is freed already; a release by the host has no way to report the loss.
        }
    };
    // The lists are saved in the order they were created; a failure with the first does not keep
    // the second from being saved.
    freeDroppingOptionsErrors(RecentExpressions());
    freeDroppingOptionsErrors(FavoriteExpressions());
}

void InitializeRecentExpressionsUnit() {
    // Installs into slot 0 of each hook table, replacing whatever was there.
    ModuleCreateHooks[0] = CreateExpressionLists;
    ModuleDestroyHooks[0] = DestroyExpressionLists;
}

} // namespace gorvik
