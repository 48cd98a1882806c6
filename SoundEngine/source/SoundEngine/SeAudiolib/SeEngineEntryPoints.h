// The sound engine's entry points as the engine's audio layer calls them:
// the program installs them (ADSoundEngine::Install) before the audio
// manager starts the sound engine.
#pragma once

#include "Engine/Audio2/ADSoundEngine.h"

namespace SE {

const ADSoundEngine::EntryPoints& EngineEntryPoints();

} // namespace SE
