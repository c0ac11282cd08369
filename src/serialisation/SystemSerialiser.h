// The root of the serialisation framework: serialisable objects, typed lists of them, the registry
// that maps element type names to classes, and the abstract typed reader and writer (TSerializer)
// with the text forms of every value type.
#pragma once

#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace gorvik {

class TSerializable;
class TSerializableList;
class TSerializer;

// ---- Class references -------------------------------------------------------------------------

// The class reference of a serialisable class: its name, its parent and the creation through the
// serialisable constructor. One constant record per class; "derives from" walks the parents.
struct TSerializableClassInfo {
    const char* ClassName;
    const TSerializableClassInfo* Parent;
    TSerializable* (*Construct)();

    // True when this class is `other` or derives from it.
    bool InheritsFrom(const TSerializableClassInfo* other) const;
    // A new object of the class; Initialize has run. The caller owns it (counted classes start
    // without references: the first interface reference taken owns it from then on).
    TSerializable* Create() const { return Construct(); }
};
using TSerializableClass = const TSerializableClassInfo*;

// The most derived form of every serialisable object. Its destructor runs the destruction steps
// (Destroying: Finalize, OnDestroy) while the whole object still exists, so virtual calls reach
// the actual class as they do during the original destructor.
template <class T> class TConstructed final : public T {
public:
    template <class... A> explicit TConstructed(A&&... args) : T(std::forward<A>(args)...) {}
    ~TConstructed() override { this->RunDestruction(); }
};

// Creates a T through the serialisable constructor: construction, then Initialize. A failing
// Initialize destroys the object again (Finalize runs) and passes the error on.
template <class T, class... A> T* NewSerializable(A&&... args) {
    T* object = new TConstructed<T>(std::forward<A>(args)...);
    try {
        object->Initialize();
    } catch (...) {
        delete object;
        throw;
    }
    return object;
}

template <class T> TSerializable* ConstructSerializable() {
    return NewSerializable<T>();
}

// Declares the class reference of a serialisable class; put it first in the class body.
#define GORVIK_SERIALIZABLE_CLASS(ClassName)                                                                 \
public:                                                                                                      \
    static const ::gorvik::TSerializableClassInfo ClassInfo;                                                 \
    ::gorvik::TSerializableClass ClassType() const override {                                                \
        return &ClassInfo;                                                                                   \
    }

// Defines the class reference declared above (at namespace scope, after the class).
// clang-format off
#define GORVIK_DEFINE_SERIALIZABLE_CLASS(ClassName, ParentName)                                              \
    inline const ::gorvik::TSerializableClassInfo ClassName::ClassInfo{                                      \
        #ClassName, &ParentName::ClassInfo, &::gorvik::ConstructSerializable<ClassName>}
// clang-format on

// ---- Serialisable objects ---------------------------------------------------------------------

// The handler an object runs while it is destroyed. The function is stored only once one is set,
// so an object without one (nearly every element of a tree) carries a single pointer for it.
class TDestroyHandler {
public:
    using TFunction = std::function<void(TSerializable*)>;

    TDestroyHandler() = default;
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, TDestroyHandler> && std::is_constructible_v<TFunction, F &&>)
    TDestroyHandler& operator=(F&& function) {
        TFunction set(std::forward<F>(function));
        FFunction = set ? std::make_unique<TFunction>(std::move(set)) : nullptr;
        return *this;
    }
    explicit operator bool() const { return FFunction != nullptr; }
    void operator()(TSerializable* object) const { (*FFunction)(object); }

private:
    std::unique_ptr<TFunction> FFunction;
};

// Everything that can be written to and read from a serializer. Counted through the platform's
// interfaced object: portal objects live as long as an interface reference does, the framework's
// own objects (lists, serializers, elements) are plain objects freed by whoever created them.
class TSerializable : public rtl::Implements<rtl::TInterfacedObject, rtl::IInterface> {
public:
    static const TSerializableClassInfo ClassInfo;
    virtual TSerializableClass ClassType() const { return &ClassInfo; }

    // Called once while the object is destroyed, after Finalize.
    TDestroyHandler OnDestroy;

    // Creates the owned sub-objects and lists; run by the serialisable constructor.
    virtual void Initialize() {}
    // Releases what Initialize created; run by the destruction.
    virtual void Finalize() {}
    // Writes the object's fields to the serializer.
    virtual void WriteTo(TSerializer& serializer);
    // Reads the object's fields from the serializer.
    virtual void ReadFrom(TSerializer& serializer);
    // "XML" followed by the class name (with its leading T).
    virtual std::string GetXMLName() const;

    // A plain TSerializable, for lists whose item class is the base.
    static std::unique_ptr<TSerializable> Create();

protected:
    TSerializable() = default;
    // The destructor's own steps, run before any part of the object is torn down; classes that
    // free things in their destructor do it here and then call the inherited Destroying.
    virtual void Destroying();
    void RunDestruction();

private:
    bool FDestroyed = false;
};

// ---- Typed list -------------------------------------------------------------------------------

// An ordered sequence of references to serialisable objects; an entry may be none.
class TSerializableList : public TSerializable {
    GORVIK_SERIALIZABLE_CLASS(TSerializableList)
public:
    // Empty list, item class TSerializable, not owning its items.
    static std::unique_ptr<TSerializableList> CreateDefault();
    static std::unique_ptr<TSerializableList> Create(TSerializableClass itemClass, bool ownsItems);

    // Frees the items in index order when the list owns them, then empties the list.
    virtual void Clear();
    // Appends a new object of ItemClass (Initialize runs); nothing when there is no item class.
    virtual void AddNew();
    // The storage slot of the item at the index, or nullptr when out of range; valid until the
    // list changes.
    virtual TSerializable** ItemRef(int index);
    // Removes the entry without freeing it; EListError when out of range.
    virtual void Delete(int index);
    // The item's WriteTo / ReadFrom with the serializer (an empty entry is skipped); the name is
    // not used. EListError when out of range.
    virtual void WriteItem(std::string_view name, int index, TSerializer& serializer);
    virtual void ReadItem(std::string_view name, int index, TSerializer& serializer);

    int GetCount() const { return static_cast<int>(FItems.size()); }
    // EListError "List index out of bounds (<index>)" when out of range.
    TSerializable* GetItem(int index) const;
    // Appends the reference (nullptr allowed) and returns its index.
    int Add(TSerializable* item);
    // Frees the items whatever OwnsItems says; OwnsItems is restored afterwards.
    void ClearAndFree();

    TSerializableClass GetItemClass() const { return FItemClass; }
    void SetItemClass(TSerializableClass itemClass) { FItemClass = itemClass; }
    bool GetOwnsItems() const { return FOwnsItems; }
    void SetOwnsItems(bool ownsItems) { FOwnsItems = ownsItems; }

protected:
    TSerializableList() = default;
    TSerializableList(TSerializableClass itemClass, bool ownsItems)
        : FItemClass(itemClass), FOwnsItems(ownsItems) {}
    void Destroying() override;

private:
    void CheckIndex(int index) const;

    TSerializableClass FItemClass = &TSerializable::ClassInfo;
    bool FOwnsItems = false;
    std::vector<TSerializable*> FItems;
};

GORVIK_DEFINE_SERIALIZABLE_CLASS(TSerializableList, TSerializable);

// ---- Class registry ---------------------------------------------------------------------------

// One pair of the registry: an element type name and its class.
class TSerializableRegistration {
public:
    TSerializableRegistration(std::string name, TSerializableClass serializableClass)
        : Name(std::move(name)), SerializableClass(serializableClass) {}
    std::string Name;
    TSerializableClass SerializableClass;
};

using TSerializableRegistry = std::vector<std::unique_ptr<TSerializableRegistration>>;

// The process-wide registry, created empty on first use.
TSerializableRegistry& GetSerializableRegistry();
// Appends a registration; a name registered twice gets a second entry.
void RegisterSerializableClass(std::string_view name, TSerializableClass serializableClass);
// The class of the first registration with exactly that name when it is `expected` or derives from
// it; otherwise `expected`.
TSerializableClass FindSerializableClass(std::string_view name, TSerializableClass expected);
// The name of the first registration whose class is exactly the object's class; empty when none.
std::string GetSerializableClassName(const TSerializable* object);
// Frees every registration and the registry itself.
void FreeSerializableRegistry();

// The unit's initialisation (registers nothing) and finalisation (frees the registry), run once
// at library load and unload.
void InitializeSystemSerialiser();
void FinalizeSystemSerialiser();

// ---- The serializer ---------------------------------------------------------------------------

// The 5-byte text FF 4E 49 4C FF that stands for no value.
extern const std::string_view NullMarker;

constexpr int32_t kNullInteger = INT32_MIN;
constexpr uint8_t kNullBoolean = 255;
constexpr float kNullSingle = -1.17e38f;
constexpr double kNullDouble = -1.17e38;
constexpr rtl::TDateTime kNullDateTime = 0;

// Fixed-point money with four decimals: the value times 10,000.
struct TCurrency {
    int64_t Scaled = 0;
    friend bool operator==(const TCurrency&, const TCurrency&) = default;
};

enum class TDateTimeKind : int { DateTime = 0, Date = 1, Time = 2 };

// An ordered list of 8-bit texts.
using TTextList = std::vector<std::string>;

// The abstract typed reader and writer. The typed operations are built on ReadString and
// WriteString; a concrete serializer stores and finds named texts, objects and lists. Element
// names may carry type text after their first blank ("Success xsi:type=\"xsd:boolean\"").
class TSerializer : public TSerializable {
    GORVIK_SERIALIZABLE_CLASS(TSerializer)
public:
    bool GetUseXMLFormats() const { return FUseXMLFormats; }
    void SetUseXMLFormats(bool value) { FUseXMLFormats = value; }
    bool GetStripTypes() const { return FStripTypes; }
    void SetStripTypes(bool value) { FStripTypes = value; }
    bool GetWriteTypeAttributes() const { return FWriteTypeAttributes; }
    void SetWriteTypeAttributes(bool value) { FWriteTypeAttributes = value; }

    // The name up to its first blank when StripTypes is set, else the whole name.
    std::string NameAsWritten(std::string_view name) const;
    // The name up to its first blank.
    static std::string TagName(std::string_view name);

    // Text level; the base does nothing (ReadLine reports the end of input, the emitters drop
    // the text, errors are ignored).
    virtual void Write(std::string_view text);
    virtual void WriteLine(std::string_view text);
    virtual void ReadToken(std::string& token);
    virtual void ReadRestOfLine(std::string& text);
    virtual void PeekToken(std::string& token);
    virtual bool ReadLine(std::string& line);
    virtual bool EmitLine(std::string_view text);
    virtual bool Emit(std::string_view text);
    virtual void Error(std::string_view message);
    virtual void Flush();
    virtual void DateTimeToText(TDateTimeKind kind, rtl::TDateTime value, std::string& text);
    // 0 for the null marker and for any text that does not parse.
    virtual rtl::TDateTime TextToDateTime(std::string_view text, TDateTimeKind kind);
    virtual bool HasValue(std::string_view name);

    // Named values. A read leaves the value unchanged when the text is missing or empty; a text
    // that does not convert gives 0 (false for booleans).
    virtual void ReadString(std::string_view name, std::string& text);
    virtual void WriteString(std::string_view name, std::string_view text);
    virtual void ReadInteger(std::string_view name, int32_t& value);
    virtual void WriteInteger(std::string_view name, int32_t value);
    // Booleans are one byte: 0 false, 1 true, 255 null.
    virtual void ReadBoolean(std::string_view name, uint8_t& value);
    virtual void WriteBoolean(std::string_view name, uint8_t value);
    virtual void ReadSingle(std::string_view name, float& value);
    virtual void WriteSingle(std::string_view name, float value);
    virtual void ReadDouble(std::string_view name, double& value);
    virtual void WriteDouble(std::string_view name, double value);
    virtual void ReadDateTime(std::string_view name, rtl::TDateTime& value);
    virtual void WriteDateTime(std::string_view name, rtl::TDateTime value);
    virtual void ReadDate(std::string_view name, rtl::TDateTime& value);
    virtual void WriteDate(std::string_view name, rtl::TDateTime value);
    virtual void ReadTime(std::string_view name, rtl::TDateTime& value);
    virtual void WriteTime(std::string_view name, rtl::TDateTime value);
    // `names` lists the values' names separated by "|".
    virtual void ReadEnum(std::string_view name, uint8_t& value, std::string_view names);
    virtual void WriteEnum(std::string_view name, const uint8_t& value, std::string_view names);
    virtual void ReadInt64(std::string_view name, int64_t& value);
    virtual void WriteInt64(std::string_view name, int64_t value);
    virtual void ReadCurrency(std::string_view name, TCurrency& value);
    virtual void WriteCurrency(std::string_view name, TCurrency value);

    // Objects and lists; the base does nothing (ReadNewObject returns nullptr). Objects returned
    // by ReadNewObject belong to the caller.
    virtual void ReadObject(std::string_view name, TSerializable* object);
    virtual void WriteObject(std::string_view name, TSerializable* object);
    virtual TSerializable* ReadNewObject(std::string_view name, TSerializableClass expected);
    virtual void WriteTypedObject(std::string_view name, TSerializable* object);
    virtual void WriteList(std::string_view name, TSerializableList* list);
    virtual void ReadList(std::string_view name, TSerializableList* list);
    virtual void ReadRepeated(std::string_view name, TSerializableList* list);
    virtual void WriteRepeated(std::string_view name, TSerializableList* list);
    virtual void ReadRepeatedTyped(std::string_view name, TSerializableList* list);
    virtual void WriteRepeatedTyped(std::string_view name, TSerializableList* list);
    virtual void ReadStrings(std::string_view name, TTextList& texts);
    virtual void WriteStrings(std::string_view name, const TTextList& texts);
    virtual void WriteStringList(std::string_view name, const TTextList& texts);
    virtual void ReadStringList(std::string_view name, TTextList& texts);

    static std::unique_ptr<TSerializer> Create();

protected:
    // Sets the three flags; does not run Initialize.
    TSerializer() = default;

private:
    bool FUseXMLFormats = true;
    bool FStripTypes = false;
    bool FWriteTypeAttributes = false;
};

GORVIK_DEFINE_SERIALIZABLE_CLASS(TSerializer, TSerializable);

// ---- Value text forms -------------------------------------------------------------------------

// General floating-point text: at most 15 significant digits, no trailing zeros, "." as the
// decimal separator; fixed notation from 0.00001 up to 15 integer digits, else "E" notation.
std::string GeneralFloatText(double value);
// Fixed-point text with at most four decimals and no trailing zeros.
std::string CurrencyText(TCurrency value);
// The currency parse: blanks, sign, digits with an optional "." part and exponent; false when the
// text is not a number or does not fit.
bool TryTextToCurrency(std::string_view text, TCurrency& value);
// Leading digits after blanks and a sign (decimal, or hexadecimal after "$", "x" or "0x"); the rest
// is ignored, no digits give 0.
int64_t LeadingInt64(std::string_view text);

// Splits text at the first `c`: the head is returned, the rest stays in `text` (empty when there is
// no `c`).
std::string SplitAtChar(std::string& text, char c);
// The XML date, time and date-and-time parses; false on any failure.
bool XMLTextToDate(std::string_view text, rtl::TDateTime& value);
bool XMLTextToTime(std::string_view text, rtl::TDateTime& value);
bool XMLTextToDateTime(std::string_view text, rtl::TDateTime& value);

} // namespace gorvik
