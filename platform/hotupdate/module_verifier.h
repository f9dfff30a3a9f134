// Integrity of the downloadable module: an Ed25519 signature over the module's bytes, checked against the
// public key the build trusts. Only a VerifiedModule can be loaded, so bytes that failed the check never
// run.
//
//   auto checked = VerifyModule("HotUpdate.dll", moduleBytes, signatureBytes, trustedKey);
//   if (!checked.Ok()) return;                   // refused; the reason is in checked.message and the log
//   CodeLoader::LoadModule(*checked.module);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::platform {

inline constexpr size_t kModuleSignatureSize = 64;  // a raw Ed25519 signature
inline constexpr size_t kModulePublicKeySize = 32;  // a raw Ed25519 public key

// Why a module was refused, for verification and loading alike.
enum class ModuleStatus {
    Ok,
    EmptyModule,        // no bytes
    InvalidSignature,   // the signature is not 64 bytes
    InvalidPublicKey,   // the trusted key is not 32 bytes
    SignatureMismatch,  // the bytes were changed, or signed with another key
    InvalidImage,       // not an ELF shared object for this machine
    InterfaceMismatch,  // built for another module interface version (or without a stamp)
    MissingEntry,       // exports no kavo_module_entry
    AlreadyLoaded,      // another module already holds that name, or these bytes run under another name
    LoadFailed,         // the system could not map it (memfd or dlopen)
    EntryFailed,        // its entry refused to start or threw
};

using ModuleDigest = std::array<uint8_t, 32>;  // SHA-256

// Module bytes that passed the signature check. It owns a copy of exactly the bytes that were checked.
class VerifiedModule {
  public:
    // The name the module was checked under, e.g. "HotUpdate.dll".
    const std::string& Name() const { return m_name; }
    std::span<const uint8_t> Bytes() const { return *m_bytes; }
    const ModuleDigest& Sha256() const { return m_sha256; }

  private:
    friend struct ModuleVerifierAccess;
    VerifiedModule() = default;

    std::string m_name;
    std::shared_ptr<const std::vector<uint8_t>> m_bytes;
    ModuleDigest m_sha256{};
};

struct ModuleVerifyResult {
    ModuleStatus status = ModuleStatus::Ok;
    // Empty when Ok; otherwise the full reason, as logged.
    std::string message;
    // Present only when Ok.
    std::optional<VerifiedModule> module;

    bool Ok() const { return status == ModuleStatus::Ok; }
};

// Checks `signature` (64 raw bytes) over `bytes` with `publicKey` (32 raw bytes). A refusal is logged at
// error level ("Module \"<name>\" refused: <reason>") and returned with its status; empty bytes, a
// signature or key of the wrong size, and a signature that does not match are all refused.
ModuleVerifyResult VerifyModule(std::string_view name, std::span<const uint8_t> bytes,
                                std::span<const uint8_t> signature, std::span<const uint8_t> publicKey);

}  // namespace kavo::platform
