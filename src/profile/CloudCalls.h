// The economy's cloud functions and user-data writes as the game calls them: each sends one request and
// reports exactly one answer, logging the outcome with the game's texts. Shared by GameManager and the
// backend client so both speak the same arguments.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "profile/BackendRecords.h"
#include "profile/Cards.h"

namespace engine {
class BackendService;
}

namespace ironrace::cloud {

// "addCurrency" / "deductCurrency" {"CurrencyType", "Amount"}; `result` gets success.
void AddCurrency(engine::BackendService& backend, const std::string& code, int value, std::function<void(bool)> result);
void DeductCurrency(engine::BackendService& backend, const std::string& code, int value,
                    std::function<void(bool)> result);
// "gameStarted" {"PlayerSR", "OpponentSR"}.
void GameStarted(engine::BackendService& backend, int playerSR, int opponentSR, std::function<void(bool)> callback);
// "gameFinished" {"AIGame", "PlayerWon", "PlayerSR", "OpponentSR"}: the callback always comes, with the
// default rewards when the call failed or its value was unreadable.
void GameFinished(engine::BackendService& backend, bool aiGame, bool playerWon, int playerSR, int opponentSR,
                  std::function<void(bool, const PlayerRewards&)> callback);
// User-data update; errors are logged as "GetInfo Error: ".
void SetPlayerData(engine::BackendService& backend, const std::map<std::string, std::string>& data);
// User-data "Loadout" = {"Abilities": [...]}.
void UpdateUserLoadout(engine::BackendService& backend, const Loadout& loadout);

}  // namespace ironrace::cloud
