#include "platform/core/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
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

// Bounds (exclusive) of the floats that truncate to an int; both are exact in double.
constexpr double kBelowIntMin = static_cast<double>(std::numeric_limits<int>::min()) - 1.0;
constexpr double kAboveIntMax = static_cast<double>(std::numeric_limits<int>::max()) + 1.0;

// A value of the file as the store holds it. Only what a setter can write is taken: an integer within
// int, a finite number within float, or a text. Anything else (9999999999, 1e300, an object, a list,
// true, null) no setter wrote, so it is refused with the reason in `why`.
std::optional<std::variant<int, float, std::string>> ReadStored(const nlohmann::json& v, std::string& why) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
      return static_cast<int>(v.get<std::uint64_t>());
  } else if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) return static_cast<int>(i);
  } else if (v.is_number_float()) {
    const auto d = v.get<double>();
    if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) return static_cast<float>(d);
  } else {
    why = "a value of an unknown kind";
    return std::nullopt;
  }
  why = v.dump() + " is out of range";
  return std::nullopt;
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
  warned_.clear();
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;  // no file yet: an empty store
  std::stringstream ss;
  ss << in.rdbuf();
  nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) {
    // The next Save replaces the file, so keep the broken one where a person can still recover it.
    std::filesystem::path kept = path_;
    kept += ".corrupt";
    std::error_code ec;
    std::filesystem::copy_file(path_, kept, std::filesystem::copy_options::overwrite_existing, ec);
    log::Error("Settings: " + path_.string() + " is corrupt; starting with empty settings" +
               (ec ? " (could not keep a copy: " + ec.message() + ")" : "; the old file is kept as " + kept.string()));
    return;
  }
  for (auto& [k, v] : j.items()) {
    std::string why;
    if (auto value = ReadStored(v, why))
      values_[k] = std::move(*value);
    else
      log::Warning("Settings: ignoring key '" + k + "' in " + path_.string() + ": " + why);
  }
}

void Settings::Save() const {
  nlohmann::json j = nlohmann::json::object();
  // Not a structured binding: Clang 14 cannot capture one in a lambda.
  for (const auto& entry : values_) std::visit([&](auto&& x) { j[entry.first] = x; }, entry.second);
  std::string error;
  if (!WriteAtomically(path_, j.dump(2), error)) log::Error("Settings: " + error);
}

const Settings::Value* Settings::Find(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

void Settings::WarnUnreadable(const std::string& key, const Value& stored, const char* wanted) const {
  if (!warned_.insert(key).second) return;
  const std::string held = std::holds_alternative<std::string>(stored)
                               ? std::string("a text")
                               : std::visit([](auto&& x) { return nlohmann::json(x).dump(); }, stored);
  log::Warning("Settings: key '" + key + "' holds " + held + ", not " + wanted + "; using the default");
}

int Settings::GetInt(const std::string& key, int def) const {
  const Value* v = Find(key);
  if (!v) return def;
  if (auto* i = std::get_if<int>(v)) return *i;
  // Truncates toward zero like a cast, but only where the result is an int (never NaN or beyond).
  if (auto* f = std::get_if<float>(v); f && *f > kBelowIntMin && *f < kAboveIntMax) return static_cast<int>(*f);
  WarnUnreadable(key, *v, "a whole number in the range of int");
  return def;
}

std::string Settings::GetString(const std::string& key, const std::string& def) const {
  const Value* v = Find(key);
  if (!v) return def;
  if (auto* s = std::get_if<std::string>(v)) return *s;
  WarnUnreadable(key, *v, "a text");
  return def;
}

float Settings::GetFloat(const std::string& key, float def) const {
  const Value* v = Find(key);
  if (!v) return def;
  if (auto* f = std::get_if<float>(v)) return *f;
  if (auto* i = std::get_if<int>(v)) return static_cast<float>(*i);
  WarnUnreadable(key, *v, "a number");
  return def;
}

void Settings::SetInt(const std::string& key, int value) {
  values_[key] = value;
  warned_.erase(key);
  Save();
}
void Settings::SetString(const std::string& key, const std::string& value) {
  values_[key] = value;
  warned_.erase(key);
  Save();
}
void Settings::SetFloat(const std::string& key, float value) {
  // JSON has no NaN or infinity: the file would hold null and lose the key at the next start.
  if (!std::isfinite(value)) {
    log::Error("Settings: refusing to store " + std::to_string(value) + " under '" + key + "'; keeping the old value");
    return;
  }
  values_[key] = value;
  warned_.erase(key);
  Save();
}
bool Settings::HasKey(const std::string& key) const { return values_.count(key) > 0; }
void Settings::DeleteKey(const std::string& key) {
  warned_.erase(key);
  if (values_.erase(key)) Save();
}
void Settings::DeleteAll() {
  values_.clear();
  warned_.clear();
  Save();
}

}  // namespace engine
