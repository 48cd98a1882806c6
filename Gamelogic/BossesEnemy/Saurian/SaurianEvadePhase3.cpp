/*
 * Runs the Saurian's phase-3 moves as one state machine on the main layer: leaps between
 * platforms, big leaps that break one, close combat on a platform, two throws and the closing
 * sequence. Activate prepares the platform list, bones and first target that the states read. The
 * leaps share a start, an end and a move channel, which StepMove follows; at landing, AfterLanding
 * or AfterBigAttack picks the next state. In close combat the combo index, the dodge index and the
 * blocking flag tell whose action is running and keep the other steps out.
 */
#include "Gamelogic/BossesEnemy/Saurian/SaurianEvadePhase3.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/Vantor_WebRushScripted.h"
#include "Gamelogic/BossesEnemy/Saurian/AnimMoveRatio.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/BossesEnemy/Saurian/StateRequest.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Cutscene/CutscenePlayer.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

// Entries of the Saurian's animation table, played together by PlayPair: the first of a pair is
// the Saurian's, the second the hero's. The dodge and hurt tables are laid out the same way.
const uint32_t SaurianEvadePhase3::uiAttack[kAttackCount][2] = {{81, 82}, {83, 84}, {85, 86}, {112, 113}};
const uint32_t SaurianEvadePhase3::uiDodge[kDodgeCount][2] = {{87, 88}, {89, 90}, {91, 92}};
const uint32_t SaurianEvadePhase3::uiHurt[kHurtCount][2] = {{106, 107}, {108, 109}, {110, 111}};
// Rows are circling directions: 0 standing, 1 and 2 the two ways round. Columns are the Saurian
// with its guard up, the Saurian with it down, and the hero. A guarded Saurian circling in
// direction 2 uses entry 99.
const uint32_t SaurianEvadePhase3::uiAnimIndex[kDirectionCount][3] = {{97, 94, 100}, {98, 95, 102}, {99, 96, 101}};

// Layers of the fight's animations.
static constexpr uint32_t kEvadeSaurianLayer = Saurian::kSaurianLayer;
static constexpr uint32_t kEvadeHeroLayer = Saurian::kHeroLayer;
static constexpr uint32_t kEvadeObjectLayer = Saurian::kObjectLayer;
// Play requests: one-shot moves, circling loops, the idle follow-up.
static constexpr float kfEvadeBlend = 0.2f;
static constexpr float kfEvadeIdleBlend = 0.25f;
// The transition camera's registration.
static constexpr uint32_t kEvadeCameraPriority = 7;
static constexpr uint32_t kEvadeCameraLayer = 0;
static constexpr uint32_t kEvadeCameraTransition = 3;
// The platforms' physics while they float.
static constexpr uint32_t kEvadePlatformPrim = 0;
static constexpr uint32_t kEvadePlatformPrimFlag = 1;
static constexpr uint32_t kEvadePlatformEnvFlags = 0x123;
static constexpr uint32_t kEvadePlatformObjFlags = 0x256;
// Close combat.
static constexpr uint32_t kEvadeStickInput = 51;
static constexpr uint32_t kEvadeAttackInput = 79;
static constexpr uint32_t kEvadeInputMask = 128;
static constexpr float kfEvadeStickDeadZone = 0.25f;
// 35 degrees. The attack timer runs down while the two are within this angle of standing opposite
// each other across the platform's centre.
static constexpr float kfEvadeFacingAngle = 0.610865f;
// 90 degrees. Beyond it the hero has come too far round and is thrown to the side.
static constexpr float kfEvadeSideAngle = 1.5707964f;
static constexpr float kfEvadeHeroCircling = 1.6362461f;
static constexpr float kfEvadeHeroCirclingAccel = 12.566371f;
static constexpr float kfEvadeHeroCirclingBrake = 3.1415927f;
static constexpr float kfEvadeSaurianCircling = 1.3089969f;
static constexpr float kfEvadeFirstAttackDelay = 2.0f;
static constexpr float kfEvadeIdleAttackDelay = 1.5f;
static constexpr float kfEvadeCirclingDelay = 0.5f;
static constexpr float kfEvadeCirclingPause = 0.75f;
static constexpr float kfEvadeCirclingRunBase = 1.0f;
static constexpr float kfEvadeCirclingRunSpread = 2.0f;
// Base of the block counter, to which a draw adds 0 or 1: one or two attacks are blocked before
// the first throw, two or three before later ones.
static constexpr uint32_t kEvadeFirstBlocks = 1;
static constexpr uint32_t kEvadeLaterBlocks = 2;
static constexpr uint32_t kEvadePromptPriority = 9;
static constexpr uint32_t kEvadePromptText = 0x23274D05;
static constexpr uint32_t kEvadePromptSecondText = 0x4E962D73;
static constexpr uint32_t kEvadePromptedAttacks = 3;
static constexpr float kfEvadeTimeScaleBlendOut = 0.05f;
static constexpr float kfEvadePairDistance = 2.0f;
static constexpr float kfEvadePairMinApart = 0.000001f;
static constexpr float kfEvadeSideThrowAngle = 0.9599311f;
static constexpr float kfEvadeThrowStart = 2.0f;
static constexpr float kfEvadeThrowDistance = 10.0f;
// Projections shorter than this keep the frame's front axis.
static constexpr float kfEvadeMinProjectionSq = 0.001f;
// The hero animations' event window.
static constexpr uint32_t kEvadeEventWindow = 0;
// The generator's largest draw: a draw over it lies in [0, 1].
static constexpr float kfEvadeRandTop = 32767.0f;
// The hero state flag of a hero standing on the ground.
static constexpr uint32_t kEvadeHeroOnGround = 0x01;
static const BXVector3 skEvadeUp(0.0f, 1.0f, 0.0f);

// The position starts at the origin, so that is what callers work with when GetPos writes nothing.
static BXVector3 EvadePosOf(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

static BXMatrix3 EvadeFrame(const BXVector3& right, const BXVector3& up, const BXVector3& at)
{
    BXMatrix3 frame;
    frame.SetRow(BXMatrix3::kRightRow, right);
    frame.SetRow(BXMatrix3::kUpRow, up);
    frame.SetRow(BXMatrix3::kAtRow, at);
    return frame;
}

// Upright, facing along a horizontal unit direction.
static BXMatrix3 EvadeFacing(const BXVector3& at)
{
    // The right axis is up x front, written out for a level front. A front of (0, 0, 1) gives a
    // right of (1, 0, 0). A front with height or another length would not give a proper frame
    // here.
    return EvadeFrame(BXVector3(at.z, 0.0f, -at.x), skEvadeUp, at);
}

// Turned half a turn about its up axis.
static BXMatrix3 EvadeTurned(const BXMatrix3& frame)
{
    // Right and front are both negated. Flipping just one of them would mirror the frame instead
    // of turning it.
    return EvadeFrame(-frame.GetRight(), frame.GetUp(), -frame.GetAt());
}

// Height is dropped before normalising, which is what EvadeFacing needs. The two points have to
// differ on the ground plane to give a direction.
static BXVector3 EvadeFlatDirection(const BXVector3& from, const BXVector3& to)
{
    BXVector3 way(to.x - from.x, 0.0f, to.z - from.z);
    way.Normalize();
    return way;
}

// An object's frame, its side axis up x front; what cannot be read stays.
static BXMatrix3 EvadeFrameOf(GameObjHandle object, BXVector3& pos)
{
    BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), where = pos;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, &up, &at, &where);
    pos = BXVector3(where);
    return EvadeFrame(BXVector3(up) ^ BXVector3(at), BXVector3(up), BXVector3(at));
}

static void EvadePlace(GameObjHandle object, const BXVector3& pos, const BXMatrix3& frame)
{
    const BUVector3 up = frame.GetUp();
    const BUVector3 at = frame.GetAt();
    const BUVector3 where = pos;
    GLAPIGameObj::SetPos(object, nullptr, &up, &at, &where);
}

// Used with placement by hand: speed left in the body would carry it away from the place just set.
static void EvadeStopMoving(GameObjHandle object)
{
    if (gpAPIPhysic == nullptr)
        return;
    gpAPIPhysic->SetLinearVelocity(object, nullptr, BXVector3::sZero);
    gpAPIPhysic->SetAngularVelocity(object, nullptr, BXVector3::sZero);
}

static AnimCuePlayParams EvadePlay(ResourceHandle anim, uint32_t flags, uint8_t transition, float blend)
{
    AnimCuePlayParams play;
    play.muiFlags = flags;
    play.muiCue = anim;
    play.mucTransition = transition;
    play.mfTransitionTime = blend;
    return play;
}

static AnimCuePlayParams EvadeOneShot(ResourceHandle anim)
{
    return EvadePlay(anim, AnimCueParams::kHold, AnimCueParams::kTransitionBlendEnded, kfEvadeBlend);
}

static AnimCuePlayParams EvadeLoop(ResourceHandle anim)
{
    return EvadePlay(anim, AnimCueParams::kLoop, AnimCueParams::kTransitionBlendEnded, kfEvadeBlend);
}

// Built anew at each use, so it follows whichever object is the hero at that moment.
static AnimTreeHelper EvadeHeroAnims()
{
    return AnimTreeHelper(AnimTreeHelper::kOwnTree, PlayerData::smPlayerInfo.mhHero);
}

static bool EvadeIsPressed(uint32_t input)
{
    return gpAPIInput != nullptr && gpAPIInput->IsInputDown(input, kEvadeInputMask);
}

// The two animation helpers start without an object. Activate binds the Saurian's; the other is
// bound by the state that needs it, to a platform or to the antidote.
SaurianEvadePhase3::SaurianEvadePhase3()
    : BaseModule(STATE_COUNT, kLayerCount), mOtherAnims(AnimTreeHelper::kOwnTree, kNoGameObjHandle),
      mSaurianAnims(AnimTreeHelper::kOwnTree, kNoGameObjHandle), mStartFrame(EvadeFacing(BXVector3(0.0f, 0.0f, 1.0f))),
      mEndFrame(mStartFrame)
{
    SetStateFn(STATE_EVADE, static_cast<StepFn>(&SaurianEvadePhase3::UpdateEvade),
               static_cast<TransitionFn>(&SaurianEvadePhase3::EnterEvade), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_BIG_PLATFORM_ATTACK, static_cast<StepFn>(&SaurianEvadePhase3::UpdateBigPlatformAttack),
               static_cast<TransitionFn>(&SaurianEvadePhase3::EnterBigPlatformAttack),
               static_cast<TransitionFn>(&SaurianEvadePhase3::ExitBigPlatformAttack), nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_CLOSE_COMBAT, static_cast<StepFn>(&SaurianEvadePhase3::UpdateCloseCombat),
               static_cast<TransitionFn>(&SaurianEvadePhase3::EnterCloseCombat),
               static_cast<TransitionFn>(&SaurianEvadePhase3::ExitCloseCombat), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_BLOCK_THROW, static_cast<StepFn>(&SaurianEvadePhase3::UpdateBlockThrow),
               static_cast<TransitionFn>(&SaurianEvadePhase3::EnterBlockThrow), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_SIDE_THROW, static_cast<StepFn>(&SaurianEvadePhase3::UpdateSideThrow),
               static_cast<TransitionFn>(&SaurianEvadePhase3::EnterSideThrow), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_MASH_IN_PART1, static_cast<StepFn>(&SaurianEvadePhase3::UpdateMashInPart1),
               static_cast<TransitionFn>(&SaurianEvadePhase3::EnterMashInPart1),
               static_cast<TransitionFn>(&SaurianEvadePhase3::ExitMashInPart1), nullptr, nullptr, nullptr, kNoState);
}

// The cast is unchecked beyond the assert, so this module may be registered with nothing but a
// Saurian.
Saurian& SaurianEvadePhase3::Owner() const
{
    BU_ASSERT(GetOwner() != nullptr, "the evade module runs registered with the Saurian");
    return *static_cast<Saurian*>(GetOwner());
}

ResourceHandle SaurianEvadePhase3::Anim(uint32_t index) const
{
    return Owner().GetAnim(index);
}

float SaurianEvadePhase3::Draw()
{
    return static_cast<float>(MathUtil::smRandGen.Rand()) / kfEvadeRandTop;
}

// --- Switching --------------------------------------------------------------------------------

static GameObjHandle EvadeFind(const Saurian& boss, Saurian::Block_e block, uint32_t offset, GameObjectTypes_e type)
{
    const BaseArgs* args = boss.GetBlock(block);
    if (args == nullptr)
        return kNoGameObjHandle;
    return GLAPIGameObj::FindGameObjFromCRC(type, args->ReadField<uint32_t>(offset, kNoGameObjHandle));
}

// A missing block reads as kNone, which EvadeFindBone turns into kNoBone, so absent data ends in
// the moves' own fallbacks.
static uint32_t EvadeBlockWord(const Saurian& boss, Saurian::Block_e block, uint32_t offset)
{
    const BaseArgs* args = boss.GetBlock(block);
    return args != nullptr ? args->ReadField<uint32_t>(offset, SaurianEvadePhase3::kNone) : SaurianEvadePhase3::kNone;
}

static uint32_t EvadeFindBone(GameObjHandle object, uint32_t name)
{
    if (gpAPI3dObj == nullptr || object == kNoGameObjHandle || name == SaurianEvadePhase3::kNone)
        return SaurianEvadePhase3::kNoBone;
    return gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr, name);
}

// The order carries dependencies. InitPlatforms hands on the friction that DeactivatePhysic saved,
// the bone lookup needs the first platform, and FindFarTarget needs the whole list. The target
// must be set before the evade state is requested, because EnterEvade reads it.
void SaurianEvadePhase3::Activate(LogicModuleEnabled_MsgData&)
{
    Saurian& boss = Owner();
    const GameObjHandle self = boss.mhSelf;
    GLAPIGameObj::Activate(EvadeFind(boss, Saurian::BLOCK_PHASE1, Saurian::kP1SecondObject, GAMEOBJ_BASE), nullptr,
                           GLAPIGameObj::kActivateOffUnregister);
    mArenaCentre = EvadePosOf(boss.GetPhase3Checkpoint());
    DeactivatePhysic();
    InitPlatforms();
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr,
                                CombatTableManager::kMsgNotTargetable, &self, sizeof(self), ENGINE_STATE_CURRENT_PHASE);
    WebshotTargetModule::UnregisterTarget(self);
    WebshotTargetModule::RegisterTarget(self);
    // Makes the Saurian the listener of the scripted web rush; HandleMessageWhenActive answers its
    // kListenerActivated by handing over to the immobilised move. Deactivate clears the listener
    // again.
    WebRushScripted::SetListener(self, 0);

    // Bones are looked up once, on the first platform, and the indices are then used on all of
    // them, so the platforms must share one bone layout. An empty list leaves both indices at
    // kNoBone.
    const GameObjHandle first = mPlatforms.empty() ? kNoGameObjHandle : mPlatforms.front();
    muiBoneA = EvadeFindBone(first, EvadeBlockWord(boss, Saurian::BLOCK_PHASE3, kP3BoneA));
    muiBoneB = EvadeFindBone(first, EvadeBlockWord(boss, Saurian::BLOCK_PHASE3, kP3BoneB));
    // CheckLeapAttackToCenter moves this object under the hero and leaps at it.
    mhMarker = EvadeFind(boss, Saurian::BLOCK_PHASE3, kP3LeapMarker, GAMEOBJ_BASE);
    mhCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, Saurian::kTransitionCamera);
    mSaurianAnims = boss.mAnimHelper;
    mhTarget = FindFarTarget();
    // Completed dodge sequences count toward the closing sequence from zero at every activation.
    muiCompletedDodges = 0;
    mbPlatformJump = 1;
    mHold.Init(self, &boss);
    SetNextState(STATE_EVADE, kMainLayer);
}

// The Saurian floats: no gravity, no velocity, no friction, no physics
// context.
void SaurianEvadePhase3::DeactivatePhysic()
{
    const GameObjHandle self = Owner().mhSelf;
    if (gpAPIPhysic == nullptr)
        return;
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(self, nullptr, params);
    params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetPhysicParams(self, nullptr, params);
    EvadeStopMoving(self);
    gpAPIPhysic->GetPhysicParams(self, nullptr, params);
    // Read before it is zeroed, since Deactivate puts it back and InitPlatforms gives it to the
    // platforms. A second activation with no Deactivate between them would save 0 instead.
    mfSavedFriction = params.friction;
    params.friction = 0.0f;
    gpAPIPhysic->SetPhysicParams(self, nullptr, params);
    muiSavedContext = gpAPIPhysic->GetContext(self, nullptr);
    gpAPIPhysic->SetContext(self, nullptr, 0);
}

// The list is rebuilt only when platforms were broken: every platform of
// the block comes back, floating and switched on.
void SaurianEvadePhase3::InitPlatforms()
{
    const BaseArgs* block = Owner().GetBlock(Saurian::BLOCK_PHASE3);
    // The fixed fields must reach far enough to hold the list's header, or the reads below would
    // run past the block.
    if (block == nullptr || !block->Covers(Saurian::kP3Platforms, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto* names = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(block) +
                                                                           Saurian::kP3Platforms);
    const unsigned int count = names->GetCount(*block, Saurian::kPlatformEntrySize);
    // UpdateBigPlatformAttack takes a broken platform out of the list, so a full count means
    // nothing broke. With six named and five left, all six are set up again and return to the
    // block's order.
    if (mPlatforms.size() == count)
        return;
    mPlatforms.clear();
    mPlatforms.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        const uint32_t name = names->Get(i)->ReadField<uint32_t>(Saurian::kPlatformEntryName, kNoGameObjHandle);
        const GameObjHandle platform = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
        // A platform that is not found is still stored. Leaving it out would keep the list shorter
        // than the count and cause a rebuild at every activation.
        mPlatforms.push_back(platform);
        if (gpAPIPhysic != nullptr) {
            PSPhysicParams params;
            gpAPIPhysic->GetPhysicParams(platform, nullptr, params);
            params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
            params.friction = mfSavedFriction;
            gpAPIPhysic->SetPhysicParams(platform, nullptr, params);
            gpAPIPhysic->SetBodyActivationState(platform, nullptr, PSBody::kStateActive);
            gpAPIPhysic->SetMass(platform, nullptr, 0.0f);
            gpAPIPhysic->ColPrimFlagsAdd(platform, nullptr, kEvadePlatformPrim, kEvadePlatformPrimFlag);
            gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(platform, nullptr, kEvadePlatformPrim, kEvadePlatformEnvFlags);
            gpAPIPhysic->ColPrimCollisionFlagsObjAdd(platform, nullptr, kEvadePlatformPrim, kEvadePlatformObjFlags);
        }
        GLAPIGameObj::Activate(platform, nullptr, GLAPIGameObj::kActivateOn);
        // The child is what a big attack switches off when it breaks the platform, so it has to be
        // switched on separately.
        GLAPIGameObj::Activate(GLAPIGameObj::GetChild(platform, nullptr), nullptr, GLAPIGameObj::kActivateOn);
    }
}

// Undoes the friction, the physics context, the combat table's entry and the web-rush listener. It
// relies on the values Activate saved and so must follow an activation.
void SaurianEvadePhase3::Deactivate(LogicModuleDisabled_MsgData&)
{
    const GameObjHandle self = Owner().mhSelf;
    if (gpAPIPhysic != nullptr) {
        PSPhysicParams params;
        gpAPIPhysic->GetPhysicParams(self, nullptr, params);
        params.friction = mfSavedFriction;
        gpAPIPhysic->SetPhysicParams(self, nullptr, params);
        gpAPIPhysic->SetContext(self, nullptr, muiSavedContext);
    }
    WebshotTargetModule::UnregisterTarget(self);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgTargetable,
                                &self, sizeof(self), ENGINE_STATE_CURRENT_PHASE);
    WebshotTargetModule::RegisterTarget(self);
    WebRushScripted::SetListener(kNoGameObjHandle, 0);
}

uint32_t SaurianEvadePhase3::HandleMessageWhenActive(uint32_t id, void* data)
{
    // The module's own machine is asked to stop before the owner's main layer passes to the
    // immobilised move.
    if (id == Vantor_WebRushScripted::kListenerActivated) {
        SetNextState(kNoState, kMainLayer);
        Owner().SetNextModule(mpImmobilized, kMainLayer);
        return 1;
    }
    // Id 0 is the end of an animation, and its data is filled in rather than just read.
    if (id == 0) {
        HandleAnimEnd(static_cast<AnimCueEnd_MsgData*>(data));
        return 1;
    }
    return BaseModule::HandleMessageWhenActive(id, data);
}

// Every animation of the Saurian that ends is followed by its idle.
uint32_t SaurianEvadePhase3::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    if (end == nullptr)
        return 1;
    // The follow-up goes back to the sender in the same record. A new one-shot played by a state
    // replaces it, so the idle bridges a gap between moves.
    end->muiNextCue = Anim(kAnimIdle);
    end->muiFlags = AnimCueParams::kNotifyEnd;
    end->mucTransition = AnimCueParams::kTransitionBlendEnded;
    end->mfTransitionTime = kfEvadeIdleBlend;
    return 1;
}

// --- Targets ----------------------------------------------------------------------------------

GameObjHandle SaurianEvadePhase3::FindFarTarget() const
{
    // Picks the platform farthest from the hero, not from the Saurian. Platforms within the
    // minimum leap are passed over, which rules out the one it stands on.
    const BXVector3 self = EvadePosOf(Owner().mhSelf);
    const BXVector3 hero = EvadePosOf(PlayerData::smPlayerInfo.mhHero);
    GameObjHandle found = kNoGameObjHandle;
    // Below any squared distance, so a platform at the hero's exact place can still be chosen.
    float farthest = -1.0f;
    for (GameObjHandle platform : mPlatforms) {
        const BXVector3 pos = EvadePosOf(platform);
        if ((pos - self).SquaredLength() <= kfMinLeapSq)
            continue;
        const float distance = (pos - hero).SquaredLength();
        if (distance > farthest) {
            farthest = distance;
            found = platform;
        }
    }
    return found;
}

GameObjHandle SaurianEvadePhase3::FindNearTarget(float range) const
{
    const BXVector3 self = EvadePosOf(Owner().mhSelf);
    const BXVector3 hero = EvadePosOf(PlayerData::smPlayerInfo.mhHero);
    // AfterLanding asks for an unlimited range with the largest float, whose square would
    // overflow. Ranges from its square root upward use the largest float directly.
    const float rangeSq =
        range < std::sqrt(std::numeric_limits<float>::max()) ? range * range : std::numeric_limits<float>::max();
    GameObjHandle found = kNoGameObjHandle;
    float nearest = std::numeric_limits<float>::max();
    for (GameObjHandle platform : mPlatforms) {
        const BXVector3 pos = EvadePosOf(platform);
        const float distance = (pos - hero).SquaredLength();
        if ((pos - self).SquaredLength() <= kfMinLeapSq || distance > rangeSq)
            continue;
        // The first candidate is accepted without a comparison, so one whose squared distance
        // equals the starting limit is not lost.
        if (found == kNoGameObjHandle || distance < nearest) {
            nearest = distance;
            found = platform;
        }
    }
    return found;
}

GameObjHandle SaurianEvadePhase3::FindRandomTarget() const
{
    if (mPlatforms.empty())
        return kNoGameObjHandle;
    std::vector<GameObjHandle> order(mPlatforms);
    // Swaps each place with a drawn one. Without the utility interface the draw is 0, and the
    // result is a fixed order.
    for (size_t i = 0; i < order.size(); ++i) {
        const uint32_t draw = gpAPIUtil != nullptr ? gpAPIUtil->Rand() : 0;
        std::swap(order[i], order[draw % order.size()]);
    }
    const BXVector3 self = EvadePosOf(Owner().mhSelf);
    GameObjHandle found = kNoGameObjHandle;
    // The loop does not stop at a match: the last platform far enough away in the shuffled order
    // wins. If none qualifies, MoveTo falls back to FindFarTarget.
    for (GameObjHandle platform : order) {
        if ((EvadePosOf(platform) - self).SquaredLength() > kfMinLeapSq)
            found = platform;
    }
    return found;
}

bool SaurianEvadePhase3::IsStateRequested() const
{
    return StateRequest::IsPending(*this, kMainLayer);
}

// A state that runs already starts over.
void SaurianEvadePhase3::RequestOrReenter(uint32_t state)
{
    // Requesting the running state does not enter it again by itself, yet a leap followed by
    // another leap is the normal case. The forced transition makes the enter function run and read
    // the new target.
    SetNextState(state, kMainLayer);
    if (GetCurrentState(kMainLayer) == state && gpAPILogic != nullptr)
        gpAPILogic->ForceStateTransition();
}

void SaurianEvadePhase3::MoveTo(GameObjHandle target)
{
    // Set before the request because EnterEvade reads it. If FindFarTarget finds nothing either,
    // the Saurian leaps on the spot.
    mhTarget = target != kNoGameObjHandle ? target : FindFarTarget();
    RequestOrReenter(STATE_EVADE);
}

// Falls back first to the platform nearest the hero within range, then to the checkpoint. The
// checkpoint is not in the platform list, so landing there breaks nothing.
void SaurianEvadePhase3::LeapBigAttackTo(GameObjHandle target)
{
    if (target == kNoGameObjHandle)
        target = FindNearTarget(kfNearBigAttackRange);
    if (target == kNoGameObjHandle)
        target = Owner().GetPhase3Checkpoint();
    mhTarget = target;
    RequestOrReenter(STATE_BIG_PLATFORM_ATTACK);
}

// True means the next step has been chosen and the caller must not request another. The hero has
// to be near the Saurian and standing on the ground.
bool SaurianEvadePhase3::CheckToAttack()
{
    const BXVector3 hero = EvadePosOf(PlayerData::smPlayerInfo.mhHero);
    if ((hero - EvadePosOf(Owner().mhSelf)).SquaredLength() >= kfAttackReachSq ||
        (PlayerData::smuiHeroStateFlags & kEvadeHeroOnGround) == 0)
        return false;
    // With the hero at the arena's centre the phase move ends through the owner, and no close
    // combat starts.
    if ((hero - mArenaCentre).SquaredLength() < kfCentreReachSq) {
        Owner().CatchEventEnd(Saurian::kEventPhaseMove);
        return true;
    }
    // The hero goes to the hold before the state is requested, because UpdateCloseCombat gives up
    // as soon as the hold has no owner.
    mHold.HandToHero();
    SetNextState(STATE_CLOSE_COMBAT, kMainLayer);
    return true;
}

bool SaurianEvadePhase3::CheckLeapAttackToCenter()
{
    const BXVector3 hero = EvadePosOf(PlayerData::smPlayerInfo.mhHero);
    if ((hero - mArenaCentre).SquaredLength() >= kfCentreReachSq)
        return false;
    // The marker takes the hero's place on the ground plane but the centre's height. With the
    // centre at height 5 and the hero at (2, 7, 3) it lands at (2, 5, 3), so a jumping hero does
    // not lift the target.
    const BUVector3 where(hero.x, mArenaCentre.y, hero.z);
    GLAPIGameObj::SetPos(mhMarker, nullptr, nullptr, nullptr, &where);
    LeapBigAttackTo(mhMarker);
    return true;
}

// The centre comes first: a hero standing there is leapt at, so from here CheckToAttack meets a
// hero away from the centre. After a big attack there is no such check, and the centre case in
// CheckToAttack ends the phase move.
void SaurianEvadePhase3::AfterLanding()
{
    if (CheckLeapAttackToCenter() || CheckToAttack())
        return;
    const uint32_t draw = gpAPIUtil != nullptr ? gpAPIUtil->Rand() : 0;
    // An odd draw picks the platform farthest from the hero, an even one the nearest. Without the
    // utility interface the nearest is used.
    MoveTo((draw & 1) != 0 ? FindFarTarget() : FindNearTarget(std::numeric_limits<float>::max()));
}

void SaurianEvadePhase3::AfterBigAttack()
{
    if (!CheckToAttack())
        MoveTo(FindRandomTarget());
}

// --- Moves ------------------------------------------------------------------------------------

bool SaurianEvadePhase3::Is3D(GameObjHandle object) const
{
    // Tells a platform, which has bones and animations to use, from a plain target such as the
    // marker or the checkpoint.
    return object != kNoGameObjHandle && GLAPIGameObj::GetType(object, nullptr) == GAMEOBJ_3DOBJ;
}

// A bone's world place; the object's own place when the bone is not found.
BXVector3 SaurianEvadePhase3::BonePos(GameObjHandle object, uint32_t bone) const
{
    BUVector3 pos = EvadePosOf(object);
    if (bone != kNoBone && gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(object, nullptr, bone, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

void SaurianEvadePhase3::ReadOwnStart()
{
    mStartFrame = EvadeFrameOf(Owner().mhSelf, mStartPos);
}

// The end of a move: a platform's bone, or the target object itself. What
// cannot be read keeps the start: without a target the Saurian leaps on the
// spot.
void SaurianEvadePhase3::ReadTargetEnd(uint32_t bone)
{
    // Starting from the start frame gives the fallback, so ReadOwnStart has to run first.
    mEndPos = mStartPos;
    mEndFrame = mStartFrame;
    if (mhTarget == kNoGameObjHandle)
        return;
    if (!Is3D(mhTarget)) {
        mEndFrame = EvadeFrameOf(mhTarget, mEndPos);
        return;
    }
    if (bone == kNoBone || gpAPI3dObj == nullptr)
        return;
    // Seeded with the current end, so an axis the call leaves unwritten keeps a usable value.
    BUVector3 right = mEndFrame.GetRight(), up = mEndFrame.GetUp(), at = mEndFrame.GetAt(), pos = mEndPos;
    gpAPI3dObj->BoneGetWorldPos(mhTarget, nullptr, bone, &right, &up, &at, &pos);
    mEndPos = BXVector3(pos);
    mEndFrame = EvadeFrame(BXVector3(right), BXVector3(up), BXVector3(at));
}

void SaurianEvadePhase3::LoadChannel(uint32_t entry, uint32_t channel)
{
    // Everything is reset first. A missing entry or channel then leaves the index at -1 and not at
    // the previous move's curve, and StepMove goes by plain progress.
    mChannel = AnimChannelHelper();
    miChannel = -1;
    mfChannelFirst = mfChannelLast = 0.0f;
    const Saurian& boss = Owner();
    // Compares with the number of entries really filled, a stricter limit than the table size
    // GetAnimChannel checks.
    const ResourceHandle resource = entry < boss.GetAnimCount() ? boss.GetAnimChannel(entry) : kNoResourceHandle;
    if (resource == kNoResourceHandle)
        return;
    mChannel.Initialize(resource);
    miChannel = mChannel.FindIndexById(channel);
    if (miChannel < 0)
        return;
    mfChannelFirst = mChannel.GetByIndexFromTime(static_cast<unsigned int>(miChannel), 0.0f);
    mfChannelLast = mChannel.GetByIndexFromTime(static_cast<unsigned int>(miChannel), mChannel.GetDuration());
}

// The Saurian's animation's progress: 1 without a length, so a move whose
// animation is missing ends at once.
float SaurianEvadePhase3::Progress()
{
    return AnimMoveRatio::Progress(mSaurianAnims.GetTime(kEvadeSaurianLayer),
                                   mSaurianAnims.GetDuration(kEvadeSaurianLayer));
}

bool SaurianEvadePhase3::SaurianAnimEnded()
{
    return Progress() >= 1.0f;
}

// One step of a move along the move channel; true at its end.
bool SaurianEvadePhase3::StepMove()
{
    const float v = Progress();
    float sample = mfChannelFirst;
    // Progress is scaled to the channel's own length, which may differ from the animation's:
    // halfway through the animation samples a 2-second channel at 1 second.
    if (miChannel >= 0)
        sample = mChannel.GetByIndexFromTime(static_cast<unsigned int>(miChannel), v * mChannel.GetDuration());
    const float a = AnimMoveRatio::Channel(sample, mfChannelFirst, mfChannelLast, v);
    BXMatrix3 frame;
    frame.Slerp(mStartFrame, mEndFrame, a);
    const GameObjHandle self = Owner().mhSelf;
    // The place is worked out from the fixed start each time, so errors do not pile up. From x 4
    // to x 12 a ratio of 0.25 gives x 6.
    EvadePlace(self, mStartPos + (mEndPos - mStartPos) * a, frame);
    EvadeStopMoving(self);
    // The end is judged by the animation's progress and not by the curve, which may reach its last
    // value earlier.
    return v >= 1.0f;
}

// --- Evade ------------------------------------------------------------------------------------

void SaurianEvadePhase3::EnterEvade(uint32_t)
{
    ReadOwnStart();
    // Evades land on bone B of the platform, big attacks on bone A.
    ReadTargetEnd(muiBoneB);
    // The part of the leap along the Saurian's right axis. A way of (3, 0, 4) with a right of (1,
    // 0, 0) gives 3, which is then held against the sideways limit on either side.
    const float lateral = (mEndPos - mStartPos) * mStartFrame.GetRight();
    uint32_t anim = kAnimJumpStraight;
    uint32_t channel = kChannelJumpStraight;
    if (lateral > kfLateralJump) {
        anim = kAnimJumpRight;
        channel = kChannelJumpRight;
    } else if (lateral < -kfLateralJump) {
        anim = kAnimJumpLeft;
        channel = kChannelJumpLeft;
    }
    mSaurianAnims.Play(kEvadeSaurianLayer, EvadeOneShot(Anim(anim)));
    LoadChannel(anim, channel);
}

void SaurianEvadePhase3::UpdateEvade(float)
{
    if (!StepMove())
        return;
    // Stored before AfterLanding, which may put a new platform in mhTarget.
    mhLastPlatform = mhTarget;
    AfterLanding();
}

// --- Big platform attack ----------------------------------------------------------------------

// The end's front: the start's front laid into the plane of the end's up
// axis, when that leaves enough of it.
void SaurianEvadePhase3::DeriveEndFront()
{
    const BXVector3 up = mEndFrame.GetUp();
    const BXVector3 front = mStartFrame.GetAt();
    // Removes the part of the front that points along the end's up axis. A front of (0, 0, 1) and
    // an up of (0, 0.6, 0.8) leave (0, -0.48, 0.36), normalised to (0, -0.8, 0.6). A front nearly
    // parallel to up leaves almost nothing, and the end frame stays as it was.
    BXVector3 at = front - up * (front * up);
    if (at.SquaredLength() <= kfEvadeMinProjectionSq)
        return;
    at.Normalize();
    mEndFrame = EvadeFrame(up ^ at, up, at);
}

void SaurianEvadePhase3::EnterBigPlatformAttack(uint32_t)
{
    ReadOwnStart();
    ReadTargetEnd(muiBoneA);
    const BXVector3 up = mStartFrame.GetUp();
    const BXVector3 way = mEndPos - mStartPos;
    // Turns the start frame toward the target within the Saurian's own ground plane, so the leap
    // begins facing its goal. For a goal straight above or below, the old facing is kept.
    BXVector3 at = way - up * (way * up);
    if (at.SquaredLength() > kfEvadeMinProjectionSq) {
        at.Normalize();
        mStartFrame = EvadeFrame(up ^ at, up, at);
    }
    // Has to follow the turn above, since it derives the end's front from the start frame.
    DeriveEndFront();
    mSaurianAnims.PlayAndMove(kEvadeSaurianLayer, EvadeOneShot(Anim(kAnimBigAttack)), mStartPos, mStartFrame, false,
                              nullptr, 0);
    LoadChannel(kAnimBigAttack, kChannelBigAttack);
    if (!Is3D(mhTarget))
        return;
    mOtherAnims = AnimTreeHelper(AnimTreeHelper::kOwnTree, mhTarget);
    mOtherAnims.Play(kEvadeObjectLayer, EvadeOneShot(Anim(kAnimPlatformHit)));
}

void SaurianEvadePhase3::UpdateBigPlatformAttack(float)
{
    // The hit platform plays an animation of its own, so its bone can move during the leap. The
    // end point is read again on each update to land on it.
    if (Is3D(mhTarget)) {
        mEndPos = BonePos(mhTarget, muiBoneA);
        DeriveEndFront();
    }
    if (!StepMove())
        return;
    mhLastPlatform = mhTarget;
    // The broken platform is overwritten by the last entry and the list shortened: breaking A in
    // A, B, C leaves C, B. The order changes, so an index into the list does not stay valid past
    // this point. A target outside the list, such as the marker, skips the step.
    const auto broken = std::find(mPlatforms.begin(), mPlatforms.end(), mhTarget);
    if (broken != mPlatforms.end()) {
        *broken = mPlatforms.back();
        mPlatforms.pop_back();
        GLAPIGameObj::Activate(GLAPIGameObj::GetChild(mhTarget, nullptr), nullptr,
                               GLAPIGameObj::kActivateOffUnregister);
    }
    AfterBigAttack();
}

void SaurianEvadePhase3::ExitBigPlatformAttack(uint32_t)
{
    // Uses the platform stored at landing, because choosing the next move may already have
    // replaced mhTarget.
    if (!Is3D(mhLastPlatform))
        return;
    AnimTreeHelper(AnimTreeHelper::kOwnTree, mhLastPlatform)
        .Play(kEvadeObjectLayer, EvadeOneShot(Anim(kAnimPlatformLeft)));
}

// --- Close combat -----------------------------------------------------------------------------

void SaurianEvadePhase3::EnterCloseCombat(uint32_t)
{
    const BXVector3 self = EvadePosOf(Owner().mhSelf);
    // Close combat belongs to the platform nearest the Saurian. It is kept as an index into the
    // list, which the closing sequence checks again before using it.
    muiFightPlatform = kNone;
    float nearest = std::numeric_limits<float>::max();
    for (uint32_t i = 0; i < mPlatforms.size(); ++i) {
        const float distance = (EvadePosOf(mPlatforms[i]) - self).SquaredLength();
        if (distance < nearest) {
            nearest = distance;
            muiFightPlatform = i;
        }
    }
    if (muiFightPlatform != kNone) {
        const GameObjHandle platform = mPlatforms[muiFightPlatform];
        // Halfway between the platform's two bones; both fighters circle about this point and face
        // it.
        mFightCentre = (BonePos(platform, muiBoneA) + BonePos(platform, muiBoneB)) * 0.5f;
    }
    // kNone differs from every direction, standing included, so the first update starts both
    // circling animations even when nobody moves.
    muiCombo = muiDodge = muiHeroDirection = muiSaurianAnimDirection = kNone;
    muiCirclingDirection = 0;
    muiBlockCounter = kEvadeFirstBlocks + MathUtil::smRandGen.Rand() % 2;
    // The fight opens with the guard up, so the first time the attack timer runs out it lowers the
    // guard instead of attacking.
    mucFlags = static_cast<uint8_t>((mucFlags & ~kFlagBlocking) | kFlagGuarded);
    mfAttackTimer = kfEvadeFirstAttackDelay * Draw();
    mfCirclingTimer = kfEvadeCirclingDelay * Draw();
    Owner().mbHeadTracking = 1;
}

void SaurianEvadePhase3::ExitCloseCombat(uint32_t)
{
    Owner().mbHeadTracking = 0;
}

// Runs on each update of close combat and does nothing while the transition camera is active. If
// another camera has taken over, this one is registered again.
void SaurianEvadePhase3::KeepTransitionCamera()
{
    if (gpAPILogic == nullptr)
        return;
    GameObjHandle active = kNoGameObjHandle;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetActiveCamHandle, &active);
    if (active == mhCamera)
        return;
    gpAPILogic->PostMessage(mhCamera, nullptr, CameraWebRush::kMsgStepAnimated, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    RegisterCamData request{kEvadeCameraPriority, kEvadeCameraLayer, mhCamera, kEvadeCameraTransition};
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister, &request);
}

void SaurianEvadePhase3::UnregisterTransitionCamera()
{
    if (gpAPILogic == nullptr)
        return;
    RegisterCamData request{kEvadeCameraPriority, kEvadeCameraLayer, mhCamera, kEvadeCameraTransition};
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister, &request);
}

void SaurianEvadePhase3::UpdateCloseCombat(float dt)
{
    // A hold without an owner no longer has the hero, so the Saurian leaves the combat with an
    // evade.
    if (mHold.GetOwner() == nullptr) {
        MoveTo(kNoGameObjHandle);
        return;
    }
    KeepTransitionCamera();
    MoveStep(dt);
    // MoveStep may have asked for a side throw. Going on would let the steps below start an attack
    // or a block over it.
    if (IsStateRequested())
        return;
    // The Saurian comes first. If it starts an attack here, the combo index is set and
    // HeroAttackStep ignores a press in the same update.
    SaurianAttackStep();
    HeroAttackStep();
}

void SaurianEvadePhase3::MoveStep(float dt)
{
    // Circling, turning and the attack timer stand still during a combo, a dodge sequence or a
    // block.
    if (muiCombo != kNone || muiDodge != kNone || (mucFlags & kFlagBlocking) != 0)
        return;
    HUDButtonPrompts::RemoveAction(kEvadePromptPriority);
    // The sign is flipped, so a raw value of -0.6 becomes 0.6 and direction 1.
    const float stick = gpAPIInput != nullptr ? -gpAPIInput->GetInput(kEvadeStickInput, kEvadeInputMask) : 0.0f;
    uint32_t direction = 0;
    if (std::fabs(stick) > kfEvadeStickDeadZone)
        direction = stick > 0.0f ? 1 : 2;

    const BXVector3 self = EvadePosOf(Owner().mhSelf);
    const BXVector3 hero = EvadePosOf(PlayerData::smPlayerInfo.mhHero);
    // Compares the Saurian's direction from the centre with the hero's line through it. With the
    // Saurian at (0, 0, 2) and the hero at (0, 0, -2) about a centre at the origin, both are (0,
    // 0, 2) and the angle is 0; a hero at (2, 0, 0) gives a right angle.
    const float angle = MathUtil::GetHorizontalAngle(self - mFightCentre, mFightCentre - hero);
    if (std::fabs(angle) < kfEvadeFacingAngle)
        mfAttackTimer -= dt;
    if (std::fabs(angle) > kfEvadeSideAngle) {
        // The side is kept in a flag because EnterSideThrow, which picks the animations by it,
        // runs after this update.
        mucFlags =
            static_cast<uint8_t>(angle > 0.0f ? (mucFlags | kFlagSideThrowLeft) : (mucFlags & ~kFlagSideThrowLeft));
        SetNextState(STATE_SIDE_THROW, kMainLayer);
        return;
    }
    bool replay = false;
    if (mfAttackTimer < 0.0f) {
        // The timer works in two stages. The first time it runs out the guard drops and up to one
        // more second is drawn; a hero who attacks in that window starts a dodge sequence. If it
        // runs out again with the guard down, the Saurian attacks.
        if ((mucFlags & kFlagGuarded) == 0) {
            muiCombo = 0;
            PlaySaurianAttack(0);
            return;
        }
        mucFlags = static_cast<uint8_t>(mucFlags & ~kFlagGuarded);
        mfAttackTimer = Draw();
        // The direction may be unchanged while the guard is not, so CircleSaurian is told to play
        // the unguarded animation anyway.
        replay = true;
    }
    CircleHero(dt, direction);
    CircleSaurian(dt, replay);
}

// The hero turns about the platform's centre, speeding up toward the
// stick's side and slowing down without it.
bool SaurianEvadePhase3::CircleHero(float dt, uint32_t direction)
{
    float target = 0.0f;
    float rate = kfEvadeHeroCirclingBrake;
    if (direction != 0) {
        target = direction == 1 ? -kfEvadeHeroCircling : kfEvadeHeroCircling;
        rate = kfEvadeHeroCirclingAccel;
    }
    mfHeroCirclingSpeed = MathUtil::DoLinearInterpolation(dt, mfHeroCirclingSpeed, target, rate);
    const GameObjHandle heroObject = PlayerData::smPlayerInfo.mhHero;
    BXVector3 toCentre = mFightCentre - EvadePosOf(heroObject);
    // Turning the line to the centre keeps the hero's distance from it. At full speed a sixtieth
    // of a second moves him about 1.56 degrees.
    toCentre.RotateY(mfHeroCirclingSpeed * dt);
    const BXVector3 place = mFightCentre - toCentre;
    const BXMatrix3 frame = EvadeFacing(EvadeFlatDirection(place, mFightCentre));
    // The loop restarts only on a new direction. Restarting it on each update would hold it at its
    // first pose, so otherwise just the place changes.
    if (direction == muiHeroDirection) {
        EvadePlace(heroObject, place, frame);
        return false;
    }
    muiHeroDirection = direction;
    mHold.PlayHeroAndMove(kEvadeHeroLayer, EvadeLoop(Anim(uiAnimIndex[direction][2])), place, frame);
    return true;
}

void SaurianEvadePhase3::CircleSaurian(float dt, bool replay)
{
    mfCirclingTimer -= dt;
    // Pauses and runs alternate: a pause lasts up to 0.75 seconds, a run from 1 to 3, its
    // direction drawn as 1 or 2. A run is always followed by a pause, so it never reverses
    // directly.
    if (mfCirclingTimer < 0.0f) {
        if (muiCirclingDirection != 0) {
            muiCirclingDirection = 0;
            mfCirclingTimer = kfEvadeCirclingPause * Draw();
        } else {
            const uint32_t draw = gpAPIUtil != nullptr ? gpAPIUtil->Rand() : 0;
            muiCirclingDirection = (draw & 1) + 1;
            mfCirclingTimer = kfEvadeCirclingRunBase + kfEvadeCirclingRunSpread * Draw();
        }
    }
    const GameObjHandle self = Owner().mhSelf;
    BXVector3 toCentre = mFightCentre - EvadePosOf(self);
    if (muiCirclingDirection == 1)
        toCentre.RotateY(kfEvadeSaurianCircling * dt);
    else if (muiCirclingDirection == 2)
        toCentre.RotateY(-kfEvadeSaurianCircling * dt);
    const BXVector3 place = mFightCentre - toCentre;
    const BXMatrix3 frame = EvadeFacing(EvadeFlatDirection(place, mFightCentre));
    if (muiCirclingDirection == muiSaurianAnimDirection && !replay) {
        EvadePlace(self, place, frame);
        return;
    }
    muiSaurianAnimDirection = muiCirclingDirection;
    // Column 0 has the guard up, column 1 has it down.
    const uint32_t column = (mucFlags & kFlagGuarded) != 0 ? 0 : 1;
    mSaurianAnims.PlayAndMove(kEvadeSaurianLayer, EvadeLoop(Anim(uiAnimIndex[muiCirclingDirection][column])), place,
                              frame, false, nullptr, 0);
}

void SaurianEvadePhase3::SaurianAttackStep()
{
    if (muiDodge != kNone)
        return;
    if ((mucFlags & kFlagBlocking) != 0) {
        // The answer to a blocked attack waits for the block's animation, then opens a combo at
        // once, whatever the attack timer says.
        if (!SaurianAnimEnded())
            return;
        mucFlags = static_cast<uint8_t>(mucFlags & ~kFlagBlocking);
        muiCombo = 0;
        PlaySaurianAttack(0);
        return;
    }
    if (muiCombo == kNone)
        return;
    if (SaurianAnimEnded()) {
        // The ended animation was a hit on the hero, which closes the combo.
        if ((mucFlags & kFlagHeroHit) != 0) {
            ReturnToIdle();
            return;
        }
        // Moves on before looking at the answer. After attack 0 the index is 1: a right answer
        // plays attack 1, and a wrong or missing one plays hit 0, hence the minus one. Right
        // answers to attacks 0, 1 and 2 lead to attack 3, after which the index is 4 and the combo
        // ends.
        ++muiCombo;
        if (muiCombo >= kAttackCount) {
            ReturnToIdle();
            return;
        }
        if ((mucFlags & kFlagRightButton) != 0)
            PlaySaurianAttack(muiCombo);
        else
            PlaySaurianHit(muiCombo - 1);
        return;
    }
    ReadAnswerButtons();
}

// The hero's answer to an attack: the first press counts, and a wrong
// button in the same frame as the right one counts as wrong.
void SaurianEvadePhase3::ReadAnswerButtons()
{
    // Once an answer or a hit is recorded, further presses are ignored until PlaySaurianAttack
    // clears the flags.
    if ((mucFlags & (kFlagHeroHit | kFlagWrongButton | kFlagRightButton)) != 0)
        return;
    const uint32_t right = EvadeBlockWord(Owner(), Saurian::BLOCK_PHASE1, Saurian::kP1RightButton);
    for (uint32_t i = 0; i < Saurian::kMashInputCount; ++i) {
        if (!EvadeIsPressed(Saurian::smkMashInputToLogicInputTable[i]))
            continue;
        // The loop runs through all the buttons so that a wrong one pressed along with the right
        // one is noticed as well.
        mucFlags |= i == right ? kFlagRightButton : kFlagWrongButton;
    }
    if ((mucFlags & kFlagWrongButton) != 0)
        mucFlags = static_cast<uint8_t>(mucFlags & ~kFlagRightButton);
    if ((mucFlags & (kFlagWrongButton | kFlagRightButton)) == 0)
        return;
    // An answer takes the prompt away and ends the Saurian's time scaling at once, while the
    // attack's animation plays on to its end.
    HUDButtonPrompts::RemoveAction(kEvadePromptPriority);
    TimeScaleManager::StopTimeScale(Owner().mhSelf, kfEvadeTimeScaleBlendOut);
}

void SaurianEvadePhase3::HeroAttackStep()
{
    if (muiCombo != kNone || (mucFlags & kFlagBlocking) != 0)
        return;
    if (muiDodge != kNone) {
        // The dodges follow one another without a further press from the hero.
        if (!SaurianAnimEnded())
            return;
        ++muiDodge;
        if (muiDodge < kDodgeCount) {
            PlaySaurianDodge(muiDodge);
            return;
        }
        // Counted only when the whole sequence has run. The count lasts through leaps and throws,
        // and reaching the limit starts the closing sequence.
        ++muiCompletedDodges;
        if (muiCompletedDodges < kCompletedDodgesToEnd)
            ReturnToIdle();
        else
            SetNextState(STATE_MASH_IN_PART1, kMainLayer);
        return;
    }
    if (!EvadeIsPressed(kEvadeAttackInput))
        return;
    // With the guard down the hero's attack gets through and starts the dodges; with it up it is
    // blocked.
    if ((mucFlags & kFlagGuarded) == 0) {
        muiDodge = 0;
        PlaySaurianDodge(0);
        return;
    }
    mucFlags |= kFlagBlocking;
    // With a counter of 1 the first attack is blocked and lowers it to 0, and the next one gets
    // the hero thrown. The new count is drawn here, but EnterCloseCombat draws again when the
    // combat is next entered.
    if (muiBlockCounter == 0) {
        muiBlockCounter = kEvadeLaterBlocks + MathUtil::smRandGen.Rand() % 2;
        SetNextState(STATE_BLOCK_THROW, kMainLayer);
        return;
    }
    --muiBlockCounter;
    mSaurianAnims.Play(kEvadeSaurianLayer, EvadeOneShot(Anim(kAnimBlocked)));
    EvadeHeroAnims().Play(kEvadeHeroLayer, EvadeOneShot(Anim(kAnimHeroBlocked)));
}

void SaurianEvadePhase3::ReturnToIdle()
{
    // Clearing the animation directions makes the next update start both loops again after the
    // one-shot moves.
    muiCombo = muiDodge = muiHeroDirection = muiSaurianAnimDirection = kNone;
    muiCirclingDirection = 0;
    mfAttackTimer = kfEvadeIdleAttackDelay * Draw();
    mfCirclingTimer = kfEvadeCirclingDelay * Draw();
    // The hit and wrong-button flags stay until the next attack starts; nothing reads them while
    // no combo runs.
    mucFlags = static_cast<uint8_t>(mucFlags & ~(kFlagBlocking | kFlagGuarded | kFlagRightButton));
    mucFlags |= kFlagGuarded;
}

// The two face each other 2 apart, the Saurian on its side of the hero.
void SaurianEvadePhase3::PlayPair(const uint32_t pair[2])
{
    const BXVector3 hero = EvadePosOf(PlayerData::smPlayerInfo.mhHero);
    const BXVector3 self = EvadePosOf(Owner().mhSelf);
    BXVector3 apart = self - hero;
    // Used when the two stand on the same spot and no direction can be taken. Otherwise the hero
    // stays and the Saurian is moved: from a hero at the origin and a Saurian at (3, 0, 4) it goes
    // to (1.2, 0, 1.6).
    BXVector3 place = hero + BXVector3(0.0f, 0.0f, kfEvadePairDistance);
    if (apart.SquaredLength() >= kfEvadePairMinApart * kfEvadePairMinApart) {
        apart.Normalize();
        place = hero + apart * kfEvadePairDistance;
    }
    const BXVector3 facing = EvadeFlatDirection(hero, self);
    mSaurianAnims.PlayAndMove(kEvadeSaurianLayer, EvadeOneShot(Anim(pair[0])), place, EvadeFacing(-facing), false,
                              nullptr, 0);
    mHold.PlayHeroAndMove(kEvadeHeroLayer, EvadeOneShot(Anim(pair[1])), hero, EvadeFacing(facing));
}

void SaurianEvadePhase3::PlaySaurianAttack(uint32_t index)
{
    BU_ASSERT(index < kAttackCount, "an attack of the combo");
    // The first three attacks ask for an answer. The last one ends the combo whatever the hero
    // presses, so it shows no prompt.
    if (index < kEvadePromptedAttacks)
        HUDButtonPrompts::AddAction({.priority = kEvadePromptPriority,
                                     .text = HUDButtonPrompts::FindStringFromCRC(kEvadePromptText),
                                     .secondText = HUDButtonPrompts::FindStringFromCRC(kEvadePromptSecondText)});
    PlayPair(uiAttack[index]);
    // Cleared for each attack, so an answer counts for the attack during which it was given.
    mucFlags = static_cast<uint8_t>(mucFlags & ~(kFlagGuarded | kFlagHeroHit | kFlagWrongButton | kFlagRightButton));
}

void SaurianEvadePhase3::PlaySaurianHit(uint32_t index)
{
    BU_ASSERT(index < kHurtCount, "a hit of the combo");
    PlayPair(uiHurt[index]);
    mucFlags |= kFlagHeroHit;
    // A hit later in the combo costs the hero less: hit 0 deals the full damage, and each
    // following one a step less.
    HealthManager::InflictDamage_MsgData damage{kHitDamage - kHitDamageStep * index, 0};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(HealthManager::smhHealthManagerHandle, nullptr, HealthManager::kMsgInflictDamage,
                                &damage);
}

void SaurianEvadePhase3::PlaySaurianDodge(uint32_t index)
{
    BU_ASSERT(index < kDodgeCount, "a dodge of the sequence");
    PlayPair(uiDodge[index]);
}

// --- Throws -----------------------------------------------------------------------------------

void SaurianEvadePhase3::EnterBlockThrow(uint32_t)
{
    BXVector3 self;
    const BXMatrix3 frame = EvadeFrameOf(Owner().mhSelf, self);
    // The hero's flight starts 2 in front of the Saurian and ends 10 from the arena's centre in
    // the direction the Saurian faces. He faces it throughout, as both frames are its own turned
    // half round.
    mStartPos = self + frame.GetAt() * kfEvadeThrowStart;
    mStartFrame = mEndFrame = EvadeTurned(frame);
    mEndPos = mArenaCentre + frame.GetAt() * kfEvadeThrowDistance;
    mSaurianAnims.Play(kEvadeSaurianLayer, EvadeOneShot(Anim(kAnimBlockThrow)));

    mChannel = AnimChannelHelper();
    miChannel = -1;
    // This channel holds a vector, while LoadChannel reads a single value, so the range is read
    // here. With no channel the hero flies in a straight line.
    mVectorFirst = mVectorLast = BXVector3();
    const Saurian& boss = Owner();
    const ResourceHandle resource =
        kAnimHeroBlockThrow < boss.GetAnimCount() ? boss.GetAnimChannel(kAnimHeroBlockThrow) : kNoResourceHandle;
    if (resource != kNoResourceHandle) {
        mChannel.Initialize(resource);
        miChannel = mChannel.FindIndexById(kChannelBlockThrow);
        if (miChannel >= 0) {
            mChannel.GetByIndexFromRatio(static_cast<unsigned int>(miChannel), 0.0f, mVectorFirst);
            mChannel.GetByIndexFromRatio(static_cast<unsigned int>(miChannel), 1.0f, mVectorLast);
        }
    }
    mHold.PlayHeroAndMove(kEvadeHeroLayer, EvadeOneShot(Anim(kAnimHeroBlockThrow)), mStartPos, mStartFrame);
    AnimUtil::GetAnimTimer(Anim(kAnimHeroBlockThrow), kEvadeEventWindow, mfWindowStart, mfWindowEnd);
}

void SaurianEvadePhase3::UpdateBlockThrow(float)
{
    // The Saurian's animation is the clock, although the hero is the one who moves.
    const float v = Progress();
    float across = v;
    float height = v;
    if (miChannel >= 0) {
        BXVector3 sample;
        mChannel.GetByIndexFromRatio(static_cast<unsigned int>(miChannel), v, sample);
        // The channel's y drives both ground axes and its z the height. For a way of (8, -5, 6)
        // with ratios 0.5 and 0.2 the hero is at (4, -1, 3) from the start.
        across = AnimMoveRatio::Channel(sample.y, mVectorFirst.y, mVectorLast.y, v);
        height = AnimMoveRatio::Channel(sample.z, mVectorFirst.z, mVectorLast.z, v);
    }
    const BXVector3 way = mEndPos - mStartPos;
    EvadePlace(PlayerData::smPlayerInfo.mhHero, mStartPos + BXVector3(way.x * across, way.y * height, way.z * across),
               mStartFrame);
    if (v < 1.0f)
        return;
    // The Saurian's next move is requested first, judged by where the hero has just been put; then
    // he passes to the staged fall, with its start cleared beforehand.
    AfterLanding();
    Vantor_StagedFall& fall = Owner().mStagedFall;
    fall.ClearStart();
    fall.HandToHero();
}

void SaurianEvadePhase3::EnterSideThrow(uint32_t)
{
    const bool left = (mucFlags & kFlagSideThrowLeft) != 0;
    BXVector3 way = EvadeFlatDirection(EvadePosOf(PlayerData::smPlayerInfo.mhHero), mFightCentre);
    // Turned 55 degrees to one side. The direction has length 1, so the Saurian is put 1 from the
    // centre, looking back at it.
    way.RotateY(left ? -kfEvadeSideThrowAngle : kfEvadeSideThrowAngle);
    mSaurianAnims.PlayAndMove(kEvadeSaurianLayer, EvadeOneShot(Anim(left ? kAnimSideThrowLeft : kAnimSideThrowRight)),
                              mFightCentre + way, EvadeFacing(-way), false, nullptr, 0);
    EvadeHeroAnims().Play(kEvadeHeroLayer, EvadeOneShot(Anim(left ? kAnimHeroSideThrowLeft : kAnimHeroSideThrowRight)));
}

// The hero is carried to 2 in front of the Saurian, facing it.
void SaurianEvadePhase3::UpdateSideThrow(float)
{
    if (!SaurianAnimEnded())
        return;
    BXVector3 self;
    const BXMatrix3 frame = EvadeFrameOf(Owner().mhSelf, self);
    const BXVector3 place = self + frame.GetAt() * kfEvadeThrowStart;
    EvadeHeroAnims().PauseAndMove(kEvadeHeroLayer, place, EvadeFacing(EvadeFlatDirection(place, self)), false, nullptr,
                                  0);
    // Entering close combat afresh finds the platform again, redraws the timers and raises the
    // guard.
    SetNextState(STATE_CLOSE_COMBAT, kMainLayer);
}

// --- Closing sequence -------------------------------------------------------------------------

void SaurianEvadePhase3::EnterMashInPart1(uint32_t)
{
    Saurian& boss = Owner();
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const GameObjHandle antidote = EvadeFind(boss, Saurian::BLOCK_PHASE1, Saurian::kP1Antidote, GAMEOBJ_3DOBJ);
    // The antidote leaves its old parent before it is given to the hero, and its place is set
    // after that.
    GLAPIGameObj::LeaveParent(antidote, nullptr);
    // The three animations start without a blend, so the Saurian, the hero and the antidote stay
    // in step from the first frame.
    mSaurianAnims.Play(kEvadeSaurianLayer, EvadePlay(Anim(kAnimMashSaurian), AnimCueParams::kHold, 0, 0.0f));
    EvadeHeroAnims().Play(kEvadeHeroLayer, EvadePlay(Anim(kAnimMashHero), AnimCueParams::kHold, 0, 0.0f));
    mOtherAnims = AnimTreeHelper(AnimTreeHelper::kOwnTree, antidote);
    mOtherAnims.Play(kEvadeObjectLayer, EvadePlay(Anim(kAnimMashAntidote), AnimCueParams::kHold, 0, 0.0f));
    GLAPIGameObj::AddChild(hero, nullptr, antidote, nullptr);
    const BUVector3 up = skEvadeUp;
    const BUVector3 at(0.0f, 0.0f, 1.0f);
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::SetPos(antidote, nullptr, &up, &at, &origin);
    GLAPIGameObj::Activate(antidote, nullptr, GLAPIGameObj::kActivateOn);
    AnimUtil::GetAnimTimer(Anim(kAnimMashHero), kEvadeEventWindow, mfWindowStart, mfWindowEnd);

    mStartPos = EvadePosOf(boss.mhSelf);
    mEndPos = mStartPos;
    mFightCentre = mStartPos;
    // Also covers the case where close combat found no platform. The pivot and the end then stay
    // at the Saurian's own place.
    if (muiFightPlatform < mPlatforms.size()) {
        const GameObjHandle platform = mPlatforms[muiFightPlatform];
        mEndPos = BonePos(platform, muiBoneA);
        mFightCentre = (BonePos(platform, muiBoneB) + mEndPos) * 0.5f;
    }
    // Both frames face from the pivot: the first toward where the Saurian stands, the second
    // toward bone A, where the turn ends.
    mStartFrame = EvadeFacing(EvadeFlatDirection(mFightCentre, mStartPos));
    mEndFrame = EvadeFacing(EvadeFlatDirection(mFightCentre, mEndPos));
}

// The two turn about the pivot, facing each other across it, while the
// hero's animation runs through its event window.
void SaurianEvadePhase3::UpdateMashInPart1(float)
{
    // The window comes from the hero's animation but is compared with the Saurian's time, which
    // works because the two start together. With a window from 1 to 3, a time of 1.5 is a quarter
    // of the turn.
    const float time = mSaurianAnims.GetTime(kEvadeSaurianLayer);
    BXMatrix3 frame = mStartFrame;
    if (time > mfWindowEnd)
        frame = mEndFrame;
    else if (time >= mfWindowStart)
        frame.Slerp(mStartFrame, mEndFrame, AnimMoveRatio::Progress(time - mfWindowStart, mfWindowEnd - mfWindowStart));
    const GameObjHandle self = Owner().mhSelf;
    // Each stands 1 from the pivot, so they stay 2 apart through the turn, as in the paired
    // attacks.
    EvadePlace(PlayerData::smPlayerInfo.mhHero, mFightCentre - frame.GetAt(), frame);
    EvadePlace(self, mFightCentre + frame.GetAt(), EvadeTurned(frame));
    if (!SaurianAnimEnded())
        return;
    // The state machine stops. An object switched off runs no more exits,
    // so the Saurian leaves for the cutscene once the exit has handed the
    // hero back.
    mbFightOver = true;
    SetNextState(kNoState, kMainLayer);
}

void SaurianEvadePhase3::ExitMashInPart1(uint32_t)
{
    Saurian& boss = Owner();
    // Activate had copied the Saurian's own helper; from here a fresh one on its tree takes over.
    mSaurianAnims = AnimTreeHelper(AnimTreeHelper::kOwnTree, boss.mhSelf);
    UnregisterTransitionCamera();
    // Sends the hero back to his ground movement through the hold, which may have no hero left to
    // ask.
    if (Vantor* hero = mHold.GetVantor())
        mHold.SetRequest(&hero->GetGroundMove());
    boss.LinkAntidote();
    // The flag is set when the sequence has played to its end. An exit for another reason gives
    // back the camera, the hero and the antidote and leaves the Saurian active.
    if (!mbFightOver)
        return;
    mbFightOver = false;
    // The Saurian is switched off before the cutscene is told to play.
    GLAPIGameObj::Activate(boss.mhSelf, nullptr, GLAPIGameObj::kActivateOffUnregister);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(EvadeFind(boss, Saurian::BLOCK_PHASE3, kP3Cutscene, GAMEOBJ_BASE), nullptr,
                                CutscenePlayer::kMsgPlay, nullptr);
}
