/*
 * Turns a sound code or clip name into a WAV file. The name is looked up in the battle table, then
 * in the menu table, and is otherwise taken as a clip name; the bank synthesises the result.
 */
#include "scenes/SoundExport.h"

#include <cstdio>

#include "audio/SoundTable.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/synth.h"
#include "platform/audio/wav_file.h"
#include "platform/core/content.h"
#include "scenes/BattleContent.h"

namespace ironrace {

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "ironrace: %s\n", message.c_str());
  return 1;
}

// The clip name a code stands for in `table`, or empty.
std::string ClipOf(const SoundTable& table, const std::string& code) {
  // Effect rows come first, so they win over a variant row with the same code.
  for (const auto& row : table.effects)
    if (row.code == code) return row.clip;
  // A variant row without clips is passed over and the search goes on.
  for (const auto& row : table.variants)
    if (row.code == code && !row.clips.empty()) return row.clips.front();
  // Music and ambient entries are clip names themselves, so the code is returned unchanged.
  if (table.music == code || table.ambient == code) return code;
  return {};
}

}  // namespace

int WriteSoundFile(const std::string& name, const std::string& file) {
  const auto dir = engine::ContentDirectory();
  std::string error;
  auto bank = engine::LoadSoundBank(dir, error);
  if (!bank) return Fail(error);
  auto battle = LoadBattleContent(dir, error);
  if (!battle) return Fail(error);
  auto menu = LoadSoundTable(dir / "audio" / "menu.json", "audio/menu.json", error);
  if (!menu) return Fail(error);

  std::string clip = ClipOf(battle->sound, name);
  if (clip.empty()) clip = ClipOf(*menu, name);
  if (clip.empty()) clip = name;
  // This is where a name that is neither code nor clip is found out.
  auto sound = bank->Synthesize(clip);
  if (!sound) return Fail("no sound code or clip is called \"" + name + "\"");
  if (!engine::WriteWav(*sound, file, error)) return Fail(error);
  std::printf("%s: %s, %.2f s\n", file.c_str(), clip.c_str(), sound->duration);
  return 0;
}

}  // namespace ironrace
