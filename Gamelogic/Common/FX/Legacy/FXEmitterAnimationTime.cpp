/*
 * Plays the material animations listed in the record on a 3D object, and a cue on the running
 * object's own animation tree, as one effect. PostInit either starts it at once or registers a
 * zone whose entry message starts it later. After that HandleMessage drives everything: the end
 * message leads to AnimationEnded, which posts a replay to the object itself, stops it or kills
 * it. StartAnimation counts its calls in muiPlayCount, and the play limit is compared with that
 * count. Reset puts a level object back to its initial state and runs PostInit again.
 */
#include "Gamelogic/Common/FX/Legacy/FXEmitterAnimationTime.h"

#include <cfloat>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kAnimationTimeNoName = 0xFFFFFFFFu;
// The tree of the running object's own animation handler.
constexpr AnimTreeHandle kAnimationTimeOwnTree = 0;

} // namespace

BaseObject* GLInstanciateFXEmitterAnimationTime(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXEmitterAnimationTime>(args, first, second);
}

FXEmitterAnimationTime::FXEmitterAnimationTime(const BaseArgs* args) : BaseLogic(0, args)
{
    if (args == nullptr)
        return;
    const uint32_t animation = args->ReadField<uint32_t>(kArgAnimation, kAnimationTimeNoName);
    if (animation != kAnimationTimeNoName)
        mhAnimation = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, animation);
    const uint32_t object = args->ReadField<uint32_t>(kArgObject, kAnimationTimeNoName);
    if (object != kAnimationTimeNoName)
        mhObject = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, object);
    // The entry count is read once here and bounds the loops in StartAnimation and StopAnimation;
    // without a record it stays 0.
    muiMaterialCount = GLArgBlockArray<BaseArgs>::At(*args, kArgMaterials).GetCount(*args, kEntrySize);
}

FXEmitterAnimationTime::~FXEmitterAnimationTime()
{
    RemoveZone();
}

uint32_t FXEmitterAnimationTime::ReadWord(size_t field, uint32_t fallback) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(field, fallback) : fallback;
}

// Material entry i; the count was taken from this record's array.
const BaseArgs& FXEmitterAnimationTime::Entry(const BaseArgs& args, uint32_t i) const
{
    const auto& entries = GLArgBlockArray<BaseArgs>::At(args, kArgMaterials);
    BU_ASSERT(i < entries.GetCount(args, kEntrySize), "material entry beyond the record's array");
    return *entries.Get(i);
}

bool FXEmitterAnimationTime::IsRunTimeCopy() const
{
    // An object whose name reads as all ones has no level name, which is how a copy made at run
    // time is told from a placed one. AnimationEnded and Reset kill the former and keep the
    // latter.
    return GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kAnimationTimeNoName;
}

void FXEmitterAnimationTime::Init()
{
    BaseLogic::Init();
    gpAPIAnimation->TreeInitializeFromResourceID(
        kSelf, nullptr, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, kAnimTreeName));
    // Sampled before PostInit, which without a zone starts the animation only for an object that
    // was active here.
    mbActiveAtInit = GLAPIGameObj::IsActive(kSelf, nullptr);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

void FXEmitterAnimationTime::PostInit()
{
    const uint32_t zone = ReadWord(kArgZone, kAnimationTimeNoName);
    if (zone == kAnimationTimeNoName) {
        if (mbActiveAtInit)
            StartAnimation();
        return;
    }
    // Reset runs PostInit again, so a zone that is still held must not be registered a second
    // time.
    if (mhZone != kNoGameObjHandle)
        return;
    mhZone = ZoneManager::RegisterZone(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zone),
                                       PlayerData::smPlayerInfo.mhHero, nullptr, false);
    if (mhZone != kNoGameObjHandle)
        ZoneManager::AddZoneListener(mhZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr, kZoneListenInterval);
}

void FXEmitterAnimationTime::StartAnimation()
{
    // Every start counts, the first included. With a limit of 3 the ends arrive at counts 1, 2 and
    // 3: 3 > 1 and 3 > 2 post a replay, 3 > 3 does not, so the animation plays three times.
    ++muiPlayCount;
    const BaseArgs* args = GetArgs();
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    for (uint32_t i = 0; args != nullptr && i < muiMaterialCount; ++i) {
        const BaseArgs& entry = Entry(*args, i);
        // Material and animation are looked up by name on every start, so no index is kept between
        // plays.
        const uint32_t material = gpAPI3dObj->FindMaterialIndexFromCRC(
            mhObject, nullptr, entry.ReadField<uint32_t>(kEntryMaterial, kAnimationTimeNoName));
        const MaterialAnimHandle animation = gpAPI3dObj->FindMaterialAnimHandleFromCRC(
            mhObject, nullptr, material, entry.ReadField<uint32_t>(kEntryAnimation, kAnimationTimeNoName));
        gpAPI3dObj->MaterialAnimPlay(mhObject, nullptr, material, animation, kMaterialAnimMode, self, nullptr);
    }
    // The cue is optional: by now the material animations have been started, and they play without
    // it.
    if (mhAnimation == kNoResourceHandle)
        return;
    AnimCuePlayParams play;
    play.muiFlags = kCueFlags;
    play.muiCue = mhAnimation;
    AnimTreeHelper(kAnimationTimeOwnTree, kSelf).Play(kCueNode, play);
}

void FXEmitterAnimationTime::StopAnimation()
{
    const BaseArgs* args = GetArgs();
    for (uint32_t i = 0; args != nullptr && i < muiMaterialCount; ++i) {
        const uint32_t material = gpAPI3dObj->FindMaterialIndexFromCRC(
            mhObject, nullptr, Entry(*args, i).ReadField<uint32_t>(kEntryMaterial, kAnimationTimeNoName));
        gpAPI3dObj->MaterialAnimStop(mhObject, nullptr, material);
    }
    AnimCueGetParams cue;
    cue.muiTree = kAnimationTimeOwnTree;
    cue.muiNameCRC = kCueNode;
    gpAPIAnimation->AnimCueStop(kSelf, nullptr, cue);
}

void FXEmitterAnimationTime::RemoveZone()
{
    // Clearing the handle at the end makes a second call do nothing, so the destructor, Reset and
    // the zone message can call this without knowing whether a zone is held.
    if (mhZone == kNoGameObjHandle)
        return;
    ZoneManager::RemoveZoneListener(mhZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr);
    ZoneManager::RemoveZone(mhZone);
    mhZone = kNoGameObjHandle;
}

// Looping: again until the play limit (0 endless). Once: a run-time copy
// goes, a level object stops.
void FXEmitterAnimationTime::AnimationEnded()
{
    // A looping object that has reached its limit leaves by this branch too, so it is neither
    // stopped nor killed here.
    if (ReadWord(kArgLoop, 0) != 0) {
        const uint32_t plays = ReadWord(kArgPlays, 0);
        if (plays == 0 || plays > muiPlayCount)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgReplay, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    if (IsRunTimeCopy())
        GLAPIGameObj::Kill(kSelf, nullptr);
    else
        StopAnimation();
}

void FXEmitterAnimationTime::Reset()
{
    if (IsRunTimeCopy()) {
        StopAnimation();
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    RemoveZone();
    // The count goes back to 0 before PostInit, which may call StartAnimation and count up;
    // otherwise the plays of the last run would use up the limit.
    muiPlayCount = 0;
    StopAnimation();
    GLAPIGameObj::Activate(kSelf, nullptr, mbActiveAtInit ? 1 : 0);
    PostInit();
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

void FXEmitterAnimationTime::RestartEmitters(const AnimEvent_MsgData& event)
{
    const BaseArgs* record = event.mpValue != nullptr ? event.mpValue->GetData() : nullptr;
    if (record == nullptr)
        return;
    const auto& names = GLArgArray<uint32_t>::At(*record, kEventEmitters);
    const uint32_t count = names.GetCount(*record);
    const EmitterRepeat_MsgData repeat{1, FLT_MAX, FLT_MAX, 0};
    for (uint32_t i = 0; i < count; ++i) {
        const GameObjHandle emitter = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, names.Get(*record, i));
        // The repeat settings are posted ahead of the activation for each named emitter, so the
        // order of these two calls matters.
        gpAPILogic->PostMessage(emitter, nullptr, kMsgEmitterRepeat, &repeat, sizeof(repeat),
                                ENGINE_STATE_CURRENT_PHASE);
        gpAPILogic->PostMessage(emitter, nullptr, kMsgActivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    }
}

uint32_t FXEmitterAnimationTime::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAnimationEnd:
        AnimationEnded();
        return 1;
    case kMsgReplay:
        StartAnimation();
        return 1;
    case kMsgActivate:
    case kMsgRestart:
        GLAPIGameObj::Activate(kSelf, nullptr, 1);
        StartAnimation();
        return 1;
    case kMsgZoneEntered:
        GLAPIGameObj::Activate(kSelf, nullptr, 1);
        // The zone triggers once: it is given up before the start, and only Reset, through
        // PostInit, registers it again.
        RemoveZone();
        StartAnimation();
        return 1;
    case kMsgLevelRespawn:
    case kMsgDeActivate:
        Reset();
        return 1;
    case kMsgAnimEvent: {
        const auto* event = static_cast<const AnimEvent_MsgData*>(data);
        if (event != nullptr && event->muiId == kEventRestartEmitters)
            RestartEmitters(*event);
        return BaseLogic::HandleMessage(id, data);
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
