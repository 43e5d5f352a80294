// The audio module in one include.
#pragma once

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/sdl_backend.h"
#include "platform/audio/synth.h"
#include "platform/audio/wav_file.h"
