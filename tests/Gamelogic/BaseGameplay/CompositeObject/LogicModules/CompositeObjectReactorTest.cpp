/*
 * Drives a rotor module through its states: spinning up, spinning, stuck and shaking, and dead.
 * Each test writes an argument block, builds the object and advances it in fixed frames while web
 * hits lower the speed. Hooks installed by the fixture record the bone directions and sound
 * events, and each action list reports a code of its own, so the order in which lists fire can be
 * compared. The hooks find the running test through a static pointer that is valid between set-up
 * and tear-down.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectReactor.h"

#include <cmath>
#include <deque>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Base/ActionContext.h"

namespace CompositeObjectReactorTest_cpp {

namespace {

using Reactor = CompositeObjectReactor;
constexpr uint32_t kBoneName = 0xB0BE;
constexpr uint32_t kBone = 5;
constexpr float kStep = 0.1f;

// The code each list's action reports.
enum Code : uint32_t {
    STOP = 0x81,
    SPINUP = 0x82,
    BACKWARD = 0x83,
    DEATH = 0x84,
    HIT = 0x85,
    LEVEL3 = 0x86,
    LEVEL2 = 0x87,
    LEVEL1 = 0x88,
    LEVEL4 = 0x89,
};

// The defaults make the arithmetic easy: each hit takes 20 off a speed of 60, so the third one
// brings the rotor to 0. A shake lasts 0.2 s forward and 0.1 s backward, and three of them fit
// into the stuck time of 1 s.
struct Fields {
    float nominal = 60.0f;
    float loss = 20.0f;
    float duration = 2.0f;
    float stuck = 1.0f;
    float spinUp = 0.5f;
    float forward = 0.2f;
    float shake = 30.0f;
    float backward = 0.1f;
    uint32_t spinUpAtActivation = 1;
    uint32_t notifyParent = 0;
};

class CompositeObjectReactorTest : public CompositeObjectFixture {
protected:
    // Returns a reference to the static pointer, so SetUp and TearDown can assign through it and
    // the captureless hooks can read it.
    static CompositeObjectReactorTest*& Current()
    {
        static CompositeObjectReactorTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        Current() = this;
        // Only kBoneName resolves; the block names that bone, and the set hook below checks that
        // the same index comes back.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return crc == kBoneName ? kBone : GLAPI3dObj::kNoBone;
        };
        m3dObj.BoneGetLocalPos = [](GameObjHandle, GetObjParams*, uint32_t, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* position) {
            // Each output is optional, so a null pointer is skipped; the rest pose is the identity
            // at the origin.
            if (right != nullptr)
                *right = BUVector3(1.0f, 0.0f, 0.0f);
            if (up != nullptr)
                *up = BUVector3(0.0f, 1.0f, 0.0f);
            if (at != nullptr)
                *at = BUVector3(0.0f, 0.0f, 1.0f);
            if (position != nullptr)
                *position = BUVector3(0.0f, 0.0f, 0.0f);
        };
        // The rotor is expected to change only the front vector, hence the null checks on the
        // other two. Each call is recorded, which gives one entry per bone update.
        m3dObj.BoneSetLocalPos = [](GameObjHandle, GetObjParams*, uint32_t bone, const BUVector3* up,
                                    const BUVector3* at, const BUVector3* position) {
            EXPECT_EQ(bone, kBone);
            EXPECT_EQ(up, nullptr);
            EXPECT_EQ(position, nullptr);
            Current()->mFronts.push_back(*at);
        };
        InstallAudio();
    }

    void TearDown() override
    {
        // The global must stop pointing at mAudio, a member that is destroyed together with the
        // fixture.
        gpAPIAudio2 = mpSavedAudio;
        Current() = nullptr;
        CompositeObjectFixture::TearDown();
    }

    // The reactor's sound events exist and play until stopped.
    void InstallAudio()
    {
        // The earlier lookup has to be saved before it is replaced, because the new hook passes
        // every type but audio events on to it; saved afterwards, the hook would call itself
        // without end.
        spFindResource = mResource.FindResourceFromCRC;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_AUDIO_EVENT ? kEventHandles + crc : spFindResource(type, crc);
        };
        mAudio.FillNotInit();
        mAudio.TriggerEvent = [](GameObjHandle, GetObjParams*, uint32_t, ResourceHandle event, GameObjHandle,
                                 GetObjParams*, uint32_t) -> AudioHandle {
            // Taking the base off again recovers the event CRC: 0x52 is looked up as 0x00700052
            // and recorded as 0x52. The length of the list then serves as the handle, so the first
            // event gets 1 and handles do not repeat within a test.
            Current()->mSoundEvents.push_back(event - kEventHandles);
            return static_cast<AudioHandle>(Current()->mSoundEvents.size());
        };
        // Reported as active at all times, so a sound ends only because the module stops it.
        mAudio.IsHandleActive = [](AudioHandle) { return true; };
        mpSavedAudio = gpAPIAudio2;
        gpAPIAudio2 = &mAudio;
    }

    static bool Playing(GOGameObj* object) { return Module(object)->GetSound().GetSound() != kInvalidAudioHandle; }

    static constexpr ResourceHandle kEventHandles = 0x00700000;
    static inline ResourceHandle (*spFindResource)(CMResourceTypes_e, uint32_t) = nullptr;
    APIAudio2 mAudio{};
    APIAudio2* mpSavedAudio = nullptr;
    std::vector<uint32_t> mSoundEvents;

    // Pads with zeros up to the offset and writes the word there. Calls must go in ascending
    // offset order: once the writer has passed the offset, the loop does nothing and the word
    // lands at the current position instead.
    static void Put(romwriter::ArgsRecordWriter& w, uint32_t at, uint32_t value)
    {
        while (w.Pos() < at)
            w.U32(0);
        w.U32(value);
    }

    std::vector<uint8_t> Block(const Fields& f)
    {
        // The lists in field order, each with one action reporting its code.
        const std::pair<uint32_t, uint32_t> lists[] = {
            {Reactor::kArgStopList, STOP},     {Reactor::kArgSpinUpList, SPINUP}, {Reactor::kArgBackwardList, BACKWARD},
            {Reactor::kArgDeathList, DEATH},   {Reactor::kArgHitList, HIT},       {Reactor::kArgLevel3List, LEVEL3},
            {Reactor::kArgLevel2List, LEVEL2}, {Reactor::kArgLevel1List, LEVEL1}, {Reactor::kArgLevel4List, LEVEL4},
        };
        // The count of a list sits in the upper half of its word and the offset in the lower half,
        // so this value stands for one entry.
        constexpr uint32_t kListCount = 1u << 16;
        romwriter::ArgsRecordWriter w(Gameplay::kReactorBlock);
        auto bits = [](float v) { return Bits(v); };
        Put(w, Reactor::kArgNominalSpeed, bits(f.nominal));
        Put(w, Reactor::kArgLossPerHit, bits(f.loss));
        Put(w, Reactor::kArgHitDuration, bits(f.duration));
        Put(w, Reactor::kArgStuckTime, bits(f.stuck));
        Put(w, Reactor::kArgSpinUpTime, bits(f.spinUp));
        Put(w, Reactor::kArgBone, kBoneName);
        Put(w, Reactor::kArgForwardTime, bits(f.forward));
        Put(w, Reactor::kArgShakeSpeed, bits(f.shake));
        Put(w, Reactor::kArgBackwardTime, bits(f.backward));
        Put(w, Reactor::kArgThreshold1, bits(0.25f));
        Put(w, Reactor::kArgThreshold2, bits(0.5f));
        Put(w, Reactor::kArgThreshold3, bits(0.75f));
        Put(w, Reactor::kArgSpinUpAtActivation, f.spinUpAtActivation);
        Put(w, Reactor::kArgNotifyParent, f.notifyParent);
        // The sound record: bone, start, stop and parameter.
        w.PatchU16(Reactor::kArgSoundRecord, static_cast<uint16_t>(w.Pos() - Reactor::kArgSoundRecord));
        // The first word is the record's size: seven words of 4 bytes make 28.
        w.U32(28).U32(0x50D).U32(1).U32(0x51).U32(0x52).U32(0x53).U32(0x54);
        std::vector<std::pair<uint32_t, uint32_t>> links;
        for (const auto& [at, code] : lists) {
            w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
            w.PatchU16(at + 2, static_cast<uint16_t>(kListCount >> 16));
            w.U32(sizeof(GLActionArgs)).U32(kArgsType).U32(1).U32(kListenerHash);
            // Remembers where the entry's link to its action lies. The two zero halves are
            // placeholders, and the loop below patches the first once the action's position is
            // known.
            links.push_back({w.Pos(), code});
            w.U16(0).U16(0);
        }
        for (const auto& [at, code] : links) {
            w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
            // The action is a bare header whose type combines the tag with the code, which is how
            // a fired list can be told from the others.
            w.U32(BaseArgs::kHeaderSize).U32(kActionTag | code).U32(1);
        }
        return w.Build();
    }

    GOGameObj* MakeReactor(const Fields& fields)
    {
        mBlockLists.push_back({Block(fields)});
        // The block list must be stored before the object is made from it; the flush then delivers
        // the messages posted during creation.
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        return object;
    }

    static Reactor* Module(GOGameObj* object) { return static_cast<Reactor*>(Modules(object).mapModules[0]); }
    static uint32_t State(GOGameObj* object) { return Module(object)->GetCurrentState(0); }

    static void Run(GOGameObj* object, float seconds)
    {
        // The small margin absorbs the rounding of the summed steps, so that 0.8 s gives eight
        // frames and not a ninth.
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStep)
            Frame(object, kStep);
    }

    static void WebHit(GOGameObj* object)
    {
        HitData hit;
        // Only a hit with this code counts for the rotor; a default HitData is ignored.
        hit.code = Reactor::kWebHitCode;
        Send(object, HitData::kMsgHit, &hit);
    }

    std::vector<BUVector3> mFronts;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectReactorTest, ItSpinsUpAfterActivationAndTurnsItsBone)
{
    GOGameObj* object = MakeReactor(Fields{});
    Frame(object, kStep);
    EXPECT_EQ(State(object), Reactor::STATE_SPINUP);
    EXPECT_EQ(Module(object)->GetBone(), kBone);
    EXPECT_EQ(Module(object)->GetSound().GetStartEvent(), 0x52u);
    // Together with the frame before, 0.7 s have passed, more than the 0.5 s of spin-up.
    Run(object, 0.6f);
    EXPECT_EQ(State(object), Reactor::STATE_SPINNING);
    EXPECT_EQ(Module(object)->GetSpeed(), 60.0f);
    EXPECT_TRUE(Playing(object));
    // The sound parameter stands at 100 when the rotor runs at its nominal speed.
    EXPECT_FLOAT_EQ(Module(object)->GetSound().GetLastValue(), 100.0f);

    // 60 rpm for a quarter of a second: a quarter turn about the up axis
    // (in the engine's sense of turning), the front still level.
    mFronts.clear();
    Frame(object, 0.25f);
    ASSERT_EQ(mFronts.size(), 1u);
    EXPECT_NEAR(std::fabs(mFronts[0].x), 1.0f, 1e-5f);
    EXPECT_NEAR(mFronts[0].y, 0.0f, 1e-5f);
    EXPECT_NEAR(mFronts[0].z, 0.0f, 1e-5f);
}

TEST_F(CompositeObjectReactorTest, ThreeHitsStopTheRotorWhichShakesThenSpinsUp)
{
    GOGameObj* object = MakeReactor(Fields{});
    Run(object, 0.8f);
    ASSERT_EQ(State(object), Reactor::STATE_SPINNING);
    // Forgets the actions of the spin-up, so that the list compared below starts with the first
    // hit.
    mFired.clear();
    WebHit(object);
    WebHit(object);
    Frame(object, kStep);
    // Two hits of 20 leave 20 of 60. That is 0.33 of the nominal speed, between the thresholds
    // 0.25 and 0.5, and level 2 is what the ladder reaches one frame later.
    EXPECT_EQ(Module(object)->GetSpeed(), 20.0f);
    // The ladder steps down once a frame: 4 -> 3, then 3 -> 2.
    Frame(object, kStep);
    EXPECT_EQ(Module(object)->GetLevel(), 2u);
    EXPECT_EQ(mFired, (std::vector<uint32_t>{HIT, HIT, LEVEL3, LEVEL2}));

    // At speed 0 the ladder still steps to level 1 in that frame; then Stuck.
    mFired.clear();
    // The third hit comes well within the 2 s that a hit lasts, so all three count together and 60
    // - 3 * 20 gives 0.
    WebHit(object);
    Frame(object, kStep);
    Frame(object, kStep);
    EXPECT_EQ(State(object), Reactor::STATE_STUCK);
    EXPECT_EQ(Module(object)->GetLevel(), 0u);
    // The rotor now moves at the shake speed of 30 instead of the speed left over from the hits.
    EXPECT_EQ(Module(object)->GetSpeed(), 30.0f);
    // Shaking: forward 0.2 s, then backward 0.1 s with the backward actions.
    Frame(object, kStep);
    EXPECT_EQ(Module(object)->GetSpeed(), -30.0f);
    Frame(object, kStep);
    EXPECT_EQ(Module(object)->GetSpeed(), 30.0f);
    Run(object, 0.8f);
    EXPECT_EQ(State(object), Reactor::STATE_SPINUP);
    // Three full shakes of 0.3 s fit into the stuck time of 1 s, which gives three BACKWARD
    // entries before SPINUP.
    const std::vector<uint32_t> expected = {HIT, LEVEL1, STOP, BACKWARD, BACKWARD, BACKWARD, SPINUP};
    // Only the beginning is compared, as more actions may follow the spin-up. Taking the smaller
    // size keeps the range inside mFired, so a list that is too short fails the comparison instead
    // of being read past its end.
    EXPECT_EQ(std::vector<uint32_t>(mFired.begin(), mFired.begin() + std::min(mFired.size(), expected.size())),
              expected);
}

TEST_F(CompositeObjectReactorTest, WithoutAStuckTimeItDies)
{
    Fields fields;
    // With no stuck time the stopped rotor goes to the dead state instead of shaking and spinning
    // up again.
    fields.stuck = 0.0f;
    GOGameObj* object = MakeReactor(fields);
    Run(object, 0.8f);
    mFired.clear();
    for (int i = 0; i < 3; ++i)
        WebHit(object);
    Run(object, 0.3f);
    EXPECT_EQ(State(object), Reactor::STATE_DEAD);
    EXPECT_FALSE(Playing(object));
    // The stop event follows the start event.
    EXPECT_EQ(mSoundEvents, (std::vector<uint32_t>{0x52, 0x53}));
    // Three frames have run since the hits, and the death list must have fired in just one of
    // them.
    EXPECT_EQ(std::count(mFired.begin(), mFired.end(), DEATH), 1);
}

TEST_F(CompositeObjectReactorTest, HitsWearOffAfterTheirDurationOrStayWithoutOne)
{
    struct Case {
        float duration;
        float speedAfter;
    };
    // A hit lowers 60 to 40. With a duration of 1 s it is gone after the 1.6 s that are run, and
    // the speed is back at 60; a duration of 0 makes it permanent.
    const Case cases[] = {{1.0f, 60.0f}, {0.0f, 40.0f}};
    for (const Case& c : cases) {
        Fields fields;
        fields.duration = c.duration;
        GOGameObj* object = MakeReactor(fields);
        Run(object, 0.8f);
        WebHit(object);
        Frame(object, kStep);
        EXPECT_EQ(Module(object)->GetSpeed(), 40.0f) << c.duration;
        Run(object, 1.5f);
        EXPECT_EQ(Module(object)->GetSpeed(), c.speedAfter) << c.duration;
    }
}

TEST_F(CompositeObjectReactorTest, ABlockedRotorIgnoresHits)
{
    GOGameObj* object = MakeReactor(Fields{});
    Run(object, 0.8f);
    uint8_t blocked = 1;
    Send(object, Reactor::kMsgSetBlocked, &blocked);
    mFired.clear();
    WebHit(object);
    // This message counts a hit directly, without hit data, and blocking has to stop it as well.
    Send(object, Reactor::kMsgCountHit, nullptr);
    Frame(object, kStep);
    EXPECT_EQ(Module(object)->GetActiveHitCount(), 0u);
    EXPECT_TRUE(mFired.empty());

    // Unblocked by action: a counted hit without the hit actions.
    struct {
        ActionContext context{kNoGameObjHandle, 0};
        BaseArgs action{16, Reactor::kActionSetBlocked, 1};
        uint32_t value = 0;
    } fired;
    fired.context.mpAction = &fired.action;
    Send(object, BaseLogic::kMsgDoAction, &fired.context);
    Send(object, Reactor::kMsgCountHit, nullptr);
    // A count of 1 also shows that the two hits sent while blocked were dropped, not kept for
    // later.
    EXPECT_EQ(Module(object)->GetActiveHitCount(), 1u);
    EXPECT_TRUE(mFired.empty());
    // A hit that is not from a web is not counted.
    HitData hit;
    Send(object, HitData::kMsgHit, &hit);
    EXPECT_EQ(Module(object)->GetActiveHitCount(), 1u);
}

TEST_F(CompositeObjectReactorTest, AtMostTwentyHitsAreCounted)
{
    Fields fields;
    // A loss of 1 per hit lets the speed show the number of hits, and with a nominal 100 the rotor
    // keeps turning even after 25.
    fields.loss = 1.0f;
    fields.nominal = 100.0f;
    GOGameObj* object = MakeReactor(fields);
    Run(object, 0.8f);
    for (int i = 0; i < 25; ++i)
        WebHit(object);
    EXPECT_EQ(Module(object)->GetActiveHitCount(), Reactor::kMaxActiveHits);
    Frame(object, kStep);
    // 100 - 20 * 1 gives 80, so the five hits above the limit have no effect on the speed;
    // counting all 25 would give 75.
    EXPECT_EQ(Module(object)->GetSpeed(), 80.0f);
}

} // namespace

} // namespace CompositeObjectReactorTest_cpp
