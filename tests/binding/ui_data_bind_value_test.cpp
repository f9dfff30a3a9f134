/*
 * Drives widgets from bound data and checks what they show after the data changes. A test fills
 * the table on an inactive root, adds children with a widget and a bind, selects data by name,
 * then activates the root so the binds apply their data. From then on a write to a datum reaches
 * the widget through its bind: at once, over several frames for a tween, or after an asynchronous
 * load for an image. Binds added under an already active root are started with Initialize(true).
 * The image tests also count live sprites and lock references to show that both are given back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/ui_bind_data_table.h"
#include "binding/ui_data_bind_condition.h"
#include "binding/ui_data_bind_image.h"
#include "binding/ui_data_bind_text.h"
#include "binding/ui_data_bind_value.h"
#include "foundation/async_lock_mgr.h"
#include "foundation/fake_loader.h"
#include "foundation/singleton_mgr.h"
#include "platform/assets/sprite.h"
#include "platform/engine/application.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/animation.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::Handle;
using platform::LogLevel;
using platform::SceneObject;
using platform::TransformKind;
namespace ui = platform::ui;

// A table on an inactive root; binds go on children with the widgets they drive.
class ValueBindTest : public test::KavoTest {
  protected:
    // The root is switched off before the table is added, so a test can finish its data and
    // selections before anything binds.
    void SetUp() override {
        test::KavoTest::SetUp();
        root = SceneObject::Create("tpl", TransformKind::RectTransform);
        root->SetActive(false);
        table = root->AddComponent<UIBindDataTable>();
    }
    // The datum starts with the initial value of its kind. Table and test share it, so a write
    // through the returned pointer is what the binds see.
    std::shared_ptr<UIData> Add(const std::string& name, EUIBindDataType kind) {
        auto data = std::make_shared<UIData>(name, UIDataHelper::GetNewDataValue(kind));
        table->AddData(data);
        return data;
    }
    // The child hangs below the root, so until Activate it is inactive as well and its binds wait.
    Handle<SceneObject> Child(const std::string& name) {
        return SceneObject::Create(name, root.Get(), TransformKind::RectTransform);
    }
    // Binds every bind below the root (the table's first activation).
    void Activate() {
        root->SetActive(true);
        // This drops whatever the activation logged, so tests that check set-up errors call
        // root->SetActive(true) themselves.
        log().Clear();  // the first unbind of selections that held no datum yet
    }
    template <class T>
    static void Set(const std::shared_ptr<UIData>& data, const T& v) {
        // The write is not forced: storing a value equal to the current one notifies nobody, so a
        // test must write a different value to see an effect.
        UIDataHelper::Set<T>(*data, v, false);
    }

    Handle<SceneObject> root;
    Handle<UIBindDataTable> table;
};

TEST_F(ValueBindTest, BindsTakeTheirComponentAtTheFirstApplication) {
    auto color = Add("color", EUIBindDataType::Color);
    auto fill = Add("fill", EUIBindDataType::Float);
    Set(color, Color{1, 0, 0, 1});
    Set(fill, 0.25f);
    auto a = Child("a");
    auto graphic = a->AddComponent<ui::Image>();
    a->AddComponent<UIDataBindColor>()->SelectData("color");
    a->AddComponent<UIDataBindImageFill>()->SelectData("fill");
    Activate();
    // Both show their data from the binding on, though neither component was set.
    EXPECT_EQ(graphic->GetColor(), (Color{1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(graphic->FillAmount(), 0.25f);
    // Once bound, the datum pushes a new colour through within the write itself; no frame has to
    // pass.
    Set(color, Color{0, 1, 0, 1});
    EXPECT_EQ(graphic->GetColor(), (Color{0, 1, 0, 1}));
}

TEST_F(ValueBindTest, RectangleBindsHandTheirValuesOver) {
    auto v2 = Add("v2", EUIBindDataType::Vector2);
    auto v3 = Add("v3", EUIBindDataType::Vector3);
    auto f = Add("f", EUIBindDataType::Float);
    auto pos = Child("pos");
    pos->AddComponent<UIDataBindRectPos2>()->SelectData("v2");
    auto size = Child("size");
    size->AddComponent<UIDataBindRectSize>()->SelectData("v2");
    auto scale = Child("scale");
    scale->AddComponent<UIDataBindRectScale1>()->SelectData("f");
    auto scale3 = Child("scale3");
    scale3->AddComponent<UIDataBindRectScale3>()->SelectData("v3");
    auto pos3 = Child("pos3");
    auto world = pos3->AddComponent<UIDataBindRectPos3>();
    world->SelectData("v3");
    world->SetLocalPosition(false);
    // The shifted parent tells world from local position: world (1, 2, 3) below a root at x = 100
    // needs a local x of 1 - 100 = -99.
    root->GetTransform().SetLocalPosition({100, 0, 0});
    Activate();
    // These writes come after the binding, so they arrive through the change notice. The one
    // Vector2 datum feeds both the position and the size.
    Set(v2, Vector2{3, 4});
    Set(v3, Vector3{1, 2, 3});
    Set(f, 2.0f);
    EXPECT_EQ(pos->GetTransform().LocalPosition(), (Vector3{3, 4, 0}));
    EXPECT_EQ(size->GetRectTransform()->SizeDelta(), (Vector2{3, 4}));
    // The bind writes all three axes: the float lands on x, while y and z come out as 0 instead of
    // keeping an earlier scale.
    EXPECT_EQ(scale->GetTransform().LocalScale(), (Vector3{2, 0, 0}));  // the default axis
    EXPECT_EQ(scale3->GetTransform().LocalScale(), (Vector3{1, 2, 3}));
    EXPECT_EQ(pos3->GetTransform().Position(), (Vector3{1, 2, 3}));
    EXPECT_EQ(pos3->GetTransform().LocalPosition(), (Vector3{-99, 2, 3}));
}

TEST_F(ValueBindTest, TweensMoveTowardsTheTargetByTheirRules) {
    auto f = Add("f", EUIBindDataType::Float);
    Set(f, 0.8f);
    auto o = Child("fill");
    auto image = o->AddComponent<ui::Image>();
    auto bind = o->AddComponent<UIDataBindImageFill>();
    bind->SelectData("f");
    bind->SetTweenSpeed(6);  // 0.1 per frame at 60 frames per second
    bind->SetTweenType(ETweenType::IncreaseOnly);
    Activate();
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.8f);  // the refresh sets it at once

    // The target lies below the current 0.8, but the tween may only increase, so it goes round the
    // top: 0.9, then 1.0 which wraps to 0.0, then 0.1 and 0.2. That makes four frames.
    Set(f, 0.2f);
    std::vector<float> seen;
    // The limit of 8 frames ends the loop even if the tween never settles; the size check below
    // then fails instead of the test hanging.
    for (int i = 0; i < 8 && bind->PlayingTween(); ++i) {
        Frames(1);
        seen.push_back(image->FillAmount());
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_NEAR(seen[0], 0.9f, 1e-4f);
    EXPECT_EQ(seen[1], 0.0f);  // reached the top: wrapped
    EXPECT_NEAR(seen[2], 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.2f);
    EXPECT_FALSE(bind->PlayingTween());

    // A slider, the short way, landing exactly on the target; outside play, at once.
    auto s = Child("slider");
    auto slider = s->AddComponent<ui::Slider>();
    // The range must be widened before the bind applies anything, because the targets 5 and 9 used
    // below lie far above 1.
    slider->SetMaxValue(10);
    auto sbind = s->AddComponent<UIDataBindSlider>();
    sbind->SelectData("f");
    sbind->SetTweenSpeed(120);  // 2 per frame
    // The root is already active and f still holds 0.2, so this call binds the slider and sets it
    // to 0.2 without a tween.
    sbind->Initialize(true);
    Set(f, 5.0f);
    // Two steps of 2 from 0.2 give 4.2. The third would reach 6.2, past the target, so it stops
    // exactly at 5.
    Frames(2);
    EXPECT_FLOAT_EQ(slider->Value(), 4.2f);
    Frames(1);
    EXPECT_FLOAT_EQ(slider->Value(), 5.0f);
    EXPECT_FALSE(sbind->PlayingTween());
    // With play off, the write below lands without a frame being run. Play is switched on again
    // afterwards because the scrollbar part needs tweens.
    platform::Application::SetIsPlaying(false);
    Set(f, 9.0f);
    EXPECT_FLOAT_EQ(slider->Value(), 9.0f);
    platform::Application::SetIsPlaying(true);

    // A scrollbar going down only wraps from the bottom to the top.
    auto b = Child("bar");
    auto bar = b->AddComponent<ui::Scrollbar>();
    // This start value must not survive: binding replaces it with the datum's 0.5 at once.
    bar->SetValue(0.1f);
    auto bbind = b->AddComponent<UIDataBindScrollbar>();
    bbind->SetTweenSpeed(12);  // 0.2 per frame
    bbind->SetTweenType(ETweenType::DecreaseOnly);
    Set(f, 0.5f);
    bbind->SelectData("f");
    bbind->Initialize(true);
    EXPECT_FLOAT_EQ(bar->Value(), 0.5f);
    // The target is above the current 0.5, but only decreases are allowed: 0.3, 0.1, then past the
    // bottom to 1.0, then 0.8 and 0.6.
    Set(f, 0.6f);
    Frames(1);
    EXPECT_FLOAT_EQ(bar->Value(), 0.3f);
    Frames(2);
    EXPECT_FLOAT_EQ(bar->Value(), 1.0f);  // 0.1 - 0.2 passed the bottom
    Frames(2);
    EXPECT_FLOAT_EQ(bar->Value(), 0.6f);
}

TEST_F(ValueBindTest, DropdownAndDatumFollowEachOtherWithoutEchoes) {
    auto index = Add("index", EUIBindDataType::Int);
    auto o = Child("dd");
    auto dropdown = o->AddComponent<ui::Dropdown>();
    dropdown->AddOptions({"a", "b", "c"});
    auto bind = o->AddComponent<UIDataBindDropdown>();
    bind->SelectData("index");
    Activate();
    // The counter is hooked up after the activation, so it sees only the changes made below.
    int notices = 0;
    UIDataHelper::AddValueChangeAction(*index, UIDataValue::Action([&] { ++notices; }));
    // This is the direction from widget to datum: the choice fires the dropdown's event and the
    // bind's listener writes 2 into the datum.
    EXPECT_TRUE(dropdown->ChooseOption(2));
    EXPECT_EQ(UIDataHelper::GetValue<int32_t>(*index), 2);
    EXPECT_EQ(notices, 1);
    Set(index, int32_t{1});
    EXPECT_EQ(dropdown->Value(), 1);
    EXPECT_EQ(notices, 2);  // the dropdown's echo wrote an equal index: no second notice

    // Initialising again has to take the old listener off before adding one; otherwise a single
    // choice would write the datum twice.
    bind->Initialize(true);  // the listener stays single
    EXPECT_EQ(dropdown->onValueChanged.Count(), 1);
    platform::DestroyImmediate(bind.Get());
    EXPECT_EQ(dropdown->onValueChanged.Count(), 0);
    // With the bind gone, the choice moves only the dropdown, and the datum keeps the 1 written
    // earlier.
    dropdown->ChooseOption(0);
    EXPECT_EQ(UIDataHelper::GetValue<int32_t>(*index), 1);
}

TEST_F(ValueBindTest, AnimationBindsPlayByNameAndByCondition) {
    auto clip = Add("clip", EUIBindDataType::String);
    auto on = Add("on", EUIBindDataType::Bool);
    auto o = Child("anim");
    auto animation = o->AddComponent<ui::Animation>();
    animation->AddClip({"idle", 1, true});
    animation->AddClip({"jump", 1, false});
    animation->SetClip("idle");
    auto byName = o->AddComponent<UIDataBindAnimationByName>();
    byName->SelectData("clip");
    // The bind plays only names from this list that it can find; "fly" below is not in it and ends
    // in an error.
    byName->AllClipName() = {"idle", "jump"};
    auto byCondition = o->AddComponent<UIDataBindAnimation>();
    byCondition->SelectData("on");
    Activate();
    // Starting clips is the binds' job here, so after the activation the component must no longer
    // start one by itself.
    EXPECT_FALSE(animation->PlayAutomatically());

    Set(clip, UIDataText("jump"));
    EXPECT_TRUE(animation->IsPlaying("jump"));
    Set(clip, UIDataText("fly"));
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"anim 播放失败 请检查动画名称是否存在 fly"});
    // The bind itself is the context of the log entry, so the message leads to the component that
    // holds the bad name.
    EXPECT_EQ(log().Entries()[0].context, byName.Get());

    Set(on, true);  // reference false: the comparison fails, the default clip stops
    EXPECT_FALSE(animation->IsPlaying("idle"));
    Set(on, false);  // holds: the default clip plays
    EXPECT_TRUE(animation->IsPlaying("idle"));
}

TEST_F(ValueBindTest, ToggleIsSetOnlyWhenItDiffers) {
    auto on = Add("on", EUIBindDataType::Bool);
    auto o = Child("toggle");
    auto toggle = o->AddComponent<ui::Toggle>();
    int events = 0;
    // The listener is added before the activation, so the switch to on caused by the first
    // application is counted as event 1.
    toggle->onValueChanged.Add([&](bool) { ++events; });
    auto bind = o->AddComponent<UIDataBindToggle>();
    bind->SelectData("on");
    // The condition is on == false. The entry refers to the table's datum by name and id, and its
    // reference is a fresh bool, which starts as False.
    bind->EditDatas().emplace_back(
        UIData::Restored("on", on->DataGuid(), std::make_shared<UIDataValueBool>()), UICompareModeEnum::Equal,
        std::make_shared<UIDataValueBool>(), false);
    Activate();  // on == false holds
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_EQ(events, 1);
    UIDataHelper::Set<bool>(*on, false, true);  // forced: applies again, the toggle is on already
    EXPECT_EQ(events, 1);
    // The condition no longer holds, so the toggle goes off. This is a real change and counts as
    // event 2.
    Set(on, true);
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_EQ(events, 2);
}

// ---- text ----

TEST_F(ValueBindTest, TextOfOneDatumPerKind) {
    auto f = Add("f", EUIBindDataType::Float);
    auto b = Add("b", EUIBindDataType::Bool);
    auto s = Add("s", EUIBindDataType::String);
    Set(f, 3.14159f);
    // Makes a child with a label and a text bind on one datum and returns both, so each case can
    // adjust its bind before the activation.
    auto make = [&](const std::string& name, const std::string& data) {
        auto o = Child(name);
        auto label = o->AddComponent<ui::Text>();
        auto bind = o->AddComponent<UIDataBindText>();
        bind->SelectData(data);
        return std::make_pair(label, bind);
    };
    auto [precise, preciseBind] = make("precise", "f");
    preciseBind->SetNumberPrecision(true);
    auto [plain, plainBind] = make("plain", "f");
    auto [flag, flagBind] = make("flag", "b");
    auto [text, textBind] = make("text", "s");
    auto [kept, keptBind] = make("kept", "s");
    // Same datum as "text", but this bind may not touch Enabled, so its label stays enabled while
    // the text is empty.
    keptBind->SetChangeEnabled(false);
    Activate();
    // With precision on and no format string set, one decimal is shown: 3.14159 becomes 3.1.
    // Without precision the number keeps its full text.
    EXPECT_EQ(precise->GetText(), "3.1");
    EXPECT_EQ(plain->GetText(), "3.14159");
    EXPECT_EQ(flag->GetText(), "False");
    EXPECT_EQ(text->GetText(), "");
    EXPECT_FALSE(text->Enabled());  // empty text: hidden
    EXPECT_TRUE(kept->Enabled());
    // The datum holds a backslash followed by the letter n. The plain label turns the pair into a
    // real line break, and non-empty text brings the label back.
    Set(s, UIDataText("a\\nb"));
    EXPECT_EQ(text->GetText(), "a\nb");
    EXPECT_TRUE(text->Enabled());

    // Each new format string is followed by Initialize(true), because the datum has not changed
    // and so gives no notice that would redraw the label.
    preciseBind->SetNumberPrecisionStr("F3");
    preciseBind->Initialize(true);
    EXPECT_EQ(precise->GetText(), "3.142");
    preciseBind->SetNumberPrecisionStr("E2");
    preciseBind->Initialize(true);
    EXPECT_EQ(precise->GetText(), "3.14159");
    EXPECT_EQ(
        log().Texts(LogLevel::Error),
        std::vector<std::string>{"precise unsupported number format \"E2\"; the default text is shown"});
}

TEST_F(ValueBindTest, FormattedTextAndItsErrors) {
    auto cur = Add("cur", EUIBindDataType::Int);
    auto max = Add("max", EUIBindDataType::Int);
    Set(cur, int32_t{2});
    Set(max, int32_t{3});
    auto o = Child("label");
    auto label = o->AddComponent<ui::RichText>();
    auto bind = o->AddComponent<UIDataBindTextRich>();
    // The order of selection numbers the placeholders: cur becomes {0} and max becomes {1}.
    bind->SelectData("cur");
    bind->SelectData("max");
    // {1,3} pads max to three characters on the left, so 3 is shown as two spaces and the digit.
    bind->SetFormat(UIDataText("{0}/{1,3} a\\nb"));
    Activate();
    EXPECT_EQ(label->GetText(), "2/  3 a\\nb");  // the rich label keeps the backslash
    Set(cur, int32_t{1});
    EXPECT_EQ(label->GetText(), "1/  3 a\\nb");

    // Only {0} and {1} exist, so {2} cannot be filled. The next data change runs into this, and
    // the label keeps its last good text.
    bind->SetFormat(UIDataText("{2}"));
    Set(cur, int32_t{0});
    EXPECT_EQ(label->GetText(), "1/  3 a\\nb");
    const auto errors = log().Texts(LogLevel::Error);
    // The failed format leaves two error entries; only the first, which names the object and the
    // format, is compared.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "label 字符串拼接Format 出错请检查是否有拼写错误  {2}");

    // Alignment counts code points, so Chinese text lines up one character each.
    auto name = Add("name", EUIBindDataType::String);
    Set(name, UIDataText("金币"));
    auto wide = Child("wide");
    auto wideLabel = wide->AddComponent<ui::Text>();
    auto wideBind = wide->AddComponent<UIDataBindText>();
    wideBind->SelectData("name");
    // The two-character name gets two spaces in front for width 4 and one behind for width -3.
    // Counted in UTF-8 bytes it would be 6 long and get no padding at all.
    wideBind->SetFormat(UIDataText("[{0,4}][{0,-3}]"));
    wideBind->Initialize(true);
    EXPECT_EQ(wideLabel->GetText(), "[  金币][金币 ]");
    wideBind->SetFormat(UIDataText("{0}\\n{0}"));  // a plain label breaks lines written in its format too
    wideBind->Initialize(true);
    EXPECT_EQ(wideLabel->GetText(), "金币\n金币");

    // Without selection: "" and hidden.
    auto empty = Child("empty");
    auto emptyLabel = empty->AddComponent<ui::Text>();
    emptyLabel->SetText("x");
    auto emptyBind = empty->AddComponent<UIDataBindText>();
    emptyBind->Initialize(true);
    EXPECT_EQ(emptyLabel->GetText(), "");
    EXPECT_FALSE(emptyLabel->Enabled());
}

TEST_F(ValueBindTest, TextBindSetUpMessages) {
    auto none = Child("none");
    none->AddComponent<UIDataBindText>();
    auto hidden = Child("hidden");
    hidden->AddComponent<ui::Text>()->SetEnabled(false);
    hidden->AddComponent<UIDataBindText>()->SetChangeEnabled(false);
    // Activate would clear the log, and the errors of this first activation are what the test
    // reads.
    root->SetActive(true);
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{
                  "none 错误没有 Text 组件",
                  "hidden 当前文本禁止修改Enabled 且当前处于隐藏状态 可能会出现问题 请检查"}));
}

// ---- image ----

class ImageBindTest : public ValueBindTest {
  protected:
    // The singletons and the loader are in place before any bind is activated, since a change of
    // name takes a lock and loads a sprite. The root stays inactive, so a test can still adjust
    // the bind.
    void SetUp() override {
        ValueBindTest::SetUp();
        SingletonMgr::Initialize();
        loader.Add("gold", std::make_shared<platform::assets::Sprite>("gold", 64, 32));
        loader.Add("gem", std::make_shared<platform::assets::Sprite>("gem", 16, 16));
        loader.Install();
        name = Add("icon", EUIBindDataType::String);
        auto o = Child("icon");
        image = o->AddComponent<ui::Image>();
        bind = o->AddComponent<UIDataBindImage>();
        bind->SelectData("icon");
        bind->SetSetNativeSize(true);
    }
    // The loader is a member of the fixture, so what it installed is cleared while it still
    // exists.
    void TearDown() override {
        KAVOLoadDI::Clear();
        ValueBindTest::TearDown();
    }

    test::FakeLoader loader;
    // The datum that holds the sprite's name, not the name itself.
    std::shared_ptr<UIData> name;
    Handle<ui::Image> image;
    Handle<UIDataBindImage> bind;
};

TEST_F(ImageBindTest, LoadsEachNameOnceAndHoldsOneSprite) {
    Activate();
    EXPECT_FALSE(image->Enabled());  // no name yet
    Set(name, UIDataText("gold"));
    // The load is asynchronous, so frames must run before the sprite can be checked.
    Frames(2);
    ASSERT_NE(image->Sprite(), nullptr);
    EXPECT_EQ(image->Sprite()->Name(), "gold");
    EXPECT_TRUE(image->Enabled());
    // Native size is on, so the rectangle takes the 64 x 32 of the gold sprite.
    EXPECT_EQ(image->GetSceneObject()->GetRectTransform()->SizeDelta(), (Vector2{64, 32}));
    EXPECT_EQ(loader.LiveHandles().size(), 1u);

    UIDataHelper::Set<UIDataText>(*name, UIDataText("gold"), true);  // the same name: only enabled
    Frames(2);
    EXPECT_EQ(loader.AsyncLoadsOf("gold"), 1);

    Set(name, UIDataText("gem"));
    Frames(2);
    ASSERT_NE(image->Sprite(), nullptr);
    EXPECT_EQ(image->Sprite()->Name(), "gem");
    EXPECT_EQ(loader.LiveHandles().size(), 1u);  // gold given back

    bind->Initialize(true);  // unbinding gives the sprite back; binding loads it again
    Frames(2);
    EXPECT_EQ(loader.AsyncLoadsOf("gem"), 2);
    EXPECT_EQ(loader.LiveHandles().size(), 1u);

    // An empty name hides the image within the write; there is nothing to load, so no frames are
    // needed.
    Set(name, UIDataText());
    EXPECT_FALSE(image->Enabled());
    // Destroying the bind must hand back whatever sprite it still holds, which leaves no live
    // handle.
    platform::DestroyImmediate(bind.Get());
    EXPECT_TRUE(loader.LiveHandles().empty());
    EXPECT_TRUE(log().Entries().empty());
}

TEST_F(ImageBindTest, FailedLoadsAndDestructionDuringALoad) {
    Activate();
    Set(name, UIDataText("missing"));
    Frames(2);
    Set(name, UIDataText("gem"));
    // Both writes happen before a frame runs, so gem is loaded first and missing after it. The
    // second failure has to leave the image hidden and gem's sprite given back, hence the four
    // frames and two error lines.
    Set(name, UIDataText("missing"));  // queued behind gem: tried again
    Frames(4);
    EXPECT_EQ(loader.AsyncLoadsOf("missing"), 2);
    EXPECT_FALSE(image->Enabled());
    EXPECT_FALSE(bind->LastSprite());
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"没有这个资源 图片无法加载 请检查 missing",
                                        "没有这个资源 图片无法加载 请检查 missing"}));
    EXPECT_TRUE(loader.LiveHandles().empty());
    log().Clear();

    // Held loads stay open until Complete, which makes room to destroy the object in the middle of
    // one.
    loader.SetHoldAsync(true);
    Set(name, UIDataText("gold"));
    // One frame lets the change get as far as its load; the destruction then falls between the
    // request and its result.
    Frames(1);
    platform::DestroyImmediate(bind->GetSceneObject());
    loader.Complete();
    Frames(2);
    EXPECT_EQ(
        log().Texts(LogLevel::Error),
        std::vector<std::string>{"gold 加载过程中 对象被摧毁了 sceneObject == null || m_Image == null"});
    EXPECT_TRUE(loader.LiveHandles().empty());
}

// A change holds the bind's lock (keyed by its instance id) from its first await to its end, whatever way
// it ends; a change that finds its bind gone after an await touches nothing of it.
TEST_F(ImageBindTest, AChangeGivesItsLockBackOnEveryPath) {
    Activate();
    AsyncLockMgr& locks = *AsyncLockMgr::Inst();
    // The key is read now because the bind is destroyed further down while its lock is still being
    // checked.
    const int64_t key = bind->InstanceId();

    // The image destroyed during a load: the sprite is given back and the next change runs.
    loader.SetHoldAsync(true);
    Set(name, UIDataText("gold"));
    Frames(1);
    // The one reference belongs to the change that is waiting for its load.
    EXPECT_EQ(locks.GetRefCount(key), 1);
    platform::DestroyImmediate(image.Get());
    loader.Complete();
    Frames(2);
    EXPECT_EQ(
        log().Texts(LogLevel::Error),
        std::vector<std::string>{"gold 加载过程中 对象被摧毁了 sceneObject == null || m_Image == null"});
    EXPECT_EQ(locks.GetRefCount(key), 0);
    EXPECT_TRUE(loader.LiveHandles().empty());
    log().Clear();
    loader.SetHoldAsync(false);
    // A new Image on the same object is enough: the next change finds it without the bind being
    // initialised again.
    auto fresh = bind->GetSceneObject()->AddComponent<ui::Image>();
    Set(name, UIDataText("gem"));
    Frames(2);
    ASSERT_NE(fresh->Sprite(), nullptr);
    EXPECT_EQ(fresh->Sprite()->Name(), "gem");
    EXPECT_EQ(locks.GetRefCount(key), 0);

    // The bind destroyed while its change waits behind another holder of its lock: the change wakes to a
    // dead bind (its memory kept by the change), loads nothing and lets the lock go.
    Task<AsyncLockGuard> taken = locks.Wait(key);
    // Nobody holds the key at this point, so the wait finishes at once and its result can be taken
    // without running a frame.
    ASSERT_TRUE(taken.IsCompleted());
    AsyncLockGuard held = std::move(taken).Result();
    Set(name, UIDataText("gold"));
    Frames(2);
    // One reference is the guard held here, the other is the change queued behind it.
    EXPECT_EQ(locks.GetRefCount(key), 2);
    platform::DestroyImmediate(bind->GetSceneObject());
    // The guard is released only after the bind is gone, so the waiting change gets the lock with
    // nothing left to apply to.
    held.Dispose();
    Frames(2);
    EXPECT_EQ(locks.GetRefCount(key), 0);
    EXPECT_EQ(loader.AsyncLoadsOf("gold"), 1);  // only the first change's
    EXPECT_TRUE(loader.LiveHandles().empty());
    EXPECT_TRUE(log().Entries().empty());
}

TEST_F(ImageBindTest, ChangeEnabledOffLeavesTheImageAlone) {
    bind->SetChangeEnabled(false);
    image->SetEnabled(false);
    // Called directly to keep the log: the activation reports the empty name first, then the
    // hidden image that the bind may not show.
    root->SetActive(true);
    EXPECT_EQ(
        log().Texts(LogLevel::Error),
        (std::vector<std::string>{"icon空数据 请检查为什么 当前是否不在预制件编辑器中使用了",
                                  "icon 当前禁止修改Enabled 且当前处于隐藏状态 可能会出现问题 请检查"}));
    Set(name, UIDataText("gold"));
    Frames(2);
    ASSERT_NE(image->Sprite(), nullptr);
    EXPECT_EQ(image->Sprite()->Name(), "gold");
    // The sprite arrives as usual, but the image stays hidden because the bind may not change
    // Enabled.
    EXPECT_FALSE(image->Enabled());
}

}  // namespace
}  // namespace kavo
