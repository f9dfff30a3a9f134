// The sample panel's section for red dots and the language switch.
#include "sample/hot_update/sample_sections.h"

namespace kavo::sample {

std::unique_ptr<SampleSection> MakeRedDotSection() { return nullptr; }

}  // namespace kavo::sample
