// Operations on an event known only as a UIEventBase: typed subscribe, unsubscribe and raise after a check
// that the event has exactly that signature, creation from a kind list, and kind-list comparison and texts.
//
//   std::shared_ptr<UIEventBase> e = UIEventBaseHelper::CreatorUIEventBase("OnPick", {EUIEventParamType::Int});
//   auto h = UIEventBaseHelper::AddEvent<int32_t>(*e, [](int32_t i) { ... });   // null handle on a mismatch
//   UIEventBaseHelper::Invoke<int32_t>(*e, 7);
//
// A mismatch logs one error and does nothing else. Type names in the messages are the kinds' short names.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "binding/ui_event.h"

namespace kavo {

class UIEventBaseHelper {
  public:
    template <class... P>
    static UIEventHandle<P...> AddEvent(UIEventBase& self, UIEventDelegate<P...> callback) {
        if (!self.HasSignature<P...>()) {
            LogMismatch("添加 当前事件 ", self, ShortNames<P...>());
            return nullptr;
        }
        return self.AddTyped<P...>(std::move(callback));
    }
    template <class... P>
    static bool RemoveEvent(UIEventBase& self, const UIEventHandle<P...>& handle) {
        if (!self.HasSignature<P...>()) {
            LogMismatch("移除 当前事件 ", self, ShortNames<P...>());
            return false;
        }
        return self.RemoveHandle(handle);
    }
    template <class... P>
    static void Invoke(UIEventBase& self, detail::EventArg<P>... args) {
        if (!self.HasSignature<P...>()) {
            LogMismatch("调用 当前事件 ", self, ShortNames<P...>());
            return;
        }
        self.InvokeTyped<P...>(args...);
    }

    // An event of the given kinds with no subscriber list yet, or null (after the errors) for more than
    // five kinds. A kind outside the table is raised as Int but kept as given in AllEventParamType.
    static std::shared_ptr<UIEventBase> CreatorUIEventBase(std::string name,
                                                           const std::vector<EUIEventParamType>& paramList);

    static bool ParamEquals(const UIEventBase& self, const std::vector<EUIEventParamType>* targetParamList);
    // Null lists are never equal; two empty lists are.
    static bool ParamEquals(const std::vector<EUIEventParamType>* self,
                            const std::vector<EUIEventParamType>* target);

    // "参数个数:2 , Int , String"; "" for a null list.
    static std::string GetAllParamTypeTips(const std::vector<EUIEventParamType>* list);
    // " Int String".
    static std::string GetAllParamTypeToString(const std::vector<EUIEventParamType>& list);
    // {"Int", "String"}.
    static std::vector<std::string> GetAllParamTypeToListString(const std::vector<EUIEventParamType>& list);

  private:
    // The call's parameter types, for a mismatch message; null for the parameterless forms.
    template <class... P>
    static std::vector<std::string> ShortNames() {
        if constexpr (sizeof...(P) == 0) {
            return {};
        } else {
            return {UIEventParamTypeHelper::GetParamTypeString(KindOf<P>)...};
        }
    }
    static void LogMismatch(std::string_view action, const UIEventBase& self,
                            const std::vector<std::string>& callTypes);
};

}  // namespace kavo
