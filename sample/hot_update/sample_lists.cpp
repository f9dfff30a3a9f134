// The sample panel's section for the recycling lists.
#include "sample/hot_update/sample_sections.h"

namespace kavo::sample {

std::unique_ptr<SampleSection> MakeListSection() { return nullptr; }

}  // namespace kavo::sample
