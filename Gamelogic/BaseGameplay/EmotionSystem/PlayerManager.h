// Turns what happens to the player into a stress level (0 to 100), raised by
// damage, low health and stressful events and lowered by calm, and from it
// the emotion score (0 to 1) the emotion system reads. Each update also sets
// the difficulty factor from the chosen gameplay difficulty.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/Curve.h"

struct BaseArgs;

class PlayerManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgLogEvent = 0xB1D60885;     // LogEvent_MsgData
    static constexpr uint32_t kMsgLogEventType = 0xAB778B97; // u8 type
    static constexpr uint32_t kMsgSetFlag = 0x919793C5;
    static constexpr uint32_t kMsgClearFlag = 0xED3BA3F8;
    // The sound engine's state set every update.
    static constexpr uint32_t kSoundStateGroup = 0xDF8BA93D;
    static constexpr uint32_t kSoundState = 0xB81C3860;

    // The tuning block: six curves at 12, 24, ... 72.
    static constexpr uint32_t kTuningBlock = 0x4AD4A938;
    static constexpr size_t kFirstCurveOffset = 12;
    static constexpr uint32_t kCurveCount = 6;
    enum TuningCurve_e : uint32_t {
        CURVE_DIFFICULTY = 0,
        CURVE_STRESS_DECAY = 1,
        CURVE_STRESS_BY_HEALTH = 2,
    };

    static constexpr float kMaxStress = 100.0f;
    static constexpr float kStartScore = 0.5f;
    // Damage and low health add this much plus a share scaled by this much.
    static constexpr float kEventStressBase = 5.0f;
    static constexpr float kEventStressScale = 5.0f;
    // Health fraction below which a health check stresses, and the scale of
    // the gap (1 / 0.6).
    static constexpr float kLowHealthFraction = 0.6f;
    static constexpr float kLowHealthScale = 1.6666666f;
    // Stress-by-health values at or below this add nothing.
    static constexpr float kMinHealthStress = 0.01f;
    static constexpr float kHealthStressRate = 5.0f;
    static constexpr float kCalmBeforeDecay = 5.0f;
    static constexpr float kDecayRate = 3.5f;
    // Target score drift per second when calm (stress below the low mark)
    // or stressed (above the high mark).
    static constexpr float kCalmStress = 0.3f;
    static constexpr float kHighStress = 0.7f;
    static constexpr float kTargetDrift = 0.003f;
    static constexpr float kScoreRate = 2.5f;
    // Power states in which the score follows the target.
    static constexpr uint8_t kFreePowerStateLow = 3;
    static constexpr uint8_t kFreePowerStateHigh = 4;

    enum EventType_e : uint32_t {
        EVENTTYPE_DAMAGE = 0,
        EVENTTYPE_DEATH = 1,
        EVENTTYPE_HEALTHCHECK = 2,
        EVENTTYPE_3 = 3,
        EVENTTYPE_4 = 4,
        EVENTTYPE_5 = 5,
        EVENTTYPE_ALERTENDED = 6,
        EVENTTYPE_7 = 7,
        EVENTTYPE_COUNT = 8,
    };

    struct LogEvent_MsgData {
        uint8_t muiType;
        void* mpData;
    };

    static const float skfEventStressDelta[EVENTTYPE_COUNT];
    static constexpr uint32_t kPowerStateCount = 5;
    static const float skfForcedEMValues[kPowerStateCount];

    explicit PlayerManager(const BaseArgs* args);
    ~PlayerManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // With data (damage: the damage record, whose first word is the damage)
    // the event is sent to the manager at once; without, posted.
    static void LogEvent(EventType_e type, void* data);

    static inline float smfStressLevel = 0.0f;
    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

private:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 1,
    };

    void Reset();
    void UpdateActive(float dt);
    void ProcessEvent(uint32_t type, const void* data);
    void UpdateStressDecay(float dt);
    void UpdateEMValue(float dt);
    // A curve of the tuning block at t: a one-key curve gives its value, a
    // missing or keyless one 0.
    float SampleCurve(uint32_t curve, float t) const;
    static float HealthFraction();
    static void SetSoundState();

    float mfCalmTimer = 0.0f;
    float mfDecayTimer = 0.0f;
    float mfTargetScore = kStartScore;
    const BaseArgs* mpTuning = nullptr;
    Curve mCurves[kCurveCount];
    uint8_t mbFlag = 0;
};

BaseObject* GLInstanciatePlayerManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
