/*
 * Turns a JSON sound table into a working sound manager. ReadSoundTable checks the fields against
 * the descriptions below, LoadSoundTable wraps it for a file and turns exceptions into an error
 * text, and BuildSoundManager creates the objects, sources and clips from the result.
 * LoadGameSounds supplies the bank of synthesised sounds, so it has to run before a manager is
 * built whose clips come from that bank.
 */
#include "audio/SoundTable.h"

#include <tuple>

#include <nlohmann/json.hpp>

#include "audio/GameSFXManager.h"
#include "audio/SFXManager.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/synth.h"
#include "platform/core/content.h"
#include "platform/core/json_fields.h"

namespace ironrace {

namespace {

using engine::json_fields::Field;

// Field names here are the JSON keys, and In gives the accepted range of a number. A new member of
// the table needs an entry here to be read.
constexpr auto kRowFields = std::tuple{
    Field{"code", &SoundTable::Row::code}.Required(),
    Field{"clip", &SoundTable::Row::clip}.Required(),
    Field{"volume", &SoundTable::Row::volume}.In(0, 1),
};
constexpr auto kVariantFields = std::tuple{
    Field{"code", &SoundTable::Variant::code}.Required(),
    Field{"clips", &SoundTable::Variant::clips}.Required(),
    Field{"volume", &SoundTable::Variant::volume}.In(0, 1),
};
constexpr auto kTableFields = std::tuple{
    Field{"sources2D", &SoundTable::sources2D}.In(1, 64),
    Field{"sources3D", &SoundTable::sources3D}.In(1, 64),
    Field{"silentClipSeconds", &SoundTable::silentClipSeconds}.In(0, 60),
    Field{"minDistance3D", &SoundTable::minDistance3D}.In(0.1, 10000),
    Field{"maxDistance3D", &SoundTable::maxDistance3D}.In(0.1, 100000),
    Field{"effects", &SoundTable::effects, engine::json_fields::ListOf{kRowFields}},
    Field{"variants", &SoundTable::variants, engine::json_fields::ListOf{kVariantFields}},
    Field{"music", &SoundTable::music},
    Field{"ambient", &SoundTable::ambient},
};

}  // namespace

void ReadSoundTable(const nlohmann::json& j, SoundTable& table) {
  // Works on a copy, so an exception from the read or from the check below leaves the caller's
  // table untouched.
  SoundTable next = table;
  engine::json_fields::Read(j, next, kTableFields);
  // A rule between two fields, which the single ranges cannot express: 50 and 20 each pass their
  // range, but a minimum of 50 with a maximum of 20 is refused here.
  if (next.maxDistance3D < next.minDistance3D)
    throw engine::json_fields::FieldError("maxDistance3D", "must be at least minDistance3D (found " +
                                                               std::to_string(next.maxDistance3D) + ")");
  table = std::move(next);
}

std::optional<SoundTable> LoadSoundTable(const std::filesystem::path& file, const std::string& name, std::string& error) {
  std::string text;
  if (!engine::ReadTextFile(file, text, error)) return std::nullopt;
  SoundTable table;
  try {
    // parse_error is caught ahead of std::exception, its base, so that broken JSON gets its own
    // message and refused fields get the general one.
    ReadSoundTable(nlohmann::json::parse(text), table);
  } catch (const nlohmann::json::parse_error& ex) {
    error = name + ": not valid JSON (" + ex.what() + ")";
    return std::nullopt;
  } catch (const std::exception& ex) {
    error = name + ": " + ex.what();
    return std::nullopt;
  }
  return table;
}

SFXManager* BuildSoundManager(engine::Engine& e, const SoundTable& table, bool battle, const std::string& objectName) {
  auto& audio = engine::AudioSystem::Of(e);
  const float silent = table.silentClipSeconds;
  auto* root = e.CreateObject(objectName);
  // Puts each source on an object of its own below the manager's root.
  auto source = [&](const std::string& name) { return e.CreateObject(name, root)->AddComponent<engine::AudioSource>(); };
  GameSFXManager* game = battle ? root->AddComponent<GameSFXManager>() : nullptr;
  // In battle, game and sfx point to the same component; game is used for what only the battle's
  // manager has.
  SFXManager* sfx = game ? game : root->AddComponent<SFXManager>();
  for (auto& row : table.effects) sfx->SoundEffects.push_back({row.code, audio.LoadClip(row.clip, silent), row.volume});
  for (int i = 0; i < table.sources2D; ++i) sfx->Sources.push_back(source("Source2D_" + std::to_string(i)));
  if (game) {
    for (auto& row : table.variants) {
      MultiSoundEffect m{row.code, {}, row.volume};
      for (auto& clip : row.clips) m.Clips.push_back(audio.LoadClip(clip, silent));
      game->MultiSoundEffects.push_back(std::move(m));
    }
    for (int i = 0; i < table.sources3D; ++i) {
      auto* s = source("Source3D_" + std::to_string(i));
      // Set on the positioned sources alone; the 2D ring keeps the default blend.
      s->spatialBlend = 1;
      s->minDistance = table.minDistance3D;
      s->maxDistance = table.maxDistance3D;
      game->Sources3D.push_back(s);
    }
  }
  sfx->Music = source("Music");
  sfx->Music->loop = true;
  if (!table.music.empty()) {
    // The second argument is the fallback length in seconds, here 60 in place of the table's value
    // for short effects.
    sfx->Music->clip = audio.LoadClip(table.music, 60);
    sfx->Tracks.push_back(sfx->Music->clip);
  }
  sfx->Ambient = source("Ambient");
  sfx->Ambient->loop = true;
  if (!table.ambient.empty()) {
    // The background bed sounds for as long as the scene lives (muted with the effects).
    sfx->Ambient->clip = audio.LoadClip(table.ambient, 30);
    sfx->Ambient->Play();
  }
  return sfx;
}

}  // namespace ironrace

namespace ironrace {

bool LoadGameSounds(engine::Engine& e, const std::filesystem::path& contentDir, std::string& error) {
  // The bank is read completely before SetBank, so a failure returns with the audio system
  // unchanged.
  auto bank = engine::LoadSoundBank(contentDir, error);
  if (!bank) return false;
  engine::AudioSystem::Of(e).SetBank(std::make_shared<const engine::SoundBank>(std::move(*bank)));
  return true;
}

}  // namespace ironrace
