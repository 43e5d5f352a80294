// The content directory (data, not code: title data, catalog, routes, sounds, pictures) and safe lookups
// of files below it.
//
// The directory is the one set with SetContentDirectory, else $IRONRACE_CONTENT_DIR, else the content/
// folder of the source tree the build was made from, else "content" under the working directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

std::filesystem::path ContentDirectory();
// Overrides the directory for this process; an empty path clears the override.
void SetContentDirectory(std::filesystem::path dir);

// Whether `relative` names something inside the content directory: not empty, not absolute, no "..",
// no backslash and no NUL. Names that come from outside data (card ids, sound codes) go through this.
bool IsSafeContentPath(std::string_view relative);

// The file under the content directory for `relative`, trying each extension when it has none; nothing
// for an unsafe or missing path.
std::optional<std::filesystem::path> FindContentFile(std::string_view relative,
                                                     const std::vector<std::string>& extensions = {});

// Reads a whole file; on failure `error` is "<file>: cannot be read".
bool ReadTextFile(const std::filesystem::path& file, std::string& out, std::string& error);

}  // namespace engine
