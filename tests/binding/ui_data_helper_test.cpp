/*
 * Checks the typed helpers for making, reading, writing and watching data values. They choose the
 * value class from a kind or a C++ type and then work on a bare value or on a datum that wraps
 * one. A type mismatch does not throw: reads return a fallback, writes return false or leave the
 * value alone, and an error is logged. The tests therefore check the result together with the log,
 * and clear the log where a later step needs a fresh start.
 */
#include "binding/ui_data_helper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::LogLevel;

class UIDataHelperTest : public test::KavoTest {};

TEST_F(UIDataHelperTest, FactoryMakesEachKindWithItsInitialValue) {
    struct Case {
        EUIBindDataType kind;
        std::string text;
    };
    // Each row pairs a kind with the text of its initial value. Lists show their type name instead
    // of their elements, and a colour starts as opaque white.
    const Case cases[] = {
        {EUIBindDataType::Bool, "False"},
        {EUIBindDataType::String, ""},
        {EUIBindDataType::Int, "0"},
        {EUIBindDataType::Float, "0"},
        {EUIBindDataType::Vector3, "X:0 Y:0 Z:0"},
        {EUIBindDataType::List_Int, "List<Int32>"},
        {EUIBindDataType::List_Long, "List<Int64>"},
        {EUIBindDataType::List_String, "List<String>"},
        {EUIBindDataType::Long, "0"},
        {EUIBindDataType::Uint, "0"},
        {EUIBindDataType::Vector2, "X:0 Y:0"},
        {EUIBindDataType::Color, "RGBA(1.000, 1.000, 1.000, 1.000)"},
    };
    for (const Case& c : cases) {
        auto v = UIDataHelper::GetNewDataValue(c.kind);
        EXPECT_EQ(v->UIBindDataType(), c.kind) << EnumName(c.kind);
        EXPECT_EQ(UIDataHelper::GetValueToString(*v), c.text) << EnumName(c.kind);
        // Making a value from an existing value must yield a separate object, so that writing one
        // does not touch the other.
        EXPECT_NE(UIDataHelper::GetNewDataValue(*v), v);
    }
    // A new list value holds an empty list, not a null pointer, so it can be dereferenced straight
    // away.
    EXPECT_TRUE(
        UIDataHelper::GetValue<UIDataListString>(*UIDataHelper::GetNewDataValue(EUIBindDataType::List_String))
            ->empty());
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    // Kinds without a value class fall back to an Int of 0 and log an error. 99 is outside the
    // enumeration and appears in the message as a plain number.
    for (auto kind : {EUIBindDataType::Ulong, EUIBindDataType::Double, static_cast<EUIBindDataType>(99)}) {
        auto v = UIDataHelper::GetNewDataValue(kind);
        EXPECT_EQ(v->UIBindDataType(), EUIBindDataType::Int);
        EXPECT_EQ(UIDataHelper::GetValue<int32_t>(*v), 0);
    }
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"没有实现这个类型 Ulong", "没有实现这个类型 Double",
                                        "没有实现这个类型 99"}));
}

TEST_F(UIDataHelperTest, TypedReadsAreExactTypeAndLogMismatches) {
    UIDataValueFloat f;
    f.SetValue(2.5f, false, false);
    UIDataValueInt i;
    i.SetValue(3, false, false);

    EXPECT_EQ(UIDataHelper::GetValue<float>(f), 2.5f);
    // A mismatched read returns the type's zero value, or the caller's fallback if one is given,
    // as with the 7 below.
    EXPECT_EQ(UIDataHelper::GetValue<int32_t>(f), 0);
    EXPECT_EQ(UIDataHelper::GetValue<int32_t>(f, 7), 7);
    EXPECT_EQ(UIDataHelper::GetValue<int64_t>(i), 0);  // no widening
    EXPECT_EQ(UIDataHelper::GetValue<Color>(i), (Color{0, 0, 0, 0}));
    // For text and lists the fallback is an absent value, not "" or an empty list.
    EXPECT_FALSE(UIDataHelper::GetValue<UIDataText>(i).has_value());
    EXPECT_FALSE(UIDataHelper::GetValue<UIDataListInt>(i));
    // One line for each of the six mismatched reads, in order; the matching float read adds none.
    EXPECT_EQ(
        log().Texts(LogLevel::Error),
        (std::vector<std::string>{
            "获取值转型失败，当前类型是: Single 不是：Int32",
            "获取值转型失败，当前类型是: Single 不是：Int32", "获取值转型失败，当前类型是: Int32 不是：Int64",
            "获取值转型失败，当前类型是: Int32 不是：Color", "获取值转型失败，当前类型是: Int32 不是：String",
            "获取值转型失败，当前类型是: Int32 不是：List<Int32>"}));

    UIData data("n", std::make_shared<UIDataValueInt>());
    EXPECT_TRUE(UIDataHelper::Set<int32_t>(data, 11, false));
    EXPECT_EQ(UIDataHelper::GetValue<int32_t>(data), 11);
    // The datum holds an Int, so the read as float returns the fallback of 1.5, not 11.
    EXPECT_EQ(UIDataHelper::GetValue<float>(data, 1.5f), 1.5f);
}

TEST_F(UIDataHelperTest, TypedWritesAnswerForTheTypeNotTheChange) {
    auto data = std::make_shared<UIData>("n", std::make_shared<UIDataValueInt>());
    int calls = 0;
    UIDataHelper::AddValueChangeAction(*data, UIDataValue::Action([&] { ++calls; }));
    // The result says that the type fits. Whether anything changed shows only in the number of
    // calls.
    EXPECT_TRUE(UIDataHelper::Set<int32_t>(*data, 0, false));  // unchanged: still true
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(UIDataHelper::Set<int32_t>(*data, 0, true));
    EXPECT_EQ(calls, 1);
    // The type is checked before anything else, so even a forced write of a float to an Int datum
    // notifies nobody.
    EXPECT_FALSE(UIDataHelper::Set<float>(*data, 1.0f, true));
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);
    log().Clear();

    UIDataValueString text;
    text.SetValue(UIDataText("x"), false, false);
    // The answer is true because int32_t matches the target, although the text source is refused,
    // logged, and the value stays 0.
    EXPECT_TRUE(UIDataHelper::SetValueFrom<int32_t>(*data->DataValue(), &text, false));
    EXPECT_EQ(UIDataHelper::GetValue<int32_t>(*data), 0);
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"失败，类型不一致 当前类型 Int32 传入类型 String"});
    // Here the requested float does not match the Int target, so the answer is false.
    EXPECT_FALSE(UIDataHelper::SetValueFrom<float>(*data, &text, false));

    UIDataValueInt four;
    four.SetValue(4, false, false);
    // Without a flag this overload forces the write, so the second, equal write notifies too: 1
    // call from before plus 2 makes 3.
    EXPECT_TRUE(UIDataHelper::SetValueFrom(*data, &four));
    EXPECT_TRUE(UIDataHelper::SetValueFrom(*data, &four));  // forced
    EXPECT_EQ(calls, 3);
    // Without a type argument the source decides the answer: text cannot go into an Int.
    EXPECT_FALSE(UIDataHelper::SetValueFrom(*data, &text));
}

TEST_F(UIDataHelperTest, ValueObjectByKind) {
    UIDataValueInt i;
    i.SetValue(5, false, false);
    EXPECT_TRUE(UIDataHelper::GetValueObject(i).Is<int32_t>());
    UIDataValueUInt u;
    EXPECT_TRUE(UIDataHelper::GetValueObject(u).Is<uint32_t>());
    UIDataValueString s;
    // Absent text becomes a null object; only text that has been set comes back as a string.
    EXPECT_TRUE(UIDataHelper::GetValueObject(s).IsNull());
    s.SetValue(UIDataText("t"), false, false);
    EXPECT_EQ(UIDataHelper::GetValueObject(s).As<std::string>(), "t");
    UIDataValueVector3 v;
    EXPECT_TRUE(UIDataHelper::GetValueObject(v).Is<Vector3>());
    UIDataValueListLong l;
    l.SetValue(std::make_shared<std::vector<int64_t>>(std::vector<int64_t>{1, 2}), false, false);
    // The object carries the list's elements as a vector, not the shared pointer held by the
    // value.
    EXPECT_EQ(UIDataHelper::GetValueObject(l).As<std::vector<int64_t>>(), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    // A value class of game code reporting a kind outside the enumeration.
    struct Odd : UIDataValueBase<int32_t> {
        // 42 matches no enumerator, which sends GetValueObject into its fallback although the
        // stored type is a normal int32_t.
        EUIBindDataType UIBindDataType() const override { return static_cast<EUIBindDataType>(42); }
        const TypeInfo& UIDataValueType() const override { return TypeOf<int32_t>(); }
        bool EqualsValue(const int32_t& v) const override { return v == m_Value; }
    };
    Odd odd;
    const Object o = UIDataHelper::GetValueObject(odd);
    // The fallback is the text "null", not a null object, so callers cannot detect it with IsNull.
    ASSERT_TRUE(o.IsText());
    EXPECT_EQ(o.As<std::string>(), "null");
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"此类型未实现 42"});
}

TEST_F(UIDataHelperTest, ChangeHooksOfADatum) {
    auto data = std::make_shared<UIData>("hp", std::make_shared<UIDataValueInt>());
    int untyped = 0;
    int typedNew = -1;
    // The actions are kept in variables because removal must be given the same action that was
    // added.
    UIDataValue::Action a([&] { ++untyped; });
    UIDataValueInt::ChangeAction t([&](const int32_t& n, const int32_t&) { typedNew = n; });
    UIDataHelper::AddValueChangeAction(*data, a);
    // Adding the same action again does not double it, so the write below counts only once.
    UIDataHelper::AddValueChangeAction(*data, a);
    UIDataHelper::AddValueChangeAction<int32_t>(*data, t);
    UIDataHelper::Set<int32_t>(*data, 2, false);
    EXPECT_EQ(untyped, 1);
    EXPECT_EQ(typedNew, 2);
    UIDataHelper::RemoveValueChangeAction(*data, a);
    UIDataHelper::RemoveValueChangeAction<int32_t>(*data, t);
    UIDataHelper::Set<int32_t>(*data, 3, false);
    EXPECT_EQ(untyped, 1);
    EXPECT_EQ(typedNew, 2);
    // A float hook cannot be attached to an Int datum; the attempt only logs an error.
    UIDataHelper::AddValueChangeAction<float>(*data, UIDataValueFloat::ChangeAction());
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"获取值转型失败，当前类型是: Int32 不是：Single"});
    log().Clear();

    // A datum can be restored without a value. Adding and removing a hook then each log one error
    // and do nothing else.
    auto empty = UIData::Restored("mp", 5, nullptr);
    UIDataHelper::AddValueChangeAction(*empty, a);
    UIDataHelper::RemoveValueChangeAction(*empty, a);
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"mp 这个数据没有值", "mp 这个数据没有值"}));
}

}  // namespace
}  // namespace kavo
