#include "panels/base_component.h"

namespace kavo {

KAVO_TYPE(BaseComponent, UIBase);

}  // namespace kavo
