// Downloadable-module variants the code-loader tests sign and load from memory. Each variant registers a
// type of its own at static initialisation, so a test can tell whether any of its code ran.
#include "platform/core/type_registry.h"
#include "platform/hotupdate/module_abi.h"

// KAVO_HOT_VARIANT names the variant, so that every variant's types have names of their own.
namespace kavo::hot_test::KAVO_HOT_VARIANT {

class StaticThing : public RefObject {};
class EntryThing : public RefObject {};

}  // namespace kavo::hot_test::KAVO_HOT_VARIANT

KAVO_TYPE(kavo::hot_test::KAVO_HOT_VARIANT::StaticThing, kavo::RefObject);

// Read by the tests through the loaded module's symbols.
extern "C" {
__attribute__((visibility("default"))) int kavo_hot_test_entry_runs = 0;
__attribute__((visibility("default"))) char kavo_hot_test_host_name[64] = {};
__attribute__((visibility("default"))) unsigned kavo_hot_test_host_interface = 0;
}

#if defined(KAVO_HOT_VARIANT_GOOD) || defined(KAVO_HOT_VARIANT_FAILING)

KAVO_MODULE_ENTRY(host) {
    ++kavo_hot_test_entry_runs;
    kavo_hot_test_host_interface = host.interface_version;
    for (size_t i = 0; host.module_name[i] != '\0' && i + 1 < sizeof(kavo_hot_test_host_name); ++i)
        kavo_hot_test_host_name[i] = host.module_name[i];
#if defined(KAVO_HOT_VARIANT_GOOD)
    kavo::RegisterType<kavo::hot_test::KAVO_HOT_VARIANT::EntryThing, kavo::RefObject>();
    return KAVO_MODULE_OK;
#else
    return KAVO_MODULE_FAILED;
#endif
}

#elif defined(KAVO_HOT_VARIANT_NOENTRY)

KAVO_MODULE_INTERFACE_STAMP(KAVO_MODULE_INTERFACE_VERSION);

#elif defined(KAVO_HOT_VARIANT_NEWER)

// Built for the next interface: its entry is present but must never be called.
KAVO_MODULE_INTERFACE_STAMP(KAVO_MODULE_INTERFACE_VERSION + 1);
extern "C" __attribute__((visibility("default"))) int kavo_module_entry(const KavoModuleHost*) {
    ++kavo_hot_test_entry_runs;
    return KAVO_MODULE_OK;
}

#else
#error "define one KAVO_HOT_VARIANT_*"
#endif
