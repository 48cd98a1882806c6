// The checkpoint notice timer: created stopped at 1.5 s, its expiry hides
// entry 7 with animation and resets it, and it goes with the object.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"
#include "Gamelogic/Common/HUD/HUDCheckpoint.h"
#include "Gamelogic/Common/HUD/HUDManager.h"

namespace HUDCheckpointTest_cpp {

namespace {

class HUDCheckpointTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        HUDManager::ResetStatics();
    }
    void TearDown() override
    {
        HUDManager::ResetStatics();
        UtilityObjFixture::TearDown();
    }
    void Deliver() { mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase()); }
};

TEST_F(HUDCheckpointTest, ExpiryHidesTheNoticeAnimatedAndResetsTheTimer)
{
    GOGameObj* notice = Built("notice");
    std::vector<std::string> told;
    Logic(notice)->mOnMessage = [&told](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
        if (id == BaseHUDElement::kMsgShow || id == BaseHUDElement::kMsgHide)
            told.push_back(std::string(id == BaseHUDElement::kMsgShow ? "show " : "hide ") +
                           std::to_string(*static_cast<const uint8_t*>(data)));
        return logic.BaseLogic::HandleMessage(id, data);
    };
    HUDManager::smHudData[HUDCheckpoint::kNoticeEntry].object = notice->GetHandle();

    GOGameObj* checkpoint = Game("HUDCheckpoint");
    const unsigned int handle = As<HUDCheckpoint>(checkpoint)->GetTimer();
    GOTimer* timer = GOTimer::Get(handle);
    ASSERT_NE(timer, nullptr);
    EXPECT_FLOAT_EQ(timer->interval, HUDCheckpoint::kNoticeSeconds);
    EXPECT_EQ(timer->flags & GOTimer::kFlagRunning, 0u);

    // Started by whoever showed the notice; it fires after its interval.
    timer->flags |= GOTimer::kFlagRunning;
    timer->elapsed = 0.5f;
    GOTimer::Message message{handle, 0, HUDCheckpoint::kNoticeSeconds, 0, 0};
    EXPECT_EQ(Send(checkpoint, GOTimer::kMsgTimerFired, &message), 1u);
    Deliver();
    EXPECT_EQ(told, std::vector<std::string>{"hide 1"});
    EXPECT_EQ(timer->flags & GOTimer::kFlagRunning, 0u);
    EXPECT_FLOAT_EQ(timer->elapsed, 0.0f);

    // Killed with the object: marked for the timer list to delete.
    Instance(checkpoint)->Terminate();
    timer = GOTimer::Get(handle);
    EXPECT_TRUE(timer == nullptr || (timer->flags & GOTimer::kFlagDelete) != 0);
}

} // namespace

} // namespace HUDCheckpointTest_cpp
