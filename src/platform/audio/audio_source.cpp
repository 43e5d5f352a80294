/*
 * Plays one replaceable main voice and any number of overlapping one-shots per source. Play and
 * PlayOneShot go through StartVoice, which tracks the source with the AudioSystem and starts the
 * voice on the back end. Advance then moves each voice's clock, sends fresh parameters and drops
 * voices that have run out. system_ is set while the source is tracked and null after Stop or the
 * last voice's end, and pausing applies to the source as a whole.
 */
#include "platform/audio/audio_source.h"

#include <atomic>
#include <cmath>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_system.h"

namespace engine {

namespace {
// Incremented before use, so the first source gets 1.
std::atomic<uint64_t> g_last_source{0};

float Unit(float v) { return std::isfinite(v) ? math::Clamp01(v) : 0.0f; }
}  // namespace

AudioSource::AudioSource() : id_(++g_last_source) {}

AudioSource::~AudioSource() {
  // Uses the stored system_ rather than looking it up through the engine; null means nothing is
  // playing or tracked.
  if (!system_) return;
  if (main_) system_->backend().Stop(main_->id);
  for (const Voice& v : shots_) system_->backend().Stop(v.id);
  system_->Untrack(this);
}

AudioSystem* AudioSource::System() { return &AudioSystem::Of(engine()); }

VoiceParams AudioSource::Params(const Voice& v) const {
  VoiceParams p;
  p.volume = Unit(volume) * (std::isfinite(v.volumeScale) ? std::max(v.volumeScale, 0.0f) : 0.0f);
  p.pitch = std::isfinite(pitch) ? std::max(pitch, 0.0f) : 0.0f;
  // One-shots never loop, even when the source does, or they would pile up.
  p.loop = loop && !v.oneShot;
  p.muted = mute;
  p.position = object().position();
  p.spatialBlend = Unit(spatialBlend);
  Spatialise(p);
  return p;
}

void AudioSource::Spatialise(VoiceParams& p) const {
  p.attenuation = 1;
  p.pan = 0;
  if (p.spatialBlend <= 0) return;
  const AudioListener* listener = AudioSystem::Of(engine()).listener();
  if (!listener) return;
  const Vec3 toSource = p.position - listener->object().position();
  const float distance = math::Magnitude(toSource);
  const float near = std::isfinite(minDistance) ? std::max(minDistance, 0.01f) : 1.0f;
  const float far = std::isfinite(maxDistance) ? std::max(maxDistance, near) : near;
  // Full gain up to the near distance, then falling as near / distance until far. With 1 and 10, a
  // distance of 4 gives 0.25, and 50 gives 0.1, never silence.
  const float gain = distance <= near ? 1.0f : near / std::min(distance, far);
  // Blends towards the 2D gain of 1: a gain of 0.25 at half blend gives 0.625. The pan below is
  // skipped at nearly zero distance, where the direction would divide by zero.
  p.attenuation = 1 + (gain - 1) * p.spatialBlend;
  // Never wholly to one side: a sound beside the listener still reaches both ears.
  if (distance > 1e-3f) p.pan = 0.7f * p.spatialBlend * math::Dot(toSource / distance, listener->object().right());
}

VoiceParams AudioSource::Heard() const {
  VoiceParams p;
  // Works without a voice, so attenuation() and pan() answer for a source that is not playing.
  p.position = object().position();
  p.spatialBlend = Unit(spatialBlend);
  Spatialise(p);
  return p;
}

float AudioSource::attenuation() const { return Heard().attenuation; }
float AudioSource::pan() const { return Heard().pan; }

void AudioSource::StartVoice(Voice v) {
  AudioSystem* sys = System();
  system_ = sys;
  sys->Track(this);
  v.id = sys->NextVoice();
  // Advance compares this frame number to avoid counting time that passed before the voice
  // started.
  v.startFrame = engine().time().frameCount;
  sys->backend().Start(v.id, id_, v.clip, Params(v), v.oneShot);
  if (v.oneShot) shots_.push_back(std::move(v));
  else main_ = std::move(v);
}

void AudioSource::Play() {
  if (!IsActiveAndEnabled() || !clip) return;
  UnPause();  // a sound asked for now is meant to be heard
  // A new Play replaces the main voice, while running one-shots go on.
  if (main_ && system_) system_->backend().Stop(main_->id);
  main_.reset();
  Voice v;
  v.clip = clip;
  StartVoice(std::move(v));
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
  if (!IsActiveAndEnabled() || !oneShot) return;
  UnPause();
  Voice v;
  v.clip = std::move(oneShot);
  v.volumeScale = volumeScale;
  v.oneShot = true;
  StartVoice(std::move(v));
}

void AudioSource::Pause() {
  // With no voices there is nothing to pause, so the flag is not set for a later sound.
  if (paused_ || !hasVoices()) return;
  paused_ = true;
  if (!system_) return;
  if (main_) system_->backend().SetPaused(main_->id, true);
  for (const Voice& v : shots_) system_->backend().SetPaused(v.id, true);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  if (!system_) return;
  if (main_) system_->backend().SetPaused(main_->id, false);
  for (const Voice& v : shots_) system_->backend().SetPaused(v.id, false);
}

void AudioSource::Stop() {
  if (system_) {
    if (main_) system_->backend().Stop(main_->id);
    for (const Voice& v : shots_) system_->backend().Stop(v.id);
    // Untracking and clearing system_ go together; the next StartVoice sets both up again.
    system_->Untrack(this);
    system_ = nullptr;
  }
  main_.reset();
  shots_.clear();
  paused_ = false;
}

bool AudioSource::isPlaying() const { return hasVoices() && !paused_; }

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Advance(float seconds) {
  if (paused_ || !system_) return;
  AudioBackend& backend = system_->backend();
  const uint64_t frame = engine().time().frameCount;
  // True when the voice has run out.
  auto step = [&](Voice& v) {
    const VoiceParams p = Params(v);
    // A voice started this frame begins counting from the next one.
    if (v.startFrame != frame) v.time += seconds * p.pitch;
    const float length = v.clip->duration;
    if (v.time >= length) {
      // A clip without length ends even when looping, since it would never advance and fmod by
      // zero gives NaN.
      if (!p.loop || length <= 0) {
        backend.Stop(v.id);
        return true;
      }
      // Keeps the overshoot so loops stay in time: 2.5 seconds into a one-second clip becomes 0.5.
      v.time = std::fmod(v.time, length);
    }
    backend.Update(v.id, p);
    return false;
  };
  if (main_ && step(*main_)) main_.reset();
  // erase_if calls step exactly once per shot, so each one advances once and finished ones are
  // removed.
  std::erase_if(shots_, step);
  if (!hasVoices()) {
    system_->Untrack(this);
    system_ = nullptr;
    paused_ = false;
  }
}

}  // namespace engine
