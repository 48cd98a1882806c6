// The music engine's switch: started once after the sound engine, it makes
// the music renderer and plugs the per-frame music step, the state handler
// that holds state changes back until a musical sync point, and the reader
// of music bank items into the sound engine.
#pragma once

#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"

namespace SE::MusicEngine {

void GetDefaultInitSettings(SeMusicSettings& out_settings);
// SE_Fail when the renderer cannot be made; a second call only plugs the
// hooks in again.
SERESULT Init(SeMusicSettings* in_pSettings);
// Stops all music and waits until it is gone.
void Term();

} // namespace SE::MusicEngine
