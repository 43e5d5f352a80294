// Pictures loaded by path from the content directory ("Sprites/" + card id).
//
// A path names a file under the content directory (platform/core/content.h), with or without its extension
// (.svg, .png, .jpg, .jpeg, .bmp are tried in turn), its first folder as given or in lower case
// ("Sprites/Heal" finds content/sprites/Heal.svg). An SVG's size is its width and height in pixels. A picture that is missing or unreadable, or a path that
// would leave the content directory, gives a placeholder and one warning per path; loading never fails.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/content.h"
#include "platform/core/math.h"

namespace engine {

class Engine;

struct Sprite {
  std::string name;             // the path it was asked for, e.g. "Sprites/Napalm"
  std::filesystem::path file;   // the file it came from; empty for a placeholder
  int width = 1;                // pixels
  int height = 1;
  bool isPlaceholder = false;
  Vec2 pivot{0.5f, 0.5f};       // fraction of the size
};

// Loads a picture through the current engine's cache (RenderWorld::LoadSprite). Never null.
std::shared_ptr<const Sprite> LoadSprite(std::string_view path);

// Reads a picture's header. Empty when the file is missing or not a picture it knows.
std::optional<Sprite> ReadSpriteFile(const std::filesystem::path& file);

}  // namespace engine
