/*
 * Checks when a composite object counts as a web-shot target, depending on its enable state, the
 * side the hero stands on and its priority. The fixture places the object at the origin facing +z
 * and moves the hero through the global player data. A step runs one frame of 0.25 s and flushes
 * messages before reading the targeting state. With sides given, the module tests the hero's
 * position only on some frames, so tests step several times before they rely on a new position.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectWShotTarget.h"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace CompositeObjectWShotTargetTest_cpp {

namespace {

// Whether the web-shot target list holds the handle.
bool Listed(GameObjHandle handle)
{
    const auto& list = WebshotTargetModule::smTargetList;
    return std::find(list.begin(), list.end(), handle) != list.end();
}

using WShot = CompositeObjectWShotTarget;
constexpr float kStep = 0.25f;
constexpr uint32_t kAimName = 0xA13;
constexpr uint32_t kAimBone = 4;
constexpr uint32_t kNoName = 0xFFFFFFFF;

enum Code : uint32_t { HIT = 0xE1, ON = 0xE2, OFF = 0xE3 };

// One permitted side: the hero must be within halfAngle degrees of the axis, so 90 covers the half
// space in front of or behind the object.
struct SideEntry {
    uint32_t axis;
    float halfAngle;
};

struct Fields {
    uint32_t atActivation = 1;
    // Left empty, the block holds no side array and the module has no restriction on where the
    // hero stands.
    std::vector<SideEntry> sides;
    uint32_t aimBone = kNoName;
    uint32_t stayOutside = 0;
    uint32_t priority = 7;
};

class CompositeObjectWShotTargetTest : public CompositeObjectFixture {
protected:
    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        mSavedHeroPos = PlayerData::smHeroPos;
        // Resolves just the one name used by the aim-point check; other names find no bone.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return crc == kAimName ? kAimBone : GLAPI3dObj::kNoBone;
        };
    }

    void TearDown() override
    {
        PlayerData::smHeroPos = mSavedHeroPos;
        CompositeObjectFixture::TearDown();
    }

    static std::vector<uint8_t> Block(const Fields& f)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kWShotTargetBlock);
        w.U32(f.atActivation).U16(0).U16(0).U32(f.aimBone).U32(0).U32(0).U32(0).U32(f.stayOutside).U32(f.priority);
        // Without sides the header keeps its zero offset and count. Otherwise the offset counts
        // from the header to the 20-byte records, which hold five words each with the axis and
        // angle last.
        if (!f.sides.empty()) {
            w.PatchU16(WShot::kArgSides, static_cast<uint16_t>(w.Pos() - WShot::kArgSides));
            w.PatchU16(WShot::kArgSides + 2, static_cast<uint16_t>(f.sides.size()));
            for (const SideEntry& side : f.sides)
                w.U32(20).U32(0x51DE).U32(1).U32(side.axis).U32(Bits(side.halfAngle));
        }
        // Three lists are laid out in two passes: the listener records first, then the action
        // records they lead to, whose distance is unknown until they are written.
        std::vector<std::pair<uint32_t, uint32_t>> links;
        for (const auto& [at, code] : {std::pair<uint32_t, uint32_t>{WShot::kArgHitList, HIT},
                                       std::pair<uint32_t, uint32_t>{WShot::kArgOnList, ON},
                                       std::pair<uint32_t, uint32_t>{WShot::kArgOffList, OFF}}) {
            w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
            w.PatchU16(at + 2, 1);
            w.U32(sizeof(GLActionArgs)).U32(kArgsType).U32(1).U32(kListenerHash);
            links.push_back({w.Pos(), code});
            w.U16(0).U16(0);
        }
        for (const auto& [at, code] : links) {
            w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
            w.U32(BaseArgs::kHeaderSize).U32(kActionTag | code).U32(1);
        }
        return w.Build();
    }

    GOGameObj* MakeTarget(const Fields& fields)
    {
        mBlockLists.push_back({Block(fields)});
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 front(0.0f, 0.0f, 1.0f);
        const BUVector3 position(0.0f, 0.0f, 0.0f);
        // Gives the object a known pose, so a hero at positive z is in front of it and one at
        // negative z is behind. mFired is cleared afterwards, so codes fired while building do not
        // count.
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &front, &position);
        mFired.clear();
        return object;
    }

    static WShot* Module(GOGameObj* object) { return static_cast<WShot*>(Modules(object).mapModules[0]); }

    static void HeroAt(float x, float z) { PlayerData::smHeroPos.SetTranslation(BXVector3(x, 0.0f, z)); }

    // One frame with the hero at (x, z): 'T' targeting, '.' not.
    char Step(GOGameObj* object, float x, float z)
    {
        HeroAt(x, z);
        Frame(object, kStep);
        // Targeting is read only after pending messages are delivered, so changes they cause show
        // in this frame's letter.
        FlushAll();
        return Module(object)->IsTargeting() ? 'T' : '.';
    }

    void Action(GOGameObj* object, uint32_t id)
    {
        ActionContext context{kNoGameObjHandle, 0};
        const BaseArgs action{BaseArgs::kHeaderSize, id, 1};
        context.mpAction = &action;
        Send(object, BaseLogic::kMsgDoAction, &context);
    }

    static uint32_t Priority(GOGameObj* object)
    {
        // Starts from a value no test expects, so a handler that answers without writing cannot
        // pass for priority 0.
        uint32_t priority = 0xBAD;
        EXPECT_EQ(Send(object, WShot::kMsgGetPriority, &priority), 1u);
        return priority;
    }

    static void WebHit(GOGameObj* object)
    {
        HitData hit;
        hit.code = WShot::kWebShotHitCode;
        Send(object, HitData::kMsgHit, &hit);
        // The second hit has a neighbouring code and must be ignored, so a targeted object yields
        // one HIT from the pair, not two.
        hit.code = WShot::kWebShotHitCode + 1;
        Send(object, HitData::kMsgHit, &hit);
    }

    BXMatrix4 mSavedHeroPos;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectWShotTargetTest, WithoutSidesItIsTargetableWheneverEnabled)
{
    GOGameObj* object = MakeTarget(Fields{});
    // The hero stands behind the object, which makes no difference because no sides are given.
    EXPECT_EQ(Step(object, 0.0f, -5.0f), 'T');
    EXPECT_EQ(Step(object, 0.0f, -5.0f), 'T');
    WShot* module = Module(object);
    EXPECT_TRUE(module->IsRunning());
    // With no sides to test, the state layer stays empty while the module still counts as running.
    EXPECT_EQ(module->GetCurrentState(WShot::kStateLayer), BaseObject::kNoState);
    EXPECT_TRUE(Listed(object->GetHandle()));
    EXPECT_EQ(module->GetTargetModule().GetOwner(), module);
    EXPECT_EQ(mFired, (std::vector<uint32_t>{ON}));
    EXPECT_EQ(Priority(object), 7u);
    uint8_t valid = 0;
    EXPECT_EQ(Send(object, WShot::kMsgIsValidSide, &valid), 1u);
    EXPECT_EQ(valid, 1u);

    mFired.clear();
    Action(object, WShot::kActionDisable);
    EXPECT_EQ(Step(object, 0.0f, 5.0f), '.');
    // A repeated disable must not fire OFF again, so the list below holds it once.
    Action(object, WShot::kActionDisable);
    EXPECT_EQ(mFired, (std::vector<uint32_t>{OFF}));
    EXPECT_FALSE(Listed(object->GetHandle()));
}

TEST_F(CompositeObjectWShotTargetTest, ScriptedHeroPathAgainstAFrontSideTestedTwiceASecond)
{
    Fields fields;
    fields.sides = {{WShot::AXIS_FRONT, 90.0f}};
    GOGameObj* object = MakeTarget(fields);
    // Frames of 0.25 s: the side is tested on frames 3, 5, 7, 9 and 11, so
    // the hero's moves in between show only at the next test.
    struct Walk {
        float x, z;
    };
    const Walk walk[] = {{0.0f, -5.0f}, {0.0f, -5.0f}, {0.0f, -5.0f}, {0.0f, -5.0f}, {3.0f, 0.5f}, {3.0f, 0.5f},
                         {3.0f, -0.5f}, {3.0f, -0.5f}, {3.0f, -0.5f}, {0.0f, 9.0f},  {0.0f, 9.0f}};
    std::string trace;
    for (const Walk& w : walk)
        trace += Step(object, w.x, w.z);
    // Frames 1 and 2 target although the hero is behind, since no test has run yet; frame 3 finds
    // him there. On frame 5, (3, 0.5) is about 80.5 degrees off the front and passes. On frame 7,
    // (3, -0.5) is about 99.5 degrees and fails. Frame 10 moves him to the front, but only the
    // test on frame 11 notices.
    EXPECT_EQ(trace, "TT..TT....T");
}

TEST_F(CompositeObjectWShotTargetTest, PriorityMessagesAndWebShotHitsFollowTheSide)
{
    Fields fields;
    // The middle entry has an invalid axis. The front entry after it would accept every position,
    // so an invalid result in front shows that the search stopped before reaching it.
    fields.sides = {{WShot::AXIS_BACK, 60.0f}, {WShot::AXIS_COUNT, 180.0f}, {WShot::AXIS_FRONT, 180.0f}};
    fields.aimBone = kAimName;
    GOGameObj* object = MakeTarget(fields);
    WShot* module = Module(object);
    // Behind the object: the back side holds.
    for (int i = 0; i < 3; ++i)
        Step(object, 0.0f, -4.0f);
    EXPECT_TRUE(module->IsSideValid());
    EXPECT_EQ(Priority(object), 7u);
    mFired.clear();
    WebHit(object);
    EXPECT_EQ(mFired, (std::vector<uint32_t>{HIT}));

    // In front: an axis number past the last ends the search before the
    // front entry, so the side is invalid; hits fire nothing.
    Step(object, 0.0f, 4.0f);
    // The test falls on this second step, the fifth frame overall; the step before it still uses
    // the old result.
    Step(object, 0.0f, 4.0f);
    EXPECT_FALSE(module->IsSideValid());
    EXPECT_FALSE(module->IsTargeting());
    // An invalid side answers 0 although the block's priority is still 7.
    EXPECT_EQ(Priority(object), 0u);
    mFired.clear();
    WebHit(object);
    EXPECT_TRUE(mFired.empty());

    // Priority -1 stops the restrictions; the side keeps its last test
    // (invalid), so the query answers 0 until a new priority restarts them.
    uint32_t priority = WShot::kNotTargetable;
    EXPECT_EQ(Send(object, WShot::kMsgSetPriority, &priority), 1u);
    EXPECT_FALSE(module->IsRunning());
    // The hero is back on the permitted side, but with the restrictions stopped no test runs to
    // notice it.
    Step(object, 0.0f, -4.0f);
    EXPECT_EQ(Priority(object), 0u);
    priority = 3;
    Send(object, WShot::kMsgSetPriority, &priority);
    EXPECT_TRUE(module->IsRunning());
    // Restarting begins the test timing afresh, so again three steps are needed before the side
    // counts as valid.
    for (int i = 0; i < 3; ++i)
        Step(object, 0.0f, -4.0f);
    EXPECT_EQ(Priority(object), 3u);

    // The aim point is the aim bone of the object, offset in bone axes.
    PositionHelper aim;
    EXPECT_EQ(Send(object, WShot::kMsgAimPoint, &aim), 1u);
    EXPECT_EQ(aim.GetObjHandle(), object->GetHandle());
    EXPECT_EQ(aim.GetBone(), kAimBone);
    EXPECT_EQ(aim.GetOffsetType(), Enums::POSITIONOFFSET_BONE);
    // Without a helper to fill in, the message is reported as not handled.
    EXPECT_EQ(Send(object, WShot::kMsgAimPoint, nullptr), 0u);
}

} // namespace

} // namespace CompositeObjectWShotTargetTest_cpp
