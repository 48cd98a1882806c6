// Test programs hear the engine's audio layer through the recording double
// of the sound engine: it is installed as the program starts, as the game
// program installs the real one. Linked into each test program directly (an
// object of its own), so that nothing needs to name it.
#include "Engine/Audio2/ADSoundEngine.h"
#include "support/audio/SoundEngineRecorder.h"

namespace {

struct InstallAtStart {
    InstallAtStart() { ADSoundEngine::Install(&SoundEngineRecorder::EntryPoints()); }
};

const InstallAtStart sInstall;

} // namespace
