// Global settings and the debug logging facade.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/core/format.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/engine/engine_exception.h"
#include "platform/scene/scene_object.h"
#include "startup/debug_custom.h"
#include "startup/global_mgr.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::LogLevel;

using GlobalSettingsTest = test::KavoTest;

TEST_F(GlobalSettingsTest, StartsInTheMainlandWithSimplifiedChinese) {
    GlobalMgr& g = GlobalMgr::Inst();
    EXPECT_EQ(&g, &GlobalMgr::Inst());
    EXPECT_TRUE(g.IsPurchaseChina());
    EXPECT_EQ(g.GetCountryCurrency(), "元");
    EXPECT_EQ(g.GetDeviceCountryCode(), EDeviceCountryCode::CN);
    EXPECT_EQ(g.curLanguage, LanguageID::SimplifiedChinese);
    EXPECT_FALSE(g.IsExamine);
    EXPECT_EQ(g.Version, 0);
    EXPECT_EQ(g.QRCode, 0);
    EXPECT_FALSE(g.adType.has_value());
    EXPECT_FALSE(g.otherParams.has_value());
}

TEST_F(GlobalSettingsTest, PurchaseRegionAndCurrency) {
    struct Case {
        std::optional<std::string> country;
        bool china;
        const char* currency;
        const char* line;
    } cases[] = {
        {"CHN", true, "元", "SetPurchaseCountryCodeAndCurrency = CHN , PurchaseCountryCode = CHN"},
        {"MAC", false, "HK$", "SetPurchaseCountryCodeAndCurrency = MAC , PurchaseCountryCode = MAC"},
        {"TWN", false, "HK$", "SetPurchaseCountryCodeAndCurrency = TWN , PurchaseCountryCode = TWN"},
        {"HKG", false, "HK$", "SetPurchaseCountryCodeAndCurrency = HKG , PurchaseCountryCode = HKG"},
        {"chn", false, "HK$", "SetPurchaseCountryCodeAndCurrency = chn , PurchaseCountryCode = HKG"},
        {"", false, "HK$", "SetPurchaseCountryCodeAndCurrency =  , PurchaseCountryCode = HKG"},
        {std::nullopt, false, "HK$", "SetPurchaseCountryCodeAndCurrency =  , PurchaseCountryCode = HKG"},
        {"CHN", true, "元", "SetPurchaseCountryCodeAndCurrency = CHN , PurchaseCountryCode = CHN"},
    };
    GlobalMgr& g = GlobalMgr::Inst();
    for (const auto& c : cases) {
        log().Clear();
        g.SetPurchaseCountryCodeAndCurrency(c.country);
        EXPECT_EQ(g.IsPurchaseChina(), c.china) << c.line;
        EXPECT_EQ(g.GetCountryCurrency(), c.currency) << c.line;
        EXPECT_EQ(log().Texts(LogLevel::Info), std::vector<std::string>{c.line});
    }
    // Nothing sets the device region.
    EXPECT_EQ(g.GetDeviceCountryCode(), EDeviceCountryCode::CN);
}

TEST_F(GlobalSettingsTest, EnumerationNamesAndConstants) {
    EXPECT_EQ(EnumName(LanguageID::TraditionalChinese), "TraditionalChinese");
    EXPECT_EQ(Format("{0}", LanguageID::English), "English");
    EXPECT_EQ(EnumName(static_cast<LanguageID>(7)), "7");
    EXPECT_EQ(EnumName(EPurchaseCountryCode::TWN), "TWN");
    EXPECT_EQ(static_cast<int>(EPurchaseCountryCode::MAC), 3);
    EXPECT_EQ(EnumName(EDeviceCountryCode::MO), "MO");
    EXPECT_EQ(static_cast<int>(EDeviceCountryCode::HK), 1);

    EXPECT_EQ(GlobalDefine::DATA_KEY_LANGUAGE, "LocalizeLanguage");
    for (std::string_view file : {GlobalDefine::DEBUG_VERSION_FILE, GlobalDefine::RELEASE_VERSION_FILE,
                                  GlobalDefine::ONLINE_VERSION_FILE}) {
        EXPECT_TRUE(file.starts_with("/") && file.ends_with(".txt")) << file;
    }
}

TEST_F(GlobalSettingsTest, DebugLogFormsReachTheEngineLog) {
    auto context = platform::SceneObject::Create("ctx");
    DebugCustom::Log("开始切换root");
    DebugCustom::Log(42);
    DebugCustom::Log(nullptr);
    DebugCustom::Log(Object(2.5));
    DebugCustom::Log(*context);  // an engine object prints its name
    DebugCustom::LogFormat("{0} of {1:D2}", 1, 3);
    DebugCustom::LogFormat("{0} stays");  // no arguments: the text as it stands
    DebugCustom::LogError("bad");
    DebugCustom::LogWarning("careful");
    DebugCustom::LogWarning("tied", context.Get());
    DebugCustom::LogWarning(context.Get(), "{0} is late", "load");
    DebugCustom::LogWarning(context.Get(), "{{0}} plain");

    struct Expected {
        LogLevel level;
        std::string text;
        const platform::EngineObject* context;
    } expected[] = {
        {LogLevel::Info, "开始切换root", nullptr},
        {LogLevel::Info, "42", nullptr},
        {LogLevel::Info, "Null", nullptr},
        {LogLevel::Info, "2.5", nullptr},
        {LogLevel::Info, "ctx", nullptr},
        {LogLevel::Info, "1 of 03", nullptr},
        {LogLevel::Info, "{0} stays", nullptr},
        {LogLevel::Error, "bad", nullptr},
        {LogLevel::Warning, "careful", nullptr},
        {LogLevel::Warning, "tied", context.Get()},
        {LogLevel::Warning, "load is late", context.Get()},
        {LogLevel::Warning, "{{0}} plain", context.Get()},
    };
    auto entries = log().Entries();
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].level, expected[i].level) << i;
        EXPECT_EQ(entries[i].text, expected[i].text) << i;
        EXPECT_EQ(entries[i].context, expected[i].context) << i;
    }
    // A format that does not fit its arguments is the caller's mistake.
    EXPECT_THROW(DebugCustom::LogFormat("{1}", 5), FormatError);
    EXPECT_THROW(DebugCustom::LogWarning(context.Get(), "{0", 5), FormatError);
}

TEST_F(GlobalSettingsTest, AssertThrowsTheEngineExceptionWithItsMessage) {
    EXPECT_NO_THROW(DebugCustom::Assert(true));
    EXPECT_NO_THROW(DebugCustom::Assert(true, "never"));
    // The format is applied only on failure: a malformed one with a true condition is never looked at.
    EXPECT_NO_THROW(DebugCustom::Assert(true, "{9} {", 1));

    auto messageOf = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const platform::EngineException& e) {
            return e.what();
        }
        return "<no throw>";
    };
    EXPECT_EQ(messageOf([] { DebugCustom::Assert(false); }), "");
    EXPECT_EQ(messageOf([] { DebugCustom::Assert(false, "index {0}"); }), "index {0}");
    EXPECT_EQ(messageOf([] { DebugCustom::Assert(false, "index {0} of {1}", 4, 3); }), "index 4 of 3");
    EXPECT_THROW(DebugCustom::Assert(false, "{9}", 1), FormatError);
    EXPECT_EQ(log().Entries().size(), 0u);
}

}  // namespace
}  // namespace kavo
