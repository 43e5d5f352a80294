// A scene's sound table as content holds it (the battle's in battle/battle.json under "sound", the
// menu's in audio/menu.json): the ring sizes, the rows of codes with their clip names and volumes, the
// random-variant rows, and the music and ambient clips. BuildSoundManager turns one into the scene's
// sound manager, loading every clip through the engine's audio system (recorded or synthesised).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/engine.h"

namespace ironrace {

class SFXManager;

struct SoundTable {
  struct Row {
    std::string code, clip;
    float volume = 1;
  };
  struct Variant {
    std::string code;
    std::vector<std::string> clips;
    float volume = 1;
  };
  int sources2D = 6;
  int sources3D = 8;
  float silentClipSeconds = 0.5f;  // length of a clip that has neither a file nor a patch
  // Positioned sounds are at full level within minDistance3D of the listener, then fall with distance.
  float minDistance3D = 15;
  float maxDistance3D = 200;
  std::vector<Row> effects;
  std::vector<Variant> variants;
  std::string music, ambient;
};

// Fills `table` from a JSON object; throws engine::json_fields::FieldError (path within the object) on a
// refused value, leaving `table` as it was.
void ReadSoundTable(const nlohmann::json& j, SoundTable& table);
// Reads a file that holds one table; nothing and `error` = "<name>: <field> <problem>" when it cannot.
std::optional<SoundTable> LoadSoundTable(const std::filesystem::path& file, const std::string& name, std::string& error);

// The scene's sound manager on a new object `objectName`: a GameSFXManager with positioned sources when
// `battle`, else the menu's SFXManager. Rows, sources, music and ambient are set before it starts, so it
// mutes them by the stored settings at its start.
SFXManager* BuildSoundManager(engine::Engine& e, const SoundTable& table, bool battle,
                              const std::string& objectName = "SFX");

}  // namespace ironrace

namespace ironrace {

// Reads the synthesised sounds of <contentDir>/audio/ and hands them to the engine's audio system, so
// that every clip a table names can be loaded. False, with `error` naming the file and field, when the
// sounds cannot be read; the engine is left as it was.
bool LoadGameSounds(engine::Engine& e, const std::filesystem::path& contentDir, std::string& error);

}  // namespace ironrace
