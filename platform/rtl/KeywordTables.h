// Keyword tables: the values of an enumeration beside the keywords that name them in texts, each
// table declared once, with one lookup from a keyword to its value and back that every table shares.
// Keywords compare as SameText does (ASCII letters ignoring case); the first equal entry wins, so a
// second keyword of a value (an older name) follows the first.
//
// An enumeration whose keywords are its enumerators' names is declared with its table from one
// list, so that no keyword is written twice:
//
//   #define PORT_SCOPES(X, P) X(P, None, 0) X(P, All, 1) X(P, Live, 2)
//   RTL_KEYWORD_ENUM(TPortScope, int32_t, eScope_, kPortScopeNames, PORT_SCOPES);
//
// declares `enum TPortScope : int32_t { eScope_None = 0, eScope_All = 1, eScope_Live = 2 }` and the
// table `kPortScopeNames` of "None", "All" and "Live". Keywords that are no names (they hold blanks
// or slashes) are given as pairs to MakeKeywordTable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace rtl {

// One keyword: the value it stands for and its text.
struct TKeyword {
    int32_t Value = 0;
    std::string_view Text;
};

// The value of the first keyword equal to the text; `missing` when none is.
int32_t KeywordValue(std::span<const TKeyword> keywords, std::string_view text, int32_t missing);
// The text of the first keyword of the value; empty when no keyword has it.
std::string_view KeywordText(std::span<const TKeyword> keywords, int32_t value);

// The keywords of the values of E (an enumeration or an integer type), in the order they are tried.
template <typename E, size_t N>
class TKeywordTable {
public:
    constexpr explicit TKeywordTable(const std::array<TKeyword, N>& keywords) : FKeywords(keywords) {}

    // The value of the keyword equal to the text; `missing` when there is none.
    E Find(std::string_view text, E missing) const {
        return static_cast<E>(KeywordValue(FKeywords, text, static_cast<int32_t>(missing)));
    }
    // The keyword of the value; empty when the value has none.
    std::string_view Text(E value) const { return KeywordText(FKeywords, static_cast<int32_t>(value)); }

    static constexpr size_t GetCount() { return N; }
    constexpr auto begin() const { return FKeywords.begin(); }
    constexpr auto end() const { return FKeywords.end(); }

private:
    std::array<TKeyword, N> FKeywords;
};

// A table of the keywords as listed; their count comes from the list.
template <typename E, size_t N>
constexpr TKeywordTable<E, N> MakeKeywordTable(const TKeyword (&keywords)[N]) {
    return TKeywordTable<E, N>(std::to_array(keywords));
}

} // namespace rtl

// The pieces of RTL_KEYWORD_ENUM: an enumerator, and the keyword of one.
#define RTL_KEYWORD_ENUMERATOR(Prefix, Name, Value) Prefix##Name = Value,
#define RTL_KEYWORD_OF_ENUMERATOR(Prefix, Name, Value) ::rtl::TKeyword{Prefix##Name, #Name},

// The enumeration Enum on Type with the enumerators Prefix<Name> = Value, and its keyword table
// Table of the texts "<Name>", from a list List(X, P) of X(P, Name, Value) items.
#define RTL_KEYWORD_ENUM(Enum, Type, Prefix, Table, List)                                                   \
    enum Enum : Type { List(RTL_KEYWORD_ENUMERATOR, Prefix) };                                            \
    inline constexpr auto Table = ::rtl::MakeKeywordTable<Enum>({List(RTL_KEYWORD_OF_ENUMERATOR, Prefix)})
