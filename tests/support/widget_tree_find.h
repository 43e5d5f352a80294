// Reading the HUD's widget tree (hud/WidgetTree.h) in tests: a widget by its path of names.
#pragma once

#include <initializer_list>
#include <string_view>

#include <nlohmann/json.hpp>

namespace testsupport {

// The widget at `path` below `node` (names of children, one per level), or null.
inline const nlohmann::ordered_json* FindWidget(const nlohmann::ordered_json& node,
                                                std::initializer_list<std::string_view> path) {
  const nlohmann::ordered_json* at = &node;
  for (std::string_view name : path) {
    const nlohmann::ordered_json* next = nullptr;
    if (at->contains("children"))
      for (const auto& c : (*at)["children"])
        if (c["name"] == name) next = &c;
    if (!next) return nullptr;
    at = next;
  }
  return at;
}

}  // namespace testsupport
