// The run-time library's containers and streams: pointer, object and interface lists, the string
// list with its sorted and name=value forms and its comma and delimited texts, and byte streams
// over files and memory.
#pragma once

#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rtl {

// Root of the objects that lists and string lists carry. Only its destructor matters here.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;
};

// A change notification; the sender is the object that changed.
using TNotifyEvent = std::function<void(TObject* sender)>;

// What a sorted list does with an item that compares equal to one it holds.
enum class TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

// What happened to an item of a TList, for descendants that watch their items.
enum class TListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };

// ---- Comparison of texts as the string lists sort them --------------------------------------

// The user-locale comparison string lists use: punctuation before digits before letters,
// hyphen and apostrophe weighed only when all else is equal, lower case before upper case.
// Characters beyond ASCII sort after the letters by code point. <0, 0 or >0; 0 only for
// identical texts.
int AnsiCompareStr(std::string_view a, std::string_view b);
// The same ignoring ASCII letter case; 0 exactly when SameText holds.
int AnsiCompareText(std::string_view a, std::string_view b);

namespace detail {
// EListError "List index out of bounds (<index>)".
[[noreturn]] void ListIndexError(int index);
} // namespace detail

// ---- TList: a list of plain pointers ----------------------------------------------------------

// Items are neither owned nor counted. Descendants that care about items override Notify, which
// runs after an item was added and after it was removed; a descendant that frees items in Notify
// must Clear in its own destructor, since this one no longer reaches the override.
template <class T = void> class TList {
public:
    using Pointer = T*;

    TList() = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;
    virtual ~TList() = default;

    int GetCount() const { return static_cast<int>(FItems.size()); }
    int GetCapacity() const { return static_cast<int>(FItems.capacity()); }
    void SetCapacity(int capacity) {
        if (capacity < GetCount())
            throw EListError("List capacity out of bounds (" + IntToStr(capacity) + ")");
        FItems.reserve(static_cast<size_t>(capacity));
    }

    // Appends; the new item's index.
    int Add(Pointer item) {
        FItems.push_back(item);
        Notify(item, TListNotification::lnAdded);
        return GetCount() - 1;
    }
    // index may equal GetCount (appends).
    void Insert(int index, Pointer item) {
        if (index < 0 || index > GetCount())
            detail::ListIndexError(index);
        FItems.insert(FItems.begin() + index, item);
        Notify(item, TListNotification::lnAdded);
    }
    void Delete(int index) {
        Check(index);
        Pointer item = FItems[static_cast<size_t>(index)];
        FItems.erase(FItems.begin() + index);
        Notify(item, TListNotification::lnDeleted);
    }
    // Removes the first occurrence; its former index, -1 when absent.
    int Remove(Pointer item) {
        const int index = IndexOf(item);
        if (index >= 0)
            Delete(index);
        return index;
    }
    // Takes the first occurrence out without the deleting notification; nullptr when absent.
    Pointer Extract(Pointer item) {
        const int index = IndexOf(item);
        if (index < 0)
            return nullptr;
        FItems.erase(FItems.begin() + index);
        Notify(item, TListNotification::lnExtracted);
        return item;
    }
    int IndexOf(const T* item) const {
        const auto it = std::find(FItems.begin(), FItems.end(), item);
        return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
    }
    Pointer Get(int index) const {
        Check(index);
        return FItems[static_cast<size_t>(index)];
    }
    Pointer operator[](int index) const { return Get(index); }
    void Put(int index, Pointer item) {
        Check(index);
        Pointer old = std::exchange(FItems[static_cast<size_t>(index)], item);
        if (old != item) {
            Notify(old, TListNotification::lnDeleted);
            Notify(item, TListNotification::lnAdded);
        }
    }
    Pointer First() const { return Get(0); }
    Pointer Last() const { return Get(GetCount() - 1); }
    void Clear() {
        while (!FItems.empty())
            Delete(GetCount() - 1);
        FItems.shrink_to_fit();
    }
    void Exchange(int index1, int index2) {
        Check(index1);
        Check(index2);
        std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
    }
    void Move(int curIndex, int newIndex) {
        if (curIndex == newIndex)
            return;
        Check(curIndex);
        Check(newIndex);
        Pointer item = FItems[static_cast<size_t>(curIndex)];
        FItems.erase(FItems.begin() + curIndex);
        FItems.insert(FItems.begin() + newIndex, item);
    }
    // Drops the nullptr items.
    void Pack() { FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end()); }
    // Orders the items by compare (<0: a before b); equal items keep their order.
    template <class Compare> void Sort(Compare compare) {
        std::stable_sort(FItems.begin(), FItems.end(),
                         [&](Pointer a, Pointer b) { return compare(a, b) < 0; });
    }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

protected:
    virtual void Notify(Pointer /*item*/, TListNotification /*action*/) {}

private:
    void Check(int index) const {
        if (index < 0 || index >= GetCount())
            detail::ListIndexError(index);
    }
    std::vector<Pointer> FItems;
};

// ---- TObjectList: a list that owns its objects ------------------------------------------------

// Every item is owned: deleting, removing, replacing or clearing frees it, and so does the
// list's destruction. Extract hands an item back to the caller. Items may be null.
template <class T = TObject> class TObjectList {
public:
    TObjectList() = default;
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;
    virtual ~TObjectList() = default;

    int GetCount() const { return static_cast<int>(FItems.size()); }
    void SetCapacity(int capacity) {
        if (capacity < GetCount())
            throw EListError("List capacity out of bounds (" + IntToStr(capacity) + ")");
        FItems.reserve(static_cast<size_t>(capacity));
    }

    // Takes the object over; its index.
    int Add(std::unique_ptr<T> item) {
        FItems.push_back(std::move(item));
        return GetCount() - 1;
    }
    // Creates the object in place; the new object.
    template <class U = T, class... Args> U* Emplace(Args&&... args) {
        auto item = std::make_unique<U>(std::forward<Args>(args)...);
        U* result = item.get();
        Add(std::move(item));
        return result;
    }
    void Insert(int index, std::unique_ptr<T> item) {
        if (index < 0 || index > GetCount())
            detail::ListIndexError(index);
        FItems.insert(FItems.begin() + index, std::move(item));
    }
    // Frees the item at index.
    void Delete(int index) {
        Check(index);
        auto doomed = std::move(FItems[static_cast<size_t>(index)]);
        FItems.erase(FItems.begin() + index);
    }
    // Frees the first occurrence; its former index, -1 when absent.
    int Remove(const T* item) {
        const int index = IndexOf(item);
        if (index >= 0)
            Delete(index);
        return index;
    }
    // Takes the first occurrence out and hands it back; empty when absent.
    std::unique_ptr<T> Extract(const T* item) {
        const int index = IndexOf(item);
        if (index < 0)
            return nullptr;
        auto result = std::move(FItems[static_cast<size_t>(index)]);
        FItems.erase(FItems.begin() + index);
        return result;
    }
    int IndexOf(const T* item) const {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == item)
                return static_cast<int>(i);
        return -1;
    }
    T* Get(int index) const {
        Check(index);
        return FItems[static_cast<size_t>(index)].get();
    }
    T* operator[](int index) const { return Get(index); }
    // Replaces the item at index, freeing the old one.
    void Put(int index, std::unique_ptr<T> item) {
        Check(index);
        auto doomed = std::exchange(FItems[static_cast<size_t>(index)], std::move(item));
    }
    T* First() const { return Get(0); }
    T* Last() const { return Get(GetCount() - 1); }
    // Frees every item.
    void Clear() {
        auto doomed = std::move(FItems);
        FItems.clear();
    }
    void Exchange(int index1, int index2) {
        Check(index1);
        Check(index2);
        std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
    }
    void Move(int curIndex, int newIndex) {
        if (curIndex == newIndex)
            return;
        Check(curIndex);
        Check(newIndex);
        auto item = std::move(FItems[static_cast<size_t>(curIndex)]);
        FItems.erase(FItems.begin() + curIndex);
        FItems.insert(FItems.begin() + newIndex, std::move(item));
    }
    // Drops the null items.
    void Pack() { FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end()); }
    // Orders the items by compare (<0: a before b); equal items keep their order.
    template <class Compare> void Sort(Compare compare) {
        std::stable_sort(
            FItems.begin(), FItems.end(), [&](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
                return compare(static_cast<const T*>(a.get()), static_cast<const T*>(b.get())) < 0;
            });
    }

    // Iterates the items as plain pointers.
    class Iterator {
    public:
        explicit Iterator(typename std::vector<std::unique_ptr<T>>::const_iterator it) : FIt(it) {}
        T* operator*() const { return FIt->get(); }
        Iterator& operator++() {
            ++FIt;
            return *this;
        }
        bool operator==(const Iterator& other) const { return FIt == other.FIt; }

    private:
        typename std::vector<std::unique_ptr<T>>::const_iterator FIt;
    };
    Iterator begin() const { return Iterator(FItems.begin()); }
    Iterator end() const { return Iterator(FItems.end()); }

private:
    void Check(int index) const {
        if (index < 0 || index >= GetCount())
            detail::ListIndexError(index);
    }
    std::vector<std::unique_ptr<T>> FItems;
};

// ---- TInterfaceList: a list of counted interface references -----------------------------------

// Holds one reference per item, released when the item leaves the list. Every operation locks
// the list, so it may be shared between threads; Lock/Unlock bracket several operations.
// Items are compared by the interface pointer as given.
class TInterfaceList : public TObject {
public:
    TInterfaceList() = default;
    TInterfaceList(const TInterfaceList&) = delete;
    TInterfaceList& operator=(const TInterfaceList&) = delete;
    ~TInterfaceList() override;

    int GetCount() const;
    int GetCapacity() const;
    void SetCapacity(int capacity);

    // Appends; the new item's index.
    virtual int Add(const ComPtr<IInterface>& item);
    void Insert(int index, const ComPtr<IInterface>& item);
    void Delete(int index);
    // Removes the first occurrence; its former index, -1 when absent.
    int Remove(IInterface* item);
    // Takes the first occurrence out and hands its reference back; empty when absent.
    ComPtr<IInterface> Extract(IInterface* item);
    int IndexOf(IInterface* item) const;
    ComPtr<IInterface> Get(int index) const;
    ComPtr<IInterface> operator[](int index) const { return Get(index); }
    void Put(int index, const ComPtr<IInterface>& item);
    ComPtr<IInterface> First() const;
    ComPtr<IInterface> Last() const;
    void Clear();
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);

    void Lock() const { FLock.lock(); }
    void Unlock() const { FLock.unlock(); }

private:
    void Check(int index) const;
    mutable std::recursive_mutex FLock;
    std::vector<ComPtr<IInterface>> FItems;
};

// ---- Streams ---------------------------------------------------------------------------------

enum class TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

// Open modes of TFileStream: one access mode combined with one share mode, or fmCreate.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;
// Creates the file, or empties an existing one, for reading and writing.
constexpr uint16_t fmCreate = 0xFF00;

// A sequence of bytes with a position.
class TStream : public TObject {
public:
    // Reads up to count bytes at the position; the number read (0 at the end or on failure).
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Writes up to count bytes at the position; the number written (short on failure).
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // Moves the position; the new position, -1 when the stream refuses.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    virtual int64_t GetSize();
    // Cuts or extends the stream; EStreamError when it cannot.
    virtual void SetSize(int64_t size);

    // Reads exactly count bytes; EReadError "Stream read error" when fewer are there.
    void ReadBuffer(void* buffer, int32_t count);
    // Writes exactly count bytes; EWriteError "Stream write error" when fewer could be written.
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies count bytes from source's position (count 0: the whole source from its start);
    // the number copied. EReadError when the source runs short.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// A file on disk. EFOpenError "Cannot open file \"<name>\". <reason>" or EFCreateError
// "Cannot create file \"<name>\". <reason>" when it cannot be opened. The share part of the mode
// keeps other openers out, in this process and in others, for as long as the stream lives;
// fmCreate opens exclusively.
class TFileStream : public TStream {
public:
    TFileStream(std::string fileName, uint16_t mode);
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    ~TFileStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;

    const std::string& GetFileName() const { return FFileName; }

private:
    std::string FFileName;
    void* FHandle = nullptr; // the operating system's file handle
};

// Bytes in memory, read through a pointer that a descendant supplies (SetPointer). The position
// may be set anywhere; reading beyond the end gives nothing.
class TCustomMemoryStream : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return FSize; }

    void* GetMemory() const { return FMemory; }
    void SaveToStream(TStream& stream) const;
    void SaveToFile(const std::string& fileName) const;

protected:
    void SetPointer(void* memory, int64_t size);
    int64_t FPosition = 0;

private:
    void* FMemory = nullptr;
    int64_t FSize = 0;
};

// Bytes in memory that the stream owns and grows as it is written. Writing beyond the end fills
// the gap with zeros. EStreamError "Out of memory while expanding memory stream" when it cannot
// grow.
class TMemoryStream : public TCustomMemoryStream {
public:
    int32_t Write(const void* buffer, int32_t count) override;
    void SetSize(int64_t size) override;

    void Clear();
    // Replaces the content with the whole of stream.
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);

private:
    void Resize(int64_t size);
    std::vector<uint8_t> FBuffer;
};

// ---- TStrings and TStringList -----------------------------------------------------------------

// A list of texts, each with an object, and the text forms every list of texts shares: lines
// (Text), comma and delimited texts, name=value lines. Descendants supply the storage.
class TStrings : public TObject {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    virtual int GetCount() const = 0;
    // The text at index; EStringListError "List index out of bounds (<index>)" for a bad index.
    virtual std::string Get(int index) const = 0;
    // Replaces the text at index, keeping its object.
    virtual void Put(int index, std::string_view text);
    virtual TObject* GetObject(int index) const;
    virtual void PutObject(int index, TObject* object);
    std::string operator[](int index) const { return Get(index); }

    // Appends (a sorted list inserts in order); the index of the text.
    virtual int Add(std::string_view text);
    virtual int AddObject(std::string_view text, TObject* object);
    virtual void Insert(int index, std::string_view text) = 0;
    virtual void InsertObject(int index, std::string_view text, TObject* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);
    // Appends every text of strings with its object. A list that owns its objects does not take
    // over another list's: the texts arrive without objects.
    void AddStrings(const TStrings& strings);
    // Replaces the content with that of source (texts and objects, delimiter and quote).
    virtual void Assign(const TStrings& source);

    // Index of the first text that compares equal (CompareStrings), -1 when none.
    virtual int IndexOf(std::string_view text) const;
    // Index of the first name=value line whose name compares equal to name, -1 when none.
    virtual int IndexOfName(std::string_view name) const;
    int IndexOfObject(const TObject* object) const;

    // Calls nest; the list reports its change once, at the outermost end.
    void BeginUpdate();
    void EndUpdate();
    int GetUpdateCount() const { return FUpdateCount; }

    // The name part of the line at index: the text before the first "=", "" when there is none.
    std::string GetName(int index) const;
    // The value of the first line named name, "" when there is none.
    std::string GetValue(std::string_view name) const;
    // Sets the line name=value (added when missing, replacing it otherwise); an empty value
    // deletes the line.
    void SetValue(std::string_view name, std::string_view value);
    // The text after the first "=" of the line at index, "" when it has none.
    std::string GetValueFromIndex(int index) const;
    // Sets the value of the line at index (index -1 adds a line); an empty value deletes it.
    void SetValueFromIndex(int index, std::string_view value);

    // Every text followed by carriage return and line feed.
    std::string GetText() const;
    // Replaces the content with the lines of text, which may end with CR LF, LF or CR.
    void SetText(std::string_view text);
    // Delimited text with "," and the double quote.
    std::string GetCommaText() const;
    void SetCommaText(std::string_view text);
    // Texts joined by the delimiter; a text that is empty-and-alone, or holds a blank, a control
    // character, the quote or the delimiter, is quoted with inner quotes doubled.
    std::string GetDelimitedText() const;
    // Replaces the content with the items of text: items end at the delimiter or at a blank
    // unless quoted; blanks around items are skipped; a delimiter at the very end adds an empty
    // item.
    void SetDelimitedText(std::string_view text);
    char GetDelimiter() const { return FDelimiter; }
    void SetDelimiter(char delimiter) { FDelimiter = delimiter; }
    char GetQuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char quoteChar) { FQuoteChar = quoteChar; }

    // Reads the lines of the file (CR LF, LF or CR); EFOpenError when it cannot be read.
    virtual void LoadFromFile(const std::string& fileName);
    // Writes the lines ended by CR LF; EFCreateError when the file cannot be made.
    virtual void SaveToFile(const std::string& fileName) const;
    // Reads from the stream's position to its end.
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToStream(TStream& stream) const;

    // How two texts compare in this list: <0, 0, >0. Ignores letter case here; descendants
    // decide otherwise.
    virtual int CompareStrings(std::string_view s1, std::string_view s2) const;

protected:
    // Told true when the first BeginUpdate starts and false when the last EndUpdate ends.
    virtual void SetUpdateState(bool /*updating*/) {}
    // True when the list frees the objects of its items.
    virtual bool OwnsItemObjects() const { return false; }
    [[noreturn]] static void IndexError(int index);

private:
    std::string JoinItems(char delimiter, char quote) const;
    void SplitItems(std::string_view text, char delimiter, char quote);

    int FUpdateCount = 0;
    char FDelimiter = ',';
    char FQuoteChar = '"';
};

// Whether a string list owns the objects of its items.
enum class TObjectOwnership : uint8_t { NotOwned, Owned };

// The string list: texts with objects, optionally kept sorted with a chosen treatment of
// duplicates, compared with or without regard to letter case (CompareStrings, which descendants
// may override). Objects are plain pointers unless the list owns them; an owning list frees an
// item's object when the item is deleted, replaced or cleared, and when the list is destroyed.
// OnChanging and OnChange run around every change outside BeginUpdate/EndUpdate.
class TStringList : public TStrings {
public:
    explicit TStringList(TObjectOwnership ownership = TObjectOwnership::NotOwned);
    ~TStringList() override;

    int GetCount() const override { return static_cast<int>(FItems.size()); }
    std::string Get(int index) const override;
    void Put(int index, std::string_view text) override;
    TObject* GetObject(int index) const override;
    // An owning list takes the object over and frees the one it replaces.
    void PutObject(int index, TObject* object) override;

    // Sorted: the item goes to its place; an equal item already there is kept and its index
    // returned (dupIgnore; the object given stays the caller's), raises EStringListError
    // "String list does not allow duplicates" (dupError) or is added before it (dupAccept).
    // Unsorted lists always append.
    int Add(std::string_view text) override;
    int AddObject(std::string_view text, TObject* object) override;
    // For owning lists (EStringListError otherwise): adds with the object handed over; an
    // ignored duplicate frees it.
    template <class U> int AddObject(std::string_view text, std::unique_ptr<U> object) {
        RequireOwnership();
        TObject* raw = object.get();
        const int index = AddObject(text, raw);
        // The list adopted the object when it holds it now; otherwise it dies here.
        if (raw && GetObject(index) == raw)
            static_cast<void>(object.release());
        return index;
    }
    // EStringListError "Operation not allowed on sorted list" on a sorted list.
    void Insert(int index, std::string_view text) override;
    void InsertObject(int index, std::string_view text, TObject* object) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    void Move(int curIndex, int newIndex) override;

    int IndexOf(std::string_view text) const override;
    int IndexOfName(std::string_view name) const override;
    // Binary search of a sorted list: true when an equal text is there. index is its position
    // (with dupAccept the first of the equal ones), otherwise where text would go.
    virtual bool Find(std::string_view text, int& index) const;
    // Orders the items by CompareStrings; equal items keep their order.
    virtual void Sort();

    bool GetSorted() const { return FSorted; }
    // Switching on sorts the list.
    void SetSorted(bool sorted);
    TDuplicates GetDuplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates duplicates) { FDuplicates = duplicates; }
    bool GetCaseSensitive() const { return FCaseSensitive; }
    // A sorted list is sorted again under the new rule.
    void SetCaseSensitive(bool caseSensitive);
    bool GetOwnsObjects() const { return FOwnsObjects; }

    // Locale comparison of the texts, with or without regard to case (CaseSensitive).
    int CompareStrings(std::string_view s1, std::string_view s2) const override;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool updating) override;
    bool OwnsItemObjects() const override { return FOwnsObjects; }
    // Puts an item at index, unchecked, between Changing and Changed.
    virtual void InsertItem(int index, std::string_view text, TObject* object);

private:
    // Frees the object only when the list owns it.
    struct TObjectSlot {
        bool Owns = false;
        void operator()(TObject* object) const noexcept {
            if (Owns)
                std::default_delete<TObject>()(object);
        }
    };
    struct TStringItem {
        std::string FString;
        std::unique_ptr<TObject, TObjectSlot> FObject;
    };

    void Check(int index) const;
    void RequireOwnership() const;
    std::unique_ptr<TObject, TObjectSlot> MakeSlot(TObject* object) const;

    std::vector<TStringItem> FItems;
    bool FOwnsObjects = false;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
};

} // namespace rtl
