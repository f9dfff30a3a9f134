// The views of a panel: their parents, their creation under the keyed lock, the open family and the
// replacement of the current view.
#include <initializer_list>

#include "foundation/async_lock_mgr.h"
#include "foundation/engine_extensions.h"
#include "foundation/logger.h"
#include "foundation/param_vo.h"
#include "panels/base_panel.h"
#include "panels/kavo_factory.h"
#include "panels/pooled_open_params.h"
#include "panels/ui_bind_helper.h"
#include "platform/core/hash.h"
#include "platform/scene/scene_object.h"

namespace kavo {

namespace {

// A parent's view name: its object's name with every "Parent" taken out.
std::string ViewNameOf(const platform::Handle<platform::RectTransform>& parent) {
    std::string name = parent->GetSceneObject()->Name();
    constexpr std::string_view kParent = "Parent";
    // The search resumes at the cut because erase moves the rest down: "BagParentViewParent"
    // becomes "BagViewParent", then "BagView".
    for (size_t at = name.find(kParent); at != std::string::npos; at = name.find(kParent, at))
        name.erase(at, kParent.size());
    return name;
}

void LogMissingView(std::string_view viewName) {
    Logger::LogError("不存在这个View  请检查 " + std::string(viewName));
}

// A list from the pool holding `params` in order.
PooledList<Object> TakeList(std::initializer_list<Object> params) {
    PooledList<Object> list = ListPool<Object>::Get();
    // Elements of an initializer_list are const, so each value is copied here even though the
    // callers moved it in.
    list->insert(list->end(), params.begin(), params.end());
    return list;
}

// Open(ParamVo) with a pooled holder of `param`, given back once the open has completed.
Task<bool> OpenWithParamVo(std::shared_ptr<BaseView> view, Object param) {
    // A local of this frame, so the holder goes back after the await, also when the open throws.
    PooledHolderReturn pooled(ParamVo::Get(std::move(param)));
    co_return co_await view->Open(pooled.Holder());
}

template <class Map, class Value>
void AddUnique(Map& map, std::string name, Value value) {
    // A bare emplace would silently keep the first entry. Parents named "ShopParent" and
    // "ShopParentParent" both yield "Shop", and the second raises this error.
    if (map.contains(name))
        throw ArgumentError("An item with the same key has already been added. Key: " + name);
    map.emplace(std::move(name), std::move(value));
}

}  // namespace

void BasePanel::InitPanelViewData() {
    m_ExistView.clear();
    m_ViewParent.clear();
    const UIBindCDETable* table = CDETable().Get();
    // Without a table the split data is empty, so no view has a parent and every later lookup by
    // name reports a missing view.
    m_PanelSplitData = table ? table->PanelSplitData : UIPanelSplitData();
    // May run before the parents are registered because it reads them from the split data, not
    // from m_ViewParent. The three lists then share one name map, so a view name repeated across
    // them is an error too.
    CreateCommonView();
    AddViewParent(m_PanelSplitData.AllCommonView);
    AddViewParent(m_PanelSplitData.AllCreateView);
    AddViewParent(m_PanelSplitData.AllPopupView);
}

void BasePanel::AddViewParent(const std::vector<platform::Handle<platform::RectTransform>>& parents) {
    for (const auto& parent : parents)
        AddUnique(m_ViewParent, ViewNameOf(parent), parent);
}

// Binds the view objects the template already contains. A view skipped here is not lost: its
// parent is still registered afterwards, so GetView can create it on its first open.
void BasePanel::CreateCommonView() {
    for (const auto& parent : m_PanelSplitData.AllCommonView) {
        std::string name = ViewNameOf(parent);
        platform::Transform* child = TransformExtensions::FindChildByName(*parent, name);
        if (!child) {
            Logger::LogError(name + " 当前通用View 不存在于父级下 所以无法自动创建 将会动态创建");
            continue;
        }
        platform::Handle<platform::SceneObject> childObject = child->GetSceneObject();
        std::shared_ptr<UIBase> ui = KAVOFactory::CreateCommon(UIPkgName(), name, childObject);
        if (!ui) continue;
        // Hidden until an open shows it; this comes before the cast, so an object of the wrong
        // class is hidden as well.
        childObject->SetActive(false);
        auto view = std::dynamic_pointer_cast<BaseView>(ui);
        if (!view) {
            Logger::LogError(name + " 不应该存在的错误 当前创建的View 不是BaseView");
            continue;
        }
        AddUnique(m_ExistView, std::move(name), std::move(view));
    }
}

platform::RectTransform* BasePanel::GetViewParent(std::string_view viewName) const {
    auto it = m_ViewParent.find(viewName);
    return it == m_ViewParent.end() ? nullptr : it->second.Get();
}

std::pair<bool, std::shared_ptr<BaseView>> BasePanel::ExistView(std::string_view viewName) const {
    if (!GetViewParent(viewName)) {
        LogMissingView(viewName);
        return {false, nullptr};
    }
    auto it = m_ExistView.find(viewName);
    if (it == m_ExistView.end()) return {false, nullptr};
    return {true, it->second};
}

std::pair<bool, std::shared_ptr<BaseView>> BasePanel::ExistViewOfType(const TypeInfo& type) const {
    // A type without a bind record is quietly reported as not existing; the missing-view error
    // comes only from the name check in ExistView.
    auto record = UIBindHelper::GetBindVoByType(&type);
    if (!record) return {false, nullptr};
    return ExistView(record->ResName);
}

Task<std::shared_ptr<BaseView>> BasePanel::GetView(std::string viewName, const TypeInfo* type) {
    auto keep = weak_from_this().lock();
    // Checked before the lock, so an unknown name fails at once without waiting for another open.
    platform::Handle<platform::RectTransform> parent = GetViewParent(viewName);
    if (!parent) {
        LogMissingView(viewName);
        co_return nullptr;
    }
    // Two opens of a view not created yet make it once: the second finds it recorded.
    AsyncLockGuard lock;
    // The guard lives until the coroutine ends and so covers both the creation and the entry in
    // m_ExistView. Released any earlier, it would let a waiting open create a second view. Without
    // a lock manager the creation goes ahead unlocked.
    if (auto locks = AsyncLockMgr::Inst()) lock = co_await locks->Wait(LockKey(viewName), -1);
    // The lookup has to follow the wait, since another open may have recorded the view in the
    // meantime.
    if (auto it = m_ExistView.find(viewName); it != m_ExistView.end()) co_return it->second;
    auto record =
        type ? UIBindHelper::GetBindVoByType(type) : UIBindHelper::GetBindVoByPath(UIPkgName(), viewName);
    if (!record) co_return nullptr;
    std::shared_ptr<BaseView> view = co_await KAVOFactory::InstantiateAsync<BaseView>(*record, parent);
    if (!view) co_return nullptr;
    // Only a finished view is recorded, so after a failed creation the next open tries again. The
    // name is moved here, after its last use.
    m_ExistView.emplace(std::move(viewName), view);
    co_return view;
}

struct BasePanel::PlainOpener {
    Task<bool> operator()(BaseView& view) const { return view.Open(); }
};

struct BasePanel::ParamVoOpener {
    Object param;
    Task<bool> operator()(BaseView& view);
};

Task<bool> BasePanel::ParamVoOpener::operator()(BaseView& view) {
    // Passes a shared reference so that the coroutine's frame holds the view itself. The value is
    // moved out, so this opener can be called only once.
    return OpenWithParamVo(view.SharedAs<BaseView>(), std::move(param));
}

Task<std::shared_ptr<BaseView>> BasePanel::OpenViewAsync(std::string viewName) {
    return OpenViewCore(GetView(std::move(viewName)), PlainOpener{});
}

Task<std::shared_ptr<BaseView>> BasePanel::OpenViewAsync(const TypeInfo& viewType) {
    return OpenViewCore(GetView(viewType), PlainOpener{});
}

Task<std::shared_ptr<BaseView>> BasePanel::OpenViewAsync(std::string viewName, Object param) {
    return OpenViewCore(GetView(std::move(viewName)), ParamVoOpener{std::move(param)});
}

Task<std::shared_ptr<BaseView>> BasePanel::OpenViewAsync(std::string viewName, Object param1, Object param2) {
    return OpenViewWithList(std::move(viewName), TakeList({std::move(param1), std::move(param2)}));
}

Task<std::shared_ptr<BaseView>> BasePanel::OpenViewAsync(std::string viewName, Object param1, Object param2,
                                                         Object param3) {
    return OpenViewWithList(std::move(viewName),
                            TakeList({std::move(param1), std::move(param2), std::move(param3)}));
}

Task<std::shared_ptr<BaseView>> BasePanel::OpenViewAsync(std::string viewName, Object param1, Object param2,
                                                         Object param3, Object param4) {
    return OpenViewWithList(std::move(viewName), TakeList({std::move(param1), std::move(param2),
                                                           std::move(param3), std::move(param4)}));
}

Task<std::shared_ptr<BaseView>> BasePanel::OpenViewAsync(std::string viewName, Object param1, Object param2,
                                                         Object param3, Object param4,
                                                         std::vector<Object> paramMore) {
    PooledList<Object> list =
        TakeList({std::move(param1), std::move(param2), std::move(param3), std::move(param4)});
    // Appended behind the four fixed values: two entries in paramMore give a list of six.
    for (Object& more : paramMore)
        list->push_back(std::move(more));
    return OpenViewWithList(std::move(viewName), std::move(list));
}

Task<std::shared_ptr<BaseView>> BasePanel::OpenViewWithList(std::string viewName, PooledList<Object> list) {
    PooledListReturn pooled(std::move(list));
    // The explicit template argument rules out the non-template overloads, so the pointer cannot
    // be taken for an Object and sent through ParamVo. The open must be awaited here: returning
    // its task directly would give the list back while the view still has to read it.
    co_return co_await OpenViewAsync<ViewParamList>(std::move(viewName), ViewParamList(&pooled.List()));
}

Task<void> BasePanel::OpenViewBefore(std::shared_ptr<BaseView> view) {
    // A view with FirstOpen leaves the previous one in place until its own open has succeeded; for
    // the others the switch happens now.
    if (!view->WindowFirstOpen()) co_await CloseLastView(std::move(view));
}

Task<void> BasePanel::OpenViewAfter(std::shared_ptr<BaseView> view, bool success) {
    if (!success) {
        // Without FirstOpen the failed view has already replaced the previous one and stays
        // current; with it, the previous view was never touched.
        view->Close(false, false);
    } else if (view->WindowFirstOpen()) {
        co_await CloseLastView(std::move(view));
    }
}

Task<void> BasePanel::CloseLastView(std::shared_ptr<BaseView> view) {
    // Other window types return before u_CurrentOpenView is read or changed, so the view beneath a
    // popup stays current.
    if (view->ViewWindowType() != EViewWindowType::View) co_return;
    // The incoming view decides whether the outgoing one plays its close tween: a skip of true
    // becomes CloseAsync(false) below.
    const bool skip = view->WindowSkipOtherCloseTween();
    // Opening the view that is already current must not close it first.
    if (u_CurrentOpenView && u_CurrentOpenView != view) {
        // A reference of its own, because another open may replace u_CurrentOpenView while the
        // close below is awaited.
        std::shared_ptr<BaseView> last = u_CurrentOpenView;
        switch (const EViewStackOption option = last->StackOption()) {
            case EViewStackOption::None:
                // The old view stays active alongside the new one.
                break;
            case EViewStackOption::Visible:
                // Only deactivates the object; no close sequence runs, unlike VisibleTween.
                last->SetActive(false);
                break;
            case EViewStackOption::VisibleTween:
                co_await last->CloseAsync(!skip);
                break;
            default:
                Logger::LogError("新增类型未实现 {0}", option);
                last->SetActive(false);
                break;
        }
    }
    // Set after the old view's close has finished, so until then CurrentOpenViewName still gives
    // the old name.
    u_CurrentOpenView = std::move(view);
}

Task<bool> BasePanel::CloseViewAsync(std::string resName, bool tween) {
    // A name without a parent logs the missing-view error in ExistView and ends as false, like a
    // view not created yet.
    return CloseViewAsync(ExistView(resName).second, tween);
}

Task<bool> BasePanel::CloseViewAsync(std::shared_ptr<BaseView> view, bool tween) {
    if (!view) co_return false;
    co_await view->CloseAsync(tween);
    // True means that the view existed and its close has run to the end.
    co_return true;
}

std::string BasePanel::CurrentOpenViewName() const {
    return u_CurrentOpenView ? u_CurrentOpenView->UIResName() : std::string();
}

void BasePanel::ThrowWrongViewType(const BaseView& view, const TypeInfo& wanted) {
    // GetViewOf raises this before AsView runs, whose static cast would not notice a view of the
    // wrong class.
    throw CastError("the view " + view.GetType().Name() + " is not a " + wanted.Name());
}

}  // namespace kavo
