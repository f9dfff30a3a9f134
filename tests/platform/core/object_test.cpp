/*
 * Exercises Object, a holder for one value of a run-time type: numbers, text, enums, references,
 * lists or boxed structs. Values go in by conversion and come out through Is, As and TryGet, which
 * match the exact type except for references and lists. The sample types differ in what they
 * provide, such as a base, an interface, ToString or operator==, so that the fallbacks show.
 * Equality, hashing and formatting are then checked on the same kinds of value.
 */
#include "platform/core/object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "platform/core/engine_object.h"
#include "platform/engine/math_types.h"

namespace kavo {
namespace {
namespace object_test {

class Base : public RefObject {};
// Has no RefObject base, so reading a reference as this type needs a cast across the object's
// class hierarchy.
class IShape {
  public:
    virtual ~IShape() = default;
};
class Derived : public Base, public IShape {};
class Named : public RefObject {
  public:
    std::string ToString() const override { return "named!"; }
};
class Other : public RefObject {};

class TestEngineObject : public platform::EngineObject {
  public:
    using EngineObject::EngineObject;
    // Makes MarkDestroyed callable from the test, so an instance can count as destroyed while
    // shared pointers still hold it.
    void Destroy() { MarkDestroyed(); }
};

enum class EState { Idle, Busy };
KAVO_ENUM(EState, Idle, Busy);

struct Point {
    int x = 0;
    int y = 0;
    // Gives boxed points equality by value; Opaque has no such operator and falls back to the
    // identity of its box.
    bool operator==(const Point&) const = default;
    std::string ToString() const { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
};
struct Opaque {
    int v = 1;
};

TEST(ObjectTest, ReadsAreExactType) {
    Object big = int64_t{5};
    EXPECT_TRUE(big.Is<int64_t>());
    EXPECT_TRUE(big.Is<long long>());  // the same 64-bit integer
    EXPECT_FALSE(big.Is<int32_t>());
    EXPECT_FALSE(big.Is<uint64_t>());
    EXPECT_FALSE(big.Is<double>());
    int32_t narrow = 7;
    // A refused TryGet returns false and leaves the output as it was, even though 5 would fit an
    // int32_t.
    EXPECT_FALSE(big.TryGet(narrow));
    EXPECT_EQ(narrow, 7);
    EXPECT_EQ(big.As<int64_t>(), 5);
    try {
        big.As<int32_t>();
        FAIL() << "expected CastError";
    } catch (const CastError& e) {
        EXPECT_STREQ(e.what(), "Unable to cast object of type 'Int64' to type 'Int32'.");
    }
    // An empty Object has no number to give, so a value read throws; a shared_ptr read of an empty
    // Object gives null instead.
    EXPECT_THROW(Object().As<int32_t>(), CastError);
    // Widening is refused as well: a held float is not readable as a double.
    EXPECT_THROW(Object(1.5f).As<double>(), CastError);
    EXPECT_EQ(Object(uint8_t{200}).As<uint8_t>(), 200);
    EXPECT_EQ(Object(int16_t{-3}).GetKind(), Object::Kind::Int16);
    EXPECT_EQ(Object("text").As<std::string>(), "text");
    // A null C string becomes the null Object, not empty text.
    EXPECT_TRUE(Object(static_cast<const char*>(nullptr)).IsNull());
    EXPECT_EQ(Object(EState::Busy).As<EState>(), EState::Busy);
    // Enums and their underlying integers are kept apart in both directions.
    EXPECT_FALSE(Object(EState::Busy).Is<int>());
    EXPECT_FALSE(Object(1).Is<EState>());
    EXPECT_EQ(Object(true).GetType(), &TypeOf<bool>());
    EXPECT_EQ(Object().GetType(), nullptr);
}

TEST(ObjectTest, ReferencesReadAsBaseClassesAndInterfaces) {
    auto derived = std::make_shared<Derived>();
    Object o = derived;
    EXPECT_TRUE(o.IsRef());
    EXPECT_EQ(o.As<std::shared_ptr<Base>>(), derived);
    EXPECT_EQ(o.As<std::shared_ptr<RefObject>>(), derived);
    // The IShape part may lie at another address than the object's start, so the expected pointer
    // is made with a static_cast from Derived.
    EXPECT_EQ(o.As<std::shared_ptr<IShape>>().get(), static_cast<IShape*>(derived.get()));
    EXPECT_FALSE(o.Is<std::shared_ptr<Other>>());
    EXPECT_THROW(o.As<std::shared_ptr<Other>>(), CastError);
    // The type reported is that of the instance, whatever pointer type was used to read it.
    EXPECT_EQ(o.GetType(), &TypeOf<Derived>());
    // A null reference reads as null, not as an error.
    EXPECT_EQ(Object().As<std::shared_ptr<Base>>(), nullptr);
    EXPECT_TRUE(Object(std::shared_ptr<Base>()).IsNull());
    // Only null reads as a null reference; a held number is still a cast error.
    EXPECT_THROW(Object(3).As<std::shared_ptr<Base>>(), CastError);
}

TEST(ObjectTest, DestroyedEngineObjectReadsAsNull) {
    auto go = std::make_shared<TestEngineObject>("Hero");
    Object o = go;
    // An Object made from a handle must behave like one made from the shared pointer, both before
    // and after destruction.
    Object viaHandle = platform::Handle<TestEngineObject>(go);
    EXPECT_EQ(o.ToText(), "Hero");
    EXPECT_EQ(viaHandle, o);
    EXPECT_FALSE(o.IsNull());
    go->Destroy();
    // Destruction shows through Objects boxed earlier: the null state is looked up at each read,
    // not fixed when the value was stored.
    for (const Object* x : {&o, &viaHandle}) {
        EXPECT_TRUE(x->IsNull());
        EXPECT_FALSE(x->IsRef());
        EXPECT_FALSE(x->Is<std::shared_ptr<platform::EngineObject>>());
        EXPECT_EQ(x->As<std::shared_ptr<platform::EngineObject>>(), nullptr);
        EXPECT_EQ(x->Ref(), nullptr);
        EXPECT_EQ(x->ToText(), "");
        // The raw accessor still returns the instance, which the local pointer keeps alive.
        EXPECT_EQ(x->GetRefEvenIfDestroyed(), go);
    }
}

TEST(ObjectTest, TextForms) {
    auto named = std::make_shared<Named>();
    struct Case {
        Object value;
        const char* text;
    };
    // Null gives empty text, booleans are capitalised, and an enum value without a name prints its
    // number. A reference or struct without its own ToString prints its type name, and a list
    // prints its type, not its elements.
    const Case cases[] = {
        {Object(), ""},
        {true, "True"},
        {false, "False"},
        {int8_t{-5}, "-5"},
        {uint8_t{250}, "250"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
        {0.1f, "0.1"},
        {0.1, "0.1"},
        {1e20, "1E+20"},
        {std::nan(""), "NaN"},
        {"中文", "中文"},
        {EState::Busy, "Busy"},
        {static_cast<EState>(9), "9"},
        {std::make_shared<Other>(), "Other"},
        {named, "named!"},
        {std::vector<int32_t>{1, 2}, "List<Int32>"},
        {std::vector<Object>{1, "a"}, "List<Object>"},
        {Point{1, 2}, "(1, 2)"},
        {Opaque{}, "Opaque"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.ToText(), c.text);
}

TEST(ObjectTest, Lists) {
    Object typed = std::vector<int32_t>{1, 2, 3};
    ASSERT_TRUE(typed.IsList());
    EXPECT_EQ(typed.Items()->size(), 3u);
    EXPECT_EQ((*typed.Items())[2].As<int32_t>(), 3);
    EXPECT_TRUE(typed.Is<std::vector<int32_t>>());
    EXPECT_FALSE(typed.Is<std::vector<int64_t>>());
    EXPECT_EQ(typed.As<std::vector<int32_t>>(), (std::vector<int32_t>{1, 2, 3}));
    // The reverse does not hold: an object list is not readable as a list of int32_t, even if the
    // elements would fit.
    EXPECT_EQ(typed.As<std::vector<Object>>().size(), 3u);  // any list reads as a list of objects
    EXPECT_EQ(typed.ElementType(), &TypeOf<int32_t>());

    Object untyped = std::vector<Object>{1, 2};
    EXPECT_TRUE(untyped.IsList());
    EXPECT_FALSE(untyped.Is<std::vector<int32_t>>());  // an object list is not an int list
    // An untyped list has no single element type to report, so the result is null.
    EXPECT_EQ(untyped.ElementType(), nullptr);
    EXPECT_EQ(Object(3).Items(), nullptr);

    Object texts = std::vector<std::string>{"a", "b"};
    EXPECT_EQ(texts.As<std::vector<std::string>>()[1], "b");
}

TEST(ObjectTest, BoxedValues) {
    Object p = Point{3, 4};
    EXPECT_TRUE(p.Is<Point>());
    EXPECT_EQ(p.As<Point>(), (Point{3, 4}));
    EXPECT_FALSE(p.Is<Opaque>());
    EXPECT_EQ(p.GetType(), &TypeOf<Point>());
    EXPECT_EQ(p, Object(Point{3, 4}));
    EXPECT_NE(p, Object(Point{3, 5}));
    // Engine values box too, with their own text and (approximate) equality.
    Object v = Vector3(1, 2, 3);
    EXPECT_EQ(v.ToText(), "(1.00, 2.00, 3.00)");
    // The third component is a few float steps above 3, so exact comparison would say the vectors
    // differ.
    EXPECT_EQ(v, Object(Vector3(1, 2, 3 + 1e-6f)));
    EXPECT_EQ(v.As<Vector3>().z, 3.0f);
    EXPECT_FALSE(v.Is<Vector2>());
    EXPECT_EQ(Format("{0}", Object(Color::white())), "RGBA(1.000, 1.000, 1.000, 1.000)");
    Object opaque = Opaque{};
    // Compared with itself it is the same box; a second Opaque with equal contents is a different
    // one.
    EXPECT_EQ(opaque, opaque);  // no ==: identity of the box
    EXPECT_NE(opaque, Object(Opaque{}));
}

TEST(ObjectTest, EqualityAndHash) {
    auto ref = std::make_shared<Other>();
    Object list = std::vector<int32_t>{1};
    struct Case {
        Object a, b;
        bool equal;
    };
    // NaN equals NaN here, unlike plain floating-point comparison, so a stored NaN can be found
    // again as a key.
    const Case cases[] = {
        {Object(), Object(), true},
        {1, 1, true},
        {1, int64_t{1}, false},  // same number, different types
        {1, 2, false},
        {1.0, 1.0f, false},
        {std::nan(""), std::nan(""), true},
        {0.0, -0.0, true},
        {"a", "a", true},
        {"a", "b", false},
        {EState::Busy, EState::Busy, true},
        {EState::Busy, 1, false},
        {ref, ref, true},
        {ref, std::make_shared<Other>(), false},
        {list, list, true},                          // the same list
        {list, std::vector<int32_t>{1}, false},      // lists compare by identity
        {Object(), std::shared_ptr<Other>(), true},  // a null pointer boxes as null
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.ToText() << " vs " << c.b.ToText();
        // Equal values must hash alike or unordered containers would miss them. This matters for
        // 0.0 and -0.0, whose bits differ.
        if (c.equal) {
            EXPECT_EQ(c.a.Hash(), c.b.Hash()) << c.a.ToText();
        }
    }
    // Four values go in and three stay: int 1, the text "1" and int64_t 1 are distinct, and the
    // last int 1 is a duplicate.
    std::unordered_set<Object> set{1, "1", int64_t{1}, 1};
    EXPECT_EQ(set.size(), 3u);
}

TEST(ObjectTest, FormatsAsTheHeldValue) {
    EXPECT_EQ(Format("{0:F2}", Object(1.5)), "1.50");
    // The format specifier reaches the held value, so 255 with X prints as it would unboxed.
    EXPECT_EQ(Format("{0:X}", Object(255)), "FF");
    EXPECT_EQ(Format("[{0}]", Object()), "[]");
    EXPECT_EQ(Format("{0} {1}", Object(true), Object("x")), "True x");
    EXPECT_EQ(Format("{0}|{0:D}", Object(EState::Busy)), "Busy|1");
    // A width is a minimum: the text has six characters, so a width of 4 neither pads nor cuts it.
    EXPECT_EQ(Format("{0,4}", Object(Point{1, 2})), "(1, 2)");
    EXPECT_EQ(Format("{0}", Object(0.1f)), "0.1");
}

TEST(ObjectTest, FromEnumByRunTimeType) {
    // The type is passed as run-time data, yet the result equals an Object made directly from the
    // enum value.
    Object o = Object::FromEnum(TypeOf<EState>(), 1);
    EXPECT_EQ(o.As<EState>(), EState::Busy);
    EXPECT_EQ(o, Object(EState::Busy));
}

}  // namespace object_test
}  // namespace
}  // namespace kavo
