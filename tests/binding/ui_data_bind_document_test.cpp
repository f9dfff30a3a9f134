// Data binds and the data and component tables in documents: every one stores its authored fields, a
// dump loads back to the same tree, Instantiate gives a copy whose references point into the copy and whose
// data are its own, and refused documents name the place and the reason.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/ui_bind_component_table.h"
#include "binding/ui_bind_data_table.h"
#include "binding/ui_data_bind_active.h"
#include "binding/ui_data_bind_change.h"
#include "binding/ui_data_bind_condition.h"
#include "binding/ui_data_bind_image.h"
#include "binding/ui_data_bind_text.h"
#include "binding/ui_data_bind_value.h"
#include "platform/core/json_text.h"
#include "platform/document/document.h"
#include "platform/document/instantiate.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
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
using platform::Json;
using platform::SceneObject;
using platform::TransformKind;
namespace ui = platform::ui;

// Fixture for the document tests. Build makes one window tree that holds each data kind and bind
// under test, and the first two tests dump or instantiate it. Because both read the same tree, a
// value changed in Build also changes what they expect, such as the label text "-7:hello".
class UIDataBindDocumentTest : public test::KavoTest {
  protected:
    // V is the value class and has to be named by the caller, while T is deduced from the
    // argument. The value is filled before a UIData wraps it, so no listener can exist yet when it
    // is written.
    template <class V, class T>
    static std::shared_ptr<UIData> Datum(const std::string& name, const T& v) {
        auto value = std::make_shared<V>();
        value->SetValue(v, true, false);
        return std::make_shared<UIData>(name, value);
    }

    // An inactive template with a table of one datum of every kind and every data bind, each with some
    // authored values that differ from the defaults.
    Handle<SceneObject> Build() {
        auto root = SceneObject::Create("Window", TransformKind::RectTransform);
        // Must come before any bind is added: activating the root is what makes its binds run, and
        // they would then overwrite authored fields with applied ones. The state travels along
        // too, so a copy stays idle until its own SetActive(true).
        root->SetActive(false);
        auto table = root->AddComponent<UIBindDataTable>();
        table->AddData(Datum<UIDataValueBool>("b", true));
        table->AddData(Datum<UIDataValueString>("s", UIDataText("hello")));
        // Holds no text at all, which must stay distinct from a text of length zero. The round
        // trip test expects it to read back as std::nullopt.
        table->AddData(Datum<UIDataValueString>("absent", UIDataText()));
        table->AddData(Datum<UIDataValueInt>("i", int32_t{-7}));
        table->AddData(Datum<UIDataValueFloat>("f", 0.25f));
        table->AddData(Datum<UIDataValueVector3>("v3", Vector3{1, 2, 3}));
        table->AddData(Datum<UIDataValueListInt>(
            "li", std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{4, 5})));
        // 1 << 40 is 1099511627776, beyond 32 bits, so a list loader that narrowed its items to
        // int32_t would lose it.
        table->AddData(Datum<UIDataValueListLong>(
            "ll", std::make_shared<std::vector<int64_t>>(std::vector<int64_t>{int64_t{1} << 40})));
        table->AddData(Datum<UIDataValueListString>(
            "ls", std::make_shared<std::vector<std::string>>(std::vector<std::string>{"x", ""})));
        // -(1 << 50) is -1125899906842624: it checks the sign and the width of the 64-bit kind at
        // once.
        table->AddData(Datum<UIDataValueLong>("l", int64_t{-(int64_t{1} << 50)}));
        // Above 2147483647, so reading it through a signed 32-bit integer would give -294967296
        // instead of 4000000000.
        table->AddData(Datum<UIDataValueUInt>("u", uint32_t{4000000000u}));
        table->AddData(Datum<UIDataValueVector2>("v2", Vector2{-1, 0.5f}));
        table->AddData(Datum<UIDataValueColor>("c", Color{0.5f, 0, 1, 0.25f}));

        auto child = [&](const std::string& name) { return SceneObject::Create(name, root.Get()); };
        auto label = child("Label");
        auto text = label->AddComponent<ui::Text>();
        auto textBind = label->AddComponent<UIDataBindText>();
        // The order of selection fills the placeholders: "i" becomes {0} and "s" becomes {1}, so
        // the format below gives "-7:hello". Swapping these two calls would break the texts
        // expected after Instantiate. The F3 precision leaves the integer alone: 12 is expected as
        // "12", without decimals.
        textBind->SelectData("i");
        textBind->SelectData("s");
        textBind->SetFormat(UIDataText("{0}:{1}"));
        textBind->SetNumberPrecision(true);
        textBind->SetNumberPrecisionStr("F3");
        textBind->SetTextComponent(text);
        // Set explicitly so that the bind stores a reference from a child up to the root, which
        // the Instantiate test then expects to point at the clone's table.
        textBind->SetDataTable(table);

        auto rich = child("Rich");
        auto richBind = rich->AddComponent<UIDataBindTextRich>();
        richBind->SetTextComponent(rich->AddComponent<ui::RichText>());
        richBind->SetChangeEnabled(false);

        auto page = child("Page");
        auto active = page->AddComponent<UIDataBindActive>();
        active->SelectData("i");
        active->SetBooleanLogic(UIBooleanLogic::Or);
        // The datum and the reference both come from "i", so the comparison starts as -7 >= -7,
        // which holds, and the reverse flag turns it to false. Mode, flag and logic all differ
        // from a fresh comparison, so losing one of them on the way shows in the dump.
        active->EditDatas() = {UIDataBoolRef(table->FindData("i"), UICompareModeEnum::GreatEqual,
                                             table->FindData("i")->DataValue(), true)};
        active->SetTransitionMode(UITransitionModeEnum::FadeIn);
        active->SetTransitionTime(2);
        active->SetCanvasGroup(page->AddComponent<ui::CanvasGroup>());

        auto delayed = child("Delayed");
        auto one = delayed->AddComponent<UIDataBindActiveComponent>();
        one->SetTarget(delayed->AddComponent<ui::Image>());
        one->SetTransitionTime(0.75f);
        // The targets are another bind, held as a plain component, and a null entry. The null has
        // to keep its place in the list and not be dropped.
        delayed->AddComponent<UIDataBindActiveComponents>()->Targets() = {one, nullptr};
        // The order matters to the Instantiate test: index 0 lies inside the tree and must be
        // remapped, index 1 lies outside it and must stay as it is.
        delayed->AddComponent<UIDataBindActiveSceneObjects>()->Targets() = {page, outside};

        auto conditions = child("Conditions");
        conditions->AddComponent<UIDataBindAnimation>()->SetAnimation(
            conditions->AddComponent<ui::Animation>());
        auto button = conditions->AddComponent<ui::Button>();
        conditions->AddComponent<UIDataBindSelectable>()->SetSelectable(button);
        conditions->AddComponent<UIDataBindToggle>()->SetToggle(conditions->AddComponent<ui::Toggle>());
        auto change = conditions->AddComponent<UIDataBindChange>();
        change->SelectData("s");
        // The value to write is of the string kind, like the datum "s" it is written to, but holds
        // no text, so a change entry is also stored with a null payload.
        change->EditDatas() = {UIDataChangeRef(table->FindData("s"), table->FindData("absent")->DataValue())};
        change->SetInvokeClick(false);
        change->SetSkipWhenDrag(true);
        change->SetSelectable(button);
        conditions->AddComponent<UIDataBindChangeCondition>()->SetDataBindChange(change);

        auto values = child("Values");
        auto byName = values->AddComponent<UIDataBindAnimationByName>();
        // The animation sits on the sibling "Conditions", so this reference crosses from one child
        // to another instead of staying on its own object.
        byName->SetAnimation(conditions->GetComponent<ui::Animation>());
        byName->AllClipName() = {"open", "close"};
        auto image = values->AddComponent<ui::Image>();
        values->AddComponent<UIDataBindColor>()->SetGraphic(image);
        auto fill = values->AddComponent<UIDataBindImageFill>();
        fill->SetImage(image);
        fill->SetTweenSpeed(3);
        fill->SetTweenType(ETweenType::DecreaseOnly);
        auto imageBind = values->AddComponent<UIDataBindImage>();
        imageBind->SetImage(image);
        imageBind->SetSetNativeSize(true);
        imageBind->SetChangeEnabled(false);
        values->AddComponent<UIDataBindSlider>()->SetSlider(values->AddComponent<ui::Slider>());
        values->AddComponent<UIDataBindScrollbar>()->SetScrollbar(values->AddComponent<ui::Scrollbar>());
        values->AddComponent<UIDataBindDropdown>()->SetDropdown(values->AddComponent<ui::Dropdown>());

        auto rect = SceneObject::Create("Rect", root.Get(), TransformKind::RectTransform);
        rect->AddComponent<UIDataBindRectPos2>()->SetLocalPosition(false);
        rect->AddComponent<UIDataBindRectPos3>()->SetRectTransform(rect->GetRectTransform());
        rect->AddComponent<UIDataBindRectRot1>()->SetTargetRot({1, 0, 0});
        rect->AddComponent<UIDataBindRectRot3>();
        rect->AddComponent<UIDataBindRectScale1>()->SetTarget({0, 1, 0});
        rect->AddComponent<UIDataBindRectScale3>();
        rect->AddComponent<UIDataBindRectSize>();

        // Filled last, since it points at components made above. It reaches them by name, which
        // gives the Instantiate test a second path to the same change bind.
        auto components = root->AddComponent<UIBindComponentTable>();
        components->EditAllBindDic().Set("label", text);
        components->EditAllBindDic().Set("change", change);
        return root;
    }

    // This initializer runs while the fixture is constructed, after the base constructor but
    // before SetUp. The object has no parent in the tree, so neither a dump nor a clone of the
    // root includes it.
    Handle<SceneObject> outside = SceneObject::Create("Outside");
};

// Goes from tree to dump to text to parsed JSON to a second tree, then dumps that one and compares
// the two texts. Comparing text makes the order of fields and entries count as well, hence the
// parser that keeps order.
TEST_F(UIDataBindDocumentTest, ADumpLoadsBackToTheSameTree) {
    auto original = Build();
    const Json dump = platform::DumpTree(*original);
    auto loaded = platform::LoadDocument(ParseOrderedJson(platform::DumpText(dump)), "Window.template");
    EXPECT_EQ(platform::DumpText(platform::DumpTree(*loaded)), platform::DumpText(dump));

    // Every bind and both tables stored their own fields (a class left out of the table dumps none).
    const std::string text = platform::DumpText(dump);
    // Equal dumps alone would not notice a field missing from both. The search includes the
    // quotes, so "m_Target" is not satisfied by "m_Targets" or "m_TargetRot".
    for (const char* field : {"m_DataDic",       "m_AllBindDic",     "m_DataSelectDic",
                              "m_DataTable",     "m_Format",         "m_NumberPrecisionStr",
                              "m_BooleanLogic",  "m_CompareMode",    "m_ReferenceData",
                              "m_Reverse",       "m_TransitionMode", "m_CanvasGroup",
                              "m_Target",        "m_Targets",        "m_Animation",
                              "m_Selectable",    "m_Toggle",         "m_UIDataBindChange",
                              "m_ChangeData",    "m_InvokeClick",    "m_SkipWhenDrag",
                              "m_AllClipName",   "m_Graphic",        "m_TweenSpeed",
                              "m_TweenType",     "m_SetNativeSize",  "m_Slider",
                              "m_Scrollbar",     "m_Dropdown",       "m_RectTransform",
                              "m_LocalPosition", "m_TargetRot",      "m_Text"})
        EXPECT_NE(text.find(std::string("\"") + field + "\""), std::string::npos) << field;

    // The values came back exactly, kind by kind.
    auto table = original->GetComponent<UIBindDataTable>();
    auto copy = loaded->GetComponent<UIBindDataTable>();
    // With equal counts and unique keys, finding each name of the original in the copy below
    // proves that both tables hold the same names.
    ASSERT_EQ(copy->DataDic().Count(), table->DataDic().Count());
    for (const auto& [name, datum] : table->DataDic()) {
        SCOPED_TRACE(name);
        auto back = copy->FindData(name);
        ASSERT_TRUE(back);
        // Comparisons find their datum by id, so a datum loaded with a fresh id would cut stored
        // conditions and changes off from it.
        EXPECT_EQ(back->DataGuid(), datum->DataGuid());
        ASSERT_TRUE(back->DataValue());
        // Compares the addresses of the type objects, so the kinds must be identical. The text
        // check below could not tell an Int from a Long that prints the same digits.
        EXPECT_EQ(&back->DataValue()->GetType(), &datum->DataValue()->GetType());
        EXPECT_EQ(back->DataValue()->ToString(), datum->DataValue()->ToString());
    }
    EXPECT_EQ(UIDataHelper::GetValue<UIDataText>(*copy->FindData("absent")), std::nullopt);
    // The getter yields a pointer to the list, so it is dereferenced to compare contents. The
    // second, zero-length item must survive: the list has two entries, not one.
    EXPECT_EQ(*UIDataHelper::GetValue<UIDataListString>(*copy->FindData("ls")),
              (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(UIDataHelper::GetValue<uint32_t>(*copy->FindData("u")), 4000000000u);
}

// The original stays inactive while references are compared, so what is checked comes from copying
// alone and not from binding.
TEST_F(UIDataBindDocumentTest, InstantiateRemapsReferencesAndGivesTheCopyItsOwnData) {
    auto original = Build();
    auto clone = platform::Instantiate(original);
    auto table = clone->GetComponent<UIBindDataTable>();
    auto textBind = clone->FindChild("Label")->GetComponent<UIDataBindText>();
    EXPECT_EQ(textBind->GetText().Get(), clone->FindChild("Label")->GetComponent<ui::Text>().Get());
    EXPECT_EQ(textBind->DataTable().Get(), table.Get());
    auto objects = clone->FindChild("Delayed")->GetComponent<UIDataBindActiveSceneObjects>()->Targets();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].Get(), clone->FindChild("Page"));
    EXPECT_EQ(objects[1].Get(), outside.Get());  // outside the copied tree: unchanged
    auto change = clone->FindChild("Conditions")->GetComponent<UIDataBindChange>();
    EXPECT_EQ(change->GetSelectable().Get(),
              clone->FindChild("Conditions")->GetComponent<ui::Button>().Get());
    EXPECT_EQ(
        clone->FindChild("Conditions")->GetComponent<UIDataBindChangeCondition>()->DataBindChange().Get(),
        change.Get());
    // The component table is a separate holder of the reference: its entry has to be remapped to
    // the same clone component that the condition bind points at.
    EXPECT_EQ(clone->GetComponent<UIBindComponentTable>()->FindComponent<UIDataBindChange>("change").Get(),
              change.Get());

    // The copy's data and lists are copies: the original's do not move with them.
    auto li = table->FindData("li");
    auto originalLi = original->GetComponent<UIBindDataTable>()->FindData("li");
    EXPECT_NE(li, originalLi);
    // Compares list pointers, not contents. A copy with a new datum that still shared the vector
    // would pass the check above and fail here.
    EXPECT_NE(UIDataHelper::GetValue<UIDataListInt>(*li), UIDataHelper::GetValue<UIDataListInt>(*originalLi));
    // The id is meant to be equal, although the datum is a new object: the clone's stored
    // comparisons look for their datum by this id in the clone's own table.
    EXPECT_EQ(li->DataGuid(), originalLi->DataGuid());

    // Activated, the copy binds to its own table: a change shows on its label only.
    clone->SetActive(true);
    // The original is activated as well, so its label is live. Were it idle, an unchanged label
    // would not show that the two tables are separate.
    original->SetActive(true);
    UIDataHelper::Set<int32_t>(*table->FindData("i"), 12, false);
    EXPECT_EQ(textBind->GetText()->GetText(), "12:hello");
    EXPECT_EQ(original->FindChild("Label")->GetComponent<ui::Text>()->GetText(), "-7:hello");
}

// A string value may be null and stay so, but a list value always hands out a list here, so code
// reading it can dereference without a null check. The table is written as an array of [name,
// datum] pairs.
TEST_F(UIDataBindDocumentTest, ANullListReadsAsAnEmptyList) {
    auto root = platform::LoadDocumentText(R"({"objects": [{"name": "T", "components": [
        {"type": "UIBindDataTable", "fields": {"m_DataDic": [["li", {"type": "UIData", "fields": {
            "m_Name": "li", "m_DataValue": {"type": "UIDataValueListInt", "fields": {"m_Value": null}}}}]]}}]}]})",
                                           "lists");
    auto li = root->GetComponent<UIBindDataTable>()->FindData("li");
    ASSERT_TRUE(li);
    const UIDataListInt& list = UIDataHelper::GetValue<UIDataListInt>(*li);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
}

TEST_F(UIDataBindDocumentTest, RefusedDocumentsNameThePlaceAndTheReason) {
    // Puts the given JSON in as the value of the only datum, so each error from it starts with the
    // same path. In m_DataDic/0/1 the 0 is the first pair and the 1 its second half, the datum.
    auto datum = [](const std::string& value) {
        return R"({"objects": [{"id": 1, "name": "T", "components": [{"id": 2, "type": "UIBindDataTable",
            "fields": {"m_DataDic": [["d", {"type": "UIData", "fields": {"m_Name": "d", "m_DataValue": )" +
               value + "}}]]}}]}]}";
    };
    // The Image comes first with id 2 and the text bind is component 1, which is why these paths
    // read components/1. The id gives the m_Text case a reference that resolves but has the wrong
    // type.
    auto select = [](const std::string& entry) {
        return R"({"objects": [{"id": 1, "name": "T", "components": [{"id": 2, "type": "Image"},
            {"id": 3, "type": "UIDataBindText", "fields": {)" +
               entry + "}}]}]}";
    };
    // The whole message is compared, path and reason. The duplicate key case reports
    // m_DataDic/1/0: the second pair, and in it the key, not the datum.
    const struct {
        std::string document;
        std::string error;
    } cases[] = {
        {datum(R"({"type": "UIDataValueInt", "fields": {"m_Value": 1.5}})"),
         "bad: /objects/0/components/0/fields/m_DataDic/0/1/fields/m_DataValue/fields/m_Value: expected an "
         "integer in -2147483648..2147483647, not a number"},
        {datum(R"({"type": "UIDataValueUInt", "fields": {"m_Value": -1}})"),
         "bad: /objects/0/components/0/fields/m_DataDic/0/1/fields/m_DataValue/fields/m_Value: -1 is out of "
         "range: expected an integer in 0..4294967295"},
        {datum(R"({"type": "UIDataValueLong", "fields": {"value": 1}})"),
         "bad: /objects/0/components/0/fields/m_DataDic/0/1/fields/m_DataValue/fields/value: UIDataValueLong "
         "has no serialised field of that name"},
        {datum(R"({"type": "UIData", "fields": {}})"),
         "bad: /objects/0/components/0/fields/m_DataDic/0/1/fields/m_DataValue/type: UIData is not a "
         "UIDataValue"},
        {datum(R"({"type": "UIDataValueDouble"})"),
         "bad: /objects/0/components/0/fields/m_DataDic/0/1/fields/m_DataValue/type: no registered type "
         "UIDataValueDouble"},
        {datum(R"({"type": "UIDataValueListString", "fields": {"m_Value": ["a", 2]}})"),
         "bad: /objects/0/components/0/fields/m_DataDic/0/1/fields/m_DataValue/fields/m_Value/1: expected a "
         "text, not an integer"},
        {R"({"objects": [{"components": [{"type": "UIBindDataTable", "fields": {"m_DataDic": [
            ["d", null], ["d", null]]}}]}]})",
         R"(bad: /objects/0/components/0/fields/m_DataDic/1/0: the key "d" is given twice)"},
        {select(R"("m_DataSelectDic": [["d", {"m_DataType": "Text"}]])"),
         R"(bad: /objects/0/components/1/fields/m_DataSelectDic/0/1/m_DataType: "Text" is not a member of )"
         "EUIBindDataType"},
        {select(R"("m_Text": {"ref": 2})"),
         "bad: /objects/0/components/1/fields/m_Text/ref: expected a reference to a Text, but the local id 2 "
         "is "
         "a Image"},
        {select(R"("m_Format": 3)"),
         "bad: /objects/0/components/1/fields/m_Format: expected a text or null, not an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        // Taken anew for each case and not assumed to be 0, since the fixture's "Outside" object
        // is alive throughout.
        const size_t before = platform::World::Current().Scenes().LiveObjectCount();
        try {
            platform::LoadDocumentText(c.document, "bad");
            // Reached only when the load did not throw. It records a failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const platform::DocumentError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        // Some of these faults lie deep inside a component, after its object has been described,
        // so a refused load must also take back whatever it had already created.
        EXPECT_EQ(platform::World::Current().Scenes().LiveObjectCount(), before);  // nothing left behind
    }
}

}  // namespace
}  // namespace kavo
