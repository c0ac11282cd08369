/*
 * Exercises a reference-counted interface layer. GUIDs are parsed from text or derived from a
 * name. ComPtr counts references and answers As and Supports queries over the interfaces that
 * Implements lists. MakeCounted builds objects, and SafeCall turns exceptions into result codes
 * plus thread error information. The interface structs chain to one another through Parent
 * aliases, so a TDog that lists only IDog still answers a query for IAnimal. gDestroyed is shared
 * by every TDog-derived object, and each test that reads it resets it first.
 */
#include "rtl/ErrorInfo.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

namespace rtl {
namespace {

struct IAnimal : IInterface {
    static constexpr TGUID IID = TGUID::Parse("{7B0C6C14-2E1A-4F5B-9D0E-3A9F4C1B2D01}");
    using Parent = IInterface;
    virtual std::string Name() = 0;
};

struct IDog : IAnimal {
    // Derived from the name at compile time; the Guid test shows the same name always gives the
    // same GUID and a different name gives a different one.
    static constexpr TGUID IID = TGUID::FromName("IDog");
    using Parent = IAnimal;
    virtual std::string Bark() = 0;
};

struct ITagged : IInterface {
    static constexpr TGUID IID = TGUID::FromName("ITagged");
    virtual int Tag() = 0;
};

// Rises once per destructor run of TDog or any class built on it, including a base part left by a
// failed constructor.
int gDestroyed = 0;

class TDog : public Implements<TInterfacedObject, IDog> {
public:
    ~TDog() override { ++gDestroyed; }
    std::string Name() override { return "dog"; }
    std::string Bark() override { return "woof"; }
};

// Adds ITagged to what TDog already answers, so a query starting at ITagged still reaches IDog on
// the same object.
class TTaggedDog : public Implements<TDog, ITagged> {
public:
    int Tag() override { return 7; }
};

struct ICat : IAnimal {
    static constexpr TGUID IID = TGUID::FromName("ICat");
    using Parent = IAnimal;
    virtual std::string Purr() = 0;
};

// Two interfaces with a common parent: the parent is answered through the first of them.
class TDogCat : public Implements<TInterfacedObject, IDog, ICat> {
public:
    std::string Name() override { return "dogcat"; }
    std::string Bark() override { return "woof"; }
    std::string Purr() override { return "purr"; }
};

// Built on TInterfacedObjectNoRef, so releasing ComPtrs never frees it; that is why the test below
// can keep it on the stack.
class TBorrowed : public Implements<TInterfacedObjectNoRef, ITagged> {
public:
    int Tag() override { return 1; }
};

TEST(Guid, ParseFormatAndNameBased) {
    constexpr TGUID g = TGUID::Parse("{63FEF321-0A9E-4F86-8E81-077D59D1EC5C}");
    // D1, D2 and D3 are the first three hex groups, and D4 holds the last eight bytes, split
    // across the final two groups.
    static_assert(g.D1 == 0x63FEF321 && g.D2 == 0x0A9E && g.D3 == 0x4F86 && g.D4[0] == 0x8E && g.D4[7] == 0x5C);
    EXPECT_EQ(g.ToString(), "{63FEF321-0A9E-4F86-8E81-077D59D1EC5C}");
    constexpr TGUID a = TGUID::FromName("INexusPort");
    constexpr TGUID b = TGUID::FromName("INexusPort_Internal");
    static_assert(!(a == b));
    static_assert(a == TGUID::FromName("INexusPort"));
    // For a name-based GUID the top four bits of D3 carry the version, so shifting right by 12
    // leaves 5, and the top two bits of D4[0] are 10, the standard variant.
    EXPECT_EQ(a.D3 >> 12, 5); // version 5
    EXPECT_EQ(a.D4[0] & 0xC0, 0x80);
}

TEST(Guid, Sha1OfKnownTexts) {
    // Standard test vectors pin the hash behind name-based GUIDs.
    const auto empty = detail::Sha1(nullptr, 0);
    EXPECT_EQ(empty[0], 0xda);
    EXPECT_EQ(empty[19], 0x09);
    const uint8_t abc[] = {'a', 'b', 'c'};
    const auto h = detail::Sha1(abc, 3);
    const uint8_t expected[20] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                  0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(h[i], expected[i]) << i;
    std::string sixtyFour(64, 'x'); // padding spills into a second block
    const auto two = detail::Sha1(reinterpret_cast<const uint8_t*>(sixtyFour.data()), 64);
    // Dropping the last byte must change the digest, which shows the whole input and its length
    // reach the hash.
    EXPECT_NE(two, detail::Sha1(reinterpret_cast<const uint8_t*>(sixtyFour.data()), 63));
}

TEST(Interfaces, CountingAndQueries) {
    gDestroyed = 0;
    {
        ComPtr<IDog> dog(new TDog);
        EXPECT_EQ(dog->Bark(), "woof");
        ComPtr<IAnimal> animal = dog.As<IAnimal>();
        ASSERT_TRUE(animal);
        EXPECT_EQ(animal->Name(), "dog");
        // A query for an interface the object does not list yields an empty ComPtr instead of
        // throwing.
        EXPECT_FALSE(dog.As<ITagged>());
        ComPtr<IInterface> unknown = dog.As<IInterface>();
        EXPECT_TRUE(unknown);
        EXPECT_TRUE(SameObject(animal.get(), dog.get()));
        EXPECT_TRUE(Supports<IDog>(animal));
        // Only one of three references is dropped here; animal and unknown keep the object alive
        // until the block closes and both release.
        dog.reset();
        EXPECT_EQ(gDestroyed, 0);
    }
    EXPECT_EQ(gDestroyed, 1);
}

TEST(Interfaces, DerivedClassesAddInterfaces) {
    gDestroyed = 0;
    {
        ComPtr<ITagged> tagged(new TTaggedDog);
        ComPtr<IDog> dog;
        // Supports fills dog on success and returns whether the query worked.
        ASSERT_TRUE(Supports(tagged, dog));
        EXPECT_EQ(dog->Bark(), "woof");
        EXPECT_EQ(dog.As<ITagged>()->Tag(), 7);
        EXPECT_TRUE(SameObject(dog.get(), tagged.get()));
    }
    EXPECT_EQ(gDestroyed, 1);
}

TEST(Interfaces, SharedParentsStayUnambiguous) {
    ComPtr<ICat> cat(new TDogCat);
    ComPtr<IAnimal> animal = cat.As<IAnimal>();
    ASSERT_TRUE(animal);
    EXPECT_EQ(animal->Name(), "dogcat");
    EXPECT_EQ(cat.As<IDog>()->Bark(), "woof");
    // Holds even though IAnimal is reachable through both IDog and ICat.
    EXPECT_TRUE(SameObject(animal.get(), cat.get()));
}

TEST(Interfaces, NoRefObjectsAreNotFreedByReferences) {
    TBorrowed borrowed;
    {
        ComPtr<ITagged> a(&borrowed);
        ComPtr<ITagged> b = a;
        EXPECT_EQ(b->Tag(), 1);
    }
    // Both ComPtrs have released, yet the object stays usable; it is destroyed only when its stack
    // scope ends.
    EXPECT_EQ(borrowed.RefCount(), 0);
}

// Made only by MakeCounted: the constructor takes a move-only tag and reports through a reference.
class TMadeDog : public TDog {
public:
    int Tag() const { return *FTag; }

protected:
    // Protected, so plain new TMadeDog does not compile here; MakeCounted must forward the
    // move-only pointer and the reference through to this constructor.
    TMadeDog(std::unique_ptr<int> tag, std::string& made) : FTag(std::move(tag)) { made = "made"; }

private:
    std::unique_ptr<int> FTag;
};

// A final class cannot be derived from: it lets the maker reach its private constructor.
class TFinalDog final : public TDog {
private:
    friend class rtl::TCountedAccess;
    // The throw happens after the TDog base is built, so the TDog destructor still runs and
    // gDestroyed goes up by one.
    explicit TFinalDog(bool fail) {
        if (fail)
            throw EArgumentException("no dog");
    }
};

TEST(MakeCounted, ReachesProtectedConstructorsAndFreesOnLastRelease) {
    gDestroyed = 0;
    std::string made;
    {
        ComPtr<TMadeDog> dog = MakeCounted<TMadeDog>(std::make_unique<int>(5), made);
        EXPECT_EQ(made, "made");
        EXPECT_EQ(dog->Tag(), 5);
        // A count of 1 right after MakeCounted means the returned ComPtr holds the only reference.
        EXPECT_EQ(dog->RefCount(), 1);
        ComPtr<IAnimal> animal = dog.As<IAnimal>();
        ASSERT_TRUE(animal);
        EXPECT_EQ(animal->Name(), "dog");
        EXPECT_TRUE(dynamic_cast<TMadeDog*>(animal.get()));
        dog.reset();
        EXPECT_EQ(gDestroyed, 0);
    }
    EXPECT_EQ(gDestroyed, 1);
}

TEST(MakeCounted, FinalAndPublicClassesAreMadeAsThemselves) {
    gDestroyed = 0;
    {
        ComPtr<TFinalDog> finalDog = MakeCounted<TFinalDog>(false);
        ComPtr<IDog> publicDog = MakeCounted<TDog>();
        // The class name of an object comes from its dynamic type.
        EXPECT_TRUE(typeid(*finalDog) == typeid(TFinalDog));
        EXPECT_TRUE(typeid(*publicDog.get()) == typeid(TDog));
        EXPECT_EQ(finalDog->RefCount(), 1);
    }
    // Both objects derive from TDog, so both destructions are counted.
    EXPECT_EQ(gDestroyed, 2);
}

TEST(MakeCounted, FailingConstructorLeavesNothing) {
    gDestroyed = 0;
    EXPECT_THROW(MakeCounted<TFinalDog>(true), EArgumentException);
    EXPECT_EQ(gDestroyed, 1); // the base part made before the failure is destroyed, and its memory freed
}

TEST(SafeCall, ExceptionsBecomeErrorInfo) {
    // SafeCall maps a normal return to S_OK and any throw to E_UNEXPECTED. On a throw it stores
    // error information with this source and the exception's text. TakeThreadErrorInfo consumes
    // that information, so the second take at the end finds nothing.
    SetSafeCallSource("Gorvik.so");
    ClearThreadErrorInfo();
    EXPECT_EQ(SafeCall([] {}), S_OK);
    EXPECT_EQ(SafeCall([] { throw Exception("Port not found"); }), E_UNEXPECTED);
    TErrorInfo info;
    ASSERT_TRUE(TakeThreadErrorInfo(info));
    EXPECT_EQ(info.Source, "Gorvik.so");
    EXPECT_EQ(info.Description, "Port not found");
    EXPECT_FALSE(TakeThreadErrorInfo(info));

    // A throw that is not an Exception still maps to E_UNEXPECTED.
    EXPECT_EQ(SafeCall([] { throw 42; }), E_UNEXPECTED);
    try {
        CheckResult(E_UNEXPECTED);
        FAIL() << "no exception";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode, E_UNEXPECTED);
        EXPECT_EQ(e.Message, "Unknown exception");
    }
    // S_FALSE is a success code, so CheckResult lets it pass.
    EXPECT_NO_THROW(CheckResult(S_FALSE));
}

} // namespace
} // namespace rtl
