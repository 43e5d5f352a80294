/*
 * Turns relative content names into paths and reads text from disk. A lookup first checks the
 * spelling of the name, then joins it to the directory chosen at that moment, so an override
 * applies from the next call on; the override is shared by all threads under a mutex.
 */
#include "platform/core/content.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

namespace {
std::mutex g_dir_mu;
fs::path g_dir_override;
}  // namespace

fs::path ContentDirectory() {
  {
    std::lock_guard lock(g_dir_mu);
    if (!g_dir_override.empty()) return g_dir_override;
  }
  if (const char* env = std::getenv("IRONRACE_CONTENT_DIR"); env && *env) return fs::path(env);
#ifdef IRONRACE_CONTENT_DIR
  if (std::error_code ec; fs::is_directory(IRONRACE_CONTENT_DIR, ec)) return fs::path(IRONRACE_CONTENT_DIR);
#endif
  return fs::path("content");
}

void SetContentDirectory(fs::path dir) {
  std::lock_guard lock(g_dir_mu);
  g_dir_override = std::move(dir);
}

bool IsSafeContentPath(std::string_view relative) {
  if (relative.empty() || relative.find('\0') != std::string_view::npos ||
      relative.find('\\') != std::string_view::npos)
    return false;
  fs::path p{std::string(relative)};
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

std::optional<fs::path> FindContentFile(std::string_view relative, const std::vector<std::string>& extensions) {
  if (!IsSafeContentPath(relative)) return std::nullopt;
  const fs::path base = ContentDirectory() / fs::path(std::string(relative));
  std::error_code ec;
  // A dot in the name does not end the search: "v1.2" counts as having an extension, and if no
  // such file exists "v1.2.png" may still be tried.
  if (base.has_extension() && fs::is_regular_file(base, ec)) return base;
  for (const auto& ext : extensions) {
    fs::path candidate = base;
    // += appends without a separator, so each extension must bring its own dot.
    candidate += ext;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

bool ReadTextFile(const fs::path& file, std::string& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace engine
