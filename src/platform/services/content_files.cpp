/*
 * Loads a backend's content directory into memory as one all-or-nothing result. LoadBackendContent
 * reads the title files, then the catalog, then the economy rules, and collects them in a local
 * object that reaches the result only after every check has passed. The first failure returns at
 * once with `error` set and no content.
 */
#include "platform/services/content_files.h"

#include "platform/core/content.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

namespace {
// Reads and parses one file; on failure returns nullopt and sets `error` naming the file.
std::optional<nlohmann::json> ReadJson(const std::filesystem::path& file, std::string& error) {
  std::string text;
  if (!ReadTextFile(file, text, error)) return std::nullopt;
  try {
    // parse throws on bad input; the catch turns that into an error text, so callers only test for
    // nullopt.
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& ex) {
    error = file.string() + ": not valid JSON (" + ex.what() + ")";
    return std::nullopt;
  }
}

// A missing key gives "" when optional and nullopt when required. A value that is not text gives
// nullopt in both cases, so an optional field of the wrong type still fails.
std::optional<std::string> StringField(const nlohmann::json& item, const char* key, bool required) {
  auto it = item.find(key);
  if (it == item.end()) return required ? std::nullopt : std::optional<std::string>("");
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}
}  // namespace

BackendContentResult LoadBackendContent(const std::filesystem::path& directory) {
  BackendContentResult result;
  BackendContent content;
  content.directory = directory;
  // Passing an error code makes the directory checks return false instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_directory(directory, ec)) {
    result.error = directory.string() + ": content directory not found";
    return result;
  }

  const auto titleDir = directory / "title";
  if (!std::filesystem::is_directory(titleDir, ec)) {
    result.error = titleDir.string() + ": title-data directory not found";
    return result;
  }
  std::vector<std::filesystem::path> titleFiles;
  for (const auto& e : std::filesystem::directory_iterator(titleDir, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") titleFiles.push_back(e.path());
  // Directory order is unspecified; sorting makes the same file be reported first on every run
  // when several are bad.
  std::sort(titleFiles.begin(), titleFiles.end());
  for (const auto& f : titleFiles) {
    auto j = ReadJson(f, result.error);
    if (!j) return result;
    const std::string key = f.stem().string();
    // Stored as re-serialised JSON, not the file's own bytes: {"b": 1, "a": 2} becomes
    // {"a":2,"b":1}.
    content.titleData[key] = j->dump();
    content.titleDataFiles[key] = f.string();
  }

  const auto catalogFile = directory / "catalog.json";
  auto catalog = ReadJson(catalogFile, result.error);
  if (!catalog) return result;
  // The order matters: looking up a key by [] in a value that is not an object throws.
  if (!catalog->is_object() || !catalog->contains("Catalog") || !(*catalog)["Catalog"].is_array()) {
    result.error = catalogFile.string() + ": expected an object with a \"Catalog\" list";
    return result;
  }
  std::size_t index = 0;
  for (const auto& item : (*catalog)["Catalog"]) {
    // Positions count from zero, so "item 0" is the first entry.
    const std::string where = catalogFile.string() + ": item " + std::to_string(index++);
    if (!item.is_object()) {
      result.error = where + " is not an object";
      return result;
    }
    auto id = StringField(item, "ItemId", true);
    auto cls = StringField(item, "ItemClass", true);
    auto name = StringField(item, "DisplayName", false);
    auto desc = StringField(item, "Description", false);
    if (!id || id->empty() || !cls || cls->empty() || !name || !desc) {
      result.error = where + " needs text fields \"ItemId\" and \"ItemClass\" (and text \"DisplayName\", "
                             "\"Description\" when present)";
      return result;
    }
    // An item without custom data gets "{}", so the text always parses as an object.
    CatalogItem c{*id, *cls, *name, *desc, "{}"};
    if (auto cd = item.find("CustomData"); cd != item.end()) {
      if (!cd->is_object()) {
        result.error = where + " (" + *id + "): \"CustomData\" must be an object";
        return result;
      }
      c.CustomData = cd->dump();
    }
    // Ids are compared exactly, so "Fire" and "fire" are two items. The error names the later of
    // two duplicates.
    for (const auto& existing : content.catalog) {
      if (existing.ItemId == c.ItemId) {
        result.error = where + ": duplicate ItemId " + c.ItemId;
        return result;
      }
    }
    content.catalog.push_back(std::move(c));
  }

  const auto economyFile = directory / "economy.json";
  auto economy = ReadJson(economyFile, result.error);
  if (!economy) return result;
  if (!economy->is_object()) {
    result.error = economyFile.string() + ": expected an object";
    return result;
  }
  // Only the outer shape is checked; missing or odd rules inside pass through here.
  content.economy = std::move(*economy);

  result.content = std::move(content);
  return result;
}

}  // namespace engine
