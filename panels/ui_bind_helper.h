// The bind registry: the binding records of every interface template, in three lookup tables built once
// from the function the downloaded module sets (InternalGameGetUIBindVoFunc), when the panel manager
// initialises.
//
//   by creator type   g_UITypeToPkgInfo       a later record with the same CreatorType replaces the earlier
//   by package, name  g_UIPathToPkgInfo       the first record stays; a duplicate is logged and skipped
//   by panel name     g_UIPanelNameToPkgInfo  only records whose CodeType is BasePanel itself (a subclass
//                                             does not count), by ResName; a later one replaces
//
// Every failure is an error log and false or an empty optional; nothing throws. The host empties the
// tables and forgets the function when it shuts down, so each host run starts unbound. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "panels/ui_bind_vo.h"
#include "platform/core/type_registry.h"

namespace kavo {

class UIBindHelper {
  public:
    using GetUIBindVoFunc = std::function<std::vector<UIBindVo>()>;

    // Set by the downloaded module before the panel manager initialises; read by InitAllBind.
    static GetUIBindVoFunc InternalGameGetUIBindVoFunc;

    static bool IsInit() { return s_IsInit; }
    static const TypeInfo& BasePanelType();

    // Builds the tables; false (and an error log) when already built, when no function is set, or when it
    // gives no record.
    static bool InitAllBind();

    static std::optional<UIBindVo> GetBindVoByType(const TypeInfo* type);
    template <class T>
    static std::optional<UIBindVo> GetBindVoByType() {
        return GetBindVoByType(&TypeOf<T>());
    }
    static std::optional<UIBindVo> GetBindVoByPath(std::string_view pkgName, std::string_view resName);
    // Framework-internal: the panel manager's lookup.
    static std::optional<UIBindVo> GetBindVoByPanelName(std::string_view panelName);

    // Empties the tables and clears IsInit, so that InitAllBind may run again.
    static void Reset();

  private:
    static std::unordered_map<const TypeInfo*, UIBindVo> g_UITypeToPkgInfo;
    static std::map<std::string, std::map<std::string, UIBindVo, std::less<>>, std::less<>> g_UIPathToPkgInfo;
    static std::map<std::string, UIBindVo, std::less<>> g_UIPanelNameToPkgInfo;
    static bool s_IsInit;
};

}  // namespace kavo
