// A large rotating fan that blocks the hero's way while it spins. Web-shot
// hits lower the speed it tends towards; enough hits within a window bring
// it to a crawl, the rotor settles on the next of four axis directions and
// the fan stays stuck for a while (longer while the hero stands in its hold
// zone), then spins up again. Its collision switches between a spinning and
// a stopped set of primitives; it is a web-shot target, shows a reminder
// near the hero and fires lists at every step and speed threshold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Objects/ReminderModule.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

struct BaseArgs;
struct HitData;

class Fan : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_DISABLED = 0,
        STATE_ENABLED = 1,
        STATE_STUCK = 2,
        STATE_SPIN_TO_FULL_SPEED = 3,
        STATE_COUNT = 4,
    };
    enum Slot_e : uint32_t { SLOT_STATES = 0, SLOT_TARGET = 1, SLOT_REMINDER = 2, SLOT_COUNT = 3 };

    // Argument record.
    static constexpr size_t kOnHitOffset = 12;              // action list
    static constexpr size_t kStuckTimeOffset = 16;          // f32 s
    static constexpr size_t kHitWindowOffset = 20;          // f32 s
    static constexpr size_t kHitsToStopOffset = 24;         // s32
    static constexpr size_t kOnStartOffset = 28;            // action list
    static constexpr size_t kOnStuckOffset = 32;            // action list
    static constexpr size_t kOnStoppedOffset = 36;          // action list
    static constexpr size_t kOnBelow75Offset = 40;          // action list
    static constexpr size_t kOnBelow50Offset = 44;          // action list
    static constexpr size_t kOnBelow25Offset = 48;          // action list
    static constexpr size_t kOnHitWindowExpiredOffset = 52; // action list
    static constexpr size_t kStuckPrimsOffset = 56;         // u32 name list
    static constexpr size_t kSpinningPrimsOffset = 60;      // u32 name list
    static constexpr size_t kHoldZoneNameOffset = 64;       // u32 name hash
    static constexpr size_t kShowReminderOffset = 68;       // u32 bool
    // The model's parameter block and its action lists.
    static constexpr uint32_t kModelBlockType = 0xBB1D46A6;
    static constexpr size_t kModelOnStartOffset = 12;
    static constexpr size_t kModelOnStoppedOffset = 16;
    static constexpr size_t kModelBelow75Offset = 20;
    static constexpr size_t kModelBelow50Offset = 24;
    static constexpr size_t kModelBelow25Offset = 28;
    static constexpr size_t kModelOnHitWindowExpiredOffset = 32;
    static constexpr size_t kModelAbove75Offset = 36;
    static constexpr size_t kModelAbove50Offset = 40;
    static constexpr size_t kModelAbove25Offset = 44;
    static constexpr size_t kModelOnHitOffset = 48;

    static constexpr uint32_t kRotorBoneName = 0xE1B66EA4;
    static constexpr uint32_t kWebHitType = 9;
    // Speeds in turns per minute.
    static constexpr float kfFullSpeed = 100.0f;
    static constexpr float kfStoppingSpeed = 15.0f;
    static constexpr float fminspeed = 4.0f;
    // Hits bring the tended speed from full down to the stopping speed.
    static constexpr float kfSpeedLossRange = 85.0f;
    static constexpr float kfSpinUpTime = 3.0f;
    // The hit window runs while its clock is at least this.
    static constexpr float kfHitWindowStart = 0.1f;
    // Closer than this to an axis when the stopping starts: stop at the next.
    static constexpr float kfNearAxis = 0.3f;
    static constexpr float kfAtAxis = 0.99f;
    static constexpr uint8_t kNoStopDirection = 4;
    static constexpr uint32_t kAxisCount = 4;
    static constexpr uint32_t kObjColFlags = 0x1000006;
    static constexpr uint32_t kPrimFlagCollide = 1;
    static constexpr uint32_t kGroupMask = 0x8000;
    static constexpr uint32_t kGroupCanBeHit = 0x20;
    static constexpr uint32_t kReminderText = 0x1ADA16BF;
    static constexpr uint32_t kReminderSecondText = 0xD94BFE71;
    static constexpr float kfReminderDistanceSq = 100.0f;
    static constexpr int32_t kTargetPriority = 4;

    // The rotor's four stop directions, in rotor order.
    static const BUVector3 svOrder[kAxisCount];

    explicit Fan(const BaseArgs* args);
    ~Fan() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    float GetSpeed() const { return mfSpeed; }
    uint32_t GetHitCount() const { return muiHitCount; }
    float GetStuckTimer() const { return mfStuckTimer; }
    float GetSpeedLossPerHit() const { return mfSpeedLossPerHit; }
    uint8_t GetStopDirection() const { return mucStopDirection; }
    bool IsTargetingActive() const { return mbTargetingActive; }
    const ReminderModule& GetReminder() const { return mReminder; }

private:
    void EnterDisabled(uint32_t previous);
    void EnterEnabled(uint32_t previous);
    void UpdateEnabled(float dt);
    void EnterStuck(uint32_t previous);
    void UpdateStuck(float dt);
    void EnterSpinToFullSpeed(uint32_t previous);
    void UpdateSpinToFullSpeed(float dt);

    void HandleHit(const HitData& hit);
    void StartTargeting();
    void ShowReminder();
    void SetCollisions(bool stuckSet, bool on);
    void RotateFan(float dt);
    BUVector3 RotorUp() const;
    // Tends the speed towards the target the hits leave; fires the
    // threshold lists it crosses.
    void ApproachSpeed(float dt);
    void UpdateStopping();
    void Fire(size_t offset) const;
    void FireModel(size_t offset) const;

    bool mbTargetingActive = false;
    WebshotTargetModule mWebshotTarget;
    AnimTreeHelper mTree;
    float mfPhaseTime = 0.0f;
    uint32_t muiHitCount = 0;
    float mfSpeed = 0.0f;
    uint32_t muiRotorBone = 0xFFFFFFFFu;
    float mfStuckTimer = 0.0f;
    float mfSpeedLossPerHit = 0.0f;
    float mfHitWindowTimer = 0.0f;
    uint8_t mucStopDirection = kNoStopDirection;
    bool mbStopAdvanced = false;
    const BaseArgs* mpModelParams = nullptr;
    GameObjHandle mhHoldZone = kNoGameObjHandle;
    ReminderModule mReminder;
};

BaseObject* GLInstanciateFan(const BaseArgs* args, uint32_t* first, uint32_t* second);
