// The hero falling down the shaft of the Saurian's last arena. The Saurian
// or its evade move hands this module to the hero; it starts in one of three
// ways: hit by the Saurian (the hero flies to what lies behind him and
// rebounds off it, or ends on the ground), evading, or simply falling. While
// he falls the world runs slowed down, the hero is drawn to a ring around
// the shaft's centre line, an exit ghost waits below for a web rush and the
// web-rush ghosts' centre zone is widened; the ground-move landing check or
// a web rush ends the fall.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class Saurian;
struct AnimCueEnd_MsgData;
struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class Vantor_StagedFall : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_HIT = 0,
        STATE_REBOUND = 1,
        STATE_FALL = 2,
        STATE_EVADE = 3,
        STATE_COUNT = 4,
    };
    static constexpr uint32_t kModuleType = 46;
    static constexpr uint32_t kStateFlag = 0x400;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kMainLayer = 0;

    // Fields of the Saurian's phase-3 block.
    static constexpr uint32_t kP3FallTarget = 12;
    static constexpr uint32_t kP3Partner = 20;
    static constexpr uint32_t kP3ExitGhost = 32;

    // The Saurian's animation table entries.
    static constexpr uint32_t kAnimHitGroundHero = 77;
    static constexpr uint32_t kAnimHitGroundPartner = 78;
    static constexpr uint32_t kAnimHitAirHero = 58;
    static constexpr uint32_t kAnimHitAirPartner = 59;
    static constexpr uint32_t kAnimReboundHero = 62;
    static constexpr uint32_t kAnimReboundPartner = 63;
    static constexpr uint32_t kAnimFall = 64;
    static constexpr uint32_t kAnimEvade = 105;
    static constexpr uint32_t kReboundChannel = 0x48794A2C;

    static constexpr uint32_t kHeroLayer = 0xB37092DC;
    static constexpr uint32_t kPartnerLayer = 0x5E26D394;

    static constexpr float kfFallSpeed = 13.0f;
    static constexpr float kfReboundFallSpeed = 20.0f;
    // A hit carries the hero 30 units in the time it takes him to cover 19.
    static constexpr float kfHitTravelFactor = 30.0f / 19.0f;
    static constexpr float kfHitRay = 30.0f;
    static constexpr float kfGroundNormalY = 0.6f;
    static constexpr float kfRingRadius = 17.0f;
    static constexpr float kfRingPullSpeed = 20.0f;
    static constexpr float kfGhostDistance = 6.5f;

    // The slow motion of the fall.
    static constexpr GameObjHandle kTimeScaleKey = 0x123BAFFE;
    static constexpr float kfTimeScale = 0.7f;
    static constexpr float kfTimeScaleBlendIn = 1.0f;
    static constexpr float kfTimeScaleBlendOut = 0.3f;
    static constexpr float kfTimeScaleHeroScale = 1.0f;

    // The web-rush ghosts' centre zone during the fall, and the narrow one
    // given back after it.
    static constexpr float kfWideZoneWidth = 0.5f;
    static constexpr float kfWideZoneHeight = 0.5f;
    static constexpr float kfWideZoneMinY = 0.25f;
    static constexpr float kfWideZoneMaxY = 0.75f;
    static constexpr float kfNarrowZoneSize = 0.1f;
    static constexpr float kfNarrowZoneMinY = 0.45f;
    static constexpr float kfNarrowZoneMaxY = 0.55f;

    Vantor_StagedFall();
    ~Vantor_StagedFall() override = default;

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t GetStateFlag() override { return kStateFlag; }
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData*) override { return 0; }
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    // Called by the Saurian before the first hand-over.
    void Init(GameObjHandle boss, Saurian* owner);
    // Hands this module to the hero.
    void HandToHero();

    // Written by the boss side before a hand-over.
    void SetHitFrame(const BXVector3& pos, const BXVector3& right, const BXVector3& up, const BXVector3& at);
    void SetStartWithHit(bool on) { mbStartWithHit = on ? 1 : 0; }
    void SetStartWithEvade(bool on) { mbStartWithEvade = on ? 1 : 0; }
    // A hand-over that simply drops the hero into the fall.
    void ClearStart();

    GameObjHandle GetBossHandle() const { return mhBoss; }
    bool IsStartWithHit() const { return mbStartWithHit != 0; }
    bool IsStartWithEvade() const { return mbStartWithEvade != 0; }
    bool EndsOnGround() const { return mbEndsOnGround != 0; }
    float GetFallSpeed() const { return mfFallSpeed; }
    float GetHitTravelSpeed() const { return mfHitTravelSpeed; }
    const BXVector3& GetHitDestination() const { return mHitDestination; }
    const BXVector3& GetHitPos() const { return mHitPos; }

    // The point of the ring around the centre line nearest the hero, at his
    // height.
    static BXVector3 RingPoint(const BXVector3& centre, const BXVector3& hero);

private:
    void EnterHit(uint32_t previous);
    void UpdateHit(float dt);
    void EnterRebound(uint32_t previous);
    void UpdateRebound(float dt);
    void ExitRebound(uint32_t next);
    void EnterFall(uint32_t previous);
    void UpdateFall(float dt);
    void ExitFall(uint32_t next);
    void EnterEvade(uint32_t previous);
    void UpdateEvade(float dt);

    void Freeze();
    void RegisterCamera();
    void DetectRebound();
    void ShowExitGhost(const BXVector3& facing);
    static void WidenCentreZone();
    static void RestoreCentreZone();
    void PlayFacingFallTarget(uint32_t anim);
    void PlaceHeroAndPartner(const BXVector3& pos, const BXVector3& up, const BXVector3& at);
    void PlayPartner(uint32_t anim, uint8_t transition, float blend);
    ResourceHandle Anim(uint32_t index) const;
    float HeroTime();
    float HeroDuration();

    GameObjHandle mhBoss = kNoGameObjHandle;
    Saurian* mpBoss = nullptr;
    uint32_t muiSavedColFlags = 0;
    GameObjHandle mhFallTarget = kNoGameObjHandle;
    GameObjHandle mhExitGhost = kNoGameObjHandle;
    GameObjHandle mhPartner = kNoGameObjHandle;
    AnimTreeHelper mPartnerAnims;
    AnimChannelHelper mReboundChannel;
    int32_t miReboundChannel = -1;
    BXVector3 mHitPos;
    BXVector3 mHitRight;
    BXVector3 mHitUp;
    BXVector3 mHitAt;
    uint8_t mbEndsOnGround = 0;
    float mfFallSpeed = kfFallSpeed;
    uint8_t mbStartWithHit = 0;
    float mfHitTravelSpeed = 0.0f;
    BXVector3 mHitDestination;
    uint8_t mbStartWithEvade = 0;
};
