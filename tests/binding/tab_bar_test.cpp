// End to end: a tab bar template driven by scripted taps. Three tabs write "tab" (and the icon name),
// three pages show while "tab" is theirs, a label shows "{0}/{1}" over "tab" and "tabCount", and an image
// shows the icon loaded through the fake loader. Built in code, and loaded from a template document.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/ui_bind_data_table.h"
#include "binding/ui_data_bind_active.h"
#include "binding/ui_data_bind_change.h"
#include "binding/ui_data_bind_image.h"
#include "binding/ui_data_bind_text.h"
#include "foundation/fake_loader.h"
#include "foundation/singleton_mgr.h"
#include "platform/assets/sprite.h"
#include "platform/document/document.h"
#include "platform/document/instantiate.h"
#include "platform/input/input.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system/pointer_event_data.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::Handle;
using platform::SceneObject;
using platform::TransformKind;
using platform::input::ScriptedInput;
namespace ui = platform::ui;

// Build and BuildFromDocument make the same tab bar in two ways and fill the same members, so Tap
// and ShownPage serve both. Positions, names and starting values appear in each of them and have
// to be changed together.
class TabBarTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        SingletonMgr::Initialize();
        // The sprites exist under their names before the loader is installed, so the first icon
        // can be found as soon as a template binds.
        for (int k = 1; k <= 3; ++k)
            loader.Add(Icon(k), std::make_shared<platform::assets::Sprite>(Icon(k), 32, 32));
        loader.Install();
    }
    void TearDown() override {
        // The loader is a member of the fixture and is destroyed after this method, so the load
        // hooks are cleared while it still exists, and before the base class takes its own part
        // down.
        KAVOLoadDI::Clear();
        KavoTest::TearDown();
    }
    // The same string is the sprite's name in the loader and the value of the "icon" datum, which
    // lets the tests compare a shown sprite's name with Icon(k).
    static std::string Icon(int k) { return "icon_" + std::to_string(k); }
    // Centres are 100 pixels apart and tabs are 80 wide, so they do not touch: tab 1 covers x 60
    // to 140, tab 2 160 to 240, tab 3 260 to 340. A tap on a centre meets one tab.
    static Vector2 TabCenter(int k) { return {static_cast<float>(100 * k), 50}; }

    // A rect centred on `center` (screen pixels: the root is a zero-size rect at the origin).
    static Handle<SceneObject> Rect(const std::string& name, SceneObject* parent, Vector2 center,
                                    Vector2 size) {
        // The rect transform is asked for at creation because the next two lines use it.
        auto o = SceneObject::Create(name, parent, TransformKind::RectTransform);
        o->GetRectTransform()->SetAnchoredPosition(center);
        o->GetRectTransform()->SetSizeDelta(size);
        return o;
    }
    // The bind's stored reference to a datum, as a template keeps it: same name and id, its own value.
    static std::shared_ptr<UIData> Stored(const std::shared_ptr<UIData>& live) {
        // Name and id tie the copy to the live datum in the table. The value must be a separate
        // object: Build writes to one of these copies, and with a shared value that write would
        // change the live datum too.
        return UIData::Restored(live->Name(), live->DataGuid(),
                                UIDataHelper::GetNewDataValue(*live->DataValue()));
    }
    // A selection entry as a template stores it.
    static void Select(UIDataBindSelectBase& bind, const std::shared_ptr<UIData>& live) {
        bind.SetDataSelect(live->Name(), UIDataSelect(Stored(live)));
    }
    template <class T>
    static std::shared_ptr<UIDataValue> Value(const T& v) {
        // An int32_t becomes an Int value and every other type takes the string branch, so strings
        // are passed as UIDataText. Value<int32_t>(3) gives an Int value of 3.
        auto value = std::make_shared<
            std::conditional_t<std::is_same_v<T, int32_t>, UIDataValueInt, UIDataValueString>>();
        value->SetValue(v, true, false);
        return value;
    }

    // Builds the template inactive, then activates it as a whole (the table's first activation binds).
    void Build() {
        root = SceneObject::Create("TabBar", TransformKind::RectTransform);
        // With a zero-size root at the origin, a child's anchored position is its screen position,
        // which is what TabCenter and Tap count on.
        root->GetRectTransform()->SetSizeDelta({0, 0});
        root->SetActive(false);
        auto table = root->AddComponent<UIBindDataTable>();
        // The three starting values agree with each other: tab 1 of 3 with icon_1. The tests
        // expect exactly this state, "1/3" and page 1, before the first tap.
        tab = std::make_shared<UIData>("tab", Value<int32_t>(1));
        tabCount = std::make_shared<UIData>("tabCount", Value<int32_t>(3));
        icon = std::make_shared<UIData>("icon", Value(UIDataText(Icon(1))));
        for (const auto& d : {tab, tabCount, icon})
            table->AddData(d);

        for (int k = 1; k <= 3; ++k) {
            auto button = Rect("Tab" + std::to_string(k), root.Get(), TabCenter(k), {80, 40});
            button->AddComponent<ui::Image>();
            auto change = button->AddComponent<UIDataBindChange>();
            Select(*change, tab);
            Select(*change, icon);
            // Each entry pairs a datum with the value a click writes to it. A click on tab 2
            // therefore sets "tab" to 2 and "icon" to icon_2, and everything else on screen
            // follows from those two data.
            change->EditDatas() = {UIDataChangeRef(Stored(tab), Value<int32_t>(k)),
                                   UIDataChangeRef(Stored(icon), Value(UIDataText(Icon(k))))};

            // The three pages share one rect, since one shows at a time. It spans y 200 to 400,
            // clear of the tabs at y 30 to 70, so a shown page does not lie over them.
            auto page = Rect("Page" + std::to_string(k), root.Get(), {200, 300}, {300, 200});
            auto active = page->AddComponent<UIDataBindActive>();
            Select(*active, tab);
            auto reference = Value<int32_t>(k);
            auto stored = Stored(tab);
            UIDataHelper::Set<int32_t>(*stored, 1, true);  // as the template was saved: tab 1
            // Page k is shown while "tab" equals k; the last argument leaves the result
            // unreversed. With "tab" at 1, page 1 is on and pages 2 and 3 are off.
            active->EditDatas() = {UIDataBoolRef(stored, UICompareModeEnum::Equal, reference, false)};
            pages.push_back(page);
        }

        auto labelObject = Rect("Label", root.Get(), {200, 500}, {100, 30});
        label = labelObject->AddComponent<ui::Text>();
        auto text = labelObject->AddComponent<UIDataBindText>();
        // The order of selection fills the placeholders: "tab" is {0} and "tabCount" is {1},
        // giving "1/3" and not "3/1".
        Select(*text, tab);
        Select(*text, tabCount);
        text->SetFormat(UIDataText("{0}/{1}"));

        auto imageObject = Rect("Icon", root.Get(), {400, 500}, {32, 32});
        image = imageObject->AddComponent<ui::Image>();
        Select(*imageObject->AddComponent<UIDataBindImage>(), icon);

        // Comes last so that the table and the binds wake with all data, selections and formats in
        // place. The frames that follow give the icon's asynchronous load time to finish before a
        // test looks at the image.
        root->SetActive(true);
        Frames(2);
    }
    void Tap(int k) {
        // Frames have to run for the scripted tap to be played and for the new icon to arrive;
        // callers check the result straight after this returns.
        ScriptedInput::Tap(TabCenter(k));
        Frames(3);
    }
    // Returns the shown pages as decimal digits, so a wrong combination is visible in the failure
    // message: page 2 alone gives 2, pages 1 and 3 together give 13, and no page gives 0.
    // Comparing with k thus also proves that the other pages are hidden.
    int ShownPage() const {
        int shown = 0;
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i]->ActiveSelf()) shown = shown * 10 + static_cast<int>(i) + 1;
        return shown;
    }

    // ---- the same template as a document ----

    using Json = platform::Json;
    static Json Typed(const std::string& type, Json fields) {
        return Json{{"type", type}, {"fields", std::move(fields)}};
    }
    static Json IntValue(int32_t v) { return Typed("UIDataValueInt", {{"m_Value", v}}); }
    static Json TextValue(const std::string& v) { return Typed("UIDataValueString", {{"m_Value", v}}); }
    // A datum as the table or a bind stores it; the ids are the template's own.
    static Json Datum(const std::string& name, Json value) {
        // A datum needs the same id wherever it is stored, in the table as in the binds. Every
        // name other than "tab" and "tabCount" gets 503, so a fourth datum would need its own case
        // here.
        const int32_t guid = name == "tab" ? 501 : name == "tabCount" ? 502 : 503;
        return Typed("UIData", {{"m_Name", name}, {"m_DataGuid", guid}, {"m_DataValue", std::move(value)}});
    }
    // Writes a dictionary as an array of [name, entry] pairs, which keeps the order given; the
    // label's placeholders depend on it. A kind other than "Int" gets a string value.
    static Json Selection(std::initializer_list<std::pair<std::string, const char*>> data) {
        Json out = Json::array();
        for (const auto& [name, kind] : data)
            out.push_back(Json::array(
                {name, {{"m_DataName", name}, {"m_DataType", kind},
                        {"m_Data", Datum(name, std::string(kind) == "Int" ? IntValue(0) : TextValue(""))}}}));
        return out;
    }
    // The object id and the component ids are chosen by the caller and must not repeat within the
    // document, since "ref" fields point at components by id.
    static Json Object(int id, const std::string& name, Vector2 center, Vector2 size, Json components) {
        return Json{{"id", id},
                    {"name", name},
                    {"rectTransform",
                     {{"anchoredPosition", {center.x, center.y, 0}}, {"sizeDelta", {size.x, size.y}}}},
                    {"components", std::move(components)}};
    }
    static Json Component(int id, const std::string& type, Json fields) {
        return Json{{"id", id}, {"type", type}, {"fields", std::move(fields)}};
    }
    // Mirrors Build step by step in the stored form, with field names and type names as strings.
    // The document has its own fixed datum ids instead of those made at run time.
    static Json TabBarDocument() {
        Json children = Json::array();
        for (int k = 1; k <= 3; ++k) {
            // Tab k takes ids 10k to 10k+2 and its page 10k+5 and 10k+6. For k = 3 that is 30 to
            // 32, 35 and 36, which stays below the label's 50 and the icon's 60.
            const int id = 10 * k;
            children.push_back(Object(
                id, "Tab" + std::to_string(k), TabCenter(k), {80, 40},
                {Component(id + 1, "Image", Json::object()),
                 Component(id + 2, "UIDataBindChange",
                           {{"m_DataSelectDic", Selection({{"tab", "Int"}, {"icon", "String"}})},
                            {"m_Datas", Json::array({Json{{"m_Data", Datum("tab", IntValue(0))},
                                                          {"m_DataName", "tab"},
                                                          {"m_ChangeData", IntValue(k)}},
                                                     Json{{"m_Data", Datum("icon", TextValue(""))},
                                                          {"m_DataName", "icon"},
                                                          {"m_ChangeData", TextValue(Icon(k))}}})}})}));
            // The stored "tab" value is 1 for every page, as in Build, while the reference value
            // is the page's own k.
            children.push_back(Object(
                id + 5, "Page" + std::to_string(k), {200, 300}, {300, 200},
                {Component(id + 6, "UIDataBindActive",
                           {{"m_DataSelectDic", Selection({{"tab", "Int"}})},
                            {"m_Datas", Json::array({Json{{"m_Data", Datum("tab", IntValue(1))},
                                                          {"m_DataName", "tab"},
                                                          {"m_CompareMode", "Equal"},
                                                          {"m_ReferenceData", IntValue(k)},
                                                          {"m_Reverse", false}}})}})}));
        }
        // The bind names its target Text by component id 51 on the same object, so the two numbers
        // must change together. The code-built tree leaves this reference unset.
        children.push_back(Object(
            50, "Label", {200, 500}, {100, 30},
            {Component(51, "Text", Json::object()),
             Component(52, "UIDataBindText",
                       {{"m_DataSelectDic", Selection({{"tab", "Int"}, {"tabCount", "Int"}})},
                        {"m_Format", "{0}/{1}"},
                        {"m_Text", {{"ref", 51}}}})}));
        children.push_back(Object(60, "Icon", {400, 500}, {32, 32},
                                  {Component(61, "Image", Json::object()),
                                   Component(62, "UIDataBindImage",
                                             {{"m_DataSelectDic", Selection({{"icon", "String"}})},
                                              {"m_Image", {{"ref", 61}}}})}));
        // These are the data the copy starts from: 1, 3 and icon_1, as in Build. Json::array is
        // spelled out because a plain brace list of pairs that begin with a string is taken as an
        // object, and the pairs would be lost.
        Json root = Object(
            1, "TabBar", {0, 0}, {0, 0},
            {Component(2, "UIBindDataTable",
                       {{"m_DataDic",
                         Json::array({Json::array({"tab", Datum("tab", IntValue(1))}),
                                      Json::array({"tabCount", Datum("tabCount", IntValue(3))}),
                                      Json::array({"icon", Datum("icon", TextValue(Icon(1)))})})}})});
        root["children"] = std::move(children);
        return Json{{"objects", Json::array({root})}};
    }
    // Loads the document as a template and puts one copy in the scene.
    void BuildFromDocument() {
        // The template is kept in the fixture because a test later looks into it to see that its
        // own tree stayed unbound.
        tabBarTemplate = platform::LoadTemplate(TabBarDocument(), "TabBar.template");
        root = platform::Instantiate(*tabBarTemplate);
        // Pages are collected in the order 1 to 3, since ShownPage derives a page's number from
        // its index.
        for (int k = 1; k <= 3; ++k)
            pages.push_back(Handle<SceneObject>(root->FindChild("Page" + std::to_string(k))));
        label = root->FindChild("Label")->GetComponent<ui::Text>();
        image = root->FindChild("Icon")->GetComponent<ui::Image>();
        auto table = root->GetComponent<UIBindDataTable>();
        // The data come from the copy's table, not the template's; taps change these, and the
        // template's data stay as they were.
        tab = table->FindData("tab");
        tabCount = table->FindData("tabCount");
        icon = table->FindData("icon");
        Frames(2);
    }

    // Declared first and so destroyed last, after the handles and data below.
    test::FakeLoader loader;
    platform::Template tabBarTemplate;
    Handle<SceneObject> root;
    std::vector<Handle<SceneObject>> pages;
    Handle<ui::Text> label;
    Handle<ui::Image> image;
    // Holding the data here keeps them alive after the tree is destroyed, so the tests can still
    // count their subscribers.
    std::shared_ptr<UIData> tab, tabCount, icon;
};

TEST_F(TabBarTest, TapsSwitchPagesLabelAndIcon) {
    Build();
    EXPECT_EQ(ShownPage(), 1);
    EXPECT_EQ(label->GetText(), "1/3");
    ASSERT_NE(image->Sprite(), nullptr);
    EXPECT_EQ(image->Sprite()->Name(), Icon(1));

    // The ASSERT inside ends this lambda and not the whole test, so later taps still run after a
    // missing sprite. The trace adds the tab number to each failure.
    auto check = [&](int k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(UIDataHelper::GetValue<int32_t>(*tab), k);
        EXPECT_EQ(ShownPage(), k);
        EXPECT_EQ(label->GetText(), std::to_string(k) + "/3");
        ASSERT_NE(image->Sprite(), nullptr);
        EXPECT_EQ(image->Sprite()->Name(), Icon(k));
        EXPECT_TRUE(image->Enabled());
    };
    // The second tap on 3 writes the values already there: the screen must stay the same, and the
    // load counts below must not grow.
    for (int k : {2, 3, 3}) {
        Tap(k);
        check(k);
    }
    // Each distinct sprite loaded once; the repeated tab loaded nothing.
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(loader.AsyncLoadsOf(Icon(k)), 1) << k;
    // The image holds one sprite at a time: going back loads the first one again.
    Tap(1);
    check(1);
    // The first load of icon_1 came from Build, the second from going back to tab 1. One live
    // handle is left because the handles of the replaced icons were released.
    EXPECT_EQ(loader.AsyncLoadsOf(Icon(1)), 2);
    EXPECT_EQ(loader.LiveHandles().size(), 1u);

    // Destroying the template leaves nothing subscribed and nothing held.
    platform::DestroyImmediate(root.Get());
    for (const auto& d : {tab, tabCount, icon})
        EXPECT_EQ(d->DataValue()->ValueChangeActionCount(), 0) << d->Name();
    EXPECT_TRUE(loader.LiveHandles().empty());
    // The whole run must have logged no errors, which would catch a failed bind that the screen
    // does not show.
    EXPECT_EQ(log().Texts(platform::LogLevel::Error), std::vector<std::string>());
}

TEST_F(TabBarTest, TheTemplateDocumentBehavesAsTheTreeBuiltInCode) {
    BuildFromDocument();
    // Stops here if the copy's table lacks a datum, since the checks at the end dereference all
    // three.
    ASSERT_TRUE(tab && tabCount && icon);
    EXPECT_EQ(ShownPage(), 1);
    EXPECT_EQ(label->GetText(), "1/3");
    // Starts with the farthest tab, repeats 2 and ends where it began, so switching both ways and
    // a repeated tap are covered in four steps.
    for (int k : {3, 2, 2, 1}) {
        Tap(k);
        SCOPED_TRACE(k);
        EXPECT_EQ(ShownPage(), k);
        EXPECT_EQ(label->GetText(), std::to_string(k) + "/3");
        ASSERT_NE(image->Sprite(), nullptr);
        EXPECT_EQ(image->Sprite()->Name(), Icon(k));
    }
    // Icon 1 was shown at the start and again at the end: two loads; the others once each.
    EXPECT_EQ(loader.AsyncLoadsOf(Icon(1)), 2);
    EXPECT_EQ(loader.AsyncLoadsOf(Icon(2)), 1);
    EXPECT_EQ(loader.AsyncLoadsOf(Icon(3)), 1);

    // The template's own tree never bound: its data have nobody subscribed.
    auto stored = tabBarTemplate->GetComponent<UIBindDataTable>()->FindData("tab");
    ASSERT_TRUE(stored);
    // The copy must have a datum object of its own, although both come from the same stored entry.
    // With a shared one, taps on the copy would rewrite the template.
    EXPECT_NE(stored, tab);
    EXPECT_EQ(stored->DataValue()->ValueChangeActionCount(), 0);

    // The copy goes first and the template after it; the loader is checked for live handles once
    // both are gone.
    platform::DestroyImmediate(root.Get());
    tabBarTemplate.Reset();
    for (const auto& d : {tab, tabCount, icon})
        EXPECT_EQ(d->DataValue()->ValueChangeActionCount(), 0) << d->Name();
    EXPECT_TRUE(loader.LiveHandles().empty());
    EXPECT_EQ(log().Texts(platform::LogLevel::Error), std::vector<std::string>());
}

TEST_F(TabBarTest, ClicksAreIgnoredWhenTheTabSaysSo) {
    Build();
    auto tab2 = root->FindChild("Tab2")->GetComponent<UIDataBindChange>();
    // Turns off clicks for this one tab and leaves the write itself available, as the direct call
    // below shows.
    tab2->SetInvokeClick(false);
    Tap(2);
    EXPECT_EQ(ShownPage(), 1);
    tab2->ChangeDataValue();  // code still writes
    // No frame runs between the write and this check: the page switches within the call that
    // changes the datum.
    EXPECT_EQ(ShownPage(), 2);

    // A click that ends a drag, on a tab that skips those, and a tab whose control is off.
    auto tab3 = root->FindChild("Tab3")->GetComponent<UIDataBindChange>();
    tab3->SetSkipWhenDrag(true);
    ui::PointerEventData drag;
    drag.dragging = true;
    // The click is handed over directly, with the drag flag set by hand, because Tap produces a
    // plain click without a drag. Page 2 has to stay.
    tab3->OnPointerClick(drag);
    EXPECT_EQ(ShownPage(), 2);
    auto tab1 = root->FindChild("Tab1");
    auto control = tab1->AddComponent<ui::Button>();
    // The button serves only as the control whose state tab 1 consults; with it not interactable,
    // the tap on tab 1 must leave page 2 shown.
    control->SetInteractable(false);
    tab1->GetComponent<UIDataBindChange>()->SetSelectable(control);
    Tap(1);
    EXPECT_EQ(ShownPage(), 2);
    // Tab 3 still skips clicks that end a drag, but a plain tap goes through, so the earlier
    // refusal came from the drag flag and not from a dead tab.
    Tap(3);
    EXPECT_EQ(ShownPage(), 3);
}

}  // namespace
}  // namespace kavo
