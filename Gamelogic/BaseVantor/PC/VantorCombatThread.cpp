// Thread engagements: the hero ties one or two enemies up with web, carries
// the move up a wall or onto a ceiling, hangs the cocooned enemies from
// ropes and ends crawling on the surface. Sections 1 to 4 play in order,
// each started by the end of the one before.
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/ArrayUtil.h"

namespace {

const BXVector3 kUp(0.0f, 1.0f, 0.0f);
// A ceiling thread starts this far below the hero.
constexpr float kfCeilingStartDrop = 1.8f;
constexpr uint32_t kWallSectionFlags = 0x200018;
constexpr uint32_t kCeilingSectionFlags = 24;
constexpr uint32_t kChainFlags = 16;
constexpr uint32_t kSectionLastWord = 3;
constexpr uint32_t kChainLastWord = 1;
constexpr uint8_t kTransitionNone = 0;
constexpr uint8_t kTransitionBlend = 2;
constexpr float kfSectionBlend = 0.15f;
constexpr float kfHangBlend = 0.05f;
constexpr float kfSpeed = 1.0f;
constexpr float kfWeight = 1.0f;
constexpr uint32_t kSectionHang = 4;
// Nodes whose section 3 is aimed at the ceiling above the hero or above
// the synchronisation point.
constexpr uint32_t kWallThreadNodes[] = {460, 465, 469};
constexpr uint32_t kMultiWallThreadNodes[] = {461, 466};

} // namespace

// The stored pose faces along v flattened, upright, from the hero.
void VantorCombat::SetThreadPose(BXVector3 v)
{
    // Flattening comes before the length is set, otherwise a height difference would shorten the
    // horizontal axes. The caller's vector needs a horizontal part, since that alone gives the
    // facing.
    v.y = 0.0f;
    v.SetLength(1.0f);
    mPlayOri.SetRow(BXMatrix3::kRightRow, BXVector3(v.z, 0.0f, -v.x));
    mPlayOri.SetRow(BXMatrix3::kUpRow, kUp);
    mPlayOri.SetRow(BXMatrix3::kAtRow, v);
    mPlayPos = PlayerData::smHeroPos.GetTranslation();
}

void VantorCombat::PlayThreadSection(uint32_t section, uint32_t flags)
{
    if (Vantor* hero = GetVantor(); hero != nullptr)
        SectionTree().Play(kCombatSectionCue, mahSectionAnims[section], flags, kTransitionBlend, kfSectionBlend, 0.0f,
                           kfSpeed, kfWeight, kSectionLastWord);
}

// Section 4 carries the hero to the surface, upside down under a ceiling.
void VantorCombat::StartThreadHang()
{
    // The speed left over from the animated move and the body's own velocity are both removed, so
    // neither carries the hero away from the surface position set next.
    if (GetVantor() != nullptr)
        PhysicUtil::SetMoveByAnimResidualVelocity(GetMoveByAnimModule(), nullptr, nullptr);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    mPlayPos = mEnvironmentFrame.GetTranslation();
    // Negating the right and up rows is a half turn about the forward axis: up becomes (0, -1, 0),
    // the facing stays and the frame keeps its handedness. The rows change in place, so a second
    // call without a new SetThreadPose would turn the hero upright again.
    mPlayOri.SetRow(BXMatrix3::kRightRow, -mPlayOri.GetRow(BXMatrix3::kRightRow));
    mPlayOri.SetRow(BXMatrix3::kUpRow, -mPlayOri.GetRow(BXMatrix3::kUpRow));
}

// Moves the hero to the stored pose as well as playing the section, so StartThreadHang has to
// prepare mPlayPos and mPlayOri first.
void VantorCombat::PlayThreadHang()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    AnimCuePlayParams params;
    params.muiCue = mahSectionAnims[kSectionHang];
    params.muiFlags = kWallSectionFlags;
    params.mucTransition = kTransitionBlend;
    params.mfTransitionTime = kfHangBlend;
    params.mfSpeed = kfSpeed;
    params.mfWeight = kfWeight;
    params.muiTransitionFlags = kSectionLastWord;
    SectionTree().PlayAndMove(kCombatSectionCue, params, mPlayPos, mPlayOri, true, nullptr, 0);
}

// The enemy is cocooned and its hanging rope asked of the hero.
void VantorCombat::HangEnemy(GameObjHandle target, const SpawnHangingWebRopeData& data) const
{
    // The message needs somewhere to write its answer, but the answer is not used.
    uint32_t answer = 0;
    if (IsAlive(target) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, kMsgSpawnCocoon, &answer);
    // The rope request goes to the hero itself and is posted even when the target is no longer
    // alive; just the cocoon depends on that.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgSpawnHangingWebRope, &data, sizeof(data),
                                ENGINE_STATE_CURRENT_PHASE);
}

// The start section needs the pose and the lead animation first, the interlude a ceiling position
// and its movement scale. Whatever the section, the hero's part is then played and the enemy's
// part after it.
void VantorCombat::PlayWallThreadAnim(uint32_t section)
{
    if (section == kSectionStart) {
        SetThreadPose(GetAtToTarget(mhMainTarget, nullptr, nullptr));
        PlayLeadAnim();
    } else if (section == kSectionInterlude) {
        ComputeWantedValidCeilingPos(PlayerData::smHeroPos.GetTranslation());
        ApplyWantedMoveByAnimScale(GetAnimScale(mahSectionAnims[kSectionInterlude], kSectionInterlude));
    }
    PlayThreadSection(section, kWallSectionFlags);
    TryPlayAnimOnEnemy(section);
}

void VantorCombat::PlayCeilingThreadAnim(uint32_t section)
{
    if (section == kSectionStart) {
        SetThreadPose(GetAtToTarget(mhMainTarget, nullptr, nullptr));
        // The start is lowered along the pose's up axis: a hero at height 3 begins the section at
        // 1.2.
        mPlayPos = mPlayPos - mPlayOri.GetRow(BXMatrix3::kUpRow) * kfCeilingStartDrop;
        PlayLeadAnim();
        PlayThreadSection(section, kCeilingSectionFlags);
        TryPlayAnimOnEnemy(section);
        return;
    }
    // Between start and hang this plays the enemy's part alone; the hero's animation for those
    // sections is started elsewhere, as in the end handler.
    if (section != kSectionHang) {
        TryPlayAnimOnEnemy(section);
        return;
    }
    StartThreadHang();
    SpawnHangingWebRopeData data;
    data.mhTarget = mhMainTarget;
    // The ceiling check receives the rope data, so it runs before HangEnemy posts that data.
    CheckIsValidCeiling(mhMainTarget, data);
    HangEnemy(mhMainTarget, data);
    PlayThreadHang();
}

// Handles the start section alone. It relies on mSyncPoint, which SetupCombatSync sets to the
// midpoint between the two enemies.
void VantorCombat::PlayMultiWallThreadAnim(uint32_t section)
{
    if (section != kSectionStart)
        return;
    SetThreadPose(mSyncPoint - PlayerData::smHeroPos.GetTranslation());
    const BXVector3 side = mPlayOri.GetRow(BXMatrix3::kRightRow);
    // The right row has unit length, so the enemies stand one unit to either side of the sync
    // point: around (0, 0, 5) with a side of (1, 0, 0), main goes to (-1, 0, 5). This agrees with
    // the reversed assignment of nodes 461 and 466.
    PlaceEnemy(mhMainTarget, mSyncPoint - side, mPlayOri);
    PlaceEnemy(mhSecondaryTarget, mSyncPoint + side, mPlayOri);
    PlayLeadAnim();
    PlayThreadSection(section, kCeilingSectionFlags);
}

void VantorCombat::PlayMultiCeilingThreadAnim(uint32_t section)
{
    if (section == kSectionStart) {
        SetThreadPose(mSyncPoint - PlayerData::smHeroPos.GetTranslation());
        mPlayPos = mPlayPos - mPlayOri.GetRow(BXMatrix3::kUpRow) * kfCeilingStartDrop;
        const BXVector3 side = mPlayOri.GetRow(BXMatrix3::kRightRow);
        // The sides are the opposite of the wall version, with the main target on the positive
        // side, as AssignMainAndSecondaryTargets orders two enemies without the swap.
        PlaceEnemy(mhMainTarget, mSyncPoint + side, mPlayOri);
        PlaceEnemy(mhSecondaryTarget, mSyncPoint - side, mPlayOri);
        PlayLeadAnim();
        PlayThreadSection(section, kCeilingSectionFlags);
        PostSectionToTargets(section);
        return;
    }
    // The sections in between are just passed on to the two enemies here.
    if (section != kSectionHang) {
        PostSectionToTargets(section);
        return;
    }
    StartThreadHang();
    SpawnHangingWebRopeData main;
    main.mhTarget = mhMainTarget;
    CheckIsValidCeiling(mhMainTarget, main);
    SpawnHangingWebRopeData secondary;
    secondary.mhTarget = mhSecondaryTarget;
    CheckIsValidCeiling(mhSecondaryTarget, secondary);
    HangEnemy(mhMainTarget, main);
    HangEnemy(mhSecondaryTarget, secondary);
    PlayThreadHang();
}

// Advances the engagement by one section according to which cue ended; an end that matches none of
// the three changes nothing. Wall and ceiling moves share this path, so both finish in the ceiling
// hang.
uint32_t VantorCombat::HandleWebRushEngagementThreadAnimEnd(AnimCueEnd_MsgData* end)
{
    const ResourceHandle ended = end->muiCue;
    const uint32_t node = mCurrentMove.muiCombatNode;
    if (IsSection(ended, kSectionStart)) {
        // From here the target counts as already engaged, so NotifyTargetSwitch does not take it
        // for a new one.
        mhPreviousTarget = mhMainTarget;
        PlayOnBothSides(kSectionWindUp);
    } else if (IsSection(ended, kSectionWindUp)) {
        // The hero is put at the synchronised position before the interlude starts. Nodes 460, 465
        // and 469 then aim that section at a ceiling, while the others play it as it stands.
        SetHeroToPerfectSyncPosition();
        if (ArrayUtil::IsOneOf(node, kWallThreadNodes))
            PlayWallThreadAnim(kSectionInterlude);
        else
            PlayOnBothSides(kSectionInterlude);
    } else if (IsSection(ended, kSectionInterlude)) {
        PlayCeilingThreadAnim(kSectionHang);
    }
    return 1;
}

// The two-enemy counterpart moves its participants explicitly at each step, because everything is
// centred on the shared sync point and not on one target.
uint32_t VantorCombat::HandleWebRushEngagementMultiThreadAnimEnd(AnimCueEnd_MsgData* end)
{
    const ResourceHandle ended = end->muiCue;
    Vantor* hero = GetVantor();
    if (IsSection(ended, kSectionStart)) {
        if (hero != nullptr)
            SectionTree().Play(kCombatSectionCue, mahSectionAnims[kSectionWindUp], kChainFlags, kTransitionNone, 0.0f,
                               0.0f, kfSpeed, 0.0f, kChainLastWord);
        mPerfectSyncPos = mSyncPoint;
        ApplySectionScaleFrom(kSectionWindUp, PlayerData::smHeroPos.GetTranslation());
        // Both enemies are now gathered on the sync point itself, no longer one unit to either
        // side of it.
        PlaceEnemy(mhMainTarget, mSyncPoint, mPlayOri);
        PlaceEnemy(mhSecondaryTarget, mSyncPoint, mPlayOri);
        PostSectionToTargets(kSectionWindUp);
    } else if (IsSection(ended, kSectionWindUp)) {
        BUVector3 up, at;
        GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &up, &at, nullptr);
        const BUVector3 position = mSyncPoint;
        // The hero is moved to the sync point with its present axes handed back, so the facing
        // does not change.
        GLAPIGameObj::SafeSetPos(kSelf, nullptr, &up, &at, &position);
        if (ArrayUtil::IsOneOf(mCurrentMove.muiCombatNode, kMultiWallThreadNodes))
            ComputeWantedValidCeilingPos(mSyncPoint);
        mPerfectSyncPos = mEnvironmentFrame.GetTranslation();
        PlayCombatAnimation(kSectionInterlude);
        PostSectionToTargets(kSectionInterlude);
        // The scale is worked out once from the hero's interlude and sent to both enemies as well,
        // so the three move by the same factors.
        const BXVector3 scale = ComputeMoveByAnimScale(mahSectionAnims[kSectionInterlude], mSyncPoint, 0.0f);
        ApplyWantedMoveByAnimScale(scale);
        if (gpAPILogic != nullptr)
            for (GameObjHandle target : {mhMainTarget, mhSecondaryTarget})
                if (target != kNoGameObjHandle)
                    gpAPILogic->PostMessage(target, nullptr, kMsgThreadAnimScale, &scale, sizeof(scale),
                                            ENGINE_STATE_CURRENT_PHASE);
    } else if (IsSection(ended, kSectionInterlude)) {
        // The combat ropes are removed before the hang asks for the hanging ones.
        KillCombatWebRope(nullptr, true);
        PlayMultiCeilingThreadAnim(kSectionHang);
    }
    return 1;
}

// The forced crawl keeps the hero on the surface after the hang. The action list is recorded by
// FireActionList and not carried out, and the main target gets its cocoon message last.
void VantorCombat::ExitToCrawl()
{
    if (Vantor* hero = GetVantor(); hero != nullptr)
        hero->GetCrawl().SetForceCrawl(true, kNoResourceHandle);
    FireActionList(ACTIONS_ENGAGEMENT_END);
    SendSimple(mhMainTarget, kMsgWebRushEngagementCocoon);
}

// The thread states' common enter and exit, then each kind's first
// section.
void VantorCombat::EnterWebRushEngagementThread(uint32_t previous)
{
    // Hidden for the length of the engagement; ExitWebRushEngagementThread shows them again, so
    // the two have to stay paired.
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_COMBAT, false);
    mbAnimTreeStarted = 1;
    DefaultEnterStateSetup(previous);
}

void VantorCombat::EnterWebRushEngagementWallThread(uint32_t previous)
{
    EnterWebRushEngagementThread(previous);
    PlayWallThreadAnim(kSectionStart);
}

void VantorCombat::EnterWebRushEngagementCeilingThread(uint32_t previous)
{
    EnterWebRushEngagementThread(previous);
    PlayCeilingThreadAnim(kSectionStart);
}

void VantorCombat::EnterWebRushEngagementMultiWallThread(uint32_t previous)
{
    EnterWebRushEngagementThread(previous);
    PlayMultiWallThreadAnim(kSectionStart);
    // PlayMultiWallThreadAnim leaves out the enemies' part, so it is started here; the ceiling
    // version posts the section to its targets itself.
    TryPlayAnimOnEnemy(kSectionStart);
}

void VantorCombat::EnterWebRushEngagementMultiCeilingThread(uint32_t previous)
{
    EnterWebRushEngagementThread(previous);
    PlayMultiCeilingThreadAnim(kSectionStart);
}

void VantorCombat::ExitWebRushEngagementThread(uint32_t)
{
    CheckWRXp();
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_COMBAT, true);
    ExitToCrawl();
}

// Runs the common exit, which deals with the main target, and then adds the cocoon message for the
// second enemy and the removal of the combat ropes.
void VantorCombat::ExitWebRushEngagementMultiThread(uint32_t next)
{
    ExitWebRushEngagementThread(next);
    SendSimple(mhSecondaryTarget, kMsgWebRushEngagementCocoon);
    KillCombatWebRope(nullptr, false);
}
