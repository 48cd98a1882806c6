// The exo-suit boss's web-rush struggle (layer 0, states 9 to 12): a rush of
// the hero onto the boss's ghost stops the weapons, the phase and the
// Saurian; the hero is taken into the boss's hero module and the three
// characters play linked animations in the boss's frame: an intro, rounds of
// a mash loop while the player keeps pressing the attack button, and a
// finisher under slow motion in which one press of a second button wins.
// The ending then leads on to phase 3 or 4, or back to the interrupted
// phase. The struggle after phase 3 plays the second animation set.
#include <algorithm>
#include <iterator>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/ExoDorrik.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/Common/Camera/ApplyPlayAndMove_MsgData.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

constexpr uint32_t kWebRushSetSize = 18;
constexpr uint32_t kLastPlayWord = AnimCueParams::kDefaultTransitionFlags;

// The mash prompt of the rounds and the finisher's prompt.
constexpr uint32_t kMashPromptPriority = 8;
constexpr uint32_t kMashPromptKind = 2;
constexpr uint32_t kMashPromptText = 0xFFED253E;
constexpr uint32_t kMashPromptSecondText = 0x6D5A4709;
constexpr uint32_t kFinisherPromptPriority = 9;
constexpr uint32_t kFinisherPromptKind = 1;
constexpr uint32_t kFinisherPromptText = 0x23274D05;
constexpr uint32_t kFinisherPromptSecondText = 0x4E962D73;
constexpr uint32_t kRushContextualPriority = 5;

// Told to the level's prompt object when the finisher window opens / the
// struggle is over.
constexpr uint32_t kMsgFinisherOpens = 0xC6CD5FE5;
constexpr uint32_t kMsgStruggleOver = 0x5CCFF3E8;

// Slow motion while the finisher window is open, held until stopped.
constexpr float kFinisherTimeScale = 0.65f;
constexpr float kFinisherHeroScale = 1.0f;
constexpr unsigned int kFinisherTimeScaleFlags = 0;

// The mash helper starts each struggle empty.
constexpr float kMashStart = 0.0f;
constexpr float kMashEmptyHistory = -1000.0f;

// Where the ending leaves the hero: lifted above the hero object.
constexpr float kHeroFreezeLift = 2.0f;
constexpr float kNoFreezeLift = 0.0f;

} // namespace

// --- The rush onto the ghost ---------------------------------------------------------------------

bool ExoDorrik::IsOwnGhost(const void* data) const
{
    const auto* record = static_cast<const VantorWebRush::CustomModule_MsgData*>(data);
    return record != nullptr && record->mpGhost != nullptr && mhGhost != kNoGameObjHandle &&
           record->mpGhost->Register.Object == mhGhost;
}

// Rushes onto other ghosts are answered and change nothing.
uint32_t ExoDorrik::HandleWebRushMessage(uint32_t id, void* data)
{
    if (!IsOwnGhost(data))
        return 1;
    if (id == VantorWebRush::kMsgCustomMoveIn) {
        mbRushInPhase3 = InPhase3();
        SetNextState(kNoState, LAYER_SHOOTING);
        SetNextState(kNoState, LAYER_SAURIAN);
        SetNextState(kNoState, LAYER_PHASE);
        return 1;
    }
    static_cast<VantorWebRush::CustomModule_MsgData*>(data)->mpModule = &mWebRush;
    SetNextState(mbRushInPhase3 ? STATE_WEBRUSH_AFTER_PHASE3 : STATE_WEBRUSH_AFTER_PHASE1, LAYER_MOVE);
    return 1;
}

// --- Animation sets ---------------------------------------------------------------------------

bool ExoDorrik::InWebRushAfterPhase3() const
{
    const uint32_t state = GetCurrentState(LAYER_MOVE);
    return state == STATE_WEBRUSH_AFTER_PHASE3 || state == STATE_WEBRUSH_END_AFTER_PHASE3;
}

uint32_t ExoDorrik::WebRushEntry(uint32_t step, uint32_t character) const
{
    BU_ASSERT(step + character < kWebRushSetSize, "web-rush entry past its set");
    return (InWebRushAfterPhase3() ? ANIM_WEBRUSH_SET_B : ANIM_WEBRUSH_SET_A) + step + character;
}

// The step of the set on the three characters' main layers, as plain plays.
void ExoDorrik::PlayWebRushStep(uint32_t step, uint32_t bossFlags, uint32_t otherFlags, uint8_t transition, float blend)
{
    AnimTreeHelper hero = mWebRush.HeroAnims();
    hero.Play(Saurian::kHeroLayer, mauiAnims[WebRushEntry(step, WEBRUSH_HERO)], otherFlags, transition, blend, 0.0f,
              1.0f, 1.0f, kLastPlayWord);
    mSaurianAnims.Play(Saurian::kObjectLayer, mauiAnims[WebRushEntry(step, WEBRUSH_SAURIAN)], otherFlags, transition,
                       blend, 0.0f, 1.0f, 1.0f, kLastPlayWord);
    mBossAnims.Play(kBossLayer, mauiAnims[WebRushEntry(step, WEBRUSH_BOSS)], bossFlags, transition, blend, 0.0f, 1.0f,
                    1.0f, kLastPlayWord);
}

// The boss's intro, mash loop and finisher pace the struggle; their ends
// count only while it runs. True when the end was one of them.
bool ExoDorrik::HandleWebRushAnimEnd(ResourceHandle ended)
{
    const uint32_t state = GetCurrentState(LAYER_MOVE);
    if (state != STATE_WEBRUSH_AFTER_PHASE1 && state != STATE_WEBRUSH_AFTER_PHASE3)
        return false;
    if (ended == mauiAnims[WebRushEntry(WEBRUSH_INTRO, WEBRUSH_BOSS)]) {
        mbRoundReady = true;
        return true;
    }
    if (ended == mauiAnims[WebRushEntry(WEBRUSH_LOOP, WEBRUSH_BOSS)]) {
        if (mPhase.muiRounds <= muiWebRushRound) {
            mbFinisherWindow = true;
            mbFinisherStart = true;
            mbMashing = false;
        } else {
            mbRoundReady = true;
        }
        return true;
    }
    if (ended != mauiAnims[WebRushEntry(WEBRUSH_FINISHER, WEBRUSH_BOSS)])
        return false;
    mucWebRushResult = mbFinisherPressed ? WEBRUSH_RESULT_WON : WEBRUSH_RESULT_MISSED;
    SetNextState(state == STATE_WEBRUSH_AFTER_PHASE3 ? STATE_WEBRUSH_END_AFTER_PHASE3 : STATE_WEBRUSH_END_AFTER_PHASE1,
                 LAYER_MOVE);
    return true;
}

// --- The struggle ---------------------------------------------------------------------------

void ExoDorrik::EnterWebRush(uint32_t)
{
    SetZones(GLAPIGameObj::kActivateOffUnregister);
    const BXMatrix3 axes = AxesOf(mhSelf);
    const BXVector3 pos = PosOf(mhSelf);
    AnimCuePlayParams intro;
    intro.mucTransition = kBlendTransition;
    intro.mfTransitionTime = kBlendTime;
    intro.muiTransitionFlags = kLastPlayWord;
    StopCue(mhSelf, kShootLayer);
    intro.muiFlags = AnimCueParams::kNotifyEnd;
    intro.muiCue = mauiAnims[WebRushEntry(WEBRUSH_INTRO, WEBRUSH_BOSS)];
    mBossAnims.PlayAndMove(kBossLayer, intro, pos, axes, true, nullptr, 0);
    intro.muiFlags = AnimCueParams::kHold;
    intro.muiCue = mauiAnims[WebRushEntry(WEBRUSH_INTRO, WEBRUSH_SAURIAN)];
    mSaurianAnims.PlayAndMove(Saurian::kObjectLayer, intro, pos, axes, true, nullptr, 0);
    MoveCamerasWithHero(pos, axes);
    intro.muiCue = mauiAnims[WebRushEntry(WEBRUSH_INTRO, WEBRUSH_HERO)];
    mWebRush.HeroAnims().PlayAndMove(Saurian::kHeroLayer, intro, pos, axes, false, nullptr, 0);
    ResetMash();
    mbRoundReady = false;
    mbMashing = false;
    mbFinisherWindow = false;
    mbFinisherStart = false;
    mbFinisherPressed = false;
    mfSlowMashTime = 0.0f;
    muiWebRushRound = 0;
    FireActions(mbRushInPhase3 ? kArgActionsWebRushPhase3 : kArgActionsWebRushPhase1);
}

void ExoDorrik::ResetMash()
{
    mMash.mfProgress = kMashStart;
    mMash.mfTarget = kMashStart;
    mMash.mfTimeSincePress = 0.0f;
    mMash.mfTotalTime = 0.0f;
    mMash.muiNextPressSlot = 0;
    mMash.mbFrozen = false;
    std::fill(std::begin(mMash.mafPressTimes), std::end(mMash.mafPressTimes), kMashEmptyHistory);
}

// The hero's animation is about to start from the boss's frame: the cameras
// that follow the hero are carried there with him.
void ExoDorrik::MoveCamerasWithHero(const BXVector3& pos, const BXMatrix3& ori)
{
    AnimTreeHelper hero = mWebRush.HeroAnims();
    if (gpAPILogic == nullptr || hero.GetPlaying(Saurian::kHeroLayer) == kNoResourceHandle)
        return;
    const GameObjHandle camera = CameraManager::GetActiveCamHandle();
    if (camera == kNoGameObjHandle)
        return;
    GameObjHandle followed = kNoGameObjHandle;
    gpAPILogic->SendMessage(camera, nullptr, CameraMsg::kGetAnchor, &followed);
    if (followed != hero.GetObject())
        return;
    ApplyPlayAndMove_MsgData move{BXMatrix3(), pos};
    for (int row = 0; row < 3; ++row) {
        BXVector3 axis = ori.GetRow(row);
        axis.TryNormalize();
        move.mOri.SetRow(row, axis);
    }
    gpAPILogic->SendMessage(camera, nullptr, CameraMsg::kApplyPlayAndMove, &move);
    GameObjHandle second = kNoGameObjHandle;
    gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kGetTransitionSource, &second);
    if (second != kNoGameObjHandle)
        gpAPILogic->SendMessage(second, nullptr, CameraMsg::kApplyPlayAndMove, &move);
}

void ExoDorrik::UpdateWebRush(float dt)
{
    if (mbRoundReady) {
        HUDButtonPrompts::AddAction(
            HUDButtonPromptData{kMashPromptPriority, kMashPromptKind, kMashPromptText, kMashPromptSecondText, 0});
        mbRoundReady = false;
        mbMashing = true;
        PlayWebRushStep(WEBRUSH_LOOP, AnimCueParams::kNotifyEnd, AnimCueParams::kLoop, kNoTransition, 0.0f);
        ++muiWebRushRound;
    }
    if (mbMashing)
        UpdateMashing(dt);
    if (mbFinisherWindow)
        UpdateFinisher();
    PlaceAtBoss(PlayerData::smPlayerInfo.mhHero);
}

// Too slow for longer than the limit, over all rounds of the struggle, and
// the struggle is lost.
void ExoDorrik::UpdateMashing(float dt)
{
    mMash.UpdateButtonMashing(dt);
    const uint32_t rate = mMash.GetMashingInputBySec();
    if (gpAPIInput != nullptr && gpAPIInput->IsInputDown(kAttackInput, kInputMask))
        FireActions(mbRushInPhase3 ? kArgActionsMashPhase3 : kArgActionsMashPhase1);
    if (rate < mPhase.muiMashRate)
        mfSlowMashTime += dt;
    if (mfSlowMashTime <= mPhase.mfSlowMashTime)
        return;
    mucWebRushResult = WEBRUSH_RESULT_SLOW;
    SetNextState(InWebRushAfterPhase3() ? STATE_WEBRUSH_END_AFTER_PHASE3 : STATE_WEBRUSH_END_AFTER_PHASE1, LAYER_MOVE);
}

// A press counts only while the window is open, and once made it holds.
void ExoDorrik::UpdateFinisher()
{
    if (mbFinisherStart) {
        HUDButtonPrompts::RemoveAction(kMashPromptPriority);
        HUDButtonPrompts::AddAction(HUDButtonPromptData{kFinisherPromptPriority, kFinisherPromptKind,
                                                        kFinisherPromptText, kFinisherPromptSecondText, 0});
        mbFinisherStart = false;
        PlayWebRushStep(WEBRUSH_FINISHER, AnimCueParams::kNotifyEnd, AnimCueParams::kHold, kNoTransition, 0.0f);
        mbFinisherPressed = false;
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(mhFinisherListener, nullptr, kMsgFinisherOpens, nullptr);
        TimeScaleManager::StartTimeScale(kFinisherTimeScale, mhSelf, Enums::TIMESCALEPRIORITY_3,
                                         kFinisherTimeScaleFlags, TimeScaleManager::kMinBlendTime,
                                         TimeScaleManager::kMaxHoldTime, TimeScaleManager::kMinBlendTime,
                                         kNoGameObjHandle, kFinisherHeroScale);
    }
    if (!mbFinisherPressed && gpAPIInput != nullptr)
        mbFinisherPressed = gpAPIInput->IsInputDown(kFinisherInput, kInputMask);
}

void ExoDorrik::ExitWebRush(uint32_t)
{
    HUDButtonPrompts::RemoveAction(kMashPromptPriority);
    HUDButtonPrompts::RemoveAction(kFinisherPromptPriority);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhFinisherListener, nullptr, kMsgStruggleOver, nullptr);
    TimeScaleManager::StopTimeScale(mhSelf, TimeScaleManager::kMinBlendTime);
    HUDManager::RemoveContextualAction(kRushContextualPriority);
}

// --- The ending ------------------------------------------------------------------------------

void ExoDorrik::EnterWebRushEnd(uint32_t)
{
    struct Ending {
        uint32_t step;
        size_t actionsPhase1;
        size_t actionsPhase3;
        bool zonesOn;
    };
    static constexpr Ending kEndings[] = {
        {WEBRUSH_WON, kArgActionsWonPhase1, kArgActionsWonPhase3, false},
        {WEBRUSH_SLOW, kArgActionsSlowPhase1, kArgActionsSlowPhase3, true},
        {WEBRUSH_MISSED, kArgActionsMissedPhase1, kArgActionsMissedPhase3, true},
    };
    if (mucWebRushResult >= std::size(kEndings))
        return;
    const Ending& ending = kEndings[mucWebRushResult];
    PlayWebRushStep(ending.step, AnimCueParams::kHold, AnimCueParams::kHold, kBlendTransition, kBlendTime);
    if (ending.zonesOn)
        SetZones(GLAPIGameObj::kActivateOn);
    FireActions(mbRushInPhase3 ? ending.actionsPhase3 : ending.actionsPhase1);
}

void ExoDorrik::UpdateWebRushEnd(float)
{
    if (mBossAnims.GetTime(kBossLayer) < mBossAnims.GetDuration(kBossLayer))
        return;
    BXVector3 bossPos;
    BXMatrix3 bossOri;
    FreezeWebRushEnding(bossPos, bossOri);
    const bool afterPhase3 = InWebRushAfterPhase3();
    if (mucWebRushResult == WEBRUSH_RESULT_WON && afterPhase3) {
        // The hero stays in the boss's module for phase 4.
        SetNextState(kNoState, LAYER_MOVE);
        SetNextState(STATE_PHASE4, LAYER_PHASE);
        return;
    }
    if (mucWebRushResult == WEBRUSH_RESULT_WON) {
        mbStance = false;
        SetNextState(STATE_PHASE3, LAYER_PHASE);
    } else {
        AnimCuePlayParams loop;
        loop.muiFlags = AnimCueParams::kLoop;
        loop.muiCue = mauiAnims[ANIM_STANCE1_LOOP];
        loop.mucTransition = kBlendTransition;
        loop.mfTransitionTime = kBlendTime;
        loop.muiTransitionFlags = kLastPlayWord;
        mBossAnims.PlayAndMove(kBossLayer, loop, bossPos, bossOri, true, nullptr, 0);
        SetNextState(afterPhase3 ? STATE_PHASE3 : STATE_PHASE1, LAYER_PHASE);
    }
    SetNextState(STATE_MOVE, LAYER_MOVE);
    mWebRush.RequestGroundMove();
}

// The three characters keep the last pose of their endings, each placed
// upright at its reference bone, facing where the bone faces; the boss's
// place is given back.
void ExoDorrik::FreezeWebRushEnding(BXVector3& bossPos, BXMatrix3& bossOri)
{
    AnimTreeHelper hero = mWebRush.HeroAnims();
    BXVector3 pos;
    BXMatrix3 ori;
    const GameObjHandle heroObject = PlayerData::smPlayerInfo.mhHero;
    BoneRestFrame(heroObject, mWebRush.HeroReferenceBone(), kHeroFreezeLift, pos, ori);
    hero.PauseAndMove(Saurian::kHeroLayer, pos, ori, true, nullptr, 0);
    if (mhSaurian != kNoGameObjHandle) {
        BoneRestFrame(mhSaurian, muiSaurianReferenceBone, kNoFreezeLift, pos, ori);
        mSaurianAnims.PauseAndMove(Saurian::kObjectLayer, pos, ori, true, nullptr, 0);
    }
    BoneRestFrame(mhSelf, mauiBones[BONE_REFERENCE], kNoFreezeLift, bossPos, bossOri);
    mBossAnims.PauseAndMove(kBossLayer, bossPos, bossOri, true, nullptr, 0);
}

// The bone's place at the object's height (lifted), upright and facing
// along the bone's front.
void ExoDorrik::BoneRestFrame(GameObjHandle object, uint32_t bone, float lift, BXVector3& pos, BXMatrix3& ori) const
{
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(object, nullptr, bone, nullptr, nullptr, &at, &position);
    pos = BXVector3(position);
    pos.y = PosOf(object).y + lift;
    ori.FromUpAndWantedAt(BXVector3::sUnitY, BXVector3(at));
}

void ExoDorrik::SetZones(unsigned int mode)
{
    for (GameObjHandle zone : mahZones) {
        if (zone != kNoGameObjHandle)
            gpAPIGameObj->Activate(zone, nullptr, mode);
    }
}
