/*
 * Holds the state of one sound for its owner and turns Start, Stop and UpdateVariable into audio
 * calls. SetSFXData comes first, since unset events and parameters make the other calls do
 * nothing. Start keeps the handle that Stop and the next Start look at.
 */
#include "Gamelogic/Common/Audio/VariableSFX.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

constexpr uint32_t kNoPostFlags = 0;
constexpr float kNoFade = 0.0f;
constexpr ADAPIStopHandleType kStop = static_cast<ADAPIStopHandleType>(1);

} // namespace

void VariableSFX::SetSFXData(uint32_t startEvent, uint32_t stopEvent, uint32_t boneNameHash, uint32_t parameterId,
                             GameObjHandle owner)
{
    // The current-logic placeholder is resolved now, so later calls do not depend on whose logic
    // is running.
    if (owner != kNoGameObjHandle)
        mhOwner = owner == GOGameObjMgrBC::kHandleCurrentLogic ? GLAPIGameObj::GetGameObj(owner, nullptr) : owner;
    if (startEvent != kNone)
        muiStartEvent = startEvent;
    if (stopEvent != kNone)
        muiStopEvent = stopEvent;
    if (boneNameHash != kNone && gpAPI3dObj != nullptr)
        muiKey = gpAPI3dObj->FindBoneIndexFromCRC(owner, nullptr, boneNameHash);
    if (parameterId != kNone) {
        muiParameter = parameterId;
        // Scaled values lie between 0 and 100, so -1 matches none of them and the next update is
        // sent.
        mfLastValue = kNoValue;
    }
}

AudioHandle VariableSFX::Trigger(uint32_t event) const
{
    return AudioUtil::TriggerAudioEventByName(event, mhOwner, muiKey, kNoGameObjHandle, kNoPostFlags);
}

void VariableSFX::Start()
{
    if (muiStartEvent == kNone)
        return;
    // A sound that is still active is not started a second time.
    if (mhSound != kInvalidAudioHandle && gpAPIAudio2 != nullptr && gpAPIAudio2->IsHandleActive(mhSound))
        return;
    mhSound = Trigger(muiStartEvent);
}

// With a stop event the start sound is left to that event.
void VariableSFX::Stop()
{
    if (muiStopEvent != kNone)
        Trigger(muiStopEvent);
    else if (mhSound != kInvalidAudioHandle && gpAPIAudio2 != nullptr)
        gpAPIAudio2->StopHandle(kStop, mhSound, kNoFade, AD_CURVE_LINEAR);
    mhSound = kInvalidAudioHandle;
}

void VariableSFX::UpdateVariable(float value)
{
    if (muiParameter == kNone)
        return;
    // For example 0.25 gives 25, while 1.5 and then 2.0 both clamp to 100, so the second is not
    // sent.
    const float scaled = MathUtil::Clamp(value, 0.0f, 1.0f) * kParameterScale;
    if (scaled == mfLastValue)
        return;
    mfLastValue = scaled;
    AudioUtil::SetAudioVariable(muiParameter, scaled, kNoFade, AD_CURVE_CONSTANT, mhOwner, muiKey);
}
