// Playing a combat move: each section's animation on the hero's combat
// section, the enemy's side of the same section, the base animation of the
// fight and the interlude of attack type 12.
#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kBasePlayFlags = 1;
// The base blends in as the other lead plays of the fight's base do: a
// carry to the start pose over no time is refused, and the base with it.
constexpr float kfBaseBlend = 0.2f;
constexpr uint32_t kSectionPlayFlags = 24;
constexpr uint32_t kInterludeMidFlags = 16;
constexpr uint8_t kTransitionNone = 0;
constexpr uint8_t kTransitionBlend = 2;
constexpr float kfWeight = 1.0f;
constexpr float kfDefaultSpeed = 1.0f;
constexpr uint32_t kAttackTypeInterlude = 12;
constexpr uint32_t kAttackTypeStandAlone = 19;
constexpr uint32_t kAttackTypeLeadIn = 26;
constexpr uint32_t kAttackTypeThirty = 30;
constexpr uint32_t kNodeNoOrientation = 439;
constexpr uint32_t kNodeNoSync = 545;
constexpr uint32_t kNodeAbortSecondary = 483;
// Replies of the enemy's reported-state query.
constexpr uint32_t kEnemyStateOne = 1;
constexpr uint32_t kEnemyStateTwo = 2;

} // namespace

// Plays one section on the hero. The base animation has to run first, then the root-motion scale
// is adjusted, and then the section plays either from a computed pose or in place. Wind-up and
// interlude sections also fire the hit actions and compute their own scale.
void VantorCombat::PlayCombatAnimation(uint32_t section)
{
    BU_ASSERT(section < kSectionCount, "a move has seven sections");
    InitAnimTree();
    ModifyMoveByAnimScaleIfNeeded(section, true, false);
    // Wind-up and interlude never take this branch, so the hit handling at the end of the function
    // is not skipped for them.
    if (PlayAndMoveOnAnimIsNeeded(section, GetCurrentState(0))) {
        ApplyPlayAndMoveOnAnim(section);
        return;
    }
    Vantor* hero = GetVantor();
    const ResourceHandle anim = mahSectionAnims[section];
    if (hero == nullptr || anim == kNoResourceHandle)
        return;
    const uint32_t type = mCurrentMove.muiAttackType;
    const bool interlude = type == kAttackTypeInterlude;
    const uint32_t flags = interlude && section == kSectionWindUp ? kInterludeMidFlags : kSectionPlayFlags;
    // Without a match below the section cuts in with no blend. That holds for all sections but the
    // start, and for the start in a dodge state unless the type is 12.
    uint8_t transition = kTransitionNone;
    float blend = 0.0f;
    if (section == kSectionStart && interlude) {
        transition = kTransitionBlend;
        blend = sfDefaultInterludeAnimInTransitionTime;
    } else if (section == kSectionStart && !IsInMask(kVNCombatDodgeStates, GetCurrentState(0))) {
        transition = kTransitionBlend;
        blend = sfDefaultAnimInTransitionTime;
    }
    // A speed of zero or less counts as not set and becomes 1, so the section cannot stand still
    // or run backwards.
    const float speed = mCurrentMove.mfPlaybackSpeed > 0.0f ? mCurrentMove.mfPlaybackSpeed : kfDefaultSpeed;
    SectionTree().Play(kCombatSectionCue, anim, flags, transition, blend, 0.0f, speed, kfWeight,
                       AnimCueParams::kDefaultTransitionFlags);
    if (section != kSectionWindUp && section != kSectionInterlude)
        return;
    // Node 483 tells both targets that their current attack is over before the hit actions fire.
    if (mCurrentMove.muiCombatNode == kNodeAbortSecondary && gpAPILogic != nullptr)
        for (GameObjHandle target : {mhMainTarget, mhSecondaryTarget})
            if (IsAlive(target))
                gpAPILogic->SendMessage(target, nullptr, kMsgCurrentAttackAborted, nullptr);
    FireActionList(ACTIONS_SECTION_HIT);
    // Runs after ModifyMoveByAnimScaleIfNeeded, so for these two sections this is the scale that
    // stands.
    ApplyWantedMoveByAnimScale(GetAnimScale(anim, section));
}

// Asks the enemy side to play the same section, after checking that it still matches the hero's
// move. Moves without an enemy part leave at the top.
void VantorCombat::TryPlayAnimOnEnemy(uint32_t section)
{
    const uint32_t state = GetCurrentState(0);
    const uint32_t type = mCurrentMove.muiAttackType;
    const uint32_t node = mCurrentMove.muiCombatNode;
    if (state == VNCOMBAT_STANDALONEATTACK || state == VNCOMBAT_DODGEATTACKWHIFF || node == kNodeNoSync ||
        node == kNodeAbortSecondary || gpAPILogic == nullptr)
        return;
    if (type == kAttackTypeLeadIn && (section == kSectionLeadIn || section == kSectionStart))
        return;
    const bool dodge = IsInMask(kVNCombatDodgeStates, state);
    // In a dodge state the enemy is the one being dodged, which need not be the main target.
    const GameObjHandle addressee = dodge ? mDodgeTargetData.mhTarget : mMainTargetData.mhTarget;
    if (type == kAttackTypeThirty && section == kSectionStart)
        SetupCombatSync(mMainTargetData, nullptr);
    if (!dodge && !IsInMask(kVNCombatFinisher, type) && type != kAttackTypeThirty && muiEnemyReportedState != 0) {
        // The reply is filled in beforehand with the known state and the hero's section. If the
        // target is not alive, or leaves the reply alone, the tests below run on these values.
        ReportedState_MsgData reply{muiEnemyReportedState, section};
        if (IsAlive(addressee))
            gpAPILogic->SendMessage(addressee, nullptr, kMsgGetReportedState, &reply);
        // An enemy still in its start section, or in wind-up with state two, gets no request.
        if (reply.muiSection == kSectionStart)
            return;
        if (reply.muiState == kEnemyStateTwo && reply.muiSection == kSectionWindUp)
            return;
        // The enemy has moved on from what was agreed. With reported state 1, an answer of state 1
        // in wind-up resyncs, and so does any answer of state 2 that passed the exits above.
        const bool resync = (reply.muiState == kEnemyStateTwo && reply.muiSection == kSectionRecover) ||
                            (reply.muiState == kEnemyStateOne && reply.muiSection == kSectionWindUp) ||
                            reply.muiState != muiEnemyReportedState;
        if (resync) {
            if (mDodgeTargetData.mhTarget == mhMainTarget)
                mDodgeTargetData.Reset();
            // With the state at zero, later sections skip the query until a new state is recorded.
            muiEnemyReportedState = 0;
            SetupCombatSync(mMainTargetData, nullptr);
        }
    }
    // The section number travels by value with its size. An empty handle is skipped, so a move
    // without a secondary target posts once.
    for (GameObjHandle target : {addressee, mhSecondaryTarget})
        if (target != kNoGameObjHandle)
            gpAPILogic->PostMessage(target, nullptr, kMsgPlayCombatAnimation, &section, sizeof(section),
                                    ENGINE_STATE_CURRENT_PHASE);
}

void VantorCombat::PlayOnBothSides(uint32_t section)
{
    PlayCombatAnimation(section);
    TryPlayAnimOnEnemy(section);
}

// Once per fight entry; a move that needs no orientation plays in place.
void VantorCombat::InitAnimTree()
{
    Vantor* hero = GetVantor();
    // Without a hero the started flag stays clear, so the next section tries again.
    if (mbAnimTreeStarted != 0 || hero == nullptr)
        return;
    mbAnimTreeStarted = 1;
    AnimCuePlayParams params;
    params.muiCue = mhCombatResource;
    params.muiFlags = kBasePlayFlags;
    params.mucTransition = kTransitionBlend;
    params.mfTransitionTime = kfBaseBlend;
    const uint32_t type = mCurrentMove.muiAttackType;
    const bool inPlace = type == kAttackTypeStandAlone || mCurrentMove.muiCombatNode == kNodeNoOrientation ||
                         GetCurrentState(0) == VNCOMBAT_DODGEATTACKWHIFF;
    if (inPlace) {
        mAnimTree.Play(kHeroBaseLayer, params);
        return;
    }
    BXVector3 position;
    // ComputeWantedOri may change the orientation, so it works on a copy and mPlayOri keeps its
    // value.
    BXMatrix3 orientation = mPlayOri;
    ComputeWantedOri(position, orientation);
    mAnimTree.PlayAndMove(kHeroBaseLayer, params, position, orientation, false, nullptr, 0);
}

bool VantorCombat::IsSection(ResourceHandle anim, uint32_t section) const
{
    // Empty sections hold kNoResourceHandle, so without this test an empty cue would match each of
    // them.
    return anim != kNoResourceHandle && mahSectionAnims[section] == anim;
}

// Handles the end of a section for type 12 and returns true if the cue was its wind-up or
// interlude. The follow-up is chained by writing the next cue into the message itself.
bool VantorCombat::CheckInterlude(AnimCueEnd_MsgData* end)
{
    if (mCurrentMove.muiAttackType != kAttackTypeInterlude)
        return false;
    if (IsSection(end->muiCue, kSectionWindUp)) {
        const ResourceHandle interlude = mahSectionAnims[kSectionInterlude];
        // With no interlude cue nothing is chained, and the hero is stopped so that the wind-up's
        // speed does not carry on.
        if (interlude == kNoResourceHandle) {
            if (gpAPIPhysic != nullptr)
                gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
            return true;
        }
        end->muiNextCue = interlude;
        end->muiFlags = kSectionPlayFlags;
        return true;
    }
    if (IsSection(end->muiCue, kSectionInterlude)) {
        // Clears the disabled-collision flag once the interlude has ended.
        SetCombatDisableCollisionFlag(false);
        return true;
    }
    return false;
}

// The out section starts from the hero turned half round.
void VantorCombat::PlayInterludeSpecific()
{
    // Reached from ApplyPlayAndMoveOnAnim for the recover section of type 12, and so replaces the
    // pose stored in mPlayPos and mPlayOri.
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const BXVector3 position = PlayerData::smHeroPos.GetTranslation();
    BXMatrix3 heroOrientation, orientation;
    PlayerData::smHeroPos.GetRotation(heroOrientation);
    // The turn is about the vertical axis only, so a hero facing along z starts the section facing
    // the opposite way at the same spot.
    orientation.RotateY(heroOrientation, skfPi);
    AnimCuePlayParams params;
    params.muiCue = mahSectionAnims[kSectionRecover];
    params.muiFlags = kSectionPlayFlags;
    params.mucTransition = kTransitionBlend;
    SectionTree().PlayAndMove(kCombatSectionCue, params, position, orientation, false, nullptr, 0);
}
