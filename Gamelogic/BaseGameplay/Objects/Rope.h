// A hanging line in the level (a cable, a chain, a strand of web): a
// soft-body spring chain between the rope's own object and an end object,
// drawn as a textured line through the chain's particles. Level actions
// shake its free end or reset it; it is set up from its own data at start,
// or later by a message naming its end point.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Misc/SoftBodyRope.h"

class PositionHelper;
struct BaseArgs;

class Rope : public BaseLogic {
public:
    // Construction arguments.
    static constexpr uint32_t kArgTexture = 12;
    static constexpr uint32_t kArgSpringValue4 = 16;
    static constexpr uint32_t kArgParticleCount = 20;
    static constexpr uint32_t kArgWidth = 24;
    static constexpr uint32_t kArgOpacity = 28;
    static constexpr uint32_t kArgEndPoint = 32; // link to a position record
    static constexpr uint32_t kArgSpringValue1 = 36;
    static constexpr uint32_t kArgGravity = 40; // 3 x f32
    static constexpr uint32_t kArgParticleMass = 52;
    static constexpr uint32_t kArgSpringValue2 = 56;
    static constexpr uint32_t kArgSetupByMessage = 60;
    static constexpr uint32_t kArgLength = 64;
    // The shake action's record: strength, then the largest and smallest impulse.
    static constexpr uint32_t kShakeStrength = 12;
    static constexpr uint32_t kShakeMaxImpulse = 16;
    static constexpr uint32_t kShakeMinImpulse = 28;

    // PositionHelper of the end point: activate and set up.
    static constexpr uint32_t kMsgSetup = 0x8D812DBBu;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310u;
    static constexpr uint32_t kMsgStop = 0x712BFD5Du;
    static constexpr uint32_t kActionShake = 0x86416735u;
    static constexpr uint32_t kActionReset = 0xE424DCFAu;

    static constexpr uint32_t kGroupRope = 0x2000;
    static constexpr uint32_t kDisableFlag = 0x2000;
    static constexpr uint32_t kRenderCamMask = 15;
    static constexpr uint32_t kStopState = 0xFFFF;
    static constexpr int kNoWeb = -1;

    explicit Rope(const BaseArgs* args);
    ~Rope() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void SetupRope(const PositionHelper& endPoint);
    void ApplyImpulse(const BaseArgs& shake);

    SoftBodyHandle GetSoftBody() const { return mSoftBody.GetHandle(); }
    int GetWeb() const { return miWeb; }
    uint32_t GetParticleCount() const { return muiParticleCount; }

private:
    void UpdateActive(float dt);
    void ResetSoftBody();
    float ArgFloat(uint32_t offset, float fallback) const;
    uint32_t ArgWord(uint32_t offset, uint32_t fallback) const;

    SoftBodyRope mSoftBody;
    int miWeb = kNoWeb;
    uint32_t muiParticleCount = 0;
};
