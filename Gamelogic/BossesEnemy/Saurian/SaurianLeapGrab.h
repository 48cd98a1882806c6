// The Saurian's leap grab. It aims at the hero's first bone while he is on
// a crawl surface and at the phase-1 arena centre otherwise, and grabs only
// a crawling hero; it looks 50 behind a miss. Its animations come from its
// table. It warns the hero's web-rush selector when a grab starts, freezes
// both characters on every grab step and keeps the hero's camera bone out
// of the geometry after each. While the immobilised move is armed, the end
// of any leap becomes event 20.
#pragma once

#include <cstdint>

#include "Gamelogic/BossesEnemy/Saurian/BossLeapGrab.h"
#include "Gamelogic/BossesEnemy/Saurian/Vantor_Saurian.h"

class Saurian;

class SaurianLeapGrab : public BossLeapGrab {
public:
    // Table entries of the Saurian's animations.
    static constexpr uint32_t kAnimLeap = 0;
    static constexpr uint32_t kAnimMissGround = 3;
    static constexpr uint32_t kAnimMissWall = 4;
    static constexpr uint32_t kAnimMissCeiling = 6;
    static constexpr uint32_t kAnimGrabWall = 7;
    static constexpr uint32_t kAnimGrabCeiling = 8;
    static constexpr uint32_t kAnimGrabGround = 9;
    static constexpr uint32_t kAnimHeroGrabWall = 10;
    static constexpr uint32_t kAnimHeroGrabCeiling = 11;
    static constexpr uint32_t kAnimHeroGrabGround = 12;

    static constexpr uint32_t kMsgPostUpdateCamera = 0x176FE714;
    static constexpr uint32_t kHeroHeadBone = 0xA710E6BB;
    static constexpr uint32_t kHeroCameraBone = 0x5284488D;
    static constexpr float kfMissRay = 50.0f;
    static constexpr float kfCameraRayRadius = 0.1f;
    static constexpr uint32_t kCameraRayFilter = 3;

    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    BXVector3 GetTargetPos() const override;
    void PostUpdateCamera();

    Vantor_Saurian& GetHold() { return mHold; }

protected:
    Vantor_BossHold& Hold() override { return mHold; }
    void InitHold() override;
    bool IsLeapCalledOff() const override;
    void CallOffLeap() override;
    bool MayGrab(bool heroStill) const override;
    float MissRayLength() const override { return kfMissRay; }
    ResourceHandle LeapAnim() const override;
    StartAnims MissAnims(Surface_e surface) const override;
    StartAnims GrabAnims(Surface_e surface) const override;
    void OnGrabStart() override;
    void PlaceGrab(const BXVector3& pos) override;

private:
    Saurian& Owner() const;

    Vantor_Saurian mHold;
};
