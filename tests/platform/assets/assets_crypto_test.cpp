// Names, checksums, ciphers, streams and the bundle container.
#include <gtest/gtest.h>

#include "assets_test_util.h"
#include "platform/assets/bundle.h"
#include "platform/assets/crypto.h"
#include "platform/assets/names.h"
#include "platform/assets/streams.h"
#include "platform/core/errors.h"
#include "platform/core/safe_names.h"
#include "support/kavo_test.h"

namespace kavo::platform::assets {
namespace {

// A malformed literal records a test failure but does not stop the caller, because EXPECT is
// non-fatal; ASSERT could not be used in a function that returns a value.
Bytes Hex(std::string_view hex) {
    Bytes out;
    EXPECT_TRUE(FromHex(hex, out));
    return out;
}

// Fixed arithmetic makes runs repeatable. The first key byte is the seed itself, so different
// seeds give different keys; seed 1 gives key bytes 1, 8, 15 and IV bytes 3, 4, 5. The casts wrap
// values above 255.
AesKeyIv TestKey(std::uint8_t seed) {
    AesKeyIv key;
    for (int i = 0; i < 16; ++i) {
        key.key[i] = static_cast<std::uint8_t>(seed + i * 7);
        key.iv[i] = static_cast<std::uint8_t>(seed * 3 + i);
    }
    return key;
}

TEST(AssetNames, SafeFileNamesAndVersions) {
    struct Case {
        const char* text;
        bool safe;
    } cases[] = {
        {"MainPackage", true},  {"a.bundle", true}, {"v1.2-rc_3", true}, {"", false},
        {"a/b", false},         {"..", false},      {"../x", false},     {"a..b", false},
        {"/etc/passwd", false}, {".hidden", false}, {"a b", false},      {"a\\b", false},
        {"C:x", false},         {"%2e%2e", false},  {"名字", false},     {"tab\t", false},
    };
    // File names and versions must agree on every row; the two checks are told apart only by the
    // length limits tested below.
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafeFileName(c.text), c.safe) << c.text;
        EXPECT_EQ(IsSafeVersion(c.text), c.safe) << c.text;
    }
    EXPECT_TRUE(IsSafeFileName(std::string(128, 'a')));
    EXPECT_FALSE(IsSafeFileName(std::string(129, 'a')));
    EXPECT_FALSE(IsSafeVersion(std::string(65, '1')));
    // The explicit length 3 keeps the embedded NUL. Without it the string would end at the NUL and
    // only "a" would be tested.
    EXPECT_FALSE(IsSafeFileName(std::string("a\0b", 3)));
}

// Locations are looser than file names: slashes, blanks and non-ASCII text pass. Empty, "." and
// ".." segments, a slash at either end and backslashes are refused.
TEST(AssetNames, LocationsAreKeysWithoutParentSteps) {
    EXPECT_TRUE(IsValidLocation("Assets/Res/StaticRes.template"));
    EXPECT_TRUE(IsValidLocation("Assets/Res/名字 with blanks.txt"));
    for (const char* bad : {"", "/Assets/x", "Assets//x", "Assets/../x", "./x", "Assets/x/", "a\\b"}) {
        EXPECT_FALSE(IsValidLocation(bad)) << bad;
    }
}

TEST(AssetCrypto, KnownAnswers) {
    EXPECT_EQ(Crc32(AsBytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(Sha256Hex(AsBytes("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // NIST SP 800-38A, F.2.1 (CBC-AES128), first two blocks.
    AesKeyIv key;
    std::copy_n(Hex("2b7e151628aed2a6abf7158809cf4f3c").begin(), 16, key.key.begin());
    std::copy_n(Hex("000102030405060708090a0b0c0d0e0f").begin(), 16, key.iv.begin());
    // The plaintext is exactly 32 bytes, so zero padding adds nothing and the result can be
    // compared with the published vector directly.
    Bytes plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    Bytes cipher = AesCbcEncryptZeroPadded(plain, key);
    EXPECT_EQ(ToHex(cipher), "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
    EXPECT_EQ(AesCbcDecrypt(cipher, key), plain);
}

// Sizes round up to whole 16-byte blocks: 0 stays 0, 1 and 16 give 16, 17 gives 32, 33 gives 48.
// Input that already fills its blocks gains no extra one.
TEST(AssetCrypto, ZeroPaddingFillsOnlyTheLastBlock) {
    AesKeyIv key = TestKey(1);
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 32u, 33u}) {
        Bytes plain(length, 0x41);
        Bytes cipher = AesCbcEncryptZeroPadded(plain, key);
        EXPECT_EQ(cipher.size(), (length + 15) / 16 * 16) << length;
        Bytes back = AesCbcDecrypt(cipher, key);
        Bytes expected = plain;
        // Decryption keeps the padding zeros, since they cannot be told from data ending in zeros.
        // A caller that needs the exact length must get it elsewhere.
        expected.resize(cipher.size(), 0);
        EXPECT_EQ(back, expected) << length;
    }
    EXPECT_THROW(AesCbcDecrypt(Bytes(17), key), FormatError);
}

TEST(AssetCrypto, StrictBase64) {
    EXPECT_EQ(Base64Encode(AsBytes("")), "");
    EXPECT_EQ(Base64Encode(AsBytes("f")), "Zg==");
    EXPECT_EQ(Base64Encode(AsBytes("fo")), "Zm8=");
    EXPECT_EQ(Base64Encode(AsBytes("foobar")), "Zm9vYmFy");
    // Line breaks and blanks are skipped, even between padding characters, but missing, surplus or
    // misplaced padding is an error.
    EXPECT_EQ(AsText(Base64Decode("Zm9v\r\nYmE=")), "fooba");
    EXPECT_EQ(AsText(Base64Decode(" Zg = = ")), "f");
    for (const char* bad : {"Zg=", "Zg", "Z===", "====", "Zm9v!mFy", "Zg==Zg==", "Zm=v", "not base64!"}) {
        EXPECT_THROW(Base64Decode(bad), FormatError) << bad;
    }
    // Covers each byte value once; 256 is 85 * 3 + 1, so the text also ends in a padded group.
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
}

TEST(AssetCrypto, Ed25519SignsAndRejectsChangedData) {
    Ed25519KeyPair pair = GenerateEd25519KeyPair();
    Bytes data(1000, 7);
    auto signature = Ed25519Sign(pair.privatePem, data);
    EXPECT_TRUE(Ed25519Verify(pair.publicKey, data, signature));
    data[500] ^= 1;
    EXPECT_FALSE(Ed25519Verify(pair.publicKey, data, signature));
    // The message is rebuilt because data was changed above; this way the key is the only thing
    // that differs. A mismatch returns false, whereas an unreadable private key throws.
    EXPECT_FALSE(Ed25519Verify(GenerateEd25519KeyPair().publicKey, Bytes(1000, 7), signature));
    EXPECT_THROW(Ed25519Sign("not a key", data), Error);
}

TEST(AssetStreams, DecryptingStreamMatchesOneShotForAnyReadSize) {
    AesKeyIv key = TestKey(9);
    Bytes plain(1000);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 31);
    Bytes cipher = AesCbcEncryptZeroPadded(plain, key);
    Bytes expected = AesCbcDecrypt(cipher, key);
    // The sizes fall below, on and above the 16-byte block, and 4096 exceeds the whole 1008-byte
    // ciphertext, so leftover plaintext must carry over correctly between reads.
    for (std::size_t piece : {1u, 5u, 16u, 17u, 100u, 4096u}) {
        // The stream takes ownership of its source and reading uses it up, so each size needs a
        // new pair.
        DecryptingStream stream(std::make_unique<MemoryStream>(cipher), key);
        Bytes got;
        Bytes buffer(piece);
        // A return of 0 ends the loop; only the first n bytes of the buffer are valid after a
        // short read.
        while (std::size_t n = stream.Read(buffer.data(), buffer.size()))
            got.insert(got.end(), buffer.begin(), buffer.begin() + n);
        EXPECT_EQ(got, expected) << piece;
    }
    // 1007 bytes is no longer a whole number of blocks. The buffer below is larger than that, so a
    // single read runs into the cut end.
    cipher.pop_back();
    DecryptingStream cut(std::make_unique<MemoryStream>(cipher), key);
    Bytes buffer(2000);
    EXPECT_THROW(cut.Read(buffer.data(), buffer.size()), FormatError);
}

TEST(AssetStreams, MissingFileAndAtomicWrite) {
    test::TempDir dir;
    EXPECT_THROW(FileStream(dir / "missing.bin"), IoError);
    WriteFileAtomic(dir / "sub/a.txt", AsBytes("one"));
    // Writing to an existing path must replace its content.
    WriteFileAtomic(dir / "sub/a.txt", AsBytes("two"));
    EXPECT_EQ(ReadFileText(dir / "sub/a.txt"), "two");
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir / "sub"))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);  // no temporary file left behind
}

std::vector<BundleEntryData> SampleEntries() {
    return {{"Assets/Res/a.txt", AssetKind::Text, Bytes{'h', 'i'}},
            {"Assets/Res/b.json", AssetKind::Data, Bytes{'[', '1', ']'}},
            {"Assets/Res/c.template", AssetKind::Template, Bytes{'{', '}'}}};
}

TEST(AssetBundles, ContainerRoundTripIgnoresPadding) {
    Bytes container = WriteBundleContainer(SampleEntries());
    std::uint32_t crc = Crc32(container);
    Bytes padded = container;
    // Rounds up to a block and adds another, so 16 to 31 zeros follow the container: 100 bytes
    // would become 128. The CRC covers only the unpadded bytes, so the loader must find the real
    // end itself.
    padded.resize((padded.size() + 15) / 16 * 16 + 16, 0);
    BundleLoadResult result = AssetBundle::LoadFromMemory(padded, crc, "res");
    // Must be ASSERT, as the lines below dereference the bundle.
    ASSERT_TRUE(result.bundle) << result.error;
    EXPECT_EQ(result.bundle->ContentSize(), container.size());
    auto text = std::dynamic_pointer_cast<TextAsset>(result.bundle->LoadAsset("Assets/Res/a.txt"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), "hi");
    EXPECT_EQ(text->Name(), "a");
    auto doc = std::dynamic_pointer_cast<DocumentAsset>(result.bundle->LoadAsset("Assets/Res/c.template"));
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->IsScene());
    // Compares pointers, so a second load has to return the same object. An unknown location
    // yields null instead of throwing.
    EXPECT_EQ(result.bundle->LoadAsset("Assets/Res/a.txt"), text);  // made once
    EXPECT_FALSE(result.bundle->LoadAsset("Assets/Res/none"));
    result.bundle->Unload();
    // The test's shared pointer still keeps the object in memory, but unloading the bundle marks
    // it dead.
    EXPECT_FALSE(text->IsAlive());
}

TEST(AssetBundles, DamagedContainersAreRefused) {
    Bytes container = WriteBundleContainer(SampleEntries());
    std::uint32_t crc = Crc32(container);
    struct Case {
        const char* what;
        Bytes data;
        std::uint32_t crc;
        const char* error;
    };
    Bytes flipped = container;
    flipped.back() ^= 0x20;
    // The stored CRC would not match this data either, yet the expected message is about length,
    // which tells the user more.
    Bytes truncated(container.begin(), container.end() - 3);
    // Decrypting with the wrong key raises no error because padding is not checked; the loader has
    // to notice that the bytes are not a bundle.
    Bytes garbage = AesCbcDecrypt(AesCbcEncryptZeroPadded(container, TestKey(1)), TestKey(2));
    Bytes header(container.begin(), container.begin() + 10);
    Case cases[] = {
        {"flipped byte", flipped, crc, "CRC mismatch"},
        {"truncated", truncated, crc, "truncated"},
        {"wrong key", garbage, crc, "not a bundle"},
        {"short header", header, 0, "truncated"},
    };
    for (const auto& c : cases) {
        // Loading reports bad data through a null bundle and an error text, while the writer below
        // throws on bad arguments.
        BundleLoadResult result = AssetBundle::LoadFromMemory(c.data, c.crc, "res");
        EXPECT_FALSE(result.bundle) << c.what;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << c.what << ": " << result.error;
    }
    EXPECT_THROW(WriteBundleContainer({{"../x", AssetKind::Text, {}}}), ArgumentError);
    // Locations must be unique even when the asset kinds differ.
    EXPECT_THROW(WriteBundleContainer({{"a", AssetKind::Text, {}}, {"a", AssetKind::Raw, {}}}),
                 ArgumentError);
}

}  // namespace
}  // namespace kavo::platform::assets
