/*
 * Turns module bytes, a signature and a key into either a VerifiedModule or a logged refusal. Size
 * checks come first, then the copy, then the signature, and the digest is computed only for bytes
 * that passed. Each refusal goes through one helper, so the returned message and the log line are
 * the same text.
 */
#include "platform/hotupdate/module_verifier.h"

#include <algorithm>
#include <utility>

#include "platform/assets/crypto.h"
#include "platform/core/format.h"
#include "platform/core/type_registry.h"
#include "platform/engine/log.h"

namespace kavo::platform {

KAVO_ENUM(ModuleStatus, Ok, EmptyModule, InvalidSignature, InvalidPublicKey, SignatureMismatch, InvalidImage,
          InterfaceMismatch, MissingEntry, AlreadyLoaded, LoadFailed, EntryFailed);

// VerifiedModule's default constructor is private and this struct is its friend; VerifyModule
// calls Make only after the signature matched.
struct ModuleVerifierAccess {
    static VerifiedModule Make(std::string name, std::shared_ptr<const std::vector<uint8_t>> bytes,
                               const ModuleDigest& sha256) {
        VerifiedModule m;
        m.m_name = std::move(name);
        m.m_bytes = std::move(bytes);
        m.m_sha256 = sha256;
        return m;
    }
};

namespace {

// Leaves r.module empty, so a refused result carries nothing to load.
ModuleVerifyResult Refuse(std::string_view name, ModuleStatus status, std::string_view reason) {
    ModuleVerifyResult r;
    r.status = status;
    r.message = Format("Module \"{0}\" refused: {1}", name, reason);
    Log::Error(r.message);
    return r;
}

}  // namespace

ModuleVerifyResult VerifyModule(std::string_view name, std::span<const uint8_t> bytes,
                                std::span<const uint8_t> signature, std::span<const uint8_t> publicKey) {
    if (bytes.empty()) return Refuse(name, ModuleStatus::EmptyModule, "the module has no bytes");
    if (signature.size() != kModuleSignatureSize) {
        return Refuse(name, ModuleStatus::InvalidSignature,
                      Format("the signature has {0} bytes, an Ed25519 signature has {1}", signature.size(),
                             kModuleSignatureSize));
    }
    // Must precede the copy into the fixed 32-byte array below: a longer key would write past its
    // end.
    if (publicKey.size() != kModulePublicKeySize) {
        return Refuse(name, ModuleStatus::InvalidPublicKey,
                      Format("the trusted public key has {0} bytes, an Ed25519 key has {1}", publicKey.size(),
                             kModulePublicKeySize));
    }
    // Check a private copy, so the bytes that are later loaded are the ones that were checked even if the
    // caller's buffer changes afterwards.
    auto copy = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    std::array<uint8_t, kModulePublicKeySize> key{};
    std::copy(publicKey.begin(), publicKey.end(), key.begin());
    if (!assets::Ed25519Verify(key, *copy, signature)) {
        return Refuse(name, ModuleStatus::SignatureMismatch,
                      "the signature does not match the module's bytes and the trusted key");
    }
    ModuleVerifyResult r;
    // Hashes the same copy that was verified. Copies of the VerifiedModule share that one buffer
    // through the shared pointer.
    r.module = ModuleVerifierAccess::Make(std::string(name), copy, assets::Sha256(*copy));
    return r;
}

}  // namespace kavo::platform
