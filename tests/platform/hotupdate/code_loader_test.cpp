/*
 * Follows hot-update code from raw bytes to running module, and checks the metadata images
 * registered for resident libraries. VerifyModule compares bytes, signature and trusted key and
 * yields a VerifiedModule, which CodeLoader::LoadModule takes to produce a LoadedModule or a
 * status with a message. The loader remembers modules by name and by content, also those whose
 * entry failed, so the order of loads inside a test matters. The module tests are built only when
 * the paths of the four sample modules are defined; the metadata tests need no files.
 */
#include "platform/hotupdate/code_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/crypto.h"
#include "platform/core/format.h"
#include "platform/core/type_registry.h"
#include "platform/hotupdate/module_verifier.h"
#include "support/kavo_test.h"

namespace kavo::platform {
namespace {


using Bytes = std::vector<uint8_t>;

// Returns an empty vector when the file cannot be opened, after recording a failure. EXPECT is
// used because ASSERT needs a function that returns void.
Bytes ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    // Stream-buffer iterators copy the raw bytes; formatted reading would skip whitespace and
    // damage a binary.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A throw-away Ed25519 key pair, as a release build's signing step would use its private key.
class SigningKey {
  public:
    // Handed out as a vector so that tests can also pass keys of the wrong length.
    Bytes PublicKey() const { return Bytes(m_pair.publicKey.begin(), m_pair.publicKey.end()); }
    Bytes Sign(const Bytes& bytes) const {
        const auto signature = assets::Ed25519Sign(m_pair.privatePem, bytes);
        return Bytes(signature.begin(), signature.end());
    }

  private:
    // Generated for each object, so two SigningKeys do not accept each other's signatures.
    assets::Ed25519KeyPair m_pair = assets::GenerateEd25519KeyPair();
};

class CodeLoaderTest : public test::KavoTest {
  protected:
    // GoogleTest builds a new fixture for each test, which gives each test its own trusted key.
    SigningKey key;

    // Signs and verifies `bytes` under `name`; the module is then ready to load.
    VerifiedModule Verified(const std::string& name, const Bytes& bytes) {
        ModuleVerifyResult r = VerifyModule(name, bytes, key.Sign(bytes), key.PublicKey());
        EXPECT_TRUE(r.Ok()) << r.message;
        return *r.module;
    }

    // Symbol gives an untyped address, so T has to match what the module exports under that name.
    // For a variable the result points at the module's own copy, and reading it again shows later
    // changes.
    template <class T>
    static T* Exported(const LoadedModule& m, const char* name) {
        return static_cast<T*>(m.Symbol(name));
    }
};

#if defined(KAVO_HOT_MODULE_GOOD) && defined(KAVO_HOT_MODULE_FAILING) && defined(KAVO_HOT_MODULE_NOENTRY) && \
    defined(KAVO_HOT_MODULE_NEWER)

TEST_F(CodeLoaderTest, RefusesBytesThatFailTheSignatureCheck) {
    const Bytes module = ReadFile(KAVO_HOT_MODULE_GOOD);
    // Makes sure a real module was read, so that flipping its middle byte means something.
    ASSERT_GT(module.size(), 1000u);
    const Bytes signature = key.Sign(module);
    const Bytes publicKey = key.PublicKey();
    Bytes flipped = module;
    // A single flipped bit is enough to break the signature.
    flipped[flipped.size() / 2] ^= 0x01;
    Bytes badSignature = signature;
    // The length stays 64, so this gets past the length check and fails in the comparison itself.
    badSignature[10] ^= 0x80;
    const SigningKey other;

    // Shared by four cases: a failed check cannot tell whether the bytes, the signature or the key
    // is the wrong part.
    const std::string mismatch = "the signature does not match the module's bytes and the trusted key";
    struct Case {
        const char* what;
        Bytes bytes;
        Bytes signature;
        Bytes key;
        ModuleStatus status;
        std::string reason;
    };
    // Each case has one defect and is otherwise valid; the empty module, for instance, is properly
    // signed. The table therefore does not fix which check comes first when several would fail.
    const Case cases[] = {
        {"one flipped byte", flipped, signature, publicKey, ModuleStatus::SignatureMismatch, mismatch},
        {"a changed signature", module, badSignature, publicKey, ModuleStatus::SignatureMismatch, mismatch},
        {"a signature by another key", module, other.Sign(module), publicKey, ModuleStatus::SignatureMismatch,
         mismatch},
        {"the wrong trusted key", module, signature, other.PublicKey(), ModuleStatus::SignatureMismatch,
         mismatch},
        {"a truncated signature", module, Bytes(signature.begin(), signature.end() - 1), publicKey,
         ModuleStatus::InvalidSignature, "the signature has 63 bytes, an Ed25519 signature has 64"},
        {"no signature",
         module,
         {},
         publicKey,
         ModuleStatus::InvalidSignature,
         "the signature has 0 bytes, an Ed25519 signature has 64"},
        {"a short key", module, signature, Bytes(publicKey.begin(), publicKey.end() - 1),
         ModuleStatus::InvalidPublicKey, "the trusted public key has 31 bytes, an Ed25519 key has 32"},
        {"an empty module",
         {},
         key.Sign({}),
         publicKey,
         ModuleStatus::EmptyModule,
         "the module has no bytes"},
    };
    for (const Case& c : cases) {
        // Starts each case with an empty log, so that the message found below cannot come from the
        // one before.
        log().Clear();
        ModuleVerifyResult r = VerifyModule("Tampered.dll", c.bytes, c.signature, c.key);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_FALSE(r.module.has_value()) << c.what;
        const std::string text = "Module \"Tampered.dll\" refused: " + c.reason;
        EXPECT_EQ(r.message, text) << c.what;
        EXPECT_TRUE(log().Contains(LogLevel::Error, text)) << c.what;
    }
    EXPECT_EQ(CodeLoader::FindModule("Tampered.dll"), nullptr);
}

TEST_F(CodeLoaderTest, VerifiedModuleKeepsTheBytesThatWereChecked) {
    Bytes module = ReadFile(KAVO_HOT_MODULE_GOOD);
    // Kept for comparison, since module itself is changed further down.
    const Bytes original = module;
    ModuleVerifyResult r = VerifyModule("HotUpdate.dll", module, key.Sign(module), key.PublicKey());
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
    // Had the result merely referred to this buffer, the code to be loaded would no longer be the
    // code that was checked. XOR with 0xFF is sure to change the byte.
    module[100] ^= 0xFF;  // the caller's buffer changes after the check
    // With both end iterators given, std::equal also requires equal lengths.
    EXPECT_TRUE(
        std::equal(r.module->Bytes().begin(), r.module->Bytes().end(), original.begin(), original.end()));
    // The hash too belongs to the checked bytes, not to the changed buffer.
    EXPECT_EQ(r.module->Sha256(), assets::Sha256(original));
    EXPECT_EQ(r.module->Name(), "HotUpdate.dll");
}

TEST_F(CodeLoaderTest, LoadsAVerifiedModuleFromMemoryAndRunsItsEntryOnce) {
    const Bytes bytes = ReadFile(KAVO_HOT_MODULE_GOOD);
    const VerifiedModule module = Verified("HotUpdate.dll", bytes);
    const ModuleLoadResult first = CodeLoader::LoadModule(module);
    ASSERT_TRUE(first.Ok()) << first.message;
    ASSERT_NE(first.module, nullptr);
    const LoadedModule& loaded = *first.module;
    EXPECT_EQ(loaded.Name(), "HotUpdate.dll");
    // Types are filed under the module name without its ".dll" ending.
    EXPECT_EQ(loaded.TypeModuleName(), "HotUpdate");
    EXPECT_EQ(loaded.Size(), bytes.size());
    EXPECT_EQ(loaded.Sha256(), assets::Sha256(bytes));
    EXPECT_EQ(CodeLoader::FindModule("HotUpdate.dll"), &loaded);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    // The entry ran with the host's description, and the types registered at static initialisation and in
    // the entry belong to the module.
    EXPECT_EQ(*Exported<int>(loaded, "kavo_hot_test_entry_runs"), 1);
    // The module's record of the name it received from the host, which is the name it was verified
    // under.
    EXPECT_STREQ(Exported<char>(loaded, "kavo_hot_test_host_name"), "HotUpdate.dll");
    EXPECT_EQ(*Exported<unsigned>(loaded, "kavo_hot_test_host_interface"), KAVO_MODULE_INTERFACE_VERSION);
    // One type is registered by the entry and the other by a static initialiser, before the entry
    // runs. Both have to be assigned to this module.
    for (const char* name : {"kavo::hot_test::good::EntryThing", "kavo::hot_test::good::StaticThing"}) {
        const TypeInfo* type = FindType(name);
        ASSERT_NE(type, nullptr) << name;
        EXPECT_EQ(type->Module().name, "HotUpdate") << name;
        // Compares addresses: the module has to use the host's TypeInfo for RefObject, not a
        // second one of its own.
        EXPECT_EQ(type->BaseType(), &TypeOf<RefObject>()) << name;
        auto made = type->CreateInstance();
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(&made->GetType(), type) << name;
    }

    // The code runs from the sealed memory file, not from the file the bytes were read from.
    Dl_info info{};
    // dladdr returns zero when it finds no object for the address.
    ASSERT_NE(dladdr(loaded.Symbol("kavo_module_entry"), &info), 0);
    // Searching backwards from position 0 can match at the start alone, so a result of 0 means the
    // path has this prefix.
    EXPECT_EQ(std::string(info.dli_fname).rfind("/proc/self/fd/", 0), 0u) << info.dli_fname;

    // The same bytes under the same name again: the module already loaded, the entry not run again.
    const ModuleLoadResult again = CodeLoader::LoadModule(Verified("HotUpdate.dll", bytes));
    ASSERT_TRUE(again.Ok()) << again.message;
    // The same object as before, so pointers to a loaded module stay usable after a repeated load.
    EXPECT_EQ(again.module, &loaded);
    EXPECT_EQ(*Exported<int>(loaded, "kavo_hot_test_entry_runs"), 1);
    EXPECT_EQ(CodeLoader::LoadedModules().size(), 1u);

    // Other bytes under that name, or these bytes under another name, cannot run beside it.
    const ModuleLoadResult replaced =
        CodeLoader::LoadModule(Verified("HotUpdate.dll", ReadFile(KAVO_HOT_MODULE_FAILING)));
    // These bytes belong to the module whose entry fails. The status is AlreadyLoaded, not
    // EntryFailed, so the name is checked before the entry would run.
    EXPECT_EQ(replaced.status, ModuleStatus::AlreadyLoaded);
    EXPECT_EQ(replaced.module, nullptr);
    EXPECT_TRUE(
        log().Contains(LogLevel::Error,
                       "Module \"HotUpdate.dll\" refused: another module is already loaded under this "
                       "name; a running module cannot be replaced"));
    // Correctly signed and under a free name, yet refused because the content is already running
    // as "HotUpdate.dll".
    const ModuleLoadResult copy = CodeLoader::LoadModule(Verified("Copy.dll", bytes));
    EXPECT_EQ(copy.status, ModuleStatus::AlreadyLoaded);
    EXPECT_TRUE(log().Contains(
        LogLevel::Error,
        "Module \"Copy.dll\" refused: the same module is already loaded as \"HotUpdate.dll\""));
    EXPECT_EQ(CodeLoader::FindModule("Copy.dll"), nullptr);
    EXPECT_EQ(CodeLoader::LoadedModules().size(), 1u);
}

TEST_F(CodeLoaderTest, RefusesModulesThatCannotRunWithoutMappingThem) {
    const Bytes good = ReadFile(KAVO_HOT_MODULE_GOOD);
    struct Case {
        const char* name;
        Bytes bytes;
        ModuleStatus status;
        const char* reason;
        // Null where the sample has no type to look for.
        const char* staticType;  // registered only if any of the module's code ran
    };
    // Verified signs all of these, so the refusals come from the loader's own checks. The
    // truncated file still begins with a complete ELF header, so looking at the header's first
    // bytes would not be enough. The "Newer.dll" text spells out interfaces 2 and 1 and has to
    // follow a change of the interface version.
    const Case cases[] = {
        {"NoEntry.dll", ReadFile(KAVO_HOT_MODULE_NOENTRY), ModuleStatus::MissingEntry,
         "it exports no kavo_module_entry function", "kavo::hot_test::noentry::StaticThing"},
        {"Newer.dll", ReadFile(KAVO_HOT_MODULE_NEWER), ModuleStatus::InterfaceMismatch,
         "it was built for module interface 2, this build runs interface 1",
         "kavo::hot_test::newer::StaticThing"},
#ifdef KAVO_TEST_MODULE_PATH
        {"Unstamped.dll", ReadFile(KAVO_TEST_MODULE_PATH), ModuleStatus::InterfaceMismatch,
         "it carries no module interface stamp", nullptr},
#endif
        {"Text.dll", Bytes{'n', 'o', 't', ' ', 'c', 'o', 'd', 'e'}, ModuleStatus::InvalidImage,
         "it is not an ELF shared object for this machine", nullptr},
        {"Truncated.dll", Bytes(good.begin(), good.begin() + 200), ModuleStatus::InvalidImage,
         "it is not an ELF shared object for this machine", nullptr},
    };
    for (const Case& c : cases) {
        log().Clear();
        const ModuleLoadResult r = CodeLoader::LoadModule(Verified(c.name, c.bytes));
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.module, nullptr) << c.name;
        const std::string text = Format("Module \"{0}\" refused: {1}", c.name, c.reason);
        EXPECT_EQ(r.message, text);
        EXPECT_TRUE(log().Contains(LogLevel::Error, text)) << c.name;
        EXPECT_EQ(CodeLoader::FindModule(c.name), nullptr) << c.name;
        if (c.staticType) {
            // Opening a shared object runs its static initialisers, so a type that is missing here
            // shows the module was refused before that point.
            EXPECT_EQ(FindType(c.staticType), nullptr) << c.name;
        }
    }
}

TEST_F(CodeLoaderTest, AModuleWhoseEntryFailsStaysRefused) {
    const Bytes bytes = ReadFile(KAVO_HOT_MODULE_FAILING);
    const ModuleLoadResult r = CodeLoader::LoadModule(Verified("Failing.dll", bytes));
    // Unlike the refusals above, this is found out by running the entry, so the module's code has
    // already been mapped.
    EXPECT_EQ(r.status, ModuleStatus::EntryFailed);
    EXPECT_EQ(r.module, nullptr);
    const std::string text = "Module \"Failing.dll\" failed: its entry returned 2";
    EXPECT_EQ(r.message, text);
    EXPECT_TRUE(log().Contains(LogLevel::Error, text));
    // A failed module cannot be found by name, although its types remain registered.
    EXPECT_EQ(CodeLoader::FindModule("Failing.dll"), nullptr);
    // Its code is mapped for good (its static registrations ran in its type module); a second try does
    // not run the entry again, it reports the same failure.
    const TypeInfo* type = FindType("kavo::hot_test::failing::StaticThing");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Module().name, "Failing");
    // Without this the first attempt's line would satisfy the check at the end.
    log().Clear();
    const ModuleLoadResult again = CodeLoader::LoadModule(Verified("Failing.dll", bytes));
    EXPECT_EQ(again.status, ModuleStatus::EntryFailed);
    EXPECT_EQ(again.message, text);
    EXPECT_TRUE(log().Contains(LogLevel::Error, text));
}

#endif

TEST_F(CodeLoaderTest, RegistersTheResidentLibrariesMetadataImages) {
    const auto names = ResidentLibraryNames();
    ASSERT_EQ(names.size(), 7u);
    // The list has a fixed order, and the registration order checked below depends on it.
    EXPECT_EQ(names[5], "KAVOFramework.dll");
    std::vector<std::string> lines;
    for (std::string_view name : names) {
        const auto mode = HomologousImageMode::SuperSet;
        const LoadImageErrorCode code = CodeLoader::LoadMetadataForAOTAssembly(MakeMetadataImage(name), mode);
        // Enum values are formatted by name, as in "mode:SuperSet ret:Ok", so renaming one changes
        // these lines.
        lines.push_back(Format("LoadMetadataForAOTAssembly:{0}. mode:{1} ret:{2}", name, mode, code));
    }
    EXPECT_EQ(lines.front(), "LoadMetadataForAOTAssembly:KAVOCore.dll. mode:SuperSet ret:Ok");
    EXPECT_EQ(lines.back(), "LoadMetadataForAOTAssembly:KAVOWebSocket.dll. mode:SuperSet ret:Ok");
    // Registered names are reported in the order they were added, here the order of the library
    // list.
    EXPECT_EQ(CodeLoader::RegisteredMetadata(), std::vector<std::string>(names.begin(), names.end()));
    EXPECT_TRUE(CodeLoader::IsMetadataRegistered("KAVOTasks.dll"));

    const LoadImageErrorCode again = CodeLoader::LoadMetadataForAOTAssembly(MakeMetadataImage("KAVOCore.dll"),
                                                                            HomologousImageMode::SuperSet);
    // A repeat returns its own code and leaves the list at seven names.
    EXPECT_EQ(Format("{0}", again), "Duplicate");
    EXPECT_EQ(CodeLoader::RegisteredMetadata().size(), 7u);
    EXPECT_EQ(log().Entries().size(), 0u);  // the caller logs the codes
}

TEST_F(CodeLoaderTest, RefusesBadMetadataImages) {
    using enum LoadImageErrorCode;
    const Bytes good = MakeMetadataImage("KAVOGlobal.dll");
    // Copies the good image and replaces one byte, leaving the stored checksum as it was unless
    // that is the byte changed.
    auto changed = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    struct Case {
        const char* what;
        Bytes image;
        LoadImageErrorCode code;
    };
    // The edits go by position: magic at 0, format at 8, name length at 10, name from 16, checksum
    // at the end. The newer format keeps the old checksum and still has to answer
    // UnsupportedFormat, not InvalidImage. The foreign library and the two interface cases are
    // well-formed images, so they fail on their content alone; interface 0 and one above the
    // current version show that just an equal version is accepted.
    const Case cases[] = {
        {"no bytes", {}, EmptyImage},
        {"a changed name byte", changed(16, 'k'), InvalidImage},
        {"a changed checksum byte", changed(good.size() - 1, good.back() ^ 1), InvalidImage},
        {"a changed magic", changed(0, 'X'), InvalidImage},
        {"a name length past the end", changed(10, 200), InvalidImage},
        {"one byte short", Bytes(good.begin(), good.end() - 1), InvalidImage},
        {"one byte more",
         [&] {
             Bytes b = good;
             b.push_back(0);
             return b;
         }(),
         InvalidImage},
        {"a newer format", changed(8, 2), UnsupportedFormat},
        {"a foreign library", MakeMetadataImage("Other.dll"), UnknownLibrary},
        {"a newer interface", MakeMetadataImage("KAVOGlobal.dll", KAVO_MODULE_INTERFACE_VERSION + 1),
         InterfaceMismatch},
        {"interface 0", MakeMetadataImage("KAVOGlobal.dll", 0), InterfaceMismatch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeLoader::LoadMetadataForAOTAssembly(c.image, HomologousImageMode::SuperSet), c.code)
            << c.what;
    // The image is good, so the mode alone, a value cast in from outside the supported ones,
    // causes this refusal.
    EXPECT_EQ(CodeLoader::LoadMetadataForAOTAssembly(good, static_cast<HomologousImageMode>(7)),
              UnsupportedMode);
    EXPECT_TRUE(CodeLoader::RegisteredMetadata().empty());
    // Refusals leave nothing behind: the good image still registers.
    EXPECT_EQ(CodeLoader::LoadMetadataForAOTAssembly(good, HomologousImageMode::SuperSet), Ok);
    // An image without a library name cannot even be built; this throws instead of returning a
    // code.
    EXPECT_THROW(MakeMetadataImage(""), ArgumentError);
}

}  // namespace
}  // namespace kavo::platform
