// ironrace --write-sound NAME FILE: one of the game's sounds as a WAV file, so that a synthesised clip
// can be listened to outside the game.
#pragma once

#include <string>

namespace ironrace {

// NAME is a sound code of the battle's or the menu's table (the battle's first; a variant row writes its
// first clip) or a clip name of the content. Returns the process exit code: 0 written, 1 with a message
// on standard error (unknown name, unreadable content, file not writable).
int WriteSoundFile(const std::string& name, const std::string& file);

}  // namespace ironrace
