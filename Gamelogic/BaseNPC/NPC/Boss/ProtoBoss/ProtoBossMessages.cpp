// The prototype boss's messages and actions.
#include <cmath>
#include <cstring>

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSDamper_Update_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLArgMultiValue.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Byte offsets of an action's parameters, counted from the start of its argument block and four
// bytes apart.
constexpr size_t kActionParam0 = 12;
constexpr size_t kActionParam1 = 16;
constexpr size_t kActionParam2 = 20;
constexpr float kfRobotFinalStep = 1.0f / 60.0f;
// The boss is put back at this height when it falls out of the world.
constexpr float kfFallOutHeight = 50.0f;
constexpr float kfPodRecoilImpulse = 10000.0f;
constexpr unsigned int kImpulseMode = 2;
constexpr float kfMissileRecoilSpeed = 40.0f;
// Hero bounce: the normal is flattened to 45 degrees and the hero leaves at
// least this fast along it.
constexpr float kfMinBounceSpeed = -5.0f;
constexpr float kfPi = 3.14159265f;
constexpr float kfDegToRad = kfPi / 180.0f;
constexpr float kfHalfTurnDegrees = 180.0f;
// Any one of these bits in the hero's state flags is enough to stop the bounce.
constexpr uint32_t kHeroBounceBlockFlags = 0x64;
constexpr uint32_t kRewardType = 30;
constexpr unsigned int kActivateOff = 0;
constexpr float kfLegFollowBlend = -10.0f;
constexpr float kfLegProceduralBlend = 10.0f;
constexpr uint32_t kNoBone = 0xFFFFFFFFu;

// The cosine is worked out on the first call and kept, since std::cos cannot be relied on in a
// constexpr here.
const float& Cos45()
{
    static const float value = std::cos(45.0f * kfDegToRad);
    return value;
}

} // namespace

// The id alone decides what data is cast to, so a sender must pass the payload type that belongs
// to the id. Two of the requests write their answer back through data. Ids without a case go to
// BaseBoss.
uint32_t ProtoBoss::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAnimEnd:
        HandleAnimEnd(*static_cast<const AnimCueEnd_MsgData*>(data));
        return 1;
    case kMsgMaterialAnimEnd: {
        const auto& end = *static_cast<const ANMaterialAnimEnd_MsgData*>(data);
        // An owner that is not a weakspot is turned into kNoIndex. The follow-up is posted back to
        // the boss rather than played here, and HandleFollowUpMaterialAnim checks the index again
        // when it arrives.
        uint32_t index = FindWeakspot(end.mhOwner);
        if (index >= muiWeakspotCount)
            index = kNoIndex;
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgFollowUpMatAnim, &index, sizeof(index), ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    case kMsgPhysicPreUpdate:
        mRobot.PSRedirector_PreUpdate();
        return 1;
    case kMsgPhysicPostUpdate:
        mRobot.PSRedirector_PostUpdate();
        return 1;
    case kMsgPhysicFinalUpdate:
        // The robot gets a fixed step of a sixtieth of a second here, whatever the length of the
        // current frame.
        mRobot.PSRedirector_FinalUpdate(kfRobotFinalStep);
        return 1;
    case kMsgPhysicContact:
        HandleHeroBounce(*static_cast<const PSRedirector_Update_MsgData*>(data));
        return 1;
    case kMsgFellOutOfWorld: {
        BUVector3 axes[3];
        BUVector3 position;
        gpAPIGameObj->GetPos(kSelf, nullptr, &axes[0], &axes[1], &axes[2], &position);
        // Only the height changes: x, z and the facing are written back as they were read, and the
        // velocity is not touched.
        position.y = kfFallOutHeight;
        gpAPIGameObj->SetPos(kSelf, nullptr, &axes[1], &axes[2], &position);
        return 1;
    }
    case kMsgDamper:
        mRobot.HandleDamper(*static_cast<PSDamper_Update_MsgData*>(data));
        return 1;
    case kMsgIgnored131:
    case kMsgLevelRespawn:
        return 1;
    case GOGameObj::kMsgRedirected: {
        const auto& redirected = *static_cast<const GOGameObj::RedirectedMessage*>(data);
        // A redirected message is unwrapped and given straight to BaseBoss, not to the switch
        // above, so the boss's own cases do not see it. Animation events that arrive this way are
        // dropped.
        if (redirected.id == kMsgAnimEvent)
            return 1;
        BaseBoss::HandleMessage(redirected.id, redirected.payload);
        return 1;
    }
    case kMsgPodLaunched:
        HandlePodLaunched(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgDestroyWeakspot:
        DestroyWeakspot(*static_cast<const uint32_t*>(data), true);
        return 1;
    case kMsgStartFight:
        StartFight();
        return 1;
    case kMsgActivate:
        Activate();
        return 1;
    case kMsgDeathTransition:
        Deactivate();
        return 1;
    case kMsgFollowUpMatAnim:
        HandleFollowUpMaterialAnim(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgUpdateAfterAnim:
        UpdateAfterAnimBeforePhysic();
        return 1;
    case kMsgGetNearestActiveTurbinePos: {
        BXVector3 position;
        // The answer goes into the caller's memory, so data must point to room for a BUVector3.
        GetNearestActiveTurbinePos(position);
        *static_cast<BUVector3*>(data) = position;
        return 1;
    }
    case kMsgPostRespawn:
        // After a respawn the boss starts by itself only if its arguments ask for it; otherwise it
        // waits for the activate message or action.
        if (GetArgs()->ReadField<uint32_t>(Args::kSelfActivate, 0) != 0)
            Activate();
        return 1;
    case kMsgGetPhotoSubject:
        *static_cast<uint32_t*>(data) = kPhotoSubject;
        return 1;
    case kMsgMissileReturned:
        HandleMissileReturned(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgReturnToFrontScreen:
        GameManager::ReturnToFrontScreen(true);
        return 1;
    default:
        return BaseBoss::HandleMessage(id, data);
    }
}

// Looks at the action's type and returns 1 or 2. The pass-on action gives 2 without doing
// anything, and the helpers give 2 when the named object is not one the boss deals with itself.
// Types without a case go to BaseBoss.
uint32_t ProtoBoss::HandleAction(const ActionContext* context)
{
    // The reads below go through both pointers, and SelectEntry relies on this check as well.
    if (context == nullptr || context->mpAction == nullptr)
        return BaseBoss::HandleAction(context);
    const BaseArgs& action = *context->mpAction;
    const uint32_t param0 = action.ReadField<uint32_t>(kActionParam0, kNoName);
    switch (action.muiTypeId) {
    case kActTurbineHit:
        // The turbine is identified by who sent the action, not by a parameter.
        DestroyTurbine(FindTurbine(context->mhSender));
        return 1;
    case kActActivate:
        Activate();
        return 1;
    case kActPostSelf1:
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgSelf1, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    case kActDestroy:
        return ActDestroy(param0);
    case kActHeroOnBack:
        return ActHeroOnBack(param0);
    case kActRobotSettings: {
        const uint32_t index = SelectEntry(Args::kRobotSettings, BaseArgs::kHeaderSize, context);
        const BaseArgs& args = *GetArgs();
        const BaseArgs* entry = GLArgBlockArray<BaseArgs>::At(args, Args::kRobotSettings).Get(args, index);
        // Without an entry the robot keeps the settings it already has.
        if (entry != nullptr)
            mRobot.UpdateRobotSettings(*entry);
        return 1;
    }
    case kActHeadLimits: {
        const uint32_t index = SelectEntry(Args::kHeadLimits, HeadLimitArgs::kSize, context);
        const BaseArgs& args = *GetArgs();
        const BaseArgs* entry =
            GLArgBlockArray<BaseArgs>::At(args, Args::kHeadLimits).Get(args, index, HeadLimitArgs::kSize);
        if (entry == nullptr)
            return 1;
        const float limit = entry->ReadField<float>(HeadLimitArgs::kYawLimit, 0.0f);
        // A limit of exactly 180 becomes kfPi itself, because UpdateHeadTracking compares the
        // limit with kfPi to choose between half the angle and the whole one, and a rounded
        // product could land just below it. A limit of 90 becomes about 1.57.
        mfYawLimit = limit == kfHalfTurnDegrees ? kfPi : limit * kfDegToRad;
        mfYawSpeedLimit = entry->ReadField<float>(HeadLimitArgs::kYawSpeedLimit, 0.0f) * kfDegToRad;
        mfYawAccelerationLimit = entry->ReadField<float>(HeadLimitArgs::kYawAccelerationLimit, 0.0f) * kfDegToRad;
        return 1;
    }
    case kActArmTurbines:
        ActivateTurbines();
        return 1;
    case kActGivePod:
        ActGivePod(context->mhSender);
        return 1;
    case kActStopStruggle: {
        // The flag goes up before the cue is stopped, so that an end reported for the struggle cue
        // finds it set and HandleAnimEnd does not start the animation again.
        mKnowledge.SetFlags(ProtoBossKnowledgeBank::kFlagStruggleStopped);
        AnimCueGetParams cue;
        cue.muiTree = AnimTreeHelper(AnimTreeHelper::kOwnTree, kSelf).GetTree();
        cue.muiNameCRC = kCueStruggle;
        gpAPIAnimation->AnimCueStop(kSelf, nullptr, cue);
        return 1;
    }
    case kActAttach:
        ActAttach(param0, action.ReadField<uint32_t>(kActionParam1, kNoName),
                  action.ReadField<uint32_t>(kActionParam2, kNoName));
        return 1;
    case kActSkipToPhase:
        HandleSkipToPhase(param0);
        return 1;
    case kActPhaseSettings: {
        const uint32_t index = SelectEntry(Args::kPhaseSettings, PhaseSettingsArgs::kSize, context);
        const BaseArgs& args = *GetArgs();
        // This keeps a pointer into the arguments, not a copy. An empty array leaves it null, so
        // whoever reads the phase settings has to allow for that.
        mpPhaseSettings =
            GLArgBlockArray<BaseArgs>::At(args, Args::kPhaseSettings).Get(args, index, PhaseSettingsArgs::kSize);
        return 1;
    }
    case kActLegFollow:
        ActLegFollow(param0, action.ReadField<uint32_t>(kActionParam1, kNoName));
        return 1;
    case kActPostSelf2:
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgSelf2, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    case kActIntroEnd: {
        const uint32_t cutsceneName = GetArgs()->ReadField<uint32_t>(Args::kIntroCutscene, kNoName);
        const GameObjHandle cutscene =
            cutsceneName == kNoName ? kNoGameObjHandle : gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, cutsceneName);
        // Only the cutscene named in the arguments may start the fight's first phase. The null
        // test comes first because a missing cutscene would otherwise match an action without a
        // sender.
        if (cutscene != kNoGameObjHandle && cutscene == context->mhSender) {
            RequestPhase(STATE_PHASE1);
            RequestAction(STATE_IDLE);
        }
        return 1;
    }
    case kActPassOn:
        return 2;
    case kActHeroOffBack:
        // Both flags go together: with the hero off the back the struggle no longer repeats and
        // head tracking may resume, and the next ride starts without an old stop request.
        mKnowledge.ClearFlags(ProtoBossKnowledgeBank::kFlagStruggleStopped | ProtoBossKnowledgeBank::kFlagHeroOnBack);
        return 2;
    default:
        return BaseBoss::HandleAction(context);
    }
}

// Entry i of a difficulty-chosen array: 0 when i is out of range (an empty
// array gives no entry at all when read).
uint32_t ProtoBoss::SelectEntry(size_t field, uint32_t minSize, const ActionContext* context) const
{
    const BaseArgs& action = *context->mpAction;
    // The value is read in place from the action's bytes, so an action too short to hold one must
    // be turned away first; it gets entry 0.
    if (!action.Covers(kActionParam0, sizeof(GLArgMultiValue<int, 1>)))
        return 0;
    const auto& values =
        *reinterpret_cast<const GLArgMultiValue<int, 1>*>(reinterpret_cast<const uint8_t*>(&action) + kActionParam0);
    const int index = DDT::GetVar(values, action, 0);
    const BaseArgs& args = *GetArgs();
    const uint32_t count = GLArgBlockArray<BaseArgs>::At(args, field).GetCount(args, minSize);
    // With three entries, index 2 stays 2, while 3 and -1 both become 0. The sign is tested before
    // the cast, which would turn -1 into a huge number.
    return index >= 0 && static_cast<uint32_t>(index) < count ? static_cast<uint32_t>(index) : 0;
}

// Several animations can run under one cue name, so most cases also ask which animation ended
// before they change a flag. Cues without a case count as body animations and raise the flag for
// their end.
void ProtoBoss::HandleAnimEnd(const AnimCueEnd_MsgData& end)
{
    const uint32_t cue = end.muiCueName;
    const BaseArgs& args = *GetArgs();
    const auto endedIs = [&](size_t field) {
        const uint32_t name = args.ReadField<uint32_t>(field, kNoName);
        // An animation that is not named in the arguments never counts as ended.
        if (name == kNoName)
            return false;
        const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
        return end.Ended(resource);
    };
    const auto setIf = [&](uint16_t flag, bool on) {
        // The bit operations widen to int, hence the casts back to 16 bits. A false condition
        // clears the flag rather than leaving it as it was.
        muiFlags = on ? static_cast<uint16_t>(muiFlags | flag) : static_cast<uint16_t>(muiFlags & ~flag);
    };
    switch (cue) {
    case kCueStruggle:
        // The struggle loops by starting itself again at each end, for as long as the hero is on
        // the back and no stop has been requested.
        if (endedIs(Args::kStruggleAnim) && mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagHeroOnBack) &&
            !mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagStruggleStopped))
            PlayBodyAnim(Args::kStruggleAnim, kCueStruggle, AnimCueParams::kNotifyEnd | AnimCueParams::kHold, 0, 0.0f,
                         2.0f);
        return;
    case kCueAim: {
        const bool aim = endedIs(Args::kAimAnim);
        setIf(kFlagAimPoseReached, aim);
        // Reaching the aim pose during the mega laser also exposes both eye groups. The end of
        // another animation under this cue clears the pose flag but leaves the eye flags alone.
        if (aim && GetCurrentState(LAYER_ACTION) == STATE_LAUNCH_MEGA_LASER)
            muiFlags = static_cast<uint16_t>(muiFlags | kFlagEyeGroup1Exposed | kFlagEyeGroup2Exposed);
        return;
    }
    case kCueWarning1:
        setIf(kFlagEyeGroup1Exposed, endedIs(Args::kWarning1Anim));
        return;
    case kCueWarning2:
        setIf(kFlagEyeGroup2Exposed, endedIs(Args::kWarning2Anim));
        return;
    // Without this case the end of a transition would fall to the default and be taken for the end
    // of a body animation.
    case kCueTransition:
        return;
    default:
        mKnowledge.SetFlags(ProtoBossKnowledgeBank::kFlagBodyAnimEnded);
        return;
    }
}

// Throws the hero off when a contact involves both him and the boss. The contact's normal is
// turned to point towards the hero, tilted if it is too steep, and used to mirror his velocity.
void ProtoBoss::HandleHeroBounce(const PSRedirector_Update_MsgData& update)
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if ((PlayerData::smuiHeroStateFlags & kHeroBounceBlockFlags) != 0 || hero == kNoGameObjHandle)
        return;
    if (update.ownerA != hero && update.ownerB != hero)
        return;
    if (update.manifold == nullptr)
        return;
    PSContactPoint_Info contact;
    gpAPIPhysic->ManifoldGetContactPointInfo(update.manifold, &contact);
    BXVector3 normal = contact.normal;
    // The sign depends on which side of the contact the boss is. The push below needs a normal
    // that leads away from the boss.
    if (update.ownerA == mhSelf)
        normal = -normal;
    const float cos45 = Cos45();
    if (normal.y >= cos45) {
        BXVector3 flat(normal.x, 0.0f, normal.z);
        // A steep normal keeps its sideways direction but drops to 45 degrees: (0.28, 0.96, 0)
        // becomes about (0.71, 0.71, 0), so a landing on top sends the hero sideways too.
        if (flat.TryNormalize() > 0.0f)
            normal = BXVector3(flat.x * cos45, cos45, flat.z * cos45);
        else
            normal = BXVector3(0.0f, cos45, 0.0f);
    }
    BUVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(hero, nullptr, velocity);
    const BXVector3 v = velocity;
    // A hero falling at 10 onto the normal (0.71, 0.71, 0) gives k of about -14.1 and leaves at
    // about (10, 0, 0). A slow touch, with normal * v at -1, would give only -2, so k becomes -5
    // and at least 5 is always added along the normal.
    const float k = std::fmin(2.0f * (normal * v), kfMinBounceSpeed);
    const BUVector3 bounced = v - normal * k;
    gpAPIPhysic->SetLinearVelocity(hero, nullptr, bounced);
}

// Pushes the boss along the launcher's forward axis when a pod leaves. The push acts at the
// launcher's position, given relative to the centre of mass, so a launcher off to one side also
// turns the body.
void ProtoBoss::HandlePodLaunched(GameObjHandle launcher)
{
    BUVector3 axes[3];
    BUVector3 position;
    gpAPIGameObj->GetPos(launcher, nullptr, &axes[0], &axes[1], &axes[2], &position);
    BUVector3 centre;
    gpAPIPhysic->GetCenterOfMassWorld(kSelf, nullptr, centre);
    const BUVector3 impulse = BXVector3(axes[2]) * kfPodRecoilImpulse;
    const BUVector3 point = BXVector3(position) - BXVector3(centre);
    gpAPIPhysic->ApplyImpulse(kSelf, nullptr, impulse, kImpulseMode, &point, kImpulseMode);
}

void ProtoBoss::HandleMissileReturned(GameObjHandle missile)
{
    // The hurt cry is not requested during the mega laser, but the push below happens in either
    // case.
    if (GetCurrentState(LAYER_ACTION) != STATE_LAUNCH_MEGA_LASER)
        mKnowledge.SetFlags(ProtoBossKnowledgeBank::kFlagHurtCryRequested);
    BUVector3 axes[3];
    BUVector3 position;
    gpAPIGameObj->GetPos(missile, nullptr, &axes[0], &axes[1], &axes[2], &position);
    PushFrom(position, 0.0f);
}

// Sets the boss's velocity outright instead of adding to it. The direction is level: from (0, 0,
// 0) to a centre at (3, 8, 4) it is (0.6, 0, 0.8), which gives a velocity of (24, vertical, 32).
void ProtoBoss::PushFrom(const BXVector3& from, float vertical)
{
    BUVector3 centre;
    gpAPIPhysic->GetCenterOfMassWorld(kSelf, nullptr, centre);
    BXVector3 away = BXVector3(centre) - from;
    away.y = 0.0f;
    away.TryNormalize();
    const BUVector3 velocity = BXVector3(away.x * kfMissileRecoilSpeed, vertical, away.z * kfMissileRecoilSpeed);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
}

void ProtoBoss::HandleFollowUpMaterialAnim(uint32_t index)
{
    // The index comes from a posted message and may be the marker for no weakspot, so it is
    // checked before the array is read.
    if (index >= muiWeakspotCount)
        return;
    const ProtoBossPartInfo& part = mpWeakspots[index];
    PlayMaterialAnim(part.mhObject, part.muiMaterial, part.muiFollowUpMatAnim, 1);
}

// The name is looked up first, then the object decides: a weakspot is destroyed through a message
// the boss posts to itself, and the boss's own object requests the explode phase. Another object
// gives 2; a name that leads nowhere gives 1.
uint32_t ProtoBoss::ActDestroy(uint32_t name)
{
    if (name == kNoName)
        return 1;
    const GameObjHandle object = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
    if (object == kNoGameObjHandle)
        return 1;
    const uint32_t weakspot = FindWeakspot(object);
    if (weakspot < muiWeakspotCount) {
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgDestroyWeakspot, &weakspot, sizeof(weakspot),
                                ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    if (object == mhSelf) {
        RequestPhase(STATE_EXPLODE);
        return 1;
    }
    return 2;
}

uint32_t ProtoBoss::ActHeroOnBack(uint32_t name)
{
    const GameObjHandle object =
        name == kNoName ? kNoGameObjHandle : gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
    if (object == kNoGameObjHandle)
        return 2;
    // The flag and the state request apply to whichever object was named. Only the return value
    // depends on whether it is a weakspot. The flag also switches head tracking off.
    mKnowledge.SetFlags(ProtoBossKnowledgeBank::kFlagHeroOnBack);
    RequestAction(STATE_VN_ON_ME);
    return FindWeakspot(object) < muiWeakspotCount ? 1 : 2;
}

void ProtoBoss::ActGivePod(GameObjHandle sender)
{
    const BaseArgs& args = *GetArgs();
    const uint32_t giverName = args.ReadField<uint32_t>(Args::kPodGiver, kNoName);
    const GameObjHandle giver =
        giverName == kNoName ? kNoGameObjHandle : gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, giverName);
    // The giver named in the arguments has to be the sender itself; other senders get neither pod
    // nor reward.
    if (giver == kNoGameObjHandle || giver != sender)
        return;
    const BaseArgs* missile = Block(args, Args::kMissileSettings);
    const uint32_t podName = missile != nullptr ? missile->ReadField<uint32_t>(Args::kMissilePod, kNoName) : kNoName;
    const GameObjHandle pod =
        podName == kNoName ? kNoGameObjHandle : gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, podName);
    if (pod != kNoGameObjHandle) {
        // A child's frame is kept relative to its parent: parented first,
        // the pod then sits on the giver's origin.
        const BUVector3 up = BXVector3::sUnitY;
        const BUVector3 at = BXVector3::sUnitZ;
        const BUVector3 origin(0.0f, 0.0f, 0.0f);
        gpAPIGameObj->AddChild(sender, nullptr, pod, nullptr);
        gpAPIGameObj->SetPos(pod, nullptr, &up, &at, &origin);
        gpAPIGameObj->Activate(pod, nullptr, GLAPIGameObj::kActivateOn);
    }
    // The reward does not depend on the pod: it is sent even if the pod has no name or cannot be
    // found. The death is reported before the end of the fight.
    CurrencyManager::EnemyDeathData reward{mhSelf, kRewardType};
    gpAPILogic->SendMessage(CurrencyManager::smhMyHandle, nullptr, CurrencyManager::kMsgEnemyDeath, &reward);
    gpAPILogic->SendMessage(CurrencyManager::smhMyHandle, nullptr, CurrencyManager::kMsgFightOver, nullptr);
}

void ProtoBoss::ActAttach(uint32_t objectName, uint32_t parentName, uint32_t boneName)
{
    const GameObjHandle object =
        objectName == kNoName ? kNoGameObjHandle : gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, objectName);
    if (object == kNoGameObjHandle)
        return;
    // No parent name means the object is switched off. A parent that is named but not found
    // changes nothing.
    if (parentName == kNoName) {
        gpAPIGameObj->Activate(object, nullptr, kActivateOff);
        return;
    }
    const GameObjHandle parent = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, parentName);
    if (parent == kNoGameObjHandle)
        return;
    // Without a bone name the object is attached with the no-bone index instead of a looked-up
    // bone.
    const uint32_t bone = boneName == kNoName ? kNoBone : gpAPI3dObj->FindBoneIndexFromCRC(parent, nullptr, boneName);
    gpAPI3dObj->AddChild(parent, nullptr, object, nullptr, bone);
}

void ProtoBoss::ActLegFollow(uint32_t on, uint32_t leg)
{
    // The leg number is checked before the shift, since shifting by 32 or more is undefined. Leg 2
    // gives the mask 4, so a single leg changes mode.
    if (leg >= kLegCount)
        return;
    const uint32_t mask = 1u << leg;
    if (on != 0)
        mRobot.SetLegsMode(mask, PhysicRobotLeg::MODE_FOLLOWING, kfLegFollowBlend);
    else
        mRobot.SetLegsMode(mask, PhysicRobotLeg::MODE_PROCEDURAL, kfLegProceduralBlend);
}
