// The boss shock wave: a run's trace (states, radii, action lists, damage
// over time, the single explosion hurt) for a hero who stays out, one who
// enters and leaves, and one behind a wall that goes; the exact-radius,
// short-period and harmless cases; following the source; the copy started
// by a level action; and runs cut short with the hero inside.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../BaseGameplay/Trigger/TriggerFixture.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"
#include "Gamelogic/BaseNPC/Misc/BossShockwave.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseVantor/PC/VNShockwaveHurtData.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/GLLogicRegistry.h"
#include "support/TestLogicClasses.h"

namespace BossShockwaveTest_cpp {

namespace {

using SW = BossShockwave;

constexpr uint32_t kHeroName = 0x4E50, kDoTName = 0x4E51, kSourceName = 0x4E52;
constexpr uint32_t kSphereName = 0x5B0, kRingName = 0x5B1, kEmitterName = 0x5B2;
constexpr uint32_t kExplosionDamage = 40, kDoTDamage = 3;
// A quarter is exact in binary, so four steps add up to exactly 1 s and two to exactly 0.5 s. The
// traces can therefore rely on which frame a curve ends in.
constexpr float kStep = 0.25f;

// Action ids, one per list.
constexpr uint32_t kActBuildUp = 0xA10, kActExplode = 0xA14, kActEnter = 0xA24, kActLeave = 0xA28;
constexpr uint32_t kActBuildUpEnd = 0xA2C, kActImplode = 0xA30, kActImplodeEnd = 0xA38;

struct Key {
    float time;
    float value;
};

class BossShockwaveTest : public TriggerFixture {
protected:
    // The order matters: the base fixture builds the engine tables that InstallWorld copies, and
    // Current() is set before an entry that uses it can be called.
    void SetUp() override
    {
        TriggerFixture::SetUp();
        Current() = this;
        ArkelSenseTingle::ClearRequests();
        mLogic.IsRunningOnMainThread = []() { return true; };
        mpHero = Recorder("hero", kHeroName);
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        Logic(mpHero)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            // Copied, since the pointer is good only for the call. Other messages to the hero are
            // accepted and forgotten.
            if (id == VantorHurt::kMsgShockwaveHurt)
                mHurts.push_back(*static_cast<const VNShockwaveHurtData*>(data));
            return 1u;
        };
        mpDoT = Recorder("dot", kDoTName);
        // The wave finds the damage manager through this static handle, so a recorder takes its
        // place and no damage is really dealt over time.
        DoTManager::smhMyHandle = mpDoT->GetHandle();
        Logic(mpDoT)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == DoTManager::kMsgAdd) {
                mDoTs.push_back(*static_cast<const DoTDataIn*>(data));
                // Traced on delivery, which happens inside Step. In a trace these lines therefore
                // stand before the state line of the frame that caused them.
                Trace("dot add");
            } else if (id == DoTManager::kMsgRemoveTargetSource) {
                mRemovals.push_back(*static_cast<const DoTManager::RemoveTarget_MsgData*>(data));
                Trace("dot remove");
            }
            return 1u;
        };
        mpSource = Recorder("source", kSourceName);
        Logic(mpSource)->mOnMessage = [this](TestLogic&, uint32_t id, void*) {
            if (id == SW::kMsgEnded)
                Trace("source told");
            return 1u;
        };
        // Made before InstallWorld, so the lookup by name installed there already finds the three
        // templates.
        for (uint32_t name : {kSphereName, kRingName, kEmitterName})
            mTemplates[name] = Recorder("template", name)->GetHandle();
        InstallWorld();
        // Far outside the largest radius of 11, so the hero takes part only once a test moves him.
        HeroAt({100.0f, 0.0f, 0.0f});
    }

    // The engine pointers lead into this fixture's members and are put back before the base class
    // cleans up. The tingle requests are static, so they are cleared here too and don't reach the
    // next test.
    void TearDown() override
    {
        gpAPIGameObj = mpPreviousGameObj;
        gpAPIPhysic = mpPreviousPhysic;
        DoTManager::smhMyHandle = kNoGameObjHandle;
        ArkelSenseTingle::ClearRequests();
        TriggerFixture::TearDown();
        Current() = nullptr;
    }

    static BossShockwaveTest*& Current()
    {
        static BossShockwaveTest* current = nullptr;
        return current;
    }

    // Copies become named recorders; kills, scales and the ray are recorded.
    void InstallWorld()
    {
        mpPreviousGameObj = gpAPIGameObj;
        // A copy of the fixture's table: the entries not replaced below go on working as before,
        // so positions and lookups are the fixture's own.
        mGameObj = *gpAPIGameObj;
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int name) -> GameObjHandle {
            auto it = Current()->mTemplates.find(name);
            if (it != Current()->mTemplates.end())
                return it->second;
            // A name that isn't one of the templates is passed on to the fixture's own lookup.
            return Current()->mpPreviousGameObj->FindGameObjFromCRC(type, name);
        };
        mGameObj.Copy = [](GameObjHandle object, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            return Current()->CopyOf(object);
        };
        // A kill is only noted and the object lives on, so a test can still read the wave's state
        // and radius after it has ended. The handle is resolved at once, because the self handle
        // means something only while the object is running.
        mGameObj.Kill = [](GameObjHandle object, GetObjParams*) { Current()->mKilled.push_back(Resolve(object)); };
        mGameObj.Scale = [](GameObjHandle object, GetObjParams*, const BUVector3& scale) {
            // Keeps the x component of the latest scale for each object; earlier values are
            // overwritten.
            Current()->mScales[object] = scale.x;
        };
        gpAPIGameObj = &mGameObj;
        mpPreviousPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Current()->mRays.push_back(in);
            // The ray's answer depends on the flag alone and not on positions: an environment hit
            // means the hero is shielded, an object hit means the blast reaches him.
            out.result =
                Current()->mbWall ? PSRayIntersectionOut::kResultEnvironment : PSRayIntersectionOut::kResultObject;
            return out.result;
        };
        gpAPIPhysic = &mPhysic;
    }

    static GameObjHandle Resolve(GameObjHandle object)
    {
        return object == kSelf ? GLAPIGameObj::GetGameObj(kSelf, nullptr) : object;
    }

    GameObjHandle CopyOf(GameObjHandle object)
    {
        object = Resolve(object);
        // A copy of the wave is a real wave with the same arguments, so it can be run; copies of
        // templates are mere recorders. The wave must have been made before, as its handle is
        // compared here.
        if (object == mpWave->GetHandle()) {
            mpCopy = MakeTrigger("BossShockwave", mArgs, 0x5C0);
            return mpCopy->GetHandle();
        }
        // The running number gives each recorder a name of its own, and the map leads from the
        // copy back to its template.
        GOGameObj* copy = Recorder("copy", 0x600 + static_cast<uint32_t>(mCopies.size()));
        mCopies[copy->GetHandle()] = object;
        return copy->GetHandle();
    }

    // --- Records ----------------------------------------------------------------------------

    // A curve at field of the level element, its keys behind everything.
    static void CurveAt(TriggerArgs& args, uint32_t field, const std::vector<Key>& keys)
    {
        std::vector<uint32_t> words;
        for (const Key& key : keys)
            words.insert(words.end(), {FloatBits(key.time), FloatBits(key.value)});
        args.ElementValues(SW::kArgLevels, 0, field + 4, words);
        // The key offset is a whole word; the count has its own word.
        auto* raw = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(args.Args()));
        const uint32_t levels = SW::kArgLevels / 4;
        // Offsets are in bytes and the array is in words, hence the divisions by 4. The low half
        // of the list's word is the distance from that word to its elements.
        const uint32_t element = levels + (raw[levels] & 0xFFFFu) / 4;
        // Clears the upper half, where the packed form keeps a count, and leaves the bare offset.
        raw[element + (field + 4) / 4] &= 0xFFFFu;
        // Counts keys, not words: two keys take four words but are entered as 2.
        raw[element + (field + 8) / 4] = static_cast<uint32_t>(keys.size());
    }

    TriggerArgs Args(float period = 0.5f, bool withLevel = true)
    {
        TriggerArgs args(0x44);
        args.List(SW::kArgBuildUpEnterActions, {{kTarget, kActBuildUp}})
            .List(SW::kArgExplodeEnterActions, {{kTarget, kActExplode}})
            .U32(SW::kArgEmitterTemplate, kEmitterName)
            .U32(SW::kArgSphereTemplate, kSphereName)
            .U32(SW::kArgRingTemplate, kRingName)
            .List(SW::kArgHeroEnterActions, {{kTarget, kActEnter}})
            .List(SW::kArgHeroLeaveActions, {{kTarget, kActLeave}})
            .List(SW::kArgBuildUpExitActions, {{kTarget, kActBuildUpEnd}})
            .List(SW::kArgImplodeEnterActions, {{kTarget, kActImplode}})
            .List(SW::kArgImplodeExitActions, {{kTarget, kActImplodeEnd}})
            .Values(SW::kArgLevelIndices, {0, 0, 0});
        // Without the level records the level indices still name entry 0, so the wave has to cope
        // with a level that isn't there.
        if (!withLevel)
            return args;
        args.Records(SW::kArgLevels, {{SW::kLevelSize,
                                       {{SW::kLevelExplosionDamage, kExplosionDamage},
                                        {SW::kLevelDoTDamage, kDoTDamage},
                                        {SW::kLevelDoTPeriod, FloatBits(period)}},
                                       {}}});
        // The build-up grows by 4 in one second, so a step of 0.25 s adds 1. The implosion loses 2
        // a step and the explosion gains 2.5, which gives the radii in the traces.
        CurveAt(args, SW::kLevelBuildUpCurve, {{0.0f, 1.0f}, {1.0f, 5.0f}});
        CurveAt(args, SW::kLevelImplodeCurve, {{0.0f, 5.0f}, {0.5f, 1.0f}});
        CurveAt(args, SW::kLevelExplodeCurve, {{0.0f, 1.0f}, {1.0f, 11.0f}});
        return args;
    }

    // --- Running ----------------------------------------------------------------------------

    SW& Wave(const TriggerArgs& args)
    {
        // Kept because CopyOf builds a copied wave from the same arguments.
        mArgs = args;
        mpWave = MakeTrigger("BossShockwave", args, 0x5C1);
        return *static_cast<SW*>(Instance(mpWave)->GetLogic());
    }

    void StartFromSource(SW& wave, bool follow = false)
    {
        SW::StartData start;
        start.mhSource = mpSource->GetHandle();
        start.mbFollowSource = follow;
        Send(mpWave, SW::kMsgStart, &start);
        // A frame of zero length lets the start take effect without moving the curves on, so the
        // first timed step begins at time 0.
        Step(0.0f);
        (void)wave;
    }

    void HeroAt(const BXVector3& pos) { GLAPIGameObj::SetPos(mpHero->GetHandle(), nullptr, nullptr, nullptr, &pos); }

    // Flushing after the frame delivers what the wave posted in it, so a test sees the results of
    // a step as soon as Step returns.
    void Step(float dt)
    {
        Frame(mpWave, dt);
        Flush();
    }

    bool Killed() const
    {
        // Looks for the wave's own handle only; the sphere and the ring are in the list as well
        // and don't end a run.
        for (GameObjHandle killed : mKilled)
            if (killed == mpWave->GetHandle())
                return true;
        return false;
    }

    void Trace(const std::string& line) { mTrace.push_back(line); }

    // One frame of the run as a trace line, the actions it fired after it.
    void TraceFrame(SW& wave, float dt)
    {
        // The order within one frame is: messages delivered during the step, the state and radius,
        // the actions fired, then the hurts. The expected traces depend on it.
        Step(dt);
        char line[64];
        std::snprintf(line, sizeof(line), "state %u radius %.2f", wave.GetCurrentState(0), wave.GetRadius());
        Trace(line);
        for (uint32_t action : Fired()) {
            std::snprintf(line, sizeof(line), "action %X", action);
            Trace(line);
        }
        // The mark moves past what has been printed, so each hurt appears in the trace once, in
        // the frame it arrived.
        for (size_t i = mReported; i < mHurts.size(); ++i)
            Trace("hurt " + std::to_string(mHurts[i].mHit.damage));
        mReported = mHurts.size();
    }

    // The whole run from the build-up order, hero moved before each frame.
    std::vector<std::string> Run(SW& wave, const std::vector<BXVector3>& hero)
    {
        Send(mpWave, SW::kMsgBuildUp, nullptr);
        // Ends with the wave's kill or when the positions run out, so a wave that never finished
        // would give a longer trace and not an endless loop.
        for (size_t i = 0; i < hero.size() && !Killed(); ++i) {
            HeroAt(hero[i]);
            TraceFrame(wave, kStep);
        }
        return mTrace;
    }

    GOGameObj* mpHero = nullptr;
    GOGameObj* mpDoT = nullptr;
    GOGameObj* mpSource = nullptr;
    GOGameObj* mpWave = nullptr;
    GOGameObj* mpCopy = nullptr;
    TriggerArgs mArgs{16};
    std::map<uint32_t, GameObjHandle> mTemplates;
    std::map<GameObjHandle, GameObjHandle> mCopies;
    std::map<GameObjHandle, float> mScales;
    std::vector<GameObjHandle> mKilled;
    std::vector<PSRayIntersectionIn> mRays;
    std::vector<VNShockwaveHurtData> mHurts;
    std::vector<DoTDataIn> mDoTs;
    std::vector<DoTManager::RemoveTarget_MsgData> mRemovals;
    std::vector<std::string> mTrace;
    size_t mReported = 0;
    bool mbWall = false;
    APIGameObj mGameObj{};
    APIGameObj* mpPreviousGameObj = nullptr;
    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
};

// Build-up 1 s from radius 1 to 5, implode 0.5 s from 5 to 1, explode 1 s
// from 1 to 11, in steps of 0.25 s.
TEST_F(BossShockwaveTest, TraceOfAHeroWhoStaysOut)
{
    SW& wave = Wave(Args());
    StartFromSource(wave);
    // One position more than needed: build-up takes five frames, implosion three and explosion
    // five. A curve reaches its end value in one frame, and the state ends in a further frame that
    // shows the same radius again.
    const std::vector<BXVector3> far(14, BXVector3(100.0f, 0.0f, 0.0f));
    const std::vector<std::string> expected{
        "state 1 radius 2.00",  "action A10",          "state 1 radius 3.00", "state 1 radius 4.00",
        "state 1 radius 5.00",  "state 1 radius 5.00", "state 2 radius 3.00", "action A2C",
        "action A30",           "state 2 radius 1.00", "state 2 radius 1.00", "state 3 radius 3.50",
        "action A38",           "action A14",          "state 3 radius 6.00", "state 3 radius 8.50",
        "state 3 radius 11.00", "source told",         "state 3 radius 11.00"};
    EXPECT_EQ(Run(wave, far), expected);
    EXPECT_TRUE(Killed());
    EXPECT_TRUE(mHurts.empty());
    EXPECT_TRUE(mDoTs.empty());
    EXPECT_TRUE(mRays.empty());
    // The sphere, the ring and the emitter were copied; the emitter lives on.
    std::map<GameObjHandle, GameObjHandle> copyOf;
    // Turned round from copy and template to template and copy, so each copy can be looked up by
    // what it was made from.
    for (const auto& [copy, original] : mCopies)
        copyOf[original] = copy;
    ASSERT_EQ(copyOf.size(), 3u);
    // The list is compared with its order: the wave first, then the sphere and the ring. The
    // emitter must not be in it.
    const std::vector<GameObjHandle> killed{mpWave->GetHandle(), copyOf[mTemplates[kSphereName]],
                                            copyOf[mTemplates[kRingName]]};
    EXPECT_EQ(mKilled, killed);
    EXPECT_EQ(wave.GetEmitter(), copyOf[mTemplates[kEmitterName]]);
    EXPECT_FLOAT_EQ(mScales[copyOf[mTemplates[kRingName]]], 11.0f * SW::kfRadiusToScale);
    // The sphere still has the scale of radius 1 from the end of the implosion, so the explosion
    // sizes the ring and leaves the sphere alone.
    EXPECT_FLOAT_EQ(mScales[copyOf[mTemplates[kSphereName]]], 1.0f * SW::kfRadiusToScale);
}

TEST_F(BossShockwaveTest, TraceOfAHeroWhoEntersAndLeaves)
{
    SW& wave = Wave(Args());
    StartFromSource(wave);
    std::vector<BXVector3> hero(14, BXVector3(100.0f, 0.0f, 0.0f));
    // At 2.5 the hero is inside the build-up radii 3 and 4 of these two frames and far away in the
    // next, which gives one add and one removal.
    hero[1] = hero[2] = BXVector3(2.5f, 0.0f, 0.0f);
    // Frames 9 to 11 have the explosion radii 6, 8.5 and 11, all beyond the hero at 5. The hurt
    // comes in the first of them and is not repeated in the other two.
    hero[9] = hero[10] = hero[11] = BXVector3(0.0f, 0.0f, 5.0f);
    const std::vector<std::string> expected{"state 1 radius 2.00",
                                            "action A10",
                                            "dot add",
                                            "state 1 radius 3.00",
                                            "action A24",
                                            "state 1 radius 4.00",
                                            "dot remove",
                                            "state 1 radius 5.00",
                                            "action A28",
                                            "state 1 radius 5.00",
                                            "state 2 radius 3.00",
                                            "action A2C",
                                            "action A30",
                                            "state 2 radius 1.00",
                                            "state 2 radius 1.00",
                                            "state 3 radius 3.50",
                                            "action A38",
                                            "action A14",
                                            "state 3 radius 6.00",
                                            "hurt 40",
                                            "state 3 radius 8.50",
                                            "state 3 radius 11.00",
                                            "source told",
                                            "state 3 radius 11.00"};
    EXPECT_EQ(Run(wave, hero), expected);
    ASSERT_EQ(mDoTs.size(), 1u);
    const DoTDataIn& dot = mDoTs[0];
    EXPECT_EQ(dot.mHit.type, 6u);
    EXPECT_EQ(dot.mHit.element, 4u);
    EXPECT_EQ(dot.mHit.damage, static_cast<int32_t>(kDoTDamage));
    EXPECT_EQ(dot.mHit.flags, 2u);
    // The boss that started the wave is the attacker, while the wave itself is the source. The
    // removal below names the wave, so both messages must use the same pair of target and source.
    EXPECT_EQ(dot.mHit.attacker, mpSource->GetHandle());
    EXPECT_EQ(dot.mHit.source, mpWave->GetHandle());
    // A unit vector from the wave to the hero, who stands at (2.5, 0, 0) as seen from the origin.
    EXPECT_FLOAT_EQ(dot.mHit.direction.x, 1.0f);
    EXPECT_FLOAT_EQ(dot.mfInterval, 0.5f);
    // The damage has no end of its own. It goes on until it is removed, which is why every way out
    // of the sphere has to send the removal.
    EXPECT_EQ(dot.mfRemaining, std::numeric_limits<float>::max());
    EXPECT_EQ(dot.mhTarget, mpHero->GetHandle());
    EXPECT_EQ(dot.mhSource, mpWave->GetHandle());
    ASSERT_EQ(mRemovals.size(), 1u);
    EXPECT_EQ(mRemovals[0].mhTarget, mpHero->GetHandle());
    EXPECT_EQ(mRemovals[0].mhSource, mpWave->GetHandle());

    ASSERT_EQ(mHurts.size(), 1u);
    const VNShockwaveHurtData& hurt = mHurts[0];
    EXPECT_EQ(hurt.mHit.type, 0u);
    EXPECT_EQ(hurt.mHit.element, 0u);
    EXPECT_EQ(hurt.mHit.setting1, 1u);
    EXPECT_EQ(hurt.mHit.setting2, 1.0f);
    EXPECT_EQ(hurt.mHit.flags, 0u);
    EXPECT_EQ(hurt.mHit.attacker, mpSource->GetHandle());
    EXPECT_EQ(hurt.mHit.source, mpWave->GetHandle());
    // One ray for the whole run: none is cast while the hero is out of reach, and none after he
    // has been hit.
    ASSERT_EQ(mRays.size(), 1u);
    EXPECT_EQ(mRays[0].objectMask, SW::kExplosionRayObjectMask);
    EXPECT_EQ(mRays[0].environmentMask, SW::kExplosionRayMapMask);
    EXPECT_EQ(mRays[0].radius, 0.0f);
    EXPECT_EQ(mRays[0].flags, 0u);
}

TEST_F(BossShockwaveTest, TraceOfAHeroBehindAWallThatGoes)
{
    SW& wave = Wave(Args());
    StartFromSource(wave);
    mbWall = true;
    Send(mpWave, SW::kMsgBuildUp, nullptr);
    // Build-up, implode and the first explosion frame with the hero away.
    HeroAt({100.0f, 0.0f, 0.0f});
    // Five frames of build-up, three of implosion and the first of the explosion, with radius 3.5.
    for (int i = 0; i < 9; ++i)
        Step(kStep);
    ASSERT_EQ(wave.GetCurrentState(0), SW::STATE_EXPLODE);
    HeroAt({0.0f, 0.0f, 5.0f});
    Step(kStep); // radius 6: the wall shields
    // The ray was cast but met the wall. That must not use up the single hit, or the next frame
    // could not hurt him.
    EXPECT_EQ(mRays.size(), 1u);
    EXPECT_TRUE(mHurts.empty());
    mbWall = false;
    Step(kStep); // radius 8.5: hit
    Step(kStep); // at most once
    // Still two after the third frame: once the hero is hit, the ray is not cast again.
    EXPECT_EQ(mRays.size(), 2u);
    ASSERT_EQ(mHurts.size(), 1u);
    EXPECT_EQ(mHurts[0].mHit.damage, static_cast<int32_t>(kExplosionDamage));
}

TEST_F(BossShockwaveTest, AHeroExactlyAtTheRadiusNeitherEntersNorLeaves)
{
    SW& wave = Wave(Args());
    StartFromSource(wave);
    // The hero stays at x = 100 and the sphere is moved instead: the arguments are its centre and
    // radius. From a centre at 97 he is 3 away, so radius 3 is the exact tie. Both tests are
    // strict, so on a tie he keeps the side he was on, outside at first and inside after radius
    // 3.5.
    wave.CheckHeroInBuildUpSphere(BXVector3(100.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(wave.GetFlags() & SW::kFlagHeroInside, 0);
    wave.CheckHeroInBuildUpSphere(BXVector3(97.0f, 0.0f, 0.0f), 3.0f);
    EXPECT_EQ(wave.GetFlags() & SW::kFlagHeroInside, 0);
    wave.CheckHeroInBuildUpSphere(BXVector3(97.0f, 0.0f, 0.0f), 3.5f);
    EXPECT_NE(wave.GetFlags() & SW::kFlagHeroInside, 0);
    wave.CheckHeroInBuildUpSphere(BXVector3(97.0f, 0.0f, 0.0f), 3.0f);
    EXPECT_NE(wave.GetFlags() & SW::kFlagHeroInside, 0);
    EXPECT_TRUE(mRemovals.empty());
}

TEST_F(BossShockwaveTest, AShortPeriodSendsNoDamageButStillTingles)
{
    // A period of 0.05 s is too short for the wave to send damage over time, but the hero is still
    // marked as inside, with the enter actions and the tingle.
    SW& wave = Wave(Args(0.05f));
    StartFromSource(wave);
    wave.CheckHeroInBuildUpSphere(BXVector3(99.0f, 0.0f, 0.0f), 2.0f);
    EXPECT_NE(wave.GetFlags() & SW::kFlagHeroInside, 0);
    EXPECT_TRUE(mDoTs.empty());
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kActEnter}));
    EXPECT_NE(wave.GetTingle(), BossUtil::kNoTingle);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_STEADY);
    wave.CheckHeroInBuildUpSphere(BXVector3(90.0f, 0.0f, 0.0f), 2.0f);
    // The removal goes out on leaving even though no damage was added, so leaving doesn't depend
    // on what entering did.
    EXPECT_EQ(mRemovals.size(), 1u);
    EXPECT_EQ(wave.GetTingle(), BossUtil::kNoTingle);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_NONE);
}

TEST_F(BossShockwaveTest, HarmlessStopsBothTestsUntilCleared)
{
    SW& wave = Wave(Args());
    StartFromSource(wave);
    bool harmless = true;
    Send(mpWave, SW::kMsgHarmless, &harmless);
    // Half a unit from the centre is inside even the smallest radius of 1, so only the harmless
    // flag keeps the damage away.
    HeroAt({0.0f, 0.0f, 0.5f});
    Send(mpWave, SW::kMsgBuildUp, nullptr);
    for (int i = 0; i < 9; ++i)
        Step(kStep);
    ASSERT_EQ(wave.GetCurrentState(0), SW::STATE_EXPLODE);
    EXPECT_TRUE(mDoTs.empty());
    EXPECT_TRUE(mRays.empty());
    harmless = false;
    Send(mpWave, SW::kMsgHarmless, &harmless);
    // Clearing the flag works in the middle of the explosion: at radius 6 the hero is hit at once,
    // so the harmless frames did not use up the one hit.
    Step(kStep);
    EXPECT_EQ(mHurts.size(), 1u);
}

TEST_F(BossShockwaveTest, AHunterWaveFollowsItsSourceOutsideTheSphereStates)
{
    SW& wave = Wave(Args());
    const BXVector3 source(5.0f, 1.0f, 2.0f);
    GLAPIGameObj::SetPos(mpSource->GetHandle(), nullptr, nullptr, nullptr, &source);
    StartFromSource(wave, true);
    Step(kStep);
    BXVector3 pos;
    GLAPIGameObj::GetPos(mpWave->GetHandle(), nullptr, nullptr, nullptr, nullptr, &pos);
    EXPECT_EQ(pos.x, 5.0f);
    Send(mpWave, SW::kMsgBuildUp, nullptr);
    const BXVector3 moved(9.0f, 1.0f, 2.0f);
    GLAPIGameObj::SetPos(mpSource->GetHandle(), nullptr, nullptr, nullptr, &moved);
    // The source has moved from 5 to 9, but the wave stays at 5 while it builds up, so the sphere
    // doesn't slide along with the boss.
    Step(kStep);
    GLAPIGameObj::GetPos(mpWave->GetHandle(), nullptr, nullptr, nullptr, nullptr, &pos);
    EXPECT_EQ(pos.x, 5.0f);
    // With the step above that makes nine frames, the first of the explosion. By then the wave has
    // caught up with its source.
    for (int i = 0; i < 8; ++i)
        Step(kStep);
    ASSERT_EQ(wave.GetCurrentState(0), SW::STATE_EXPLODE);
    GLAPIGameObj::GetPos(mpWave->GetHandle(), nullptr, nullptr, nullptr, nullptr, &pos);
    EXPECT_EQ(pos.x, 9.0f);
}

TEST_F(BossShockwaveTest, ALevelActionStartsAStillCopy)
{
    SW& wave = Wave(Args());
    // An action id the wave doesn't know returns 0 and makes no copy.
    EXPECT_EQ(Act(mpWave, 0x1234), 0u);
    EXPECT_EQ(Act(mpWave, SW::kActionStartCopy), 1u);
    ASSERT_NE(mpCopy, nullptr);
    const SW& copy = *static_cast<SW*>(Instance(mpCopy)->GetLogic());
    // The wave that was acted on becomes the copy's source, and the copy stands still.
    EXPECT_EQ(copy.GetStartData().mhSource, mpWave->GetHandle());
    EXPECT_FALSE(copy.GetStartData().mbFollowSource);
    Flush();
    // No build-up order is sent to the copy by the test; the action alone is enough to get it
    // going, while the original stays without a state.
    Frame(mpCopy, 0.0f);
    EXPECT_EQ(copy.GetCurrentState(0), SW::STATE_BUILDUP);
    EXPECT_EQ(wave.GetCurrentState(0), BaseObject::kNoState);
}

// Cut short with the hero inside: his damage and tingle end with the run.
TEST_F(BossShockwaveTest, ARunCutShortReleasesTheHero)
{
    // Two frames end within the build-up. Eight are its five and the three of the implosion, so
    // the ninth, taken below, enters the explosion.
    const struct {
        const char* how;
        int frames;
    } cases[] = {{"stop in build-up", 2}, {"implode ends", 8}, {"destroyed", 2}};
    for (const auto& c : cases) {
        // The cases share one fixture, so the records are emptied for each; Wave then makes a
        // fresh object every time.
        mRemovals.clear();
        mKilled.clear();
        SW& wave = Wave(Args());
        StartFromSource(wave);
        HeroAt({0.0f, 0.0f, 0.5f});
        Send(mpWave, SW::kMsgBuildUp, nullptr);
        for (int i = 0; i < c.frames; ++i)
            Step(kStep);
        ASSERT_NE(wave.GetFlags() & SW::kFlagHeroInside, 0) << c.how;
        if (std::strcmp(c.how, "stop in build-up") == 0) {
            Send(mpWave, SW::kMsgStop, nullptr);
            // Stopping kills the wave at once, before the posted messages are delivered; the flush
            // after it brings the removal to the damage manager.
            EXPECT_TRUE(Killed());
            Flush();
        } else if (std::strcmp(c.how, "implode ends") == 0) {
            Step(kStep);
            ASSERT_EQ(wave.GetCurrentState(0), SW::STATE_EXPLODE);
        } else {
            Instance(mpWave)->Terminate();
            Flush();
        }
        // Exactly one: the release must not be sent again by a second step of the shutdown.
        ASSERT_EQ(mRemovals.size(), 1u) << c.how;
        EXPECT_EQ(mRemovals[0].mhSource, mpWave->GetHandle()) << c.how;
        EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_NONE) << c.how;
    }
}

TEST_F(BossShockwaveTest, ARestartKillsTheEarlierSphere)
{
    SW& wave = Wave(Args());
    StartFromSource(wave);
    Send(mpWave, SW::kMsgBuildUp, nullptr);
    Step(kStep);
    const GameObjHandle sphere = wave.GetSphere();
    ASSERT_NE(sphere, kNoGameObjHandle);
    StartFromSource(wave);
    // Starting again drops only the sphere of the earlier run. The wave itself is not killed and
    // can be ordered to build up once more.
    EXPECT_EQ(mKilled, (std::vector<GameObjHandle>{sphere}));
    EXPECT_EQ(wave.GetSphere(), kNoGameObjHandle);
}

TEST_F(BossShockwaveTest, WithoutLevelsTheWaveRunsHarmlesslyToItsEnd)
{
    SW& wave = Wave(Args(0.5f, false));
    StartFromSource(wave);
    HeroAt({0.0f, 0.0f, 0.0f});
    Send(mpWave, SW::kMsgBuildUp, nullptr);
    // With no curves to follow, the radius stays at its minimum and the states have no length, so
    // the run is over within five frames instead of thirteen. The hero stands at the very centre
    // and still takes nothing.
    for (int i = 0; i < 5 && !Killed(); ++i) {
        Step(kStep);
        EXPECT_EQ(wave.GetRadius(), SW::kfMinRadius);
    }
    EXPECT_TRUE(Killed());
    EXPECT_TRUE(mDoTs.empty());
    EXPECT_TRUE(mHurts.empty());
}

TEST_F(BossShockwaveTest, TheRegistryCreatesItByName)
{
    EXPECT_EQ(GLGetLogicFn("BossShockwave"), &GLInstanciateBossShockwave);
}

TEST_F(BossShockwaveTest, ATingleNeedsAFreeSlot)
{
    // Takes every slot with a handle that isn't the free one, so a new request has nowhere to go.
    for (uint32_t i = 0; i < ArkelSenseTingle::kSlotCount; ++i) {
        ArkelSenseTingle::smuiHandles[i] = 100 + i;
        ArkelSenseTingle::smuiTypes[i] = Enums::ARKELSENSETINGLE_BLINK;
    }
    const uint32_t lastHandle = ArkelSenseTingle::smuiLastHandle;
    uint32_t tingle = BossUtil::kNoTingle;
    BossUtil::StartRedTingle(tingle);
    EXPECT_EQ(tingle, BossUtil::kNoTingle);
    // A refused request must change nothing: the caller keeps the no-tingle value, and the handle
    // counter is not moved on.
    EXPECT_EQ(ArkelSenseTingle::smuiLastHandle, lastHandle);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_NONE);
    // Frees a slot in the middle, so the search has to pass the taken ones before it and leave
    // them as they are.
    ArkelSenseTingle::smuiHandles[5] = ArkelSenseTingle::kFreeHandle;
    BossUtil::StartRedTingle(tingle);
    EXPECT_NE(tingle, BossUtil::kNoTingle);
    EXPECT_EQ(ArkelSenseTingle::smuiHandles[5], tingle);
}

} // namespace

} // namespace BossShockwaveTest_cpp
