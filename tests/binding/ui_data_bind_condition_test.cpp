#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "binding/ui_bind_data_table.h"
#include "binding/ui_data_bind_active.h"
#include "binding/ui_data_bind_bool.h"
#include "binding/ui_data_bind_change.h"
#include "binding/ui_data_bind_condition.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::Handle;
using platform::LogLevel;
using platform::SceneObject;
using platform::ui::CanvasGroup;

// A condition bind that exposes its joined result and its selection.
class ProbeBool : public UIDataBindBool {
  public:
    void OnValueChanged() override { ++changes; }
    using UIDataBindBool::GetResult;
    SelectList& Selection() { return m_DataSelectDic; }
    int changes = 0;
};

// A table on an inactive root with Int "n", Float "f", Bool "b", String "s" and Vector3 "v".
class ConditionTest : public test::KavoTest {
  protected:
    void SetUp() override {
        test::KavoTest::SetUp();
        root = SceneObject::Create("tpl");
        root->SetActive(false);
        table = root->AddComponent<UIBindDataTable>();
        for (auto [name, kind] :
             std::vector<std::pair<std::string, EUIBindDataType>>{{"n", EUIBindDataType::Int},
                                                                  {"f", EUIBindDataType::Float},
                                                                  {"b", EUIBindDataType::Bool},
                                                                  {"s", EUIBindDataType::String},
                                                                  {"v", EUIBindDataType::Vector3},
                                                                  {"m", EUIBindDataType::Int}})
            table->AddData(std::make_shared<UIData>(name, UIDataHelper::GetNewDataValue(kind)));
    }
    std::shared_ptr<UIData> Data(const std::string& name) { return table->FindData(name); }
    // A bind on a new child selecting `names`, bound.
    template <class B>
    Handle<B> Bind(const std::string& object, std::vector<std::string> names) {
        auto bind = SceneObject::Create(object, root.Get())->template AddComponent<B>();
        for (auto& n : names)
            bind->SelectData(n);
        root->SetActive(true);
        bind->Initialize(true);
        log().Clear();  // the first unbind of names that held no datum yet
        return bind;
    }
    template <class T>
    void Set(const std::string& name, const T& v) {
        UIDataHelper::Set<T>(*Data(name), v, false);
    }

    Handle<SceneObject> root;
    Handle<UIBindDataTable> table;
};

TEST_F(ConditionTest, ComparisonPerKindAndMode) {
    Set<int32_t>("n", 5);
    Set<float>("f", 1.0f);
    Set<bool>("b", true);
    Set<UIDataText>("s", UIDataText("on"));
    struct Case {
        const char* data;
        UICompareModeEnum mode;
        Object reference;
        bool reverse;
        bool expected;
    };
    using M = UICompareModeEnum;
    const Case cases[] = {
        {"n", M::GreatEqual, int32_t{5}, false, true},
        {"n", M::GreatEqual, int32_t{5}, true, false},
        {"n", M::Great, int32_t{5}, false, false},
        {"n", M::Less, int32_t{6}, false, true},
        {"n", M::LessEqual, int32_t{4}, false, false},
        {"n", M::Equal, int32_t{5}, false, true},
        {"f", M::Equal, 1.0000005f, false, true},  // relative, not the storage threshold
        {"f", M::Equal, 1.00001f, false, false},
        {"f", M::Great, 0.5f, false, true},
        {"b", M::Equal, true, false, true},
        {"b", M::Less, false, true, true},  // mode forced to Equal, then reversed
        {"s", M::Equal, std::string("on"), false, true},
        {"s", M::Equal, std::string("On"), false, false},
    };
    for (const Case& c : cases) {
        UIDataBoolRef ref(Data(c.data));
        ref.SetCompareMode(c.mode);
        ref.SetReverse(c.reverse);
        ref.Refresh(Data(c.data));
        auto& reference = *ref.ReferenceData();
        if (c.reference.Is<int32_t>()) UIDataHelper::Set<int32_t>(reference, c.reference.As<int32_t>(), true);
        if (c.reference.Is<float>()) UIDataHelper::Set<float>(reference, c.reference.As<float>(), true);
        if (c.reference.Is<bool>()) UIDataHelper::Set<bool>(reference, c.reference.As<bool>(), true);
        if (c.reference.IsText())
            UIDataHelper::Set<UIDataText>(reference, UIDataText(c.reference.As<std::string>()), true);
        EXPECT_EQ(ref.GetResult(), c.expected)
            << c.data << " " << EnumName(c.mode) << " " << c.reference.ToText();
    }
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    // Refused comparisons: logged; a refused mode takes false before the reverse flag, a refused kind and a
    // missing datum answer false whatever the flag says.
    UIDataBoolRef text(Data("s"));
    text.SetCompareMode(M::Less);
    text.SetReverse(true);
    EXPECT_TRUE(text.GetResult());
    UIDataBoolRef number(Data("n"));
    number.SetCompareMode(static_cast<M>(9));
    EXPECT_FALSE(number.GetResult());
    UIDataBoolRef vector(Data("v"));
    vector.SetReverse(true);
    EXPECT_FALSE(vector.GetResult());
    UIDataBoolRef none;
    none.SetReverse(true);
    EXPECT_FALSE(none.GetResult());
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"String 的 bool 比较只支持 == 取反就是 != 不支持其他",
                                        "不可能有其他类型 不允许扩展 9", "类型比较 不支持这个类型 Vector3"}));
}

TEST_F(ConditionTest, JoinedResultStopsAtTheDecidingComparison) {
    auto bind = Bind<ProbeBool>("c", {"n", "v"});
    ASSERT_EQ(bind->Datas().size(), 2u);
    EXPECT_FALSE(bind->GetResult());  // And: n == 0 holds, v logs and is false
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"类型比较 不支持这个类型 Vector3"});
    log().Clear();

    bind->SetBooleanLogic(UIBooleanLogic::Or);
    EXPECT_TRUE(bind->GetResult());  // the Vector3 comparison is never evaluated
    Set<int32_t>("n", 1);
    bind->SetBooleanLogic(UIBooleanLogic::And);
    EXPECT_FALSE(bind->GetResult());  // n fails first: v not evaluated either
    EXPECT_TRUE(log().Entries().empty());

    bind->SetBooleanLogic(static_cast<UIBooleanLogic>(7));
    EXPECT_FALSE(bind->GetResult());
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"没有其他逻辑 也不允许有其他逻辑 7"});
    bind->EditDatas().clear();
    bind->SetBooleanLogic(UIBooleanLogic::Or);
    EXPECT_FALSE(bind->GetResult());
}

TEST_F(ConditionTest, ComparisonsFollowTheSelectionByDatumId) {
    auto bind = Bind<ProbeBool>("c", {"n"});
    bind->EditDatas()[0].SetCompareMode(UICompareModeEnum::Great);
    bind->EditDatas()[0].SetReverse(true);
    bind->SelectData("m");
    bind->Initialize(true);
    ASSERT_EQ(bind->Datas().size(), 2u);
    EXPECT_EQ(bind->Datas()[0].CompareMode(), UICompareModeEnum::Great);
    EXPECT_TRUE(bind->Datas()[0].Reverse());
    EXPECT_EQ(bind->Datas()[1].Data(), Data("m"));
    EXPECT_EQ(bind->Datas()[1].CompareMode(), UICompareModeEnum::Equal);
    EXPECT_EQ(UIDataHelper::GetValue<int32_t>(*bind->Datas()[1].ReferenceData()), 0);
    bind->EditDatas()[1].SetCompareMode(UICompareModeEnum::Less);

    bind->Selection().Remove("n");  // deselect "n"
    bind->Initialize(true);
    ASSERT_EQ(bind->Datas().size(), 1u);
    EXPECT_EQ(bind->Datas()[0].Data(), Data("m"));
    EXPECT_EQ(bind->Datas()[0].CompareMode(), UICompareModeEnum::Less);

    // A stored comparison re-points to the live datum by id; a kind-mismatched reference is replaced.
    auto stored = UIData::Restored("m", Data("m")->DataGuid(), std::make_shared<UIDataValueInt>());
    bind->EditDatas()[0] =
        UIDataBoolRef(stored, UICompareModeEnum::GreatEqual, std::make_shared<UIDataValueFloat>(), false);
    bind->Initialize(true);
    EXPECT_EQ(bind->Datas()[0].Data(), Data("m"));
    EXPECT_EQ(bind->Datas()[0].ReferenceData()->UIBindDataType(), EUIBindDataType::Int);
    EXPECT_EQ(bind->Datas()[0].CompareMode(), UICompareModeEnum::GreatEqual);
}

// A selected name the table lacks leaves its entry without a datum; a comparison stored without one is
// stale. Neither may yield a comparison, and neither is dereferenced on the way.
TEST_F(ConditionTest, EntriesAndComparisonsWithoutADatumAreLeftOut) {
    auto bind = Bind<ProbeBool>("c", {"missing", "n"});
    ASSERT_EQ(bind->DataSelectDic().Entries()[0].second.Data(), nullptr);
    ASSERT_EQ(bind->Datas().size(), 1u);
    EXPECT_EQ(bind->Datas()[0].Data(), Data("n"));

    // A stale comparison first in the list, reversed so that it would answer false if it were kept.
    bind->EditDatas().insert(
        bind->EditDatas().begin(),
        UIDataBoolRef(nullptr, UICompareModeEnum::Equal, std::make_shared<UIDataValueInt>(), true));
    bind->Initialize(true);
    ASSERT_EQ(bind->Datas().size(), 1u);
    EXPECT_EQ(bind->Datas()[0].Data(), Data("n"));
    EXPECT_TRUE(bind->GetResult());  // n == 0 against the reference 0
}

// An active bind on its own child "page", shown while n == 1.
class ActiveTest : public ConditionTest {
  protected:
    Handle<UIDataBindActive> Page(UITransitionModeEnum mode, float seconds = 0.5f) {
        auto bind = Bind<UIDataBindActive>("page", {"n"});
        bind->SetTransitionMode(mode);
        bind->SetTransitionTime(seconds);
        UIDataHelper::Set<int32_t>(*bind->EditDatas()[0].ReferenceData(), 1, true);
        return bind;
    }
    SceneObject& PageObject(const Handle<UIDataBindActive>& bind) { return *bind->GetSceneObject(); }
};

TEST_F(ActiveTest, InstantShowsAndHides) {
    auto bind = Page(UITransitionModeEnum::Instant);
    Set<int32_t>("n", 1);
    EXPECT_TRUE(PageObject(bind).ActiveSelf());
    Set<int32_t>("n", 2);
    EXPECT_FALSE(PageObject(bind).ActiveSelf());
    Set<int32_t>("n", 1);  // a hidden page is shown again
    EXPECT_TRUE(PageObject(bind).ActiveSelf());
}

TEST_F(ActiveTest, FadeShowsFromTheCurrentAlphaAndHidesAfterTheFade) {
    auto bind = Page(UITransitionModeEnum::Fade, 0.5f);
    auto& page = PageObject(bind);
    Set<int32_t>("n", 2);
    Frames(40);
    EXPECT_FALSE(page.ActiveSelf());
    auto group = page.GetComponent<CanvasGroup>();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Alpha(), 0.0f);
    group->SetAlpha(0.4f);

    Set<int32_t>("n", 1);
    EXPECT_TRUE(page.ActiveSelf());  // at once
    EXPECT_FLOAT_EQ(group->Alpha(), 0.4f);
    Frames(15, 1.0 / 60);  // half of 0.5 s
    EXPECT_NEAR(group->Alpha(), 0.7f, 0.02f);
    Frames(20);
    EXPECT_EQ(group->Alpha(), 1.0f);

    Set<int32_t>("n", 2);  // hiding: still shown while it fades
    Frames(10);
    EXPECT_TRUE(page.ActiveSelf());
    EXPECT_GT(group->Alpha(), 0.0f);
    Frames(30);
    EXPECT_FALSE(page.ActiveSelf());
    EXPECT_EQ(group->Alpha(), 0.0f);
}

TEST_F(ActiveTest, FadeInHidesAtOnceAndFadeOutShowsAtOnce) {
    auto in = Page(UITransitionModeEnum::FadeIn);
    Set<int32_t>("n", 1);
    auto inGroup = PageObject(in).GetComponent<CanvasGroup>();
    EXPECT_EQ(inGroup->Alpha(), 0.0f);  // shown from 0
    Frames(40);
    EXPECT_EQ(inGroup->Alpha(), 1.0f);
    Set<int32_t>("n", 2);
    EXPECT_FALSE(PageObject(in).ActiveSelf());

    auto out = Page(UITransitionModeEnum::FadeOut);
    auto outGroup = PageObject(out).GetOrAddComponent<CanvasGroup>();
    outGroup->SetAlpha(0.3f);
    out->SetCanvasGroup(outGroup);
    Set<int32_t>("n", 1);
    EXPECT_TRUE(PageObject(out).ActiveSelf());
    EXPECT_EQ(outGroup->Alpha(), 1.0f);
}

TEST_F(ActiveTest, FadesThatCannotRunEndAtTheirTarget) {
    // No transition time: the target alpha at once.
    auto quick = Page(UITransitionModeEnum::Fade, 0);
    Set<int32_t>("n", 1);
    auto group = PageObject(quick).GetComponent<CanvasGroup>();
    group->SetAlpha(0.2f);
    Set<int32_t>("n", 3);
    Set<int32_t>("n", 1);
    EXPECT_EQ(group->Alpha(), 1.0f);
    Set<int32_t>("n", 2);
    EXPECT_FALSE(PageObject(quick).ActiveSelf());
    EXPECT_EQ(group->Alpha(), 0.0f);

    // Hiding an object already inactive: alpha 0, no routine (and so no refusal in the log).
    auto hidden = Page(UITransitionModeEnum::FadeOut);
    PageObject(hidden).SetActive(false);
    Set<int32_t>("n", 4);
    EXPECT_EQ(PageObject(hidden).GetComponent<CanvasGroup>()->Alpha(), 0.0f);
    EXPECT_FALSE(PageObject(hidden).ActiveSelf());
    EXPECT_TRUE(log().Entries().empty());
}

TEST_F(ConditionTest, DelayedBindsApplyEachChangeAfterItsOwnDelay) {
    auto bind = Bind<UIDataBindActiveSceneObjects>("d", {"n"});
    auto target = SceneObject::Create("target");
    auto doomed = SceneObject::Create("doomed");
    bind->Targets() = {target, doomed};
    bind->SetTransitionMode(UITransitionModeEnum::Fade);
    bind->SetTransitionTime(0.1f);
    // n == 0 holds now: true after the delay.
    Set<int32_t>("n", 1);  // false
    Frames(3);
    Set<int32_t>("n", 0);        // true
    bind->SetTransitionTime(5);  // the wait object was made at first use
    platform::Destroy(doomed.Get());
    Frames(4);  // 0.1 s after the first change: it applies false
    EXPECT_FALSE(target->ActiveSelf());
    Frames(3);  // 0.1 s after the second: true wins
    EXPECT_TRUE(target->ActiveSelf());
    EXPECT_TRUE(log().Entries().empty());

    // Destroying the bind stops what waits.
    Set<int32_t>("n", 1);
    platform::DestroyImmediate(bind.Get());
    Frames(10);
    EXPECT_TRUE(target->ActiveSelf());
}

TEST_F(ConditionTest, DelayedComponentBindsEnableTheirTargets) {
    auto holder = SceneObject::Create("holder");
    auto one = holder->AddComponent<platform::ui::Button>();
    auto two = holder->AddComponent<CanvasGroup>();
    auto single = Bind<UIDataBindActiveComponent>("single", {"b"});
    single->SetTarget(one);
    auto many = Bind<UIDataBindActiveComponents>("many", {"b"});
    many->Targets() = {one, two};
    Set<bool>("b", true);  // reference false: the comparison fails
    EXPECT_FALSE(one->Enabled());
    EXPECT_FALSE(two->Enabled());
    Set<bool>("b", false);
    EXPECT_TRUE(one->Enabled());
    EXPECT_TRUE(two->Enabled());
}

TEST_F(ConditionTest, SelectableBindTakesItsControlWhenItFirstApplies) {
    auto object = SceneObject::Create("btn", root.Get());
    auto button = object->AddComponent<platform::ui::Button>();
    auto bind = object->AddComponent<UIDataBindSelectable>();
    bind->SelectData("b");
    bind->EditDatas().emplace_back(
        UIData::Restored("b", Data("b")->DataGuid(), std::make_shared<UIDataValueBool>()),
        UICompareModeEnum::Equal, std::make_shared<UIDataValueBool>(), true);
    root->SetActive(true);  // b == false, reversed: false already at binding
    EXPECT_FALSE(button->Interactable());
    Set<bool>("b", true);
    EXPECT_TRUE(button->Interactable());
    EXPECT_EQ(bind->GetSelectable(), button);
}

// Two writes on a change bind: "n" := 3 and "m" := 4.
class ChangeTest : public ConditionTest {
  protected:
    Handle<UIDataBindChange> Change() {
        auto bind = Bind<UIDataBindChange>("tab", {"n", "m"});
        UIDataHelper::Set<int32_t>(*bind->EditDatas()[0].ChangeData(), 3, true);
        UIDataHelper::Set<int32_t>(*bind->EditDatas()[1].ChangeData(), 4, true);
        return bind;
    }
};

TEST_F(ChangeTest, WritesInOrderAndNotifiesEveryTime) {
    auto bind = Change();
    std::vector<std::string> seen;
    UIDataHelper::AddValueChangeAction(*Data("n"), UIDataValue::Action([&] {
        seen.push_back("n=" + UIDataHelper::GetValueToString(*Data("n")) +
                       " m=" + UIDataHelper::GetValueToString(*Data("m")));
    }));
    int actions = 0;
    UIDataBindChange::Action action([&] { ++actions; });
    bind->AddChangeAction(action);
    bind->AddChangeAction(action);
    bind->ChangeDataValue();
    bind->ChangeDataValue();  // equal values: stored and notified again
    EXPECT_EQ(seen, (std::vector<std::string>{"n=3 m=0", "n=3 m=4"}));
    EXPECT_EQ(actions, 2);
    EXPECT_EQ(UIDataHelper::GetValue<int32_t>(*Data("m")), 4);

    bind->RemoveChangeAction(action);
    bind->EditDatas().clear();
    bind->AddChangeAction(action);
    bind->ChangeDataValue();
    EXPECT_EQ(actions, 2);  // no writes, no action
    EXPECT_TRUE(log().Entries().empty());
}

TEST_F(ChangeTest, EntriesWithoutADatumAreSkippedAndActionErrorsReachTheCaller) {
    auto bind = Change();
    bind->EditDatas().insert(bind->EditDatas().begin(),
                             UIDataChangeRef(nullptr, std::make_shared<UIDataValueInt>()));
    bind->AddChangeAction(UIDataBindChange::Action([] { throw std::runtime_error("action failed"); }));
    EXPECT_THROW(bind->ChangeDataValue(), std::runtime_error);
    EXPECT_EQ(UIDataHelper::GetValue<int32_t>(*Data("n")), 3);
    EXPECT_EQ(UIDataHelper::GetValue<int32_t>(*Data("m")), 4);
    const auto entries = log().Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "tab: the change entry \"\" has no datum; skipped");
    EXPECT_EQ(entries[0].context, bind.Get());
    EXPECT_NE(entries[1].text.find("action failed"), std::string::npos);
}

TEST_F(ChangeTest, RebindingDropsWritesWithoutADatum) {
    auto bind = Change();
    bind->SelectData("missing");  // an entry without a datum
    bind->EditDatas().insert(bind->EditDatas().begin() + 1,
                             UIDataChangeRef(nullptr, std::make_shared<UIDataValueInt>()));
    bind->Initialize(true);
    ASSERT_EQ(bind->Datas().size(), 2u);
    EXPECT_EQ(bind->Datas()[0].Data(), Data("n"));
    EXPECT_EQ(bind->Datas()[1].Data(), Data("m"));
    EXPECT_EQ(UIDataHelper::GetValue<int32_t>(*bind->Datas()[1].ChangeData()), 4);  // authored value kept
    log().Clear();  // what binding said about "missing"
    bind->ChangeDataValue();
    EXPECT_EQ(UIDataHelper::GetValue<int32_t>(*Data("n")), 3);
    EXPECT_EQ(UIDataHelper::GetValue<int32_t>(*Data("m")), 4);
    EXPECT_TRUE(log().Entries().empty());  // nothing left to skip
}

TEST_F(ChangeTest, AConditionWritingItsOwnDatumFiresOnce) {
    // The condition holds while n == 3 and fires a change that writes n := 3 again.
    auto change = Change();
    auto condition = change->GetSceneObject()->AddComponent<UIDataBindChangeCondition>();
    condition->SelectData("n");
    condition->Initialize(true);
    EXPECT_EQ(condition->DataBindChange(), change);
    UIDataHelper::Set<int32_t>(*condition->EditDatas()[0].ReferenceData(), 3, true);
    int actions = 0;
    change->AddChangeAction(UIDataBindChange::Action([&] { ++actions; }));
    Set<int32_t>("n", 3);
    EXPECT_EQ(actions, 1);
    Set<int32_t>("n", 5);
    EXPECT_EQ(actions, 1);
}

}  // namespace
}  // namespace kavo
