// The scrolling background: moves along the world's forward axis by time × ScrollSpeed, wrapped into one
// tile's length, from where it started.
#pragma once

#include "platform/document/serialized_fields.h"
#include "platform/engine/vector.h"
#include "platform/scene/component.h"

namespace kavo {

class BhvBackgroundScroller : public platform::Behaviour {
  public:
    float ScrollSpeed = 0;
    float TileSizeZ = 1;

    void Start() override;
    void Update() override;
    static void DescribeFields(platform::FieldList<BhvBackgroundScroller>& f);

  private:
    Vector3 _startPosition;
};

}  // namespace kavo
