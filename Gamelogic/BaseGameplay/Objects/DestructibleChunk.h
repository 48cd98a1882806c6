// One piece of debris: a physics body copied from a chunk template when
// something breaks, thrown off at a random velocity with a random spin,
// optionally pushed about by hits, and removed after its lifetime or when
// the chunk budget needs its place.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectPhysicHelper.h"
#include "Gamelogic/BaseGameplay/Debris/ChunkHelper.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;
struct HitData;

class DestructibleChunk : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_FADEOUT = 1,
        STATE_COUNT = 2,
    };

    // Construction arguments.
    static constexpr uint32_t kArgHittable = 12;
    static constexpr uint32_t kArgHitKinds = 16;
    static constexpr uint32_t kArgHitImpulseScale = 20;
    static constexpr uint32_t kArgLifetime = 24;

    static constexpr uint32_t kGroupId = 19;
    static constexpr uint32_t kGroupChunk = 0x2000;
    static constexpr uint32_t kMsgKill = 0x31BCBBDDu;
    static constexpr uint32_t kMsgSetMass = 0x6685B74Eu; // f32
    static constexpr uint32_t kMsgSleep = 0x6921F054u;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310u;
    // Collision settings of a chunk switched on.
    static constexpr uint32_t kEnvCollisionOn = 1;
    static constexpr uint32_t kObjCollisionOn = 0x102;
    static constexpr uint32_t kDisableFlag = 8;
    static constexpr uint32_t kCollidableFlag = 0x200;

    static constexpr float kFadeTime = 1.0f;
    static constexpr float kMaxThrowSpeed = 250.0f;
    // Masses and lengths at or below this count as none.
    static constexpr float kTiny = 1e-6f;
    // Spin of the range's draw, on top of the degrees-to-radians factor.
    static constexpr float kSpinScale = 1.5f;

    explicit DestructibleChunk(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void ThrowDesctructibleChunk(const ChunkHelper::Throw_MsgData* data);

    float GetActiveTimer() const { return mfActiveTimer; }
    float GetFadeTimer() const { return mfFadeTimer; }

private:
    void SwitchOn();
    void HitPush(const HitData& hit);
    bool TakesHitKind(uint32_t kind) const;

    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void EnterFadeOut(uint32_t previous);
    void UpdateFadeOut(float dt);

    float mfFadeTimer = 0.0f;
    float mfActiveTimer = 0.0f;
    CompositeObjectPhysicHelper mPhysic;
};
