// The boss's repulse pulse: its timeline from watching the hero to the
// attack and the wait after it, the reach under the head, the permission
// bit, the warning tingle, the hurt record's fields, the beam without
// ground, the wave curve over the raw attack time and the level action.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../../BaseGameplay/Trigger/TriggerFixture.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/LightInfo.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BaseBoss.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Boss_RepulseModule.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "support/TestLogicClasses.h"

namespace Boss_RepulseModuleTest_cpp {

namespace {

using RM = Boss_RepulseModule;
using S = ParamDescBlocks::DestroyerRepulseSettingsArgs;

// Layer that holds the repulse module; SwitchingOffHidesTheBeamAndEndsTheWarning empties it again.
constexpr uint32_t kRepulseLayer = 1;
constexpr uint32_t kHeroName = 0x4E60, kBossName = 0x4E61;
constexpr uint32_t kBeamName = 0xBEA, kImpactName = 0x1A7, kWaveName = 0x3A7, kGlowName = 0x610, kSecondName = 0x620;
// The stubbed bone lookup returns the name as the index, so these serve as both.
constexpr uint32_t kOriginBone = 4, kBeamStartBone = 5, kBeamEndBone = 6;
// The stubbed resource lookup hands a cue's name back as its handle, so the hurt record can be
// compared with these directly.
constexpr ResourceHandle kLaunchAnim = 0x701, kLoopAnim = 0x702, kLandingAnim = 0x703;
// Second cone angle given to the glow light before a boss is made.
constexpr float kGlowBase = 8.0f;
// A quarter second is exact in binary, so summed timers hit their limits exactly and step counts
// do not depend on rounding.
constexpr float kStep = 0.25f;

// Action ids, one per list.
constexpr uint32_t kActChargeBegin = 0xC12, kActAttack = 0xC16, kActGlowBegin = 0xC20, kActSilenceBegin = 0xC48;
constexpr uint32_t kAct25 = 0xC52, kAct50 = 0xC56, kAct75 = 0xC60, kActChargeEnd = 0xC72, kActAttackEnd = 0xC76;
constexpr uint32_t kActGlowEnd = 0xC80, kActSilenceEnd = 0xC84, kActHeroHit = 0xD00;

// A boss with the two things the module reads of it.
class FixtureBoss : public BaseBoss {
public:
    explicit FixtureBoss(const BaseArgs* args) : BaseBoss(2, args, 2)
    {
        // Permission is granted from the start; the test about it takes the bit away.
        mKnowledge.SetFlags(ProtoBossKnowledgeBank::kFlagRepulseAllowed);
    }
    // Order matters: the module gets its owner and the boss's knowledge and head before it reads
    // its settings. spSettings is dereferenced here, so it has to be set before a boss is created.
    void Init() override
    {
        BaseBoss::Init();
        mRepulse.RegisterOwner(this, nullptr, GOGameObjMgrBC::kHandleCurrentLogic);
        mRepulse.BindBoss(&mKnowledge, &mHead);
        mbUsable = mRepulse.SetParams(*spSettings);
    }
    bool IsFunctional(GameObjHandle) override { return true; }

    // The boss is created through its registered class, which leaves no way to pass the settings
    // in; a static carries them.
    static inline const S* spSettings = nullptr;
    // The module is given the addresses of this and of mHead. Both are declared before mRepulse
    // and so are destroyed after it.
    ProtoBossKnowledgeBank mKnowledge;
    // Ten units up: heroes at a height of 10 or less can be in reach.
    BXVector3 mHead{0.0f, 10.0f, 0.0f};
    bool mbUsable = false;
    RM mRepulse;
};

// Fixture with a recording hero and recording parts, and five engine tables with a few entries
// replaced by ones that write into its maps. Tests make a boss, place the hero, step the time and
// read the maps, the fired actions and the hurt messages. The replaced functions find the fixture
// through Current().
class Boss_RepulseModuleTest : public TriggerFixture {
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        // Set before InstallWorld, whose functions read it.
        Current() = this;
        // Tingle requests are static and would otherwise carry over from an earlier test.
        ArkelSenseTingle::ClearRequests();
        TestLogicClasses::Add("FixtureBoss", &GLInstanciate<FixtureBoss>);
        mpHero = Recorder("hero", kHeroName);
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        // The record is copied out because the message just lends a pointer to it. Other messages
        // are answered with 1 and not recorded.
        Logic(mpHero)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == VantorHurt::kMsgCustomHit)
                mHurts.push_back(*static_cast<const VNCustomHitData*>(data));
            return 1u;
        };
        // Made before InstallWorld, which looks up the glow light's handle in mObjects.
        for (uint32_t name : {kBeamName, kImpactName, kWaveName, kGlowName, kSecondName})
            mObjects[name] = Recorder("part", name)->GetHandle();
        InstallWorld();
        // Far outside the detection radius of 6, so nothing starts until a test moves the hero.
        HeroAt({100.0f, 0.0f, 0.0f});
    }

    void TearDown() override
    {
        // The boss ends while the replaced tables and Current() are still in place, since its
        // calls go through them.
        if (mpBoss != nullptr)
            Instance(mpBoss)->Terminate();
        gpAPIGameObj = mpPreviousGameObj;
        gpAPI3dObj = mpPrevious3dObj;
        gpAPILight = mpPreviousLight;
        gpAPIPhysic = mpPreviousPhysic;
        gpAPIResource = mpPreviousResource;
        // The pointer leads into mSettings, which ends with this fixture.
        FixtureBoss::spSettings = nullptr;
        ArkelSenseTingle::ClearRequests();
        // The difficulty is static; TheLevelActionPicksByDifficulty changes it.
        DDT::smfDDTValue = mfSavedDDT;
        TriggerFixture::TearDown();
        // Cleared last, after the tables that use it are gone and the base has finished.
        Current() = nullptr;
    }

    static Boss_RepulseModuleTest*& Current()
    {
        // One slot, returned by reference so that SetUp and TearDown can write it.
        static Boss_RepulseModuleTest* current = nullptr;
        return current;
    }

    // Each table is saved, copied, changed in a few entries and then installed. Calls that are not
    // replaced still go to the functions that were there before.
    void InstallWorld()
    {
        mpPreviousGameObj = gpAPIGameObj;
        mGameObj = *gpAPIGameObj;
        // The five parts come from the fixture's map; other names go on to the saved table.
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int name) -> GameObjHandle {
            auto it = Current()->mObjects.find(name);
            return it != Current()->mObjects.end() ? it->second
                                                   : Current()->mpPreviousGameObj->FindGameObjFromCRC(type, name);
        };
        mGameObj.Activate = [](GameObjHandle object, GetObjParams*, unsigned int mode) {
            // Anything but the on mode is recorded as hidden.
            Current()->mShown[object] = mode == GLAPIGameObj::kActivateOn;
        };
        mGameObj.Scale = [](GameObjHandle object, GetObjParams*, const BUVector3& scale) {
            // Just x is kept, so the wave tests read the scale along one axis.
            Current()->mScales[object] = scale.x;
        };
        gpAPIGameObj = &mGameObj;

        mpPrevious3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        // The name serves as the index, so kOriginBone and the others can be used on both sides.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t { return crc; };
        m3dObj.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3*, BUVector3*, BUVector3*,
                                    BUVector3* pos) {
            // The position is optional for callers, hence the null check. The origin bone stands
            // at (2, 8, 3); the beam tests expect its x and z again at the beam's end.
            if (pos != nullptr)
                *pos = bone == kOriginBone ? BUVector3(2.0f, 8.0f, 3.0f) : BUVector3(0.0f, 0.0f, 0.0f);
        };
        // Recorded by bone alone, without the object, which works because the beam bones have
        // different numbers.
        m3dObj.BoneSetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, const BUVector3*, const BUVector3*,
                                    const BUVector3* pos) { Current()->mBones[bone] = *pos; };
        m3dObj.SetRenderCamMask = [](GameObjHandle object, GetObjParams*, uint32_t mask) {
            Current()->mMasks[object] = mask;
        };
        gpAPI3dObj = &m3dObj;

        mpPreviousLight = gpAPILight;
        mLight = *gpAPILight;
        mLight.RangeSet = [](GameObjHandle object, GetObjParams*, float range) { Current()->mRanges[object] = range; };
        // Reads return what was last written, so changes the module makes to a light build on each
        // other.
        mLight.LightInfoGet = [](GameObjHandle object, GetObjParams*, LightInfo& info) {
            info = Current()->mLightInfos[object];
        };
        mLight.LightInfoSet = [](GameObjHandle object, GetObjParams*, const LightInfo& info) {
            Current()->mLightInfos[object] = info;
        };
        gpAPILight = &mLight;
        // Has to come after the parts exist, otherwise the entry would be filed under a default
        // handle.
        mLightInfos[mObjects[kGlowName]].coneAngles[1] = kGlowBase;

        mpPreviousPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        // The ground is a floor at height 0: a hit lies straight below the start, whatever the
        // ray's direction or length. With mbGround off it returns 0 and leaves the output
        // untouched.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Current()->mRays.push_back(in);
            if (!Current()->mbGround)
                return 0;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            out.point = BUVector3(in.start.x, 0.0f, in.start.z);
            return out.result;
        };
        gpAPIPhysic = &mPhysic;

        mpPreviousResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // Only animation cues resolve; other resource types are reported as not found.
            return type == CM_RESOURCE_ANIMATION_CUE ? crc : kNoResourceHandle;
        };
        gpAPIResource = &mResource;
    }

    // --- Records ----------------------------------------------------------------------------

    void Settings()
    {
        // Every action list gets one action with its own id, so the ids returned by Fired tell
        // which list ran and in what order.
        mSettings = TriggerArgs(S::kSize);
        mSettings.List(S::kChargeBeginActions, {{kTarget, kActChargeBegin}})
            .List(S::kAttackActions, {{kTarget, kActAttack}})
            .List(S::kGlowBeginActions, {{kTarget, kActGlowBegin}})
            .U32(S::kBeam, kBeamName)
            .U32(S::kBeamStartBone, kBeamStartBone)
            .U32(S::kBeamEndBone, kBeamEndBone)
            .U32(S::kImpact, kImpactName)
            .U32(S::kOriginBone, kOriginBone)
            .List(S::kSilenceBeginActions, {{kTarget, kActSilenceBegin}})
            .List(S::kCharge25Actions, {{kTarget, kAct25}})
            .List(S::kCharge50Actions, {{kTarget, kAct50}})
            .List(S::kCharge75Actions, {{kTarget, kAct75}})
            .U32(S::kGlowLight, kGlowName)
            .U32(S::kSecondLight, kSecondName)
            .List(S::kChargeEndActions, {{kTarget, kActChargeEnd}})
            .List(S::kAttackEndActions, {{kTarget, kActAttackEnd}})
            .List(S::kGlowEndActions, {{kTarget, kActGlowEnd}})
            .List(S::kSilenceEndActions, {{kTarget, kActSilenceEnd}})
            .U32(S::kWave, kWaveName)
            .List(S::kHeroHitActions, {{kTarget, kActHeroHit}})
            .Records(S::kHurtAnims, {{32,
                                      {{S::kHurtLaunchAnim, kLaunchAnim},
                                       {S::kHurtLoopAnim, kLoopAnim},
                                       {S::kHurtLandingAnim, kLandingAnim}},
                                      {}}});
        // Points into mSettings, so it holds until the next call replaces the block; by then the
        // loop tests have ended the boss that used it.
        FixtureBoss::spSettings = static_cast<const S*>(mSettings.Args());
    }

    // Boss arguments with two level records: the second with other numbers.
    TriggerArgs BossArgs(float lastKey = 2.0f, std::vector<uint32_t> damages = {7u, 70u})
    {
        TriggerArgs args(0x8C);
        // One record per damage value; an empty list gives a boss without levels.
        std::vector<SubRecordLayout> levels;
        for (uint32_t damage : damages) {
            // The records differ just in damage, which is how a test tells which one was used. The
            // times are multiples of kStep, and the hit radius of 5 lies inside the detection
            // radius of 6.
            levels.push_back({RM::kLevelSize,
                              {{RM::kLevelHitRadius, FloatBits(5.0f)},
                               {RM::kLevelGlowDuration, FloatBits(0.5f)},
                               {RM::kLevelChargeDuration, FloatBits(1.0f)},
                               {RM::kLevelDamage, damage},
                               {RM::kLevelHitType, 3},
                               {RM::kLevelInRangeTime, FloatBits(0.5f)},
                               {RM::kLevelSilenceDuration, FloatBits(0.5f)},
                               {RM::kLevelLaunchSpeed, FloatBits(12.0f)},
                               {RM::kLevelIdleTime, FloatBits(1.0f)},
                               {RM::kLevelDetectionRadius, FloatBits(6.0f)}},
                              {}});
        }
        args.Records(RM::kBossArgLevels, levels);
        for (unsigned i = 0; i < levels.size(); ++i) {
            // Two keys of time and value: scale 1 at time 0 and scale 3 at lastKey. The time of
            // the last key also sets how long the attack lasts.
            const std::vector<uint32_t> keys{FloatBits(0.0f), FloatBits(1.0f), FloatBits(lastKey), FloatBits(3.0f)};
            args.ElementValues(RM::kBossArgLevels, i, RM::kLevelWaveCurve + 4, keys);
            // The finished block is edited in place for the curve, whose count lies in a word of
            // its own.
            auto* raw = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(args.Args()));
            const uint32_t link = RM::kBossArgLevels / 4;
            // Word index of level i: the link's low half is a byte offset from the link itself,
            // and each level adds kLevelSize bytes.
            const uint32_t element = link + (raw[link] & 0xFFFFu) / 4 + i * (RM::kLevelSize / 4);
            // Keeps the offset to the keys and drops the count in the upper half. The word after
            // it takes the number of keys: 2, although four floats were written.
            raw[element + (RM::kLevelWaveCurve + 4) / 4] &= 0xFFFFu;
            raw[element + (RM::kLevelWaveCurve + 8) / 4] = 2;
        }
        return args;
    }

    FixtureBoss& MakeBoss(float lastKey = 2.0f, std::vector<uint32_t> damages = {7u, 70u})
    {
        // First, because the boss's Init reads the settings through the static pointer.
        Settings();
        mpBoss = MakeTrigger("FixtureBoss", BossArgs(lastKey, damages), kBossName);
        FixtureBoss& boss = *static_cast<FixtureBoss*>(Instance(mpBoss)->GetLogic());
        boss.SetNextModule(&boss.mRepulse, kRepulseLayer);
        // The zero-length frame brings the module in without moving its timers.
        Frame(mpBoss, 0.0f);
        // Drops what fired so far, so that a trace starts empty.
        Fired();
        return boss;
    }

    // Writes the static hero position that PlayerData offers; the hero object itself is not moved.
    void HeroAt(const BXVector3& pos)
    {
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        PlayerData::smHeroPos.SetTranslation(pos);
    }

    void Step(float dt = kStep)
    {
        Frame(mpBoss, dt);
        // Messages sent during the frame are delivered here, so hurts and actions can be checked
        // right after a step.
        Flush();
    }

    // Steps until the state is reached; false after too many.
    bool StepUntil(const RM& module, uint32_t state)
    {
        // The state is tested before stepping, so a state already reached costs no time. On
        // success the frame that entered the state has already run, usually with the first quarter
        // second of it. The limit is 100 steps, or 25 s.
        for (int i = 0; i < 100; ++i) {
            if (module.GetCurrentState(0) == state)
                return true;
            Step();
        }
        // Callers assert on this, so a state that is not reached ends the test there instead of
        // checking the wrong moment.
        return false;
    }

    // Writes one line per step: the state after it, the ids fired in it in hexadecimal and in
    // order, and "hurt" if a new hit message came.
    std::vector<std::string> Trace(const RM& module, int frames)
    {
        std::vector<std::string> trace;
        for (int i = 0; i < frames; ++i) {
            Step();
            std::string line = "state " + std::to_string(module.GetCurrentState(0));
            char text[16];
            for (uint32_t action : Fired()) {
                std::snprintf(text, sizeof(text), " %X", action);
                line += text;
            }
            // The hit list keeps growing, so the count already reported decides whether this step
            // added one.
            if (!mHurts.empty() && mReported != mHurts.size()) {
                line += " hurt";
                mReported = mHurts.size();
            }
            trace.push_back(line);
        }
        return trace;
    }

    GOGameObj* mpHero = nullptr;
    GOGameObj* mpBoss = nullptr;
    // Placeholder size; Settings replaces the block before a boss reads it.
    TriggerArgs mSettings{16};
    std::map<uint32_t, GameObjHandle> mObjects;
    std::map<GameObjHandle, bool> mShown;
    std::map<GameObjHandle, float> mScales;
    std::map<GameObjHandle, uint32_t> mMasks;
    std::map<GameObjHandle, float> mRanges;
    std::map<GameObjHandle, LightInfo> mLightInfos;
    std::map<uint32_t, BUVector3> mBones;
    std::vector<PSRayIntersectionIn> mRays;
    std::vector<VNCustomHitData> mHurts;
    size_t mReported = 0;
    // Switched off by the test about a beam that finds no ground.
    bool mbGround = true;
    // Taken when the fixture is constructed, before a test can change the difficulty.
    float mfSavedDDT = DDT::smfDDTValue;
    APIGameObj mGameObj{};
    APIGameObj* mpPreviousGameObj = nullptr;
    API3dObj m3dObj{};
    API3dObj* mpPrevious3dObj = nullptr;
    APILight mLight{};
    APILight* mpPreviousLight = nullptr;
    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
    APIResource mResource{};
    APIResource* mpPreviousResource = nullptr;
};

// Idle 1 s, in range 0.5 s, glow 0.5 s, charge 1 s in quarters, silence
// 0.5 s, the attack as long as the wave curve (2 s), then 3 s of rest; in
// steps of 0.25 s with the hero under the boss the whole time.
TEST_F(Boss_RepulseModuleTest, Timeline)
{
    FixtureBoss& boss = MakeBoss();
    EXPECT_TRUE(boss.mbUsable);
    // Exactly 5 from the boss, counting x and z: inside the detection radius, and on the edge of
    // the hit radius, which still hits.
    HeroAt({3.0f, 0.0f, 4.0f});
    // Glow, charge, silence and attack each show one step more than their length: a glow of 0.5 s
    // takes three steps, the charge of 1 s five, the attack of 2 s nine. A state's end actions
    // fire in the same step as the next one's begin actions, and before them.
    const std::vector<std::string> expected{// Idle: 1 s before watching, then 0.5 s in range.
                                            "state 0", "state 0", "state 0", "state 0", "state 0",
                                            // Glow.
                                            "state 1 C20", "state 1", "state 1",
                                            // Charge: each mark once its quarter has passed.
                                            "state 2 C80 C12 C52", "state 2 C56", "state 2 C60", "state 2", "state 2",
                                            // Silence.
                                            "state 3 C72 C48", "state 3", "state 3",
                                            // Attack: the hit test before the attack actions, for the curve's 2 s.
                                            "state 4 C84 D00 C16 hurt", "state 4", "state 4", "state 4", "state 4",
                                            "state 4", "state 4", "state 4", "state 4",
                                            // Rest.
                                            "state 5 C76"};
    EXPECT_EQ(Trace(boss.mRepulse, static_cast<int>(expected.size())), expected);
    // The hero stays in reach for the whole attack but is hit once.
    EXPECT_EQ(mHurts.size(), 1u);
}

TEST_F(Boss_RepulseModuleTest, WithoutLevelRecordsTheModuleIsUnusable)
{
    // The empty damage list gives a boss block with no level records, and SetParams reports
    // failure.
    FixtureBoss& boss = MakeBoss(2.0f, {});
    EXPECT_FALSE(boss.mbUsable);
    HeroAt({1.0f, 0.0f, 0.0f});
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_EQ(boss.mRepulse.GetCurrentState(0), RM::STATE_IDLE);
    // Five seconds pass with the hero close by, yet not even the idle timer moves.
    EXPECT_EQ(boss.mRepulse.GetTimer(), 0.0f);
}

TEST_F(Boss_RepulseModuleTest, ReachUnderTheHead)
{
    // Distance counts in x and z, with the radius itself included. Height is a separate test:
    // level with the head at 10 is in reach, slightly above it is not, even directly over the
    // boss.
    const struct {
        BXVector3 hero;
        bool inRange;
    } cases[] = {
        {{6.0f, 0.0f, 0.0f}, true},     // exactly at the detection radius
        {{6.01f, 0.0f, 0.0f}, false},   //
        {{0.0f, 10.0f, 0.0f}, true},    // level with the head
        {{0.0f, 10.001f, 0.0f}, false}, // any height above it
    };
    for (const auto& c : cases) {
        FixtureBoss& boss = MakeBoss();
        HeroAt(c.hero);
        // The fourth step ends the idle time and watches.
        for (int i = 0; i < 4; ++i)
            Step();
        // The fourth step completes the idle second and already adds its time if the hero is in
        // reach, so one look separates the cases.
        EXPECT_EQ(boss.mRepulse.GetInRangeTime() > 0.0f, c.inRange) << c.hero.x << " " << c.hero.y;
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
    }
}

TEST_F(Boss_RepulseModuleTest, WithoutPermissionTheIdleTimerHolds)
{
    FixtureBoss& boss = MakeBoss();
    Step();
    Step();
    // The hero is still far away here: the idle timer runs without him.
    EXPECT_FLOAT_EQ(boss.mRepulse.GetTimer(), 0.5f);
    // Every other knowledge flag set: only the repulse bit lets the timer run.
    boss.mKnowledge.muiFlags = static_cast<uint16_t>(~ProtoBossKnowledgeBank::kFlagRepulseAllowed);
    HeroAt({1.0f, 0.0f, 0.0f});
    for (int i = 0; i < 20; ++i)
        Step();
    // Five seconds without the bit neither advance nor reset the timer.
    EXPECT_FLOAT_EQ(boss.mRepulse.GetTimer(), 0.5f);
    EXPECT_EQ(boss.mRepulse.GetCurrentState(0), RM::STATE_IDLE);
    boss.mKnowledge.SetFlags(ProtoBossKnowledgeBank::kFlagRepulseAllowed);
    Step();
    // It goes on from 0.5 rather than from zero.
    EXPECT_FLOAT_EQ(boss.mRepulse.GetTimer(), 0.75f);
}

TEST_F(Boss_RepulseModuleTest, TheWarningFollowsTheHeroButOnlyTheAttackMomentHurts)
{
    // Whether the hero is back in the hit radius when the attack starts. Leaving it during the
    // charge does not call the attack off in either case.
    const struct {
        bool backAtAttack;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        FixtureBoss& boss = MakeBoss();
        HeroAt({1.0f, 0.0f, 1.0f});
        ASSERT_TRUE(StepUntil(boss.mRepulse, RM::STATE_CHARGE));
        // One more step in the charge, so the warning has been requested before it is checked.
        Step();
        EXPECT_NE(boss.mRepulse.GetTingle(), BossUtil::kNoTingle);
        EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_STEADY);
        HeroAt({5.5f, 0.0f, 0.0f}); // within detection, out of the hit radius
        Step();
        // The warning uses the hit radius of 5, not the detection radius of 6 that started the
        // pulse.
        EXPECT_EQ(boss.mRepulse.GetTingle(), BossUtil::kNoTingle);
        EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_NONE);
        ASSERT_TRUE(StepUntil(boss.mRepulse, RM::STATE_SILENCE));
        if (c.backAtAttack)
            HeroAt({0.0f, 0.0f, -5.0f});
        ASSERT_TRUE(StepUntil(boss.mRepulse, RM::STATE_ATTACK));
        // At (0, 0, -5) the hero is exactly 5 away and is hit; at 5.5 he is not.
        EXPECT_EQ(mHurts.size(), c.backAtAttack ? 1u : 0u);
        // The beam is shown whether or not the hero is hit.
        EXPECT_TRUE(mShown[mObjects[kBeamName]]);
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
        // The list belongs to the fixture, so the first case's hits would count in the second.
        mHurts.clear();
        ArkelSenseTingle::ClearRequests();
    }
}

TEST_F(Boss_RepulseModuleTest, TheHurtRecord)
{
    FixtureBoss& boss = MakeBoss();
    // Chosen so that x and z form a 3-4-5 triangle, with some height to show that the push does
    // not depend on it.
    const BXVector3 hero(3.0f, 2.0f, -4.0f);
    HeroAt(hero);
    ASSERT_TRUE(StepUntil(boss.mRepulse, RM::STATE_ATTACK));
    ASSERT_EQ(mHurts.size(), 1u);
    const VNCustomHitData& hurt = mHurts[0];
    EXPECT_EQ(hurt.mHit.type, 3u);
    EXPECT_EQ(hurt.mHit.element, 0u);
    EXPECT_EQ(hurt.mHit.setting1, 1u);
    EXPECT_EQ(hurt.mHit.setting2, 1.0f);
    EXPECT_FALSE(hurt.mHit.setting3);
    // The first record's damage: without a level action the module uses index 0.
    EXPECT_EQ(hurt.mHit.damage, 7);
    EXPECT_EQ(hurt.mHit.code, 0u);
    EXPECT_EQ(hurt.mHit.flags, HitData::kFlagDirectionValid);
    EXPECT_EQ(hurt.mHit.attacker, mpBoss->GetHandle());
    EXPECT_EQ(hurt.mHit.source, kNoGameObjHandle);
    EXPECT_EQ(hurt.mHit.origin.SquaredLength(), 0.0f);
    // Away from the head at 30 degrees: (3, -4) over its length 5 times cos 30.
    EXPECT_FLOAT_EQ(hurt.mHit.direction.x, 3.0f / 5.0f * RM::kfPushCos);
    // The upward part is the sine of 30 degrees, whatever the hero's height; the sideways part is
    // scaled by the cosine to keep the length at 1.
    EXPECT_FLOAT_EQ(hurt.mHit.direction.y, 0.5f);
    EXPECT_FLOAT_EQ(hurt.mHit.direction.z, -4.0f / 5.0f * RM::kfPushCos);
    EXPECT_EQ(hurt.mfLaunchSpeed, 12.0f);
    EXPECT_EQ(hurt.mhLaunchAnim, kLaunchAnim);
    EXPECT_EQ(hurt.mhLoopAnim, kLoopAnim);
    EXPECT_EQ(hurt.mhLandingAnim, kLandingAnim);
    EXPECT_EQ(hurt.mhOverrideCamera, kNoGameObjHandle);
    EXPECT_EQ(hurt.muiNoCRFlags, 1u);
    // The beam from the origin bone to the ground below it.
    EXPECT_EQ(boss.mRepulse.GetBeamEnd().y, 0.0f);
    // The bone is moved as well as the stored end point: x = 2 comes from the origin bone.
    EXPECT_EQ(mBones[kBeamEndBone].x, 2.0f);
    ASSERT_FALSE(mRays.empty());
    EXPECT_EQ(mRays.back().environmentMask, RM::kBeamRayMapMask);
    // The beam looks for ground alone; objects do not stop it.
    EXPECT_EQ(mRays.back().objectMask, 0u);
    EXPECT_EQ(mRays.back().ignoredObject, mpHero->GetHandle());
    EXPECT_EQ(mMasks[mObjects[kWaveName]], RM::kAttackCamMask);
}

TEST_F(Boss_RepulseModuleTest, WithoutGroundTheBeamEndsAtTheFloorHeight)
{
    FixtureBoss& boss = MakeBoss();
    mbGround = false;
    // Called directly, since the end point does not depend on the timeline.
    boss.mRepulse.FireBeam();
    EXPECT_EQ(boss.mRepulse.GetBeamEnd().x, 2.0f);
    // x and z still come from the origin bone at (2, 8, 3); just the height is replaced by the
    // fixed floor value.
    EXPECT_EQ(boss.mRepulse.GetBeamEnd().y, RM::kfBeamFloorY);
    EXPECT_EQ(boss.mRepulse.GetBeamEnd().z, 3.0f);
}

TEST_F(Boss_RepulseModuleTest, TheWaveRunsItsCurveInTheFirstSecond)
{
    FixtureBoss& boss = MakeBoss(2.0f);
    HeroAt({1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(StepUntil(boss.mRepulse, RM::STATE_ATTACK));
    // The attack's first frame ran a quarter second.
    const GameObjHandle wave = mObjects[kWaveName];
    // Half a second into the attack the scale is 2, the value the curve has at time 1, halfway
    // from 1 to 3. A curve of 2 s is thus run through in one second.
    Step(0.25f);
    EXPECT_FLOAT_EQ(mScales[wave], 2.0f);
    Step(0.5f);
    // One second in, the last key's value is reached.
    EXPECT_FLOAT_EQ(mScales[wave], 3.0f);
    Step(0.5f);
    // Past the last key the scale holds while the attack goes on.
    EXPECT_FLOAT_EQ(mScales[wave], 3.0f);
    Step(0.5f);
    Step(0.5f);
    EXPECT_EQ(boss.mRepulse.GetCurrentState(0), RM::STATE_ATTACK);
    Step(0.5f);
    // The curve's length of 2 s still decides when the attack ends, even though the wave has long
    // reached its full size.
    EXPECT_EQ(boss.mRepulse.GetCurrentState(0), RM::STATE_POSTATTACK);
}

TEST_F(Boss_RepulseModuleTest, AfterAnAttackThreeSecondsPassBeforeWatchingAgain)
{
    FixtureBoss& boss = MakeBoss();
    HeroAt({1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(StepUntil(boss.mRepulse, RM::STATE_POSTATTACK));
    // Its first frame ran a quarter second; twelve more make 3 s.
    for (int i = 0; i < 12; ++i)
        Step();
    EXPECT_EQ(boss.mRepulse.GetCurrentState(0), RM::STATE_POSTATTACK);
    Step();
    EXPECT_EQ(boss.mRepulse.GetCurrentState(0), RM::STATE_IDLE);
    // The step that returns to idle already counts toward the new idle second.
    EXPECT_FLOAT_EQ(boss.mRepulse.GetTimer(), kStep);
    // The beam shown by the attack is gone again by the time the boss is idle.
    EXPECT_FALSE(mShown[mObjects[kBeamName]]);
}

TEST_F(Boss_RepulseModuleTest, TheLevelActionPicksByDifficulty)
{
    FixtureBoss& boss = MakeBoss();
    // Difficulty 0 takes the first value, 1 the last, and 0.5 the middle one. There are two
    // records, so 5 and -1 are out of range and give index 0. The row with 5 follows one that left
    // index 1, so it shows a fall back to 0 rather than the old level being kept.
    const struct {
        float difficulty;
        int32_t values[3];
        uint32_t index;
    } cases[] = {
        {0.0f, {1, 0, 0}, 1}, {1.0f, {0, 0, 1}, 1}, {0.25f, {0, 1, 1}, 1}, {0.5f, {0, 5, 0}, 0}, {0.5f, {0, -1, 0}, 0},
    };
    for (const auto& c : cases) {
        DDT::smfDDTValue = c.difficulty;
        // The action as raw words: its size of 24 bytes, its id, a 1 and the three values by
        // difficulty.
        uint32_t record[6] = {24,
                              RM::kActionSetLevel,
                              1,
                              static_cast<uint32_t>(c.values[0]),
                              static_cast<uint32_t>(c.values[1]),
                              static_cast<uint32_t>(c.values[2])};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record);
        EXPECT_EQ(boss.mRepulse.HandleAction(&context), 1u);
        EXPECT_EQ(boss.mRepulse.GetLevelIndex(), c.index) << c.difficulty;
    }
    // The second record's damage once the attack comes.
    DDT::smfDDTValue = 0.0f;
    // The same value for every difficulty, so index 1 results in any case.
    uint32_t record[6] = {24, RM::kActionSetLevel, 1, 1, 1, 1};
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(record);
    boss.mRepulse.HandleAction(&context);
    HeroAt({1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(StepUntil(boss.mRepulse, RM::STATE_ATTACK));
    ASSERT_EQ(mHurts.size(), 1u);
    // The index alone does not prove that the level's numbers are used; the damage of 70 exists in
    // the second record only.
    EXPECT_EQ(mHurts[0].mHit.damage, 70);
}

TEST_F(Boss_RepulseModuleTest, SwitchingOffHidesTheBeamAndEndsTheWarning)
{
    FixtureBoss& boss = MakeBoss();
    HeroAt({1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(StepUntil(boss.mRepulse, RM::STATE_CHARGE));
    Step();
    // The warning has to be on first, otherwise finding it off below would prove nothing.
    ASSERT_NE(boss.mRepulse.GetTingle(), BossUtil::kNoTingle);
    // Takes the module off its layer in the middle of a charge; the step that follows carries out
    // the change.
    boss.SetNextModule(nullptr, kRepulseLayer);
    Step();
    EXPECT_EQ(boss.mRepulse.GetTingle(), BossUtil::kNoTingle);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_NONE);
    EXPECT_FALSE(mShown[mObjects[kBeamName]]);
    EXPECT_FALSE(mShown[mObjects[kWaveName]]);
    // The second light is put back to its fixed range as well, whatever the charge had done to it.
    EXPECT_EQ(mRanges[mObjects[kSecondName]], RM::kfSecondLightRange);
}

} // namespace

} // namespace Boss_RepulseModuleTest_cpp
