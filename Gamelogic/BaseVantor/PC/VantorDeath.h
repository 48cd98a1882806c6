// The hero's death: takes over the hero when the health runs out or a
// module reports a lethal event, picks a presentation from where the hero
// is (ground, perch, wall, floor crawl, ceiling, kill volume), plays it with
// the death camera, lets the hero fall for at most five seconds, then asks
// the game manager to kill the hero. Touching a kill surface below ends it
// at once.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class VantorDeath : public VantorModule {
public:
    enum VNDeathStates_e : uint32_t {
        VNDEATH_GROUND = 0,
        VNDEATH_PERCH = 1,
        VNDEATH_WALL = 2,
        VNDEATH_FLOOR = 3,
        VNDEATH_CEILING = 4,
        VNDEATH_KILLCOL = 5,
        VNDEATH_COUNT = 6,
    };
    // Each set: intro, fall loop, landing.
    enum DeathAnim_e : uint32_t { DEATHANIM_INTRO = 0, DEATHANIM_LOOP = 1, DEATHANIM_LANDING = 2, DEATHANIM_COUNT = 3 };

    static constexpr uint32_t kModuleType = 18;
    static constexpr uint32_t kMsgDie = 0xBB8630A2;
    static constexpr uint32_t kMsgCollision = 32;
    static constexpr uint32_t kMsgHandleDeath = 0x3F9A75C2;
    static constexpr uint32_t kMsgRespawn = 0xD7CB4675;
    static constexpr uint32_t kMsgPlayerDying = 0x6F36654C;
    static constexpr uint32_t kActionDeath = 0xE74AF27C;
    // The collision record's word at this offset holds its flags.
    static constexpr uint32_t kCollisionFlagsOffset = 16;
    static constexpr uint32_t kCollisionFlagKill = 0x400000;
    static constexpr uint32_t kNoDeathState = 0xFFFF;
    static constexpr uint32_t kAnimSetCount = 9;
    // Every entry plays this set.
    static constexpr uint32_t kPlayedAnimSet = 8;
    static constexpr float kMaxFallTime = 5.0f;
    static constexpr uint32_t kDeathTransitionParams = 0x4466EA9A;

    VantorDeath();

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    uint32_t GetModuleType() const override;
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;

    // Requests the state the next activation enters (the crawl and the
    // shockwave hurt write it before the switch).
    void SetNextDeathState(VNDeathStates_e state) { muiNextState = state; }
    uint32_t GetNextDeathState() const { return muiNextState; }
    bool IsDead() const { return mbDead != 0; }
    // Posts the kill request to the hero unless already dead.
    void TriggerDeath();
    void HandleDeath();
    // A kill surface lies under the hero within the instant-kill ray.
    bool CheckInstantKill();

private:
    void EnterDeathFromGround(uint32_t previous);
    void EnterDeathFromPerch(uint32_t previous);
    void EnterDeathFromWall(uint32_t previous);
    void EnterDeathFromFloor(uint32_t previous);
    void EnterDeathFromCeiling(uint32_t previous);
    void EnterDeathFromKillCol(uint32_t previous);
    void UpdateDeathFall(float dt);

    void SetWantedDeathType();
    void ReadHeroTransform();
    void DeathFromWallWantedPlayAndMoveData();
    bool ComputeRayCastNormal(const BXVector3& direction, BXVector3& normal) const;
    void InitTree();
    void PlayFPS(bool intro);
    void RegisterCameraFP();
    void HandleAnimInEnd();
    void CheckLand();
    void InitPhysic();
    void PlayDeathAnim(uint32_t anim, uint32_t flags);
    ResourceHandle GetSetAnim(uint32_t anim) const;
    bool IsPlaying(uint32_t anim);

    uint32_t muiNextState = kNoDeathState;
    uint32_t muiAnimSet = kPlayedAnimSet;
    ResourceHandle mahAnims[kAnimSetCount][DEATHANIM_COUNT];
    ResourceHandle mhOverlay = kNoResourceHandle;
    AnimTreeHelper mAnimTree;
    BXMatrix3 mDeathOri;
    BXVector3 mDeathPos;
    uint8_t mbDead = 0;
    uint32_t muiCamera = kNoGameObjHandle;
    GameObjHandle mhDeathCamera = kNoGameObjHandle;
    uint8_t mbFromWallIdle = 0;
    uint8_t mbFromKillCol = 0;
    float mfFallTime = 0.0f;
};
