/*
 * Handles keep a shared provider alive and forward status, progress, waiting and data queries to
 * it, so handles over one provider see the same load. The only state of their own is the released
 * flag and, for assets, the requested type, which can turn a successful load into a failed one for
 * that handle alone. Each typed Completed goes through OnDone, which drops the call when the
 * handle is gone or released.
 */
#include "platform/assets/handles.h"

#include "platform/assets/detail/package_state.h"

namespace kavo::platform::assets {

HandleBase::HandleBase(std::shared_ptr<detail::ProviderBase> provider) : m_provider(std::move(provider)) {}

HandleBase::~HandleBase() = default;

bool HandleBase::IsValid() const {
    return !m_released;
}

EOperationStatus HandleBase::Status() const {
    return m_provider->Status();
}

const std::string& HandleBase::LastError() const {
    return m_provider->Error();
}

bool HandleBase::IsDone() const {
    return m_provider->IsDone();
}

float HandleBase::Progress() const {
    return m_provider->Progress();
}

void HandleBase::WaitForAsyncComplete() {
    m_provider->WaitForAsyncComplete();
}

// The flag is set before ReleaseRef, so one handle gives back at most one reference. The provider
// pointer stays, which is why Status() and Location() still answer afterwards.
void HandleBase::Release() {
    if (m_released) return;
    m_released = true;
    m_provider->ReleaseRef();
}

const std::string& HandleBase::Location() const {
    return m_provider->Location();
}

void HandleBase::OnDone(std::function<void()> callback) {
    // Weak, so a waiting callback does not keep the handle alive. The typed Completed methods
    // capture a plain `this`, which is valid only because the lock below holds the handle during
    // the call. The callback runs after failed loads too.
    std::weak_ptr<RefObject> self = weak_from_this();
    m_provider->Completed([self, callback = std::move(callback)](AsyncOperationBase&) {
        auto handle = std::static_pointer_cast<HandleBase>(self.lock());
        if (handle && handle->IsValid()) callback();
    });
}

AssetHandle::AssetHandle(std::shared_ptr<detail::ProviderBase> provider, AssetType type)
    : HandleBase(std::move(provider)), m_type(type) {}

// Asks the provider for the status, because AssetHandle::Status() itself calls this method.
// Without an `accepts` test every asset type passes.
bool AssetHandle::TypeMismatch() const {
    const auto& asset = Provider()->asset;
    return Provider()->Status() == EOperationStatus::Succeed && asset && m_type.accepts &&
           !m_type.accepts(*asset);
}

std::shared_ptr<Asset> AssetHandle::AssetObject() const {
    if (!IsValid() || Provider()->Status() != EOperationStatus::Succeed || TypeMismatch()) return nullptr;
    return Provider()->asset;
}

EOperationStatus AssetHandle::Status() const {
    return TypeMismatch() ? EOperationStatus::Failed : HandleBase::Status();
}

const std::string& AssetHandle::LastError() const {
    if (!TypeMismatch()) return HandleBase::LastError();
    // The text is stored in the handle because a reference is returned; each call during a
    // mismatch rewrites it.
    m_typeError = "The asset " + Location() + " is a " + std::string(Provider()->asset->TypeName()) +
                  ", not a " + std::string(m_type.name);
    return m_typeError;
}

void AssetHandle::Completed(std::function<void(AssetHandle&)> callback) {
    OnDone([this, callback = std::move(callback)] { callback(*this); });
}

const Bytes& RawFileHandle::GetRawFileData() const {
    return Provider()->rawData;
}

std::string RawFileHandle::GetRawFileText() const {
    const Bytes& data = Provider()->rawData;
    return std::string(data.begin(), data.end());
}

std::string RawFileHandle::GetRawFilePath() const {
    return Provider()->rawPath;
}

void RawFileHandle::Completed(std::function<void(RawFileHandle&)> callback) {
    OnDone([this, callback = std::move(callback)] { callback(*this); });
}

LoadSceneMode SceneHandle::Mode() const {
    return Provider()->sceneMode;
}

std::shared_ptr<DocumentAsset> SceneHandle::Document() const {
    // Null both when there is no asset and when the asset is not a document.
    return std::dynamic_pointer_cast<DocumentAsset>(Provider()->asset);
}

bool SceneHandle::UnSuspend() {
    return Provider()->UnSuspend();
}

void SceneHandle::Completed(std::function<void(SceneHandle&)> callback) {
    OnDone([this, callback = std::move(callback)] { callback(*this); });
}

}  // namespace kavo::platform::assets
