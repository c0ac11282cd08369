// A weak reference to a component: it turns empty when the component is freed, so code that may
// outlive a control asks the reference instead of keeping its own token, serial or watcher.
#pragma once

#include "vcl/Classes_Components.h"

#include <functional>

namespace vcl {

namespace detail {
// Watches one component through free notification and forgets it when it goes, then runs `gone`
// (when given) while the component is being freed.
class TComponentWatch final : public TComponent {
public:
    TComponentWatch(TComponent* owner, TComponent* target, std::function<void()> gone = {});
    bool IsAlive() const { return FAlive; }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TComponent* FTarget;
    std::function<void()> FGone;
    bool FAlive = true;
};
} // namespace detail

// Holds `T*` until that component is freed, then reads as nullptr. Copies watch the same
// component each on their own; a moved-from reference is empty.
template <class T>
class TComponentRef {
public:
    TComponentRef() = default;
    explicit TComponentRef(T* target) { Reset(target); }
    TComponentRef(const TComponentRef& other) { Reset(other.Get()); }
    TComponentRef& operator=(const TComponentRef& other) {
        if (this != &other)
            Reset(other.Get());
        return *this;
    }
    TComponentRef(TComponentRef&& other) noexcept = default;
    TComponentRef& operator=(TComponentRef&& other) noexcept = default;

    // The component, or nullptr when none was set or it has been freed.
    T* Get() const { return FWatch && FWatch->IsAlive() ? FTarget : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    // Watches `target` instead (nullptr: nothing).
    void Reset(T* target = nullptr) {
        FWatch.reset();
        FTarget = target;
        if (target)
            FWatch = CreateOwned<detail::TComponentWatch>(target);
    }

private:
    T* FTarget = nullptr;
    TOwned<detail::TComponentWatch> FWatch;
};

} // namespace vcl
