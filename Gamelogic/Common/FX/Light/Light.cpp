/*
 * Drives a light through per-frame steps held in separate slots, so that ranging, halo queries and
 * modules can start and stop independently. The constructor registers the steps and starts ranging
 * on a light that is already active. PostInit then creates the halo and posts a setup message to
 * the light itself; handling that message walks the parameter blocks and attaches the modules they
 * name. Later activate and deactivate messages touch the range slot and are passed on for the
 * modules.
 */
#include "Gamelogic/Common/FX/Light/Light.h"

#include <cstddef>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/LightInfo.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/FX/Light/LightRecords.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The range ray meets the static environment only.
constexpr uint32_t kLightRangeRayEnvironment = 1;

// The argument record of the own object's parameter block i, or null.
const BaseArgs* LightBlockArgs(uint32_t i)
{
    const auto* block = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(kSelf, nullptr, i));
    return block != nullptr ? block->GetData() : nullptr;
}

} // namespace

BaseObject* GLInstanciateLight(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Light>(args, first, second);
}

Light::Light(const BaseArgs* args) : BaseLogic(STATE_COUNT, args, kSlotCount)
{
    // Both steps are registered before any SetNextState names their states. Each state runs in its
    // own slot, so a light can range and query its halo in the same frame.
    SetStateFn(STATE_RANGE, static_cast<StepFn>(&Light::UpdateRange), nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_HALO_QUERY, static_cast<StepFn>(&Light::UpdateVQuery), nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    mucWasActiveOnStart = GLAPIGameObj::IsActive(kSelf, nullptr) ? 1 : 0;
    // An inactive light does not range yet; kMsgActivate starts the same state later.
    if (mucWasActiveOnStart != 0 && TracksRange())
        SetNextState(STATE_RANGE, kSlotRange);
    const uint32_t blocks = GLAPIGameObj::GetParamBlockCount(kSelf, nullptr);
    for (uint32_t i = 0; i < blocks; ++i) {
        const BaseArgs* block = LightBlockArgs(i);
        // A managed block puts the light in the group that LightManager searches when it switches
        // the other lights off. The module itself is attached only when the setup message is
        // handled.
        if (block != nullptr && block->muiTypeId == ManagedLightModule::kBlockType)
            GLAPIGameObj::SetGroupId(kSelf, nullptr, LightRecords::kManagedLightGroup);
    }
}

bool Light::TracksRange() const
{
    const BaseArgs* args = GetArgs();
    // A light without arguments, or with a zero in this field, keeps the range it was given.
    return args != nullptr && args->ReadField<uint32_t>(LightArgs::kTrackRangeAt, 0) != 0;
}

void Light::PostInit()
{
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // Posted ahead of the argument check, so a light without arguments still gets its modules.
    gpAPILogic->PostMessage(self, nullptr, kMsgSetup, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const float offset[3] = {args->ReadField<float>(LightArgs::kHaloOffsetAt, 0.0f),
                             args->ReadField<float>(LightArgs::kHaloOffsetAt + sizeof(float), 0.0f),
                             args->ReadField<float>(LightArgs::kHaloOffsetAt + 2 * sizeof(float), 0.0f)};
    // The default is kNoSource, so a record without this field yields no halo.
    const uint32_t source = args->ReadField<uint32_t>(LightArgs::kHaloSourceAt, LightHalo::kNoSource);
    const bool query = args->ReadField<uint32_t>(LightArgs::kQueryHaloAt, 0) != 0;
    // False does not mean that there is no halo: a copy that needs no queries stays in place and
    // simply has no step to run.
    if (mHalo.Create(source, offset, query))
        SetNextState(STATE_HALO_QUERY, kSlotHalo);
}

uint32_t Light::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    // Both messages repeat the whole setup, so it can run more than once; AttachModule copes with
    // modules that are already attached.
    case kMsgReadArgs:
    case kMsgSetup:
        ReadSetup();
        return 1;
    case kMsgActivate:
        if (TracksRange())
            SetNextState(STATE_RANGE, kSlotRange);
        return kResultPassOn;
    // Passed on as well, so that the modules switch off with the light.
    case kMsgDeActivate:
        // Leaves STATE_RANGE, which stops UpdateRange and leaves the light at its last range. The
        // halo slot is not touched.
        SetNextState(kFirstSpecialState, kSlotRange);
        return kResultPassOn;
    case kMsgAttachModule:
        AttachModule(static_cast<const BaseArgs*>(data));
        return 1;
    case LightHalo::kMsgVisibilityAnswer:
        mHalo.OnVisibility(data);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void Light::ReadSetup()
{
    mucWasActiveOnStart = GLAPIGameObj::IsActive(kSelf, nullptr) ? 1 : 0;
    const uint32_t blocks = GLAPIGameObj::GetParamBlockCount(kSelf, nullptr);
    for (uint32_t i = 0; i < blocks; ++i)
        AttachModule(LightBlockArgs(i));
}

// The emitter-synchronised module is never attached.
void Light::AttachModule(const BaseArgs* record)
{
    if (record == nullptr)
        return;
    if (record->muiTypeId == AnimationLightModule::kBlockType) {
        // There is one module object per type, so a repeated setup, a second block or an attach
        // message reuses it. The old registration is removed first; with two blocks of one type
        // the later one wins.
        if (mAnimation.IsRegisteredWithOwner())
            mAnimation.UnregisterOwner(kSelf);
        mAnimation.Configure(this, record);
        mAnimation.RegisterOwner(this, nullptr, kSelf);
        mAnimation.Reset();
        SetNextModule(&mAnimation, kSlotAnimation);
        return;
    }
    if (record->muiTypeId != ManagedLightModule::kBlockType)
        return;
    if (mManaged.IsRegisteredWithOwner())
        mManaged.UnregisterOwner(kSelf);
    // The new record and the owner are in place before Init runs, and the module enters its slot
    // last, fully set up.
    mManaged.SetArgs(record);
    mManaged.RegisterOwner(this, nullptr, kSelf);
    mManaged.Init();
    SetNextModule(&mManaged, kSlotManaged);
}

// The light reaches to just past the nearest surface in front of it,
// keeping the gap between its attenuation start and end.
void Light::UpdateRange(float)
{
    BUVector3 at;
    BUVector3 position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, &at, &position);
    PSRayIntersectionIn ray;
    ray.start = position;
    ray.rayVector = at * kRangeRayLength;
    ray.environmentMask = kLightRangeRayEnvironment;
    // The light's own object is left out, so a ray that starts inside it cannot stop at once on
    // the light itself.
    ray.ignoredObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    ray.requester = ray.ignoredObject;
    PSRayIntersectionOut hit;
    gpAPIPhysic->RayIntersect(ray, hit);
    // With nothing in reach the light keeps the range of the last hit, or its initial one.
    if (hit.result == PSRayIntersectionOut::kResultNone)
        return;
    LightInfo info;
    // The whole record is read, changed and written back, so that the light's other values
    // survive.
    gpAPILight->LightInfoGet(kSelf, nullptr, info);
    const BUVector3 d = hit.point - position;
    // Taken before the end is overwritten. With a start of 5 and an end of 20 the gap is 15; a
    // surface 30 away moves the end to 32 and the start to 17. The next frame reads 32 and 17 and
    // finds 15 again, so the gap does not drift.
    const float gap = info.secondRange - info.startDistance;
    info.secondRange = d.Length() + kRangeMargin;
    info.startDistance = info.secondRange - gap;
    gpAPILight->LightInfoSet(kSelf, nullptr, info);
}

void Light::UpdateVQuery(float)
{
    mHalo.UpdateQuery();
}
