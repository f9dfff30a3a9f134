/*
 * Checks the value classes behind bound data: assignment, equality, ordering, text forms and
 * notification. SetValue takes the new value, a force flag and a notify flag. An equal, unforced
 * value stops there; otherwise the value is stored, then the untyped subscribers run, then the
 * typed ones if notify is set. The templates at the top apply this rule to one value class at a
 * time, and the tests after them cover what differs between kinds.
 */
#include "binding/ui_data_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "binding/ui_data.h"
#include "platform/core/id_source.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::LogLevel;

class UIDataValueTest : public test::KavoTest {};

// Counts the calls of both subscriber lists of one value.
template <class V>
struct Probe {
    using T = typename V::ValueType;
    // Both lambdas capture this, so a probe must not be copied or moved, and it must outlive any
    // later SetValue on the value it watches.
    explicit Probe(V& v) {
        v.AddValueChangeAction(UIDataValue::Action([this] { ++untyped; }));
        v.AddValueChangeAction(typename V::ChangeAction([this](const T& n, const T& o) {
            ++typed;
            lastNew = n;
            lastOld = o;
        }));
    }
    int untyped = 0;
    int typed = 0;
    // For list kinds T is a shared pointer, so these two hold the lists that were passed to the
    // subscriber.
    T lastNew{};
    T lastOld{};
};

// The assignment rule for one kind: an equal value changes nothing unless forced; a silent store still
// runs the untyped list.
template <class V>
void CheckAssignment(const typename V::ValueType& same, const typename V::ValueType& other) {
    // The two arguments must differ under the kind's own equality, or the unforced writes below
    // would change nothing.
    V v;
    // Stored with force, since it may equal the initial value, and before the probe subscribes, so
    // the counters start at 0.
    v.SetValue(same, true, false);
    Probe<V> p(v);
    EXPECT_FALSE(v.SetValue(same, false, true));
    EXPECT_EQ(p.untyped, 0);
    EXPECT_EQ(p.typed, 0);
    // Forced: the equal value still reaches both lists, so each counter becomes 1.
    EXPECT_TRUE(v.SetValue(same, true, true));
    EXPECT_EQ(p.untyped, 1);
    EXPECT_EQ(p.typed, 1);
    // With notify off only the untyped counter moves on, to 2, while the typed one stays at 1.
    EXPECT_TRUE(v.SetValue(other, false, false));
    EXPECT_EQ(p.untyped, 2);
    EXPECT_EQ(p.typed, 1);
    EXPECT_TRUE(v.SetValue(same, false, true));
    EXPECT_EQ(p.typed, 2);
    EXPECT_TRUE(V::Equal(&v, &v));
}

TEST_F(UIDataValueTest, AssignmentRuleHoldsForEveryKind) {
    CheckAssignment<UIDataValueBool>(true, false);
    CheckAssignment<UIDataValueString>(UIDataText("a"), UIDataText());
    CheckAssignment<UIDataValueInt>(5, 6);
    CheckAssignment<UIDataValueFloat>(1.5f, 2.5f);
    CheckAssignment<UIDataValueVector3>(Vector3{1, 2, 3}, Vector3{1, 2, 4});
    // The second list is empty, which is also what a new list value holds, so this covers the way
    // back to the initial content.
    CheckAssignment<UIDataValueListInt>(std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1}),
                                        std::make_shared<std::vector<int32_t>>());
    CheckAssignment<UIDataValueListLong>(std::make_shared<std::vector<int64_t>>(std::vector<int64_t>{1}),
                                         std::make_shared<std::vector<int64_t>>(std::vector<int64_t>{2}));
    CheckAssignment<UIDataValueListString>(
        std::make_shared<std::vector<std::string>>(std::vector<std::string>{"a"}),
        std::make_shared<std::vector<std::string>>(std::vector<std::string>{"b"}));
    // 2 to the power of 40 does not fit in 32 bits, so a value cut short on the way would be
    // noticed.
    CheckAssignment<UIDataValueLong>(int64_t{1} << 40, 3);
    CheckAssignment<UIDataValueUInt>(0xFFFFFFFFu, 1u);
    CheckAssignment<UIDataValueVector2>(Vector2{1, 2}, Vector2{2, 1});
    CheckAssignment<UIDataValueColor>(Color{0.5f, 0.5f, 0.5f, 1}, Color{1, 1, 1, 1});
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(UIDataValueTest, TypedSubscribersGetTheArgumentAndTheOldValue) {
    UIDataValueInt v;
    Probe<UIDataValueInt> p(v);
    // The stores go 0 to 4 and then 4 to 9, so the last call must report 9 as new and 4 as old.
    v.SetValue(4, false, true);
    v.SetValue(9, false, true);
    EXPECT_EQ(p.lastNew, 9);
    EXPECT_EQ(p.lastOld, 4);
}

TEST_F(UIDataValueTest, EqualityThresholds) {
    struct Case {
        const char* what;
        bool changed;
        bool result;
    };
    // The start value is stored with force, so it is in place even where it equals the initial 0;
    // the result says whether the second store counted as a change.
    auto floatChange = [](float from, float to) {
        UIDataValueFloat v;
        v.SetValue(from, true, false);
        return v.SetValue(to, false, true);
    };
    // A new vector is zero, so the offset is the exact difference on each axis.
    auto vectorChange = [](float offset) {
        UIDataValueVector3 v;
        return v.SetValue(Vector3{offset, offset, offset}, false, true);
    };
    auto colorChange = [](float offset) {
        UIDataValueColor v;  // white
        return v.SetValue(Color{1 - offset, 1 - offset, 1 - offset, 1 - offset}, false, true);
    };
    auto vector2Change = [](float offset) {
        UIDataValueVector2 v;
        return v.SetValue(Vector2{offset, offset}, false, true);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each pair of rows lies on either side of the kind's tolerance: a float step of 0.00005
    // counts as equal, one of 0.0002 does not. NaN equals nothing, itself included, so storing it
    // is a change each time.
    const Case cases[] = {
        {"float 1 -> 1.00005", false, floatChange(1.0f, 1.00005f)},
        {"float 1 -> 1.0002", true, floatChange(1.0f, 1.0002f)},
        {"float NaN -> NaN", true, floatChange(nan, nan)},
        {"float 0 -> NaN", true, floatChange(0, nan)},
        {"vector3 3e-6 per axis", false, vectorChange(3e-6f)},
        {"vector3 1e-5 per axis", true, vectorChange(1e-5f)},
        {"vector2 3e-6 per axis", false, vector2Change(3e-6f)},
        {"vector2 1e-5 per axis", true, vector2Change(1e-5f)},
        {"color 3e-6 per channel", false, colorChange(3e-6f)},
        {"color 1e-5 per channel", true, colorChange(1e-5f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.changed) << c.what;
}

TEST_F(UIDataValueTest, SubscriberListsRemoveThenAppendAndWalkASnapshot) {
    UIDataValueInt v;
    std::vector<std::string> calls;
    UIDataValue::Action a([&] { calls.push_back("a"); });
    UIDataValue::Action b([&] { calls.push_back("b"); });
    v.AddValueChangeAction(a);
    // Adding an action first removes its earlier entry, so a is called once and not twice.
    v.AddValueChangeAction(a);
    v.SetValue(1, false, true);
    EXPECT_EQ(calls, std::vector<std::string>{"a"});

    calls.clear();
    v.AddValueChangeAction(b);
    v.AddValueChangeAction(a);  // moves a behind b
    v.SetValue(2, false, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));

    // A callback that removes itself and the one after it: the walk skips the removed one.
    calls.clear();
    // Declared before it is assigned, so that the lambda can refer to the action it belongs to and
    // remove it.
    UIDataValue::Action self;
    self = UIDataValue::Action([&] {
        calls.push_back("self");
        v.RemoveValueChangeAction(self);
        v.RemoveValueChangeAction(a);
    });
    // Both are taken out and added again to get the order self, a, b, which puts a right behind
    // the action that removes it.
    v.RemoveValueChangeAction(a);
    v.RemoveValueChangeAction(b);
    v.AddValueChangeAction(self);
    v.AddValueChangeAction(a);
    v.AddValueChangeAction(b);
    v.SetValue(3, false, true);
    // b still runs although the list shrank during the walk, and it is the only action left
    // afterwards.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "b"}));
    EXPECT_EQ(v.ValueChangeActionCount(), 1);
}

TEST_F(UIDataValueTest, AThrowingUntypedSubscriberKeepsTheValueAndSkipsTheRest) {
    UIDataValueInt v;
    int later = 0;
    int typed = 0;
    v.AddValueChangeAction(UIDataValue::Action([] { throw std::runtime_error("boom"); }));
    v.AddValueChangeAction(UIDataValue::Action([&] { ++later; }));
    v.AddValueChangeAction(UIDataValueInt::ChangeAction([&](const int32_t&, const int32_t&) { ++typed; }));
    // The exception reaches the caller of SetValue. By then 7 is already stored, but neither the
    // second untyped action nor the typed one has run.
    EXPECT_THROW(v.SetValue(7, false, true), std::runtime_error);
    EXPECT_EQ(v.GetValue(), 7);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(typed, 0);
    const auto errors = log().Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The error is logged as well as thrown, and its text contains the exception's message.
    EXPECT_NE(errors[0].find("boom"), std::string::npos) << errors[0];
}

TEST_F(UIDataValueTest, EqualityFlavoursOfAnIntValue) {
    auto five = std::make_shared<UIDataValueInt>();
    five->SetValue(5, false, false);
    auto other = std::make_shared<UIDataValueInt>();
    other->SetValue(5, false, false);

    EXPECT_TRUE(five->Equals(Object(int32_t{5})));
    EXPECT_FALSE(five->Equals(Object(int64_t{5})));  // exact type only
    EXPECT_FALSE(five->Equals(Object(other)));       // another value object is not a raw 5
    EXPECT_TRUE(five->Equals(Object(five)));         // this very object
    EXPECT_FALSE(five->Equals(Object()));
    EXPECT_TRUE(five->Equals(other.get()));  // typed equality
    // The cast picks the typed overload; a null pointer is unequal, not an error.
    EXPECT_FALSE(five->Equals(static_cast<const UIDataValueInt*>(nullptr)));
    EXPECT_TRUE(*five == *other);
    // The static form accepts null on both sides: two nulls are equal, a null and a value are not.
    EXPECT_TRUE(UIDataValueInt::Equal(nullptr, nullptr));
    EXPECT_FALSE(UIDataValueInt::Equal(five.get(), nullptr));

    // A subclass is another class: typed equality says no.
    struct Derived : UIDataValueInt {};
    Derived d;
    // Both hold 5, so only the difference in class can make them unequal.
    d.SetValue(5, false, false);
    EXPECT_FALSE(five->Equals(&d));

    UIDataValueString text;
    EXPECT_FALSE(text.Equals(Object(std::string())));  // absent is not ""
    text.SetValue(UIDataText("x"), false, false);
    EXPECT_TRUE(text.Equals(Object("x")));
}

TEST_F(UIDataValueTest, OrderingPerKind) {
    UIDataValueUInt big, one;
    // Read as a signed number this value would be -1 and sort below 1.
    big.SetValue(0xFFFFFFFFu, false, false);
    one.SetValue(1u, false, false);
    EXPECT_TRUE(big > one);  // unsigned
    UIDataValueInt neg, pos;
    neg.SetValue(-1, false, false);
    pos.SetValue(1, false, false);
    EXPECT_TRUE(neg < pos);
    EXPECT_TRUE(neg <= pos);
    // The untouched list is empty and sorts below the one with two elements.
    UIDataValueListInt shortList, longList;
    longList.SetValue(std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1, 2}), false, false);
    EXPECT_TRUE(longList > shortList);
    EXPECT_TRUE(shortList <= longList);
    // Vectors have no order: (0,0,0) and (1,1,1) are neither less nor greater, and unlike bools
    // and colours they log nothing.
    UIDataValueVector3 a, b;
    b.SetValue(Vector3{1, 1, 1}, false, false);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(a > b);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    // Both are False, yet even >= and <= answer false: comparing bools by size only logs an error
    // that names the operator.
    UIDataValueBool t, f;
    EXPECT_FALSE(t > f);
    EXPECT_FALSE(t < f);
    EXPECT_FALSE(t >= f);
    EXPECT_FALSE(t <= f);
    UIDataValueColor c1, c2;
    EXPECT_FALSE(c1 < c2);
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"注意你正在对比2个bool的 大小 >", "注意你正在对比2个bool的 大小 <",
                                        "注意你正在对比2个bool的 大小 >=", "注意你正在对比2个bool的 大小 <=",
                                        "请不要比较这个类型 Color"}));
}

TEST_F(UIDataValueTest, InitialValuesAndTextForms) {
    UIDataValueColor color;
    EXPECT_EQ(color.GetValue(), (Color{1, 1, 1, 1}));
    EXPECT_EQ(color.ToString(), "RGBA(1.000, 1.000, 1.000, 1.000)");
    // Channels are written with three decimals, so 0.25 becomes 0.250, whereas vectors and floats
    // use the short form.
    color.SetValue(Color{0.25f, 0.5f, 0, 1}, false, false);
    EXPECT_EQ(color.ToString(), "RGBA(0.250, 0.500, 0.000, 1.000)");

    UIDataValueString text;
    // A new text value is absent. It prints as "" and hashes to 0, but still differs from a stored
    // "".
    EXPECT_FALSE(text.GetValue().has_value());
    EXPECT_EQ(text.ToString(), "");
    EXPECT_EQ(text.GetHashCode(), 0u);
    EXPECT_TRUE(text.SetValue(UIDataText(""), false, true));  // "" differs from absent

    UIDataValueVector3 v3;
    v3.SetValue(Vector3{1, 2.5f, -3}, false, false);
    EXPECT_EQ(v3.ToString(), "X:1 Y:2.5 Z:-3");
    UIDataValueVector2 v2;
    v2.SetValue(Vector2{0.1f, 2}, false, false);
    EXPECT_EQ(v2.ToString(), "X:0.1 Y:2");

    UIDataValueFloat f;
    f.SetValue(0.1f, false, false);
    EXPECT_EQ(f.ToString(), "0.1");
    UIDataValueBool b;
    EXPECT_EQ(b.ToString(), "False");
    UIDataValueLong l;
    // Too large for 32 bits, so the text shows that the full 64-bit number is kept.
    l.SetValue(-9000000000LL, false, false);
    EXPECT_EQ(l.ToString(), "-9000000000");

    UIDataValueListInt list;
    ASSERT_TRUE(list.GetValue());
    EXPECT_TRUE(list.GetValue()->empty());
    EXPECT_EQ(list.ToString(), "List<Int32>");
    EXPECT_EQ(list.UIBindDataType(), EUIBindDataType::List_Int);
    EXPECT_EQ(list.UIDataValueType().Name(), "List<Int32>");
    EXPECT_EQ(text.UIDataValueType().Name(), "String");
}

TEST_F(UIDataValueTest, ListsCopyInAndKeepTheirOwnList) {
    UIDataValueListInt v;
    // Keeps the pointer to the value's internal list, to check later that SetValue fills this same
    // list instead of replacing it.
    const auto own = v.GetValue();
    auto mine = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1, 2});
    EXPECT_TRUE(v.SetValue(mine, false, true));
    mine->push_back(3);  // does not reach the value
    EXPECT_EQ(v.GetValue(), own);
    EXPECT_EQ(*v.GetValue(), (std::vector<int32_t>{1, 2}));

    // The own list given back: unequal only when forced, and the elements stay.
    Probe<UIDataValueListInt> p(v);
    EXPECT_FALSE(v.SetValue(own, false, true));
    // Source and target are the same list here, so clearing the target before copying would lose
    // the elements 1 and 2.
    EXPECT_TRUE(v.SetValue(own, true, true));
    EXPECT_EQ(p.untyped, 1);
    EXPECT_EQ(*v.GetValue(), (std::vector<int32_t>{1, 2}));

    // Typed subscribers see the previous elements, not the live list.
    EXPECT_TRUE(v.SetValue(std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{7}), false, true));
    ASSERT_TRUE(p.lastOld);
    // The internal list already holds 7 by now, so the subscriber must have been given a copy of
    // the old elements.
    EXPECT_EQ(*p.lastOld, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(*p.lastNew, (std::vector<int32_t>{7}));

    // An absent list fails before anything changes, forced or not.
    EXPECT_THROW(v.SetValue(nullptr, false, true), ArgumentError);
    EXPECT_THROW(v.SetValue(nullptr, true, true), ArgumentError);
    EXPECT_EQ(*v.GetValue(), (std::vector<int32_t>{7}));
    // One call came from the forced store and one from storing 7; the two failed stores added
    // none.
    EXPECT_EQ(p.untyped, 2);

    EXPECT_TRUE(v.Equals(Object(std::vector<int32_t>{7})));
    // The same number in 64-bit elements is a different type and therefore unequal.
    EXPECT_FALSE(v.Equals(Object(std::vector<int64_t>{7})));
}

TEST_F(UIDataValueTest, SetValueFromAnotherValueChecksItsType) {
    UIDataValueInt target;
    UIDataValueInt source;
    source.SetValue(3, false, false);
    UIDataValueFloat wrong;
    EXPECT_TRUE(target.SetValueFrom(&source, false, true));
    EXPECT_EQ(target.GetValue(), 3);
    // An equal value gives false without an error, so the log below contains only the null and the
    // wrong type.
    EXPECT_FALSE(target.SetValueFrom(&source, false, true));  // equal now
    // Force does not get past the checks: a null source and a float source are both refused, and
    // the target keeps 3.
    EXPECT_FALSE(target.SetValueFrom(nullptr, true, true));
    EXPECT_FALSE(target.SetValueFrom(&wrong, true, true));
    EXPECT_EQ(target.GetValue(), 3);
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"Int32 失败，Value为空",
                                        "失败，类型不一致 当前类型 Int32 传入类型 Single"}));
}

TEST_F(UIDataValueTest, ADatumHoldsItsDrawnIdUntilItGoes) {
    // Declared outside the block, so the id can still be looked up once the datum is gone.
    int32_t id = 0;
    {
        UIData data("hp", std::make_shared<UIDataValueInt>());
        id = data.DataGuid();
        EXPECT_NE(id, 0);
        EXPECT_TRUE(IdSource::Default().IsHeld(id));
        EXPECT_EQ(data.Name(), "hp");
        EXPECT_EQ(data.DataValue()->UIBindDataType(), EUIBindDataType::Int);
    }
    EXPECT_FALSE(IdSource::Default().IsHeld(id));
    // A restored datum takes the id it is given and may come without a value.
    auto restored = UIData::Restored("mp", 1234, nullptr);
    EXPECT_EQ(restored->DataGuid(), 1234);
    EXPECT_FALSE(restored->DataValue());
}

}  // namespace
}  // namespace kavo
