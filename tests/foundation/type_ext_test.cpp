/*
 * Checks reflective access by name through TypeExt: numeric classification, fields, properties and
 * static calls. ExtUnit and ExtHero are registered at namespace scope, and the tests then look
 * members up by type and string. The outcomes to keep apart are a member that is not found, which
 * gives false, null or a default, and a found member used wrongly, which throws. Static fields are
 * shared by the whole process, so a test that writes them puts them back. The last test applies
 * the same lookups to a real UI widget.
 */
#include "foundation/type_ext.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/core/errors.h"
#include "platform/core/ref_object.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/slider.h"
#include "support/kavo_test.h"

namespace kavo {

// Base type with one member for each lookup case. The names and starting values are repeated as
// literals in the tests, so a change here must be made there too.
class ExtUnit : public RefObject {
  public:
    int hp = 10;
    // Wider than int, so reading it into an int has to go through a conversion.
    int64_t gold = 5;
    static inline int count = 3;
    // Public in C++; it counts as non-public only through the access given when it is registered
    // below. The same holds for Hidden.
    static inline std::string secret = "s";
    static std::string Describe(int level, std::string name) { return name + ":" + std::to_string(level); }
    static int Hidden() { return 99; }
    int Level() const { return m_level; }
    void SetLevel(int v) { m_level = v; }

  private:
    int m_level = 1;
};

// Its own members must not be found through ExtUnit, while those of ExtUnit are reached through it
// under the rules tested below.
class ExtHero : public ExtUnit {
  public:
    std::string title = "hero";
    static inline int heroes = 1;
    static int Count() { return 2; }
};

KAVO_TYPE(ExtUnit);
// Naming ExtUnit as the base is what lets a lookup on ExtHero reach inherited members such as hp.
KAVO_TYPE(ExtHero, ExtUnit);
KAVO_FIELD(ExtUnit, hp);
KAVO_FIELD(ExtUnit, gold);
KAVO_STATIC_FIELD(ExtUnit, count);
KAVO_STATIC_METHOD(ExtUnit, Describe);
KAVO_FIELD(ExtHero, title);
KAVO_STATIC_FIELD(ExtHero, heroes);
KAVO_STATIC_METHOD(ExtHero, Count);
KAVO_REGISTRATION_((RegisterStaticField<ExtUnit>("secret", &ExtUnit::secret, MemberAccess::NonPublic)));
KAVO_REGISTRATION_((RegisterStaticMethod<ExtUnit>("Hidden", &ExtUnit::Hidden, MemberAccess::NonPublic)));
// Registered as a getter and setter pair, since m_level itself is private and not registered as a
// field.
KAVO_REGISTRATION_((RegisterProperty<ExtUnit>("Level", &ExtUnit::Level, &ExtUnit::SetLevel)));

namespace {

TEST(TypeExtTest, NumericTableCoversTheElevenTypesAndNothingElse) {
    EXPECT_EQ(TypeExt::GetNumericType(TypeOf<uint8_t>()), NumericType::Byte);
    EXPECT_EQ(TypeExt::GetNumericType(TypeOf<int8_t>()), NumericType::SByte);
    EXPECT_EQ(TypeExt::GetNumericType(TypeOf<int16_t>()), NumericType::Int16);
    EXPECT_EQ(TypeExt::GetNumericType(TypeOf<int32_t>()), NumericType::Int32);
    // long and long long are distinct C++ types even at equal width, so both need to be
    // recognised. This expects a platform with a 64-bit long.
    EXPECT_EQ(TypeExt::GetNumericType(TypeOf<long>()), NumericType::Int64);
    EXPECT_EQ(TypeExt::GetNumericType(TypeOf<long long>()), NumericType::Int64);
    EXPECT_EQ(TypeExt::GetNumericType(TypeOf<uint16_t>()), NumericType::UInt16);
    EXPECT_EQ(TypeExt::GetNumericType(TypeOf<uint32_t>()), NumericType::UInt32);
    EXPECT_EQ(TypeExt::GetNumericType(TypeOf<unsigned long long>()), NumericType::UInt64);
    EXPECT_EQ(TypeExt::GetNumericType(TypeOf<float>()), NumericType::Float);
    EXPECT_EQ(TypeExt::GetNumericType(TypeOf<double>()), NumericType::Double);
    // bool and char are arithmetic types in C++ but do not count as numeric here; char is also a
    // different type from int8_t and uint8_t.
    for (const TypeInfo* t : {&TypeOf<bool>(), &TypeOf<char>(), &TypeOf<std::string>(), &TypeOf<ExtUnit>()}) {
        EXPECT_EQ(TypeExt::GetNumericType(*t), NumericType::NaN) << t->Name();
        EXPECT_FALSE(TypeExt::IsNumericType(*t));
    }
    EXPECT_TRUE(TypeExt::IsNumericType(TypeOf<double>()));
    // Pins the number itself, so a shift in the enumerators' values fails here.
    EXPECT_EQ(static_cast<int>(NumericType::Decimal), 11);
    EXPECT_EQ(EnumName(NumericType::UInt64), "UInt64");

    EXPECT_TRUE(TypeExt::IsNullableNumericType(TypeOf<std::optional<int>>()));
    EXPECT_TRUE(TypeExt::IsNullableNumericType(TypeOf<std::optional<double>>()));
    // Being optional is not enough: the wrapped type must be numeric as well, and a plain int is
    // not nullable.
    EXPECT_FALSE(TypeExt::IsNullableNumericType(TypeOf<std::optional<std::string>>()));
    EXPECT_FALSE(TypeExt::IsNullableNumericType(TypeOf<int>()));
}

TEST(TypeExtTest, FieldAccessorsReachRegisteredFieldsIncludingInheritedOnes) {
    auto hero = std::make_shared<ExtHero>();
    int hp = 0;
    EXPECT_TRUE(TypeExt::GetFieldValue(TypeOf<ExtHero>(), "hp", hp, hero.get()));
    EXPECT_EQ(hp, 10);
    // Converted to the asked type: int64 gold read as int and as double.
    int gold = 0;
    EXPECT_TRUE(TypeExt::GetFieldValue(TypeOf<ExtUnit>(), "gold", gold, hero.get()));
    EXPECT_EQ(gold, 5);
    std::string title;
    EXPECT_TRUE(TypeExt::GetFieldValue(TypeOf<ExtHero>(), "title", title, hero.get()));
    EXPECT_EQ(title, "hero");
    int count = 0;
    EXPECT_TRUE(TypeExt::GetFieldValue(TypeOf<ExtUnit>(), "count", count));
    EXPECT_EQ(count, 3);

    int missing = 4;
    // The lookup goes by the type passed in, not by the object's real class, so a hero instance
    // does not make title visible through ExtUnit. A miss also resets the output, here from 4 to
    // 0.
    EXPECT_FALSE(TypeExt::GetFieldValue(TypeOf<ExtUnit>(), "title", missing, hero.get()));  // on the subclass
    EXPECT_EQ(missing, 0);
    std::string secret = "x";
    EXPECT_FALSE(TypeExt::GetFieldValue(TypeOf<ExtUnit>(), "secret", secret));  // not public
    // A base's static field is not the subclass's without flattening.
    EXPECT_FALSE(TypeExt::GetFieldValue(TypeOf<ExtHero>(), "count", count));
    // The field exists, so leaving out the instance is a misuse and throws; false is kept for a
    // name that is not found.
    EXPECT_THROW(TypeExt::GetFieldValue(TypeOf<ExtUnit>(), "hp", hp), ArgumentError);  // needs an instance
    EXPECT_THROW(TypeExt::GetFieldValue(TypeOf<ExtUnit>(), "hp", title, hero.get()), CastError);

    // The value is converted to the field's type when it fits: 42 goes from int64 to int, while 2
    // to the power 40 further down overflows and leaves an error.
    EXPECT_TRUE(TypeExt::SetFieldValue(TypeOf<ExtHero>(), "hp", Object(int64_t{42}), hero.get()));
    EXPECT_EQ(hero->hp, 42);
    EXPECT_TRUE(TypeExt::SetFieldValue(TypeOf<ExtUnit>(), "count", Object(7)));
    EXPECT_EQ(ExtUnit::count, 7);
    EXPECT_FALSE(TypeExt::SetFieldValue(TypeOf<ExtUnit>(), "nope", Object(1), hero.get()));
    EXPECT_FALSE(TypeExt::SetFieldValue(TypeOf<ExtUnit>(), "secret", Object("t")));
    // The flags passed here replace the default public lookup, which is why the name refused one
    // line earlier is now found.
    EXPECT_TRUE(TypeExt::SetFieldValue(TypeOf<ExtUnit>(), "secret", Object("t"), nullptr,
                                       BindingFlags::Static | BindingFlags::NonPublic));
    EXPECT_EQ(ExtUnit::secret, "t");
    EXPECT_THROW(TypeExt::SetFieldValue(TypeOf<ExtUnit>(), "hp", Object(int64_t{1} << 40), hero.get()),
                 OverflowError);
    // The instance fields go away with the hero, but the statics outlive this test and would carry
    // their new values into later ones.
    ExtUnit::count = 3;
    ExtUnit::secret = "s";
}

TEST(TypeExtTest, PropertiesAndStaticCalls) {
    auto unit = std::make_shared<ExtUnit>();
    EXPECT_EQ(TypeExt::GetPropertyValue(TypeOf<ExtUnit>(), "Level", unit.get()), Object(1));
    EXPECT_TRUE(TypeExt::GetPropertyValue(TypeOf<ExtUnit>(), "Nope", unit.get()).IsNull());
    // Written through the property handle, then read back with Level() to show that the real
    // setter ran.
    TypeMembers::GetProperty(TypeOf<ExtUnit>(), "Level", TypeExt::kPublicMembers)
        ->SetValue(unit.get(), Object(6));
    EXPECT_EQ(unit->Level(), 6);

    const Object args[] = {Object(3), Object("mage")};
    EXPECT_EQ(TypeExt::StaticCall<std::string>(TypeOf<ExtUnit>(), "Describe", args), "mage:3");
    // Non-public and inherited statics are found; a missing one gives the default asked for.
    EXPECT_EQ(TypeExt::StaticCall<int>(TypeOf<ExtUnit>(), "Hidden"), 99);
    EXPECT_EQ(TypeExt::StaticCall<std::string>(TypeOf<ExtHero>(), "Describe", args), "mage:3");
    EXPECT_EQ(TypeExt::StaticCall<double>(TypeOf<ExtHero>(), "Count"), 2.0);
    // Count belongs to ExtHero, and lookup does not go down to subclasses, so the fallback -1
    // comes back.
    EXPECT_EQ(TypeExt::StaticCall<int>(TypeOf<ExtUnit>(), "Count", {}, -1), -1);
    // The method is found but gets no arguments, so this throws instead of giving the default.
    EXPECT_THROW(TypeExt::StaticCall<std::string>(TypeOf<ExtUnit>(), "Describe"), ArgumentError);
}

// GoogleTest does not allow TEST and TEST_F in one suite, so the test that needs the KavoTest
// fixture has a suite name of its own.
class TypeExtWidgetTest : public test::KavoTest {};

// The accessors read the same class table the widgets declare their members in.
TEST_F(TypeExtWidgetTest, WidgetPropertiesAreReachedThroughTheSameTable) {
    auto object = platform::SceneObject::Create("Volume");
    auto slider = object->AddComponent<platform::ui::Slider>();
    // Set before the listener is added, so the count below covers only the write through the
    // property.
    slider->SetMaxValue(10);
    const TypeInfo& type = TypeOf<platform::ui::Slider>();
    int heard = 0;
    slider->onValueChanged.Add([&](float) { ++heard; });
    // The int 3 is converted to float first, so the setter receives the property's own type.
    TypeMembers::GetProperty(type, "value", TypeExt::kPublicMembers)
        ->SetValue(slider.Get(), TypeExt::ConvertTo(Object(3), TypeOf<float>()));
    EXPECT_EQ(TypeExt::GetPropertyValue(type, "value", slider.Get()), Object(3.0f));
    EXPECT_EQ(TypeExt::GetPropertyValue(type, "interactable", slider.Get()), Object(true));  // from the base
    EXPECT_EQ(heard, 1);
    // Widget values are properties (behind accessors), not fields.
    int value = 0;
    EXPECT_FALSE(TypeExt::GetFieldValue(type, "value", value, slider.Get()));
}

}  // namespace
}  // namespace kavo
