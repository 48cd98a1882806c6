// The hunter's gun: the miss sphere, the fanned and rolled volley and its
// draws, the volley size held to the shot pool, and firing in turn with the
// control's focus and budget through an owner's slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseNPC/Manager/HunterControl.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/Hunter_ProjectileModule.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "HunterWeaponWorld.h"

namespace Hunter_ProjectileModuleTest_cpp {

namespace {

using Gun = Hunter_ProjectileModule;
using Preset = ParamDescBlocks::HunterProjectilePresetArgs;
using GunSettings = ParamDescBlocks::HunterProjectileModuleLogicSettingsArgs;

constexpr uint32_t kTemplateName = 0x6E7A1;
constexpr uint32_t kControlName = 0xC0C7;
constexpr uint32_t kHunterIdentifier = 3;
constexpr float kDegree = 0.017453292f;

// The perpendicular distance of a point from the line: the part of the offset that runs along the
// line is subtracted and the rest measured. The projection holds only for a unit direction, so
// through must differ from origin.
float DistanceToLine(const BXVector3& origin, const BXVector3& through, const BXVector3& point)
{
    BXVector3 dir = through - origin;
    dir.TryNormalize();
    const BXVector3 offset = point - origin;
    return (offset - dir * (offset * dir)).Length();
}

// Both arguments must already be unit vectors, as nothing is divided by their lengths here. The
// clamp keeps acos from returning NaN when rounding puts the dot product of two nearly equal
// directions just above 1.
float AngleBetween(const BXVector3& a, const BXVector3& b)
{
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, a * b)));
}

class Hunter_ProjectileModuleTest : public HunterWeaponWorld {
protected:
    // Fan and roll are in degrees. Each is written as both minimum and maximum, so a draw between
    // them can give one value only and the tests can predict the angles. The record is sized for
    // the whole preset, which lets the design's fields and the preset's own share it.
    static WeaponRecord MakePreset(uint32_t shots, float fan, float roll)
    {
        WeaponRecord preset = MakeDesign({MakePhase(Phase::kModeKeep, 40.0f, 0.0f)}, {0}, 10.0f, Preset::kFieldsEnd);
        preset.U(Preset::kShotsPerVolley, shots).F(Preset::kFanMin, fan).F(Preset::kFanMax, fan);
        preset.F(Preset::kRollMin, roll).F(Preset::kRollMax, roll);
        preset.U(Preset::kMissCurveA, 0xFFFFFFFFu).U(Preset::kMissCurveB, 0xFFFFFFFFu);
        // The interval stays a real range, so its value varies; the tests below check that it is
        // sent, not how long it is.
        preset.F(Preset::kIntervalMin, 2.0f).F(Preset::kIntervalMax, 4.0f);
        return preset;
    }
};

TEST_F(Hunter_ProjectileModuleTest, TheMissSpherePushesTheAimToGrazeIt)
{
    const BXVector3 origin(0.0f, 0.0f, 0.0f), centre(0.0f, 0.0f, 20.0f);
    struct Case {
        BXVector3 aim;
        float radius;
        BXVector3 origin;
        bool moved;
    };
    // The first two aims pass about 0.05 and 0.15 from the centre, well inside the radius of 2,
    // and are moved. The others stay: one passes 4.85 away, one has no radius, one points exactly
    // at the centre and so has no side to be pushed to, and one starts 1 from the centre, inside
    // the sphere, where no line can graze it.
    const Case cases[] = {
        {BXVector3(0.05f, 0.0f, 20.0f), 2.0f, origin, true},
        {BXVector3(-0.1f, 0.1f, 19.0f), 2.0f, origin, true},
        {BXVector3(5.0f, 0.0f, 20.0f), 2.0f, origin, false},
        {BXVector3(0.05f, 0.0f, 20.0f), 0.0f, origin, false},
        {BXVector3(0.0f, 0.0f, 20.0f), 2.0f, origin, false},
        {BXVector3(0.05f, 0.0f, 20.0f), 2.0f, BXVector3(0.0f, 0.0f, 19.0f), false},
    };
    for (const Case& c : cases) {
        BXVector3 aim = c.aim;
        // The aim is changed in place, so a copy goes in and the case keeps the original for the
        // comparisons.
        Gun::ComputeConstraintPos(c.origin, aim, centre, c.radius);
        EXPECT_EQ(!Near(aim, c.aim), c.moved);
        if (c.moved) {
            // A moved aim must touch the sphere, keep its distance from the origin and stay on the
            // side it started on. The centre lies on the z axis, so x and y alone are the sideways
            // offset. For the first case x grows from 0.05 to about 2.
            EXPECT_NEAR(DistanceToLine(c.origin, aim, centre), c.radius, 1e-3f);
            EXPECT_NEAR((aim - c.origin).Length(), (c.aim - c.origin).Length(), 1e-3f);
            EXPECT_GT(aim.x * c.aim.x + aim.y * c.aim.y, 0.0f);
        }
    }
}

// Three shots with a fan of 20 degrees fly at -10, 0 and +10 degrees in the
// plane of the aim and the rolled up axis; one shot flies the aim.
TEST_F(Hunter_ProjectileModuleTest, AVolleyFansItsShotsAroundTheAim)
{
    const BXVector3 origin(0.0f, 2.0f, 0.0f), intercept(0.0f, 2.0f, 30.0f);
    for (const float roll : {0.0f, 35.0f}) {
        SCOPED_TRACE(roll);
        const WeaponRecord preset = MakePreset(3, 20.0f, roll);
        // The array must hold the whole pool, since PlanVolley may write up to kShotCount
        // directions whatever the preset asks for.
        BXVector3 dirs[Gun::kShotCount], side;
        ASSERT_EQ(Gun::PlanVolley(*preset.As<Preset>(), origin, intercept, 0.0f, dirs, side), 3u);
        // The two outer angles adding up to the full 20 degrees show that the outer shots lie on
        // opposite sides of the middle one.
        EXPECT_NEAR(AngleBetween(dirs[0], dirs[1]), 10.0f * kDegree, 1e-4f);
        EXPECT_NEAR(AngleBetween(dirs[2], dirs[1]), 10.0f * kDegree, 1e-4f);
        EXPECT_NEAR(AngleBetween(dirs[0], dirs[2]), 20.0f * kDegree, 1e-4f);
        // The fan lies across the rolled side axis.
        for (const BXVector3& d : {dirs[0], dirs[1], dirs[2]})
            EXPECT_NEAR(d * side, 0.0f, 1e-5f);
        // The side axis is level without roll and gains a vertical part of sin(roll), about 0.574
        // at 35 degrees. The absolute value is needed because the sign of the roll is drawn at
        // random.
        const float up = std::fabs(side * BXVector3(0.0f, 1.0f, 0.0f));
        EXPECT_NEAR(up, std::sin(roll * kDegree), 1e-3f);
        // The tolerance of 0.01 radians is wider than the others because the aim is jittered
        // before the shots are fanned around it.
        EXPECT_LT(AngleBetween(dirs[1], BXVector3(0.0f, 0.0f, 1.0f)), 0.01f);
    }
    const WeaponRecord single = MakePreset(1, 20.0f, 0.0f);
    BXVector3 dirs[Gun::kShotCount], side;
    ASSERT_EQ(Gun::PlanVolley(*single.As<Preset>(), origin, intercept, 2.0f, dirs, side), 1u);
    // The fourth argument is now a miss radius of 2, so the lone shot passes 2 from the intercept.
    // The fan of 20 degrees must not reach it: a turn of 10 degrees alone would carry it about 5.2
    // off at this range.
    EXPECT_NEAR(DistanceToLine(origin, origin + dirs[0], intercept), 2.0f, 1e-3f);
    // A volley larger than the pool is held to it.
    const WeaponRecord many = MakePreset(80, 20.0f, 0.0f);
    // The 80 has to stay above kShotCount for this to test the limit.
    EXPECT_EQ(Gun::PlanVolley(*many.As<Preset>(), origin, intercept, 0.0f, dirs, side), Gun::kShotCount);
}

// The draws of one volley, in order: three jitters, roll, roll sign, fan.
TEST_F(Hunter_ProjectileModuleTest, AVolleysDrawsFollowTheirOrder)
{
    // The generator is shared static state, so the seed is set right before the volley; any draw
    // made in between would change the expected text.
    MathUtil::smRandGen.SetSeed(7);
    WeaponRecord ranged = MakePreset(3, 0.0f, 0.0f);
    // MakePreset leaves no spread between minimum and maximum, so the ranges are opened here to
    // let the fan and roll draws show in the directions.
    ranged.F(Preset::kFanMin, 10.0f).F(Preset::kFanMax, 30.0f).F(Preset::kRollMin, 0.0f).F(Preset::kRollMax, 45.0f);
    BXVector3 dirs[Gun::kShotCount], side;
    Gun::PlanVolley(*ranged.As<Preset>(), BXVector3(0.0f, 2.0f, 0.0f), BXVector3(3.0f, 1.0f, 25.0f), 1.5f, dirs, side);
    std::string trace;
    char line[96];
    for (uint32_t i = 0; i < 3; ++i) {
        std::snprintf(line, sizeof line, "%.4f %.4f %.4f\n", dirs[i].x, dirs[i].y, dirs[i].z);
        trace += line;
    }
    // The generator's state is part of the text so that an added or dropped draw fails even if the
    // directions agree to four digits. In the expected values the outer shots are about 14 degrees
    // apart, inside the 10 to 30 allowed, and the side's y of 0.1678 is a roll of about 9.7.
    std::snprintf(line, sizeof line, "side %.4f %.4f %.4f state %u\n", side.x, side.y, side.z,
                  MathUtil::smRandGen.GetState());
    trace += line;
    // Six draws from seed 7 leave the state at 2574545229.
    EXPECT_EQ(trace, "0.0795 -0.1558 0.9846\n"
                     "0.0598 -0.0362 0.9975\n"
                     "0.0393 0.0839 0.9957\n"
                     "side 0.9844 0.1678 -0.0530 state 2574545229\n");
}

// The gun on an owner's slot fires a volley only when the control's focus is
// this hunter and its budget is spent, and then sends it the next interval.
// Without presets it fires nothing.
TEST_F(Hunter_ProjectileModuleTest, TheGunFiresInTurnWithTheControl)
{
    struct Case {
        uint32_t focus;
        float budget;
        bool presets;
        bool fires;
    };
    const Case cases[] = {{kHunterIdentifier, 0.0f, true, true},
                          {1, 0.0f, true, false},
                          {kHunterIdentifier, 0.5f, true, false},
                          {kHunterIdentifier, 0.0f, false, false}};
    // Static, so that the control's handler can read it without a capture. The handler looks at it
    // when asked, which lets one control serve all the cases.
    static const Case* current = nullptr;
    Plain(kTemplateName, BXVector3(), BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f), GAMEOBJ_3DOBJ);
    GOGameObj* hero = Plain(0x4E70, BXVector3(0.0f, 1.0f, 40.0f));
    PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
    GOGameObj* control = Built("control");
    Logic(control)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == HunterControl::kMsgGetFocus)
            std::memcpy(data, &current->focus, sizeof(uint32_t));
        if (id == HunterControl::kMsgGetBudget)
            std::memcpy(data, &current->budget, sizeof(float));
        return 1;
    };
    WeaponRecord settings(68);
    settings.F(GunSettings::kHeroRadius, 1.0f).U(GunSettings::kTemplate, kTemplateName);
    // Copied before the presets are linked, so its preset list keeps a count of zero.
    WeaponRecord empty = settings;
    settings.Records(GunSettings::kPresets, {MakePreset(3, 20.0f, 10.0f)});
    for (const Case& c : cases) {
        current = &c;
        SCOPED_TRACE(&c - cases);
        mMessages.clear();
        GOGameObj* owner = Built("owner");
        Logic(owner)->mOnMessage = [](TestLogic&, uint32_t, void*) { return 0u; };
        // Both choices are named records, so the gun gets a pointer into one that outlives it.
        // Neither may grow afterwards, as that could move its words.
        Gun gun((c.presets ? settings : empty).As<GunSettings>());
        // The owner's logic instance is made the current one just for the registration, and popped
        // again straight after.
        GLLogicMgrBC::PushLogicInstance(Instance(owner));
        gun.RegisterOwner(Logic(owner), nullptr, kSelf);
        GLLogicMgrBC::PopLogicInstance();
        gun.SetControl(control->GetHandle(), kHunterIdentifier);
        Logic(owner)->SetNextModule(&gun, 0);
        // This frame lets the owner take up the module before the start message is handed to it;
        // the next one gives the gun its turn to fire.
        Frame(owner, 0.0f);
        uint32_t preset = 0;
        gun.HandleMessage(Gun::kMsgStart, &preset);
        Frame(owner, 0.0f);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);

        uint32_t active = 0;
        for (uint32_t i = 0; i < Gun::kShotCount; ++i)
            active += gun.GetShot(i).IsActive() ? 1 : 0;
        EXPECT_EQ(active, c.fires ? 3u : 0u);
        const std::vector<std::string> sent = MessagesTo(control->GetHandle());
        // The fixture logs sent messages without their payload, so only the arrival of the
        // interval can be checked here, not its value.
        const bool budget = std::find(sent.begin(), sent.end(), "s 528E1B25") != sent.end();
        EXPECT_EQ(budget, c.fires);
        // The gun is a local of the loop body, so the owner must leave its state, run a frame for
        // that to take effect and be unregistered before the gun is destroyed.
        Logic(owner)->SetNextState(BaseObject::kNoState, 0);
        Frame(owner, 0.0f);
        gun.UnregisterOwner(owner->GetHandle());
    }
}

// Shots of a volley striking the hero (in view) post it a hit each with the
// damage truncated and the cool-down as the hit's last value, and send the
// control the cool-down.
TEST_F(Hunter_ProjectileModuleTest, ShotsStrikingTheHeroPostHits)
{
    Plain(kTemplateName, BXVector3(), BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f), GAMEOBJ_3DOBJ);
    GOGameObj* hero = Plain(0x4E70, BXVector3(0.0f, 0.0f, 40.0f));
    GLAPIGameObj::AddGroupMask(hero->GetHandle(), nullptr, HitData::kGroupCanBeHit);
    PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
    GOGameObj* control = Built("control");
    // Every question is answered with this hunter's focus and a spent budget, so the control never
    // holds the gun back.
    Logic(control)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == HunterControl::kMsgGetFocus)
            std::memcpy(data, &kHunterIdentifier, sizeof(uint32_t));
        if (id == HunterControl::kMsgGetBudget)
            std::memset(data, 0, sizeof(float));
        return 1;
    };
    WeaponRecord preset = MakePreset(3, 20.0f, 0.0f);
    // Set before the preset goes into the settings, because Records copies its words and later
    // changes would not reach the gun.
    preset.F(Preset::kDamage, 7.9f).U(Preset::kHitType, 5).F(Preset::kCoolDown, 1.5f);
    WeaponRecord settings(68);
    settings.U(GunSettings::kTemplate, kTemplateName).Records(GunSettings::kPresets, {preset});
    // The muzzle 10 ahead of the camera, looking on.
    GOGameObj* logicOwner = Built("owner");
    const BXVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), place(0.0f, -2.0f, 10.0f);
    GLAPIGameObj::SetPos(logicOwner->GetHandle(), nullptr, &up, &at, &place);
    Logic(logicOwner)->mOnMessage = [](TestLogic&, uint32_t, void*) { return 0u; };
    Gun gun(settings.As<GunSettings>());
    GLLogicMgrBC::PushLogicInstance(Instance(logicOwner));
    gun.RegisterOwner(Logic(logicOwner), nullptr, kSelf);
    GLLogicMgrBC::PopLogicInstance();
    gun.SetControl(control->GetHandle(), kHunterIdentifier);
    Logic(logicOwner)->SetNextModule(&gun, 0);
    Frame(logicOwner, 0.0f);
    gun.HandleMessage(Gun::kMsgStart, nullptr);
    Frame(logicOwner, 0.0f);
    mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
    ASSERT_EQ(gun.GetFlyingCount(), 0u);
    // Until now no object was scripted, so the shots could not strike one while being launched.
    // The fixture accepts a step passing within 0.5 of the hit point, so near the muzzle the
    // position of shot 0 serves for its neighbours too.
    mhRayObject = hero->GetHandle();
    mHitPoint = gun.GetShot(0).GetPosition();
    // Drops what the first volley sent, its interval included, so the count of 4 below is one new
    // interval plus three cool-downs.
    mMessages.clear();
    Frame(logicOwner, 0.0f);
    mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);

    std::vector<HitData> hits;
    for (const Message& m : mMessages) {
        // The size check keeps the copy below from reading past a shorter payload.
        if (m.to == hero->GetHandle() && m.id == HitData::kMsgHit && m.payload.size() == sizeof(HitData)) {
            HitData hit;
            std::memcpy(&hit, m.payload.data(), sizeof(hit));
            hits.push_back(hit);
        }
    }
    ASSERT_EQ(hits.size(), 3u);
    for (const HitData& hit : hits) {
        EXPECT_EQ(hit.damage, 7);
        EXPECT_EQ(hit.type, 5u);
        EXPECT_FLOAT_EQ(hit.invincibility.duration, 1.5f);
        EXPECT_NE(hit.attacker, kNoGameObjHandle);
    }
    const std::vector<std::string> sent = MessagesTo(control->GetHandle());
    // The next volley's interval, then a cool-down per hit.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "s 528E1B25"), 4);
    Logic(logicOwner)->SetNextState(BaseObject::kNoState, 0);
    Frame(logicOwner, 0.0f);
    gun.UnregisterOwner(logicOwner->GetHandle());
}

} // namespace

} // namespace Hunter_ProjectileModuleTest_cpp
