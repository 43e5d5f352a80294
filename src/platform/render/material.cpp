/*
 * Stores float and colour properties in two separate maps, so one name can hold both. Setters
 * search by string_view and build a std::string only for a new name.
 */
#include "platform/render/material.h"

namespace engine {

void Material::SetFloat(std::string_view name, float value) {
  auto it = floats_.find(name);
  if (it != floats_.end()) it->second = value;
  else floats_.emplace(std::string(name), value);
}

float Material::GetFloat(std::string_view name, float defaultValue) const {
  auto it = floats_.find(name);
  // The default is returned without being stored, so HasFloat stays false after a read.
  return it == floats_.end() ? defaultValue : it->second;
}

bool Material::HasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }

void Material::SetColor(std::string_view name, const Color& value) {
  auto it = colors_.find(name);
  if (it != colors_.end()) it->second = value;
  else colors_.emplace(std::string(name), value);
}

Color Material::GetColor(std::string_view name, const Color& defaultValue) const {
  auto it = colors_.find(name);
  return it == colors_.end() ? defaultValue : it->second;
}

bool Material::HasColor(std::string_view name) const { return colors_.find(name) != colors_.end(); }

}  // namespace engine
