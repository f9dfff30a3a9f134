// Checksums, digests, the AES-128-CBC zero-padding cipher, strict Base64 and Ed25519 signatures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::platform::assets {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

inline ByteSpan AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string_view AsText(ByteSpan bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// CRC-32 as zlib computes it; `previous` continues an earlier value.
std::uint32_t Crc32(ByteSpan data, std::uint32_t previous = 0);

std::array<std::uint8_t, 32> Sha256(ByteSpan data);
// Lowercase hex of the SHA-256 digest.
std::string Sha256Hex(ByteSpan data);

// Incremental SHA-256 for data read in pieces.
class Sha256Hasher {
  public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;
    void Update(ByteSpan data);
    std::string FinishHex();

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

std::string ToHex(ByteSpan data);
// Even number of hex digits, either case; false on anything else.
bool FromHex(std::string_view hex, Bytes& out);

// An AES-128 key and initialisation vector.
struct AesKeyIv {
    std::array<std::uint8_t, 16> key{};
    std::array<std::uint8_t, 16> iv{};
};

// The bundle cipher's key of this build.
AesKeyIv BundleKey();

// AES-128-CBC; the last block is filled with zero bytes up to 16 (nothing added to an exact multiple).
Bytes AesCbcEncryptZeroPadded(ByteSpan plain, const AesKeyIv& key);
// AES-128-CBC without removing anything; throws FormatError unless the length is a multiple of 16.
Bytes AesCbcDecrypt(ByteSpan cipher, const AesKeyIv& key);

// Decrypts a CBC stream piece by piece; each piece is a multiple of 16 bytes.
class AesCbcDecryptor {
  public:
    explicit AesCbcDecryptor(const AesKeyIv& key);
    ~AesCbcDecryptor();
    AesCbcDecryptor(const AesCbcDecryptor&) = delete;
    AesCbcDecryptor& operator=(const AesCbcDecryptor&) = delete;
    // `in` and `out` may be the same buffer; `size` must be a multiple of 16.
    void Decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t size);

  private:
    void* m_ctx;  // EVP_CIPHER_CTX
};

// Standard alphabet with "=" padding.
std::string Base64Encode(ByteSpan data);
// Strict: blanks and line breaks are skipped; any other character outside the alphabet, a length that is not
// a multiple of 4 or misplaced "=" throws FormatError.
Bytes Base64Decode(std::string_view text);

struct Ed25519KeyPair {
    std::string privatePem;  // PKCS#8
    std::string publicPem;   // SubjectPublicKeyInfo
    std::array<std::uint8_t, 32> publicKey{};
};
Ed25519KeyPair GenerateEd25519KeyPair();
// Throws kavo::Error when the text is not an Ed25519 private key.
std::array<std::uint8_t, 64> Ed25519Sign(std::string_view privatePem, ByteSpan data);
bool Ed25519Verify(const std::array<std::uint8_t, 32>& publicKey, ByteSpan data, ByteSpan signature);

}  // namespace kavo::platform::assets
