#include "platform/audio/audio_system.h"

#include <algorithm>
#include <vector>

#include "platform/audio/audio_listener.h"
#include "platform/audio/sdl_backend.h"
#include "platform/audio/synth.h"
#include "platform/core/content.h"

namespace engine {

AudioSystem::AudioSystem(Engine& engine) : engine_(engine), backend_(std::make_unique<SilentAudioBackend>()) {
  engine_.AddSystem(this);
  // Room for a busy scene's sounding sources, so that starting one mid-game allocates nothing.
  playing_.reserve(kTrackedRoom);
  advancing_.reserve(kTrackedRoom);
}

AudioSystem::~AudioSystem() {
  // Sources that outlive the service (engine teardown) must not call back into it.
  for (AudioSource* s : playing_) s->system_ = nullptr;
  engine_.RemoveSystem(this);
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
}

SilentAudioBackend& AudioSystem::UseSilent(std::size_t ringCapacity) {
  auto b = std::make_unique<SilentAudioBackend>(ringCapacity);
  SilentAudioBackend& ref = *b;
  SetBackend(std::move(b));
  return ref;
}

SdlAudioBackend& AudioSystem::UseSdl() {
  auto b = std::make_unique<SdlAudioBackend>();
  SdlAudioBackend& ref = *b;
  SetBackend(std::move(b));
  return ref;
}

std::shared_ptr<const AudioClip> AudioSystem::LoadClip(std::string_view name, float silentSeconds) {
  std::string key(name);
  if (auto it = clips_.find(key); it != clips_.end()) return it->second;
  std::shared_ptr<const AudioClip> clip;
  const bool recorded = !key.empty() && IsSafeContentPath("sounds/" + key) && FindContentFile("sounds/" + key, {".wav"});
  if (!recorded && bank_) clip = bank_->Synthesize(key);
  if (!clip) clip = AudioClip::Load(name, silentSeconds);
  clips_.emplace(std::move(key), clip);
  return clip;
}

void AudioSystem::SetListener(AudioListener* l) { listener_ = l; }

void AudioSystem::ClearListener(AudioListener* l) {
  if (listener_.get() == l) listener_ = nullptr;
}

namespace {
bool ById(const AudioSource* a, const AudioSource* b) { return a->id() < b->id(); }
}  // namespace

void AudioSystem::Track(AudioSource* s) {
  auto it = std::lower_bound(playing_.begin(), playing_.end(), s, ById);
  if (it == playing_.end() || *it != s) playing_.insert(it, s);
}

void AudioSystem::Untrack(AudioSource* s) {
  auto it = std::lower_bound(playing_.begin(), playing_.end(), s, ById);
  if (it != playing_.end() && *it == s) playing_.erase(it);
}

bool AudioSystem::Tracked(const AudioSource* s) const {
  // By address only: a source freed meanwhile must not be read.
  return std::find(playing_.begin(), playing_.end(), s) != playing_.end();
}

void AudioSystem::Draw() {
  if (playing_.empty()) return;
  // Advancing may stop sources or start others; walk a copy and skip the ones gone meanwhile.
  advancing_.assign(playing_.begin(), playing_.end());
  const float dt = engine_.time().unscaledDeltaTime;
  for (AudioSource* s : advancing_)
    if (Tracked(s)) s->Advance(dt);
}

}  // namespace engine
