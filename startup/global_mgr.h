// Process-wide settings that the start-up code fills in and the downloaded code reads: the language, the
// purchase region and its currency, the review flag and a few free values; the deployment constants.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavo::platform {
class HostRegistration;
}

namespace kavo {

// Names registered with the type registry (EnumName, Format print them).
enum class LanguageID : int32_t { TraditionalChinese = 0, SimplifiedChinese = 1, English = 2 };
enum class EPurchaseCountryCode : int32_t { CHN = 0, HKG = 1, TWN = 2, MAC = 3 };
enum class EDeviceCountryCode : int32_t { CN = 0, HK = 1, TW = 2, MO = 3 };

class GlobalMgr {
  public:
    // The instance, created on first use; lives for the whole process.
    static GlobalMgr& Inst();

    GlobalMgr(const GlobalMgr&) = delete;
    GlobalMgr& operator=(const GlobalMgr&) = delete;

    // Free values for the downloaded code.
    int32_t Version = 0;
    std::optional<std::string> adType;
    std::optional<std::string> otherParams;
    int32_t QRCode = 0;
    // Copied by the boot from the stored setting GlobalDefine::DATA_KEY_LANGUAGE, unchecked: a stored value
    // outside the enumeration is kept as it is.
    LanguageID curLanguage = LanguageID::SimplifiedChinese;
    // The review flag.
    bool IsExamine = false;

    EDeviceCountryCode GetDeviceCountryCode() const { return mDeviceCountryCode; }
    bool IsPurchaseChina() const { return mPurchaseCountryCode == EPurchaseCountryCode::CHN; }
    // "CHN": CHN and "元". "MAC", "TWN": that code; anything else (none included): HKG; all of them "HK$".
    // Logs "SetPurchaseCountryCodeAndCurrency = <country> , PurchaseCountryCode = <code>" (none prints "").
    void SetPurchaseCountryCodeAndCurrency(const std::optional<std::string>& country);
    const std::string& GetCountryCurrency() const { return mCountryCurrency; }


  private:
    static const platform::HostRegistration s_host;  // every value as at creation with each host
    GlobalMgr() = default;
    void Reset();

    EDeviceCountryCode mDeviceCountryCode = EDeviceCountryCode::CN;
    EPurchaseCountryCode mPurchaseCountryCode = EPurchaseCountryCode::CHN;
    std::string mCountryCurrency = "元";
};

// Deployment constants for the downloaded code (the resident code reads none of them).
struct GlobalDefine {
    // Base addresses of the resource servers: overseas, overseas release, mainland.
    static constexpr std::string_view OVERSEAS_CDN_URL = "https://cdn-overseas.kavo-game.example";
    static constexpr std::string_view OVERSEAS_RELEASE_CDN_URL =
        "https://cdn-overseas-release.kavo-game.example";
    static constexpr std::string_view CHINA_CDN_URL = "https://cdn.kavo-game.example";
    // Version files of the debug, release and online deployments.
    static constexpr std::string_view DEBUG_VERSION_FILE = "/debug_version.txt";
    static constexpr std::string_view RELEASE_VERSION_FILE = "/release_version.txt";
    static constexpr std::string_view ONLINE_VERSION_FILE = "/online_version.txt";
    // Package folders of those deployments on the resource servers.
    static constexpr std::string_view DEBUG_CDN_PACKAGE = "vesko_debug";
    static constexpr std::string_view ONLINE_CDN_PACKAGE = "vesko_online";
    static constexpr std::string_view RELEASE_CDN_PACKAGE = "vesko_release";
    // The stored-setting key of the language.
    static constexpr std::string_view DATA_KEY_LANGUAGE = "LocalizeLanguage";
};

// A record for the downloaded code; the resident code neither fills nor reads it.
struct Conf1 {
    std::string dev;
    std::string gm;
    std::string report;
    std::string version;
};

}  // namespace kavo
