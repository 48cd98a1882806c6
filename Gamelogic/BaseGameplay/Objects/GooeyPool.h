// A pool of goo: fades in, stays for a time set by the difficulty, fades
// out and kills itself. An object touching it takes damage over time until
// one update after contacts stop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;
struct PhysicPrimCollision_MsgData;

class GooeyPool : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_FADE_IN = 1,
        STATE_ACTIVE = 2,
        STATE_FADE_OUT = 3,
        STATE_COUNT = 4
    };

    // Argument record; values by difficulty are three-value fields.
    static constexpr size_t kArgPoolLifeTime = 12;
    static constexpr size_t kArgDotInterval = 16;
    static constexpr size_t kArgDotHit = 20; // linked record
    static constexpr size_t kArgFadeInActions = 24;
    static constexpr size_t kArgFadeOutActions = 28;
    static constexpr size_t kArgFadeInTime = 32;
    static constexpr size_t kArgFadeOutTime = 36;
    static constexpr size_t kRecordSize = 40;
    // The linked hit record.
    static constexpr size_t kHitType = 12;
    static constexpr size_t kHitElement = 16;
    static constexpr size_t kHitCount = 20;
    static constexpr size_t kHitScale = 24;
    static constexpr size_t kHitDamage = 32;
    static constexpr size_t kHitRecordSize = 36;

    static constexpr uint32_t kMsgStart = 0x930E530A;
    // Ticks at or below this interval start no damage.
    static constexpr float kfMinDotInterval = 0.05f;
    static constexpr uint32_t kDotHitFlags = 1;
    // The damage lasts until it is removed.
    static constexpr float kfForever = 3.4028235e38f;
    static constexpr uint32_t kPoolPrim = 0;
    static constexpr uint32_t kEnvCollisionFlags = 0x1;
    static constexpr uint32_t kObjCollisionFlags = 0x40;
    static constexpr uint32_t kPrimFlags = 0x51;
    static constexpr uint32_t kNoResponseObjFlags = 0x40;

    explicit GooeyPool(const BaseArgs* args);
    ~GooeyPool() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;

    bool IsDamageRegistered() const { return mbDamageRegistered; }
    float GetRemaining() const { return mfRemaining; }

private:
    void EnterFadeIn(uint32_t previous);
    void UpdateFadeIn(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void EnterFadeOut(uint32_t previous);
    void UpdateFadeOut(float dt);
    // After every state's update: the damage ends one update after the last
    // contact.
    void EndUntouchedDamage();
    void RegisterDot(const PhysicPrimCollision_MsgData& contact);
    void SendToDoTManager(uint32_t id, const void* data, uint32_t size) const;
    void RemoveDot();
    void SetOpacity(float opacity) const;
    float ArgF32(size_t offset) const;
    float ByDifficulty(size_t offset) const;

    float mfRemaining = 0.0f;
    bool mbDamageRegistered = false;
    bool mbTouched = false;
};

BaseObject* GLInstanciateGooeyPool(const BaseArgs* args, uint32_t* first, uint32_t* second);
