/*
 * Holds three constant tables indexed by property id, so each table's entry order must follow the
 * ids.
 */
#include "SoundEngine/SeAudiolib/SePropID.h"

const SePropValue g_SePropDefault[SE_NUM_PROPS] = {
    {.fValue = 0.0f},   {.fValue = 0.0f}, {.fValue = 0.0f}, {.fValue = 0.0f}, {.fValue = 50.0f}, {.fValue = -10.0f},
    {.iValue = 1},      {.fValue = 0.0f}, {.fValue = 0.0f}, {.fValue = 1.0f}, {.fValue = 0.0f},  {.fValue = 0.0f},
    {.fValue = 0.0f},   {.iValue = 0},    {.iValue = 0},    {.fValue = 100.0f},
};

// Id 4 is told through slot 8, while ids 5 and 6 hold 32, meaning no slot.
const uint8_t g_SePropRTPCID[SE_NUM_PROPS] = {0,  1,  2,  3,  8,  SE_PROP_NO_RTPC, SE_PROP_NO_RTPC, 29,
                                              30, SE_PROP_NO_RTPC, 20, 21, 11, SE_PROP_NO_RTPC, SE_PROP_NO_RTPC,
                                              SE_PROP_NO_RTPC};

const uint8_t g_SePropDecibel[SE_NUM_PROPS] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
