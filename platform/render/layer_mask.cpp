/*
 * Keeps the layer names in an array indexed by layer number, and builds bit masks by looking names
 * up in it.
 */
#include "platform/render/layer_mask.h"

#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo::platform::render {

LayerTable::LayerTable() {
    m_names[0] = "Default";
    m_names[1] = "TransparentFX";
    m_names[2] = "Ignore Raycast";
    m_names[4] = "Water";
    m_names[5] = "UI";
    m_names[8] = "KAVO3DLayer";
}

void LayerTable::SetName(int layer, std::string name) {
    if (layer < 0 || layer > 31) throw ArgumentError(Format("Layer {0} is outside 0..31", layer));
    m_names[static_cast<size_t>(layer)] = std::move(name);
}

const std::string& LayerTable::Name(int layer) const {
    static const std::string kNone;
    if (layer < 0 || layer > 31) return kNone;
    return m_names[static_cast<size_t>(layer)];
}

int LayerTable::Find(std::string_view name) const {
    // Unnamed layers hold empty strings, so without this test an empty name would match the first
    // of them, layer 3 in a new world.
    if (name.empty()) return -1;
    // SetName allows duplicate names; the lowest layer wins here.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name) return static_cast<int>(i);
    return -1;
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    // Unsigned, so that layer 31 can be shifted into the top bit. "Water" and "UI" give 16 | 32 =
    // 48.
    unsigned mask = 0;
    for (std::string_view name : names)
        if (const int layer = NameToLayer(name); layer >= 0) mask |= 1u << layer;
    return static_cast<int>(mask);
}

}  // namespace kavo::platform::render
