/*
 * Defines the static pool of the cutscene sound bank class.
 */
#include "Engine/Resources/RZAudioBankCutscene.h"

BUPool<RZAudioBankCutscene, 16> RZAudioBankCutscene::sPool;
