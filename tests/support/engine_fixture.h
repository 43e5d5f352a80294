// A headless engine for tests: build a scene, step frames by hand, script input, read the log.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace testsupport {

// A fresh data directory per test, so stored settings never leak between tests or into the user's.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ironrace-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    engine::log::SetConsole(false);
    engine::Settings::SetShared(data_.path() / "settings.json");
    engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
    engine_->SetInputSource(std::make_unique<engine::ScriptedInput>());
  }
  ~EngineTest() override { engine_.reset(); }

  engine::Engine& engine() { return *engine_; }
  engine::ScriptedInput& input() { return *engine_->input().scripted(); }
  // Steps `n` frames of the fixed frame time (1/60 s).
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine_->Frame();
  }
  // Steps frames until `seconds` of game time have passed at time scale 1.
  void StepSeconds(float seconds) { engine_->RunFor(seconds); }

  TempDir data_;
  engine::LogCapture log_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testsupport
