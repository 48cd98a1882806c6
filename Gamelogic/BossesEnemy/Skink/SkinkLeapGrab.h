// The Skink's leap grab. It always aims at the hero's first bone and grabs
// him whenever he is still there, crawling or not; it looks 10 behind a
// miss. Its animations are found by name. The Skink is held still on every
// leap step, and after each grab step only the Skink's own velocity is
// cleared.
#pragma once

#include <cstdint>

#include "Gamelogic/BossesEnemy/Saurian/BossLeapGrab.h"
#include "Gamelogic/BossesEnemy/Skink/Vantor_Skink.h"

class SkinkLeapGrab : public BossLeapGrab {
public:
    // The Skink's animations, by name.
    static constexpr uint32_t kAnimLeap = 0xB332A821;
    static constexpr uint32_t kAnimMissWall = 0xB9BE18D4;
    static constexpr uint32_t kAnimMissGround = 0x95450194;
    static constexpr uint32_t kAnimMissCeiling = 0x9C4EBDE1;
    static constexpr uint32_t kAnimGrab = 0x5CDAF55C;
    static constexpr uint32_t kAnimHeroGrab = 0x126A1DCB;
    static constexpr uint32_t kAnimGrabCeiling = 0x3D46CC35;
    static constexpr uint32_t kAnimHeroGrabCeiling = 0x2F2366A5;
    static constexpr uint32_t kWallChannel = 0x409E3E3F;
    static constexpr float kfMissRay = 10.0f;

    BXVector3 GetTargetPos() const override { return HeroTargetBonePos(); }
    Vantor_Skink& GetHold() { return mHold; }

protected:
    Vantor_BossHold& Hold() override { return mHold; }
    void InitHold() override;
    float MissRayLength() const override { return kfMissRay; }
    ResourceHandle LeapAnim() const override;
    StartAnims MissAnims(Surface_e surface) const override;
    StartAnims GrabAnims(Surface_e surface) const override;
    void OnLeapStep() override;
    void PlaceGrab(const BXVector3& pos) override;

private:
    Vantor_Skink mHold;
};
