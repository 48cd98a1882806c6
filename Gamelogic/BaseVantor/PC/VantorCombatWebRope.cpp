// The combat module's web lines: where each rope of a move ends (an enemy's
// bone, a point above the hero, the wall or ceiling of the environment
// frame, or straight ahead into the air), which slot keeps it, how ropes are
// released, the hanging ropes that keep cocoons at a ceiling or ledge, and
// the web-leech object on the hero.
#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/ArrayUtil.h"

namespace {

// The hero's hand bones (of the hero's bone list).
constexpr uint32_t kFirstHandBone = 16;
constexpr uint32_t kSecondHandBone = 17;
constexpr uint32_t kSecondHand = 1;
// Two bits, 0x20 and 0x02, added to the flags the rope data already has.
constexpr uint8_t kRopeFlags = 0x22;
constexpr float kfRopeSetting = 2.0f;
constexpr WebRope::WebRopePt_e kRopeEnd = WebRope::EndPt;
constexpr uint32_t kKillReleased = 1;
constexpr uint32_t kKillNow = 0;
constexpr auto kBoneOffset = Enums::POSITIONOFFSET_BONE;
// The bone of the module's own that node 338's rope ends on.
constexpr uint32_t kOwnRopeBone = 2;
// Combat sections the end rules look at.
constexpr uint32_t kSectionThree = 3;
// Nodes of the end rules.
constexpr uint32_t kCeilingNodes[] = {467, 468, 470};
constexpr uint32_t kNodeTwoHands = 542;
constexpr uint32_t kWallNodes[] = {460, 465, 469};
constexpr uint32_t kNodeSelectorAttackPoint = 295;
constexpr uint32_t kAttackPointTwoNodes[] = {441, 442};
constexpr uint32_t kNodeNoTarget = 439;
constexpr uint32_t kNodeOwnBone = 338;
constexpr uint32_t kNodeSecondaryFirstHand = 462;
// Node 468 is also a ceiling node. In the start section its ropes go above the hero, and after
// that to the enemy the rope index selects.
constexpr uint32_t kSelectorNodes[] = {468, 448, 449, 450};
constexpr uint32_t kWallOrSelectorNodes[] = {461, 466};
constexpr uint32_t kNodeTwoEnemyCeiling = 468;
constexpr uint32_t kPullNodeFirst = 433;
constexpr uint32_t kPullNodeLast = 436;
// The hanging rope and its cocoon.
constexpr uint32_t kCocoonDisableFlags = 0x2040;
// 64 is 0x40, a bit that the cocoon's mask 0x2040 contains too.
constexpr uint32_t kHangingRopeDisableFlags = 64;
constexpr uint32_t kFirstPrimitive = 0;
constexpr uint32_t kCopyFlags = 0;
// The web leech: its animation tree and the hero's bone it hangs from.
constexpr uint32_t kWebLeechTree = 0xAC0AE35E;
constexpr uint32_t kWebLeechBone = 0;
constexpr uint32_t kActivateMode = 0;

BXVector3 Jitter(float range)
{
    return BXVector3(MathUtil::RandNbrf(-range, range), MathUtil::RandNbrf(-range, range),
                     MathUtil::RandNbrf(-range, range));
}

// The target writes its answer into the local. A missing or killed target, or one that does not
// answer, gives kuiNoBone, which callers pass on as the bone of the rope's end.
uint32_t AskBone(GameObjHandle target, uint32_t id)
{
    uint32_t bone = PositionHelper::kuiNoBone;
    if (target != kNoGameObjHandle && !GLAPIGameObj::IsKilled(target, nullptr) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, id, &bone);
    return bone;
}

// Gives the world origin if the 3D object interface is missing.
BXVector3 BonePosition(GameObjHandle object, uint32_t bone)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(object, nullptr, bone, nullptr, nullptr, nullptr, &position);
    return position;
}

} // namespace

// Fills in the start at the hero's hand, picks the end by the move's node, then creates the rope
// and stores it by hand. The data must be complete before CreateRope is called, as it is built
// from it.
void VantorCombat::CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data)
{
    Vantor* hero = GetVantor();
    if (args == nullptr || hero == nullptr)
        return;
    hero->GetFX().StartWebSlingInFX();
    const bool hand1 = args->muiHand == kSecondHand;
    // The word after the hand names the end: non-zero the secondary target.
    const bool secondary = args->muiRopeIndex != 0;
    // The start is bound to the hand bone and not to a point, so it can follow the hand while the
    // move plays.
    data.mStartPt.Init(mHandle, hero->GetBone(hand1 ? kSecondHandBone : kFirstHandBone), nullptr,
                       static_cast<Enums::PositionOffsetType_e>(kBoneOffset), nullptr);
    data.muiFlags |= kRopeFlags;
    data.mfFadeTime = kfRopeSetting;

    const uint32_t node = mCurrentMove.muiCombatNode;
    const BXVector3 frame = mEnvironmentFrame.GetTranslation();
    // The order of the tests matters, since a node can appear in several lists and the first match
    // wins. Node 468 outside the start section falls through to the enemy rule, and nodes 460, 465
    // and 469 outside section three reach the last branch, the main target. Nodes 461 and 466 send
    // the second hand's rope to an enemy and the first hand's to the environment frame.
    if (ArrayUtil::IsOneOf(node, kCeilingNodes) && IsPlayingSection(kSectionStart, kSectionStart))
        data.mEndPt.Init(PlayerData::smHeroPos.GetTranslation() + BXVector3(0.0f, kfCeilingRopeHeight, 0.0f));
    else if (node == kNodeTwoHands)
        HandleSpecialWebRopeCreation(data, hand1 ? WEBROPE_ATTACKPOINT_0 : WEBROPE_ATTACKPOINT_1);
    else if (ArrayUtil::IsOneOf(node, kWallNodes) && IsPlayingSection(kSectionThree, kSectionThree))
        data.mEndPt.Init(frame);
    else if (kVNCombatIsWebGrabSwirl.Has(node) || (node == kNodeSelectorAttackPoint && secondary))
        HandleSpecialWebRopeCreation(data, WEBROPE_ATTACKPOINT_0);
    else if (ArrayUtil::IsOneOf(node, kAttackPointTwoNodes))
        HandleSpecialWebRopeCreation(data, WEBROPE_ATTACKPOINT_2);
    else if (node == kNodeNoTarget)
        HandleNoTargetWebRopeCreation(data, hand1);
    else if (node == kNodeOwnBone)
        data.mEndPt.Init(mHandle, mauiBones[kOwnRopeBone], nullptr, kBoneOffset, nullptr);
    else if (node == kNodeSecondaryFirstHand && !hand1)
        HandleDefaultWebRopeCreation(data, mhSecondaryTarget);
    else if (ArrayUtil::IsOneOf(node, kSelectorNodes) || (ArrayUtil::IsOneOf(node, kWallOrSelectorNodes) && hand1))
        HandleDefaultWebRopeCreation(data, secondary ? mhSecondaryTarget : mhMainTarget);
    else if (ArrayUtil::IsOneOf(node, kWallOrSelectorNodes))
        data.mEndPt.Init(frame);
    else
        HandleDefaultWebRopeCreation(data, mhMainTarget);

    const uint32_t rope = WebRope::CreateRope(&data, hand1);
    // The first hand has one slot and the second hand has two, so a move can hold two ropes on the
    // second hand at once.
    if (!hand1) {
        muiSingleRope = rope;
        return;
    }
    // The rope takes the first empty slot: with slot 0 in use and slot 1 free, it goes to slot 1.
    for (uint32_t slot = 0; slot < 2; ++slot) {
        if (maiDoubleRopes[slot] != kNoGameObjHandle)
            continue;
        BU_ASSERT(rope != maiDoubleRopes[1 - slot] || rope == kNoGameObjHandle, "a rope held on one slot only");
        maiDoubleRopes[slot] = rope;
        // Node 468 can tie two enemies from the same hand, so the data is kept to tell later which
        // rope ends on which enemy. KillMultipleWebRopeOnSameHand reads it.
        if (node == kNodeTwoEnemyCeiling)
            maDoubleRopeData[slot] = data;
        return;
    }
}

// The target chooses the bone and a random offset in the bone's space is added, so two ropes to
// the same bone do not end at exactly the same point.
void VantorCombat::HandleDefaultWebRopeCreation(WebRopeData& data, GameObjHandle target)
{
    const BXVector3 offset = Jitter(kfEnemyRopeJitter);
    data.mEndPt.Init(target, AskBone(target, kMsgGetWebRopeBone), &offset, kBoneOffset, nullptr);
}

// Attack points are exact, so no random offset is added. They belong to the main target, even when
// the rope was asked for the secondary one.
void VantorCombat::HandleSpecialWebRopeCreation(WebRopeData& data, VantorCombatWebRopeAttackPoint_e point)
{
    BU_ASSERT(point < WEBROPE_ATTACKPOINT_COUNT, "three attack points");
    data.mEndPt.Init(mhMainTarget, AskBone(mhMainTarget, kMsgGetAttackPointBone[point]), nullptr, kBoneOffset, nullptr);
}

// The end is a world point worked out once: from the hand, forward along the hero's facing, plus a
// random shift. It does not move with the hero afterwards.
void VantorCombat::HandleNoTargetWebRopeCreation(WebRopeData& data, bool secondHand)
{
    const Vantor* hero = GetVantor();
    const uint32_t bone = hero != nullptr ? hero->GetBone(secondHand ? kSecondHandBone : kFirstHandBone)
                                          : Vantor::kNoIndex;
    const BXVector3 forward = PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
    data.mEndPt.Init(BonePosition(kSelf, bone) + forward * kfNoTargetRopeReach + Jitter(kfNoTargetRopeJitter));
}

// Ropes are let go only if the main target names a bone to release from, and their end is then
// left at that bone's position. The rope of node 439 has no target to ask, so it is released at
// once.
void VantorCombat::DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs*)
{
    if (mCurrentMove.muiCombatNode == kNodeNoTarget) {
        KillCombatWebRope(nullptr, true);
        return;
    }
    if (mhMainTarget == kNoGameObjHandle)
        return;
    // The answer is a single byte, unlike the 32-bit one in AskBone, so a receiver of this message
    // must not write more than that.
    uint8_t bone = kNoReleaseBone;
    if (IsAlive(mhMainTarget) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhMainTarget, nullptr, kMsgGetReleaseBone, &bone);
    if (bone == kNoReleaseBone)
        return;
    const BXVector3 position = BonePosition(mhMainTarget, bone);
    KillCombatWebRope(&position, true);
}

// Releases the ropes of both hands. The flag does not limit which ropes go; it only decides
// whether the point is used as the new end of the first slot's rope.
void VantorCombat::KillCombatWebRope(const BXVector3* point, bool firstHand)
{
    // The handle is copied because the rope's end is still moved after it has been told to go.
    // Whether a rope was held is also noted now, before the slots are cleared, so the release
    // effect does not play for nothing.
    const uint32_t first = maiDoubleRopes[0];
    const bool any =
        first != kNoGameObjHandle || maiDoubleRopes[1] != kNoGameObjHandle || muiSingleRope != kNoGameObjHandle;
    WebRope::KillRope(first, kKillReleased);
    WebRope::KillRope(maiDoubleRopes[1], kKillReleased);
    maiDoubleRopes[1] = kNoGameObjHandle;
    WebRope::KillRope(muiSingleRope, kKillReleased);
    if (any) {
        if (Vantor* hero = GetVantor(); hero != nullptr)
            hero->GetFX().StartWebSlingOutFX();
        const uint32_t node = mCurrentMove.muiCombatNode;
        // For nodes 433 to 436 the end goes to a point above the main target, and a point passed
        // by the caller is ignored.
        if (node >= kPullNodeFirst && node <= kPullNodeLast) {
            const PositionHelper end(GetObjPos(mhMainTarget) + BXVector3(0.0f, kfReleasedRopeHeight, 0.0f));
            WebRope::ChangeRopePt(first, kRopeEnd, end);
        } else if (point != nullptr && firstHand) {
            WebRope::ChangeRopePt(first, kRopeEnd, PositionHelper(*point));
        }
    }
    maiDoubleRopes[0] = maiDoubleRopes[1] = kNoGameObjHandle;
}

// Releases one rope: the first of the double slots if firstHand is set, otherwise the single one.
// The target does not select the rope; it only gives the place above which the loose end is left.
void VantorCombat::KillTargettedWebRope(GameObjHandle target, bool firstHand)
{
    // A reference, so clearing it at the end empties the member slot itself.
    uint32_t& rope = firstHand ? maiDoubleRopes[0] : muiSingleRope;
    if (rope == kNoGameObjHandle)
        return;
    WebRope::KillRope(rope, kKillNow);
    if (Vantor* hero = GetVantor(); hero != nullptr)
        hero->GetFX().StartWebSlingOutFX();
    WebRope::ChangeRopePt(rope, kRopeEnd,
                          PositionHelper(GetObjPos(target) + BXVector3(0.0f, kfReleasedRopeHeight, 0.0f)));
    rope = kNoGameObjHandle;
}

// Finds the rope by the object it ends on. With slot 0 on enemy A and slot 1 on enemy B, a call
// for B releases slot 1 and leaves A tied. The match relies on the data CreateWebRope stores for
// node 468.
void VantorCombat::KillMultipleWebRopeOnSameHand(const BXVector3* point, GameObjHandle target)
{
    for (uint32_t slot = 0; slot < 2; ++slot) {
        uint32_t& rope = maiDoubleRopes[slot];
        if (rope == kNoGameObjHandle || maDoubleRopeData[slot].mEndPt.GetObjHandle() != target)
            continue;
        // Without a point the rope keeps the end it has.
        if (point != nullptr)
            WebRope::ChangeRopePt(rope, kRopeEnd, PositionHelper(*point));
        WebRope::KillRope(rope, kKillNow);
        rope = kNoGameObjHandle;
        // Stops after one match, so a second rope on the same target needs another call.
        return;
    }
}

// The cocoon is asked for before the template is copied, so that a target
// without a cocoon leaves no stray rope object behind.
void VantorCombat::SpawnHangingWebRope(const SpawnHangingWebRopeData& data)
{
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kHangingRopeTemplate);
    if (source == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    // Stays empty if the target is dead or gives no cocoon; nothing has been created or changed by
    // then.
    GameObjHandle cocoon = kNoGameObjHandle;
    if (IsAlive(data.mhTarget))
        gpAPILogic->SendMessage(data.mhTarget, nullptr, kMsgGetCocoonHandle, &cocoon);
    if (cocoon == kNoGameObjHandle)
        return;
    GameObjHandle rope = gpAPIGameObj != nullptr ? gpAPIGameObj->Copy(source, nullptr, nullptr, kCopyFlags)
                                                 : kNoGameObjHandle;
    if (rope == kNoGameObjHandle)
        return;
    // The cocoon is told about its rope before the rope is placed and started.
    gpAPILogic->SendMessage(cocoon, nullptr, kMsgSetCocoonRope, &rope);
    if (gpAPIPhysic != nullptr) {
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(cocoon, nullptr, kFirstPrimitive, kCocoonDisableFlags);
        gpAPIPhysic->SetMass(cocoon, nullptr, sfCocoonMass);
        PSPhysicParams params;
        // The parameters are read, changed and written back, so that only the two damping values
        // differ from what the cocoon had.
        gpAPIPhysic->GetPhysicParams(cocoon, nullptr, params);
        params.angularDamping = sfAngularDamping;
        params.linearDamping = sfLinearDamping;
        gpAPIPhysic->SetPhysicParams(cocoon, nullptr, params);
    }
    // The rope object stands at the hanging point, and its start message names the cocoon's bone,
    // so the line runs between the two.
    GLAPIGameObj::SetPos(rope, nullptr, nullptr, nullptr, &data.mPoint);
    const PositionHelper start(cocoon, data.muiBone, nullptr, kBoneOffset, nullptr);
    gpAPILogic->PostMessage(rope, nullptr, kMsgHangingRopeStart, &start, sizeof(start), ENGINE_STATE_CURRENT_PHASE);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(rope, nullptr, kFirstPrimitive, kHangingRopeDisableFlags);
    // The choice is read from the module's main target data, so that data must still describe the
    // target being hung when this runs.
    const bool ledge = mMainTargetData.mucEnvironment == ENVIRONMENT_LEDGE;
    gpAPILogic->SendMessage(data.mhTarget, nullptr, ledge ? kMsgHangsFromLedge : kMsgHangsFromCeiling, nullptr);
}

// Does nothing without a valid ledge point, so one has to be found before the call.
void VantorCombat::CocoonEnemyToLedge()
{
    if (!mLedgePoint.IsValid() || gpAPILogic == nullptr)
        return;
    SpawnHangingWebRopeData data;
    data.mhTarget = mhMainTarget;
    data.mPoint = mLedgePoint;
    data.muiFlag = kHangingFlagLedge;
    uint32_t answer = 0;
    // The cocoon is asked for before the rope is posted, because SpawnHangingWebRope gives up if
    // the target has no cocoon to report. The answer itself is not used.
    if (IsAlive(mhMainTarget))
        gpAPILogic->SendMessage(mhMainTarget, nullptr, kMsgSpawnCocoon, &answer);
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgSpawnHangingWebRope, &data, sizeof(data), ENGINE_STATE_CURRENT_PHASE);
}

// Activates the leech, gives it its animation tree and then attaches it to the hero's bone. A hero
// without a leech object is left as he is.
void VantorCombat::InitWebLeech()
{
    if (mhWebLeech == kNoGameObjHandle)
        return;
    GLAPIGameObj::Activate(mhWebLeech, nullptr, kActivateMode);
    if (gpAPIAnimation != nullptr && gpAPIResource != nullptr)
        gpAPIAnimation->TreeInitializeFromResourceID(
            mhWebLeech, nullptr, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, kWebLeechTree));
    // kSelf stands for the running object and is turned into its real handle before it is passed
    // as the child.
    const GameObjHandle leech = mhWebLeech == kSelf ? GLAPIGameObj::GetGameObj(kSelf, nullptr) : mhWebLeech;
    GLAPI3dObj::AddChild(kSelf, nullptr, leech, nullptr, kWebLeechBone);
}
