// The sample's panel road: "SampleHome", then "SamplePanel" with its sections.
#include "sample/hot_update/sample_sections.h"

namespace kavo::sample {

void AddPanelBindRecords(std::vector<UIBindVo>& records) { (void)records; }

Task<void> RunPanelRoad() { co_return; }

}  // namespace kavo::sample
