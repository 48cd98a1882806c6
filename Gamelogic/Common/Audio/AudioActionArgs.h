// The argument records of the audio actions, as the action system delivers
// them: the common 12-byte header, then the words below. Records come from
// package data and are read field by field through their size; a record
// that ends early reads "none" (-1) for the words it lacks. Every record
// starts with its header, so a record is reached from its BaseArgs.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/GLActionArgs.h"

struct TriggerAudioEventActionArgs {
    BaseArgs mHeader;
    uint32_t muiEvent;    // event name hash, -1 none
    uint32_t muiObject;   // object name hash, -1 the acting object
    uint32_t muiBone;     // bone name hash, -1 none
    uint32_t muiAttached; // 0: play at the object's position instead
};

struct PlayVOActionArgs {
    BaseArgs mHeader;
    uint32_t muiBone;         // bone name hash, -1 none
    uint32_t muiSpeaker;      // speaker name hash, -1 the acting object
    uint32_t muiSecondObject; // -1 none
    float mfChance;           // 0 to 1
    GLArgBlockArray<GLActionArgs> mStartActions;
    GLArgBlockArray<GLActionArgs> mEndActions;
    uint32_t muiEvent; // -1: one of the variations
    GLArgArray<uint32_t> mVariations;
};

struct StopVOsActionArgs {
    BaseArgs mHeader;
    uint32_t muiPriorityClass;
    uint32_t muiPriorityType;
    uint32_t muiSameClassAndType;
    uint32_t muiLowerPriority;
    uint32_t muiOwner; // -1 the acting object
    uint32_t muiAllOwners;
};

struct PlayGruntVOsActionArgs {
    BaseArgs mHeader;
    uint32_t muiObject; // -1 the acting object
    uint32_t muiFirstEvent;
    uint32_t muiSecondEvent;
    float mfFirstChance;  // percent
    float mfSecondChance; // percent
    uint32_t muiBone;     // -1: the hero's voice bone
};

struct SetAudioVariableActionArgs {
    BaseArgs mHeader;
    uint32_t muiId;     // game parameter, -1 nothing
    uint32_t muiObject; // -1 the acting object
    float mfValue;
    float mfRampTime;  // seconds
    uint32_t muiCurve; // Enums::AudioVariableCurveInterpolationType_e
};

struct MusicStateActionArgs {
    BaseArgs mHeader;
    uint32_t muiState;
};
using EnableMusicActionArgs = MusicStateActionArgs;
using DisableMusicActionArgs = MusicStateActionArgs;
