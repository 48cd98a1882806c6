/*
 * Defines the generator's shared state, which is zero until seeded.
 */
#include "SoundEngine/SeAudiolib/SeRandom.h"

namespace SERANDOM {

uint32_t g_uiRandom = 0;

} // namespace SERANDOM
