// The cache manager starts idle; either request makes it active for good,
// and every message still reaches the base handler.
#include "Gamelogic/FrontScreen/Manager/CacheManager.h"

#include <gtest/gtest.h>

#include "../../Common/Util/UtilityObjFixture.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"

namespace CacheManagerTest_cpp {

namespace {

class CacheManagerTest : public UtilityObjFixture {};

TEST_F(CacheManagerTest, EitherRequestMakesItActiveForGood)
{
    for (uint32_t request : {CacheManager::kMsgRequestA, CacheManager::kMsgRequestB}) {
        GOGameObj* cache = Game("CacheManager");
        Frame(cache, 0.0f);
        EXPECT_EQ(CurrentState(cache), CacheManager::STATE_IDLE);
        Send(cache, request, nullptr);
        Frame(cache, 0.0f);
        EXPECT_EQ(CurrentState(cache), CacheManager::STATE_ACTIVE);
        Send(cache, request == CacheManager::kMsgRequestA ? CacheManager::kMsgRequestB : CacheManager::kMsgRequestA,
             nullptr);
        Frame(cache, 1.0f);
        EXPECT_EQ(CurrentState(cache), CacheManager::STATE_ACTIVE);
    }
}

// The base handler still runs: a kill message kills the object.
TEST_F(CacheManagerTest, MessagesStillReachTheBaseHandler)
{
    GOGameObj* cache = Game("CacheManager");
    Send(cache, BaseLogic::kMsgKillSelf, nullptr);
    EXPECT_TRUE(Killed(cache));
}

} // namespace

} // namespace CacheManagerTest_cpp
