// Stored settings: int and string values by key, kept in one JSON file between runs.
//
// The file lives under $XDG_DATA_HOME/ironrace (or ~/.local/share/ironrace). Every change is written at
// once through a temporary file and a rename, so a crash mid-write leaves the old file whole. A corrupt
// file is reported in the log and read as empty. A single bad value (a number beyond int or float, an
// object, a list) is reported and skipped while the other keys load; a getter asked for a kind the key
// does not hold, or for an int a stored float cannot give, warns once and returns the default.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <variant>

namespace engine {

class Settings {
 public:
  // Opens (or starts) the store at `path`.
  explicit Settings(std::filesystem::path path);
  // The default location: <data dir>/ironrace/settings.json.
  static std::filesystem::path DefaultPath();
  // The store every part of the game shares; opened at DefaultPath() on first use.
  static Settings& Shared();
  // Replaces the shared store (tests, or a chosen data directory).
  static void SetShared(std::filesystem::path path);

  int GetInt(const std::string& key, int defaultValue = 0) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
  float GetFloat(const std::string& key, float defaultValue = 0) const;
  void SetInt(const std::string& key, int value);
  void SetString(const std::string& key, const std::string& value);
  void SetFloat(const std::string& key, float value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();
  const std::filesystem::path& path() const { return path_; }

 private:
  using Value = std::variant<int, float, std::string>;
  void Load();
  void Save() const;
  const Value* Find(const std::string& key) const;
  void WarnUnreadable(const std::string& key, const Value& stored, const char* wanted) const;
  std::filesystem::path path_;
  std::map<std::string, Value> values_;
  // Keys already reported by a getter, so a value read every frame warns once, not every frame.
  mutable std::set<std::string> warned_;
};

}  // namespace engine
