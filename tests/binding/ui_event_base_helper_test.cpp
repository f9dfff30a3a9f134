/*
 * Checks the helper that builds events from a list of parameter kinds chosen at run time and then
 * gives typed access to them through the untyped UIEventBase. A typed add, remove or invoke goes
 * through only when its template types match the event's shape; otherwise it logs an error and
 * leaves the event alone. The tests therefore read both the returned values and the texts in the
 * fixture's log. Later tests cover the mapping from kinds to C++ types, the limit on parameters,
 * and the comparing and printing of kind lists.
 */
#include "binding/ui_event_base_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::LogLevel;
using K = EUIEventParamType;

class UIEventBaseHelperTest : public test::KavoTest {};

TEST_F(UIEventBaseHelperTest, TypedAccessChecksTheShapeAndNamesItInTheError) {
    // The two events differ in one kind only, Int against Long, so a refusal on the second comes
    // from the type and not from the number of parameters.
    auto ints = UIEventBaseHelper::CreatorUIEventBase("Count", {K::Int});
    auto longs = UIEventBaseHelper::CreatorUIEventBase("Total", {K::Long});
    int got = 0;
    auto handle = UIEventBaseHelper::AddEvent<int32_t>(*ints, [&](int32_t v) { got = v; });
    EXPECT_TRUE(handle);
    UIEventBaseHelper::Invoke<int32_t>(*ints, 7);
    EXPECT_EQ(got, 7);
    EXPECT_TRUE(log().Texts().empty());

    EXPECT_FALSE(UIEventBaseHelper::AddEvent<int32_t>(*longs, [](int32_t) {}));
    // The handle belongs to the other event. The shape is checked first, so the handle is not used
    // up and still removes its handler from `ints` at the end.
    EXPECT_FALSE(UIEventBaseHelper::RemoveEvent(*longs, handle));
    UIEventBaseHelper::Invoke<int32_t, std::string>(*longs, 1, "x");
    UIEventBaseHelper::Invoke(*longs);
    // Each text names the operation, the event, the types the caller used and the kinds the event
    // was created with. The invoke without arguments has no types to list, so that part drops out.
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{
                  "添加 当前事件 Total 参数不一致 -- 当前使用参数: int 请使用: 参数个数:1 , Long",
                  "移除 当前事件 Total 参数不一致 -- 当前使用参数: int 请使用: 参数个数:1 , Long",
                  "调用 当前事件 Total 参数不一致 -- 当前使用参数: int string 请使用: 参数个数:1 , Long",
                  "调用 当前事件 Total 参数不一致 请使用: 参数个数:1 , Long",
              }));
    EXPECT_FALSE(longs->HasDelegates());  // a mismatch leaves the event as it was

    EXPECT_TRUE(UIEventBaseHelper::RemoveEvent(*ints, handle));
}

TEST_F(UIEventBaseHelperTest, AnEventMadeInCodeHasItsShapeButAnEmptyKindList) {
    UIEventP1<bool> flag("Flag");
    // The refusal follows from the C++ type, bool against no parameters, while the expected part
    // of the message is printed from the kind list. That list is empty here, hence a count of 0
    // for an event that takes one parameter.
    UIEventBaseHelper::Invoke(*flag.Event());
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"调用 当前事件 Flag 参数不一致 请使用: 参数个数:0"});
    EXPECT_TRUE(UIEventBaseHelper::AddEvent<bool>(*flag.Event(), [](bool) {}));
    const std::vector<K> kinds{K::Bool};
    // Comparing by kinds fails where typed access succeeds, so the two checks cannot stand in for
    // each other on events made in code.
    EXPECT_FALSE(UIEventBaseHelper::ParamEquals(*flag.Event(), &kinds));
}

TEST_F(UIEventBaseHelperTest, CreatedEventsTakeExactlyTheirTypes) {
    // `roundTrip` is a plain function pointer, so the lambdas in the table capture nothing and get
    // the event as an argument.
    struct Case {
        std::vector<K> kinds;
        bool (*roundTrip)(UIEventBase&);
    };
    // One row for each parameter count from zero to five. Each round trip subscribes with the C++
    // types that belong to the row's kinds, raises once and reports whether the values came
    // through.
    const Case cases[] = {
        {{},
         [](UIEventBase& e) {
             int n = 0;
             UIEventBaseHelper::AddEvent(e, [&] { ++n; });
             UIEventBaseHelper::Invoke(e);
             return n == 1;
         }},
        {{K::String},
         [](UIEventBase& e) {
             std::string got;
             UIEventBaseHelper::AddEvent<std::string>(e, [&](const std::string& s) { got = s; });
             UIEventBaseHelper::Invoke<std::string>(e, "v");
             return got == "v";
         }},
        {{K::Float, K::Vector2},
         [](UIEventBase& e) {
             float got = 0;
             UIEventBaseHelper::AddEvent<float, Vector2>(e, [&](float f, const Vector2&) { got = f; });
             UIEventBaseHelper::Invoke<float, Vector2>(e, 0.5f, Vector2());
             return got == 0.5f;
         }},
        {{K::Uint, K::Ulong, K::Double},
         [](UIEventBase& e) {
             uint64_t got = 0;
             UIEventBaseHelper::AddEvent<uint32_t, uint64_t, double>(
                 e, [&](uint32_t, uint64_t u, double) { got = u; });
             UIEventBaseHelper::Invoke<uint32_t, uint64_t, double>(e, 1, 9, 2.0);
             return got == 9;
         }},
        {{K::List_Int, K::List_Long, K::List_String, K::Bool},
         [](UIEventBase& e) {
             size_t got = 0;
             using LI = std::vector<int32_t>;
             using LL = std::vector<int64_t>;
             using LS = std::vector<std::string>;
             UIEventBaseHelper::AddEvent<LI, LL, LS, bool>(
                 e, [&](const LI& a, const LL&, const LS& c, bool) { got = a.size() + c.size(); });
             UIEventBaseHelper::Invoke<LI, LL, LS, bool>(e, {1, 2}, {}, {"s"}, true);
             // Two ints and one string give 2 + 1 = 3; the empty long list is passed but not
             // counted.
             return got == 3;
         }},
        {{K::ParamVo, K::Object, K::Int, K::Long, K::EngineSceneObject},
         [](UIEventBase& e) {
             int n = 0;
             using H = platform::Handle<platform::SceneObject>;
             UIEventBaseHelper::AddEvent<UIBindParamVo*, Object, int32_t, int64_t, H>(
                 e, [&](UIBindParamVo*, const Object&, int32_t, int64_t, const H&) { ++n; });
             // A null pointer, an empty Object and an empty handle are valid arguments, so the
             // handler must still run once.
             UIEventBaseHelper::Invoke<UIBindParamVo*, Object, int32_t, int64_t, H>(e, nullptr, Object(), 1,
                                                                                    2, H());
             return n == 1;
         }},
    };
    for (const Case& c : cases) {
        auto event = UIEventBaseHelper::CreatorUIEventBase("A", c.kinds);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->EventName(), "A");
        EXPECT_EQ(event->AllEventParamType(), c.kinds);
        EXPECT_FALSE(event->HasDelegates());
        // The handler stays subscribed and refers to locals of `roundTrip`, so the event must not
        // be raised again after this call.
        EXPECT_TRUE(c.roundTrip(*event)) << c.kinds.size() << " kinds";
        // One more parameter of any kind is another shape.
        EXPECT_FALSE((UIEventBaseHelper::AddEvent<int32_t, int32_t, int32_t, int32_t, int32_t>(
            *event, [](int32_t, int32_t, int32_t, int32_t, int32_t) {})));
    }
    // One error per row, from the subscription with five int32_t. The last row has five parameters
    // too, but starts with a UIBindParamVo*, so it is refused as well. An error inside a round
    // trip would push the count above the six rows.
    EXPECT_EQ(log().Count(LogLevel::Error), std::size(cases));
}

TEST_F(UIEventBaseHelperTest, CreationFailsPastFiveKindsAndMapsUnknownKindsToInt) {
    // Six kinds are one too many: the result is null, and two errors follow, one with the count
    // and one with the event's name.
    EXPECT_EQ(UIEventBaseHelper::CreatorUIEventBase("Big", std::vector<K>(6, K::Int)), nullptr);
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"最高支持5个参数 如果还想支持就自己扩展 6",
                                        "Big 动态创建泛型事件 失败 请检查原因"}));
    log().Clear();

    // A value the creator has no type for. The event is still made, with int32_t as its parameter,
    // yet its kind list keeps the value as given, so list and shape disagree on purpose.
    const auto unknown = static_cast<K>(16);
    auto event = UIEventBaseHelper::CreatorUIEventBase("Odd", {unknown});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->AllEventParamType(), std::vector<K>{unknown});
    EXPECT_TRUE(event->HasSignature<int32_t>());
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"没有实现这个新类型 16"});
}

TEST_F(UIEventBaseHelperTest, KindListComparisonAndTexts) {
    const std::vector<K> empty, other;
    const std::vector<K> intString{K::Int, K::String}, stringInt{K::String, K::Int}, one{K::Int};
    // Lists are compared by content and order, so two separate empty lists are equal, while a null
    // list differs from an empty one.
    EXPECT_TRUE(UIEventBaseHelper::ParamEquals(&empty, &other));
    EXPECT_FALSE(UIEventBaseHelper::ParamEquals(&empty, nullptr));
    EXPECT_FALSE(UIEventBaseHelper::ParamEquals(nullptr, &empty));
    EXPECT_FALSE(UIEventBaseHelper::ParamEquals(&intString, &stringInt));
    EXPECT_FALSE(UIEventBaseHelper::ParamEquals(&intString, &one));
    EXPECT_TRUE(UIEventBaseHelper::ParamEquals(&intString, &intString));

    // The tips begin with the number of kinds, and a null list gives no text at all. The plain
    // string puts a space before each name, which is why it starts with one.
    EXPECT_EQ(UIEventBaseHelper::GetAllParamTypeTips(&intString), "参数个数:2 , Int , String");
    EXPECT_EQ(UIEventBaseHelper::GetAllParamTypeTips(nullptr), "");
    EXPECT_EQ(UIEventBaseHelper::GetAllParamTypeToString(intString), " Int String");
    EXPECT_EQ(UIEventBaseHelper::GetAllParamTypeToListString({K::List_Int, K::EngineSceneObject}),
              (std::vector<std::string>{"List_Int", "EngineSceneObject"}));
}

}  // namespace
}  // namespace kavo
