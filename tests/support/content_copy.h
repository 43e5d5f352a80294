// A private copy of the shipped content/ in a temporary directory, for tests that break one file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/content.h"
#include "support/engine_fixture.h"

namespace testsupport {

class ContentCopy {
 public:
  ContentCopy() {
    std::filesystem::copy(engine::ContentDirectory(), Dir(), std::filesystem::copy_options::recursive);
  }
  std::filesystem::path Dir() const { return dir_.path() / "content"; }

  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(Dir() / relative, std::ios::trunc) << text;
  }
  nlohmann::json Read(const std::string& relative) const {
    std::ifstream in(Dir() / relative);
    return nlohmann::json::parse(in);
  }
  void WriteJson(const std::string& relative, const nlohmann::json& j) { Write(relative, j.dump()); }

 private:
  TempDir dir_;
};

}  // namespace testsupport
