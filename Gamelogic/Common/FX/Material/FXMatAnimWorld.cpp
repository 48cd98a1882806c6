/*
 * Switches a set of looping environment material animations and one cue on the own object on and
 * off together. PostInit prepares the animation tree and the cue, notes whether the object began
 * active and registers the optional zone. After that messages drive everything through Start and
 * Stop, which both walk the entries with ForEachEntry. Entering the zone starts the effect and
 * gives the zone up, and a respawn registers it again and restores the initial state.
 */
#include "Gamelogic/Common/FX/Material/FXMatAnimWorld.h"

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

FXMatAnimWorld::FXMatAnimWorld(const BaseArgs* args) : BaseLogic(0, args) {}

FXMatAnimWorld::~FXMatAnimWorld()
{
    RemoveZone();
}

void FXMatAnimWorld::Init()
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kMaskGroups);
}

void FXMatAnimWorld::PostInit()
{
    // The tree has to exist before Start can play the cue on one of its nodes.
    if (gpAPIAnimation != nullptr && gpAPIResource != nullptr)
        gpAPIAnimation->TreeInitializeFromResourceID(
            kSelf, nullptr, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, kTreeName));
    if (GetArgs() != nullptr && gpAPIResource != nullptr)
        mhCue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                                   GetArgs()->ReadField<uint32_t>(kArgCue, kNone));
    // Remembered because Start and Stop change the active state, and a respawn must return to the
    // one the object began with. An object that begins active is not started here; that is left to
    // the messages.
    mbActiveAtStart = GLAPIGameObj::IsActive(kSelf, nullptr);
    if (!mbActiveAtStart)
        Stop();
    RegisterZone();
}

void FXMatAnimWorld::RegisterZone()
{
    const uint32_t zone = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgZone, kNone) : kNone;
    // A held handle means the zone is still registered, so a respawn without an earlier zone entry
    // does not register it twice.
    if (zone == kNone || mhZone != kNoGameObjHandle)
        return;
    mhZone = ZoneManager::RegisterZone(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zone),
                                       PlayerData::smPlayerInfo.mhHero, nullptr, false);
    if (mhZone != kNoGameObjHandle)
        ZoneManager::AddZoneListener(mhZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr, kZoneListenInterval);
}

void FXMatAnimWorld::RemoveZone()
{
    if (mhZone == kNoGameObjHandle)
        return;
    // The listener is taken off while the zone handle is still valid. Clearing the handle
    // afterwards makes a second call harmless and lets RegisterZone work again.
    ZoneManager::RemoveZoneListener(mhZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr);
    ZoneManager::RemoveZone(mhZone);
    mhZone = kNoGameObjHandle;
}

template <class Fn>
void FXMatAnimWorld::ForEachEntry(Fn fn) const
{
    const BaseArgs* args = GetArgs();
    // The callbacks use gpAPIEnvironment without a check of their own and rely on this one.
    if (args == nullptr || gpAPIEnvironment == nullptr)
        return;
    const auto& entries = GLArgBlockArray<BaseArgs>::At(*args, kArgEntries);
    const unsigned count = entries.GetCount(*args, kEntryMinSize);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs& entry = *entries.Get(i);
        const EnvironmentHandle environment =
            gpAPIEnvironment->FindEnvironmentFromCRC(entry.ReadField<uint32_t>(kEntryEnvironment, kNone));
        // An entry whose environment or material is not found is skipped, and the remaining ones
        // are still visited.
        if (environment == GLAPIEnvironment::kNoEnvironment)
            continue;
        const uint32_t material =
            gpAPIEnvironment->FindMaterialIndexFromCRC(environment, entry.ReadField<uint32_t>(kEntryMaterial, kNone));
        if (material == GLAPIEnvironment::kNoIndex)
            continue;
        fn(environment, material, entry.ReadField<uint32_t>(kEntryAnimation, kNone));
    }
}

void FXMatAnimWorld::Start()
{
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    ForEachEntry([self](EnvironmentHandle environment, uint32_t material, uint32_t animation) {
        const MaterialAnimHandle anim =
            gpAPIEnvironment->FindMaterialAnimHandleFromCRC(environment, material, animation);
        // Start looks the animation up itself because Stop, the other user of ForEachEntry, needs
        // only the material.
        if (anim != kNoMaterialAnimHandle)
            gpAPIEnvironment->MaterialAnimPlay(environment, material, anim, kModeLoop, self, nullptr);
    });
    // A missing cue affects only the own object; the material animations are already playing by
    // now.
    if (mhCue == kNoResourceHandle || gpAPIAnimation == nullptr)
        return;
    AnimCuePlayParams params;
    params.muiFlags = AnimCueParams::kLoop;
    params.muiCue = mhCue;
    AnimTreeHelper(0, kSelf).Play(kCueNode, params);
}

void FXMatAnimWorld::Stop()
{
    ForEachEntry([](EnvironmentHandle environment, uint32_t material, uint32_t) {
        gpAPIEnvironment->MaterialAnimStop(environment, material);
    });
    if (gpAPIAnimation == nullptr)
        return;
    AnimCueGetParams cue;
    // The cue is stopped by its node, so this must be the node that Start plays on.
    cue.muiNameCRC = kCueNode;
    gpAPIAnimation->AnimCueStop(kSelf, nullptr, cue);
}

uint32_t FXMatAnimWorld::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
    case kMsgRestart:
        Start();
        return 1;
    case ZoneManager::kMsgZoneEntered:
        // Giving the zone up after starting makes it a single trigger until RegisterZone runs
        // again.
        Start();
        RemoveZone();
        return 1;
    case kMsgDeActivate:
        // The zone goes first, so that entering it later cannot restart an effect that was
        // switched off.
        RemoveZone();
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
        Stop();
        return 1;
    case kMsgLevelRespawn:
    case kMsgReRegister:
        // Entering the zone or a deactivation may have removed it, so it is registered anew before
        // the initial state is restored.
        RegisterZone();
        if (mbActiveAtStart) {
            Start();
        } else {
            GLAPIGameObj::Activate(kSelf, nullptr, 0);
            Stop();
        }
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

BaseObject* GLInstanciateFXMatAnimWorld(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXMatAnimWorld>(args, first, second);
}
