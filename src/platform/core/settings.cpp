#include "platform/core/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"

namespace engine {

namespace {
std::unique_ptr<Settings> g_shared;

// Writes `data` to `path` so that a crash at any point leaves either the old or the new file whole.
bool WriteAtomically(const std::filesystem::path& path, const std::string& data, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open " + tmp.string();
    return false;
  }
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      ::close(fd);
      error = "cannot write " + tmp.string();
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    error = "cannot flush " + tmp.string();
    return false;
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    error = "cannot replace " + path.string() + ": " + ec.message();
    return false;
  }
  return true;
}
}  // namespace

Settings::Settings(std::filesystem::path path) : path_(std::move(path)) { Load(); }

std::filesystem::path Settings::DefaultPath() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::filesystem::path(home) / ".local" / "share";
  else
    base = std::filesystem::temp_directory_path();
  return base / "ironrace" / "settings.json";
}

Settings& Settings::Shared() {
  if (!g_shared) g_shared = std::make_unique<Settings>(DefaultPath());
  return *g_shared;
}

void Settings::SetShared(std::filesystem::path path) { g_shared = std::make_unique<Settings>(std::move(path)); }

void Settings::Load() {
  values_.clear();
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;  // no file yet: an empty store
  std::stringstream ss;
  ss << in.rdbuf();
  nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) {
    log::Error("Settings: " + path_.string() + " is corrupt; starting with empty settings");
    return;
  }
  for (auto& [k, v] : j.items()) {
    if (v.is_number_integer())
      values_[k] = static_cast<int>(v.get<int64_t>());
    else if (v.is_number_float())
      values_[k] = v.get<float>();
    else if (v.is_string())
      values_[k] = v.get<std::string>();
    else
      log::Warning("Settings: ignoring key '" + k + "' of an unknown kind in " + path_.string());
  }
}

void Settings::Save() const {
  nlohmann::json j = nlohmann::json::object();
  // Not a structured binding: Clang 14 cannot capture one in a lambda.
  for (const auto& entry : values_) std::visit([&](auto&& x) { j[entry.first] = x; }, entry.second);
  std::string error;
  if (!WriteAtomically(path_, j.dump(2), error)) log::Error("Settings: " + error);
}

int Settings::GetInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  if (auto* f = std::get_if<float>(&it->second)) return static_cast<int>(*f);
  return def;
}

std::string Settings::GetString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return def;
}

float Settings::GetFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  if (auto* i = std::get_if<int>(&it->second)) return static_cast<float>(*i);
  return def;
}

void Settings::SetInt(const std::string& key, int value) {
  values_[key] = value;
  Save();
}
void Settings::SetString(const std::string& key, const std::string& value) {
  values_[key] = value;
  Save();
}
void Settings::SetFloat(const std::string& key, float value) {
  values_[key] = value;
  Save();
}
bool Settings::HasKey(const std::string& key) const { return values_.count(key) > 0; }
void Settings::DeleteKey(const std::string& key) {
  if (values_.erase(key)) Save();
}
void Settings::DeleteAll() {
  values_.clear();
  Save();
}

}  // namespace engine
