// The animation tree helper on an animated 3D object of the real engine:
// a cue played through the helper plays, its time and duration read back,
// and the animation's marker event reaches the object's logic once per
// crossing, loop after loop, where the game's event interpreter acts on it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/FakeEventServices.h"
#include "Engine/Animation/ANSlotTreeFixture.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/AnimEventUtil.h"

namespace AnimTreeHelperEngineTest_cpp {

namespace {

constexpr uint32_t kWalk = 0xE0;
// An audio event half a second into the two-second walk.
constexpr uint32_t kAudioEvent = 0x118D028D;
constexpr float kEventTime = 0.5f;
constexpr float kWalkSeconds = 2.0f;

class AnimTreeHelperEngineTest : public ANSlotTreeFixture, public GOLogicStandIn::Hooks {
protected:
    void SetUp() override
    {
        ANSlotTreeFixture::SetUp();
        static const bool pools = (GLLogicInstance::StaticInit(), GO3dObj::StaticInit(), true);
        (void)pools;
        mpObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mpObjects.get();
        LoadAnim(kWalk, Keys({{0, 3.0f, 5.0f}}, kWalkSeconds), kWalkSeconds, {{kEventTime, kAudioEvent, 0}});
        mpWalk = LoadCue(kWalk ^ kCueSalt, kWalk);
        RZAnimTree* tree = LoadTree(Shape(2, 0, 1.0f), kOwnTree);
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(mHandler.InitializeFromResource(mHandler, tree));
        mInfo.animHandler = &mHandler;
        mInfo.hierarchy = mpSkeleton;
        mpObject.reset(new GO3dObj(0));
        mpObject->sourceInfo = mpObject->ownSourceInfo = &mInfo;
        mpObject->AddLogicInstance(new GLLogicInstance);
        mHandler.SetObject(mpObject.get());
        mhObject = mpObject->GetHandle();
        GOLogicStandIn::SetHooks(this);
        mAnimation.Init();
        mResource.Init();
        mpPrevious = {gpAPIAnimation, gpAPIResource};
        gpAPIAnimation = mAnimation.GetAPI();
        gpAPIResource = mResource.GetAPI();
        mServices.Install();
    }

    void TearDown() override
    {
        mServices.Uninstall();
        gpAPIAnimation = mpPrevious.first;
        gpAPIResource = mpPrevious.second;
        mHandler.Terminate();
        mHandler.SetObject(nullptr);
        mpObject->sourceInfo = mpObject->ownSourceInfo = nullptr;
        mpObject.reset();
        GOLogicStandIn::SetHooks(nullptr);
        gpGameObjMgrPtr = nullptr;
        mpObjects.reset();
        ANSlotTreeFixture::TearDown();
    }

    // The object's logic passes its messages through the event interpreter,
    // as every logic object does.
    int SendMessage(GLLogicInstance*, unsigned id, void* payload, bool) override
    {
        if (id == AnimEventUtil::kMsgAnimEvent)
            ++muiAnimEvents;
        return static_cast<int>(AnimEventUtil::CheckAnimEventForFxAndSound(mhObject, nullptr, id, payload));
    }

    std::unique_ptr<GOGameObjMgr> mpObjects;
    std::unique_ptr<GO3dObj> mpObject;
    GO3dObjSourceInfo mInfo;
    GameObjHandle mhObject = kNoGameObjHandle;
    RZAnimationCue* mpWalk = nullptr;
    GLAPIAnimation mAnimation;
    GLAPIResource mResource;
    std::pair<APIAnimation*, APIResource*> mpPrevious;
    FakeEventServices mServices;
    unsigned int muiAnimEvents = 0;
};

TEST_F(AnimTreeHelperEngineTest, ACuePlayedThroughTheHelperFiresItsEventOncePerCrossingAcrossLoops)
{
    AnimTreeHelper helper(0, mhObject);
    EXPECT_EQ(helper.GetPlaying(kCueName), kNoResourceHandle);
    helper.Play(kCueName, mpWalk->GetHandle(), AnimCueParams::kLoop, 0, 0.0f, 0.0f, 1.0f, 1.0f,
                AnimCueParams::kDefaultTransitionFlags);
    EXPECT_EQ(helper.GetPlaying(kCueName), mpWalk->GetHandle());
    EXPECT_EQ(helper.GetDuration(kCueName), kWalkSeconds);
    EXPECT_EQ(helper.GetPlaying(kCueName + 1), kNoResourceHandle) << "the other cue plays nothing";

    // 0.4 s frames: the marker at 0.5 s is crossed in frames 2 and 7 (the
    // second loop's 0.4 to 0.8 s).
    const std::string audio = "audio 0 on " + FakeEventServices::Hex(mhObject);
    std::vector<unsigned int> framesWithEvent;
    for (unsigned int frame = 1; frame <= 10; ++frame) {
        const unsigned int before = muiAnimEvents;
        mServices.Clear();
        UpdateFrame(0.4f);
        EXPECT_LE(muiAnimEvents - before, 1u) << frame;
        if (muiAnimEvents != before) {
            framesWithEvent.push_back(frame);
            EXPECT_EQ(mServices.mCalls, std::vector<std::string>{audio}) << frame;
        }
    }
    EXPECT_EQ(framesWithEvent, (std::vector<unsigned int>{2, 7}));
    EXPECT_NEAR(helper.GetTime(kCueName), 0.0f, 1e-3f) << "two full loops";

    helper.SetTimeRatio(kCueName, 0.5f);
    UpdateFrame(0.0f);
    EXPECT_NEAR(helper.GetTime(kCueName), 1.0f, 1e-4f);
}

} // namespace

} // namespace AnimTreeHelperEngineTest_cpp
