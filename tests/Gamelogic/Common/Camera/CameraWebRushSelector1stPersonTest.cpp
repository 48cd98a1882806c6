/*
 * Poses the view on screen, activates the first-person selector camera and checks the pitch it
 * starts with, then checks that it ignores an imposed blend time. The fixture's hero handler
 * writes a movement module type into the asker's buffer before passing the message on to the rig.
 * Each case sets that type and the view first, because both feed the pitch chosen when the camera
 * is made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "Gamelogic/Common/Camera/CameraWebRushSelector1stPerson.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "OrbitCameraRig.h"

namespace CameraWebRushSelector1stPersonTest_cpp {

namespace {

constexpr float kRestPitch = 15.0f * skfDegToRad;
// With this value the handler leaves the asker's buffer untouched, which plays a hero that does
// not know the question.
constexpr uint32_t kNoAnswer = 0xFFFFFFFFu;
constexpr uint32_t kModuleWallIdle = 3;

class CameraWebRushSelector1stPersonTest : public OrbitCameraRig {
protected:
    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        sSelector = this;
        TestLogicClasses::Add("CameraWebRushSelector1stPerson", &GLInstanciateCameraWebRushSelector1stPerson);
        // Saved before the replacement; read afterwards it would be the new handler, which would
        // then call itself without end.
        mOrbitHero = Logic(mHero)->mOnMessage;
        Logic(mHero)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == CameraWebRushSelector1stPerson::kMsgHeroGetMainModuleType && data != nullptr &&
                sSelector->muiModuleType != kNoAnswer)
                *static_cast<uint32_t*>(data) = sSelector->muiModuleType;
            return sSelector->mOrbitHero(logic, id, data);
        };
    }

    void TearDown() override
    {
        sSelector = nullptr;
        OrbitCameraRig::TearDown();
    }

    static inline CameraWebRushSelector1stPersonTest* sSelector = nullptr;
    std::function<uint32_t(TestLogic&, uint32_t, void*)> mOrbitHero;
    uint32_t muiModuleType = 0;
};

TEST_F(CameraWebRushSelector1stPersonTest, StartPitchFollowsTheViewExceptOnTheGround)
{
    const float down = -20.0f * skfDegToRad;
    const float up = 20.0f * skfDegToRad;
    const struct {
        const char* name;
        float viewPitch; // of the view on screen: positive looks up
        uint32_t moduleType;
        // Only ground movement combined with a view below the horizon falls back to the rest
        // pitch: -20 degrees becomes -15 there, but stays -20 when idle on a wall.
        float expected;
    } cases[] = {
        {"ground, below the horizon", down, 0, -kRestPitch},
        {"ground, above the horizon", up, 0, up},
        {"ground, level", 0.0f, 0, 0.0f},
        {"wall idle, below the horizon", down, kModuleWallIdle, down},
        // A hero that does not answer leaves the preset, which is not the
        // ground movement.
        {"no answer, below the horizon", down, kNoAnswer, down},
    };
    for (const auto& c : cases) {
        muiModuleType = c.moduleType;
        // Sine and cosine give a unit forward in the YZ plane; -20 degrees yields about (0, -0.34,
        // 0.94).
        PlaceHolder(BXVector3(0.0f, std::sin(c.viewPitch), std::cos(c.viewPitch)));
        CameraWebRushSelector1stPerson* camera =
            MakeCamera<CameraWebRushSelector1stPerson>("CameraWebRushSelector1stPerson");
        EXPECT_NEAR(camera->GetPitch(), c.expected, 1e-5f) << c.name;
    }
}

TEST_F(CameraWebRushSelector1stPersonTest, KeepsItsOwnBlendTime)
{
    F(BaseCameraController::kArgBlendTime, 0.4f);
    CameraWebRushSelector1stPerson* camera = Build<CameraWebRushSelector1stPerson>("CameraWebRushSelector1stPerson");
    float imposed = 3.0f;
    // The message counts as handled although the 3.0 it carries is dropped.
    EXPECT_EQ(Send(mObject, CameraMsg::kSetBlendTime, &imposed), 1u);
    EXPECT_FLOAT_EQ(camera->GetBlendTime(), 0.4f);
}

} // namespace

} // namespace CameraWebRushSelector1stPersonTest_cpp
