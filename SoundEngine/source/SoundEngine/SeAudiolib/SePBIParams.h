// What a node is asked to play with: the kind of instance, who asked, the
// object, the transition and the play's history.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SePlayHistory.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSePBIAware;
class CSeRegisteredObj;
struct ContParams;

enum SePBIType : uint8_t {
    SePBIType_Plain = 0,
    SePBIType_Continuous = 1,
    SePBIType_DynamicSequence = 2,
};

enum SePlaybackState : uint8_t {
    SePlaybackState_Playing = 0,
    SePlaybackState_Paused = 1,
};

// How a continuous instance moves to the next one.
enum SeTransitionMode : uint8_t {
    SeTransitionMode_Disabled = 0,
    SeTransitionMode_CrossFadeAmp = 1,
    SeTransitionMode_CrossFadePower = 2,
    SeTransitionMode_Delay = 3,
    SeTransitionMode_SampleAccurate = 4,
    SeTransitionMode_TriggerRate = 5,
};

// How a node is asked to play.
struct SePBIParams {
    SePBIType eType;
    CSePBIAware* pInstigator;
    CSeRegisteredObj* pGameObj;
    TransParams* pTransitionParameters;
    UserParams userParams;
    PlayHistory playHistory;
    SePlaybackState ePlaybackState;
    uint32_t uFrameOffset;
    ContParams* pContinuousParams;
    uint32_t sequenceID;
    bool bIsFirst;
};
