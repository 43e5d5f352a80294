/*
 * Turns the game's economy and user-data operations into backend requests and maps the answers
 * back to plain callbacks. Cloud functions get a success and an error handler that both end in the
 * caller's callback, so game code learns the outcome without seeing JSON or backend errors. The
 * user-data writes have no callback and just log. Nothing is kept here between calls; what a
 * handler needs later travels in its captures.
 */
#include "profile/CloudCalls.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/services/backend.h"

namespace ironrace::cloud {

namespace {
// Shared body of AddCurrency and DeductCurrency. Both send the amount as given; the function name
// alone decides the direction. The two text pointers are captured as pointers, not copied, so they
// must outlive the request; the callers pass string literals.
void CurrencyCall(engine::BackendService& backend, const char* function, const std::string& code, int value,
                  const char* okText, const char* errorPrefix, std::function<void(bool)> result) {
  backend.ExecuteCloudFunction(
      function, {{"CurrencyType", code}, {"Amount", value}},
      [okText, result](const nlohmann::json&) {
        engine::log::Info(okText);
        if (result) result(true);
      },
      [errorPrefix, result](const engine::BackendError& e) {
        engine::log::Error(std::string(errorPrefix) + e.message);
        if (result) result(false);
      });
}
}  // namespace

void AddCurrency(engine::BackendService& backend, const std::string& code, int value, std::function<void(bool)> result) {
  CurrencyCall(backend, "addCurrency", code, value, "Currency Added Successfully", "AddCurrency Error: ",
               std::move(result));
}

void DeductCurrency(engine::BackendService& backend, const std::string& code, int value,
                    std::function<void(bool)> result) {
  CurrencyCall(backend, "deductCurrency", code, value, "Currency Deducted Successfully", "DeductCurrency Error: ",
               std::move(result));
}

void GameStarted(engine::BackendService& backend, int playerSR, int opponentSR, std::function<void(bool)> callback) {
  backend.ExecuteCloudFunction(
      "gameStarted", {{"PlayerSR", playerSR}, {"OpponentSR", opponentSR}},
      [callback](const nlohmann::json& value) {
        engine::log::Info("Points Deducted " + value.dump());
        if (callback) callback(true);
      },
      [callback](const engine::BackendError& e) {
        engine::log::Error("GameFinished Error: " + e.message);
        if (callback) callback(false);
      });
}

// The playerWon passed to the callback is the caller's own value, not something read from the
// answer. A won match whose request fails therefore still reports true, with default rewards.
void GameFinished(engine::BackendService& backend, bool aiGame, bool playerWon, int playerSR, int opponentSR,
                  std::function<void(bool, const PlayerRewards&)> callback) {
  backend.ExecuteCloudFunction(
      "gameFinished", {{"AIGame", aiGame}, {"PlayerWon", playerWon}, {"PlayerSR", playerSR}, {"OpponentSR", opponentSR}},
      [playerWon, callback](const nlohmann::json& value) {
        engine::log::Info("Game Calculated Successfully " + value.dump());
        PlayerRewards rewards;
        // Caught inside the handler because an exception leaving it would skip the callback below.
        try {
          rewards = value.get<PlayerRewards>();
        } catch (const nlohmann::json::exception& ex) {
          // The result screen must still get its answer.
          engine::log::Error(std::string("GameFinished Error: unreadable rewards: ") + ex.what());
          rewards = PlayerRewards{};
        }
        engine::log::Info(std::to_string(rewards.Experience));
        if (callback) callback(playerWon, rewards);
      },
      [playerWon, callback](const engine::BackendError& e) {
        engine::log::Error("GameFinished Error: " + e.message);
        if (callback) callback(playerWon, PlayerRewards{});
      });
}

void SetPlayerData(engine::BackendService& backend, const std::map<std::string, std::string>& data) {
  // The empty second argument is the success handler: a successful write goes unreported.
  backend.UpdateUserData(data, {}, [](const engine::BackendError& e) { engine::log::Error("GetInfo Error: " + e.message); });
}

// User data holds strings, so the loadout is stored as JSON text inside the value rather than as a
// nested object.
void UpdateUserLoadout(engine::BackendService& backend, const Loadout& loadout) {
  backend.UpdateUserData(
      {{"Loadout", nlohmann::json(loadout).dump()}}, [] { engine::log::Info("Update Loadout Success"); },
      [](const engine::BackendError& e) { engine::log::Error("Update Loadout Error: " + e.message); });
}

}  // namespace ironrace::cloud
