/*
 * Drives an emitter object to the point that a derived shape class computes, and keeps one audio
 * event on it. Init copies the emitter from a shared template and enters the loop state; its step
 * posts a message to the object itself, and the handler then moves the emitter and starts the
 * sound if none is held. The activation message either switches the object on through the fade
 * state or stops the sound and switches it off. While mhSound is valid, StartSound does nothing.
 */
#include "Gamelogic/Common/Misc/SimpleVolumetricSound/SimpleVolumetricSound.h"

#include <cmath>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/API/BaseObjectStateEntry.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Misc/InGameListener.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr ADAPIStopHandleType kStopAtOnce = static_cast<ADAPIStopHandleType>(1);
constexpr float kNoFade = 0.0f;
constexpr uint32_t kNoCopyFlags = 0;
constexpr uint32_t kNoPostFlags = 0;

} // namespace

SimpleVolumetricSound::SimpleVolumetricSound(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_LOOP, static_cast<StepFn>(&SimpleVolumetricSound::UpdateLoop), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADE, static_cast<StepFn>(&SimpleVolumetricSound::UpdateFade), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // Once found, the template's handle is shared by all the shapes; while the lookup fails, the
    // next object constructed tries again.
    if (smhNullObj == kNoGameObjHandle)
        smhNullObj = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kEmitterTemplateName);
    // Without an event there is nothing to play, so the object kills itself before it looks for a
    // target.
    if (Arg(kArgEvent) == kNoName) {
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    const uint32_t target = Arg(kArgTarget);
    if (target != kNoName)
        mhTarget = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, target);
}

SimpleVolumetricSound::~SimpleVolumetricSound()
{
    // The sound stops before its emitter is killed, since it was triggered on that object.
    StopSound();
    if (mhEmitter != kNoGameObjHandle)
        GLAPIGameObj::Kill(mhEmitter, nullptr);
}

uint32_t SimpleVolumetricSound::Arg(uint32_t offset, uint32_t fallback) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<uint32_t>(offset, fallback) : fallback;
}

float SimpleVolumetricSound::FloatArg(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<float>(offset, 0.0f) : 0.0f;
}

BUVector3 SimpleVolumetricSound::PositionOf(GameObjHandle object)
{
    BUVector3 right, up, at, position;
    GLAPIGameObj::GetPos(object, nullptr, &right, &up, &at, &position);
    return position;
}

// Without a named target the sound follows the in-game listener, whichever
// object that is at the time.
BUVector3 SimpleVolumetricSound::TargetPosition() const
{
    return PositionOf(Arg(kArgTarget) == kNoName ? InGameListener::GetHandle() : mhTarget);
}

GameObjHandle SimpleVolumetricSound::FindShape(uint32_t type, uint32_t name) const
{
    const GameObjHandle named = name != kNoName
                                    ? GLAPIGameObj::FindGameObjFromCRC(static_cast<GameObjectTypes_e>(type), name)
                                    : kNoGameObjHandle;
    // A name that matches no object of the type falls through to the object itself, so a zone with
    // an unknown hash still uses its own shape.
    if (named != kNoGameObjHandle)
        return named;
    return static_cast<uint32_t>(GLAPIGameObj::GetType(mhSelf, nullptr)) == type ? mhSelf : kNoGameObjHandle;
}

void SimpleVolumetricSound::Init()
{
    // With no template mhEmitter stays empty; UpdateEmitter and StartSound then return early and
    // the object runs silently.
    if (smhNullObj != kNoGameObjHandle)
        mhEmitter = GLAPIGameObj::Copy(smhNullObj, nullptr, nullptr, kNoCopyFlags);
    SetNextState(STATE_LOOP, kExecutingSlot);
}

void SimpleVolumetricSound::UpdateLoop(float)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgUpdateEmitter, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
}

void SimpleVolumetricSound::UpdateFade(float step)
{
    mfFadeTimer += step;
    // StartSound tries in each fade step until it holds a handle. With a fade time of 0.5 and
    // steps of 0.2 the timer reads 0.2, 0.4, 0.6, and the third step returns to the loop state.
    // The emitter is not moved meanwhile, as UpdateLoop is what posts the update message.
    StartSound();
    if (mfFadeTimer >= std::fabs(mfFadeTime))
        SetNextState(STATE_LOOP, kExecutingSlot);
}

void SimpleVolumetricSound::UpdateEmitter()
{
    if (mhEmitter == kNoGameObjHandle)
        return;
    // The emitter is placed before StartSound so that a first trigger already plays from the
    // computed point.
    const BUVector3 position = FindNearestPositionInVolume();
    GLAPIGameObj::SetPos(mhEmitter, nullptr, nullptr, nullptr, &position);
    StartSound();
}

// Once: the trigger refuses a killed emitter and an unknown event.
void SimpleVolumetricSound::StartSound()
{
    if (mhSound != kInvalidAudioHandle || mhEmitter == kNoGameObjHandle)
        return;
    mhSound = AudioUtil::TriggerAudioEventByName(Arg(kArgEvent), mhEmitter, AudioUtil::kWholeObjectKey,
                                                 kNoGameObjHandle, kNoPostFlags);
}

void SimpleVolumetricSound::StopSound()
{
    if (mhSound != kInvalidAudioHandle && gpAPIAudio2 != nullptr)
        gpAPIAudio2->StopHandle(kStopAtOnce, mhSound, kNoFade, AD_CURVE_CONSTANT);
    // Clearing the handle lets StartSound trigger the event anew after a later activation.
    mhSound = kInvalidAudioHandle;
}

uint32_t SimpleVolumetricSound::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgUpdateEmitter:
        UpdateEmitter();
        return 1;
    case kMsgActivate:
        if (data == nullptr)
            return 1;
        mfFadeTime = *static_cast<const float*>(data);
        mfFadeTimer = 0.0f;
        // The sign of the time carries the command: -1 stops and switches off, while 0 or more
        // switches on, with 0 leaving the fade state after one step.
        if (mfFadeTime < 0.0f) {
            StopSound();
            GLAPIGameObj::Activate(mhSelf, nullptr, GLAPIGameObj::kActivateOffUnregister);
        } else {
            GLAPIGameObj::Activate(mhSelf, nullptr, GLAPIGameObj::kActivateOn);
            SetNextState(STATE_FADE, kExecutingSlot);
        }
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
