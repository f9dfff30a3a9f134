/*
 * Turns the records supplied by an installed function into three lookup tables and answers queries
 * with copies of the entries. The build succeeds once; after that a flag blocks it until Reset
 * clears the tables and the flag together. Lookups do not test the flag, so before a build they
 * search empty tables and end in a miss log.
 */
#include "panels/ui_bind_helper.h"

#include "foundation/logger.h"
#include "panels/base_panel.h"
#include "platform/runtime/host.h"

namespace kavo {

UIBindHelper::GetUIBindVoFunc UIBindHelper::InternalGameGetUIBindVoFunc;
std::unordered_map<const TypeInfo*, UIBindVo> UIBindHelper::g_UITypeToPkgInfo;
std::map<std::string, std::map<std::string, UIBindVo, std::less<>>, std::less<>>
    UIBindHelper::g_UIPathToPkgInfo;
std::map<std::string, UIBindVo, std::less<>> UIBindHelper::g_UIPanelNameToPkgInfo;
bool UIBindHelper::s_IsInit = false;

// Defined here so that the header does not need the full BasePanel class.
const TypeInfo& UIBindHelper::BasePanelType() {
    return TypeOf<BasePanel>();
}

bool UIBindHelper::InitAllBind() {
    if (s_IsInit) {
        Logger::LogError("已经初始化过了 请检查");
        return false;
    }
    if (!InternalGameGetUIBindVoFunc) {
        Logger::LogError("使用非反射注册绑定 但是方法未实现 请检查");
        return false;
    }
    // Runs before the tables are touched. An empty result leaves the flag false, so a later call
    // may try again.
    const std::vector<UIBindVo> records = InternalGameGetUIBindVoFunc();
    if (records.empty()) {
        Logger::LogError("没有找到绑定信息 或者 没有绑定信息 请检查");
        return false;
    }
    // Removes what a build cut short by an exception may have left, since the flag is set only at
    // the end.
    g_UITypeToPkgInfo.clear();
    g_UITypeToPkgInfo.reserve(records.size());
    g_UIPathToPkgInfo.clear();
    g_UIPanelNameToPkgInfo.clear();
    const TypeInfo* basePanel = &BasePanelType();
    // Two BasePanel records with the same package and resource name but different creator types
    // are both found by type; the path lookup gives the first and the panel name lookup the
    // second.
    for (const UIBindVo& vo : records) {
        g_UITypeToPkgInfo[vo.CreatorType] = vo;
        auto& resources = g_UIPathToPkgInfo[vo.PkgName];
        if (!resources.emplace(vo.ResName, vo).second)
            Logger::LogError("重复资源 请检查 " + vo.PkgName + " " + vo.ResName);
        // Compares type identity by address. The key is the resource name alone, so equal panel
        // names in two packages share one entry.
        if (vo.CodeType == basePanel) g_UIPanelNameToPkgInfo[vo.ResName] = vo;
    }
    s_IsInit = true;
    return true;
}

std::optional<UIBindVo> UIBindHelper::GetBindVoByType(const TypeInfo* type) {
    if (!type) {
        Logger::LogError("空 无法取到这个包信息 请检查");
        return std::nullopt;
    }
    if (auto it = g_UITypeToPkgInfo.find(type); it != g_UITypeToPkgInfo.end()) return it->second;
    Logger::LogError("未获取到这个UI包信息 请检查  " + type->Name());
    return std::nullopt;
}

std::optional<UIBindVo> UIBindHelper::GetBindVoByPath(std::string_view pkgName, std::string_view resName) {
    if (pkgName.empty() || resName.empty()) {
        Logger::LogError("空名称 无法取到这个包信息 请检查");
        return std::nullopt;
    }
    // Package and resource are looked up in turn, so the log tells an unknown package from an
    // unknown resource in a known one.
    const auto package = g_UIPathToPkgInfo.find(pkgName);
    if (package == g_UIPathToPkgInfo.end()) {
        Logger::LogError("不存在这个包信息 请检查 " + std::string(pkgName));
        return std::nullopt;
    }
    if (auto it = package->second.find(resName); it != package->second.end()) return it->second;
    Logger::LogError("未获取到这个包信息 请检查  " + std::string(pkgName) + " " + std::string(resName));
    return std::nullopt;
}

std::optional<UIBindVo> UIBindHelper::GetBindVoByPanelName(std::string_view panelName) {
    if (panelName.empty()) {
        Logger::LogError("空名称 无法取到这个包信息 请检查");
        return std::nullopt;
    }
    if (auto it = g_UIPanelNameToPkgInfo.find(panelName); it != g_UIPanelNameToPkgInfo.end())
        return it->second;
    Logger::LogError("未获取到这个包信息 请检查  " + std::string(panelName));
    return std::nullopt;
}

// Leaves the installed function in place, so InitAllBind can rebuild from it; the host
// registration below clears it separately.
void UIBindHelper::Reset() {
    g_UITypeToPkgInfo.clear();
    g_UIPathToPkgInfo.clear();
    g_UIPanelNameToPkgInfo.clear();
    s_IsInit = false;
}

namespace {
// Each host run starts unbound: the module that sets the function sets it again when it loads.
const platform::HostRegistration kBindRegistry({"bind registry", {}, nullptr, [] {
                                                    UIBindHelper::Reset();
                                                    UIBindHelper::InternalGameGetUIBindVoFunc = nullptr;
                                                }});
}  // namespace

}  // namespace kavo
