/*
 * Wraps zlib and OpenSSL for checksums, digests, the bundle cipher and signatures, and converts
 * hex and Base64 by hand. OpenSSL objects belong to a unique_ptr or to a class that frees them, so
 * an exception does not leak them. The AES functions share NewCbc and CipherRun: the one-shot
 * calls make a context each time, while AesCbcDecryptor keeps one so that chaining carries on from
 * piece to piece. Malformed input to the AES and Base64 decoders throws FormatError, whereas
 * FromHex and Ed25519Verify answer false.
 */
#include "platform/assets/crypto.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zlib.h>

#include "kavo_build_settings.h"
#include "platform/core/errors.h"

namespace kavo::platform::assets {

namespace {
// This and the next three types tell unique_ptr which OpenSSL function frees each kind of object.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Bio = std::unique_ptr<BIO, BioFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

CipherCtx NewCbc(const AesKeyIv& key, bool encrypt) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.key.data(), key.iv.data(),
                                  encrypt ? 1 : 0) != 1) {
        throw Error("AES-128-CBC is not available");
    }
    // With padding on, OpenSSL would add a padding block when encrypting and hold back the last
    // block when decrypting. Off, whole blocks come out at once, which is why no final call is
    // made anywhere here.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    return ctx;
}

// EVP lengths are int: feed large inputs in pieces.
void CipherRun(EVP_CIPHER_CTX* ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
    // The piece size fits an int and is a multiple of 16, so cutting the input never splits a
    // block.
    constexpr std::size_t kPiece = 1u << 30;
    while (size > 0) {
        std::size_t n = size < kPiece ? size : kPiece;
        int written = 0;
        // Output equals input only for whole blocks: 20 bytes would yield 16 and throw. Callers
        // therefore check or round the size beforehand.
        if (EVP_CipherUpdate(ctx, out, &written, in, static_cast<int>(n)) != 1 ||
            static_cast<std::size_t>(written) != n) {
            throw Error("AES-128-CBC failed");
        }
        in += n;
        out += n;
        size -= n;
    }
}

std::string BioText(BIO* bio) {
    char* data = nullptr;
    // The text still belongs to the BIO, so it is copied out before the caller frees that.
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // "=" ends up here as well, which is how Base64Decode rejects one in the wrong place.
    return -1;
}
}  // namespace

std::uint32_t Crc32(ByteSpan data, std::uint32_t previous) {
    // crc32_z takes a size_t length, where zlib's plain crc32 takes an unsigned int that could cut
    // off a large size.
    return static_cast<std::uint32_t>(crc32_z(previous, data.data(), data.size()));
}

std::array<std::uint8_t, 32> Sha256(ByteSpan data) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw Error("SHA-256 failed");
    }
    return digest;
}

std::string Sha256Hex(ByteSpan data) {
    return ToHex(Sha256(data));
}

// A plain pointer rather than MdCtx: a member of a class with linkage may not be of a type of this file's
// unnamed namespace.
struct Sha256Hasher::State {
    // This may be null when memory runs out; the Sha256Hasher constructor checks it.
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    State() = default;
    // A copy would hold the same context and free it a second time.
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256Hasher::Sha256Hasher() : m_state(std::make_unique<State>()) {
    if (!m_state->ctx || EVP_DigestInit_ex(m_state->ctx, EVP_sha256(), nullptr) != 1) {
        // m_state is already built at this point, so throwing still frees the context.
        throw Error("SHA-256 failed");
    }
}
// Defined here because unique_ptr can delete State only where the type is complete.
Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::Update(ByteSpan data) {
    if (EVP_DigestUpdate(m_state->ctx, data.data(), data.size()) != 1) throw Error("SHA-256 failed");
}

// Ends the digest: call it once, after the last Update, since the context is not started again.
std::string Sha256Hasher::FinishHex() {
    std::array<std::uint8_t, 32> digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(m_state->ctx, digest.data(), &size) != 1) throw Error("SHA-256 failed");
    return ToHex(digest);
}

std::string ToHex(ByteSpan data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(data.size() * 2, '0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The high half of the byte comes first: 0x3f becomes "3", then "f".
        text[2 * i] = kDigits[data[i] >> 4];
        text[2 * i + 1] = kDigits[data[i] & 15];
    }
    return text;
}

bool FromHex(std::string_view hex, Bytes& out) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) return false;
    // Decoding goes into a local buffer, so `out` is unchanged when false is returned. "3F" gives
    // 3 * 16 + 15 = 63, and empty text succeeds with no bytes.
    Bytes bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int hi = digit(hex[2 * i]);
        int lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    out = std::move(bytes);
    return true;
}

AesKeyIv BundleKey() {
    return AesKeyIv{build_settings::kBundleAesKey, build_settings::kBundleAesIv};
}

Bytes AesCbcEncryptZeroPadded(ByteSpan plain, const AesKeyIv& key) {
    // Rounds up to whole blocks: 20 bytes become 32, while 32 stay 32 and 0 stay 0. The true
    // length is not recorded, so the content must carry it, as the bundle header does.
    Bytes out((plain.size() + 15) / 16 * 16, 0);
    std::copy(plain.begin(), plain.end(), out.begin());
    CipherCtx ctx = NewCbc(key, true);
    // Encrypts in place, which OpenSSL allows when input and output are exactly the same buffer.
    CipherRun(ctx.get(), out.data(), out.data(), out.size());
    return out;
}

Bytes AesCbcDecrypt(ByteSpan cipher, const AesKeyIv& key) {
    if (cipher.size() % 16 != 0) {
        throw FormatError("The encrypted data is not a whole number of 16-byte blocks");
    }
    Bytes out(cipher.size());
    CipherCtx ctx = NewCbc(key, false);
    CipherRun(ctx.get(), cipher.data(), out.data(), cipher.size());
    return out;
}

// The owning pointer is given up to a plain void*, which keeps OpenSSL types out of the header;
// the destructor must free it.
AesCbcDecryptor::AesCbcDecryptor(const AesKeyIv& key) : m_ctx(NewCbc(key, false).release()) {}
AesCbcDecryptor::~AesCbcDecryptor() {
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(m_ctx));
}

void AesCbcDecryptor::Decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
    if (size % 16 != 0) throw FormatError("The encrypted data is not a whole number of 16-byte blocks");
    // The context remembers the last encrypted block for the next call, so pieces must come in
    // stream order without gaps. Starting again from the beginning takes a new decryptor.
    CipherRun(static_cast<EVP_CIPHER_CTX*>(m_ctx), in, out, size);
}

std::string Base64Encode(ByteSpan data) {
    std::string text;
    // Every started group of 3 bytes takes 4 characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    text.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // Three bytes form 24 bits, read as four 6-bit indexes: "Man" is 0x4d616e, which gives 19,
        // 22, 5, 46 and so "TWFu".
        std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        text += kBase64Alphabet[(v >> 18) & 63];
        text += kBase64Alphabet[(v >> 12) & 63];
        text += kBase64Alphabet[(v >> 6) & 63];
        text += kBase64Alphabet[v & 63];
    }
    std::size_t rest = data.size() - i;
    // One byte left over gives two characters and "==", two give three and "=". "M" alone becomes
    // "TQ==".
    if (rest > 0) {
        std::uint32_t v = data[i] << 16;
        if (rest == 2) v |= data[i + 1] << 8;
        text += kBase64Alphabet[(v >> 18) & 63];
        text += kBase64Alphabet[(v >> 12) & 63];
        text += rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

Bytes Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        clean += c;
    }
    if (clean.size() % 4 != 0) {
        throw FormatError("The input is not a valid Base-64 string: its length is not a multiple of 4");
    }
    std::size_t padding = 0;
    // At most two "=" are taken as padding; a third stays among the characters and is rejected
    // below.
    while (padding < 2 && padding < clean.size() && clean[clean.size() - 1 - padding] == '=')
        ++padding;
    Bytes out;
    out.reserve(clean.size() / 4 * 3);
    std::uint32_t accumulator = 0;
    std::size_t count = clean.size() - padding;
    for (std::size_t i = 0; i < count; ++i) {
        int v = Base64Value(clean[i]);
        if (v < 0)
            throw FormatError(
                "The input is not a valid Base-64 string: it holds a character outside the alphabet");
        // Each character adds 6 bits, so every fourth one completes 24 bits, or three bytes.
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(v);
        if (i % 4 == 3) {
            out.push_back(static_cast<std::uint8_t>(accumulator >> 16));
            out.push_back(static_cast<std::uint8_t>(accumulator >> 8));
            out.push_back(static_cast<std::uint8_t>(accumulator));
            accumulator = 0;
        }
    }
    // Three characters hold 18 bits, of which the lowest 2 are filler. "TWE=" collects 79236, and
    // the shifts by 10 and 2 give 77 and 97, "Ma".
    if (padding == 1) {
        out.push_back(static_cast<std::uint8_t>(accumulator >> 10));
        out.push_back(static_cast<std::uint8_t>(accumulator >> 2));
    } else if (padding == 2) {
        // Two characters hold 12 bits with 4 of filler: "TQ==" collects 1232, and 1232 >> 4 is 77,
        // "M".
        out.push_back(static_cast<std::uint8_t>(accumulator >> 4));
    }
    return out;
}

Ed25519KeyPair GenerateEd25519KeyPair() {
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!raw) throw Error("Ed25519 key generation failed");
    Pkey key(raw);
    Ed25519KeyPair pair;
    Bio priv(BIO_new(BIO_s_mem()));
    Bio pub(BIO_new(BIO_s_mem()));
    std::size_t size = pair.publicKey.size();
    // No cipher or passphrase is passed, so the private PEM text is not encrypted and its holder
    // must keep it secret.
    if (!priv || !pub ||
        PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1 ||
        EVP_PKEY_get_raw_public_key(key.get(), pair.publicKey.data(), &size) != 1) {
        throw Error("Ed25519 key export failed");
    }
    pair.privatePem = BioText(priv.get());
    pair.publicPem = BioText(pub.get());
    return pair;
}

std::array<std::uint8_t, 64> Ed25519Sign(std::string_view privatePem, ByteSpan data) {
    // The BIO reads the caller's text in place, so `privatePem` must stay valid until the key has
    // been parsed.
    Bio bio(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())));
    Pkey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // PEM text can hold other key types, such as RSA, which would parse without error; the id
    // check turns them away.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        throw Error("The signing key is not an Ed25519 private key in PEM form");
    }
    MdCtx ctx(EVP_MD_CTX_new());
    std::array<std::uint8_t, 64> signature{};
    std::size_t size = signature.size();
    // No digest is named because Ed25519 does its own hashing, so the data is signed in one call
    // rather than through updates. `size` goes in as the buffer's capacity and comes back as the
    // signature's length.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &size, data.data(), data.size()) != 1 || size != 64) {
        throw Error("Ed25519 signing failed");
    }
    return signature;
}

bool Ed25519Verify(const std::array<std::uint8_t, 32>& publicKey, ByteSpan data, ByteSpan signature) {
    if (signature.size() != 64) return false;
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    // A key or context that cannot be set up also counts as not verified, so false does not tell a
    // bad signature from a library failure.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Compared with 1 because OpenSSL may return a negative value on errors, which would pass as
    // true in a plain test.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
}

}  // namespace kavo::platform::assets
