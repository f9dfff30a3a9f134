// The sample panel's section for the 3D display and the gray icon.
#include "sample/hot_update/sample_sections.h"

namespace kavo::sample {

std::unique_ptr<SampleSection> MakeDisplaySection() { return nullptr; }

}  // namespace kavo::sample
