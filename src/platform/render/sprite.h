// Pictures loaded by path from the content directory ("Sprites/" + card id).
//
// The content directory is the one set with SetContentDirectory, else $IRONRACE_CONTENT_DIR, else
// "content" under the working directory. A path names a file under it, with or without its extension
// (.png, .jpg, .jpeg, .bmp are tried in turn). A picture that is missing or unreadable, or a path that
// would leave the content directory, gives a placeholder and one warning per path; loading never fails.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The content directory (see the top of this file) and its override; an empty path clears it.
std::filesystem::path ContentDirectory();
void SetContentDirectory(std::filesystem::path dir);

// The file under the content directory for `relative`, trying each extension when it has none.
// Empty when no such file exists or when `relative` is absolute or climbs out with "..".
std::optional<std::filesystem::path> FindContentFile(std::string_view relative,
                                                      const std::vector<std::string>& extensions);
// Whether `relative` stays inside the content directory.
bool IsSafeContentPath(std::string_view relative);

// Loads a picture through the current engine's cache (RenderWorld::LoadSprite). Never null.
std::shared_ptr<const Sprite> LoadSprite(std::string_view path);

// Reads a picture's header. Empty when the file is missing or not a picture it knows.
std::optional<Sprite> ReadSpriteFile(const std::filesystem::path& file);

}  // namespace engine
