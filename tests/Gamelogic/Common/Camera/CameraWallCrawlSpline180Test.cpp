// The crawl spline turn-about camera: the hero's notices at a quarter, half
// and end of the swing, and the swing from the present view to the opposite
// heading about the wall normal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BoneCameraRig.h"
#include "Gamelogic/Common/Camera/CameraWallCrawlSpline180.h"

namespace CameraWallCrawlSpline180Test_cpp {

namespace {

using Cam = CameraWallCrawlSpline180;

class CameraWallCrawlSpline180Test : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        sTurn = this;
        ClearArgs();
        Logic(mHero)->mOnMessage = [previous = Logic(mHero)->mOnMessage](TestLogic& logic, uint32_t id,
                                                                         void* data) -> uint32_t {
            if (id == Cam::kMsgQuarterDone || id == Cam::kMsgHalfDone || id == Cam::kMsgSwingDone)
                sTurn->mNotices.push_back(id);
            return previous(logic, id, data);
        };
        // The hero on a wall facing the world's +x, the wall normal up; the
        // view behind him, looking along his heading.
        Place(mHero, BXVector3(0, 0, 0), BXVector3(1, 0, 0));
        Place(mHolder, BXVector3(-3, 1, 0), BXVector3(1, 0, 0));
    }

    void TearDown() override
    {
        sTurn = nullptr;
        BoneCameraRig::TearDown();
    }

    Cam* Start(float duration)
    {
        Cam* camera = Build<Cam>("CameraWallCrawlSpline180");
        Cam::SetData data{duration, BXVector3(0, 1, 0), BXVector3(-1, 0, 0)};
        EXPECT_EQ(Send(mObject, Cam::kMsgSetData, &data), 1u);
        Send(mObject, CameraMsg::kActivate, &mRecord);
        return camera;
    }

    static inline CameraWallCrawlSpline180Test* sTurn = nullptr;
    std::vector<uint32_t> mNotices;
};

TEST_F(CameraWallCrawlSpline180Test, NoticesComeAtAQuarterHalfAndTheEnd)
{
    Cam* camera = Start(1.0f);
    struct Step {
        float mfDt;
        std::vector<uint32_t> mNotices;
    };
    const std::vector<Step> steps = {
        {0.2f, {}},
        {0.1f, {Cam::kMsgQuarterDone}},
        {0.1f, {Cam::kMsgQuarterDone}},
        {0.2f, {Cam::kMsgQuarterDone, Cam::kMsgHalfDone}},
        {0.5f, {Cam::kMsgQuarterDone, Cam::kMsgHalfDone, Cam::kMsgSwingDone}},
        {0.5f, {Cam::kMsgQuarterDone, Cam::kMsgHalfDone, Cam::kMsgSwingDone}},
    };
    for (const Step& step : steps) {
        camera->UpdateActive(step.mfDt);
        EXPECT_EQ(mNotices, step.mNotices);
    }
}

TEST_F(CameraWallCrawlSpline180Test, ATurnWithoutDurationOnlyEnds)
{
    Cam* camera = Start(0.0f);
    camera->UpdateActive(kDt);
    camera->UpdateActive(kDt);
    EXPECT_EQ(mNotices, std::vector<uint32_t>{Cam::kMsgSwingDone});
}

TEST_F(CameraWallCrawlSpline180Test, SwingsToTheOppositeSideAboutTheWallNormal)
{
    Cam* camera = Start(1.0f);
    ExpectNear(PosOf(mObject), BXVector3(-3, 1, 0), 1e-4f);
    ExpectNear(camera->GetEndPos(), BXVector3(3, 1, 0), 1e-4f);
    camera->UpdateActive(0.5f);
    // Half way: a quarter turn, still at the wall height.
    ExpectNear(PosOf(mObject), (camera->GetStartPos() + camera->GetEndPos()) * 0.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(AxesOf(mObject).GetAt().x), 0.0f, 1e-4f);
    camera->UpdateActive(0.49f);
    EXPECT_LT(AxesOf(mObject).GetAt().x, -0.99f);
    ExpectNear(PosOf(mObject), BXVector3(3, 1, 0), 1e-2f);
}

} // namespace

} // namespace CameraWallCrawlSpline180Test_cpp
