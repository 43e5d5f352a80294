// Battle tuning (title data "GameData") and the outcome record of one battle.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace ironrace {

// Read from the title-data key "GameData"; JSON keys are the field names.
struct GameData {
  int EnergySpeed = 0;        // energy per second gained by each tank
  int MaxEnergy = 0;          // energy cap of each tank
  float StartDifficulty = 0;  // AI difficulty for players below `Level`
  int Level = 0;              // player level from which the AI difficulty is random
  float MinDifficulty = 0;
  float MaxDifficulty = 0;
};

// Created fresh at every battle start (LevelManager) and kept in GameManager::Result.
struct GameResult {
  bool result = false;          // the local player won
  float DamageToOther = 0;      // Plasma buff, Fire buff x 10
  int skills = 0;               // power-ups fired from HUD buttons
  int GatlingDamage = 0;        // machine-gun and charged-shell damage dealt
  int ChargedDammage = 0;       // read by the quests
  int CannonsDestroyed = 0;     // machine-gun enemies
  int HeavyCannonDestroyed = 0; // towers
  int DronesDestroyed = 0;
};

// JSON with the field names as keys. Reading keeps the value of a missing key and throws
// nlohmann::json::exception (a json_fields::FieldError naming the field) on a value of the wrong type or,
// for GameData, outside its range (the table in GameData.cpp; its zero defaults lie outside, so every
// key is needed).
void to_json(nlohmann::json& j, const GameData& d);
void from_json(const nlohmann::json& j, GameData& d);
void to_json(nlohmann::json& j, const GameResult& r);
void from_json(const nlohmann::json& j, GameResult& r);

}  // namespace ironrace
