// The two lifetime tools: a component reference that empties when its component is freed, and a
// call posted to the message loop that is dropped when the component it works on went first.
#include "common/VclTestSupport.h"

#include "vcl/ComponentRef.h"
#include "vcl/Forms.h"
#include "vcl/PostedCall.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vcl;

class Lifetime : public vcltest::VclTest {
protected:
    ~Lifetime() override { DestroyToolkitGlobals(); }
    std::vector<std::string> Ran;
};

TEST_F(Lifetime, AReferenceEmptiesWhenItsComponentIsFreed) {
    auto* owner = Create<TComponent>(nullptr);
    auto* child = Create<TComponent>(owner);
    TComponentRef<TComponent> ref(child);
    TComponentRef<TComponent> copy = ref;
    EXPECT_EQ(ref.Get(), child);
    EXPECT_EQ(copy.Get(), child);

    TComponentRef<TComponent> moved = std::move(copy);
    EXPECT_EQ(moved.Get(), child);

    FreeObject(owner); // the child goes with its owner
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(moved.Get(), nullptr);
    EXPECT_FALSE(ref);
}

TEST_F(Lifetime, AReferenceMayGoFirstAndBeSetAgain) {
    TOwned<TComponent> first(Create<TComponent>(nullptr));
    TOwned<TComponent> second(Create<TComponent>(nullptr));
    {
        TComponentRef<TComponent> gone(first.get());
    } // the watch leaves before its component: freeing that later must not reach it
    TComponentRef<TComponent> ref(first.get());
    ref.Reset(second.get());
    first.reset();
    EXPECT_EQ(ref.Get(), second.get()); // the old component no longer counts
    ref.Reset();
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(Lifetime, APostedCallRunsFromTheLoopInOrder) {
    TOwned<TComponent> target(Create<TComponent>(nullptr));
    PostCall(target.get(), [this] { Ran.push_back("first"); });
    PostCall(target.get(), [this] { Ran.push_back("second"); });
    EXPECT_TRUE(Ran.empty()); // not before the current message is done
    Application().ProcessMessages();
    const std::vector<std::string> expected = {"first", "second"};
    EXPECT_EQ(Ran, expected);
    Application().ProcessMessages();
    EXPECT_EQ(Ran, expected); // each runs once
}

TEST_F(Lifetime, APostedCallIsDroppedWhenItsTargetWentFirst) {
    TOwned<TComponent> kept(Create<TComponent>(nullptr));
    TOwned<TComponent> freed(Create<TComponent>(nullptr));
    PostCall(freed.get(), [this] { Ran.push_back("freed"); });
    PostCall(kept.get(), [this] { Ran.push_back("kept"); });
    freed.reset();
    Application().ProcessMessages();
    EXPECT_EQ(Ran, std::vector<std::string>{"kept"});
}

// What a dropped call holds (the links and ports of a device's work) goes with its target, not
// whenever the loop next runs; also for a target that the application owns, as it owns the call.
TEST_F(Lifetime, ADroppedCallLetsGoOfWhatItHoldsWithItsTarget) {
    for (TComponent* owner : {static_cast<TComponent*>(nullptr), static_cast<TComponent*>(&Application())}) {
        SCOPED_TRACE(owner ? "owned by the application" : "without owner");
        auto* target = Create<TComponent>(owner);
        const auto held = std::make_shared<int>(0);
        PostCall(target, [this, held] { Ran.push_back("dropped"); });
        EXPECT_EQ(held.use_count(), 2);
        FreeObject(target);
        EXPECT_EQ(held.use_count(), 1);
        Application().ProcessMessages();
        EXPECT_TRUE(Ran.empty());
    }
}

TEST_F(Lifetime, APostedCallMayFreeItsTargetAndItsErrorGoesToTheApplication) {
    auto* target = Create<TComponent>(nullptr);
    std::string shown;
    Application().OnException = [&shown](TObject*, const std::exception& e) { shown = e.what(); };
    PostCall(target, [target] {
        target->Free();
        throw std::runtime_error("the port went away");
    });
    PostCall(target, [this] { Ran.push_back("after free"); });
    Application().ProcessMessages();
    EXPECT_EQ(shown, "the port went away");
    EXPECT_TRUE(Ran.empty());
}

TEST_F(Lifetime, PendingCallsEndWithTheApplication) {
    TOwned<TComponent> target(Create<TComponent>(nullptr));
    PostCall(target.get(), [this] { Ran.push_back("late"); });
    DestroyToolkitGlobals(); // the leak check sees nothing left
    Application().ProcessMessages();
    EXPECT_TRUE(Ran.empty());
}

} // namespace
