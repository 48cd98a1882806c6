// Sound properties by id, shared by nodes, states, actions and run-time
// overrides, with what each one defaults to, the game-parameter slot its
// changes are told through, and whether its fades run in decibels.
#pragma once

#include <cstdint>

using SePropID = uint8_t;
inline constexpr SePropID SePropID_Volume = 0;
inline constexpr SePropID SePropID_LFE = 1;
inline constexpr SePropID SePropID_Pitch = 2;
inline constexpr SePropID SePropID_LPF = 3;
inline constexpr SePropID SePropID_Priority = 4;
inline constexpr SePropID SePropID_PriorityDistanceOffset = 5;
inline constexpr SePropID SePropID_Loop = 6;
inline constexpr SePropID SePropID_FeedbackVolume = 7;
inline constexpr SePropID SePropID_FeedbackLPF = 8;
inline constexpr SePropID SePropID_MuteRatio = 9;
inline constexpr SePropID SePropID_PAN_LR = 10;
inline constexpr SePropID SePropID_PAN_FR = 11;
inline constexpr SePropID SePropID_CenterPCT = 12;
inline constexpr SePropID SePropID_DelayTime = 13;
inline constexpr SePropID SePropID_TransitionTime = 14;
inline constexpr SePropID SePropID_Probability = 15;
inline constexpr uint32_t SE_NUM_PROPS = 16;

// A property's 4-byte value: an integer for loop count, delay and
// transition time, a float otherwise.
union SePropValue {
    int32_t iValue;
    float fValue;
};

// Game-parameter slot of a property without one.
inline constexpr uint8_t SE_PROP_NO_RTPC = 32;

// The value of a property a node does not set.
extern const SePropValue g_SePropDefault[SE_NUM_PROPS];
// The game-parameter slot a change of the property is told through.
extern const uint8_t g_SePropRTPCID[SE_NUM_PROPS];
// 1 for the properties in decibels: volume, LFE, feedback volume, mute ratio.
extern const uint8_t g_SePropDecibel[SE_NUM_PROPS];
