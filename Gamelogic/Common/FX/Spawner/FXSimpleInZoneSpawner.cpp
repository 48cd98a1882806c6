/*
 * Counts down to random spawn events and handles each spawn message it posts to itself by starting
 * one effect, chosen by weight and placed at random. InitArgs must have built the emitter and
 * weight tables before ChooseEntry can pick from them. Each started effect goes into a ring of
 * handles, and the effect that held the slot before is told to switch off. When life or the event
 * count runs out the spawner goes inactive, and one without a name CRC is killed.
 */
#include "Gamelogic/Common/FX/Spawner/FXSimpleInZoneSpawner.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

FXSimpleInZoneSpawner::FXSimpleInZoneSpawner(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&FXSimpleInZoneSpawner::UpdateActive),
               static_cast<TransitionFn>(&FXSimpleInZoneSpawner::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    for (GameObjHandle& effect : mahRing)
        effect = kNoGameObjHandle;
}

// Effects still in the ring are told to switch off, as no later spawn would do it for them.
FXSimpleInZoneSpawner::~FXSimpleInZoneSpawner()
{
    for (GameObjHandle effect : mahRing)
        if (!GLAPIGameObj::IsKilled(effect, nullptr) && gpAPILogic != nullptr)
            gpAPILogic->PostMessage(effect, nullptr, kMsgDeActivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    FreeTables();
}

// Clears the pointers and the count as well, so it may run twice, as it does through InitArgs and
// the destructor, and ChooseEntry finds no entries afterwards.
void FXSimpleInZoneSpawner::FreeTables()
{
    AllocUtil::MemFree(mphEmitters, 1);
    AllocUtil::MemFree(mpfWeights, 1);
    mphEmitters = nullptr;
    mpfWeights = nullptr;
    muiCount = 0;
}

bool FXSimpleInZoneSpawner::IsNamed() const
{
    return GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) != kNone;
}

void FXSimpleInZoneSpawner::Init()
{
    muiEvents = 0;
    muiRingIndex = 0;
    mbActiveAtInit = GLAPIGameObj::IsActive(kSelf, nullptr);
    SetNextState(STATE_ACTIVE, 0);
    InitArgs();
}

void FXSimpleInZoneSpawner::InitArgs()
{
    FreeTables();
    mfTotalWeight = 0.0f;
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    mhSpline = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_SPLINE, args->ReadField<uint32_t>(kArgSpline, kNone));
    const auto& entries = GLArgBlockArray<BaseArgs>::At(*args, kArgEmitters);
    const unsigned count = entries.GetCount(*args, kEntryMinSize);
    mphEmitters = count != 0 ? AllocUtil::NewTable<GameObjHandle>(count, MEMALLOCTYPE_OBJECT) : nullptr;
    mpfWeights = count != 0 ? AllocUtil::NewTable<float>(count, MEMALLOCTYPE_OBJECT) : nullptr;
    // Either both tables exist or neither: if one allocation fails the other is freed, and
    // muiCount stays zero so that no entry can be chosen.
    if (mphEmitters == nullptr || mpfWeights == nullptr) {
        FreeTables();
    } else {
        muiCount = count;
        for (unsigned i = 0; i < count; ++i) {
            const BaseArgs& entry = *entries.Get(i);
            mphEmitters[i] =
                GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, entry.ReadField<uint32_t>(kEntryEmitter, kNone));
            // An emitter that was not found keeps its place with weight zero, so indices still
            // match the argument list and ChooseEntry passes over it.
            mpfWeights[i] = mphEmitters[i] != kNoGameObjHandle ? entry.ReadField<float>(kEntryWeight, 0.0f) : 0.0f;
            mfTotalWeight += mpfWeights[i];
            if (mphEmitters[i] != kNoGameObjHandle)
                GLAPIGameObj::Activate(mphEmitters[i], nullptr, 0);
        }
    }
    for (GameObjHandle& effect : mahRing)
        effect = kNoGameObjHandle;
    GLAPIGameObj::AddGroupMask(kSelf, nullptr,
                               args->ReadField<uint32_t>(kArgVariantMask, 0) != 0 ? kMaskEffectVariant : kMaskEffect);
}

void FXSimpleInZoneSpawner::PostSpawn() const
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgSpawn, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

// Each entry draws a new interval and life and posts one spawn at once. That spawn is not counted
// in muiEvents, which keeps its value here.
void FXSimpleInZoneSpawner::EnterActive(uint32_t)
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    mfNextSpawn = MathUtil::smRandGen.Randf(args->ReadField<float>(kArgIntervalMin, 0.0f),
                                            args->ReadField<float>(kArgIntervalMax, 0.0f));
    mfLife =
        MathUtil::smRandGen.Randf(args->ReadField<float>(kArgLifeMin, 0.0f), args->ReadField<float>(kArgLifeMax, 0.0f));
    PostSpawn();
}

// Out of life or of spawn events: a named spawner only deactivates.
void FXSimpleInZoneSpawner::Finish()
{
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
    SetNextState(kFirstSpecialState, 0);
    if (!IsNamed())
        GLAPIGameObj::Kill(kSelf, nullptr);
}

void FXSimpleInZoneSpawner::UpdateActive(float dt)
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    mfLife -= dt;
    // Life is tested before the interval, so the step that ends it starts nothing. With a largest
    // life of zero mfLife still falls but is ignored.
    if (mfLife < 0.0f && args->ReadField<float>(kArgLifeMax, 0.0f) != 0.0f) {
        Finish();
        return;
    }
    mfNextSpawn -= dt;
    if (mfNextSpawn > 0.0f)
        return;
    ++muiEvents;
    const uint32_t most = args->ReadField<uint32_t>(kArgMostEvents, 0);
    // The event past the limit ends the spawner and starts nothing. From a zero count, a limit of
    // 3 with 2 effects per event gives at most 1 spawn message from EnterActive plus 3 * 2, so 7.
    if (most != 0 && muiEvents > most) {
        Finish();
        return;
    }
    mfNextSpawn = MathUtil::smRandGen.Randf(args->ReadField<float>(kArgIntervalMin, 0.0f),
                                            args->ReadField<float>(kArgIntervalMax, 0.0f));
    const uint32_t effects = args->ReadField<uint32_t>(kArgEffectsPerEvent, 0);
    for (uint32_t i = 0; i < effects; ++i)
        PostSpawn();
}

// Needs the arguments, which SpawnEmitter has checked. Without a spline the point stays at the
// spawner's position; the surface flag counts only for spheres and boxes, and any kind beyond the
// first three is treated as a box.
BXVector3 FXSimpleInZoneSpawner::GetNewEmitSpawnPos(const BXVector3& position, const BXVector3& right,
                                                    const BXVector3& up, const BXVector3& at) const
{
    const BaseArgs& args = *GetArgs();
    const float radius = args.ReadField<float>(kArgRadius, 0.0f);
    const bool surface = args.ReadField<uint32_t>(kArgSurfaceOnly, 0) != 0;
    switch (args.ReadField<uint32_t>(kArgZoneKind, ZONE_SPLINE)) {
    case ZONE_SPLINE: {
        const float r = MathUtil::smRandGen.Randf(0.0f, 1.0f);
        BUVector3 point = position;
        if (gpAPIBSpline != nullptr && mhSpline != kNoGameObjHandle)
            gpAPIBSpline->GetPos(mhSpline, nullptr, r, &point, nullptr, nullptr);
        return BXVector3(point);
    }
    case ZONE_CIRCLE:
        return MathUtil::RandPositionOnCircleSurface(position, up, radius);
    case ZONE_SPHERE:
        return surface ? MathUtil::RandPositionOnSphereSurface(position, radius)
                       : MathUtil::RandPositionInSphereVolume(position, radius);
    default: {
        const BXVector3 size(args.ReadField<float>(kArgBoxX, 0.0f), args.ReadField<float>(kArgBoxY, 0.0f),
                             args.ReadField<float>(kArgBoxZ, 0.0f));
        return surface ? MathUtil::RandPositionOnBoxSurface(position, right, up, at, size)
                       : MathUtil::RandPositionInBoxVolume(position, right, up, at, size);
    }
    }
}

// Takes weights off the scaled draw until it is used up. Weights 1, 0 and 3 add up to 4: a draw of
// 0.5 starts at 2, goes to 1, stays at 1, then falls to -2, so entry 2 is chosen. Asking for a
// weight above zero keeps a draw of 0 from choosing an entry without weight.
uint32_t FXSimpleInZoneSpawner::ChooseEntry() const
{
    float value = MathUtil::smRandGen.Randf(0.0f, 1.0f) * mfTotalWeight;
    for (uint32_t i = 0; i < muiCount; ++i) {
        value -= mpfWeights[i];
        if (value <= 0.0f && mpfWeights[i] > 0.0f)
            return i;
    }
    return kNone;
}

void FXSimpleInZoneSpawner::SpawnEmitter()
{
    if (GetArgs() == nullptr)
        return;
    BUVector3 r;
    BUVector3 u;
    BUVector3 a;
    BUVector3 p;
    GLAPIGameObj::GetPos(kSelf, nullptr, &r, &u, &a, &p);
    const BXVector3 position(p);
    const BXVector3 spawn = GetNewEmitSpawnPos(position, BXVector3(r), BXVector3(u), BXVector3(a));
    const uint32_t chosen = ChooseEntry();
    BU_ASSERT(muiRingIndex < kRingSize, "ring index beyond the ring");
    GameObjHandle& slot = mahRing[muiRingIndex];
    // The slot's old effect is switched off before its place is reused, so the 17th start replaces
    // the first. If no entry was chosen the slot is left empty and the index stays where it is for
    // the next spawn.
    if (!GLAPIGameObj::IsKilled(slot, nullptr) && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(slot, nullptr, kMsgDeActivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    slot = kNoGameObjHandle;
    if (chosen == kNone)
        return;
    AnimEventFXUtil::FXUtilStartFXParams params;
    params.muiEffect = mphEmitters[chosen];
    params.mUp = BXVector3(u);
    params.mFront = BXVector3(a);
    // An attached effect is placed relative to the spawner, a free one in the world: a spawner at
    // x 10 and a point at 12 give 2 or 12.
    if (GetArgs()->ReadField<uint32_t>(kArgAttach, 0) != 0) {
        params.muiObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
        params.mucFirst = 1;
        params.mOffset = spawn - position;
    } else {
        params.mOffset = spawn;
    }
    slot = AnimEventFXUtil::StartFxEvent(params);
    muiRingIndex = (muiRingIndex + 1) % kRingSize;
}

// muiEvents is not cleared, so an activate or restart message goes on with the events already
// used; Init and a level respawn clear it.
void FXSimpleInZoneSpawner::OnActivate()
{
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    SetNextState(STATE_ACTIVE, 0);
}

void FXSimpleInZoneSpawner::OnDeActivate()
{
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
    SetNextState(kFirstSpecialState, 0);
    if (!IsNamed())
        GLAPIGameObj::Kill(kSelf, nullptr);
}

uint32_t FXSimpleInZoneSpawner::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSpawn:
        SpawnEmitter();
        return 1;
    case kMsgActivate:
    case kMsgRestart:
        OnActivate();
        return 1;
    case kMsgDeActivate:
        OnDeActivate();
        return 1;
    case kMsgLevelRespawn:
        // A respawn kills the running effects at once instead of asking them to switch off, then
        // goes back to the active or inactive state noted in Init. An unnamed spawner that was
        // inactive then is killed by OnDeActivate.
        for (GameObjHandle& effect : mahRing) {
            if (!GLAPIGameObj::IsKilled(effect, nullptr))
                GLAPIGameObj::Kill(effect, nullptr);
            effect = kNoGameObjHandle;
        }
        muiEvents = 0;
        if (mbActiveAtInit)
            OnActivate();
        else
            OnDeActivate();
        return 1;
    case kMsgKillIfUnnamed:
        if (!IsNamed())
            GLAPIGameObj::Kill(kSelf, nullptr);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

BaseObject* GLInstanciateFXSimpleInZoneSpawner(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXSimpleInZoneSpawner>(args, first, second);
}
