#include <array>

#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace engine::layers {

namespace {
// Layer names are a project setting: one table for the process.
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[kDefault] = "Default";
    return n;
  }();
  return names;
}
}  // namespace

int NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  const auto& names = Names();
  for (int i = 0; i < 32; ++i)
    if (names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  return Names()[static_cast<std::size_t>(layer)];
}

void SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= 32) {
    log::Error("SetLayerName: layer " + std::to_string(layer) + " is outside 0..31");
    return;
  }
  auto& names = Names();
  // One name names one layer: a name moved to another layer leaves its old one.
  if (!name.empty())
    for (auto& n : names)
      if (n == name) n.clear();
  names[static_cast<std::size_t>(layer)] = std::move(name);
}

uint32_t Mask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (std::string_view n : names) {
    const int layer = NameToLayer(n);
    if (layer < 0) {
      log::Warning("Physics layer mask: unknown layer name \"" + std::string(n) + "\"");
      continue;
    }
    mask |= Bit(layer);
  }
  return mask;
}

}  // namespace engine::layers
