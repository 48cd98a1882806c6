/*
 * Checks the states of a composite object's vision module as the hero moves through its view. The
 * fixture fixes the eye at 1.5 above the origin looking along +z, replaces the ray cast with a
 * single wall, and keeps the hero in the global player data. Each step places the hero, runs one
 * frame of 0.1 s and turns the module's state into a letter, so a walk becomes a string. A
 * sighting changes the state on the frame after it, which is why the tests step twice before they
 * expect a reaction.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectVision.h"

#include <cmath>
#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace CompositeObjectVisionTest_cpp {

namespace {

using Vision = CompositeObjectVision;
constexpr uint32_t kEyeName = 0xE7E;
constexpr uint32_t kEyeBone = 3;
constexpr uint8_t kHeroEyeBone = 7;
constexpr GameObjHandle kHero = 0x4E40;
constexpr GameObjHandle kWall = 0x3A11;
constexpr float kHeroEyeHeight = 1.7f;
constexpr float kStep = 0.1f;
// The wall: the plane z = 5 for x in [-4, -1].
constexpr float kWallZ = 5.0f;
constexpr float kWallLeft = -4.0f;
constexpr float kWallRight = -1.0f;

enum Code : uint32_t { SEEN = 0xB1, ALERT_END = 0xB2 };

// Angles are in degrees and times in seconds. At 0.1 s a frame, a time of 0.25 runs out on the
// third frame.
struct Fields {
    float viewDistance = 20.0f;
    float horizontal = 90.0f;
    float vertical = 60.0f;
    float nearDistance = 2.0f;
    uint32_t respectHiding = 1;
    float reaction = 0.25f;
    float alert = 0.25f;
    uint32_t searchFromStart = 1;
};

class CompositeObjectVisionTest : public CompositeObjectFixture {
protected:
    // The ray cast hook captures nothing and finds the fixture through this pointer, which SetUp
    // sets and TearDown clears.
    static CompositeObjectVisionTest*& Current()
    {
        static CompositeObjectVisionTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        Current() = this;
        // The whole player record is saved, so the sight flags changed by the hiding test are put
        // back along with the hero handle and bone index.
        mSavedInfo = PlayerData::smPlayerInfo;
        mSavedHeroPos = PlayerData::smHeroPos;
        mSavedAnimState = PlayerData::muiAnimState;
        PlayerData::smPlayerInfo.mhHero = kHero;
        PlayerData::smPlayerInfo.mauiBoneIndices[Vision::kHeroEyeBoneEntry] = kHeroEyeBone;
        PlayerData::muiAnimState = PlayerData::kAnimStateWalk;
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return crc == kEyeName ? kEyeBone : GLAPI3dObj::kNoBone;
        };
        // The eye looks along +z from 1.5 above the origin; the hero's eye
        // bone is above his feet.
        m3dObj.BoneGetWorldPos = [](GameObjHandle handle, GetObjParams*, uint32_t bone, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* position) {
            // The height is added to the current hero position, so moving the hero moves his eye
            // as well. Only the position is written for him; the axes are left alone.
            if (handle == kHero && bone == kHeroEyeBone) {
                *position = PlayerData::smHeroPos.GetTranslation() + BXVector3(0.0f, kHeroEyeHeight, 0.0f);
                return;
            }
            // The pose that follows does not depend on the handle, so every object a test builds
            // looks from the same place in the same direction.
            ASSERT_EQ(bone, kEyeBone);
            *right = BUVector3(1.0f, 0.0f, 0.0f);
            *up = BUVector3(0.0f, 1.0f, 0.0f);
            *at = BUVector3(0.0f, 0.0f, 1.0f);
            *position = BUVector3(0.0f, 1.5f, 0.0f);
        };
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Current()->mLastRay = in;
            const BXVector3 start(in.start);
            const BXVector3 end = start + BXVector3(in.rayVector);
            // Finds where the ray crosses the wall plane. From the origin to (-3, 10) f is 0.5 and
            // x is -1.5, inside the wall; to (6, 10) x is 3, beside it. Height is ignored, so the
            // wall cannot be seen over.
            if (start.z < kWallZ && end.z > kWallZ) {
                const float f = (kWallZ - start.z) / (end.z - start.z);
                const float x = start.x + (end.x - start.x) * f;
                if (x >= kWallLeft && x <= kWallRight) {
                    out.object = kWall;
                    return 1;
                }
            }
            // A ray that misses the wall always reports the hero, so range and cone have to be
            // judged by the module, not by this stub.
            out.object = kHero;
            return 1;
        };
    }

    void TearDown() override
    {
        PlayerData::smPlayerInfo = mSavedInfo;
        PlayerData::smHeroPos = mSavedHeroPos;
        PlayerData::muiAnimState = mSavedAnimState;
        Current() = nullptr;
        CompositeObjectFixture::TearDown();
    }

    static std::vector<uint8_t> Block(const Fields& f)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kVisionBlock);
        w.U32(0).U32(Bits(f.viewDistance)).U32(Bits(f.horizontal)).U32(Bits(f.vertical)).U32(Bits(f.nearDistance));
        w.U32(f.respectHiding).U32(kEyeName).U32(Bits(f.reaction)).U32(0).U32(Bits(f.alert)).U32(f.searchFromStart);
        // The nested action headers can only be patched once both listener records are written, so
        // their positions are collected here and filled in by the second loop.
        std::vector<std::pair<uint32_t, uint32_t>> links;
        for (const auto& [at, code] : {std::pair<uint32_t, uint32_t>{Vision::kArgSeenList, SEEN},
                                       std::pair<uint32_t, uint32_t>{Vision::kArgAlertEndList, ALERT_END}}) {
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

    GOGameObj* MakeVision(const Fields& fields)
    {
        mBlockLists.push_back({Block(fields)});
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        // Drops whatever building the object fired, so a test sees only the codes from its own
        // frames and actions.
        mFired.clear();
        return object;
    }

    static Vision* Module(GOGameObj* object) { return static_cast<Vision*>(Modules(object).mapModules[0]); }

    static void HeroAt(float x, float z) { PlayerData::smHeroPos.SetTranslation(BXVector3(x, 0.0f, z)); }

    // One frame with the hero at (x, z); the state letter after it.
    static char Step(GOGameObj* object, float x, float z)
    {
        HeroAt(x, z);
        Frame(object, kStep);
        // Indexed by the state number, so the letters must keep the order of the module's states:
        // off, alert, searching, waiting to react. A value outside them, such as no state, gives
        // '-'.
        static const char kLetters[] = "OASW";
        const uint32_t state = Module(object)->GetCurrentState(0);
        return state < Vision::STATE_COUNT ? kLetters[state] : '-';
    }

    PlayerData::PlayerInfo mSavedInfo;
    BXMatrix4 mSavedHeroPos;
    uint8_t mSavedAnimState = 0;
    PSRayIntersectionIn mLastRay;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectVisionTest, ScriptedWalkThroughConeAndBehindTheWall)
{
    GOGameObj* object = MakeVision(Fields{});
    EXPECT_EQ(Module(object)->GetEyeBone(), kEyeBone);
    struct Walk {
        float x, z;
    };
    // Outside the cone; into it; straight out again while waiting to
    // react; out through the alert; behind the wall; beside it; too far.
    const Walk walk[] = {{10.0f, 5.0f}, {1.0f, 8.0f},   {10.0f, 2.0f},  {10.0f, 2.0f},  {10.0f, 2.0f}, {10.0f, 2.0f},
                         {10.0f, 2.0f}, {-3.0f, 10.0f}, {-3.0f, 10.0f}, {-3.0f, 10.0f}, {6.0f, 10.0f}, {6.0f, 10.0f}};
    std::string trace;
    std::vector<size_t> firedAt;
    for (const Walk& w : walk) {
        const size_t before = mFired.size();
        trace += Step(object, w.x, w.z);
        // Records the step number, counted from 1, at which something fired.
        if (mFired.size() != before)
            firedAt.push_back(trace.size());
    }
    // The first point lies about 63 degrees off the axis, outside the 90-degree cone. The hero is
    // seen on step 2, so W begins on step 3 and lasts although he has left. The wall hides him on
    // steps 9 and 10; step 11 sees him beside it and step 12 waits again.
    EXPECT_EQ(trace, "SSWWWAAASSSW");
    EXPECT_EQ(mFired, (std::vector<uint32_t>{SEEN, ALERT_END}));
    // The wait covers steps 3 to 5 and the alert steps 6 to 8. Each list fires on the third frame,
    // when 0.3 s has passed the 0.25 s limit, and the state letter changes one step later.
    EXPECT_EQ(firedAt, (std::vector<size_t>{5, 8}));
    // The last ray comes from a walk step that saw the hero; it must skip the watching object, or
    // the eye could be blocked by its own body.
    EXPECT_EQ(mLastRay.ignoredObject, object->GetHandle());
    EXPECT_EQ(mLastRay.flags, 0x40u);
    EXPECT_EQ(mLastRay.objectMask, 2u);
    EXPECT_EQ(mLastRay.environmentMask, 1u);

    // Beyond the view distance: not seen.
    GOGameObj* far = MakeVision(Fields{});
    std::string farTrace;
    for (int i = 0; i < 3; ++i)
        farTrace += Step(far, 0.0f, 21.0f);
    EXPECT_EQ(farTrace, "SSS");
}

TEST_F(CompositeObjectVisionTest, ReactionTimeZeroFiresTheFrameAfterTheHeroIsSeen)
{
    Fields fields;
    fields.reaction = 0.0f;
    GOGameObj* object = MakeVision(fields);
    EXPECT_EQ(Step(object, 1.0f, 8.0f), 'S');
    EXPECT_TRUE(mFired.empty());
    // Even with no reaction time the sighting needs one frame to enter the waiting state, and the
    // list fires in that same frame.
    EXPECT_EQ(Step(object, 1.0f, 8.0f), 'W');
    EXPECT_EQ(mFired, (std::vector<uint32_t>{SEEN}));
}

TEST_F(CompositeObjectVisionTest, NearHeroRunningIsSeenOnlyWhileSearching)
{
    Fields fields;
    fields.searchFromStart = 0;
    GOGameObj* object = MakeVision(fields);
    PlayerData::muiAnimState = PlayerData::kAnimStateRun;
    // Behind the eye, within the near distance.
    EXPECT_EQ(Step(object, 0.5f, -1.0f), 'O');
    EXPECT_EQ(Step(object, 0.5f, -1.0f), 'O');

    ActionContext context{kNoGameObjHandle, 0};
    BaseArgs search{BaseArgs::kHeaderSize, Vision::kActionSearch, 1};
    context.mpAction = &search;
    Send(object, BaseLogic::kMsgDoAction, &context);
    // The search action brings the searching state; this frame notices the hero and the next one
    // shows the wait.
    EXPECT_EQ(Step(object, 0.5f, -1.0f), 'S');
    EXPECT_EQ(Step(object, 0.5f, -1.0f), 'W');

    // Walking there is not enough.
    GOGameObj* other = MakeVision(Fields{});
    PlayerData::muiAnimState = PlayerData::kAnimStateWalk;
    EXPECT_EQ(Step(other, 0.5f, -1.0f), 'S');
    EXPECT_EQ(Step(other, 0.5f, -1.0f), 'S');

    // The stop action returns to off from any state.
    BaseArgs stop{BaseArgs::kHeaderSize, Vision::kActionStop, 1};
    // The first object was left waiting to react, so this stops it from a state other than
    // searching.
    context.mpAction = &stop;
    Send(object, BaseLogic::kMsgDoAction, &context);
    EXPECT_EQ(Step(object, 0.5f, -1.0f), 'O');
}

TEST_F(CompositeObjectVisionTest, HidingFlagsHideTheHeroOnlyWhenRespected)
{
    struct Case {
        uint8_t first, second;
        uint32_t respect;
        bool seen;
    };
    // Only the first flag set with the second clear hides the hero, and only while the block asks
    // for hiding to be respected.
    const Case cases[] = {
        {1, 0, 1, false},
        {1, 1, 1, true},
        {1, 0, 0, true},
        {0, 0, 1, true},
    };
    for (const Case& c : cases) {
        Fields fields;
        fields.respectHiding = c.respect;
        GOGameObj* object = MakeVision(fields);
        PlayerData::smPlayerInfo.mabSightFlags[0] = c.first;
        PlayerData::smPlayerInfo.mabSightFlags[1] = c.second;
        // The hero stands in plain view in the cone, so the flags alone decide. The first step
        // makes the sighting and the second shows it.
        Step(object, 1.0f, 8.0f);
        EXPECT_EQ(Step(object, 1.0f, 8.0f), c.seen ? 'W' : 'S') << int(c.first) << int(c.second) << c.respect;
    }
}

} // namespace

} // namespace CompositeObjectVisionTest_cpp
