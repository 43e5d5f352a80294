// The data a backend serves, read from a content directory:
//   <dir>/title/<Key>.json   one title-data entry per file; the key is the file name without ".json"
//   <dir>/catalog.json       {"Catalog": [{"ItemId", "ItemClass", "DisplayName", "Description",
//                             "CustomData": object}]}; custom data is served as its JSON text
//   <dir>/economy.json       the server's rules for new accounts, battles and chests
// Every file must be valid JSON of that shape; the first one that is not is named in the error.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/services/backend.h"

namespace engine {

struct BackendContent {
  std::map<std::string, std::string> titleData;       // key -> JSON text
  std::map<std::string, std::string> titleDataFiles;  // key -> file it came from
  std::vector<CatalogItem> catalog;
  nlohmann::json economy = nlohmann::json::object();
  std::filesystem::path directory;
};

struct BackendContentResult {
  std::optional<BackendContent> content;
  std::string error;  // "<file>: <what is wrong>" when content is empty
  explicit operator bool() const { return content.has_value(); }
};

BackendContentResult LoadBackendContent(const std::filesystem::path& directory);


}  // namespace engine
