// The game program plays through its own sound engine: the engine's audio
// layer gets the sound engine's entry points as the program starts, before
// the audio manager starts it. Only the game program links this file (test
// programs install what their tests need).
#include "Engine/Audio2/ADSoundEngine.h"
#include "SoundEngine/SeAudiolib/SeEngineEntryPoints.h"

namespace {

struct InstallAtStart {
    InstallAtStart() { ADSoundEngine::Install(&SE::EngineEntryPoints()); }
};

const InstallAtStart sInstall;

} // namespace
