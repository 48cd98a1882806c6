/*
 * Fades the controlled emissions of an emitter by camera visibility and distance. Start enters the
 * active state, whose entry function derives a common cut-off distance. Each step then either
 * hides the emissions at once, when the emitter is out of view or too far away, or asks the camera
 * interface for a visibility query. The answer comes back through HandleMessage, and both paths
 * end in ChangeEmissionsOpacity. InitWithParamBlock must run before Start, which does nothing
 * without a parameter block.
 */
#include "Gamelogic/Common/FX/FXEmitterModuleVisibilityQuery.h"

#include <algorithm>
#include <cstring>

#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/VisibilityQueryParams.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

FXEmitterModuleVisibilityQuery::FXEmitterModuleVisibilityQuery() : FXEmitterModule(STATE_COUNT)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&FXEmitterModuleVisibilityQuery::UpdateActive),
               static_cast<TransitionFn>(&FXEmitterModuleVisibilityQuery::EnterActive), nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

void FXEmitterModuleVisibilityQuery::InitWithParamBlock(BaseObject* owner, const BaseArgs& args)
{
    mpArgs = &args;
    RegisterEmitterModuleOwner(owner);
}

void FXEmitterModuleVisibilityQuery::Start()
{
    if (mpArgs != nullptr)
        SetNextState(STATE_ACTIVE, 0);
}

void FXEmitterModuleVisibilityQuery::Stop()
{
    SetNextState(kFirstSpecialState, 0);
}

bool FXEmitterModuleVisibilityQuery::IsControlled(uint32_t emission) const
{
    // An emission past the end of the array is not controlled. mpArgs must be set.
    return GLArgArray<uint32_t>::At(*mpArgs, kArgControlled).Get(*mpArgs, emission, 0) != 0;
}

uint32_t FXEmitterModuleVisibilityQuery::ControlledCount() const
{
    if (mpArgs == nullptr || gpAPIEmitter == nullptr)
        return 0;
    const uint32_t flags = GLArgArray<uint32_t>::At(*mpArgs, kArgControlled).GetCount(*mpArgs);
    // More flags than emissions disables control altogether: with 4 emissions, 3 flags give 3 but
    // 5 flags give 0.
    return flags > gpAPIEmitter->GetEmissionCount(kSelf, nullptr) ? 0 : flags;
}

// The cut-off is the farthest far distance of the controlled emissions;
// one emission without a far distance lifts the limit for all.
void FXEmitterModuleVisibilityQuery::EnterActive(uint32_t)
{
    // Zero stands for no distance limit, and it stays so on the early return.
    mfCutOffSq = 0.0f;
    if (mpArgs == nullptr || gpAPIEmitter == nullptr ||
        GLArgArray<uint32_t>::At(*mpArgs, kArgControlled).GetCount(*mpArgs) >
            gpAPIEmitter->GetEmissionCount(kSelf, nullptr))
        return;
    const uint32_t count = ControlledCount();
    EmissionParams params;
    float cutOff = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        if (!IsControlled(i))
            continue;
        gpAPIEmitter->GetEmissionParams(kSelf, nullptr, i, params);
        if (params.farDistance == 0.0f) {
            cutOff = 0.0f;
            break;
        }
        cutOff = std::max(cutOff, params.farDistance);
    }
    // Kept squared to compare with LengthSq without a root: far distances 30 and 50 give 2500.
    mfCutOffSq = cutOff * cutOff;
    mfBaseScale = params.scale;
}

void FXEmitterModuleVisibilityQuery::UpdateActive(float)
{
    const PlayerDataInfo& player = PlayerData::smPlayerInfo;
    const GameObjHandle rig = player.mhCameraHolder;
    const GameObjHandle camera = player.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    // Without a rig or camera the emitter counts as out of view. This also ensures that the rig
    // exists when its position is read for the distance test.
    const bool inView = rig != kNoGameObjHandle && camera != kNoGameObjHandle &&
                        MathUtil::IsInFrustum(rig, camera, BXVector3(position));
    bool hidden = !inView;
    if (mfCutOffSq != 0.0f && !hidden) {
        BUVector3 eye(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(rig, nullptr, nullptr, nullptr, nullptr, &eye);
        hidden = (position - eye).LengthSq() >= mfCutOffSq;
    }
    if (hidden) {
        // The flag lets the zero opacity be written once on hiding, not at every step.
        if ((muiVisibilityFlags & kFlagHidden) == 0) {
            muiVisibilityFlags |= kFlagHidden;
            ChangeEmissionsOpacity(0.0f);
        }
        return;
    }
    // Clearing the flag does not bring the opacity back; the answer to the query does.
    muiVisibilityFlags &= ~kFlagHidden;
    if (gpAPICamera == nullptr)
        return;
    // The query names the camera; the engine answers with message 156.
    VisibilityQueryParams query;
    query.mHandle = camera;
    gpAPICamera->QueryVisibility(query);
}

uint32_t FXEmitterModuleVisibilityQuery::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgVisibilityAnswer)
        return FXEmitterModule::HandleMessage(id, data);
    if (data != nullptr) {
        float fraction;
        // Copied bytewise, because the payload is untyped and the offset need not suit a float's
        // alignment.
        std::memcpy(&fraction, static_cast<const unsigned char*>(data) + kAnswerFraction, sizeof(fraction));
        ChangeEmissionsOpacity(fraction);
    }
    return 1;
}

// Beyond the far fade length an emission fades out towards its own far
// distance; the opacity never leaves [0, visibility].
void FXEmitterModuleVisibilityQuery::ChangeEmissionsOpacity(float visibility)
{
    const uint32_t count = ControlledCount();
    // A zero count also covers a missing parameter block or emitter interface, so both are used
    // below without a check.
    if (count == 0)
        return;
    const GameObjHandle rig = PlayerData::smPlayerInfo.mhCameraHolder;
    BUVector3 position(0.0f, 0.0f, 0.0f);
    BUVector3 eye(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    GLAPIGameObj::GetPos(rig, nullptr, nullptr, nullptr, nullptr, &eye);
    const float distanceSq = (position - eye).LengthSq();
    const bool moveScale = mpArgs->ReadField<uint32_t>(kArgMoveScale, 0) != 0;
    const float scaleAtZero = mpArgs->ReadField<float>(kArgScaleAtZero, 0.0f);
    for (uint32_t i = 0; i < count; ++i) {
        if (!IsControlled(i))
            continue;
        EmissionParams params;
        gpAPIEmitter->GetEmissionParams(kSelf, nullptr, i, params);
        float opacity = visibility;
        const float fadeSq = params.farFade * params.farFade;
        const float span = params.farDistance * params.farDistance - fadeSq;
        // The fade is linear in squared distance: with farFade 10 and farDistance 20, a distance
        // of 15 gives 1 - (225 - 100) / 300, about 0.58 of the visibility. The minimum span
        // prevents a division by zero or by a negative range.
        if (distanceSq > fadeSq && mfCutOffSq != 0.0f && span > kMinFadeSpan)
            opacity = visibility * (1.0f - (distanceSq - fadeSq) / span);
        // Past the far distance the factor turns negative, for example -0.75 at 25, and is cut to
        // 0. The min and max keep the bounds in order, as std::clamp requires, even for a negative
        // visibility.
        opacity = std::clamp(opacity, std::min(0.0f, visibility), std::max(0.0f, visibility));
        gpAPIEmitter->SetEmissionOpacity(kSelf, nullptr, i, opacity);
        if (!moveScale)
            continue;
        // Starts from the stored base scale, not from params.scale, which this loop overwrites;
        // otherwise the shrinking would compound with each call. With scaleAtZero 0.2, base 1 and
        // opacity 0.5 the scale is 0.6.
        params.scale = scaleAtZero + (mfBaseScale - scaleAtZero) * opacity;
        gpAPIEmitter->SetEmissionParams(kSelf, nullptr, i, params);
    }
}
