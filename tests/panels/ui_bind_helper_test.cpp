// The bind registry: building the tables once, their duplicate rules, and every lookup's error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/base_panel.h"
#include "panels/ui_bind_helper.h"
#include "platform/runtime/host.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {
namespace ui_bind_helper_test {

using platform::LogLevel;

class LoginPanel : public BasePanel {};
class LoginPanelAlt : public BasePanel {};
class ShopView : public UIBase {};
class SpecialPanelBase : public BasePanel {};
class Unbound : public UIBase {};

// The record stores the addresses of both type infos, so they must outlive it; a temporary passed
// here would leave dangling pointers. The creator fills two of the three type slots.
UIBindVo Record(const TypeInfo& code, const TypeInfo& creator, std::string pkg, std::string res) {
    return {&code, &creator, &creator, std::move(pkg), std::move(res)};
}

class UIBindHelperTest : public KavoTest {
  protected:
    std::vector<std::string> Errors() { return log().Texts(LogLevel::Error); }
};

// Covers a missing provider, an empty record list and a valid one, then a refused second call and
// a rebuild after Reset.
TEST_F(UIBindHelperTest, InitAllBindBuildsTheTablesOnce) {
    struct Case {
        bool set;
        std::vector<UIBindVo> records;
        bool result;
        // Null means that the case must log no error.
        const char* error;
    };
    const UIBindVo login = Record(UIBindHelper::BasePanelType(), TypeOf<LoginPanel>(), "Common", "Login");
    for (const Case& c : {Case{false, {}, false, "使用非反射注册绑定 但是方法未实现 请检查"},
                          Case{true, {}, false, "没有找到绑定信息 或者 没有绑定信息 请检查"},
                          Case{true, {login}, true, nullptr}}) {
        // The tables outlive a loop pass, and a call on built tables is refused, so each case
        // starts from a reset registry.
        UIBindHelper::Reset();
        UIBindHelper::InternalGameGetUIBindVoFunc = nullptr;
        // The capture copies the records into the provider, which therefore does not depend on the
        // loop's case and returns a new vector on each call.
        if (c.set) UIBindHelper::InternalGameGetUIBindVoFunc = [records = c.records] { return records; };
        log().Clear();
        EXPECT_EQ(UIBindHelper::InitAllBind(), c.result);
        EXPECT_EQ(UIBindHelper::IsInit(), c.result);
        if (c.error)
            EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
        else
            EXPECT_TRUE(Errors().empty());
    }

    // A second call is refused and changes nothing, even with other records on offer.
    UIBindHelper::InternalGameGetUIBindVoFunc = [] {
        return std::vector<UIBindVo>{
            Record(UIBindHelper::BasePanelType(), TypeOf<ShopView>(), "Shop", "Main")};
    };
    log().Clear();
    EXPECT_FALSE(UIBindHelper::InitAllBind());
    EXPECT_EQ(Errors(), std::vector<std::string>{"已经初始化过了 请检查"});
    // The provider now offers only ShopView, so finding the old login record and missing ShopView
    // shows that the refused call did not touch the tables.
    EXPECT_EQ(UIBindHelper::GetBindVoByPath("Common", "Login"), login);
    EXPECT_FALSE(UIBindHelper::GetBindVoByType<ShopView>());

    // Reset empties the tables; the lookups miss until the next InitAllBind.
    UIBindHelper::Reset();
    EXPECT_FALSE(UIBindHelper::IsInit());
    EXPECT_FALSE(UIBindHelper::GetBindVoByPanelName("Login"));
    // No provider is set again here: Reset empties the tables but keeps the function, so this
    // build takes the ShopView record it offers.
    EXPECT_TRUE(UIBindHelper::InitAllBind());
    EXPECT_TRUE(UIBindHelper::GetBindVoByType<ShopView>());
}

// Two records share the path Common/Login but have different creators. The path table refuses the
// second, the panel table overwrites the first, and the type table holds both.
TEST_F(UIBindHelperTest, DuplicateRulesDifferPerTable) {
    const TypeInfo& panel = UIBindHelper::BasePanelType();
    const UIBindVo first = Record(panel, TypeOf<LoginPanel>(), "Common", "Login");
    const UIBindVo second = Record(panel, TypeOf<LoginPanelAlt>(), "Common", "Login");
    const UIBindVo view = Record(TypeOf<UIBase>(), TypeOf<ShopView>(), "Shop", "ShopView");
    // Derived from BasePanel, but not BasePanel itself: not a panel record.
    const UIBindVo special =
        Record(TypeOf<SpecialPanelBase>(), TypeOf<SpecialPanelBase>(), "Shop", "Special");
    UIBindHelper::InternalGameGetUIBindVoFunc = [=] {
        return std::vector<UIBindVo>{first, second, view, special};
    };
    ASSERT_TRUE(UIBindHelper::InitAllBind());
    // Only the path clash is reported; the overwrite in the panel table happens without a message.
    EXPECT_EQ(Errors(), std::vector<std::string>{"重复资源 请检查 Common Login"});
    log().Clear();

    EXPECT_EQ(UIBindHelper::GetBindVoByPath("Common", "Login"), first);  // the path table keeps the first
    EXPECT_EQ(UIBindHelper::GetBindVoByPanelName("Login"), second);      // the panel table the last
    EXPECT_EQ(UIBindHelper::GetBindVoByType<LoginPanel>(), first);       // both under their creators
    // The record refused by the path table is still reachable through its creator type.
    EXPECT_EQ(UIBindHelper::GetBindVoByType<LoginPanelAlt>(), second);
    EXPECT_EQ(UIBindHelper::GetBindVoByType(&TypeOf<ShopView>()), view);
    EXPECT_TRUE(Errors().empty());
    // These two lookups come after the check for an empty log, because a miss writes an error of
    // its own. Both records are in the tables but have a code type other than BasePanel, so the
    // panel table leaves them out.
    EXPECT_FALSE(UIBindHelper::GetBindVoByPanelName("ShopView"));
    EXPECT_FALSE(UIBindHelper::GetBindVoByPanelName("Special"));
}

// Walks the failure branches of the three lookups: null or empty argument, unknown package,
// unknown resource in a known package, unbound type and unknown panel name.
TEST_F(UIBindHelperTest, EveryFailedLookupLogsWhy) {
    UIBindHelper::InternalGameGetUIBindVoFunc = [] {
        return std::vector<UIBindVo>{
            Record(UIBindHelper::BasePanelType(), TypeOf<LoginPanel>(), "Common", "Login")};
    };
    ASSERT_TRUE(UIBindHelper::InitAllBind());
    struct Case {
        std::function<bool()> lookup;
        std::string error;
    };
    // The texts are compared whole, including the two spaces before the name in the "not obtained"
    // messages. "Nope" fails at the package step, while "Common" with "Shop" gets past it and
    // fails at the resource step.
    const std::vector<Case> cases = {
        {[] { return UIBindHelper::GetBindVoByType(nullptr).has_value(); }, "空 无法取到这个包信息 请检查"},
        {[] { return UIBindHelper::GetBindVoByType<Unbound>().has_value(); },
         "未获取到这个UI包信息 请检查  Unbound"},
        {[] { return UIBindHelper::GetBindVoByPath("", "Login").has_value(); },
         "空名称 无法取到这个包信息 请检查"},
        {[] { return UIBindHelper::GetBindVoByPath("Common", "").has_value(); },
         "空名称 无法取到这个包信息 请检查"},
        {[] { return UIBindHelper::GetBindVoByPath("Nope", "Login").has_value(); },
         "不存在这个包信息 请检查 Nope"},
        {[] { return UIBindHelper::GetBindVoByPath("Common", "Shop").has_value(); },
         "未获取到这个包信息 请检查  Common Shop"},
        {[] { return UIBindHelper::GetBindVoByPanelName("").has_value(); },
         "空名称 无法取到这个包信息 请检查"},
        {[] { return UIBindHelper::GetBindVoByPanelName("Shop").has_value(); },
         "未获取到这个包信息 请检查  Shop"},
    };
    for (const Case& c : cases) {
        // Clearing for each row makes the comparison prove that one failed lookup logs exactly one
        // error.
        log().Clear();
        EXPECT_FALSE(c.lookup()) << c.error;
        EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
    }
}

TEST_F(UIBindHelperTest, EachHostRunStartsUnbound) {
    UIBindHelper::InternalGameGetUIBindVoFunc = [] {
        return std::vector<UIBindVo>{
            Record(UIBindHelper::BasePanelType(), TypeOf<LoginPanel>(), "Common", "Login")};
    };
    ASSERT_TRUE(UIBindHelper::InitAllBind());
    RestartHost();
    EXPECT_FALSE(UIBindHelper::IsInit());
    // A host restart drops the provider as well, which Reset does not, so a new run has to
    // register it again before InitAllBind.
    EXPECT_FALSE(UIBindHelper::InternalGameGetUIBindVoFunc);
    log().Clear();
    EXPECT_FALSE(UIBindHelper::GetBindVoByPath("Common", "Login"));
}

}  // namespace ui_bind_helper_test
}  // namespace
}  // namespace kavo::test
