/*
 * Keeps one stress level for the player and steers the shared emotion score with it. Events enter
 * through the static LogEvent, travel as messages to the handle stored by Init, and meet in
 * ProcessEvent, which changes the stress at once. Each active update then adds stress for poor
 * health or lets it decay, sets the difficulty, and moves the score towards a drifting target, a
 * forced value or zero. Stress and score are static, so they live outside the object, and Init
 * loads the curves before Reset gives both their starting values.
 */
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLCurveArgs.h"
#include "Gamelogic/Main/SelfHandle.h"

// Indexed by EventType_e, in stress points. Damage and health check hold 0 here because
// ProcessEvent works out their amounts itself; death adds 25 and the end of an alert takes 5 away.
const float PlayerManager::skfEventStressDelta[EVENTTYPE_COUNT] = {0.0f, 25.0f, 0.0f, 10.0f, 0.0f, -2.0f, -5.0f, -1.0f};
// Indexed by power state. UpdateEMValue applies an entry only outside the two free states 3 and 4,
// so the values that take effect are 0, 0.3 and 0.7 for states 0 to 2.
const float PlayerManager::skfForcedEMValues[kPowerStateCount] = {0.0f, 0.3f, 0.7f, 1.0f, 1.0f};

BaseObject* GLInstanciatePlayerManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PlayerManager>(args, first, second);
}

PlayerManager::PlayerManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&PlayerManager::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

PlayerManager::~PlayerManager()
{
    smhMyHandle = kNoGameObjHandle;
}

void PlayerManager::Init()
{
    smhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    BaseLogic::Init();
    mpTuning = LevelUtil::FindBlock(kTuningBlock);
    if (mpTuning != nullptr) {
        for (uint32_t i = 0; i < kCurveCount; ++i) {
            // Records lie back to back: curve 2 starts at 12 + 2 * 12 = 36. The range check keeps
            // a short block from being read past its end.
            const size_t at = kFirstCurveOffset + i * sizeof(GLCurveArgs);
            if (mpTuning->Covers(at, sizeof(GLCurveArgs)))
                mCurves[i].Initialize(
                    reinterpret_cast<const GLCurveArgs*>(reinterpret_cast<const uint8_t*>(mpTuning) + at), *mpTuning);
        }
    }
    Reset();
    SetNextState(STATE_ACTIVE, 0);
}

void PlayerManager::LogEvent(EventType_e type, void* data)
{
    // The message holds the caller's pointer, so it must be handled while that data still exists;
    // hence the direct send. A bare type has no such tie and can be posted.
    if (data != nullptr) {
        LogEvent_MsgData message{static_cast<uint8_t>(type), data};
        gpAPILogic->SendMessage(smhMyHandle, nullptr, kMsgLogEvent, &message);
        return;
    }
    const uint8_t posted = static_cast<uint8_t>(type);
    gpAPILogic->PostMessage(smhMyHandle, nullptr, kMsgLogEventType, &posted, sizeof(posted),
                            ENGINE_STATE_CURRENT_PHASE);
}

uint32_t PlayerManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgLogEvent:
        if (data != nullptr) {
            const auto* message = static_cast<const LogEvent_MsgData*>(data);
            ProcessEvent(message->muiType, message->mpData);
        }
        return 1;
    case kMsgLogEventType:
        if (data != nullptr)
            ProcessEvent(*static_cast<const uint8_t*>(data), nullptr);
        return 1;
    case kMsgSetFlag:
        mbFlag = 1;
        return 1;
    case kMsgClearFlag:
        mbFlag = 0;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void PlayerManager::Reset()
{
    smfStressLevel = 0.0f;
    mfCalmTimer = 0.0f;
    mfDecayTimer = 0.0f;
    EmotionMatrixData::sfEmotionScore = kStartScore;
    mfTargetScore = kStartScore;
    const Curve& difficulty = mCurves[CURVE_DIFFICULTY];
    // Starts in the middle of the curve's time range: a range of 2 to 6 is sampled at 4. This
    // needs the curves to be loaded already.
    DDT::smfDDTValue = SampleCurve(CURVE_DIFFICULTY, (difficulty.GetMinTime() + difficulty.GetMaxTime()) * 0.5f);
    SetSoundState();
}

float PlayerManager::SampleCurve(uint32_t curve, float t) const
{
    const Curve& sampled = mCurves[curve];
    if (sampled.GetKeyCount() != 0)
        return sampled.Sample(t);
    // The curve class keeps no single-key curves: read the one key here.
    const size_t at = kFirstCurveOffset + curve * sizeof(GLCurveArgs);
    if (mpTuning == nullptr || !mpTuning->Covers(at, sizeof(GLCurveArgs)))
        return 0.0f;
    const auto* args = reinterpret_cast<const GLCurveArgs*>(reinterpret_cast<const uint8_t*>(mpTuning) + at);
    // The key offset counts from the curve's own record, not from the start of the block. Both the
    // record and the key are range-checked before they are read.
    const size_t keyAt = at + GLCurveArgs::kuiKeyOffsetBase + args->muiKeyOffset;
    if (args->muiKeyCount != 1 || !mpTuning->Covers(keyAt, sizeof(CurveKey)))
        return 0.0f;
    CurveKey key;
    std::memcpy(&key, reinterpret_cast<const uint8_t*>(mpTuning) + keyAt, sizeof(key));
    return key.mfValue;
}

float PlayerManager::HealthFraction()
{
    if (HealthManager::smuiMaxHealth == 0)
        return 0.0f;
    return static_cast<float>(HealthManager::smuiCurrentHealth) / static_cast<float>(HealthManager::smuiMaxHealth);
}

void PlayerManager::SetSoundState()
{
    gpAPIAudio2->SetGameState(kSoundStateGroup, kSoundState);
}

void PlayerManager::ProcessEvent(uint32_t type, const void* data)
{
    float delta = 0.0f;
    if (type == EVENTTYPE_DAMAGE) {
        uint32_t damage = 0;
        if (data != nullptr)
            std::memcpy(&damage, data, sizeof(damage));
        const float share = HealthManager::smuiMaxHealth != 0
                                ? static_cast<float>(damage) / static_cast<float>(HealthManager::smuiMaxHealth)
                                : 0.0f;
        // A hit for 20 of 100 health gives 0.2 * 5 + 5 = 6. The base of 5 is added however small
        // the hit, and also when the maximum health is 0.
        delta = share * kEventStressScale + kEventStressBase;
    } else if (type == EVENTTYPE_HEALTHCHECK) {
        const float fraction = HealthFraction();
        // The scale stretches the gap to the range 0 to 1: at 30% health this is 0.3 * 1.6667 * 5
        // + 5 = 7.5, at no health 10, and from 60% up nothing.
        if (fraction < kLowHealthFraction)
            delta = (kLowHealthFraction - fraction) * kLowHealthScale * kEventStressScale + kEventStressBase;
    } else if (type < EVENTTYPE_COUNT) {
        delta = skfEventStressDelta[type];
    }
    // Only rising stress restarts the wait for calm; a relieving event leaves a decay that is
    // under way alone.
    if (delta > 0.0f)
        mfCalmTimer = 0.0f;
    smfStressLevel = std::clamp(smfStressLevel + delta, 0.0f, kMaxStress);
}

void PlayerManager::UpdateActive(float dt)
{
    // Stress comes first so that the score below works with this update's value.
    UpdateStressDecay(dt);
    DDT::SetDifficulty(GameManager::smuiGameplayDifficulty);
    UpdateEMValue(dt);
}

void PlayerManager::UpdateStressDecay(float dt)
{
    const float byHealth = SampleCurve(CURVE_STRESS_BY_HEALTH, HealthFraction());
    // Poor health also holds off the decay, because the calm timer is back at 0 before the test
    // below. A curve value of 0.5 adds 2.5 points per second.
    if (byHealth > kMinHealthStress) {
        smfStressLevel += byHealth * kHealthStressRate * dt;
        mfCalmTimer = 0.0f;
    }
    if (mfCalmTimer < kCalmBeforeDecay) {
        mfDecayTimer = 0.0f;
        mfCalmTimer += dt;
    } else {
        // The curve is read by the time since this decay began, so each new decay starts again at
        // time 0.
        mfDecayTimer += dt;
        smfStressLevel -= SampleCurve(CURVE_STRESS_DECAY, mfDecayTimer) * kDecayRate * dt;
    }
    smfStressLevel = std::clamp(smfStressLevel, 0.0f, kMaxStress);
}

void PlayerManager::UpdateEMValue(float dt)
{
    float weak = 0.0f;
    gpAPILogic->SendMessage(HealthManager::smhHealthManagerHandle, nullptr, HealthManager::kMsgGetWeakThreshold, &weak);
    const float fraction = HealthFraction();
    const uint8_t power = std::min<uint8_t>(PlayerData::smPlayerInfo.muiPowerState, kPowerStateCount - 1);
    const bool engaged = PlayerData::smPlayerInfo.mbCombatStarted != 0;
    const bool freePower = power == kFreePowerStateLow || power == kFreePowerStateHigh;
    float& score = EmotionMatrixData::sfEmotionScore;
    // Out of combat, healthy and already on target, the score rests: the target does not drift and
    // the sound state is not set again.
    if (!engaged && fraction > weak && freePower && score == mfTargetScore)
        return;

    const float stress = smfStressLevel / kMaxStress;
    // Below 30 stress points the target rises, above 70 it falls, and in between it holds. At
    // 0.003 per second a change of 0.1 takes about 33 seconds.
    if (stress < kCalmStress)
        mfTargetScore += kTargetDrift * dt;
    else if (stress > kHighStress)
        mfTargetScore -= kTargetDrift * dt;

    // Weak health pulls the score to 0, but a forced power state overrides even that.
    float wanted = fraction > weak ? mfTargetScore : 0.0f;
    if (!freePower)
        wanted = skfForcedEMValues[power];

    const float gap = wanted - score;
    // The step shrinks with the gap, so the score eases in: from 0.5 towards 0.7 with dt 0.02 it
    // moves 0.2 * 2.5 * 0.02 = 0.01. From dt 0.4 up the step covers the whole gap and the score
    // lands on the wanted value.
    const float step = std::fabs(gap) * kScoreRate * dt;
    score = std::fabs(gap) <= step ? wanted : score + (gap > 0.0f ? step : -step);
    score = std::clamp(score, 0.0f, 1.0f);
    SetSoundState();
}
