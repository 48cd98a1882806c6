/*
 * Gives the two static bytes of EmotionMatrixData their storage, both starting at 0.
 */
#include "Gamelogic/Common/Util/EmotionMatrixDataStandIn.h"

uint8_t EmotionMatrixData::sAnimTypeWanted = 0;
uint8_t EmotionMatrixData::sActionCurrent = 0;
