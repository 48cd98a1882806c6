/*
 * Sends hits, timer and animation messages to a composite object with one hittable module and
 * checks hit points, fired actions, states and animation calls. The fixture replaces the animation
 * lookup and the play call, so each play request ends up in mPlayed, while actions are collected
 * in mFired. Block builds the binary arguments and MakeHittable brings an object to its idle state
 * with both records empty. Hit points and actions change while a message is being handled, but a
 * change of state shows after the next frame.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectHittable.h"

#include <deque>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Base/ActionContext.h"

namespace CompositeObjectHittableTest_cpp {

namespace {

using Hittable = CompositeObjectHittable;
constexpr uint32_t kHitCode = 0x01;
constexpr uint32_t kThresholdCode = 0x10;
constexpr uint32_t kThresholdType = 0x7E57;
constexpr uint32_t kHurtAnim = 0xA001;
constexpr uint32_t kHitAnim = 0xA002;
constexpr uint32_t kIdleAnim = 0xA003;
constexpr ResourceHandle kTreeAnimHandle = 0x7EE;
constexpr uint32_t kTree = 0x33;
constexpr float kStep = 1.0f / 30.0f;

// One recorded play request. The cue field takes the name from the lookup parameters, while anim
// takes the resource from the play parameters, so muiCue there ends up in anim.
struct Played {
    uint32_t cue;
    ResourceHandle anim;
    uint32_t flags;
    uint8_t transition;
    float blend;
};

class CompositeObjectHittableTest : public CompositeObjectFixture {
protected:
    static CompositeObjectHittableTest*& Current()
    {
        static CompositeObjectHittableTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        Current() = this;
        // The earlier lookup has to be saved before the entry is replaced, because the new lambda
        // forwards every other resource type to it.
        smBaseFind = mResource.FindResourceFromCRC;
        // Animations are found under their own names; the tree under a handle of its own.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type != CM_RESOURCE_ANIMATION_CUE)
                return smBaseFind(type, crc);
            // The tree's handle differs from its name, so a test can tell which of the two was
            // played. The other animations answer with their own CRC, and an unknown name finds
            // nothing.
            if (crc == Hittable::kTreeAnim)
                return kTreeAnimHandle;
            return crc == kHurtAnim || crc == kHitAnim || crc == kIdleAnim ? crc : kNoResourceHandle;
        };
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* play) -> unsigned int {
            Current()->mPlayed.push_back(
                {cue.muiNameCRC, play->muiCue, play->muiFlags, play->mucTransition, play->mfTransitionTime});
            return kTree;
        };
    }

    void TearDown() override
    {
        Current() = nullptr;
        CompositeObjectFixture::TearDown();
    }

    // The block: hit points, one hit action, the thresholds (in table
    // order, each with one action whose code is kThresholdCode + its
    // index) and the animations.
    std::vector<uint8_t> Block(uint32_t hitPoints, const std::vector<uint32_t>& thresholds, uint32_t hurt = 0,
                               uint32_t hit = 0, uint32_t idle = 0, uint32_t setUp = 0)
    {
        constexpr uint32_t kHitList = 16;
        constexpr uint32_t kThresholdList = 20;
        constexpr uint32_t kEntrySize = 20;
        romwriter::ArgsRecordWriter w(Gameplay::kHittableBlock);
        w.U32(hitPoints);
        w.U16(0).U16(1);
        w.U16(0).U16(static_cast<uint16_t>(thresholds.size()));
        w.U32(hurt).U32(hit).U32(idle).U32(setUp);
        // Pairs the position of an unfilled list offset with the action code its list must end in.
        // The threshold entries have to lie side by side as one table, so their lists follow in a
        // second pass and the actions in a third; each pass patches the offsets the one before
        // left at zero.
        std::vector<std::pair<uint32_t, uint32_t>> lists = {{kHitList, kHitCode}};
        w.PatchU16(kThresholdList, static_cast<uint16_t>(w.Pos() - kThresholdList));
        for (size_t i = 0; i < thresholds.size(); ++i) {
            w.U32(kEntrySize).U32(kThresholdType).U32(1).U32(thresholds[i]);
            // The position is taken before the two 16-bit values are written, so it names this
            // entry's offset field, 16 bytes into the 20 byte entry.
            lists.push_back({w.Pos(), kThresholdCode + static_cast<uint32_t>(i)});
            w.U16(0).U16(1);
        }
        std::vector<std::pair<uint32_t, uint32_t>> links;
        for (const auto& [at, code] : lists) {
            w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
            w.U32(sizeof(GLActionArgs)).U32(kArgsType).U32(1).U32(kListenerHash);
            links.push_back({w.Pos(), code});
            w.U16(0).U16(0);
        }
        for (const auto& [at, code] : links) {
            w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
            w.U32(BaseArgs::kHeaderSize).U32(kActionTag | code).U32(1);
        }
        mBlockBytes.push_back(std::make_unique<std::vector<uint8_t>>(w.Build()));
        return *mBlockBytes.back();
    }

    // A switched-on hittable object.
    GOGameObj* MakeHittable(const std::vector<uint8_t>& block)
    {
        mBlockBytes.push_back(std::make_unique<std::vector<uint8_t>>(block));
        mBlockLists.push_back({*mBlockBytes.back()});
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        // This frame takes the module into its idle state. The records are cleared after it, so a
        // test sees just what its own messages cause.
        Frame(object, kStep);
        mFired.clear();
        mPlayed.clear();
        return object;
    }

    static Hittable* Module(GOGameObj* object) { return static_cast<Hittable*>(Modules(object).mapModules[0]); }
    static uint32_t State(GOGameObj* object) { return Module(object)->GetCurrentState(0); }

    // The message is handled before Send returns: callers read the new hit points straight away,
    // without running a frame.
    static void Hit(GOGameObj* object, int32_t damage)
    {
        HitData hit;
        hit.damage = damage;
        Send(object, HitData::kMsgHit, &hit);
    }

    static inline decltype(APIResource::FindResourceFromCRC) smBaseFind = nullptr;
    std::vector<Played> mPlayed;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> mBlockBytes;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectHittableTest, CrossedThresholdsFireFromTheLowestUp)
{
    // Table order 50, 75, 0: one hit of 60 from 100 crosses 75 and 50.
    GOGameObj* object = MakeHittable(Block(100, {50, 75, 0}));
    EXPECT_EQ(State(object), Hittable::STATE_IDLE);
    Hit(object, 60);
    EXPECT_EQ(Module(object)->GetHitPoints(), 40u);
    // 100 - 60 = 40 lies below 50 and 75 but above 0. The hit action comes first, then 50 (index
    // 0) before 75 (index 1), although the falling hit points pass 75 first.
    EXPECT_EQ(mFired, (std::vector<uint32_t>{kHitCode, kThresholdCode, kThresholdCode + 1}));

    // The rest costs only what is left and crosses 0; then hits cost nothing.
    mFired.clear();
    Hit(object, 1000);
    EXPECT_EQ(Module(object)->GetHitPoints(), 0u);
    // The damage of 1000 is cut to the 40 points left. 50 and 75 were crossed earlier and stay
    // silent; threshold 0 has index 2. Once the hit points are 0, even the hit action no longer
    // fires.
    EXPECT_EQ(mFired, (std::vector<uint32_t>{kHitCode, kThresholdCode + 2}));
    mFired.clear();
    Hit(object, 5);
    EXPECT_TRUE(mFired.empty());
}

TEST_F(CompositeObjectHittableTest, HitsWithoutDamageFireNothing)
{
    struct Case {
        const char* what;
        int32_t damage;
    };
    const Case cases[] = {{"no damage", 0}, {"negative damage", -20}};
    for (const Case& c : cases) {
        // One threshold equals the starting hit points, so it would give itself away if a hit that
        // changes nothing still fired it.
        GOGameObj* object = MakeHittable(Block(100, {100, 50}, kHurtAnim));
        Hit(object, c.damage);
        EXPECT_EQ(Module(object)->GetHitPoints(), 100u) << c.what;
        EXPECT_TRUE(mFired.empty()) << c.what;
        Frame(object, kStep);
        // The hurt reaction does not depend on damage: a hit of 0 or less still leads to it on the
        // next frame.
        EXPECT_EQ(State(object), Hittable::STATE_HURT) << c.what;
    }
}

TEST_F(CompositeObjectHittableTest, HurtPlaysItsAnimationAndASecondHitPlaysTheHitAnimation)
{
    GOGameObj* object = MakeHittable(Block(100, {}, kHurtAnim, kHitAnim, kIdleAnim));
    Hit(object, 10);
    EXPECT_TRUE(mPlayed.empty()) << "the first hit only starts Hurt";
    Frame(object, kStep);
    EXPECT_EQ(State(object), Hittable::STATE_HURT);
    EXPECT_TRUE(Module(object)->IsHurt());
    ASSERT_EQ(mPlayed.size(), 1u);
    EXPECT_EQ(mPlayed[0].cue, Hittable::kCueHurt);
    EXPECT_EQ(mPlayed[0].anim, kHurtAnim);
    EXPECT_EQ(mPlayed[0].flags, 0x10u);
    EXPECT_EQ(mPlayed[0].transition, 2);
    EXPECT_FLOAT_EQ(mPlayed[0].blend, 0.2f);

    // The object is already hurt, so this hit plays its animation while the message is handled,
    // with no frame in between.
    Hit(object, 10);
    ASSERT_EQ(mPlayed.size(), 2u);
    EXPECT_EQ(mPlayed[1].cue, Hittable::kCueHit);
    EXPECT_EQ(mPlayed[1].anim, kHitAnim);
    EXPECT_EQ(mPlayed[1].flags, 0u);
    EXPECT_EQ(mPlayed[1].transition, 1);
    EXPECT_EQ(mPlayed[1].blend, 0.0f);

    // Another animation ending changes nothing; the hurt one gives Idle.
    AnimCueEnd_MsgData end;
    // The end message is matched by animation, so the end of the hit animation must not cut the
    // hurt state short.
    end.muiCue = kHitAnim;
    Send(object, 0, &end);
    Frame(object, kStep);
    EXPECT_EQ(State(object), Hittable::STATE_HURT);
    end.muiCue = kHurtAnim;
    Send(object, 0, &end);
    Frame(object, kStep);
    EXPECT_EQ(State(object), Hittable::STATE_IDLE);
    ASSERT_EQ(mPlayed.size(), 3u);
    EXPECT_EQ(mPlayed[2].anim, kIdleAnim);
    EXPECT_EQ(mPlayed[2].flags, 1u);
}

TEST_F(CompositeObjectHittableTest, TheModulesTimerEndsTheHurtFlag)
{
    GOGameObj* object = MakeHittable(Block(100, {}, kHurtAnim, kHitAnim));
    Hit(object, 10);
    Frame(object, kStep);
    ASSERT_TRUE(Module(object)->IsHurt());
    // A timer id one above the module's own stands for a foreign timer. It still gets the reply 1,
    // but the hurt flag stays set.
    GOTimer::Message other{Module(object)->GetTimer() + 1, 0, 1.0f, 0, 0};
    Send(object, GOTimer::kMsgTimerFired, &other);
    EXPECT_EQ(other.reply, 1);
    EXPECT_TRUE(Module(object)->IsHurt());
    GOTimer::Message own{Module(object)->GetTimer(), 0, 1.0f, 0, 0};
    Send(object, GOTimer::kMsgTimerFired, &own);
    EXPECT_EQ(own.reply, 1);
    EXPECT_FALSE(Module(object)->IsHurt());
}

TEST_F(CompositeObjectHittableTest, ActionsTurnHitsOnAndOffAndSetUpTheTree)
{
    GOGameObj* object = MakeHittable(Block(100, {}, kHurtAnim));
    const GameObjHandle handle = object->GetHandle();
    // The context holds a pointer to the action, so both live in one local object that outlasts
    // the two sends.
    struct {
        ActionContext context{kNoGameObjHandle, 0};
        BaseArgs action{BaseArgs::kHeaderSize, Hittable::kActionEnable, 1};
    } fired;
    fired.context.mpAction = &fired.action;
    Send(object, BaseLogic::kMsgDoAction, &fired.context);
    EXPECT_NE(GLAPIGameObj::GetGroupMask(handle, nullptr) & Hittable::kGroupCanBeHit, 0u);
    // The block did not ask for the tree and earlier plays were cleared, so this one entry comes
    // from the enable action.
    ASSERT_EQ(mPlayed.size(), 1u);
    EXPECT_EQ(mPlayed[0].cue, Hittable::kCueTree);
    EXPECT_EQ(mPlayed[0].anim, kTreeAnimHandle);
    EXPECT_EQ(mPlayed[0].flags, 1u);
    EXPECT_EQ(mPlayed[0].transition, 1);

    fired.action.muiTypeId = Hittable::kActionDisable;
    Send(object, BaseLogic::kMsgDoAction, &fired.context);
    EXPECT_EQ(GLAPIGameObj::GetGroupMask(handle, nullptr) & Hittable::kGroupCanBeHit, 0u);
}

TEST_F(CompositeObjectHittableTest, SwitchingOnSetsUpTheTreeWhenAsked)
{
    struct Case {
        const char* what;
        uint32_t hurt;
        uint32_t setUp;
        bool tree;
    };
    const Case cases[] = {
        {"asked, with an animation", kHurtAnim, 1, true},
        {"not asked", kHurtAnim, 0, false},
        {"asked, without animations", 0, 1, false},
    };
    for (const Case& c : cases) {
        mPlayed.clear();
        // The object is made by hand because MakeHittable clears mPlayed after the first frame,
        // and the tree played while switching on is what this test looks for.
        mBlockBytes.push_back(std::make_unique<std::vector<uint8_t>>(Block(10, {}, c.hurt, 0, 0, c.setUp)));
        mBlockLists.push_back({*mBlockBytes.back()});
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        Frame(object, kStep);
        const bool hittable =
            (GLAPIGameObj::GetGroupMask(object->GetHandle(), nullptr) & Hittable::kGroupCanBeHit) != 0;
        // The group bit and the tree go together: both need the setting and an animation, so the
        // last case gets neither.
        EXPECT_EQ(hittable, c.tree) << c.what;
        EXPECT_EQ(!mPlayed.empty() && mPlayed[0].cue == Hittable::kCueTree, c.tree) << c.what;
    }
}

} // namespace

} // namespace CompositeObjectHittableTest_cpp
