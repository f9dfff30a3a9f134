// A module loaded at run time by the type-registry tests, the way the downloadable module is: its types
// register into the resident registry while it loads.
#include "platform/core/type_registry.h"

namespace kavo::module_test {

class ModuleThing : public RefObject {
  public:
    int value = 42;
};

enum class EModuleMode { Alpha, Beta };

}  // namespace kavo::module_test

KAVO_TYPE(kavo::module_test::ModuleThing, kavo::RefObject);
KAVO_ENUM(kavo::module_test::EModuleMode, Alpha, Beta);
