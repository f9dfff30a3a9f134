// Named layers: the world's table of layer names (0..31), and masks made from names. A new world has the
// engine's built-in names and the game's own 3D display layer:
//   0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI", 8 "KAVO3DLayer".
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/runtime/world.h"

namespace kavo::platform::render {

class LayerTable final : public WorldService {
  public:
    LayerTable();
    static LayerTable& Current() { return World::Current().Service<LayerTable>(); }
    // Names a layer (empty: unnamed). Throws ArgumentError outside 0..31.
    void SetName(int layer, std::string name);
    const std::string& Name(int layer) const;  // empty outside 0..31 or unnamed
    int Find(std::string_view name) const;     // -1 when no layer has that name

  private:
    std::array<std::string, 32> m_names;
};

class LayerMask {
  public:
    // The layer of that name in the current world; -1 when there is none.
    static int NameToLayer(std::string_view name) { return LayerTable::Current().Find(name); }
    // The name of a layer; empty when it has none.
    static const std::string& LayerToName(int layer) { return LayerTable::Current().Name(layer); }
    // The mask with the bits of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace kavo::platform::render
