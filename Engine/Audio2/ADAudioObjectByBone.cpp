/*
 * Holds the static pool that the class's pool macro declares.
 */
#include "Engine/Audio2/ADAudioObjectByBone.h"

BUPool<ADAudioObjectByBone, 16> ADAudioObjectByBone::sPool;
