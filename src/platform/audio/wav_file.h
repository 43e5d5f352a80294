// Writes a clip as a 16-bit PCM stereo WAV file, so synthesised sounds can be listened to outside the
// game (ironrace --write-sound).
#pragma once

#include <filesystem>
#include <string>

#include "platform/audio/audio_clip.h"

namespace engine {

// False, with `error` naming the file, when it cannot be written. A silent clip writes its length of
// silence.
bool WriteWav(const AudioClip& clip, const std::filesystem::path& file, std::string& error);

}  // namespace engine
