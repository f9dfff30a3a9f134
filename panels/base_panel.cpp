#include "panels/base_panel.h"

namespace kavo {

KAVO_TYPE(BasePanel, UIBase);

}  // namespace kavo
