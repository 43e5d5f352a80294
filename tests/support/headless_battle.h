// One whole headless battle in an engine of its own, as `ironrace --headless --battle` plays it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "scenes/BattlePilot.h"
#include "scenes/BattleRunner.h"
#include "support/engine_fixture.h"

namespace testsupport {

struct Played {
  ironrace::BattleOutcome outcome;
  std::string line;
  int chargedShots = 0;
  int powerUpPresses = 0;
  int groundAims = 0;
  int sniperShots = 0;
};

// The seed goes to both the engine and the runner, and settings start from an empty directory, so
// equal options replay the same battle. Locals are destroyed in reverse: the runner, then its
// engine, then the directory.
inline Played PlayBattle(const ironrace::BattleRunOptions& options) {
  engine::log::SetConsole(false);
  TempDir data;
  engine::Settings::SetShared(data.path() / "settings.json");
  engine::EngineConfig config;
  config.seed = options.seed;
  engine::Engine eng(config);
  ironrace::BattleRunner runner(eng, options);
  std::string error;
  // A failed start is recorded but does not return, as ASSERT_TRUE needs a void function.
  EXPECT_TRUE(runner.Start(error)) << error;
  Played p;
  p.outcome = runner.Run();
  p.line = p.outcome.ToJson(options);
  // Without a pilot the counters stay 0.
  if (auto* pilot = runner.pilot()) {
    p.chargedShots = pilot->chargedShots;
    p.powerUpPresses = pilot->powerUpPresses;
    p.groundAims = pilot->groundAims;
    p.sniperShots = pilot->sniperShots;
  }
  return p;
}

}  // namespace testsupport
