/*
 * Loads verified native modules into the process and keeps a register of library metadata images.
 * LoadModule turns away a name or content already taken, reads the ELF image in memory, copies it
 * to a sealed memory file, maps that with dlopen and runs the entry. Once the image is mapped the
 * outcome is recorded, good or bad, and a later request with the same name and bytes gets it back.
 * Refusals before the mapping leave no record, so they can be tried again. Metadata images are
 * checked and then noted by name alone. One recursive mutex guards the shared state of both.
 */
#include "platform/hotupdate/code_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/assets/crypto.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/type_registry.h"
#include "platform/engine/log.h"
#include "platform/runtime/host.h"

namespace kavo::platform {

KAVO_ENUM(HomologousImageMode, SuperSet);
KAVO_ENUM(LoadImageErrorCode, Ok, EmptyImage, InvalidImage, UnsupportedFormat, UnknownLibrary,
          InterfaceMismatch, Duplicate, UnsupportedMode);

struct CodeLoaderAccess {
    static std::unique_ptr<LoadedModule> Make(const VerifiedModule& m, std::string typeModule, void* handle) {
        std::unique_ptr<LoadedModule> out(new LoadedModule());
        out->m_name = m.Name();
        out->m_typeModule = std::move(typeModule);
        out->m_sha256 = m.Sha256();
        out->m_size = m.Bytes().size();
        out->m_handle = handle;
        return out;
    }
    static void* Handle(const LoadedModule& m) { return m.m_handle; }
};

// Null for a null name, for a module without a handle and when dlsym finds nothing. dlsym also
// searches the libraries the module depends on, so a symbol found need not be the module's own.
void* LoadedModule::Symbol(const char* name) const {
    return m_handle != nullptr && name != nullptr ? dlsym(m_handle, name) : nullptr;
}

namespace {

// ---- the module's ELF image, read before anything of it is mapped ----

static_assert(sizeof(void*) == 8, "the loader reads 64-bit ELF images");
#if defined(__x86_64__)
constexpr uint16_t kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kHostMachine = EM_AARCH64;
#else
#error "unknown machine for ELF modules"
#endif

// Gathered from the section headers. The two facts are kept apart so that LoadModule can give a
// separate reason for a missing stamp and a missing entry.
struct ImageFacts {
    std::optional<uint32_t> interfaceVersion;  // from the KAVO note
    bool hasEntry = false;
};

// Reads a T at `offset` when it lies inside the image.
template <class T>
bool ReadAt(std::span<const uint8_t> image, uint64_t offset, T& out) {
    // Subtracting after the first test avoids the overflow that adding sizeof(T) to a huge offset
    // from the file could cause.
    if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
    // Copied rather than cast, since the offset need not be aligned for T.
    std::memcpy(&out, image.data() + offset, sizeof(T));
    return true;
}

bool InRange(std::span<const uint8_t> image, uint64_t offset, uint64_t size) {
    // The same order of tests as in ReadAt: a size near 2^64 fails instead of wrapping round.
    return offset <= image.size() && size <= image.size() - offset;
}

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
constexpr uint64_t Align4(uint64_t v) {
    return (v + 3) & ~uint64_t{3};
}

// Walks the notes of one section. A note that runs past the section ends the walk, but a version
// found before it is kept.
void ReadNotes(std::span<const uint8_t> image, const Elf64_Shdr& section, ImageFacts& facts) {
    if (!InRange(image, section.sh_offset, section.sh_size)) return;
    const std::span<const uint8_t> notes = image.subspan(section.sh_offset, section.sh_size);
    uint64_t at = 0;
    Elf64_Nhdr header;
    while (ReadAt(notes, at, header)) {
        const uint64_t name = at + sizeof(header);
        // Name and descriptor are each padded to four bytes. For a note at 0 with a 5-byte name
        // and a 4-byte descriptor, the name is at 12, the descriptor at 20 and the next note at
        // 24. The 32-bit sizes are added as 64-bit values, so they cannot wrap.
        const uint64_t desc = name + Align4(header.n_namesz);
        const uint64_t next = desc + Align4(header.n_descsz);
        if (!InRange(notes, name, header.n_namesz) || !InRange(notes, desc, header.n_descsz)) return;
        const std::string_view owner(reinterpret_cast<const char*>(notes.data() + name), header.n_namesz);
        uint32_t version = 0;
        // sizeof counts the closing zero, as the name size of an ELF note does.
        if (owner == std::string_view(KAVO_MODULE_NOTE_OWNER, sizeof(KAVO_MODULE_NOTE_OWNER)) &&
            header.n_type == KAVO_MODULE_NOTE_TYPE && header.n_descsz == sizeof(version)) {
            std::memcpy(&version, notes.data() + desc, sizeof(version));
            // A later matching note replaces the version of an earlier one.
            facts.interfaceVersion = version;
        }
        at = next;
    }
}

// Looks for an entry that dlsym would be able to find, so that a module without one is refused
// before any of its code is mapped.
bool ExportsEntry(std::span<const uint8_t> image, const Elf64_Shdr& symbols, const Elf64_Shdr& strings) {
    if (symbols.sh_entsize != sizeof(Elf64_Sym) || !InRange(image, symbols.sh_offset, symbols.sh_size) ||
        !InRange(image, strings.sh_offset, strings.sh_size))
        return false;
    const std::string_view table(reinterpret_cast<const char*>(image.data() + strings.sh_offset),
                                 strings.sh_size);
    constexpr std::string_view kEntry = KAVO_MODULE_ENTRY_SYMBOL;
    for (uint64_t i = 0; i < symbols.sh_size / sizeof(Elf64_Sym); ++i) {
        Elf64_Sym sym;
        if (!ReadAt(image, symbols.sh_offset + i * sizeof(Elf64_Sym), sym)) return false;
        // A name offset outside the string table skips that symbol, not the whole search.
        if (sym.st_name >= table.size()) continue;
        const std::string_view rest = table.substr(sym.st_name);
        // The size test leaves room for the byte after the name, which must be zero; a longer name
        // that merely begins like the entry does not match.
        if (rest.size() <= kEntry.size() || rest.substr(0, kEntry.size()) != kEntry ||
            rest[kEntry.size()] != '\0')
            continue;
        const unsigned bind = ELF64_ST_BIND(sym.st_info);
        // An undefined, local or hidden symbol cannot be looked up from outside, so it does not
        // count as an export.
        if (ELF64_ST_TYPE(sym.st_info) == STT_FUNC && (bind == STB_GLOBAL || bind == STB_WEAK) &&
            sym.st_shndx != SHN_UNDEF &&
            (ELF64_ST_VISIBILITY(sym.st_other) == STV_DEFAULT ||
             ELF64_ST_VISIBILITY(sym.st_other) == STV_PROTECTED))
            return true;
    }
    return false;
}

// Null when the bytes are no ELF shared object of this machine; otherwise what the loader checks.
std::optional<ImageFacts> ReadImage(std::span<const uint8_t> image) {
    Elf64_Ehdr eh;
    // A file with an empty section table can pass this test, but it yields no facts, and
    // LoadModule then refuses it for the missing stamp.
    if (!ReadAt(image, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_type != ET_DYN ||
        eh.e_machine != kHostMachine || eh.e_shentsize != sizeof(Elf64_Shdr) ||
        !InRange(image, eh.e_shoff, uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr)))
        return std::nullopt;
    // The index can come from the file itself, as sh_link does, so it is checked against the
    // section count.
    auto section = [&](uint64_t index, Elf64_Shdr& out) {
        return index < eh.e_shnum && ReadAt(image, eh.e_shoff + index * sizeof(Elf64_Shdr), out);
    };
    ImageFacts facts;
    for (uint64_t i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        if (!section(i, sh)) return std::nullopt;
        if (sh.sh_type == SHT_NOTE) ReadNotes(image, sh, facts);
        Elf64_Shdr strings;
        // The sh_link of a dynamic symbol table is the index of the string table with its names.
        if (sh.sh_type == SHT_DYNSYM && section(sh.sh_link, strings) && ExportsEntry(image, sh, strings))
            facts.hasEntry = true;
    }
    return facts;
}

// ---- the loaded-module registry ----

struct ModuleRecord {
    std::string name;
    ModuleDigest sha256{};
    int fd = -1;  // kept open: the loader matches "/proc/self/fd/N" by name, so N must never be reused
    // Handed out again for each later load of the same name and bytes.
    ModuleLoadResult result;
    std::unique_ptr<LoadedModule> module;  // when the entry succeeded
};

struct State {
    std::recursive_mutex mutex;  // recursive: a module's entry may ask the loader about modules
    std::vector<std::unique_ptr<ModuleRecord>> modules;
    // Names of the registered images; their bytes are not kept.
    std::vector<std::string> metadata;
};

State& S() {
    // Built on the first call, which the language makes thread-safe, so callers do not depend on
    // the order of static initialisation.
    static auto* state = new State();  // leaky: modules are never unloaded
    return *state;
}

std::string TypeModuleNameOf(std::string_view name) {
    constexpr std::string_view kDll = ".dll";
    // "Game.dll" becomes "Game". A name that is just ".dll" stays as it is, so the result is not
    // emptied.
    if (name.size() > kDll.size() && name.substr(name.size() - kDll.size()) == kDll)
        name.remove_suffix(kDll.size());
    return std::string(name);
}

// Builds and logs a result without a module. The verb tells the two stages apart: "refused" before
// the image is mapped, "failed" after it.
ModuleLoadResult Fail(std::string_view name, ModuleStatus status, std::string_view verb,
                      std::string_view reason) {
    ModuleLoadResult r;
    r.status = status;
    r.message = Format("Module \"{0}\" {1}: {2}", name, verb, reason);
    Log::Error(r.message);
    return r;
}

ModuleLoadResult Refuse(std::string_view name, ModuleStatus status, std::string_view reason) {
    return Fail(name, status, "refused", reason);
}

std::string ErrnoText(std::string_view what) {
    return Format("{0} failed: {1}", what, std::strerror(errno));
}

// A sealed anonymous file holding exactly `bytes`; -1 with `error` set on failure.
int WriteSealedMemoryFile(std::span<const uint8_t> bytes, std::string& error) {
    // A fixed name: the module's own name may be longer than memfd names allow.
    const int fd = memfd_create("kavo-module", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        error = ErrnoText("memfd_create");
        return -1;
    }
    size_t written = 0;
    // write may take fewer bytes than asked, so each round goes on from where the last one
    // stopped.
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes written counts as a failure too, or the loop could spin forever.
        if (n <= 0) {
            // The text is made before close, which may change errno.
            error = ErrnoText("writing the memory file");
            close(fd);
            return -1;
        }
        written += static_cast<size_t>(n);
    }
    // From here on the content can neither change nor be resized, and the last seal fixes the set
    // of seals. What dlopen maps is what was written above.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        error = ErrnoText("sealing the memory file");
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

ModuleLoadResult CodeLoader::LoadModule(const VerifiedModule& module) {
    const std::string& name = module.Name();
    // Held through dlopen and the entry, so two threads cannot load the same module at once.
    // Queries from other threads wait until the entry has returned.
    std::lock_guard lock(S().mutex);
    for (const auto& record : S().modules) {
        if (record->name != name) continue;
        if (record->sha256 != module.Sha256()) {
            return Refuse(name, ModuleStatus::AlreadyLoaded,
                          "another module is already loaded under this name; a running module cannot be "
                          "replaced");
        }
        // Already mapped: its entry ran once, and its outcome stands until the process ends.
        if (!record->result.Ok()) Log::Error(record->result.message);
        return record->result;
    }
    // Records of modules whose entry failed count here as well: their bytes are mapped and cannot
    // be loaded again under another name.
    for (const auto& record : S().modules) {
        if (record->sha256 == module.Sha256()) {
            return Refuse(name, ModuleStatus::AlreadyLoaded,
                          Format("the same module is already loaded as \"{0}\"", record->name));
        }
    }

    const std::span<const uint8_t> bytes = module.Bytes();
    // The image is checked before dlopen, because dlopen already runs the module's initialisers
    // and the mapping cannot be undone.
    const std::optional<ImageFacts> facts = ReadImage(bytes);
    if (!facts)
        return Refuse(name, ModuleStatus::InvalidImage, "it is not an ELF shared object for this machine");
    if (!facts->interfaceVersion)
        return Refuse(name, ModuleStatus::InterfaceMismatch, "it carries no module interface stamp");
    // The version must match exactly; metadata images, by contrast, may carry an older one.
    if (*facts->interfaceVersion != KAVO_MODULE_INTERFACE_VERSION) {
        return Refuse(name, ModuleStatus::InterfaceMismatch,
                      Format("it was built for module interface {0}, this build runs interface {1}",
                             *facts->interfaceVersion, KAVO_MODULE_INTERFACE_VERSION));
    }
    if (!facts->hasEntry)
        return Refuse(name, ModuleStatus::MissingEntry,
                      "it exports no " KAVO_MODULE_ENTRY_SYMBOL " function");

    std::string error;
    const int fd = WriteSealedMemoryFile(bytes, error);
    if (fd < 0) return Refuse(name, ModuleStatus::LoadFailed, error);

    const std::string typeModule = TypeModuleNameOf(name);
    void* handle = nullptr;
    {
        // Static initialisers of the module run inside dlopen; their registrations belong to the module.
        TypeModuleScope scope(typeModule);
        // RTLD_NOW makes an unresolved function fail here rather than at its first call,
        // RTLD_LOCAL keeps the module's symbols out of later lookups by other libraries, and
        // RTLD_NODELETE keeps it mapped.
        handle = dlopen(Format("/proc/self/fd/{0}", fd).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    }
    if (handle == nullptr) {
        const char* reason = dlerror();
        // No record holds this descriptor, so it is closed, and a later attempt starts over with a
        // new file.
        close(fd);
        return Refuse(name, ModuleStatus::LoadFailed, reason != nullptr ? reason : "dlopen failed");
    }

    // From here on the module's code is mapped for good; the record keeps its name and bytes taken.
    auto record = std::make_unique<ModuleRecord>();
    record->name = name;
    record->sha256 = module.Sha256();
    record->fd = fd;
    auto entry = reinterpret_cast<KavoModuleEntry>(dlsym(handle, KAVO_MODULE_ENTRY_SYMBOL));
    if (entry == nullptr) {
        // Recorded rather than returned at once, so that the name and bytes stay taken.
        record->result =
            Fail(name, ModuleStatus::MissingEntry, "failed", "its entry cannot be found after loading");
    } else {
        // Lives on this stack frame and borrows the name, so an entry must copy what it wants to
        // keep after it returns.
        const KavoModuleHost host{sizeof(KavoModuleHost), KAVO_MODULE_INTERFACE_VERSION,
                                  KAVO_MODULE_HOST_VERSION, name.c_str()};
        // Starts as failed, so that an exception whose description is empty still ends as a
        // failure below.
        int code = KAVO_MODULE_FAILED;
        std::string thrown;
        {
            // What the entry registers belongs to the module, just like the registrations of its
            // static initialisers.
            TypeModuleScope scope(typeModule);
            try {
                code = entry(&host);
            } catch (...) {
                thrown = DescribeCurrentException();
            }
        }
        if (!thrown.empty()) {
            record->result = Fail(name, ModuleStatus::EntryFailed, "failed", "its entry threw " + thrown);
        } else if (code == KAVO_MODULE_VERSION_MISMATCH) {
            record->result =
                Fail(name, ModuleStatus::InterfaceMismatch, "failed",
                     Format("its entry refused host interface {0}", KAVO_MODULE_INTERFACE_VERSION));
        } else if (code != KAVO_MODULE_OK) {
            record->result =
                Fail(name, ModuleStatus::EntryFailed, "failed", Format("its entry returned {0}", code));
        } else {
            // Set in this branch alone, so FindModule and LoadedModules pass over modules whose
            // entry failed.
            record->module = CodeLoaderAccess::Make(module, typeModule, handle);
            // A plain pointer into the record; it stays valid because records are never removed.
            record->result.module = record->module.get();
        }
    }
    // Added after the entry has returned, so a module cannot find itself through FindModule while
    // its entry runs, and modules its entry loads come before it in the list.
    S().modules.push_back(std::move(record));
    return S().modules.back()->result;
}

const LoadedModule* CodeLoader::FindModule(std::string_view name) {
    std::lock_guard lock(S().mutex);
    for (const auto& record : S().modules)
        if (record->name == name && record->module) return record->module.get();
    return nullptr;
}

std::vector<const LoadedModule*> CodeLoader::LoadedModules() {
    std::lock_guard lock(S().mutex);
    std::vector<const LoadedModule*> out;
    for (const auto& record : S().modules)
        if (record->module) out.push_back(record->module.get());
    return out;
}

// ---- metadata images ----

namespace {

constexpr std::string_view kImageMagic = "KAVOMETA";
constexpr uint16_t kImageFormat = 1;
constexpr size_t kImageHeaderSize = 16;  // magic, format, name length, interface version
// A SHA-256 over the header and the name, placed after them.
constexpr size_t kImageChecksumSize = 32;

// Compared byte for byte, with case and the ".dll" ending.
constexpr std::string_view kResidentLibraries[] = {
    "KAVOCore.dll",  "KAVOSystem.dll",    "KAVOSystemCore.dll", "KAVOGlobal.dll",
    "KAVOTasks.dll", "KAVOFramework.dll", "KAVOWebSocket.dll",
};

// Lowest byte first: 0x0102 in two bytes is stored as 02, 01.
void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Does not check the range; the caller must have made sure that offset + bytes lies inside the
// input.
uint64_t GetLe(std::span<const uint8_t> in, size_t offset, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint64_t{in[offset + static_cast<size_t>(i)]} << (8 * i);
    return v;
}

}  // namespace

std::span<const std::string_view> ResidentLibraryNames() {
    return kResidentLibraries;
}

// Writes the layout that LoadMetadataForAOTAssembly reads: "KAVOCore.dll" with its 12 bytes gives
// 16 + 12 + 32 = 60 bytes. The name and version are not compared with what the loader accepts.
std::vector<uint8_t> MakeMetadataImage(std::string_view libraryName, uint32_t interfaceVersion) {
    // The length has to fit the two-byte field in the header.
    if (libraryName.empty() || libraryName.size() > 0xFFFF)
        throw ArgumentError("A metadata image needs a library name of 1 to 65535 bytes");
    std::vector<uint8_t> out(kImageMagic.begin(), kImageMagic.end());
    PutLe(out, kImageFormat, 2);
    PutLe(out, libraryName.size(), 2);
    PutLe(out, interfaceVersion, 4);
    out.insert(out.end(), libraryName.begin(), libraryName.end());
    const ModuleDigest sum = assets::Sha256(out);
    out.insert(out.end(), sum.begin(), sum.end());
    return out;
}

LoadImageErrorCode CodeLoader::LoadMetadataForAOTAssembly(std::span<const uint8_t> image,
                                                          HomologousImageMode mode) {
    using enum LoadImageErrorCode;
    if (mode != HomologousImageMode::SuperSet) return UnsupportedMode;
    if (image.empty()) return EmptyImage;
    // At least 48 bytes from here on, so the fixed header fields below can be read without further
    // checks.
    if (image.size() < kImageHeaderSize + kImageChecksumSize ||
        std::memcmp(image.data(), kImageMagic.data(), kImageMagic.size()) != 0)
        return InvalidImage;
    // Tested before the rest of the layout, so an image of another format is reported as
    // unsupported rather than invalid.
    if (GetLe(image, 8, 2) != kImageFormat) return UnsupportedFormat;
    const size_t nameSize = GetLe(image, 10, 2);
    const auto version = static_cast<uint32_t>(GetLe(image, 12, 4));
    // The size must match exactly, so bytes after the checksum make the image invalid.
    if (nameSize == 0 || image.size() != kImageHeaderSize + nameSize + kImageChecksumSize)
        return InvalidImage;
    const size_t body = kImageHeaderSize + nameSize;
    const ModuleDigest sum = assets::Sha256(image.first(body));
    if (std::memcmp(sum.data(), image.data() + body, sum.size()) != 0) return InvalidImage;

    const std::string name(reinterpret_cast<const char*>(image.data() + kImageHeaderSize), nameSize);
    bool known = false;
    for (std::string_view lib : kResidentLibraries)
        known = known || lib == name;
    if (!known) return UnknownLibrary;
    // Versions from 1 up to the running one are accepted.
    if (version == 0 || version > KAVO_MODULE_INTERFACE_VERSION) return InterfaceMismatch;

    // Locked only now, since the checks above read nothing but the argument and constants.
    std::lock_guard lock(S().mutex);
    for (const std::string& registered : S().metadata)
        if (registered == name) return Duplicate;
    S().metadata.push_back(name);
    return Ok;
}

bool CodeLoader::IsMetadataRegistered(std::string_view libraryName) {
    std::lock_guard lock(S().mutex);
    for (const std::string& registered : S().metadata)
        if (registered == libraryName) return true;
    return false;
}

std::vector<std::string> CodeLoader::RegisteredMetadata() {
    std::lock_guard lock(S().mutex);
    // Copied under the lock, so later registrations do not change the caller's list.
    return S().metadata;
}

namespace {
// The hook forgets the metadata names, so the same images can be registered again. Module records
// stay, because their code remains mapped.
const HostRegistration kCodeLoader({"code loader", {}, nullptr, [] {
    std::lock_guard lock(S().mutex);
    S().metadata.clear();
}});
}  // namespace

}  // namespace kavo::platform
