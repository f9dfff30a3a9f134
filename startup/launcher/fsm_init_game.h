// The launcher's first state: reads the downloadable module and the metadata images of the resident
// libraries from the raw package, checks the module's signature, registers the metadata, loads the module,
// instantiates the static resources and loads the root scene.
//
// The files are read one after another, the module first: "Assets/DllBytes/HotUpdate.dll", then the seven
// images of AOTMetaAssemblyNames(); then the module's signature "Assets/DllBytes/HotUpdate.dll.sig" (64 raw
// bytes, Ed25519 over the module's bytes). Module bytes that do not verify with the public key the build
// trusts are never registered, loaded or run: the state logs the refusal and stays where it is, and the
// cached copies of the module and its signature are discarded, so the next start downloads them again.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gameframework/state_machine.h"
#include "platform/hotupdate/module_verifier.h"
#include "platform/scene/routine.h"

namespace kavo {

class FsmInitGame : public platform::gameframework::IStateNode {
  public:
    using Bytes = std::vector<std::uint8_t>;

    static constexpr std::string_view HotDllName = "HotUpdate.dll";
    static constexpr std::string_view kDllBytesFolder = "Assets/DllBytes/";
    static constexpr std::string_view kSignatureSuffix = ".sig";
    static constexpr std::string_view kStaticResTemplate = "StaticRes.template";
    static constexpr std::string_view kRootScene = "Assets/Scenes/Root.engine";

    // How far the launch went.
    enum class Stage {
        NotStarted,
        Reading,        // reading the files
        Refused,        // the module failed the signature check: nothing was registered or loaded
        ModuleFailed,   // the loader refused the module or its entry failed (its error is in the log)
        RootRequested,  // the module runs and the root scene load was started
    };

    // The seven resident libraries whose metadata images the module needs, in registration order.
    static const std::vector<std::string>& AOTMetaAssemblyNames();

    // The bytes read for `dllName`: null when its raw file gave no data. Throws std::out_of_range for a name
    // that was never read.
    static std::shared_ptr<const Bytes> GetAssetData(const std::string& dllName);

    void LoadSettings() {}

    // Writes `content` to `filename` inside the application's persistent data folder, through a temporary
    // file and a rename, so the file afterwards holds exactly those bytes (or, on failure, what it held).
    // The name is a relative path by the platform's rule for names below a folder (kAssetLocation in
    // platform/core/safe_names.h): one that is empty, absolute, a folder, or holds "..", ".", "//" or a
    // control character is refused with an error log and nothing is written.
    // False when nothing was written.
    bool WriteToFile(const std::string& filename, std::span<const std::uint8_t> content);

    Stage CurrentStage() const { return m_stage; }

    // Hooks: create stores the machine; entry starts Prepare on the singleton driver.
    void OnCreate(platform::gameframework::StateMachine& machine) override { _machine = &machine; }
    void OnEnter() override;
    void OnUpdate() override {}
    void OnExit() override {}

    // The host configuration value (HostConfig::values) that names the key the module must verify with,
    // as 64 hex digits. The host gives it once, at start (tests give theirs there); without it, the key the
    // build trusts is used. Nothing changes it while the host runs.
    static constexpr std::string_view kTrustedKeySetting = "modulePublicKey";
    // The key the module must verify with now.
    static std::array<std::uint8_t, 32> TrustedPublicKey();

  private:
    platform::Routine Prepare();
    void StartGame2(const platform::VerifiedModule& module);
    void InstantiateStaticRes();

    platform::gameframework::StateMachine* _machine = nullptr;
    Stage m_stage = Stage::NotStarted;
};

}  // namespace kavo
