// A spreading energy sphere set off by a robot attacker. It waits for the
// order to grow, grows around its centre hurting the hero a little every
// period while he stays inside, shrinks, then explodes as a ring that hurts
// the hero once when nothing stands between them. Afterwards it removes
// itself and tells the object that set it off.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/Curve.h"

struct BaseArgs;

class BossShockwave : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_ANTICIPATION = 0,
        STATE_BUILDUP = 1,
        STATE_IMPLODE = 2,
        STATE_EXPLODE = 3,
        STATE_COUNT
    };

    // The start record, filled by the sender.
    struct StartData {
        // Told when the run ends; the attacker named in every hit.
        GameObjHandle mhSource = kNoGameObjHandle;
        // Moves to the source every frame of Anticipation and Explode.
        bool mbFollowSource = true;
        // While following, also takes the source's up and front axes.
        bool mbCopySourceAxes = false;
    };

    // flags
    static constexpr uint8_t kFlagHeroInside = 0x1;
    static constexpr uint8_t kFlagHarmless = 0x2;
    static constexpr uint8_t kFlagExplosionHit = 0x4;

    static constexpr uint32_t kMsgStart = 0xECA4CDBF;      // StartData*, may be null
    static constexpr uint32_t kMsgBuildUp = 0xD3A37963;    // no payload
    static constexpr uint32_t kMsgHarmless = 0xC79F72C0;   // bool
    static constexpr uint32_t kMsgStop = 0x92407D21;       // no payload
    static constexpr uint32_t kMsgAimEmitter = 0xE6D6DDDB; // no payload
    // To the source when the run ends.
    static constexpr uint32_t kMsgEnded = 0x66703D96;
    static constexpr uint32_t kActionStartCopy = 0x05F8A378;

    // Argument record.
    static constexpr size_t kArgBuildUpEnterActions = 0x10;
    static constexpr size_t kArgExplodeEnterActions = 0x14;
    static constexpr size_t kArgEmitterTemplate = 0x18;
    static constexpr size_t kArgSphereTemplate = 0x1C;
    static constexpr size_t kArgRingTemplate = 0x20;
    static constexpr size_t kArgHeroEnterActions = 0x24;
    static constexpr size_t kArgHeroLeaveActions = 0x28;
    static constexpr size_t kArgBuildUpExitActions = 0x2C;
    static constexpr size_t kArgImplodeEnterActions = 0x30;
    static constexpr size_t kArgExplodeExitActions = 0x34;
    static constexpr size_t kArgImplodeExitActions = 0x38;
    static constexpr size_t kArgLevels = 0x3C;
    static constexpr size_t kArgLevelIndices = 0x40;
    // Level record.
    static constexpr size_t kLevelImplodeCurve = 0x0C;
    static constexpr size_t kLevelExplodeCurve = 0x18;
    static constexpr size_t kLevelExplosionDamage = 0x24;
    static constexpr size_t kLevelDoTDamage = 0x28;
    static constexpr size_t kLevelDoTPeriod = 0x2C;
    static constexpr size_t kLevelBuildUpCurve = 0x30;
    static constexpr uint32_t kLevelSize = 0x3C;

    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr float kfMinRadius = 0.01f;
    // Sphere and ring models are 50 units across at scale 1.
    static constexpr float kfRadiusToScale = 0.02f;
    // Damage over time runs only with a longer period.
    static constexpr float kfMinDoTPeriod = 0.05f;
    static constexpr float kfMinDistance = 1e-6f;
    // The explosion ray.
    static constexpr uint32_t kExplosionRayObjectMask = 64;
    static constexpr uint32_t kExplosionRayMapMask = 1;

    explicit BossShockwave(const BaseArgs* args);
    ~BossShockwave() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void Start(const StartData& data);
    // Follows the source when asked to.
    void UpdatePos();
    // The hero entering or leaving the sphere.
    void CheckHeroInBuildUpSphere(const BXVector3& centre, float radius);
    void EnableRedTingle(bool enable);

    float GetRadius() const { return mfRadius; }
    uint8_t GetFlags() const { return muiFlags; }
    GameObjHandle GetSphere() const { return mhSphere; }
    GameObjHandle GetRing() const { return mhRing; }
    GameObjHandle GetEmitter() const { return mhEmitter; }
    uint32_t GetTingle() const { return muiTingle; }
    const StartData& GetStartData() const { return mStart; }

private:
    void EnterAnticipation(uint32_t previous);
    void UpdateAnticipation(float dt);
    void EnterBuildUp(uint32_t previous);
    void UpdateBuildUp(float dt);
    void ExitBuildUp(uint32_t next);
    void EnterImplode(uint32_t previous);
    void UpdateImplode(float dt);
    void ExitImplode(uint32_t next);
    void EnterExplode(uint32_t previous);
    void UpdateExplode(float dt);
    void ExitExplode(uint32_t next);

    const BaseArgs* PickLevel() const;
    // Moves the state timer on and returns the curve's radius at it.
    float SampleRadius(const Curve& curve, float dt);
    // The sphere growing or shrinking; true once its time is up.
    bool UpdateSphere(const Curve& curve, float dt);
    void TestExplosion(const BXVector3& centre);
    void AimEmitter();
    void SendDoTRemoval();
    // Tells the source, removes the shock wave's objects and the object.
    void End();
    void KillCopies();
    GameObjHandle CopyTemplate(size_t field, uint32_t type) const;
    void FireActions(size_t field) const;
    Curve LevelCurve(size_t offset) const;
    uint32_t LevelWord(size_t offset) const;
    float LevelFloat(size_t offset) const;

    StartData mStart;
    float mfTimer = 0.0f;
    float mfDuration = 0.0f;
    uint32_t muiLevelIndex = 0;
    const BaseArgs* mpLevel = nullptr;
    float mfRadius = kfMinRadius;
    GameObjHandle mhEmitter = kNoGameObjHandle;
    uint8_t muiFlags = 0;
    Curve mBuildUpCurve;
    Curve mImplodeCurve;
    Curve mExplodeCurve;
    GameObjHandle mhSphere = kNoGameObjHandle;
    GameObjHandle mhRing = kNoGameObjHandle;
    uint32_t muiTingle;
    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateBossShockwave(const BaseArgs* args, uint32_t* first, uint32_t* second);
