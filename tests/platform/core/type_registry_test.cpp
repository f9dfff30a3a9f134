/*
 * Tests the run-time type registry and the enum tables built on it. Sample classes and enums are
 * registered by macros at namespace scope, and the tests then reach them through TypeOf, by name
 * or from a live instance. A type has one TypeInfo entry, so results are compared by address. Some
 * types are left unregistered on purpose, to separate what can be described from what can be found
 * by name. The enum tests cover naming, ordering, flags, parsing and formatting.
 */
#include "platform/core/type_registry.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/core/format.h"

namespace kavo::test_types {

// The pure virtual method makes this class abstract, so the registry must offer no factory for it.
class Animal : public RefObject {
  public:
    virtual int Legs() const = 0;
};

class IPet {
  public:
    virtual ~IPet() = default;
};

// An interface extending another, so that collecting a class's interfaces has to go more than one
// level deep.
class IGuard : public IPet {};

class Dog : public Animal, public IGuard {
  public:
    int Legs() const override { return 4; }
};

class Puppy : public Dog {};

class Singleton : public RefObject {
    // The private constructor leaves the registry no way to create an instance, although the class
    // is not abstract.
    Singleton() = default;
};

// Declared out of numeric order, so that sorting by value can be told apart from declaration
// order.
enum class ELayer { Top = 10, Pop = 1, Mid = 5 };
enum class ESmall : uint8_t { Low = 1, High = 200 };
// AB equals A | B, a named combination that competes with its single bits when a value is turned
// into text.
enum class EHide : int32_t { None = 0, A = 1, B = 2, C = 4, AB = 3 };
enum class ENeg : int16_t { Minus = -1, Zero = 0 };
// Gets no table, so its names are unknown at run time and only its numbers can be printed or
// parsed.
enum class EUnregistered { X, Y };

}  // namespace kavo::test_types

namespace outside {
// Lives outside the kavo namespace, to show that registration and formatting do not depend on it.
enum class EMode { Simple, Fancy };
enum Plain { PlainA = 3, PlainB = 7 };
}  // namespace outside

namespace kavo::test_types {
// The arguments are the type, its base and then its interfaces; void fills the base position for
// an interface that has none.
KAVO_TYPE(Animal, RefObject);
KAVO_TYPE(IPet);
KAVO_TYPE(IGuard, void, IPet);
KAVO_TYPE(Dog, Animal, IGuard);
KAVO_TYPE(Puppy, Dog);
KAVO_TYPE(Singleton, RefObject);
KAVO_ENUM(ELayer, Top, Pop, Mid);
KAVO_ENUM(ESmall, Low, High);
KAVO_FLAGS(EHide, None, A, B, C, AB);
KAVO_ENUM(ENeg, Minus, Zero);
}  // namespace kavo::test_types

// Used at global scope with qualified names, for a scoped and an unscoped enum.
KAVO_ENUM(outside::EMode, Simple, Fancy);
KAVO_ENUM(outside::Plain, PlainA, PlainB);

namespace kavo {
namespace {

// Full names of these are checked: they stay in the unnamed namespace itself.
struct Outer {
    struct Inner {};
};
template <class T>
struct Box {};

// Never registered nor named by TypeOf before an instance asks for its type.
class NeverNamed : public RefObject {};

namespace type_registry_test {

using namespace test_types;

TEST(TypeRegistryTest, NamesBaseAndFlags) {
    const TypeInfo& dog = TypeOf<Dog>();
    EXPECT_EQ(dog.Name(), "Dog");
    EXPECT_EQ(dog.FullName(), "kavo::test_types::Dog");
    EXPECT_EQ(dog.BaseType(), &TypeOf<Animal>());
    EXPECT_EQ(TypeOf<Animal>().BaseType(), &TypeOf<RefObject>());
    ASSERT_EQ(dog.Interfaces().size(), 1u);
    EXPECT_EQ(dog.Interfaces()[0], &TypeOf<IGuard>());
    // Interfaces() lists only the direct ones; AllInterfaces() adds IPet, inherited through
    // IGuard, after the interface that brings it in.
    EXPECT_EQ(dog.AllInterfaces(), (std::vector<const TypeInfo*>{&TypeOf<IGuard>(), &TypeOf<IPet>()}));
    // Puppy declares no interfaces itself and gets both from Dog.
    EXPECT_EQ(TypeOf<Puppy>().AllInterfaces().size(), 2u);
    EXPECT_TRUE(TypeOf<IPet>().IsInterface());
    EXPECT_FALSE(dog.IsInterface());
    EXPECT_TRUE(TypeOf<Animal>().IsAbstract());
    EXPECT_FALSE(dog.IsAbstract());
    EXPECT_TRUE(dog.IsClass());
    EXPECT_TRUE(dog.IsRegistered());
    // Const and reference qualifiers are ignored, giving the same entry.
    EXPECT_EQ(&TypeOf<const Dog&>(), &dog);
    EXPECT_EQ(dog.Module().name, "kavo");

    EXPECT_EQ(TypeOf<int32_t>().Name(), "Int32");
    EXPECT_EQ(TypeOf<long long>().Name(), "Int64");
    EXPECT_EQ(TypeOf<std::string>().Name(), "String");
    EXPECT_EQ(TypeOf<std::vector<int32_t>>().Name(), "List<Int32>");
    // Simple names drop namespaces and enclosing classes; template arguments stay as written.
    EXPECT_EQ(TypeOf<Outer::Inner>().Name(), "Inner");
    EXPECT_EQ(TypeOf<Box<Outer::Inner>>().Name(), "Box<kavo::(anonymous namespace)::Outer::Inner>");
    EXPECT_TRUE(TypeOf<double>().IsPrimitive());
    EXPECT_TRUE(TypeOf<double>().IsValueType());
    EXPECT_FALSE(TypeOf<std::string>().IsPrimitive());
    EXPECT_TRUE(TypeOf<ELayer>().IsEnum());
    EXPECT_FALSE(TypeOf<ELayer>().IsPrimitive());
}

TEST(TypeRegistryTest, Factory) {
    auto made = TypeOf<Puppy>().CreateInstance();
    ASSERT_NE(made, nullptr);
    // The factory returns a base pointer, so the run-time type shows that a Puppy was really made.
    EXPECT_EQ(&made->GetType(), &TypeOf<Puppy>());
    EXPECT_FALSE(TypeOf<Animal>().CanCreate());
    // Asking for an instance that cannot be made returns null and does not throw.
    EXPECT_EQ(TypeOf<Animal>().CreateInstance(), nullptr);
    EXPECT_FALSE(TypeOf<Singleton>().CanCreate());  // no public default constructor
    EXPECT_FALSE(TypeOf<int>().CanCreate());
}

TEST(TypeRegistryTest, LookupByName) {
    EXPECT_EQ(FindType("kavo::test_types::Puppy"), &TypeOf<Puppy>());
    EXPECT_EQ(FindTypeBySimpleName("Puppy"), &TypeOf<Puppy>());
    EXPECT_EQ(FindTypeBySimpleName("ELayer"), &TypeOf<ELayer>());
    // FindType needs the full name with its namespaces; the bare name works only with
    // FindTypeBySimpleName.
    EXPECT_EQ(FindType("Puppy"), nullptr);
    // Seen but never registered: described, but not found by name.
    EXPECT_EQ(TypeOf<EUnregistered>().Name(), "EUnregistered");
    EXPECT_EQ(FindTypeBySimpleName("EUnregistered"), nullptr);
    // Lookup by type_info does find the entry, because TypeOf has already created it above.
    EXPECT_EQ(FindType(typeid(EUnregistered)), &TypeOf<EUnregistered>());
    auto all = RegisteredTypes();
    EXPECT_NE(std::find(all.begin(), all.end(), &TypeOf<Dog>()), all.end());
}

TEST(TypeRegistryTest, InstanceAndAssignability) {
    auto puppy = std::make_shared<Puppy>();
    auto never = std::make_shared<NeverNamed>();
    struct Case {
        const TypeInfo& type;
        const RefObject* obj;
        bool instance;
    };
    // Bases and inherited interfaces count as matches. A null object is an instance of nothing,
    // and neither a never-registered class nor a non-class type such as int may cause a failure.
    const Case cases[] = {
        {TypeOf<Puppy>(), puppy.get(), true},     {TypeOf<Dog>(), puppy.get(), true},
        {TypeOf<Animal>(), puppy.get(), true},    {TypeOf<IPet>(), puppy.get(), true},
        {TypeOf<RefObject>(), puppy.get(), true}, {TypeOf<Singleton>(), puppy.get(), false},
        {TypeOf<Dog>(), nullptr, false},          {TypeOf<Dog>(), never.get(), false},
        {TypeOf<int>(), puppy.get(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type.IsInstance(c.obj), c.instance) << c.type.Name();

    EXPECT_TRUE(TypeOf<IPet>().IsAssignableFrom(TypeOf<Puppy>()));
    EXPECT_TRUE(TypeOf<Animal>().IsAssignableFrom(TypeOf<Animal>()));
    // Assignability runs one way: a Dog need not be a Puppy.
    EXPECT_FALSE(TypeOf<Puppy>().IsAssignableFrom(TypeOf<Dog>()));
    EXPECT_TRUE(TypeOf<Puppy>().IsSubclassOf(TypeOf<RefObject>()));
    // A type is assignable from itself but is not its own subclass.
    EXPECT_FALSE(TypeOf<Puppy>().IsSubclassOf(TypeOf<Puppy>()));
}

TEST(TypeRegistryTest, RunTimeTypeOfUnregisteredClass) {
    std::shared_ptr<RefObject> obj = std::make_shared<NeverNamed>();
    // Asking the instance creates the entry from its dynamic class alone, before the test has
    // named the type through TypeOf.
    const TypeInfo& t = obj->GetType();
    EXPECT_EQ(t.Name(), "NeverNamed");
    EXPECT_EQ(t.FullName(), "kavo::(anonymous namespace)::NeverNamed");
    EXPECT_TRUE(t.IsClass());
    EXPECT_TRUE(t.IsInstance(obj.get()));
    EXPECT_EQ(obj->ToString(), "NeverNamed");
    // Naming it later in C++ completes the same entry.
    EXPECT_EQ(&TypeOf<NeverNamed>(), &t);
    // The factory becomes available once TypeOf has named the class at compile time.
    EXPECT_TRUE(t.CanCreate());
    // The dynamic class, not the static one.
    std::shared_ptr<Animal> a = std::make_shared<Puppy>();
    EXPECT_EQ(a->GetType().Name(), "Puppy");
}

TEST(TypeRegistryTest, ModuleScopeAttributesRegistrations) {
    // Local classes are used because nothing else can have registered them before the scope is
    // opened.
    struct Local : RefObject {};
    {
        // Registrations made while this object lives are credited to "Extra"; the inner braces end
        // it before the checks.
        TypeModuleScope scope("Extra");
        RegisterType<Local, RefObject>();
    }
    EXPECT_EQ(TypeOf<Local>().Module().name, "Extra");
    EXPECT_GE(TypeOf<Local>().Module().order, 1);
    struct Later : RefObject {};
    // With the scope gone, registrations are credited to the default module again.
    RegisterType<Later, RefObject>();
    EXPECT_EQ(TypeOf<Later>().Module().name, "kavo");
}

#ifdef KAVO_TEST_MODULE_PATH
TEST(TypeRegistryTest, ModuleLoadedWithDlopenRegistersIntoTheResidentRegistry) {
    void* handle = nullptr;
    {
        // The library's static registrations run inside dlopen, so the scope must already be open
        // when it is called.
        TypeModuleScope scope("TestModule");
        // RTLD_LOCAL keeps the library's symbols out of global lookup, so the test reaches its
        // types through the registry by name.
        handle = dlopen(KAVO_TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    }
    ASSERT_NE(handle, nullptr) << dlerror();  // never closed: its types stay registered
    const TypeInfo* thing = FindType("kavo::module_test::ModuleThing");
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->Name(), "ModuleThing");
    EXPECT_EQ(thing->Module().name, "TestModule");
    EXPECT_EQ(thing->BaseType(), &TypeOf<RefObject>());
    auto made = thing->CreateInstance();
    ASSERT_NE(made, nullptr);
    // The instance made by the library must report the very entry found here, not a second copy of
    // it.
    EXPECT_EQ(&made->GetType(), thing);
    EXPECT_TRUE(TypeOf<RefObject>().IsInstance(made.get()));

    const TypeInfo* mode = FindTypeBySimpleName("EModuleMode");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(mode->Enum(), nullptr);
    // The enum's C++ type is not available here, so its table is used with a plain number.
    EXPECT_EQ(mode->Enum()->NameOf(1), "Beta");
}
#endif

TEST(EnumTableTest, NamesAndOrder) {
    EXPECT_EQ(EnumName(ELayer::Pop), "Pop");
    EXPECT_EQ(EnumName(static_cast<ELayer>(7)), "7");
    // Without a table, the number is the only text available.
    EXPECT_EQ(EnumName(EUnregistered::Y), "1");
    EXPECT_EQ(EnumName(ESmall::High), "High");
    // Printed as the number 255, not as a character, although the underlying type is a byte.
    EXPECT_EQ(EnumName(static_cast<ESmall>(255)), "255");
    EXPECT_EQ(EnumName(ENeg::Minus), "Minus");
    EXPECT_EQ(EnumName(static_cast<ENeg>(-5)), "-5");
    // The engine's order: ascending by value, whatever the declaration order.
    EXPECT_EQ(EnumValues<ELayer>(), (std::vector<ELayer>{ELayer::Pop, ELayer::Mid, ELayer::Top}));
    EXPECT_EQ(EnumNames<ELayer>(), (std::vector<std::string>{"Pop", "Mid", "Top"}));
    // Negative values sort as their unsigned bits: last.
    EXPECT_EQ(EnumValues<ENeg>(), (std::vector<ENeg>{ENeg::Zero, ENeg::Minus}));
    EXPECT_TRUE(EnumValues<EUnregistered>().empty());
    EXPECT_TRUE(IsEnumDefined(ELayer::Mid));
    EXPECT_FALSE(IsEnumDefined(static_cast<ELayer>(2)));
}

TEST(EnumTableTest, FlagNames) {
    struct Case {
        int value;
        const char* text;
    };
    // A combined name is preferred to its parts: 7 gives "AB, C", not "A, B, C". If a bit has no
    // name the whole value is printed as a number, so 9 is "9" although its lowest bit is A.
    const Case cases[] = {
        {0, "None"}, {1, "A"}, {3, "AB"}, {5, "A, C"}, {7, "AB, C"}, {6, "B, C"}, {8, "8"}, {9, "9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnumName(static_cast<EHide>(c.value)), c.text) << c.value;
    EXPECT_TRUE(HasFlag(static_cast<EHide>(7), EHide::AB));
    // All the bits asked for must be set; A alone does not satisfy AB.
    EXPECT_FALSE(HasFlag(EHide::A, EHide::AB));
}

TEST(EnumTableTest, Parse) {
    struct Case {
        const char* text;
        bool ignoreCase;
        bool ok;
        int value;
    };
    // Blanks around the text are ignored, and numbers are accepted whether or not they name a
    // value. Names joined by a comma are combined with a bitwise or: Pop is 1 and Mid is 5, so the
    // result is 5. An empty item after a comma fails the whole text.
    const Case cases[] = {
        {"Pop", false, true, 1},     {"  Mid ", false, true, 5}, {"pop", false, false, 0},
        {"pop", true, true, 1},      {"10", false, true, 10},    {"99", false, true, 99},  // any number fits
        {"+3", false, true, 3},      {"-4", false, true, -4},    {"", false, false, 0},
        {"   ", false, false, 0},    {"Nope", false, false, 0},  {"1.5", false, false, 0},
        {"Pop,Mid", false, true, 5}, {"Pop,", false, false, 0},  {"3x", false, false, 0},
    };
    for (const Case& c : cases) {
        // Starts at Top, a value no failing row expects to parse, so an overwritten output would
        // show.
        ELayer out = ELayer::Top;
        EXPECT_EQ(TryParseEnum(c.text, out, c.ignoreCase), c.ok) << c.text;
        int want = c.ok ? c.value : static_cast<int>(ELayer::Top);  // unchanged on failure
        EXPECT_EQ(static_cast<int>(out), want) << c.text;
    }
    EHide hide{};
    EXPECT_TRUE(TryParseEnum("A, C", hide));
    // A is 1 and C is 4, which together make 5, a value with no enumerator of its own.
    EXPECT_EQ(hide, static_cast<EHide>(5));
    ESmall small{};
    EXPECT_TRUE(TryParseEnum("255", small));
    // Numbers are checked against the underlying type's range: a byte ends at 255 and cannot be
    // negative.
    EXPECT_FALSE(TryParseEnum("256", small));
    EXPECT_FALSE(TryParseEnum("-1", small));
    ENeg neg{};
    // 40000 is above the int16_t maximum of 32767, while -32768 is exactly the minimum.
    EXPECT_FALSE(TryParseEnum("40000", neg));
    EXPECT_TRUE(TryParseEnum("-32768", neg));
    EUnregistered unregistered{};
    EXPECT_TRUE(TryParseEnum("1", unregistered));
    EXPECT_EQ(unregistered, EUnregistered::Y);
    // A number can be parsed without a table, but a name cannot.
    EXPECT_FALSE(TryParseEnum("Y", unregistered));
}

TEST(EnumTableTest, FormatPrintsNamesInAnyNamespace) {
    EXPECT_EQ(Format("{0}", ELayer::Pop), "Pop");
    EXPECT_EQ(Format("{0}", outside::EMode::Fancy), "Fancy");
    EXPECT_EQ(Format("{0}|{1}", outside::PlainB, static_cast<EHide>(5)), "PlainB|A, C");
    // A width of 5 pads the three-letter name on the left.
    EXPECT_EQ(Format("{0,5}", ELayer::Mid), "  Mid");
    EXPECT_EQ(Format("{0:D}", ELayer::Top), "10");
    // Hex output follows the size of the underlying type: -1 in 16 bits is FFFF, not eight digits.
    EXPECT_EQ(Format("{0:X}", ENeg::Minus), "FFFF");
    EXPECT_EQ(Format("{0}", EUnregistered::Y), "1");
}

}  // namespace type_registry_test
}  // namespace
}  // namespace kavo
