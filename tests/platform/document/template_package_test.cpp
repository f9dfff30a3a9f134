// A template document shipped in a package: built by the package builder, loaded offline, made a template
// and instantiated.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../assets/assets_test_util.h"
#include "document_fixtures.h"
#include "platform/assets/asset_system.h"
#include "platform/assets/builtin_resources.h"
#include "platform/document/document.h"
#include "platform/document/document_asset.h"
#include "platform/document/instantiate.h"
#include "platform/ui/image.h"
#include "support/kavo_test.h"
#include "tools/packaging/package_builder.h"

namespace kavo::test {
namespace {
namespace template_package_test {

using namespace platform::assets;
using platform::SceneObject;

// A tower with a gun on top: the tower's probe aims at the top object and names the gun's probe as its peer.
constexpr const char* kTowerTemplate = R"({"objects": [
  {"id": 1, "name": "Tower", "layer": 4,
   "components": [{"id": 2, "type": "Probe",
                   "fields": {"label": "tower", "count": 3, "target": {"ref": 5}, "peer": {"ref": 6}}}],
   "children": [
     {"id": 5, "name": "Top", "transform": {"position": [0, 10, 0]},
      "components": [{"id": 6, "type": "Probe", "fields": {"label": "gun", "samples": [0.5, 2]}}]}]}]})";

// Builds a fresh package in a temporary folder for a test and points the asset system's static
// roots at it. The package is declared after the folder, so it is released before the folder
// object is destroyed.
class TemplatePackageTest : public KavoTest {
  protected:
    // The order matters: the sources must be on disk before BuildPackage reads them, the roots are
    // set before Initialize, and the offline package can be opened only once the build has filled
    // the built-in folder.
    void SetUp() override {
        KavoTest::SetUp();
        // The journal is shared by the whole process, so entries left by an earlier test would
        // upset the emptiness check and the count of Awake lines.
        ProbeJournal().clear();
        WriteText(dir / "src/MainPackage/Assets/Res/Tower.template", kTowerTemplate);
        WriteText(dir / "src/MainPackage/Assets/Scenes/Battle.scene", R"({"objects": [{"name": "Battle"}]})");
        WriteText(dir / "src/MainPackage/Assets/Ui/star.sprite", R"({"width": 24, "height": 12})");
        // The icon names its sprite by package and location instead of holding the image, so
        // showing it needs a second asset from the same package.
        WriteText(dir / "src/MainPackage/Assets/Ui/Icon.template",
                  R"({"objects": [{"name": "Icon", "rectTransform": {}, "components": [{"type": "Image",
                      "fields": {"sprite": {"package": "MainPackage", "location": "Assets/Ui/star.sprite"}}}]}]})");
        AssetSystem::SetBuildinRoot(dir / "app/buildin");
        AssetSystem::SetPersistentRoot(dir / "persistent");
        AssetSystem::SetEditorSourceRoot(dir / "src");
        BuiltinResources::SetRoot(dir / "app/buildin");
        AssetSystem::Initialize();

        // buildinFolder is the same path as the built-in root set above. That is how the offline
        // package finds its files without a download.
        PackOptions options;
        options.sourceFolder = dir / "src/MainPackage";
        options.outputFolder = dir / "server/PC/vesko_old";
        options.packageName = "MainPackage";
        options.packageVersion = "v1";
        options.encryptBundles = false;
        options.buildinFolder = dir / "app/buildin";
        BuildPackage(options);

        package = AssetSystem::CreatePackage("MainPackage");
        // Initialization is asynchronous and finishes while frames run; one frame is enough here.
        auto op = package->InitializeAsync(OfflinePlayModeParameters{});
        Frames(1);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a package
        // that did not open.
        ASSERT_EQ(op->Status(), EOperationStatus::Succeed) << op->Error();
    }

    // Uses EXPECT and not ASSERT, because gtest's fatal checks work only in functions returning
    // void. Callers therefore check the pointer themselves where they need to. The returned shared
    // pointer outlives the local handle.
    std::shared_ptr<DocumentAsset> LoadDocumentAsset(const std::string& location) {
        auto handle = package->LoadAssetSync<DocumentAsset>(location);
        EXPECT_EQ(handle->Status(), EOperationStatus::Succeed) << handle->LastError();
        return handle->GetAssetObject<DocumentAsset>();
    }

    TempDir dir;
    std::shared_ptr<ResourcePackage> package;
};

TEST_F(TemplatePackageTest, APackagedTemplateShowsAPackagedSprite) {
    auto icon = platform::LoadTemplate(*LoadDocumentAsset("Assets/Ui/Icon.template"));
    ASSERT_TRUE(icon);
    const platform::assets::Sprite* sprite = icon->GetComponent<platform::ui::Image>()->Sprite();
    ASSERT_NE(sprite, nullptr);  // resolved through the asset system, the default resolver
    // 24 by 12 are the numbers written into star.sprite, so the sprite came from the packaged
    // file.
    EXPECT_EQ(sprite->PixelSize(), Vector2(24, 12));
    EXPECT_EQ(sprite->Package(), "MainPackage");
    const platform::Json dump = platform::DumpTree(*icon);
    // Dumping writes the reference back as the same package and location pair that the template
    // held, not as the sprite's contents.
    EXPECT_EQ(dump["objects"][0]["components"][0]["fields"]["sprite"],
              (platform::Json{{"package", "MainPackage"}, {"location", "Assets/Ui/star.sprite"}}));
}

TEST_F(TemplatePackageTest, TwoCopiesOfAPackagedTemplateEachReferToThemselves) {
    auto asset = LoadDocumentAsset("Assets/Res/Tower.template");
    ASSERT_TRUE(asset);
    auto tower = platform::LoadTemplate(*asset);
    ASSERT_TRUE(tower);
    EXPECT_EQ(tower->Name(), "Tower");
    EXPECT_EQ(tower->GetScene(), nullptr);  // a template stays detached
    EXPECT_TRUE(ProbeJournal().empty());    // and runs no hook

    // Both copies exist before either is checked, so a reference leaking from one into the other
    // would show.
    auto first = platform::Instantiate(*tower);
    auto second = platform::Instantiate(*tower);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    for (const auto& copy : {first, second}) {
        // The suffix goes on the root's name alone; the child below is still called Top.
        EXPECT_EQ(copy->Name(), "Tower(Clone)");
        EXPECT_EQ(copy->Layer(), 4);
        ASSERT_EQ(copy->ChildCount(), 1);
        auto top = copy->GetChild(0);
        EXPECT_EQ(top->Name(), "Top");
        EXPECT_EQ(top->GetTransform().LocalPosition().y, 10);

        auto probe = copy->GetComponent<Probe>();
        auto gun = top->GetComponent<Probe>();
        ASSERT_TRUE(probe && gun);
        EXPECT_EQ(probe->label, "tower");
        EXPECT_EQ(probe->count, 3);
        // 0.5 and 2 are exact in binary floating point, so comparing the vectors with == is sound.
        EXPECT_EQ(gun->samples, (std::vector<float>{0.5f, 2.0f}));
        // The internal references point into this copy.
        EXPECT_EQ(probe->target.Get(), top);
        // In the template, target is ref 5, the Top object, and peer is ref 6, the Probe on it.
        // One kind of reference names an object, the other a component.
        EXPECT_EQ(probe->peer.Get(), gun);
    }
    EXPECT_NE(first->GetComponent<Probe>()->peer.Get(), second->GetComponent<Probe>()->peer.Get());
    // Each copy's tower saw its own gun already in place when it woke.
    EXPECT_EQ(std::count(ProbeJournal().begin(), ProbeJournal().end(), "tower:Awake peer=gun"), 2);

    // The template itself is untouched and can be copied again.
    auto templateProbe = tower->GetComponent<Probe>();
    // Making copies must not redirect the template's own references, which still lead to its own
    // child.
    EXPECT_EQ(templateProbe->target.Get(), tower->GetChild(0));
    // This third copy is made after the Awake lines are counted; made earlier, it would raise that
    // count to 3.
    EXPECT_EQ(platform::Instantiate(*tower)->GetComponent<Probe>()->label, "tower");
}

TEST_F(TemplatePackageTest, ASceneDocumentIsNoTemplate) {
    // The scene loads fine as a document asset. It is LoadTemplate that refuses it, which is why
    // the load is checked separately from the throw.
    auto scene = LoadDocumentAsset("Assets/Scenes/Battle.scene");
    ASSERT_TRUE(scene);
    EXPECT_THROW(platform::LoadTemplate(*scene), ArgumentError);
}

}  // namespace template_package_test
}  // namespace
}  // namespace kavo::test
