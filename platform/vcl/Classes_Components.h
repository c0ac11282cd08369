// Persistent objects and components: assignment between objects of one kind, the component tree
// with owners, names and free notification, the component states, and the reading bracket under
// which a tree of components is set up in code the way a form resource would be read.
#pragma once

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace vcl {

using rtl::TNotifyEvent;
using rtl::TObject;

// An exception class of the toolkit deriving from a run-time library one.
#define VCL_EXCEPTION_CLASS(Name, BaseClass)                                                           \
    class Name : public BaseClass {                                                                    \
        using Inherited = BaseClass;                                                                   \
                                                                                                       \
    public:                                                                                            \
        using Inherited::Inherited;                                                                    \
    }

VCL_EXCEPTION_CLASS(EComponentError, rtl::Exception);
VCL_EXCEPTION_CLASS(EInvalidOperation, rtl::EInvalidOperation);
VCL_EXCEPTION_CLASS(EResNotFound, rtl::Exception);

// A set of the values of an enumeration whose values are below 64, as the toolkit's set
// properties are (ControlStyle, FontStyle, BorderIcons ...).
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E item : items)
            FBits |= Bit(item);
    }
    constexpr bool Contains(E item) const { return (FBits & Bit(item)) != 0; }
    constexpr TSet& Include(E item) {
        FBits |= Bit(item);
        return *this;
    }
    constexpr TSet& Exclude(E item) {
        FBits &= ~Bit(item);
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr uint64_t Bits() const { return FBits; }
    static constexpr TSet FromBits(uint64_t bits) {
        TSet result;
        result.FBits = bits;
        return result;
    }
    constexpr TSet operator+(TSet other) const { return FromBits(FBits | other.FBits); }
    constexpr TSet operator-(TSet other) const { return FromBits(FBits & ~other.FBits); }
    constexpr TSet operator*(TSet other) const { return FromBits(FBits & other.FBits); }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr uint64_t Bit(E item) { return uint64_t{1} << static_cast<unsigned>(item); }
    uint64_t FBits = 0;
};

// ---- TPersistent -------------------------------------------------------------------------------

struct TPropertyList;
struct TPropInfo;

// An object that can take the value of another: Assign asks the target first and then the source
// (AssignTo), and fails with EConvertError "Cannot assign a <source class> to a <target class>"
// when neither knows the other.
class TPersistent : public TObject {
public:
    TPersistent() = default;
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;

    virtual void Assign(TPersistent* source);
    // The object's class name as the toolkit reports it ("TForm", "TServerDialog"), taken from the
    // C++ class without its namespace.
    std::string ClassName() const;
    // The object that owns this one, for naming and streaming; none by default.
    virtual TPersistent* GetOwnerObject() const { return nullptr; }
    // Adds the published properties of this object's class to the list, the base classes' first.
    virtual void GetPublishedProperties(TPropertyList& list) const;

protected:
    virtual void AssignTo(TPersistent* dest);
    [[noreturn]] void AssignError(TPersistent* source);
};

// The class name of any object, without namespaces; "nil" for nullptr.
std::string ClassNameOf(const TObject* object);
std::string ClassNameOfType(const std::type_info& type);

// ---- TComponent ----------------------------------------------------------------------------------

enum TComponentStateFlag : uint8_t {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance,
};
using TComponentState = TSet<TComponentStateFlag>;

enum TComponentStyleFlag : uint8_t { csInheritable, csCheckPropAvail, csSubComponent, csTransient };
using TComponentStyle = TSet<TComponentStyleFlag>;

enum class TOperation : uint8_t { opInsert, opRemove };

// A component: an object in a tree of owners. The owner frees the components it owns when it is
// freed; any component may ask to be told when another one goes (FreeNotification). Components
// live on the heap: made with an owner, which frees them, or without one and then freed with
// Free() or held in a TOwned.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    // Frees the component: it and everything it owns are told first (csDestroying), the
    // components that asked for free notification hear of it, the owned components are freed,
    // and it leaves its owner. Null-safe through FreeObject.
    void Free();

    TComponent* GetOwner() const { return FOwner; }
    TPersistent* GetOwnerObject() const override { return FOwner; }
    // "Name" and "Tag".
    void GetPublishedProperties(TPropertyList& list) const override;
    const std::string& GetName() const { return FName; }
    // EComponentError when the name is not an identifier or another component of the owner has
    // it already (letter case ignored); an empty name is always allowed.
    virtual void SetName(const std::string& name);
    int GetComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* GetComponent(int index) const;
    int GetComponentIndex() const;
    void SetComponentIndex(int index);
    // A key that orders the components of one owner as their indexes do, so that an order among
    // components far apart in the tree is worked out without searching the owners' lists. It
    // changes only when the component moves within or out of its owner.
    uint64_t GetOwnerOrder() const { return FOwnerOrder; }
    // The owned component of that name (letter case ignored); nullptr when none.
    TComponent* FindComponent(std::string_view name) const;

    intptr_t GetTag() const { return FTag; }
    void SetTag(intptr_t tag) { FTag = tag; }
    TComponentState GetComponentState() const { return FComponentState; }
    TComponentStyle GetComponentStyle() const { return FComponentStyle; }

    // Takes the component over from its former owner (if any) and tells the owned components.
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // The component is told through Notification when `component` is freed, and the other way
    // round; RemoveFreeNotification ends that.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);
    // Frees the owned components, the last first.
    void DestroyComponents();
    // Marks this component and those it owns as being destroyed.
    void Destroying();
    // Called once the component and its whole tree have been read; clears csLoading.
    virtual void Loaded();

    // Marks the start and end of a change that should not be seen half done (csUpdating).
    virtual void Updating();
    virtual void Updated();

protected:
    // Told when a component is inserted into or removed from this one, or when a component this
    // one watches is freed. Passed on to every owned component.
    virtual void Notification(TComponent* component, TOperation operation);
    virtual void ValidateRename(TComponent* component, const std::string& currentName, const std::string& newName);
    // The work of Free() that needs the whole object, run before the destructors.
    virtual void BeforeDestruction();
    void SetComponentStateFlag(TComponentStateFlag flag, bool on);
    TComponentStyle FComponentStyle;

private:
    friend class TReader;
    void InsertComponent(TComponent* component, bool tellHook);
    void Insert(TComponent* component);
    void Remove(TComponent* component);
    void RemoveNotification(TComponent* component);
    void RemoveFreeNotifications();
    void ChangeName(const std::string& name);

    TComponent* FOwner = nullptr;
    std::string FName;
    intptr_t FTag = 0;
    std::vector<TComponent*> FComponents; // owned
    uint64_t FOwnerOrder = 0;
    uint64_t FNextOwnerOrder = 0; // for the next component this one takes
    std::vector<TComponent*> FFreeNotifies;
    TComponentState FComponentState;
    bool FDestructionStarted = false;
};

inline void FreeObject(TComponent* component) {
    if (component)
        component->Free();
}

template <class T>
inline void FreeAndNil(T*& component) {
    T* doomed = component;
    component = nullptr;
    FreeObject(doomed);
}

struct TComponentDeleter {
    void operator()(TComponent* component) const { FreeObject(component); }
};
// Sole ownership of a component that has no owner.
template <class T>
using TOwned = std::unique_ptr<T, TComponentDeleter>;

// A new component owned by `owner` (which frees it). With no owner the caller frees it.
template <class T, class... Args>
T* Create(TComponent* owner, Args&&... args) {
    return new T(owner, std::forward<Args>(args)...);
}
// A new component without owner, held by the caller alone.
template <class T, class... Args>
TOwned<T> CreateOwned(Args&&... args) {
    return TOwned<T>(new T(nullptr, std::forward<Args>(args)...));
}

// Whether the text is an identifier: a letter or underscore, then letters, digits or underscores.
bool IsValidIdent(std::string_view text);

// Told after a component of the module was inserted into an owner (nothing when empty); a
// component made with an owner is not told, as it is not whole while its constructor runs.
using TComponentInsertHook = std::function<void(TComponent* owner, TComponent* component)>;
void SetComponentInsertHook(TComponentInsertHook hook);

// Called by the toolkit with the object that raised when an exception reaches the toolkit from an
// event handler it runs (a timer's, a window message's); the application installs its handler.
// Without one the exception passes on.
using TExceptionHandler = std::function<void(TObject* sender)>;
void SetApplicationHandleException(TExceptionHandler handler);
// Runs `work`, handing any exception to the installed handler (rethrown when there is none).
void RunHandlingExceptions(TObject* sender, const std::function<void()>& work);

// ---- Reading a tree of components ---------------------------------------------------------------

// Sets up a tree of components in code the way reading a form resource does. Each component is
// marked csLoading and csReading while its properties are set; texts set through ReadString pass
// the installed reading hooks first; when the reading ends (EndLoad, or the reader's end) every
// component read is told Loaded, in reading order.
class TReader {
public:
    explicit TReader(TComponent* root);
    ~TReader();
    TReader(const TReader&) = delete;
    TReader& operator=(const TReader&) = delete;

    TComponent* GetRoot() const { return FRoot; }
    // The component whose properties are being set (nullptr between components).
    TComponent* GetCurrent() const { return FCurrent; }
    // Reads one component: marks it, runs `setProperties`, unmarks it and remembers it for Loaded.
    // Components may be read inside another's `setProperties`.
    void ReadComponent(TComponent* component, const std::function<void()>& setProperties);
    // Sets the published text property `name` of `instance` as read from a resource. Unknown
    // properties raise EReadError "Property <name> does not exist".
    void ReadString(TPersistent* instance, std::string_view name, std::string value);
    void EndLoad();

    // Reading hooks for the whole module: around each component read, and for every text read
    // (the hook's answer is the value set).
    struct THooks {
        std::function<void(TReader& reader, TComponent* component)> BeforeReadComponent;
        std::function<void(TReader& reader, TComponent* component)> AfterReadComponent;
        std::function<std::string(TReader& reader, TPersistent* instance, const TPropInfo& prop,
                                  const std::string& value)>
            ReadString;
        // A component whose properties failed to be set: its AfterReadComponent does not come.
        std::function<void(TReader& reader, TComponent* component)> ReadComponentFailed;
    };
    static void SetHooks(THooks hooks);
    static const THooks& GetHooks();

private:
    TComponent* FRoot;
    TComponent* FCurrent = nullptr;
    std::vector<TComponent*> FLoaded;
    bool FEnded = false;
};

} // namespace vcl
