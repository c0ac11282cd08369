// The filter expressions the user has applied, kept per server module in two lists: the recently
// used ones and the favourites, each with a description and its highlight options. The lists are
// loaded from the host's options service (without host, the plug-in's own) when the module is
// created and written back when it is destroyed, in the layout the host's other servers share; an
// older plain text file is still read.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gorvik {

// Highlight option bits of an expression.
inline constexpr uint8_t kHighlightMask = 1 << 0;
inline constexpr uint8_t kHighlightZoom = 1 << 1;
inline constexpr uint8_t kHighlightSelect = 1 << 2;
inline constexpr uint8_t kHighlightAll = kHighlightMask | kHighlightZoom | kHighlightSelect;

// The most entries a list holds, the fixed one included.
inline constexpr int kMaxRecentExpressions = 100;

// The lists cannot reach their options (no module, or an options service without reader or writer).
class EExpressionListError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// One entry of a list.
class TRecentExpression : public rtl::TObject {
public:
    std::string Expression; // may hold line breaks
    std::string Description;
    uint8_t IsFixed = 0;       // 1 for the built-in "(All)" entry
    uint8_t ClearExisting = 0; // Boolean
    uint8_t HighlightFlags = 0;
};

// Every "|" doubled, then every carriage return and line feed made a "|".
std::string EncodeExpression(std::string_view expression);
// Read from the last character to the first: a "||" gives one "|", a single "|" a line break.
std::string DecodeExpression(std::string_view encoded);
// The bar form cannot tell a bar beside a line break, or two line breaks, from other texts; an
// expression it does not give back is also stored in this exact form: "\\" doubled, carriage
// return and line feed written "\r" and "\n". Decoding reads any other escaped character as itself.
std::string EncodeExpressionExactly(std::string_view expression);
std::string DecodeExpressionExactly(std::string_view encoded);
// "Select=", "Zoom=", "Clear=" and "Mask=" with "True" or "False", joined by "|".
std::string HighlightParametersText(bool clearExisting, uint8_t highlightFlags);
// The flags and the clear flag from a highlight text; an empty text gives all flags and clearing.
// The clear flag is read from "ClearExisting" and, when that is missing, from "Clear".
void ParseHighlightParameters(std::string_view text, bool& clearExisting, uint8_t& highlightFlags);

class TRecentExpressionList;
using TRecentExpressionListener = std::function<void(TRecentExpressionList* list)>;

// The recently used expressions: a case-sensitive string list of the expression texts, each with
// its owned TRecentExpression. Entry 0 is the fixed "(All)" entry, which is never stored. A list is
// saved when FreeExpressionList frees it; destroying it otherwise does not save it, so that a
// failing options service can be reported instead of raising out of a destructor.
class TRecentExpressionList : public rtl::TStringList {
    struct TCreateKey {
        explicit TCreateKey() = default;
    };

public:
    // Makes a list of that kind and loads it: from the module's options when its server has some
    // (or its user file exists), else the kind's defaults. The options are the host's, or without
    // host the process's own options service. Raises when there is no server module
    // (EExpressionListError), and on errors of the options service (rtl::EOleSysError).
    template <class TList = TRecentExpressionList>
    static std::unique_ptr<TList> Create() {
        auto list = std::make_unique<TList>(TCreateKey{});
        list->Open();
        return list;
    }

    explicit TRecentExpressionList(TCreateKey);
    ~TRecentExpressionList() override;

    std::string ServerName;
    std::vector<TRecentExpressionListener> Listeners;

    // "Recent" or "Favorite".
    virtual std::string GetKindName() const;
    // The recent list reads the example file when it exists.
    virtual void LoadDefaults();
    // The recent list's fixed "(All)" entry.
    virtual void AddInitialEntries();
    // The index of the first entry that is stored: 1 for the recent list, 0 for favourites.
    virtual int32_t GetFirstStoredIndex() const;

    // Appends the expression (nothing for an empty one). A list that then holds more than
    // kMaxRecentExpressions entries drops its oldest stored entry, so the new one stays.
    void Add(const std::string& expression, const std::string& description, bool clearExisting,
             uint8_t highlightFlags);
    // The entry at the index, nullptr outside the list.
    TRecentExpression* ItemAt(int index) const;

    // Loads from the options the host reads for the file: the new layout when the section says
    // "NewFileFormat" is "True", else the file as an older text file.
    void LoadFrom(const std::string& fileName);
    void LoadNewFormat(IOptionsReader* reader);
    // Each block of non-empty lines is one expression; the last block counts too.
    void LoadLegacyFile(const std::string& fileName);
    // Replaces the section in the host's options with the stored entries.
    void Save();
    void NotifyListeners();

    // Moves the entry with its item, then tells the listeners.
    void Move(int curIndex, int newIndex) override;

    // "<Kind> <server> Filter Expressions".
    std::string SectionName() const;
    // The user's file: the user settings folder, the server name, the kind and "Filters.Txt".
    std::string UserFileName() const;
    // The installation's "System/Example", the server name and "Filters.Txt".
    std::string ExampleFileName() const;

private:
    // Entries come with their expression (the Add above); the string list's own Add, which would
    // make an entry without one, is not for callers of this list.
    using rtl::TStringList::Add;

    void Open();
    rtl::ComPtr<IOptionsManager> OptionsManager() const;
};

// The favourite expressions: no fixed entry, every entry stored, no defaults.
class TFavoriteExpressionList : public TRecentExpressionList {
public:
    using TRecentExpressionList::TRecentExpressionList;

    static std::unique_ptr<TFavoriteExpressionList> Create() {
        return TRecentExpressionList::Create<TFavoriteExpressionList>();
    }

    std::string GetKindName() const override;
    void LoadDefaults() override;
    void AddInitialEntries() override;
    int32_t GetFirstStoredIndex() const override;
};

// The module's two lists; empty while no module exists.
std::unique_ptr<TRecentExpressionList>& RecentExpressions();
std::unique_ptr<TFavoriteExpressionList>& FavoriteExpressions();

// Saves the list and frees it. The holder is empty afterwards also when saving raised, and the
// error passes on.
void FreeExpressionList(std::unique_ptr<TRecentExpressionList>& list);
void FreeExpressionList(std::unique_ptr<TFavoriteExpressionList>& list);

// The module hooks: the first creates the recent and then the favourite list, the second saves
// and frees them in the same order. Any error while saving a list stays in the hook, so that the
// module's release by the host goes on and the other list is still saved.
void CreateExpressionLists();
void DestroyExpressionLists();

// Unit start: installs the two hooks as the first module create and destroy hooks.
void InitializeRecentExpressionsUnit();

} // namespace gorvik
