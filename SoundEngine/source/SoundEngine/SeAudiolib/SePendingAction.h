// An action waiting for its launch frame (or paused while waiting), with
// what it needs to run then: its game object, playing id and custom
// parameter.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/ITransitionable.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

// What a fade of a waiting play-and-continue action drives.
enum SePendingTransTarget : int32_t {
    SePendingTransTarget_Play = 0,
    SePendingTransTarget_Stop = 1,
    SePendingTransTarget_Pause = 2,
    SePendingTransTarget_Resume = 3,
};

class SePendingAction : public ITransitionable {
public:
    // Takes a reference on the game object when there is one.
    explicit SePendingAction(CSeRegisteredObj* gameObj);
    // Releases the game object and the external sources.
    ~SePendingAction() override;
    SePendingAction(const SePendingAction&) = delete;
    SePendingAction& operator=(const SePendingAction&) = delete;

    // The end of a fade of a play-and-continue action.
    void TransUpdateValue(int32_t target, float value, bool done) override;

    // Takes a reference on the custom parameter's external sources.
    void SetCustomParam(const SeCustomParamType& param);

    CSeAction* pAction = nullptr;
    uint32_t LaunchTick = 0;
    uint32_t LaunchFrameOffset = 0;
    uint32_t PausedTick = 0;
    UserParams UserParam = {};
    uint32_t ulPauseCount = 0;
    SePlayingID TargetPlayingID = 0;
    CSeRegisteredObj* pGameObj;
};
