/*
 * Reads the downloadable module, the metadata images and the module's signature from the raw
 * package, verifies the module, then loads it and requests the root scene. OnEnter starts Prepare
 * as a coroutine; Prepare fills a process-wide table of bytes by name and calls StartGame2 only
 * once the check has passed. StartGame2 takes the images from that same table, so the reads have
 * to come first. m_stage records how far the launch has got, and the host registration clears the
 * table and any key the host gave.
 */
#include "startup/launcher/fsm_init_game.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "kavo_build_settings.h"
#include "platform/assets/asset.h"
#include "platform/assets/crypto.h"
#include "platform/assets/streams.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/safe_names.h"
#include "platform/document/document.h"
#include "platform/document/instantiate.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/gameframework/singleton_driver.h"
#include "platform/hotupdate/code_loader.h"
#include "platform/runtime/host.h"
#include "startup/debug_custom.h"
#include "startup/hot_res_mgr.h"

namespace kavo {

namespace fs = std::filesystem;
using platform::Log;
using platform::Routine;
using platform::assets::DocumentAsset;
using platform::assets::EOperationStatus;
using platform::gameframework::SingletonDriver;
using platform::gameframework::WaitForOperation;

namespace {

// Allocated once and never deleted, so it stays usable during process exit. A null value means the
// file's read failed; a missing name means no read of it has finished.
std::map<std::string, std::shared_ptr<const FsmInitGame::Bytes>>& s_assetDatas() {
    static auto* datas = new std::map<std::string, std::shared_ptr<const FsmInitGame::Bytes>>();
    return *datas;
}

// The key the running host gave, if any.
std::optional<std::array<std::uint8_t, 32>>& GivenKey() {
    static std::optional<std::array<std::uint8_t, 32>> key;
    return key;
}

std::string RawLocation(std::string_view name) {
    return std::string(FsmInitGame::kDllBytesFolder) + std::string(name);
}

// Why a caller-given file name may not be combined with the data folder; empty when it may.
std::string UnsafeNameReason(const std::string& filename) {
    // A value that is not listed here falls to the general reason at the end, so it is refused as
    // well.
    switch (platform::CheckName(filename, platform::kAssetLocation)) {
        case platform::NameProblem::None:
            return {};
        case platform::NameProblem::Empty:
            return "the name is empty";
        case platform::NameProblem::TooLong:
            return "the name is too long";
        case platform::NameProblem::Absolute:
            return "the name is absolute";
        case platform::NameProblem::ParentReference:
            return "the name leaves the data folder";
        case platform::NameProblem::Folder:
            return "the name is a folder";
        case platform::NameProblem::BadSegment:
            return "the name has an empty or \".\" part";
        case platform::NameProblem::BadCharacter:
            return "the name holds a control character or \"\\\"";
    }
    return "the name is not allowed";
}

}  // namespace

const std::vector<std::string>& FsmInitGame::AOTMetaAssemblyNames() {
    // Built on the first call and then kept, so the returned reference stays valid and the reading
    // loop and the loading loop see the same names in the same order.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (std::string_view name : platform::ResidentLibraryNames())
            out.emplace_back(name);
        return out;
    }();
    return names;
}

std::shared_ptr<const FsmInitGame::Bytes> FsmInitGame::GetAssetData(const std::string& dllName) {
    // A name without an entry throws std::out_of_range, whereas a file whose read failed gives a
    // null pointer.
    return s_assetDatas().at(dllName);
}

std::array<std::uint8_t, 32> FsmInitGame::TrustedPublicKey() {
    return GivenKey().value_or(build_settings::kModulePublicKey);
}

namespace {
// The key comes from the host's configuration; the bytes read and the key are forgotten with each host.
void StartInitGame(const platform::HostConfig& config) {
    // Cleared first, so a host without the setting uses the key from the build settings and not
    // one left by an earlier host.
    GivenKey().reset();
    const std::string* hex = config.Value(FsmInitGame::kTrustedKeySetting);
    if (!hex) return;
    platform::assets::Bytes bytes;
    // Two digits make a byte: 64 digits fill the 32-byte array exactly, while 62 give 31 bytes and
    // are refused. The size test also keeps the copy below inside the array.
    if (!platform::assets::FromHex(*hex, bytes) || bytes.size() != 32) {
        throw ArgumentError("The host setting \"" + std::string(FsmInitGame::kTrustedKeySetting) +
                            "\" must hold an Ed25519 public key as 64 hex digits");
    }
    std::array<std::uint8_t, 32> key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    GivenKey() = key;
}

const platform::HostRegistration kInitGame({"init game", {}, &StartInitGame, [] {
                                                s_assetDatas().clear();
                                                GivenKey().reset();
                                            }});
}  // namespace

void FsmInitGame::OnEnter() {
    SingletonDriver::StartCoroutine(Prepare());
}

Routine FsmInitGame::Prepare() {
    m_stage = Stage::Reading;
    std::vector<std::string> names;
    names.emplace_back(HotDllName);
    for (const std::string& name : AOTMetaAssemblyNames())
        names.push_back(name);

    auto resMgr = HotResMgr::Instance();
    // One after another: the next read starts only once the previous one has finished.
    for (const std::string& name : names) {
        auto handle = resMgr->LoadRawFile(RawLocation(name));
        co_await WaitForOperation(handle);
        std::shared_ptr<const Bytes> data;
        if (handle->Status() == EOperationStatus::Succeed)
            data = std::make_shared<const Bytes>(handle->GetRawFileData());
        // Stored even when null, so a failed read replaces bytes left under this name by an
        // earlier pass. The loop then goes on to the next file; whether the module is usable is
        // decided after the signature is read.
        s_assetDatas()[name] = data;
        if (data) Log::Info(Format("dll:{0}  size:{1}", name, data->size()));
    }

    const std::string moduleName(HotDllName);
    auto signatureHandle = resMgr->LoadRawFile(RawLocation(moduleName + std::string(kSignatureSuffix)));
    co_await WaitForOperation(signatureHandle);
    // Stays empty when the read failed. A missing module likewise becomes an empty span, so
    // missing files go through VerifyModule and its one failure branch, just as damaged ones do.
    Bytes signature;
    if (signatureHandle->Status() == EOperationStatus::Succeed) signature = signatureHandle->GetRawFileData();

    const std::shared_ptr<const Bytes>& module = s_assetDatas()[moduleName];
    const std::array<std::uint8_t, 32> key = TrustedPublicKey();
    auto checked = platform::VerifyModule(
        moduleName, module ? std::span<const std::uint8_t>(*module) : std::span<const std::uint8_t>(),
        signature, key);
    if (!checked.Ok()) {
        Log::Error(Format("{0} 校验失败，停止加载", moduleName));
        // Either file may be the damaged one: both leave the cache, so the next start downloads them again
        // instead of refusing the same bytes for ever.
        if (resMgr->rawpackage) {
            resMgr->rawpackage->DiscardCachedFile(RawLocation(moduleName));
            resMgr->rawpackage->DiscardCachedFile(RawLocation(moduleName + std::string(kSignatureSuffix)));
        }
        m_stage = Stage::Refused;
        co_return;
    }

    // The check's own result is passed on, not the name or the raw bytes.
    StartGame2(*checked.module);
}

void FsmInitGame::StartGame2(const platform::VerifiedModule& module) {
    // The images go in before the module. The result code is only logged: an image that could not
    // be read is passed as an empty span, and the launch continues.
    for (const std::string& name : AOTMetaAssemblyNames()) {
        const std::shared_ptr<const Bytes>& image = s_assetDatas()[name];
        const auto mode = platform::HomologousImageMode::SuperSet;
        const auto code = platform::CodeLoader::LoadMetadataForAOTAssembly(
            image ? std::span<const std::uint8_t>(*image) : std::span<const std::uint8_t>(), mode);
        Log::Info(Format("LoadMetadataForAOTAssembly:{0}. mode:{1} ret:{2}", name, mode, code));
    }

    auto loaded = platform::CodeLoader::LoadModule(module);
    if (!loaded.Ok()) {
        // The loader has logged why; the launch ends here.
        m_stage = Stage::ModuleFailed;
        return;
    }

    DebugCustom::LogError("开始切换root");
    // A template that is missing or cannot be instantiated does not stop the launch; the scene is
    // requested either way.
    InstantiateStaticRes();
    // LoadScene does not wait, so this stage means that the root scene was asked for, not that it
    // has loaded.
    m_stage = Stage::RootRequested;
    HotResMgr::Instance()->LoadScene(std::string(kRootScene));
}

void FsmInitGame::InstantiateStaticRes() {
    const std::string name(kStaticResTemplate);
    auto document = HotResMgr::Instance()->Load<DocumentAsset>(name);
    if (!document) return;  // HotResMgr has logged what is missing
    try {
        // The launcher needs the template only for this copy: it is released (destroyed) on return.
        const platform::Template original =
            platform::LoadTemplateText(document->Text(), HotResMgr::Location(name));
        platform::Instantiate(*original);
    } catch (const std::exception& e) {
        Log::Error(Format("{0} could not be instantiated: {1}", name, DescribeException(e)));
    }
}

// True means the content was written; a refused name or a failed write is logged and gives false,
// so callers need to test the result and not catch an exception.
bool FsmInitGame::WriteToFile(const std::string& filename, std::span<const std::uint8_t> content) {
    // The name is checked before the join because the / of std::filesystem drops the left side
    // when the right side is absolute, which would put the file outside the data folder.
    if (std::string reason = UnsafeNameReason(filename); !reason.empty()) {
        Log::Error(Format("WriteToFile refused \"{0}\": {1}", filename, reason));
        return false;
    }
    const fs::path path = platform::Application::PersistentDataPath() / fs::path(filename);
    Log::Info("22222222222222222写入地址" + path.string());
    try {
        platform::assets::WriteFileAtomic(path, content);
        return true;
    } catch (const std::exception& e) {
        Log::Error(Format("WriteToFile \"{0}\" failed: {1}", path.string(), DescribeException(e)));
        return false;
    }
}

}  // namespace kavo
