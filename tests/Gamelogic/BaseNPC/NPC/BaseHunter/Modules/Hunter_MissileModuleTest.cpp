// The hunter's missile launcher: the ring of launch directions, a salvo's
// leader and followers, the lock window's hysteresis with the danger-sense
// tingle, the held explosion of the locked missile, and presets that ask
// for more missiles than the launcher has or no preset at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/Hunter_MissileModule.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "HunterWeaponWorld.h"

namespace Hunter_MissileModuleTest_cpp {

namespace {

using Launcher = Hunter_MissileModule;
using MissilePreset = ParamDescBlocks::HunterMissilePresetArgs;
using MissileSettings = ParamDescBlocks::HunterMissileModuleLogicSettingsArgs;

constexpr uint32_t kTemplateName = 0x3155A1;
constexpr uint32_t kWallName = 0x3A11;
constexpr float kRing = 0.5235988f;

float AngleBetween(const BXVector3& a, const BXVector3& b)
{
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, a * b / (a.Length() * b.Length()))));
}

class Hunter_MissileModuleTest : public HunterWeaponWorld {
protected:
    void SetUp() override
    {
        HunterWeaponWorld::SetUp();
        ArkelSenseTingle::ClearRequests();
        Plain(kTemplateName, BXVector3(), BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f), GAMEOBJ_3DOBJ);
        mpHero = Plain(0x4E70, BXVector3(0.0f, 2.0f, 40.0f));
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        PlaceHero(40.0f);
        mpOwner = Built("owner");
        Logic(mpOwner)->mOnMessage = [](TestLogic&, uint32_t, void*) { return 0u; };
    }

    void TearDown() override
    {
        if (mpLauncher != nullptr) {
            Logic(mpOwner)->SetNextState(BaseObject::kNoState, 0);
            Frame(mpOwner, 0.0f);
            mpLauncher->UnregisterOwner(mpOwner->GetHandle());
            delete mpLauncher;
        }
        ArkelSenseTingle::ClearRequests();
        PlayerData::smHeroPos = BXMatrix4();
        HunterWeaponWorld::TearDown();
    }

    // The hero straight ahead of the muzzle at (0, 2, 0).
    void PlaceHero(float z)
    {
        BXMatrix4 frame;
        frame.SetRow(3, BXVector3(0.0f, 2.0f, z));
        PlayerData::smHeroPos = frame;
    }

    static WeaponRecord Settings(const std::vector<WeaponRecord>& presets)
    {
        WeaponRecord settings(96);
        settings.U(MissileSettings::kTemplate, kTemplateName).F(MissileSettings::kHeroRadius, 1.0f);
        settings.U(MissileSettings::kAnimation, 0xFFFFFFFFu).U(MissileSettings::kDodgeBone, 0xFFFFFFFFu);
        settings.Records(MissileSettings::kPresets, presets);
        return settings;
    }

    static WeaponRecord Preset(uint32_t missiles, float lock)
    {
        WeaponRecord preset(MissilePreset::kFieldsEnd);
        preset.F(Design::kLifetime, 10.0f).Records(Design::kPhases, {MakePhase(Phase::kModeKeep, 10.0f, 0.0f)});
        preset.F(MissilePreset::kLockDistance, lock).U(MissilePreset::kMissiles, missiles);
        preset.Ints(MissilePreset::kLeaderPhases, {0}).Ints(MissilePreset::kFollowerPhases, {0});
        return preset;
    }

    void Start(const WeaponRecord& settings)
    {
        mSettings = settings;
        mpLauncher = new Launcher(mSettings.As<MissileSettings>());
        GLLogicMgrBC::PushLogicInstance(Instance(mpOwner));
        mpLauncher->RegisterOwner(Logic(mpOwner), nullptr, kSelf);
        GLLogicMgrBC::PopLogicInstance();
        Logic(mpOwner)->SetNextModule(mpLauncher, 0);
        Frame(mpOwner, 0.0f);
        mpLauncher->HandleMessage(Launcher::kMsgStart, nullptr);
        Step();
    }

    // One frame of the owner, then the work after physics.
    void Step()
    {
        Frame(mpOwner, 0.0f);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
    }

    uint32_t LockState() const { return mpLauncher->GetCurrentState(Launcher::SLOT_LOCK); }

    uint32_t Active() const
    {
        uint32_t active = 0;
        for (uint32_t i = 0; i < Launcher::kMissileCount; ++i)
            active += mpLauncher->GetMissile(i).IsActive() ? 1 : 0;
        return active;
    }

    // The hero's dodge messages in order, "id/bytes".
    std::vector<std::string> HeroDodgeMessages() const
    {
        std::vector<std::string> out;
        for (const Message& m : mMessages) {
            if (m.to == mpHero->GetHandle() && m.posted)
                out.push_back((m.id == Launcher::kMsgDodgeOpen ? "open/" : "close/") +
                              std::to_string(m.payload.size()));
        }
        return out;
    }

    GOGameObj* mpHero = nullptr;
    GOGameObj* mpOwner = nullptr;
    Launcher* mpLauncher = nullptr;
    WeaponRecord mSettings{96};
};

TEST_F(Hunter_MissileModuleTest, TheRingFliesThirtyDegreesOffTheAim)
{
    const BXVector3 dir(0.0f, 0.0f, 1.0f);
    const BXVector3 single = Launcher::RingDirection(dir, 0, 1);
    const BXVector3 across = dir ^ BXVector3(0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(Near(single, dir * std::cos(kRing) + across * std::sin(kRing)));
    for (uint32_t i = 0; i < 4; ++i) {
        const BXVector3 d = Launcher::RingDirection(dir, i, 4);
        EXPECT_NEAR(AngleBetween(d, dir), kRing, 1e-4f);
        // Neighbours a quarter turn apart around the aim.
        const BXVector3 next = Launcher::RingDirection(dir, (i + 1) % 4, 4);
        const BXVector3 a = d - dir * (d * dir), b = next - dir * (next * dir);
        EXPECT_NEAR(AngleBetween(a, b), 1.5707964f, 1e-4f);
    }
}

// The leader is missile 0 and the locked missile; each follower chases it
// without a near-target explosion; all of them corkscrew. A preset asking
// for twelve fires the launcher's ten; no preset fires nothing.
TEST_F(Hunter_MissileModuleTest, ASalvoFiresALeaderAndItsFollowers)
{
    struct Case {
        std::vector<WeaponRecord> presets;
        uint32_t flying;
    };
    const Case cases[] = {{{Preset(3, 5.0f)}, 3}, {{Preset(12, 5.0f)}, Launcher::kMissileCount}, {{}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flying);
        const WeaponRecord settings = Settings(c.presets);
        Start(settings);
        EXPECT_EQ(Active(), c.flying);
        if (c.flying != 0) {
            EXPECT_EQ(mpLauncher->GetLockedIndex(), 0);
            const Projectile& leader = mpLauncher->GetMissile(0);
            EXPECT_NE(leader.GetFlags() & Projectile::kFlagLocked, 0);
            for (uint32_t i = 1; i < c.flying; ++i) {
                const Projectile& follower = mpLauncher->GetMissile(i);
                EXPECT_EQ(follower.GetTarget(), leader.GetObject());
                EXPECT_EQ(follower.GetFlags() & (Projectile::kFlagNoNearTarget | Projectile::kFlagCorkscrew |
                                                 Projectile::kFlagTargetLocked | Projectile::kFlagLocked),
                          Projectile::kFlagNoNearTarget | Projectile::kFlagCorkscrew | Projectile::kFlagTargetLocked);
            }
        } else {
            Step();
            EXPECT_EQ(mpLauncher->GetCurrentState(Launcher::SLOT_FIRING), BaseObject::kNoState);
        }
        Logic(mpOwner)->SetNextState(BaseObject::kNoState, 0);
        Frame(mpOwner, 0.0f);
        mpLauncher->UnregisterOwner(mpOwner->GetHandle());
        delete mpLauncher;
        mpLauncher = nullptr;
    }
}

// The window opens strictly below the lock distance and closes only beyond
// it + 1; the hero is told once each way and the tingle runs only inside.
TEST_F(Hunter_MissileModuleTest, TheDodgeWindowHasHysteresis)
{
    const WeaponRecord settings = Settings({Preset(1, 10.0f)});
    Start(settings);
    const float missileZ = mpLauncher->GetMissile(0).GetPosition().z;
    struct Move {
        float distance;
        uint32_t state;
    };
    const Move moves[] = {{10.5f, Launcher::STATE_LOCKED_ON_VN},
                          {10.0f, Launcher::STATE_LOCKED_ON_VN},
                          {9.9f, Launcher::STATE_WAIT_FOR_DODGE},
                          {10.9f, Launcher::STATE_WAIT_FOR_DODGE},
                          {11.1f, Launcher::STATE_LOCKED_ON_VN}};
    for (const Move& s : moves) {
        SCOPED_TRACE(s.distance);
        // Read after physics, seen by the next update, taken the frame after.
        PlaceHero(missileZ + s.distance);
        for (int i = 0; i < 3; ++i)
            Step();
        EXPECT_EQ(LockState(), s.state);
        EXPECT_EQ(mpLauncher->GetTingle() != Launcher::kNoTingle, s.state == Launcher::STATE_WAIT_FOR_DODGE);
    }
    EXPECT_EQ(HeroDodgeMessages(), (std::vector<std::string>{"open/4", "close/0"}));
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, static_cast<uint32_t>(Enums::ARKELSENSETINGLE_NONE));
}

// The locked missile ending inside the window is held for two checks (the
// hero told each time), then explodes and the salvo ends.
TEST_F(Hunter_MissileModuleTest, TheLockedMissilesExplosionIsHeldTwice)
{
    const WeaponRecord settings = Settings({Preset(2, 100.0f)});
    Start(settings);
    Step();
    Step();
    ASSERT_EQ(LockState(), Launcher::STATE_WAIT_FOR_DODGE);
    mhRayObject = Plain(kWallName, BXVector3())->GetHandle();
    mHitPoint = mpLauncher->GetMissile(0).GetPosition();
    Step();
    EXPECT_EQ(Active(), 0u);
    EXPECT_EQ(mpLauncher->GetLockedIndex(), 0);
    for (int i = 0; i < 4; ++i)
        Step();
    EXPECT_EQ(mpLauncher->GetLockedIndex(), Launcher::kNoMissile);
    EXPECT_EQ(LockState(), BaseObject::kNoState);
    EXPECT_EQ(mpLauncher->GetCurrentState(Launcher::SLOT_FIRING), BaseObject::kNoState);
    EXPECT_EQ(HeroDodgeMessages(), (std::vector<std::string>{"open/4", "close/4", "close/4", "close/0"}));
}

} // namespace

} // namespace Hunter_MissileModuleTest_cpp
