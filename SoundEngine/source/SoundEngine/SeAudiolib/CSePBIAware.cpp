/*
 * Supplies the default play instance of an instigator, a pool-allocated CSePBI carrying the game
 * object, user parameters and history of the play.
 */
#include "SoundEngine/SeAudiolib/CSePBIAware.h"

#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSePBI* CSePBIAware::CreatePBI(CSeSoundBase* sound, CSeSource* source, const SePBIParams& params,
                               const PriorityInfoCurrent& priority, CSeLimiter* amLimiter, CSeLimiter* busLimiter)
{
    // 0u stands for the sequence id before the priority, the source offset after.
    return SeNew<CSePBI>(g_DefaultPoolId, sound, source, params.pGameObj, params.userParams, params.playHistory, 0u,
                         priority, 0u, amLimiter, busLimiter);
}
