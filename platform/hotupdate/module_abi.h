// The contract between the resident code and a downloadable module: what the host passes to the module's
// entry point and what the module must carry so that the loader accepts it.
//
// A module is an ELF shared object linked against libkavo.so. It carries an interface stamp (an ELF note
// the loader reads from the bytes before anything of the module runs) and exports one C entry point:
//
//   // in the module:
//   KAVO_MODULE_ENTRY(host) {
//       kavo::RegisterType<GameEntry, kavo::platform::Component>();
//       return KAVO_MODULE_OK;
//   }
//
// The loader refuses a module whose stamp differs from KAVO_MODULE_INTERFACE_VERSION or that exports no
// entry, without mapping it. The entry itself refuses a host of another interface version. Types the
// module registers, at static initialisation or in the entry, are attributed to the module's type module.
#pragma once

#include <stdint.h>

// Raised whenever the host structure or the resident API that modules rely on changes incompatibly.
#define KAVO_MODULE_INTERFACE_VERSION 1u

// The resident code's release, passed to the module for its own checks and logs.
#define KAVO_MODULE_HOST_VERSION "0.1.0"

// What the module's entry returns.
#define KAVO_MODULE_OK 0
#define KAVO_MODULE_VERSION_MISMATCH 1
#define KAVO_MODULE_FAILED 2

extern "C" {

// Passed by the host to the entry; valid only during the call (copy what must be kept).
struct KavoModuleHost {
    // sizeof(KavoModuleHost) as the host was built; a later host may append fields.
    uint32_t struct_size;
    uint32_t interface_version;
    // The host's release, e.g. "0.1.0".
    const char* host_version;
    // The name the module is loaded under, e.g. "HotUpdate.dll".
    const char* module_name;
};

// int kavo_module_entry(const KavoModuleHost* host)
typedef int (*KavoModuleEntry)(const KavoModuleHost* host);

// The ELF note of the interface stamp: owner "KAVO", type KAVO_MODULE_NOTE_TYPE, a 4-byte version.
struct KavoModuleNote {
    uint32_t name_size;
    uint32_t desc_size;
    uint32_t type;
    char name[8];
    uint32_t interface_version;
};

}  // extern "C"

#define KAVO_MODULE_ENTRY_SYMBOL "kavo_module_entry"
#define KAVO_MODULE_NOTE_OWNER "KAVO"
#define KAVO_MODULE_NOTE_TYPE 1u

// Places the interface stamp in the module. KAVO_MODULE_ENTRY does it; use it alone only for a module that
// defines its entry by hand.
#define KAVO_MODULE_INTERFACE_STAMP(version)                                    \
    __attribute__((section(".note.kavo.module"), used,                          \
                   aligned(4))) static const KavoModuleNote kavoModuleNote_ = { \
        5, 4, KAVO_MODULE_NOTE_TYPE, KAVO_MODULE_NOTE_OWNER, (version)}

// Defines the stamp and the entry point; the body that follows receives `const KavoModuleHost& host` and
// returns KAVO_MODULE_OK or KAVO_MODULE_FAILED. It runs only for a host of the same interface version.
#define KAVO_MODULE_ENTRY(host)                                                                        \
    KAVO_MODULE_INTERFACE_STAMP(KAVO_MODULE_INTERFACE_VERSION);                                        \
    static int kavoModuleEntryBody_(const KavoModuleHost& host);                                       \
    extern "C" __attribute__((visibility("default"))) int kavo_module_entry(const KavoModuleHost* h) { \
        if (h == nullptr || h->struct_size < sizeof(KavoModuleHost) ||                                 \
            h->interface_version != KAVO_MODULE_INTERFACE_VERSION)                                     \
            return KAVO_MODULE_VERSION_MISMATCH;                                                       \
        return kavoModuleEntryBody_(*h);                                                               \
    }                                                                                                  \
    static int kavoModuleEntryBody_(const KavoModuleHost& host)
