/*
 * Keeps one set of process-wide settings and derives the purchase region and its currency together
 * from a country code. The single object is never replaced, so Reset, run through the host
 * registration, is what brings its values back to their defaults.
 */
#include "startup/global_mgr.h"

#include "platform/core/type_registry.h"
#include "platform/runtime/host.h"
#include "startup/debug_custom.h"

namespace kavo {

KAVO_ENUM(LanguageID, TraditionalChinese, SimplifiedChinese, English);
KAVO_ENUM(EPurchaseCountryCode, CHN, HKG, TWN, MAC);
KAVO_ENUM(EDeviceCountryCode, CN, HK, TW, MO);

GlobalMgr& GlobalMgr::Inst() {
    static GlobalMgr* inst = new GlobalMgr();  // never destroyed: read by code running at process exit
    return *inst;
}

void GlobalMgr::SetPurchaseCountryCodeAndCurrency(const std::optional<std::string>& country) {
    // An empty optional never equals a string, so no country ends at HKG, as an unlisted code such
    // as "USA" does.
    if (country == "CHN") {
        mPurchaseCountryCode = EPurchaseCountryCode::CHN;
        mCountryCurrency = "元";
    } else {
        if (country == "MAC") {
            mPurchaseCountryCode = EPurchaseCountryCode::MAC;
        } else if (country == "TWN") {
            mPurchaseCountryCode = EPurchaseCountryCode::TWN;
        } else {
            mPurchaseCountryCode = EPurchaseCountryCode::HKG;
        }
        mCountryCurrency = "HK$";
    }
    DebugCustom::Log("SetPurchaseCountryCodeAndCurrency = " + country.value_or("") +
                     " , PurchaseCountryCode = " + EnumName(mPurchaseCountryCode));
}

void GlobalMgr::Reset() {
    // These values repeat the header's initialisers; a new setting needs a line here too, or it
    // carries over to the next host.
    Version = 0;
    adType.reset();
    otherParams.reset();
    QRCode = 0;
    curLanguage = LanguageID::SimplifiedChinese;
    IsExamine = false;
    mDeviceCountryCode = EDeviceCountryCode::CN;
    mPurchaseCountryCode = EPurchaseCountryCode::CHN;
    mCountryCurrency = "元";
}

const platform::HostRegistration GlobalMgr::s_host({"global settings", {"singletons"}, nullptr, [] {
    Inst().Reset();
}});

}  // namespace kavo
