#include "platform/audio/audio_backend.h"

#include <algorithm>

namespace engine {

SilentAudioBackend::SilentAudioBackend(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 1)) {
  // Room for any clip name in every slot, so that recording a play never allocates.
  for (PlayEvent& e : ring_) e.clip.reserve(kClipNameRoom);
}

void SilentAudioBackend::Start(VoiceId voice, uint64_t sourceId, std::shared_ptr<const AudioClip> clip,
                               const VoiceParams& params, bool oneShot) {
  PlayEvent& e = ring_[next_];
  // Assigned in place (a conditional would build a temporary string and hand its buffer over).
  if (clip)
    e.clip.assign(clip->name);
  else
    e.clip.clear();
  e.volume = params.volume;
  e.pitch = params.pitch;
  e.position = params.position;
  e.oneShot = oneShot;
  e.loop = params.loop;
  e.muted = params.muted;
  e.attenuation = params.attenuation;
  e.pan = params.pan;
  e.sourceId = sourceId;
  e.voice = voice;
  next_ = (next_ + 1) % ring_.size();
  ++total_;
}

std::vector<PlayEvent> SilentAudioBackend::events() const {
  const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(total_, ring_.size()));
  std::vector<PlayEvent> out;
  out.reserve(n);
  // The oldest remembered event sits n slots behind the next free one.
  for (std::size_t i = 0; i < n; ++i) out.push_back(ring_[(next_ + ring_.size() - n + i) % ring_.size()]);
  return out;
}

const PlayEvent* SilentAudioBackend::last() const {
  if (total_ == 0) return nullptr;
  return &ring_[(next_ + ring_.size() - 1) % ring_.size()];
}

void SilentAudioBackend::Clear() {
  next_ = 0;
  total_ = 0;
}

}  // namespace engine
