/*
 * Checks how a data table initialises the binds below it on first activation, how data and
 * component tables answer lookups, and how a bind follows the data it selects. Trees are mostly
 * built while the root is inactive, because activating it is what starts the table's walk.
 * RecordingBind writes its hooks to the shared list behind Calls, which shows their order, and
 * counts change notices, which shows how often it is subscribed. Lookup failures are told apart by
 * result, log text, level and context object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "binding/ui_bind_component_table.h"
#include "binding/ui_bind_data_table.h"
#include "binding/ui_data_bind.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::Handle;
using platform::LogLevel;
using platform::SceneObject;

// The list is static and outlives a single test, so SetUp empties it before each one.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Records its hooks, tagged with its object's name.
class RecordingBind : public UIDataBindSelectBase {
  public:
    // Every bit is set, and the tests select both Int and Float data through this bind.
    int32_t Mask() const override { return -1; }
    // Runs once for a whole binding, however many data are selected, and once more for each later
    // change of a selected datum.
    void OnValueChanged() override {
        ++changes;
        Calls().push_back(Name() + ".changed");
    }
    bool throwOnBind = false;
    int changes = 0;

  protected:
    void BindData() override {
        // Recorded before the throw, so a bind that fails still appears in the list of calls.
        Calls().push_back(Name() + ".bind");
        if (throwOnBind) throw std::runtime_error("bind failed");
        UIDataBindSelectBase::BindData();
    }
    void UnBindData() override {
        Calls().push_back(Name() + ".unbind");
        UIDataBindSelectBase::UnBindData();
    }
    void OnRefreshData() override { Calls().push_back(Name() + ".refresh"); }
};

class UIBindTablesTest : public test::KavoTest {
  protected:
    void SetUp() override {
        test::KavoTest::SetUp();
        Calls().clear();
    }
    // Only the bind calls, in order.
    static std::vector<std::string> Binds() {
        std::vector<std::string> out;
        // ".bind" has five characters, so "A1.bind" becomes "A1". The dot matters: "A1.unbind"
        // ends in "bind" too but is left out.
        for (const auto& c : Calls())
            if (c.ends_with(".bind")) out.push_back(c.substr(0, c.size() - 5));
        return out;
    }
};

TEST_F(UIBindTablesTest, FirstActivationInitialisesBindsDepthFirstStoppingAtNestedTables) {
    auto root = SceneObject::Create("root");
    // Nothing may initialise while the tree is being built, or the recorded order would depend on
    // when each component was added.
    root->SetActive(false);
    root->AddComponent<UIBindDataTable>();
    root->AddComponent<RecordingBind>();
    // A disabled bind is initialised like the others, which is why "root" appears twice in the
    // expected order.
    root->AddComponent<RecordingBind>()->SetEnabled(false);
    auto a = SceneObject::Create("A", root.Get());
    // An inactive child does not stop the walk: both "A" and the "A1" below it are reached.
    a->SetActive(false);
    a->AddComponent<RecordingBind>();
    SceneObject::Create("A1", a.Get())->AddComponent<RecordingBind>();
    auto b = SceneObject::Create("B", root.Get());
    // Keeps the nested table from waking together with the root, so that the two walks can be
    // observed apart.
    b->SetActive(false);
    b->AddComponent<UIBindDataTable>();
    b->AddComponent<RecordingBind>();
    auto b1 = SceneObject::Create("B1", b.Get());
    SceneObject::Create("B1a", b1.Get())
        ->AddComponent<RecordingBind>();  // below the nested table, no own table
    // Comes after the nested table among the children, which shows that the walk skips that
    // subtree and then carries on.
    SceneObject::Create("C", root.Get())->AddComponent<RecordingBind>();
    EXPECT_TRUE(Calls().empty());

    root->SetActive(true);
    // Neither "B" nor "B1a" is listed: a node with its own table is left out together with
    // everything below it, including binds on that same node.
    EXPECT_EQ(Binds(), (std::vector<std::string>{"root", "root", "A", "A1", "C"}));
    // Each with the refresh flag: unbind, bind (one change), refresh.
    EXPECT_EQ(std::vector<std::string>(Calls().begin(), Calls().begin() + 4),
              (std::vector<std::string>{"root.unbind", "root.bind", "root.changed", "root.refresh"}));

    Calls().clear();
    root->SetActive(false);
    root->SetActive(true);  // not a first activation
    EXPECT_TRUE(Calls().empty());

    b->SetActive(true);
    // Only the nested table's part runs now; the binds already initialised by the root are not
    // touched again.
    EXPECT_EQ(Binds(), (std::vector<std::string>{"B", "B1a"}));
    // The nested binds found the nearest table.
    EXPECT_EQ(b1->GetChild(0)->GetComponent<RecordingBind>()->DataTable(),
              b->GetComponent<UIBindDataTable>());
    EXPECT_EQ(root->GetComponent<RecordingBind>()->DataTable(), root->GetComponent<UIBindDataTable>());
}

TEST_F(UIBindTablesTest, AFailingBindStopsTheWalk) {
    auto root = SceneObject::Create("root");
    root->SetActive(false);
    root->AddComponent<UIBindDataTable>();
    SceneObject::Create("first", root.Get())->AddComponent<RecordingBind>();
    SceneObject::Create("second", root.Get())->AddComponent<RecordingBind>()->throwOnBind = true;
    SceneObject::Create("third", root.Get())->AddComponent<RecordingBind>();
    root->SetActive(true);  // the engine logs what escapes the hook
    // "second" is listed although it threw, because it recorded the call first. "third" is never
    // reached, as the exception leaves the walk.
    EXPECT_EQ(Binds(), (std::vector<std::string>{"first", "second"}));
    const auto errors = log().Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // Looks only for the exception's text inside the message, so the engine is free to add wording
    // around it.
    EXPECT_NE(errors[0].find("bind failed"), std::string::npos) << errors[0];
}

TEST_F(UIBindTablesTest, DataLookups) {
    auto obj = SceneObject::Create("tpl");
    auto table = obj->AddComponent<UIBindDataTable>();
    table->AddData(std::make_shared<UIData>("hp", std::make_shared<UIDataValueInt>()));
    table->AddData(std::make_shared<UIData>("speed", std::make_shared<UIDataValueFloat>()));
    // A datum that exists but holds no value, which FindDataValue reports differently from an
    // unknown name.
    table->AddData(UIData::Restored("empty", 9, nullptr));

    // Failed lookups of the datum itself are silent, even for an empty name; the messages come
    // from FindDataValue.
    EXPECT_FALSE(table->FindData(""));
    EXPECT_FALSE(table->FindData("nope"));
    EXPECT_EQ(table->FindData("hp")->Name(), "hp");
    EXPECT_TRUE(log().Entries().empty());

    EXPECT_TRUE(table->FindDataValue<UIDataValueInt>("hp"));
    // Asking for the base type succeeds whatever the concrete value is.
    EXPECT_TRUE(table->FindDataValue<UIDataValue>("speed"));
    EXPECT_FALSE(table->FindDataValue<UIDataValueInt>("nope"));
    EXPECT_FALSE(table->FindDataValue<UIDataValueInt>("empty"));
    // A wrong value type throws and adds no log entry, so the two entries below belong to "nope"
    // and "empty", in call order.
    EXPECT_THROW(table->FindDataValue<UIDataValueInt>("speed"), CastError);
    const auto entries = log().Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "tpl 未找到这个数据请检查 nope");
    EXPECT_EQ(entries[1].text, "tpl 数据没有初始化没有值 empty");
    for (const auto& e : entries) {
        EXPECT_EQ(e.level, LogLevel::Error);
        EXPECT_EQ(e.context, table.Get());
    }
}

TEST_F(UIBindTablesTest, ComponentLookups) {
    auto obj = SceneObject::Create("tpl");
    auto table = obj->AddComponent<UIBindComponentTable>();
    auto child = SceneObject::Create("label", obj.Get());
    auto bind = child->AddComponent<RecordingBind>();
    auto gone = child->AddComponent<UIBindDataTable>();
    table->EditAllBindDic().Set("bind", bind);
    table->EditAllBindDic().Set("gone", gone);
    // A key that is present with no component behind it is reported just like a key that was never
    // set.
    table->EditAllBindDic().Set("unset", nullptr);

    EXPECT_EQ(table->FindComponent<RecordingBind>("bind"), bind);
    EXPECT_EQ(table->FindComponent<UIDataBind>("bind"), bind);
    // The entry exists but has another type, so this throws instead of returning an empty handle.
    EXPECT_THROW(table->FindComponent<UIBindDataTable>("bind"), CastError);
    EXPECT_TRUE(log().Entries().empty());

    // Without this shared reference the component's memory could be gone, and GetEvenIfDestroyed
    // below would have nothing to show.
    const auto keep = gone->SharedAs<UIBindDataTable>();  // its memory stays while referenced
    platform::DestroyImmediate(gone.Get());
    // A destroyed component is logged as not found, yet the handle still leads to the old object.
    // The handles for "missing" and "unset" hold no pointer at all.
    const auto destroyed = table->FindComponent<UIBindDataTable>("gone");
    EXPECT_FALSE(destroyed);  // absent, but the very component
    EXPECT_NE(destroyed.GetEvenIfDestroyed(), nullptr);
    EXPECT_FALSE(table->FindComponent<RecordingBind>("missing").GetEvenIfDestroyed());
    EXPECT_FALSE(table->FindComponent<RecordingBind>("unset").GetEvenIfDestroyed());
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{" tpl 组件表中没有这个组件 gone", " tpl 组件表中没有这个组件 missing",
                                        " tpl 组件表中没有这个组件 unset"}));
    for (const auto& e : log().Entries())
        EXPECT_EQ(e.context, table.Get());
}

// A table with data "a" (Int) and "b" (Float), and a bind below it selecting the given names.
class SelectBindTest : public UIBindTablesTest {
  protected:
    void SetUp() override {
        UIBindTablesTest::SetUp();
        root = SceneObject::Create("tpl");
        // Left inactive so that each test can fill the bind's selection first and then start the
        // binding with SetActive(true).
        root->SetActive(false);
        table = root->AddComponent<UIBindDataTable>();
        a = std::make_shared<UIData>("a", std::make_shared<UIDataValueInt>());
        b = std::make_shared<UIData>("b", std::make_shared<UIDataValueFloat>());
        table->AddData(a);
        table->AddData(b);
        bind = SceneObject::Create("bind", root.Get())->AddComponent<RecordingBind>();
    }
    Handle<SceneObject> root;
    Handle<UIBindDataTable> table;
    std::shared_ptr<UIData> a, b;
    Handle<RecordingBind> bind;
};

// Makes the protected first-value accessors callable from the tests.
class Exposed : public RecordingBind {
  public:
    using UIDataBindSelectBase::GetFirstValue;
    using UIDataBindSelectBase::SetFirstValue;
};

TEST_F(SelectBindTest, BindingSubscribesOnceAndRepointsTheSelection) {
    // A second datum with the same name and id as the table's "a" but a value of its own. After
    // binding, the selection must point at the table's datum, or changes to that one would go
    // unnoticed.
    auto stored = UIData::Restored("a", a->DataGuid(), std::make_shared<UIDataValueInt>());
    bind->SetDataSelect("a", UIDataSelect(stored));
    // Selected by name alone, so this entry has neither datum nor kind until binding takes both
    // from the table.
    bind->SelectData("b");
    root->SetActive(true);
    // Two data are selected, but binding them gives a single change notice.
    EXPECT_EQ(bind->changes, 1);
    EXPECT_TRUE(bind->IsBinded());
    EXPECT_EQ(bind->DataSelectDic().Entries()[0].second.Data(), a);
    EXPECT_EQ(bind->DataSelectDic().Entries()[1].second.Data(), b);
    EXPECT_EQ(bind->DataSelectDic().Entries()[1].second.DataType(), EUIBindDataType::Float);

    UIDataHelper::Set<int32_t>(*a, 3, false);
    UIDataHelper::Set<float>(*b, 0.5f, false);
    // The one notice from binding plus one for each of the two writes.
    EXPECT_EQ(bind->changes, 3);

    bind->Initialize(false);  // bound: nothing
    EXPECT_EQ(bind->changes, 3);
    // With the flag set, a bound bind unbinds and binds again, giving one notice per call: 3
    // becomes 5.
    bind->Initialize(true);
    bind->Initialize(true);
    EXPECT_EQ(bind->changes, 5);
    // Still one subscription after three bindings, because each starts by unbinding. A leftover
    // one would make the next write count more than once.
    EXPECT_EQ(a->DataValue()->ValueChangeActionCount(), 1);
    UIDataHelper::Set<int32_t>(*a, 4, false);
    EXPECT_EQ(bind->changes, 6);

    // Destroying the bind must remove its subscriptions, or the data, which live on, would keep
    // calling it.
    platform::DestroyImmediate(bind.Get());
    EXPECT_EQ(a->DataValue()->ValueChangeActionCount(), 0);
    EXPECT_EQ(b->DataValue()->ValueChangeActionCount(), 0);
    // Only the first unbind, when "b" held no datum yet, had something to say.
    EXPECT_EQ(log().Texts(),
              std::vector<std::string>{"bind空数据 请检查为什么 当前是否不在预制件编辑器中使用了"});
}

TEST_F(SelectBindTest, LookupFailuresAreLoggedAndTheBindGoesOn) {
    bind->SelectData("");
    bind->SelectData("missing");
    // Selected after the two names that fail, so it is bound only if the loop continues past them.
    bind->SelectData("a");
    root->SetActive(true);
    EXPECT_EQ(bind->changes, 1);
    UIDataHelper::Set<int32_t>(*a, 1, false);
    EXPECT_EQ(bind->changes, 2);
    // At binding: the empty key is skipped silently, the missing name logged. The unbind before it logs
    // the two entries that hold no datum.
    const auto entries = log().Entries();
    // Three entries are the same message from the unbind, which runs first, and the failed lookup
    // of "missing" follows as the last one.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].text, "bind空数据 请检查为什么 当前是否不在预制件编辑器中使用了");
    EXPECT_EQ(entries[1].text, "bind空数据 请检查为什么 当前是否不在预制件编辑器中使用了");
    EXPECT_EQ(entries[3].text, "bind 没有找到这个变量 missing 请检查配置");
    EXPECT_EQ(entries[3].level, LogLevel::Error);
    EXPECT_EQ(entries[3].context, bind.Get());
    EXPECT_EQ(entries[2].text, entries[0].text);  // "a" held nothing before its first binding
    log().Clear();

    // Asked for directly, an empty name gives a warning, unlike during binding, where it is passed
    // over without one.
    EXPECT_FALSE(bind->FindData(""));
    EXPECT_EQ(log().Texts(LogLevel::Warning), std::vector<std::string>{"bind 不能找一个空变量 请检查配置"});

    // A bind with no table anywhere above it.
    auto lone = SceneObject::Create("lone")->AddComponent<RecordingBind>();
    lone->Initialize(true);
    EXPECT_FALSE(lone->FindData("a"));
    // Contains is used because the log still holds the warning from the lookup above.
    EXPECT_TRUE(log().Contains(LogLevel::Error, "lone 未设置变量表 所以无法找到变量 a 请检查配置"));
}

// The console links a message to the bind it names, except the empty-name warning, which is not tied.
TEST_F(SelectBindTest, SetUpMessagesCarryTheirLevelAndTheBindAsContext) {
    auto lone = SceneObject::Create("lone")->AddComponent<RecordingBind>();
    lone->Initialize(true);
    root->SetActive(true);
    // Taken before the loop because the last case destroys the bind, after which its handle no
    // longer reads as present. The pointer is only compared, never followed.
    const platform::EngineObject* const bound = bind.Get();
    const struct {
        const char* what;
        void (*run)(RecordingBind& bound, RecordingBind& lone);
        bool onLone;
        std::string text;
        LogLevel level;
        // False means that the entry must carry no context object at all.
        bool tied;
    } cases[] = {
        {"empty name", [](RecordingBind& b, RecordingBind&) { (void)b.FindData(""); }, false,
         "bind 不能找一个空变量 请检查配置", LogLevel::Warning, false},
        {"no table", [](RecordingBind&, RecordingBind& l) { (void)l.FindData("a"); }, true,
         "lone 未设置变量表 所以无法找到变量 a 请检查配置", LogLevel::Error, true},
        {"unknown name", [](RecordingBind& b, RecordingBind&) { (void)b.FindData("nope"); }, false,
         "bind 没有找到这个变量 nope 请检查配置", LogLevel::Error, true},
        {"entry without a datum at unbinding",
         [](RecordingBind& b, RecordingBind&) {
             b.SelectData("later");  // never bound, so it holds no datum
             platform::DestroyImmediate(&b);
         },
         false, "bind空数据 请检查为什么 当前是否不在预制件编辑器中使用了", LogLevel::Error, true},
    };
    // The order of the cases matters: each pass dereferences the bind's handle, so the case that
    // destroys the bind has to stay last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log().Clear();
        c.run(*bind, *lone);
        const auto entries = log().Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].text, c.text);
        EXPECT_EQ(entries[0].level, c.level);
        const platform::EngineObject* expected = c.onLone ? lone.Get() : bound;
        EXPECT_EQ(entries[0].context, c.tied ? expected : nullptr);
    }
}

TEST_F(SelectBindTest, FirstValueReadsAndWrites) {
    auto exposed = SceneObject::Create("x", root.Get())->AddComponent<Exposed>();
    root->SetActive(true);
    // Without a selected datum a read gives the caller's default and a write does nothing, both
    // without failing.
    EXPECT_EQ(exposed->GetFirstValue<float>(0.5f), 0.5f);  // empty selection
    exposed->SetFirstValue<int32_t>(3, false);             // nothing to write
    exposed->SelectData("a");
    // Activating the root has already initialised this bind, so a newly selected name is only
    // picked up when the flag forces another binding.
    exposed->Initialize(true);
    log().Clear();  // the unbind before the first binding of "a"
    // "a" holds an Int, so reading it as a float logs the mismatch and gives the default 0.5,
    // where the table's FindDataValue would throw.
    EXPECT_EQ(exposed->GetFirstValue<float>(0.5f), 0.5f);
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"获取值转型失败，当前类型是: Int32 不是：Single"});
    // Compared relative to this count because the bindings above have already raised notices.
    // Writing 0 over 0 adds none, and going from 0 to 3 adds one.
    const int before = exposed->changes;
    exposed->SetFirstValue<int32_t>(0, false);  // already 0
    EXPECT_EQ(exposed->changes, before);
    exposed->SetFirstValue<int32_t>(3, false);
    EXPECT_EQ(exposed->changes, before + 1);
    EXPECT_EQ(exposed->GetFirstValue<int32_t>(0), 3);

    // A datum without a value: logged at binding, its kind kept, and read as the default.
    table->AddData(UIData::Restored("novalue", 3, nullptr));
    auto bare = SceneObject::Create("bare", root.Get())->AddComponent<Exposed>();
    // The selection carries its kind but no datum. Binding finds the datum in the table, and since
    // it has no value to take a kind from, Int must remain.
    bare->SetDataSelect("novalue", UIDataSelect("novalue", EUIBindDataType::Int, nullptr));
    log().Clear();
    bare->Initialize(true);
    EXPECT_EQ(bare->DataSelectDic().Entries()[0].second.DataType(), EUIBindDataType::Int);
    EXPECT_EQ(bare->GetFirstValue<int32_t>(8), 8);
    bare->SetFirstValue<int32_t>(1, true);
    // Just two messages, one from the unbind and then one from the binding. Reading the default 8
    // and writing to a datum without a value both stay silent.
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"bare空数据 请检查为什么 当前是否不在预制件编辑器中使用了",
                                        "novalue 这个数据没有值"}));
}

}  // namespace
}  // namespace kavo
