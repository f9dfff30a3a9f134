#include "platform/hotupdate/module_verifier.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <utility>

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/type_registry.h"
#include "platform/engine/log.h"

namespace kavo::platform {

KAVO_ENUM(ModuleStatus, Ok, EmptyModule, InvalidSignature, InvalidPublicKey, SignatureMismatch, InvalidImage,
          InterfaceMismatch, MissingEntry, AlreadyLoaded, LoadFailed, EntryFailed);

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

ModuleVerifyResult Refuse(std::string_view name, ModuleStatus status, std::string_view reason) {
    ModuleVerifyResult r;
    r.status = status;
    r.message = Format("Module \"{0}\" refused: {1}", name, reason);
    Log::Error(r.message);
    return r;
}

// 1 when the signature matches, 0 when it does not, -1 when OpenSSL could not check it.
int VerifyEd25519(std::span<const uint8_t> bytes, std::span<const uint8_t> signature,
                  std::span<const uint8_t> publicKey) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    int result = -1;
    if (key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1) {
        result =
            EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), bytes.data(), bytes.size()) == 1
                ? 1
                : 0;
    }
    // A failed check leaves entries on OpenSSL's per-thread queue; other users of OpenSSL must not see them.
    ERR_clear_error();
    return result;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

ModuleDigest Sha256Of(std::span<const uint8_t> bytes) {
    ModuleDigest out{};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != out.size()) {
        ERR_clear_error();
        throw InvalidOperationError("SHA-256 is not available");
    }
    return out;
}

ModuleVerifyResult VerifyModule(std::string_view name, std::span<const uint8_t> bytes,
                                std::span<const uint8_t> signature, std::span<const uint8_t> publicKey) {
    if (bytes.empty()) return Refuse(name, ModuleStatus::EmptyModule, "the module has no bytes");
    if (signature.size() != kModuleSignatureSize) {
        return Refuse(name, ModuleStatus::InvalidSignature,
                      Format("the signature has {0} bytes, an Ed25519 signature has {1}", signature.size(),
                             kModuleSignatureSize));
    }
    if (publicKey.size() != kModulePublicKeySize) {
        return Refuse(name, ModuleStatus::InvalidPublicKey,
                      Format("the trusted public key has {0} bytes, an Ed25519 key has {1}", publicKey.size(),
                             kModulePublicKeySize));
    }
    // Check a private copy, so the bytes that are later loaded are the ones that were checked even if the
    // caller's buffer changes afterwards.
    auto copy = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    switch (VerifyEd25519(*copy, signature, publicKey)) {
        case 1:
            break;
        case 0:
            return Refuse(name, ModuleStatus::SignatureMismatch,
                          "the signature does not match the module's bytes and the trusted key");
        default:
            return Refuse(name, ModuleStatus::InvalidPublicKey, "the trusted public key cannot be used");
    }
    ModuleVerifyResult r;
    r.module = ModuleVerifierAccess::Make(std::string(name), copy, Sha256Of(*copy));
    return r;
}

std::optional<std::vector<uint8_t>> ParseModulePublicKeyHex(std::string_view hex) {
    while (!hex.empty() && (hex.front() == ' ' || hex.front() == '\t'))
        hex.remove_prefix(1);
    while (!hex.empty() && (hex.back() == ' ' || hex.back() == '\t'))
        hex.remove_suffix(1);
    if (hex.size() != kModulePublicKeySize * 2) return std::nullopt;
    std::vector<uint8_t> out(kModulePublicKeySize);
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = HexDigit(hex[2 * i]);
        const int lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return out;
}

}  // namespace kavo::platform
