/*
 * Picks a random clip for a sound source that is looked up on the same object when none was
 * assigned, both in Start and again in Play.
 */
#include "audio/RandomClip.h"

#include "platform/audio/audio_source.h"
#include "platform/core/settings.h"

namespace ironrace {

void RandomClip::Start() {
  if (!source) source = object().GetComponent<engine::AudioSource>();
  if (source && engine::Settings::Shared().GetInt("SFX", 1) == 0) source->mute = true;
}

void RandomClip::Play() {
  if (!source) source = object().GetComponent<engine::AudioSource>();
  if (!source || source->mute || Clips.empty()) return;
  // The empty check above guarantees at least one clip to choose from.
  source->clip = Clips[static_cast<std::size_t>(engine::Rng().Range(0, static_cast<int>(Clips.size())))];
  source->Play();
}

}  // namespace ironrace
