// The web grab: the section chain of throw and swirl moves, the enemy's
// slide along the web to the hand, the throw's target and direction (the
// pad, another enemy, an object aimed above its origin), the swirl's
// release as soon as the hand faces the throw, and the grab's camera.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "VantorCombatAnimFixture.h"

namespace VantorCombatWebGrabTest_cpp {

namespace {

constexpr uint32_t kAttackTypeWeb = 27;
constexpr uint32_t kThrowNode = 434;
constexpr uint32_t kSelfPullNode = 433;
constexpr uint32_t kSwirlNode = 437;
constexpr uint32_t kGroupProp = 3;
constexpr float kfSectionLength = 1.0f;
constexpr float kfEps = 1e-4f;

class VantorCombatWebGrabTest : public VantorCombatAnimFixture {
protected:
    static VantorCombatWebGrabTest* Grab() { return static_cast<VantorCombatWebGrabTest*>(Current()); }

    void SetUp() override
    {
        VantorCombatAnimFixture::SetUp();
        mThrown.clear();
        mAims.clear();
        mHandAt = BXVector3(0.0f, 0.0f, 1.0f);
        // Every section lasts a second and the hand is where the test says.
        mAnimation.AnimCueGetPlayingAnim = [](GameObjHandle, GetObjParams*,
                                              const AnimCueGetParams& cue) -> ResourceHandle {
            auto found = Grab()->mPlaying.find(cue.muiNameCRC);
            return found == Grab()->mPlaying.end() ? kNoResourceHandle : found->second;
        };
        mAnimation.AnimationGetDuration = [](ResourceHandle) -> float { return kfSectionLength; };
        smResourceType = mResource.GetResourceType;
        mResource.GetResourceType = [](ResourceHandle handle) -> uint32_t {
            return handle >= kAnimBase && handle < kAnimBase + kAnimEntries ? CM_RESOURCE_HANIM
                                                                           : smResourceType(handle);
        };
        mpSaved3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        m3dObj.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* pos) {
            const BXVector3 handAt = Grab()->mHandAt;
            const BXVector3 handRight = BXVector3(0.0f, 1.0f, 0.0f) ^ handAt;
            if (right != nullptr)
                *right = handRight;
            if (up != nullptr)
                *up = BUVector3(0.0f, 1.0f, 0.0f);
            if (at != nullptr)
                *at = handAt;
            if (pos != nullptr)
                *pos = Grab()->mHand;
        };
        gpAPI3dObj = &m3dObj;
        // The grabbed enemy keeps what it is sent.
        TestLogic::MessageFn enemy = Logic(Target().mpObject)->mOnMessage;
        Logic(Target().mpObject)->mOnMessage = [enemy](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == VC::kMsgWebGrabThrown)
                Grab()->mThrown.push_back(*static_cast<const VC::WebGrabThrown_MsgData*>(data));
            if (id == VC::kMsgWebGrabThrowAim)
                Grab()->mAims.push_back(static_cast<const PositionHelper*>(data)->GetPos());
            return enemy(logic, id, data);
        };
    }
    void TearDown() override
    {
        gpAPI3dObj = mpSaved3dObj;
        VantorCombatAnimFixture::TearDown();
    }

    void StartGrab(uint32_t node)
    {
        StartMove(kAttackTypeWeb, node, 0);
        ASSERT_EQ(Combat().GetCurrentState(0), VC::VNCOMBAT_WEBGRAB);
    }
    void Update(float dt)
    {
        // Through the state table, as the runtime steps the state.
        const BaseObjectStateEntry* entry = Combat().GetStateEntry(VC::VNCOMBAT_WEBGRAB);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->mUpdate, nullptr);
        BaseObject& module = Combat();
        AsHero([&](Vantor&) { (module.*(entry->mUpdate))(dt); });
    }
    std::vector<VC::WebGrabPlace_MsgData> Places() const
    {
        std::vector<VC::WebGrabPlace_MsgData> places;
        for (const Posted& posted : mPosted) {
            if (posted.muiId != VC::kMsgWebGrabPlace)
                continue;
            VC::WebGrabPlace_MsgData place;
            EXPECT_EQ(posted.mBytes.size(), sizeof(place));
            std::memcpy(&place, posted.mBytes.data(), sizeof(place));
            places.push_back(place);
        }
        return places;
    }
    std::vector<uint32_t> GrabSections() const
    {
        std::vector<uint32_t> sections;
        for (const Posted& posted : mPosted) {
            if (posted.muiId != VC::kMsgPlayWebGrabAnimation || posted.mhTarget != mEnemies[0]->Handle())
                continue;
            uint32_t section = 0;
            std::memcpy(&section, posted.mBytes.data(), sizeof(section));
            sections.push_back(section);
        }
        return sections;
    }
    Enemy& Target() { return *mEnemies[0]; }

    static inline uint32_t (*smResourceType)(ResourceHandle) = nullptr;
    API3dObj m3dObj;
    API3dObj* mpSaved3dObj = nullptr;
    BXVector3 mHand = BXVector3(0.3f, 1.2f, 0.5f);
    BXVector3 mHandAt = BXVector3(0.0f, 0.0f, 1.0f);
    std::vector<VC::WebGrabThrown_MsgData> mThrown;
    std::vector<BXVector3> mAims;
};

// Grab, pull, hold, throw: each end plays the next section on both sides,
// and the throw is sent once with the throw move's values.
TEST_F(VantorCombatWebGrabTest, ThrowMoveChainsItsSections)
{
    StartGrab(kThrowNode);
    EXPECT_EQ(End(SectionAnim(1)), 1u);
    EXPECT_EQ(End(SectionAnim(2)), 1u);
    EXPECT_EQ(End(SectionAnim(3)), 1u);
    const std::vector<ResourceHandle> expected{SectionAnim(1), SectionAnim(2), SectionAnim(3), SectionAnim(4)};
    EXPECT_EQ(CombatPlays(), expected);
    EXPECT_EQ(GrabSections(), (std::vector<uint32_t>{1, 2, 3, 4}));
    ASSERT_EQ(mThrown.size(), 1u);
    EXPECT_FLOAT_EQ(mThrown[0].mfSpeed, 30.0f);
    EXPECT_FLOAT_EQ(mThrown[0].mfLift, 2.0f);
    // An animation that is not one of the move's is left alone.
    EXPECT_EQ(End(kAnimBase + kAnimEntries + 1), 0u);
}

// The enemy slides from where it stood to the hand over the pull
// section's length; the self-pulling nodes never move it.
TEST_F(VantorCombatWebGrabTest, PullSlidesTheEnemyToTheHand)
{
    struct Case {
        const char* name;
        uint32_t node;
        bool moves;
    };
    const Case cases[] = {{"throw", kThrowNode, true}, {"self pull", kSelfPullNode, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartGrab(c.node);
        End(SectionAnim(1));
        mPosted.clear();
        for (int i = 0; i < 5; ++i)
            Update(0.25f);
        const std::vector<VC::WebGrabPlace_MsgData> places = Places();
        if (!c.moves) {
            EXPECT_TRUE(places.empty());
            continue;
        }
        ASSERT_EQ(places.size(), 5u);
        const BXVector3 start(0.0f, 0.0f, 3.0f);
        const float ts[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
        for (size_t i = 0; i < places.size(); ++i) {
            const BXVector3 want = start + (mHand - start) * ts[i];
            EXPECT_NEAR(places[i].mPosition.x, want.x, kfEps) << i;
            EXPECT_NEAR(places[i].mPosition.y, want.y, kfEps) << i;
            EXPECT_NEAR(places[i].mPosition.z, want.z, kfEps) << i;
            EXPECT_NEAR(places[i].mOrientation.GetRow(BXMatrix3::kAtRow).z, 1.0f, kfEps);
        }
    }
}

// The hold keeps the enemy in the hand until the grab-over event.
TEST_F(VantorCombatWebGrabTest, HoldKeepsTheEnemyInTheHand)
{
    StartGrab(kThrowNode);
    End(SectionAnim(1));
    End(SectionAnim(2));
    mPosted.clear();
    Update(0.1f);
    std::vector<VC::WebGrabPlace_MsgData> places = Places();
    ASSERT_EQ(places.size(), 1u);
    EXPECT_NEAR(places[0].mPosition.x, mHand.x, kfEps);
    EXPECT_NEAR(places[0].mPosition.z, mHand.z, kfEps);
}

// Where the throw goes: along the hero's facing with the pad released
// and nobody to throw at; at another enemy's origin; 1.5 above the origin
// of a target that is not an enemy.
TEST_F(VantorCombatWebGrabTest, ThrowTargetAndDirection)
{
    struct Case {
        const char* name;
        bool others;
        bool prop;
        BXVector3 direction;
        bool aimed;
    };
    const BXVector3 propAim = BXVector3(3.0f, 1.5f, 0.0f) * (1.0f / std::sqrt(3.0f * 3.0f + 1.5f * 1.5f));
    const Case cases[] = {
        {"nobody else", false, false, BXVector3(0.0f, 0.0f, 1.0f), false},
        {"another enemy", true, false, BXVector3(1.0f, 0.0f, 0.0f), true},
        {"an object", true, true, propAim, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (!c.others) {
            CombatTableManager::smEnemiesArray.Clear();
            CombatTableManager::CombatTableInfo info;
            info.mhEnemy = Target().Handle();
            info.muiState = CombatTableManager::kStateTargetable | CombatTableManager::kStateInCombat;
            info.muiMask = CombatTableManager::kFullMask;
            CombatTableManager::smEnemiesArray.PushBack(info);
        }
        if (c.prop)
            GLAPIGameObj::SetGroupId(mEnemies[1]->Handle(), nullptr, kGroupProp);
        StartGrab(kThrowNode);
        End(SectionAnim(1));
        End(SectionAnim(2));
        const BXVector3 direction = Combat().GetThrowDirection();
        EXPECT_NEAR(direction.x, c.direction.x, kfEps);
        EXPECT_NEAR(direction.y, c.direction.y, kfEps);
        EXPECT_NEAR(direction.z, c.direction.z, kfEps);
        EXPECT_EQ(mAims.size(), c.aimed ? 1u : 0u);
        EXPECT_EQ(Combat().GetThrowTarget(), c.others ? mEnemies[1]->Handle() : kNoGameObjHandle);
        End(SectionAnim(3));
        ASSERT_EQ(mThrown.size(), 1u);
        EXPECT_EQ(mThrown[0].mhTarget, Combat().GetThrowTarget());
        // The hero turns upright to the throw.
        BXVector3 at;
        GLAPIGameObj::GetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &at, nullptr);
        BXVector3 flat = c.direction;
        flat.y = 0.0f;
        flat.Normalize();
        EXPECT_GT(at * flat, 0.99f);
    }
}

// The swirl loops until the hand faces the throw direction, then lets go
// (with no heavy candidate, along the wanted direction).
TEST_F(VantorCombatWebGrabTest, SwirlLetsGoWhenTheHandFacesTheThrow)
{
    struct Case {
        const char* name;
        BXVector3 handAt;
        bool released;
    };
    const float c95 = 0.95f, s95 = std::sqrt(1.0f - 0.95f * 0.95f);
    const Case cases[] = {
        {"facing", BXVector3(0.0f, 0.0f, 1.0f), true},
        {"just within", BXVector3(s95, 0.0f, c95), true},
        {"sideways", BXVector3(1.0f, 0.0f, 0.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CombatTableManager::smEnemiesArray.Clear();
        StartGrab(kSwirlNode);
        End(SectionAnim(1));
        End(SectionAnim(2));
        End(SectionAnim(3));
        EXPECT_EQ(CombatPlays().back(), SectionAnim(6));
        const Played* loop = LastPlayOf(SectionAnim(6));
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->mucTransition, 0);
        mHandAt = c.handAt;
        mPosted.clear();
        Update(0.1f);
        EXPECT_EQ(FindPosted(VC::kMsgWebGrabSwirlEnd) != nullptr, c.released);
        EXPECT_EQ(mThrown.size(), c.released ? 1u : 0u);
        EXPECT_EQ(Places().size(), c.released ? 0u : 1u);
        if (c.released) {
            EXPECT_EQ(CombatPlays().back(), SectionAnim(4));
            EXPECT_FLOAT_EQ(mThrown[0].mfSpeed, 20.0f);
            EXPECT_FLOAT_EQ(mThrown[0].mfLift, 5.0f);
            VC::WebGrabSwirlEnd_MsgData end;
            std::memcpy(&end, FindPosted(VC::kMsgWebGrabSwirlEnd)->mBytes.data(), sizeof(end));
            EXPECT_EQ(end.mhTarget, kNoGameObjHandle);
        }
    }
}

// The grab's camera is registered as the override camera on entry and
// released on exit.
TEST_F(VantorCombatWebGrabTest, CameraRegisteredForTheGrab)
{
    StartGrab(kThrowNode);
    const std::vector<RegisterCamData> registered = Camera(CameraMsg::kRegister);
    ASSERT_FALSE(registered.empty());
    EXPECT_EQ(registered.back().muiPriority, 4u);
    EXPECT_EQ(registered.back().muiLayer, 0u);
    mPosted.clear();
    SwitchTo(&mpHero->GetGroundMove());
    const std::vector<RegisterCamData> released = Camera(CameraMsg::kUnregister);
    ASSERT_FALSE(released.empty());
    EXPECT_EQ(released.back().muiPriority, uint32_t(Enums::CAMERA_PRIORITY_ANY));
    EXPECT_EQ(Combat().GetOverrideCameraHandle(), kNoGameObjHandle);
}

} // namespace

} // namespace VantorCombatWebGrabTest_cpp
