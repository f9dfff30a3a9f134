/*
 * Resolves an asset reference to a live asset through a single resolver slot: ResolveAsset calls
 * the installed function, or loads from the packages while the slot is null. Both ways end in the
 * same check, so an asset that is dead or of the wrong type comes back as null. The slot and the
 * kept load handles share one State, which the host registration empties.
 */
#include "platform/document/asset_resolver.h"

#include <vector>

#include "platform/assets/asset_system.h"
#include "platform/assets/resource_package.h"
#include "platform/runtime/host.h"

namespace kavo::platform {

namespace {

struct State {
    AssetResolver resolver;
    std::vector<std::shared_ptr<assets::AssetHandle>> held;  // loads of the default resolver
};

State& GetState() {
    static auto* state = new State();  // leaky: read by destroy hooks at exit
    return *state;
}

std::shared_ptr<assets::Asset> LoadFromPackages(const AssetRef& ref, assets::AssetType type) {
    std::shared_ptr<assets::ResourcePackage> package;
    if (!ref.package.empty()) {
        package = assets::AssetSystem::TryGetPackage(ref.package);
    } else {
        try {
            package = assets::AssetSystem::GetDefaultPackage();
        } catch (const InvalidOperationError&) {
            return nullptr;  // no default package: nothing to find
        }
    }
    if (!package) return nullptr;
    auto handle = package->LoadAssetSync(ref.location, type);
    auto asset = handle ? handle->AssetObject() : nullptr;
    if (!asset) return nullptr;
    // Each successful load adds a handle, even for a location loaded before, so the list grows
    // until the reset.
    GetState().held.push_back(std::move(handle));
    return asset;
}

const HostRegistration kResolverReset({"document-assets", {}, nullptr, [] {
                                           State& s = GetState();
                                           s.resolver = nullptr;
                                           s.held.clear();
                                       }});

}  // namespace

void SetAssetResolver(AssetResolver resolver) {
    GetState().resolver = std::move(resolver);
}

std::shared_ptr<assets::Asset> ResolveAsset(const AssetRef& ref, assets::AssetType type) {
    State& s = GetState();
    std::shared_ptr<assets::Asset> asset = s.resolver ? s.resolver(ref, type) : LoadFromPackages(ref, type);
    if (!asset || !asset->IsAlive() || !type.accepts(*asset)) return nullptr;
    // A package name the asset already carries is kept; only a blank one is filled in from the
    // reference.
    if (asset->Package().empty()) asset->SetPackage(ref.package);
    return asset;
}

}  // namespace kavo::platform
