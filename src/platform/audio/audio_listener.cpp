/*
 * Tells the AudioSystem which listener hears the scene as listeners are enabled and disabled.
 */
#include "platform/audio/audio_listener.h"

#include "platform/audio/audio_system.h"

namespace engine {

void AudioListener::OnEnable() { AudioSystem::Of(engine()).SetListener(this); }

void AudioListener::OnDisable() { AudioSystem::Of(engine()).ClearListener(this); }

}  // namespace engine
