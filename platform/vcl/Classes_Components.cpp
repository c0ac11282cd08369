// Persistent objects, the component tree and the reading bracket.
#include "vcl/Classes_Components.h"

#include "vcl/TypInfo.h"

#include <algorithm>
#include <cctype>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace vcl {

// ---- Class names ---------------------------------------------------------------------------------

namespace {

// Turns a type's mangled name into the bare class name: demangle through the C++ ABI, then cut
// everything up to the last "::" before any '<'. "vcl::TForm" gives "TForm";
// "vcl::TList<vcl::TItem>" gives "TList<vcl::TItem>", since the search stops at the '<'.
std::string Demangled(const std::type_info& type) {
    int status = 0;
    char* text = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // Any demangling failure falls back to the mangled name; std::free accepts the null text of a
    // failure.
    std::string name = (status == 0 && text) ? text : type.name();
    std::free(text);
    // Template arguments aside, the class name is what follows the last "::".
    const size_t angle = name.find('<');
    const size_t colons = name.rfind("::", angle);
    if (colons != std::string::npos)
        name.erase(0, colons + 2);
    return name;
}

} // namespace

std::string ClassNameOf(const TObject* object) {
    if (!object)
        return "nil";
    // TComponent overrides the destructor, so TObject's is virtual and typeid yields the dynamic
    // class rather than TObject.
    return Demangled(typeid(*object));
}

std::string ClassNameOfType(const std::type_info& type) { return Demangled(type); }

std::string TPersistent::ClassName() const { return ClassNameOf(this); }

// ---- TPersistent -------------------------------------------------------------------------------

void TPersistent::Assign(TPersistent* source) {
    // The base version only forwards to source->AssignTo; a null source fails at once, named
    // "nil".
    if (source) {
        source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

// Reaching the base AssignTo means neither side took the assignment; the target raises, so the
// message names source then target, e.g. "Cannot assign a TFont to a TBitmap".
void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* source) {
    const std::string sourceName = source ? source->ClassName() : "nil";
    throw rtl::EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

void TPersistent::GetPublishedProperties(TPropertyList& /*list*/) const {}

// ---- TComponent ----------------------------------------------------------------------------------

bool IsValidIdent(std::string_view text) {
    // "_x1" passes; "1x", "a-b" and "" fail. Characters are cast to unsigned char because a
    // negative char is undefined for isalpha and isdigit.
    if (text.empty())
        return false;
    auto isAlpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    if (!isAlpha(text.front()))
        return false;
    return std::all_of(text.begin() + 1, text.end(),
                       [&](char c) { return isAlpha(c) || std::isdigit(static_cast<unsigned char>(c)); });
}

TComponent::TComponent(TComponent* owner) {
    // The insertion hook is not told here: the object is not whole before its constructors ran.
    if (owner)
        owner->InsertComponent(this, false);
}

TComponent::~TComponent() {
    // Reached by Free() after BeforeDestruction, or by a plain delete, which does the same work
    // here with what is left of the object.
    if (!FDestructionStarted)
        TComponent::BeforeDestruction();
    // Leaving the owner comes after the owned components were freed; a component freed by its
    // owner already has FOwner null here, so it is not removed twice.
    if (FOwner)
        FOwner->RemoveComponent(this);
}

// BeforeDestruction runs while the object still has its full dynamic type, so overrides are
// reached; the destructor then sees FDestructionStarted and skips it.
void TComponent::Free() {
    if (!FDestructionStarted)
        BeforeDestruction();
    delete this;
}

// The whole subtree is marked csDestroying before any watcher is told, and watchers hear before
// the owned components are freed; a second call does nothing.
void TComponent::BeforeDestruction() {
    if (FDestructionStarted)
        return;
    FDestructionStarted = true;
    Destroying();
    RemoveFreeNotifications();
    DestroyComponents();
}

void TComponent::SetComponentStateFlag(TComponentStateFlag flag, bool on) {
    if (on)
        FComponentState.Include(flag);
    else
        FComponentState.Exclude(flag);
}

TComponent* TComponent::GetComponent(int index) const {
    if (index < 0 || index >= GetComponentCount())
        rtl::detail::ListIndexError(index);
    return FComponents[static_cast<size_t>(index)];
}

int TComponent::GetComponentIndex() const {
    if (!FOwner)
        return -1;
    const auto& list = FOwner->FComponents;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetComponentIndex(int index) {
    if (!FOwner)
        return;
    auto& list = FOwner->FComponents;
    const int current = GetComponentIndex();
    if (current < 0)
        return;
    // With three components, 7 becomes 2 and -1 becomes 0; the list is not empty, as the component
    // was just found in it.
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, this);
    // All siblings are renumbered from zero so the order keys rise with the indexes again.
    FOwner->FNextOwnerOrder = 0;
    for (TComponent* component : list)
        component->FOwnerOrder = FOwner->FNextOwnerOrder++;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty())
        return nullptr;
    for (TComponent* component : FComponents)
        if (rtl::SameText(component->FName, name))
            return component;
    return nullptr;
}

void TComponent::SetName(const std::string& name) {
    // A case-only change such as "Button1" to "button1" passes ValidateRename, since SameText sees
    // the names as equal.
    if (name == FName)
        return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError("'" + name + "' is not a valid component name");
    // An owned component is checked by its owner against its siblings; an unowned one calls itself
    // with a null component, which the base check accepts.
    if (FOwner)
        FOwner->ValidateRename(this, FName, name);
    else
        ValidateRename(nullptr, FName, name);
    ChangeName(name);
}

void TComponent::ChangeName(const std::string& name) { FName = name; }

void TComponent::ValidateRename(TComponent* component, const std::string& currentName, const std::string& newName) {
    if (component && !rtl::SameText(currentName, newName) && FindComponent(newName))
        throw EComponentError("A component named " + newName + " already exists");
}

namespace {
TComponentInsertHook& ComponentInsertHook() {
    static TComponentInsertHook hook;
    return hook;
}
} // namespace

void SetComponentInsertHook(TComponentInsertHook hook) { ComponentInsertHook() = std::move(hook); }

void TComponent::InsertComponent(TComponent* component) { InsertComponent(component, true); }

// The former owner lets go first, and the name is checked before the component joins the new list,
// so it cannot clash with itself. A clash throws after the former owner has let go, leaving the
// component unowned.
void TComponent::InsertComponent(TComponent* component, bool tellHook) {
    if (component->FOwner)
        component->FOwner->RemoveComponent(component);
    // An empty name always passes, since FindComponent returns nullptr for it.
    ValidateRename(component, "", component->FName);
    Insert(component);
    if (FComponentState.Contains(csDesigning))
        component->SetComponentStateFlag(csDesigning, true);
    Notification(component, TOperation::opInsert);
    if (tellHook && ComponentInsertHook())
        ComponentInsertHook()(this, component);
}

void TComponent::RemoveComponent(TComponent* component) {
    // Notification comes before Remove, so the component is still listed while the owned
    // components are told.
    Notification(component, TOperation::opRemove);
    Remove(component);
}

void TComponent::Insert(TComponent* component) {
    FComponents.push_back(component);
    component->FOwner = this;
    component->FOwnerOrder = FNextOwnerOrder++;
}

void TComponent::Remove(TComponent* component) {
    const auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it != FComponents.end())
        FComponents.erase(it);
    component->FOwner = nullptr;
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    // Any removal also breaks a free-notification link with that component in both directions.
    if (operation == TOperation::opRemove && component)
        RemoveFreeNotification(component);
    // An insert concerns the new owner alone: told to every component it owns, a form that makes
    // its n controls would pay n squared. A removal is told on, since any of them may hold the
    // component that goes.
    if (operation == TOperation::opInsert)
        return;
    // Owned components may leave the list while they are told; walk it from the end by index.
    for (int i = GetComponentCount() - 1; i >= 0; --i) {
        // Telling one component may free others, leaving i past the end; it is set to the count so
        // the decrement resumes at the last entry. Five components, two freed while index 4 is
        // told: i becomes 3, equal to the count, and the next pass uses index 2.
        if (i >= GetComponentCount()) {
            i = GetComponentCount();
            continue;
        }
        FComponents[static_cast<size_t>(i)]->Notification(component, operation);
    }
}

// A asks for B: B joins A's list and B asks for A, adding A to B's; the third call finds B listed
// and stops. Null and self are ignored.
void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this)
        return;
    // Two components of one owner are not linked; either one's removal reaches the other through
    // the owner's Notification walk.
    if (!FOwner || component->FOwner != FOwner) {
        if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end()) {
            FFreeNotifies.push_back(component);
            component->FreeNotification(this);
        }
    }
    // Set even when no link was made, so DestroyComponents removes this component with
    // notification.
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* component) {
    const auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component);
    if (it != FFreeNotifies.end())
        FFreeNotifies.erase(it);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    RemoveNotification(component);
    if (component)
        component->RemoveNotification(this);
}

void TComponent::RemoveFreeNotifications() {
    // Each entry is popped before it is told, so the list shrinks even if the told component's
    // Notification never removes the link.
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        other->Notification(this, TOperation::opRemove);
    }
}

void TComponent::DestroyComponents() {
    // Only components that take part in free notification tell the tree they are going.
    while (!FComponents.empty()) {
        // Freed from the last; both removals clear doomed->FOwner, so its destructor does not seek
        // the owner again.
        TComponent* doomed = FComponents.back();
        if (doomed->FComponentState.Contains(csFreeNotification))
            RemoveComponent(doomed);
        else
            Remove(doomed);
        doomed->Free();
    }
}

void TComponent::Destroying() {
    // Stops at an already marked component, whose subtree is marked too.
    if (FComponentState.Contains(csDestroying))
        return;
    FComponentState.Include(csDestroying);
    for (TComponent* component : FComponents)
        component->Destroying();
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::Updating() { FComponentState.Include(csUpdating); }

void TComponent::Updated() { FComponentState.Exclude(csUpdating); }

// ---- Exceptions from event handlers ---------------------------------------------------------------

namespace {
TExceptionHandler& ExceptionHandler() {
    static TExceptionHandler handler;
    return handler;
}
} // namespace

void SetApplicationHandleException(TExceptionHandler handler) { ExceptionHandler() = std::move(handler); }

// Without a handler exceptions pass on; with one, every exception is caught, handed to the handler
// with the sender, and not rethrown.
void RunHandlingExceptions(TObject* sender, const std::function<void()>& work) {
    if (!ExceptionHandler()) {
        work();
        return;
    }
    try {
        work();
    } catch (...) {
        ExceptionHandler()(sender);
    }
}

// ---- TReader ------------------------------------------------------------------------------------

namespace {
TReader::THooks& ReaderHooks() {
    static TReader::THooks hooks;
    return hooks;
}
} // namespace

void TReader::SetHooks(THooks hooks) { ReaderHooks() = std::move(hooks); }

const TReader::THooks& TReader::GetHooks() { return ReaderHooks(); }

TReader::TReader(TComponent* root) : FRoot(root) {}

TReader::~TReader() {
    // Skipped once EndLoad ran or while an exception unwinds, so a failed read leaves its
    // components unLoaded, with csLoading still set.
    if (!FEnded && std::uncaught_exceptions() == 0)
        EndLoad();
}

// FCurrent is saved so nested reads return to the outer component; remembering the component
// before its properties puts outer components before inner ones in the Loaded order.
void TReader::ReadComponent(TComponent* component, const std::function<void()>& setProperties) {
    TComponent* outer = FCurrent;
    FCurrent = component;
    component->SetComponentStateFlag(csLoading, true);
    component->SetComponentStateFlag(csReading, true);
    FLoaded.push_back(component);
    if (GetHooks().BeforeReadComponent)
        GetHooks().BeforeReadComponent(*this, component);
    try {
        if (setProperties)
            setProperties();
    } catch (...) {
        // Only csReading is cleared: csLoading stays and the component stays in FLoaded, so a
        // later EndLoad still tells it Loaded.
        component->SetComponentStateFlag(csReading, false);
        FCurrent = outer;
        if (GetHooks().ReadComponentFailed)
            GetHooks().ReadComponentFailed(*this, component);
        throw;
    }
    if (GetHooks().AfterReadComponent)
        GetHooks().AfterReadComponent(*this, component);
    component->SetComponentStateFlag(csReading, false);
    FCurrent = outer;
}

void TReader::ReadString(TPersistent* instance, std::string_view name, std::string value) {
    const TPropInfo* prop = GetPropInfo(instance, name);
    // A missing property and one that is not of string kind get the same error.
    if (!prop || prop->Kind != TTypeKind::tkString)
        throw rtl::EReadError("Property " + std::string(name) + " does not exist");
    // The hook's answer replaces the value that is set.
    if (GetHooks().ReadString)
        value = GetHooks().ReadString(*this, instance, *prop, value);
    prop->SetStr(instance, value);
}

void TReader::EndLoad() {
    // Runs once; later calls and the destructor find FEnded set.
    if (FEnded)
        return;
    FEnded = true;
    for (TComponent* component : FLoaded)
        component->Loaded();
}

} // namespace vcl
