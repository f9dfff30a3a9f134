// The class table: lookups by name and type (widgets, records, base classes), boxed reads and writes, the
// change event and the refusals; documents, Instantiate and the dump read the same entries.
#include "platform/core/member_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document_fixtures.h"
#include "platform/document/document.h"
#include "platform/document/field_codecs.h"
#include "platform/document/instantiate.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/ui/slider.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::SceneObject;
using platform::ui::Button;
using platform::ui::Slider;

// Looks up properties and events by type and name, then reads, writes and subscribes through the
// entries found and checks the effect on the real widget, probe or record. Values travel boxed in
// Object or through typed entries, and widget writes pass through the setters, so clamping and
// change events still apply. A record type must be described before its fields can be looked up.
// The last test ties the table to the other users of these entries by loading a document, changing
// it through the table, dumping it and copying it.
class MemberTableTest : public KavoTest {};

TEST_F(MemberTableTest, WidgetValuesAndEventsAreFoundByNameAndType) {
    const TypeInfo& slider = TypeOf<Slider>();
    const ValueProperty<float>* value = MemberTable::FindProperty<float>(slider, "value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(&value->DeclaringType(), &slider);
    EXPECT_FALSE(value->IsField());  // read and written through Value / SetValue
    EXPECT_TRUE(value->CanWrite());
    ASSERT_NE(value->ChangeEvent(), nullptr);
    // Both lookups must give the same entry, so a listener found through the property and one
    // found by event name end up on one list.
    EXPECT_EQ(value->ChangeEvent(), MemberTable::FindEvent<void(float)>(slider, "onValueChanged"));
    EXPECT_NE(value->Codec(), nullptr);  // stored in documents
    // The normalized value can be looked up and written but has no codec, which keeps it out of
    // documents and dumps.
    EXPECT_EQ(MemberTable::FindProperty(slider, "normalizedValue")->Codec(), nullptr);

    // Another type or signature is no match; base classes' members are found from the derived class.
    EXPECT_EQ(MemberTable::FindProperty<int>(slider, "value"), nullptr);
    EXPECT_EQ(MemberTable::FindEvent<void(int)>(slider, "onValueChanged"), nullptr);
    // A lookup without a template argument matches by name alone and returns the untyped entry,
    // which is enough for boxed access.
    const PropertyInfo* interactable = MemberTable::FindProperty(slider, "interactable");
    ASSERT_NE(interactable, nullptr);
    // The declaring type stays the base class even when the search starts at Slider.
    EXPECT_EQ(&interactable->DeclaringType(), &TypeOf<platform::ui::Selectable>());
    EXPECT_NE(MemberTable::FindEvent<void()>(TypeOf<Button>(), "onClick"), nullptr);
    EXPECT_NE(MemberTable::FindProperty<bool>(TypeOf<Button>(), "interactable"), nullptr);
    EXPECT_EQ(MemberTable::FindEvent(TypeOf<Button>(), "onValueChanged"), nullptr);
    EXPECT_EQ(MemberTable::FindProperty<std::string>(TypeOf<platform::ui::Text>(), "text")->Name(), "text");
}

TEST_F(MemberTableTest, BoxedWritesGoThroughTheAccessorsAndRaiseTheChangeEventOnRealChanges) {
    auto object = SceneObject::Create("Volume");
    auto slider = object->AddComponent<Slider>();
    const PropertyInfo& value = *MemberTable::FindProperty(slider->GetType(), "value");
    std::vector<float> heard;
    // The entry describes the event for the class, while List picks the listeners of this one
    // slider. The signature has to be spelled out because the entry itself is untyped.
    value.ChangeEvent()->List<void(float)>(*slider).Add([&](float v) { heard.push_back(v); });

    value.SetValue(slider.Get(), Object(0.25f));
    value.SetValue(slider.Get(), Object(0.25f));  // no change, no event
    value.SetValue(slider.Get(), Object(7.0f));   // clamped by SetValue
    // Three writes give two events: 0.25 is new, the second 0.25 changes nothing, and 7 is cut to
    // the upper limit of 1 before listeners hear it.
    EXPECT_EQ(heard, (std::vector<float>{0.25f, 1.0f}));
    EXPECT_EQ(value.GetValue(slider.Get()), Object(1.0f));
    // This write goes through a derived property and lands in the slider's value: half of the
    // range 0 to 1 is 0.5.
    MemberTable::FindProperty(slider->GetType(), "normalizedValue")->SetValue(slider.Get(), Object(0.5f));
    EXPECT_EQ(slider->Value(), 0.5f);

    // The event list found by name is the widget's own.
    int clicks = 0;
    auto button = object->AddComponent<Button>();
    MemberTable::FindEvent(TypeOf<Button>(), "onClick")->List<void()>(*button).Add([&] { ++clicks; });
    // Clicking the widget itself must reach the listener added through the table.
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(clicks, 1);
}

TEST_F(MemberTableTest, BoxedGetAndSetRoundTripEveryFieldKind) {
    auto object = SceneObject::Create("Probe");
    auto other = SceneObject::Create("Other");
    auto probe = object->AddComponent<Probe>();
    // Each value is boxed in the exact type of its field, because a boxed write does not convert.
    // Some values would expose a wrong width: 2^40 does not fit 32 bits, and 200 does not fit a
    // signed byte.
    const std::vector<std::pair<std::string, Object>> cases = {
        {"flag", Object(true)},
        {"count", Object(int32_t{-7})},
        {"big", Object(int64_t{1} << 40)},
        {"small", Object(uint8_t{200})},
        {"ratio", Object(0.5f)},
        {"precise", Object(0.1)},
        {"label", Object("probe")},
        {"mood", Object(Mood::Angry)},
        {"access", Object(Access::Both)},
        {"v3", Object(Vector3(1, 2, 3))},
        {"tint", Object(Color(0.5f, 0.25f, 0, 1))},
        {"area", Object(Rect(1, 2, 3, 4))},
        {"names", Object(std::vector<std::string>{"a", "b"})},
        {"icon", Object(platform::AssetRef{"ui", "icons/star"})},
        {"target", Object(other)},
        {"peer", Object(probe)},
        {"links", Object(std::vector<platform::Handle<platform::Component>>{AnyComponent(probe)})},
    };
    for (const auto& [name, boxed] : cases) {
        // Names the field in a failure message, since all kinds run through the same checks.
        SCOPED_TRACE(name);
        const PropertyInfo* p = MemberTable::FindProperty(TypeOf<Probe>(), name);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->IsField());
        p->SetValue(probe.Get(), boxed);
        const Object back = p->GetValue(probe.Get());
        // Lists are compared by text, size and first item, and the other kinds directly as boxed
        // values. Each list in the table has at least one item, so front() is valid.
        if (boxed.IsList()) {
            ASSERT_TRUE(back.IsList());
            EXPECT_EQ(back.ToText(), boxed.ToText());
            EXPECT_EQ(back.Items()->size(), boxed.Items()->size());
            EXPECT_EQ(back.Items()->front(), boxed.Items()->front());
        } else {
            EXPECT_EQ(back, boxed);
        }
    }
    // Reads the members directly, so a setter and getter that agreed with each other but missed
    // the real field would still be caught.
    EXPECT_EQ(probe->target.Get(), other);
    EXPECT_EQ(probe->links.at(0).Get(), probe);
    EXPECT_EQ(probe->names, (std::vector<std::string>{"a", "b"}));

    // Null sets the type's default, as reflection does.
    MemberTable::FindProperty(TypeOf<Probe>(), "label")->SetValue(probe.Get(), Object());
    MemberTable::FindProperty(TypeOf<Probe>(), "target")->SetValue(probe.Get(), Object());
    // An empty Object clears the text to an empty string and the handle to null, in place of the
    // values written by the loop.
    EXPECT_EQ(probe->label, "");
    EXPECT_EQ(probe->target.Get(), nullptr);
}

TEST_F(MemberTableTest, RecordFieldsAreInTheTableOnceTheRecordIsDescribed) {
    platform::detail::RecordTable<Waypoint>();  // a record is described on its first use
    const TypeInfo& type = TypeOf<Waypoint>();
    std::vector<std::string> names;
    for (const PropertyInfo* p : MemberTable::DeclaredProperties(type))
        names.push_back(p->Name());
    // The table keeps the fields in the order in which the record describes them.
    EXPECT_EQ(names, (std::vector<std::string>{"name", "position", "weights", "marker"}));
    const ValueProperty<std::vector<int>>* weights =
        MemberTable::FindProperty<std::vector<int>>(type, "weights");
    ASSERT_NE(weights, nullptr);

    Waypoint w;
    // SetOn and GetOn take the plain address of a record, which here is a local variable and not a
    // component in a scene.
    weights->SetOn(&w, Object(std::vector<int>{3, 4}));
    MemberTable::FindProperty(type, "name")->SetOn(&w, Object("gate"));
    EXPECT_EQ(w.weights, (std::vector<int>{3, 4}));
    // The typed entry returns the vector itself, with no boxing in between.
    EXPECT_EQ(weights->Get(&w), (std::vector<int>{3, 4}));
    EXPECT_EQ(MemberTable::FindProperty(type, "name")->GetOn(&w), Object("gate"));
}

TEST_F(MemberTableTest, MisuseIsRefusedWithAClearError) {
    auto object = SceneObject::Create("Volume");
    auto slider = object->AddComponent<Slider>();
    auto button = object->AddComponent<Button>();
    const PropertyInfo& value = *MemberTable::FindProperty(TypeOf<Slider>(), "value");
    // A try block is used because the message is checked too, not just the exception type. It must
    // name the property, the expected type and the type that was given.
    try {
        value.SetValue(slider.Get(), Object("half"));
        FAIL() << "a text was taken for a float";
    } catch (const CastError& e) {
        EXPECT_STREQ(e.what(), "The property Slider.value takes a Single, not a String");
    }
    EXPECT_THROW(value.SetValue(slider.Get(), Object(1.0)), CastError);  // exact type: no double for float
    // Both refused writes left the slider at its starting value.
    EXPECT_EQ(slider->Value(), 0.0f);
    // The button sits on the same scene object as the slider, but the entry needs an instance of
    // its own declaring type.
    EXPECT_THROW(value.SetValue(button.Get(), Object(0.5f)), ArgumentError);  // not a slider
    EXPECT_THROW(value.GetValue(nullptr), ArgumentError);
    // A wrong signature is a cast error, while the right signature with a wrong owner, as in the
    // next check, is an argument error.
    EXPECT_THROW(MemberTable::FindEvent(TypeOf<Slider>(), "onValueChanged")->List<void(int)>(*slider),
                 CastError);
    EXPECT_THROW(MemberTable::FindEvent(TypeOf<Button>(), "onClick")->List<void()>(*slider), ArgumentError);
}

TEST_F(MemberTableTest, DocumentsInstantiateAndTheDumpReadTheSameEntries) {
    // The value 4 lies above the default upper limit of 1, so it can only survive loading together
    // with the raised maxValue.
    auto root = platform::LoadDocumentText(R"({"objects": [{"name": "Panel", "components": [
        {"type": "Slider", "fields": {"maxValue": 10, "wholeNumbers": true, "value": 4}},
        {"type": "Text", "fields": {"text": "Volume", "fontSize": 20}}]}]})",
                                           "panel");
    auto slider = root->GetComponent<Slider>();
    const PropertyInfo& value = *MemberTable::FindProperty(TypeOf<Slider>(), "value");
    const PropertyInfo& text = *MemberTable::FindProperty(TypeOf<platform::ui::Text>(), "text");
    EXPECT_EQ(value.GetValue(slider.Get()), Object(4.0f));
    EXPECT_EQ(text.GetValue(root->GetComponent<platform::ui::Text>().Get()), Object("Volume"));

    value.SetValue(slider.Get(), Object(6.4f));  // whole numbers: 6
    text.SetValue(root->GetComponent<platform::ui::Text>().Get(), Object("Music"));
    // The dump is taken after both writes, so it must show the changed state and not the text that
    // was loaded. Components keep their document order: the slider is 0 and the text is 1.
    const platform::Json dump = platform::DumpTree(*root);
    const auto& components = dump["objects"][0]["components"];
    EXPECT_EQ(components[0]["fields"]["value"], 6);
    EXPECT_EQ(components[1]["fields"]["text"], "Music");
    // The dump lists every serialised entry of the chain, base first, and nothing else.
    std::vector<std::string> keys;
    for (const auto& [key, item] : components[0]["fields"].items())
        keys.push_back(key);
    std::vector<std::string> expected;
    // The expected keys come from the class description itself, so a field added to Slider is
    // followed here without an edit.
    for (const auto& entry : platform::FindComponentClass(TypeOf<Slider>())->Fields())
        expected.push_back(entry.Name());
    EXPECT_EQ(keys, expected);
    // The spelled-out list also pins the order. The inherited interactable comes first, and value
    // comes after the limits and the whole-number switch that restrict it.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"interactable", "minValue", "maxValue", "wholeNumbers", "value"}));

    auto copy = platform::Instantiate(root);
    // The copy starts from the live 6, not from the 4 in the document.
    EXPECT_EQ(value.GetValue(copy->GetComponent<Slider>().Get()), Object(6.0f));
    EXPECT_EQ(text.GetValue(copy->GetComponent<platform::ui::Text>().Get()), Object("Music"));
}

}  // namespace
}  // namespace kavo::test
