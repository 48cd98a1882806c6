// Small level objects: the rat's run along its spline (turning at the ends
// or jumping back to the start), the camera rendered into a texture while
// switched on, the massless temporary object's flags and the halo object's
// colour, switches and group.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/Manager/GnawerRatManager.h"
#include "Gamelogic/BaseGameplay/Objects/CameraRenderToTexture.h"
#include "Gamelogic/BaseGameplay/Objects/GnawerRat.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleHaloGameplayObj.h"
#include "Gamelogic/BaseGameplay/Objects/TempObject.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "PlacedObjFixture.h"

namespace SmallLevelObjectsTest_cpp {

namespace {

// Tests that build objects through PlacedObjFixture, drive them with messages, actions and frames,
// and check the state or engine calls that result. The fixture here swaps the global camera and
// graphics tables for stubs and overrides the halo entry of the inherited mObject3d table. Those
// stubs append their arguments to vectors, so a test acts first and then compares the recorded
// calls in order. The rat has no recorder: its tests read the logic object and the orientation
// returned by GLAPIGameObj::GetPos.
constexpr uint32_t kCameraName = 0xCA3, kTextureName = 0x7E7, kScreenName = 0x7E8, kSplineName = 0x5B1;

class SmallLevelObjectsTest : public PlacedObjFixture {
protected:
    // One recorded SetRenderToTextureCamera call. A texture of kNoResourceHandle is how the tests
    // recognise rendering being switched off.
    struct RenderCall {
        GameObjHandle camera;
        ResourceHandle texture;
    };

    // Gives the stubs their way to the running fixture: they are lambdas without captures, so they
    // cannot hold this. The pointer is valid only between SetUp and TearDown, and a stub called
    // outside that span would dereference null.
    static SmallLevelObjectsTest*& Current()
    {
        static SmallLevelObjectsTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        // The base has to be set up first, because its own set-up could otherwise overwrite the
        // stubs installed below.
        PlacedObjFixture::SetUp();
        Current() = this;
        // The old table pointer is kept so that TearDown can put it back; mCamera is a member and
        // dies with the fixture, which would leave the global dangling.
        mpPreviousCamera = gpAPICamera;
        mCamera = StubTable<APICamera>();
        mCamera.SetRenderToTextureCamera = [](GameObjHandle camera, GetObjParams*, ResourceHandle texture,
                                              const BURect*) -> uint32_t {
            Current()->mRenders.push_back({camera, texture});
            return 0;
        };
        gpAPICamera = &mCamera;
        mpPreviousGraphics = gpAPIGraphics;
        mGraphics = StubTable<APIGraphics>();
        mGraphics.TextureReplace = [](ResourceHandle replaced, ResourceHandle replacement) {
            Current()->mReplaced.push_back({replaced, replacement});
        };
        gpAPIGraphics = &mGraphics;
        // No previous value is saved here, unlike the two globals, since mObject3d is reached
        // through the fixture itself.
        mObject3d.HaloParamsSet = [](GameObjHandle, GetObjParams*, const HaloParams& params) {
            Current()->mHalos.push_back(params);
        };
    }

    void TearDown() override
    {
        // The globals go back before the base is torn down, so from here on they no longer point
        // into this fixture.
        gpAPICamera = mpPreviousCamera;
        gpAPIGraphics = mpPreviousGraphics;
        Current() = nullptr;
        PlacedObjFixture::TearDown();
    }

    // Makes a bare object of the given type, without trigger arguments, to act as the spline or
    // camera that another object refers to. The raw pointer is registered with mGameObjMgr and is
    // not deleted here. It is marked fully active and given its name before any test object looks
    // for it.
    GOGameObj* Plain(GameObjectTypes_e type, uint32_t name, const std::string& label)
    {
        auto* object = new GOGameObj(0, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        Name(object, name, label);
        return object;
    }

    // A rat placed on the spline by the manager's message, its first
    // update made.
    GOGameObj* Rat(bool pingPong)
    {
        GOGameObj* spline = Plain(GAMEOBJ_SPLINE, kSplineName, "spline");
        GOGameObj* rat = MakeObject("GnawerRat", TriggerArgs(12), false);
        // The message carries the spline's handle, not its name, so the spline must exist before
        // the rat is placed. Ping-pong travels as a byte, 1 or 0.
        GnawerRatManager::Place_MsgData place{spline->GetHandle(), BXVector3(0.0f, 0.0f, 0.0f),
                                              static_cast<uint8_t>(pingPong ? 1 : 0)};
        EXPECT_EQ(Send(rat, GnawerRatManager::kMsgPlace, &place), 1u);
        // A zero-length frame runs an update without covering any distance, so the tests start
        // their timing from here.
        Frame(rat, 0.0f);
        return rat;
    }

    // Reads the x part of the object's "at" vector, which the tests expect to be 1 or -1 along the
    // spline. Starting from zero means a vector that was never filled in fails both checks.
    static float FacingX(GOGameObj* object)
    {
        BUVector3 at(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, &at, nullptr);
        return at.x;
    }

    // The cast is unchecked, so pass only objects made as "GnawerRat".
    static const GnawerRat* RatOf(GOGameObj* rat) { return static_cast<GnawerRat*>(Instance(rat)->GetLogic()); }

    APICamera mCamera{};
    APICamera* mpPreviousCamera = nullptr;
    APIGraphics mGraphics{};
    APIGraphics* mpPreviousGraphics = nullptr;
    // Calls in the order they were made; the tests compare by index.
    std::vector<RenderCall> mRenders;
    // Pairs of replaced texture first, replacement second.
    std::vector<std::pair<ResourceHandle, ResourceHandle>> mReplaced;
    std::vector<HaloParams> mHalos;
};

// Every frame is long enough to reach an end (the slowest rat covers 12 of
// the spline's 10 units): the ping-pong rat turns at each end.
TEST_F(SmallLevelObjectsTest, APingPongRatTurnsAtEachEnd)
{
    GOGameObj* rat = Rat(true);
    EXPECT_GE(RatOf(rat)->GetSpeed(), GnawerRat::kfMinSpeed);
    EXPECT_LE(RatOf(rat)->GetSpeed(), GnawerRat::kfMinSpeed + GnawerRat::kfSpeedRange);
    std::vector<float> ends;
    std::vector<float> facing;
    for (int i = 0; i < 4; ++i) {
        Frame(rat, 4.0f);
        ends.push_back(RatOf(rat)->GetDistance());
        facing.push_back(FacingX(rat));
    }
    const float first = ends[0];
    // Either end is accepted after the first frame, so the test does not depend on the direction
    // in which the rat sets out. With a first stop at 0 the expected run is 0, length, 0, length.
    ASSERT_TRUE(first == 0.0f || first == mfSplineLength);
    const float other = first == 0.0f ? mfSplineLength : 0.0f;
    EXPECT_EQ(ends, (std::vector<float>{first, other, first, other}));
    // At the far end it faces back towards the start, and the other way round.
    for (size_t i = 0; i < ends.size(); ++i)
        EXPECT_FLOAT_EQ(facing[i], ends[i] == mfSplineLength ? -1.0f : 1.0f);
}

TEST_F(SmallLevelObjectsTest, ARatWithoutPingPongJumpsBackToTheStartFacingBackwardsForOneUpdate)
{
    GOGameObj* rat = Rat(false);
    EXPECT_FALSE(RatOf(rat)->IsReverse());
    Frame(rat, 4.0f);
    // The long frame overruns the end, and the distance is already back at 0 while the reverse
    // flag and the facing still show a turn.
    EXPECT_FLOAT_EQ(RatOf(rat)->GetDistance(), 0.0f);
    EXPECT_TRUE(RatOf(rat)->IsReverse());
    EXPECT_FLOAT_EQ(FacingX(rat), -1.0f);
    Frame(rat, 0.5f);
    // This update is spent on clearing the reverse flag: the distance stays at 0 although half a
    // second passes. Movement resumes with the next frame.
    EXPECT_FLOAT_EQ(RatOf(rat)->GetDistance(), 0.0f);
    EXPECT_FALSE(RatOf(rat)->IsReverse());
    EXPECT_FLOAT_EQ(FacingX(rat), 1.0f);
    Frame(rat, 0.5f);
    EXPECT_GT(RatOf(rat)->GetDistance(), 0.0f);
    EXPECT_FLOAT_EQ(FacingX(rat), 1.0f);
}

TEST_F(SmallLevelObjectsTest, TheCameraRendersIntoItsTextureWhileSwitchedOn)
{
    GOGameObj* camera = Plain(GAMEOBJ_CAMERA, kCameraName, "camera");
    Resource(CM_RESOURCE_TEXTURE, kTextureName);
    TriggerArgs args(24);
    args.U32(CameraRenderToTexture::kCameraNameOffset, kCameraName)
        .U32(CameraRenderToTexture::kRenderTextureNameOffset, kTextureName)
        .U32(CameraRenderToTexture::kReplacedTextureNameOffset, TriggerHelper::kNoName);
    GOGameObj* monitor = MakeObject("CameraRenderToTexture", args, false);
    // Switching is tried by both routes, alternating: message on, action off, action on, message
    // off. Each must give exactly one render call, hence four records.
    EXPECT_EQ(Send(monitor, TriggerHelper::kMsgActivate, nullptr), 1u);
    EXPECT_EQ(Act(monitor, CameraRenderToTexture::kActionSwitchOff), 1u);
    EXPECT_EQ(Act(monitor, CameraRenderToTexture::kActionSwitchOn), 1u);
    EXPECT_EQ(Send(monitor, TriggerHelper::kMsgDeActivate, nullptr), 1u);
    ASSERT_EQ(mRenders.size(), 4u);
    // The fixture's texture handles compare equal to the resource names, which lets the name stand
    // as the expected handle.
    const ResourceHandle texture = kTextureName;
    const std::vector<ResourceHandle> expected = {texture, kNoResourceHandle, texture, kNoResourceHandle};
    for (size_t i = 0; i < mRenders.size(); ++i) {
        EXPECT_EQ(mRenders[i].camera, camera->GetHandle());
        EXPECT_EQ(mRenders[i].texture, expected[i]) << i;
    }
}

TEST_F(SmallLevelObjectsTest, WithoutItsTextureTheCameraRendersNothing)
{
    Plain(GAMEOBJ_CAMERA, kCameraName, "camera");
    TriggerArgs args(24);
    // The texture is named but never added with Resource, so the name finds nothing. Switching off
    // must stay silent too, not just switching on.
    args.U32(CameraRenderToTexture::kCameraNameOffset, kCameraName)
        .U32(CameraRenderToTexture::kRenderTextureNameOffset, kTextureName);
    GOGameObj* monitor = MakeObject("CameraRenderToTexture", args, false);
    Send(monitor, TriggerHelper::kMsgActivate, nullptr);
    Act(monitor, CameraRenderToTexture::kActionSwitchOn);
    Send(monitor, TriggerHelper::kMsgDeActivate, nullptr);
    EXPECT_TRUE(mRenders.empty());
}

// The monitor's screen texture shows the camera's picture from the start,
// only when both textures exist.
TEST_F(SmallLevelObjectsTest, TheCamerasPictureReplacesTheScreenTextureItNames)
{
    Plain(GAMEOBJ_CAMERA, kCameraName, "camera");
    // Each row drops one condition from the first: the screen's name, the screen texture or the
    // render texture. No message is sent, so a replacement can only come from creating the object.
    const struct Case {
        const char* name;
        bool renderTexture, screen;
        uint32_t screenName;
        bool replaced;
    } cases[] = {
        {"both textures", true, true, kScreenName, true},
        {"no screen named", true, true, TriggerHelper::kNoName, false},
        {"the screen missing", true, false, kScreenName, false},
        {"the render texture missing", false, true, kScreenName, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mReplaced.clear();
        if (c.renderTexture)
            Resource(CM_RESOURCE_TEXTURE, kTextureName);
        if (c.screen)
            Resource(CM_RESOURCE_TEXTURE, kScreenName);
        TriggerArgs args(24);
        args.U32(CameraRenderToTexture::kCameraNameOffset, kCameraName)
            .U32(CameraRenderToTexture::kRenderTextureNameOffset, kTextureName)
            .U32(CameraRenderToTexture::kReplacedTextureNameOffset, c.screenName);
        MakeObject("CameraRenderToTexture", args, false);
        // The screen texture is the one replaced and the render texture takes its place; swapping
        // the pair would fail the comparison.
        const std::vector<std::pair<ResourceHandle, ResourceHandle>> expected = {
            {ResourceHandle(kScreenName), ResourceHandle(kTextureName)}};
        EXPECT_EQ(mReplaced, c.replaced ? expected : decltype(expected){});
        // Textures from this row must not be found by the next one, or the rows with a missing
        // texture would pass as complete.
        mResources.clear();
    }
}

TEST_F(SmallLevelObjectsTest, ATempObjectIsMasslessWithFixedFlags)
{
    // Three primitives show that the flags reach every one, not just the first.
    Primitives(3);
    MakeObject("TempObject", TriggerArgs(12), true);
    EXPECT_FLOAT_EQ(mfMass, 0.0f);
    EXPECT_EQ(mPrimObjFlags, (std::vector<uint32_t>(3, TempObject::kObjColFlags)));
    EXPECT_EQ(mPrimFlags, (std::vector<uint32_t>(3, TempObject::kPrimFlags)));
}

TEST_F(SmallLevelObjectsTest, TheHaloObjectsColourSwitchesAndGroup)
{
    struct Case {
        uint32_t red;
        float colour[3];
    };
    // With red at 0 the colour is about 0.855, 0.698, 0.078; any scaling is done by 255. The red
    // row uses a rounded 0.0784, which is why the comparison below allows 1e-4.
    const Case cases[] = {{0, {218.0f / 255.0f, 178.0f / 255.0f, 20.0f / 255.0f}}, {1, {1.0f, 0.0784f, 0.0f}}};
    uint32_t name = kTriggerName;
    for (const Case& c : cases) {
        TriggerArgs args(40);
        args.U32(SimpleHaloGameplayObj::kHaloFlagOffset, 1)
            .U32(SimpleHaloGameplayObj::kGroup256Offset, 1)
            .U32(SimpleHaloGameplayObj::kRedOffset, c.red);
        // The name is raised before use, so no two halo objects share one.
        GOGameObj* halo = MakeObject("SimpleHaloGameplayObj", args, false, ++name);
        EXPECT_NE(Groups(halo) & SimpleHaloGameplayObj::kGroupMask, 0u);
        float colour[4] = {};
        Send(halo, SimpleHaloGameplayObj::kMsgGetColour, colour);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(colour[i], c.colour[i], 1e-4f) << "red " << c.red;
        EXPECT_FLOAT_EQ(colour[3], 1.0f);
    }
    // Forgets the calls made while the loop's objects were created, so the counts below belong to
    // the next object alone.
    mHalos.clear();
    GOGameObj* halo = MakeObject("SimpleHaloGameplayObj", TriggerArgs(40), false, ++name);
    Send(halo, SimpleHaloGameplayObj::kMsgHaloOn, nullptr);
    // One call in total means that creating the object with its halo argument unset made none.
    ASSERT_EQ(mHalos.size(), 1u);
    EXPECT_EQ(mHalos[0].on, 1);
    bool group = true;
    Send(halo, SimpleHaloGameplayObj::kMsgSetGroup, &group);
    EXPECT_NE(Groups(halo) & SimpleHaloGameplayObj::kGroupMask, 0u);
    group = false;
    Send(halo, SimpleHaloGameplayObj::kMsgSetGroup, &group);
    EXPECT_EQ(Groups(halo) & SimpleHaloGameplayObj::kGroupMask, 0u);
    // The two group messages together add a single halo call, and it switches the halo off.
    ASSERT_EQ(mHalos.size(), 2u);
    EXPECT_EQ(mHalos[1].on, 0);
}

} // namespace

} // namespace SmallLevelObjectsTest_cpp
