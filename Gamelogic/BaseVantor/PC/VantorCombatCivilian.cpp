// The combat input near civilians: the hero turns to the civilian most in
// front of it and plays the interaction animation (state 28) instead of a
// combat move.
#include <array>
#include <cstring>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Handed to the civilian query as its search radius around the hero; a candidate's distance plays
// no further part in the choice.
constexpr float kfCivilianRadius = 5.0f;
// The lowest value the dot product of two unit vectors can take, so the first candidate wins even
// when it stands right behind the hero.
constexpr float kfNoScore = -1.0f;
// The interaction values told to the slot-16 manager.
constexpr float kCivilianInteractionValues[4] = {3.0f, 5.0f, 6.0f, 7.0f};
// "INTERACTWITHCIVILIAN"
constexpr uint32_t kCivilianAnimName = 0xFAF1E823;
constexpr uint32_t kMoveByAnimModule = 0;
constexpr uint32_t kInputAttack = 79;
constexpr uint32_t kCombatInputMask = 128;
// The base animation's lead and the civilian animation.
constexpr uint32_t kBasePlayFlags = 1;
constexpr uint8_t kTransitionBlend = 2;
constexpr float kfBaseBlend = 0.5f;
constexpr uint32_t kBaseLastWord = 1;
constexpr uint32_t kCivilianPlayFlags = 24;
constexpr float kfCivilianBlend = 0.05f;

// One GetPos call delivers both vectors: the position is returned, and the forward vector is
// stored through the pointer when the caller passes one.
BXVector3 ObjPos(GameObjHandle object, BXVector3* at)
{
    BUVector3 position, forward;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, &forward, &position);
    if (at != nullptr)
        *at = forward;
    return position;
}

} // namespace

// Queries for civilians, keeps the best one in mhCivilian and its direction in mCivilianDirection,
// then starts the interaction; with no candidate the press is treated as a combat press.
// EnterInteractWithCivilian later reads the stored direction.
void VantorCombat::PostHandleCivilianInteraction()
{
    // Zeroed so that slots the query leaves alone, or the whole array without a logic API, are
    // skipped as null in the loop below.
    std::array<void*, kCivilianQueryCapacity> entries{};
    CivilianQuery_MsgData query{ObjPos(kSelf, nullptr), kfCivilianRadius, entries.data(), kCivilianQueryCapacity};
    const GameObjHandle civilians = Managers::smManagers[Managers::MANAGER_CIVILIANQUERY];
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(civilians, nullptr, kMsgCivilianQuery, &query);

    BXVector3 at;
    const BXVector3 hero = ObjPos(kSelf, &at);
    // Cleared first, because the test after the loop takes a set handle to mean that this query
    // found somebody.
    mhCivilian = kNoGameObjHandle;
    float best = kfNoScore;
    for (void* entry : entries) {
        if (entry == nullptr)
            continue;
        GameObjHandle civilian;
        // An entry points at a handle and is not the handle itself, so the bytes are copied from
        // where it points.
        std::memcpy(&civilian, entry, sizeof(civilian));
        BXVector3 direction = ObjPos(civilian, nullptr) - hero;
        // At unit length the dot product is the cosine of the angle to the hero's facing. Facing
        // (0, 0, 1), an offset of (0, 0, 9) scores 1 and a nearer one of (4, 0, 3) scores 0.6, so
        // the farther civilian wins.
        direction.SetLength(1.0f);
        const float score = at * direction;
        // A tie is not below the best, so of two equal scores the later entry is kept.
        if (score < best)
            continue;
        best = score;
        mhCivilian = civilian;
        mCivilianDirection = direction;
    }
    if (mhCivilian == kNoGameObjHandle) {
        HandlePressWithoutCivilian();
        return;
    }
    StartCivilianInteraction();
}

// The press goes through the move chooser as any combat press: the chosen
// move's check function answers; without a move, a press that did not
// start one is forgotten.
bool VantorCombat::HandlePressWithoutCivilian()
{
    // A chosen move ends the method here whatever its check answers, so the inputs are not cleared
    // on this path. An attack type without a check function counts as not started.
    if (mCombatHelper.CheckCombatMove(mCurrentMove, mMainTargetData, PlayerData::smPlayerInfo.mbCombatStarted != 0)) {
        const CheckCombatFn check = GetCheckCombatFunction(mCurrentMove.muiAttackType);
        return check != nullptr && (this->*check)();
    }
    if (!IsMainModule() && gpAPIInput != nullptr && gpAPIInput->IsInputDown(kInputAttack, kCombatInputMask)) {
        mCombatHelper.ClearMnemonics();
        mCombatHelper.ResetInputDurations();
    }
    return false;
}

// Takes one of two routes to the same state: from another main module the state is stored as
// wanted and this module requested, while in combat the state is changed directly.
void VantorCombat::StartCivilianInteraction()
{
    Vantor* hero = GetVantor();
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(Managers::smManagers[Managers::MANAGER_16], nullptr, kMsgCivilianInteraction,
                                const_cast<float*>(kCivilianInteractionValues));
    if (hero == nullptr)
        return;
    hero->GetWebShot().ForceStopWebShot();
    mCombatHelper.mbMoveInputAllowed = 0;
    const bool current = IsMainModule();
    // A change to the ground move may already be queued; requesting this module again replaces it,
    // so the interaction is not cut off by that change.
    if (current && hero->GetNextModule(Vantor::kMainSlot) == &hero->GetGroundMove())
        hero->SafeSetNextMainModule(this);
    if (!current) {
        muiWantedState = VNCOMBAT_INTERACTWITHCIVILIAN;
        hero->SafeSetNextMainModule(this);
        return;
    }
    SetNextState(VNCOMBAT_INTERACTWITHCIVILIAN, 0);
    // Asks for the change at once instead of leaving the new state waiting.
    if (gpAPILogic != nullptr)
        gpAPILogic->ForceStateTransition();
}

// The hero faces the civilian, tilted when it stands higher or lower.
void VantorCombat::EnterInteractWithCivilian(uint32_t)
{
    Vantor* hero = GetVantor();
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    if (hero != nullptr)
        PhysicUtil::SetMoveByAnimResidualVelocity(hero->GetPhysicModule(kMoveByAnimModule), nullptr, nullptr);
    mbAnimTreeStarted = 1;
    mhCivilianAnim = gpAPIResource != nullptr
                         ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kCivilianAnimName)
                         : kNoResourceHandle;
    ActivateGravity(false);
    // The cue lookup and the physics changes above are done even without a hero; the plays below
    // need one.
    if (hero == nullptr)
        return;
    const BXVector3& d = mCivilianDirection;
    BXMatrix3 pose;
    // The cross product of the up row and the direction. Facing (0, 0, 1) gives right (1, 0, 0),
    // and facing (1, 0, 0) gives (0, 0, -1).
    pose.SetRow(BXMatrix3::kRightRow, BXVector3(d.z, 0.0f, -d.x));
    pose.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
    pose.SetRow(BXMatrix3::kAtRow, d);
    AnimCuePlayParams base;
    base.muiCue = mhCombatResource;
    base.muiFlags = kBasePlayFlags;
    base.mucTransition = kTransitionBlend;
    base.mfTransitionTime = kfBaseBlend;
    base.muiTransitionFlags = kBaseLastWord;
    // The base animation goes first and carries the hero's position and new facing; the civilian
    // cue then plays on the combat section of the section tree.
    mAnimTree.PlayAndMove(kHeroBaseLayer, base, ObjPos(kSelf, nullptr), pose, true, nullptr, 0);
    SectionTree().Play(kCombatSectionCue, mhCivilianAnim, kCivilianPlayFlags, kTransitionBlend, kfCivilianBlend, 0.0f,
                       1.0f, 1.0f, AnimCueParams::kDefaultTransitionFlags);
}
