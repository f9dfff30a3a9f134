// The loader for downloadable code: registers the metadata images of the resident libraries the module
// was built against, and loads a verified module from memory.
//
//   auto code = CodeLoader::LoadMetadataForAOTAssembly(imageBytes, HomologousImageMode::SuperSet);
//   Log::Info(Format("LoadMetadataForAOTAssembly:{0}. mode:{1} ret:{2}", name, mode, code));
//   ModuleLoadResult loaded = CodeLoader::LoadModule(*checked.module);  // see module_verifier.h
//
// A module is written to a sealed anonymous memory file and opened from there, so exactly the checked
// bytes run; before that, its ELF image is read for the interface stamp and the entry point, so a module
// built for another interface, or without an entry, is refused without any of its code running (its
// static initialisers included). Modules are never unloaded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hotupdate/module_abi.h"
#include "platform/hotupdate/module_verifier.h"

namespace kavo::platform {

// How a metadata image is matched with the running build. SuperSet: the running library may offer more
// than the image describes, so any interface version from 1 up to this build's is accepted.
enum class HomologousImageMode { SuperSet };

// The result of registering a metadata image.
enum class LoadImageErrorCode {
    Ok,
    EmptyImage,         // no bytes (the raw file could not be read)
    InvalidImage,       // not a metadata image, truncated, or its checksum does not match
    UnsupportedFormat,  // a metadata image of a newer format
    UnknownLibrary,     // names no resident library of this build
    InterfaceMismatch,  // describes an interface newer than this build's (or version 0)
    Duplicate,          // that library's image is already registered
    UnsupportedMode,    // a mode this loader does not know
};

// The resident libraries a downloadable module is built against, in the launcher's order.
std::span<const std::string_view> ResidentLibraryNames();

// The metadata image of a resident library, as the package builder ships it ("Assets/DllBytes/" + name).
// Layout, little-endian: "KAVOMETA", u16 format (1), u16 name length N, u32 interface version, N bytes of
// UTF-8 name, then the SHA-256 of everything before it. Any name is accepted (tests make foreign ones);
// throws ArgumentError for an empty name or one longer than 65535 bytes.
std::vector<uint8_t> MakeMetadataImage(std::string_view libraryName,
                                       uint32_t interfaceVersion = KAVO_MODULE_INTERFACE_VERSION);

// A module that was loaded (its entry returned KAVO_MODULE_OK). Lives until the process ends.
class LoadedModule {
  public:
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // The name it was loaded under, e.g. "HotUpdate.dll".
    const std::string& Name() const { return m_name; }
    // The type module its types register into: the name without a ".dll" ending, e.g. "HotUpdate".
    const std::string& TypeModuleName() const { return m_typeModule; }
    const ModuleDigest& Sha256() const { return m_sha256; }
    size_t Size() const { return m_size; }
    // An exported symbol of the module, or null.
    void* Symbol(const char* name) const;

  private:
    friend struct CodeLoaderAccess;
    LoadedModule() = default;

    std::string m_name;
    std::string m_typeModule;
    ModuleDigest m_sha256{};
    size_t m_size = 0;
    void* m_handle = nullptr;
};

struct ModuleLoadResult {
    ModuleStatus status = ModuleStatus::Ok;
    // Empty when Ok; otherwise the full reason, as logged.
    std::string message;
    // Set only when Ok.
    const LoadedModule* module = nullptr;

    bool Ok() const { return status == ModuleStatus::Ok; }
};

class CodeLoader {
  public:
    // Registers one metadata image. Never logs: the caller logs the returned code.
    static LoadImageErrorCode LoadMetadataForAOTAssembly(std::span<const uint8_t> image,
                                                         HomologousImageMode mode);
    static bool IsMetadataRegistered(std::string_view libraryName);
    // Library names of the registered images, in registration order.
    // Each host start begins with none (they are inert records); loaded modules stay.
    static std::vector<std::string> RegisteredMetadata();

    // Loads a verified module and runs its entry, with type registrations attributed to the module. A
    // refusal or failure is logged at error level ("Module \"<name>\" refused: <reason>" before the module
    // was mapped, "Module \"<name>\" failed: <reason>" after) and returned.
    // Loading the same name with the same bytes again returns the module already loaded (or the failure of
    // its earlier start) without running anything; other bytes under a name already loaded, or the same
    // bytes under another name, are refused with AlreadyLoaded (a running module cannot be replaced).
    static ModuleLoadResult LoadModule(const VerifiedModule& module);
    // A module loaded under that name whose entry succeeded, or null.
    static const LoadedModule* FindModule(std::string_view name);
    static std::vector<const LoadedModule*> LoadedModules();
};

}  // namespace kavo::platform
