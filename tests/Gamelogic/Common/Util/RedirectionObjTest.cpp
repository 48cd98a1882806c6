/*
 * Tests an object that wraps an incoming message with its id, data and sender and passes it to
 * another object. The Redirector helper builds one from a parameter block, and the targets are
 * fixture objects whose received messages are counted. The tests cover which target wins, the
 * answer when there is none, and two redirectors aimed at each other.
 */
#include <gtest/gtest.h>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/Common/Util/RedirectionObj.h"
#include "UtilityObjFixture.h"

namespace RedirectionObjTest_cpp {

namespace {

constexpr uint32_t kForwarded = 0x4242;

struct RedirectionArgs {
    // The header comes first because the block is handed over by the header's address, and its
    // size field covers the whole struct.
    BaseArgs header;
    uint32_t primaryName;
    uint32_t secondaryName;
    GameObjHandle third;
};

class RedirectionObjTest : public UtilityObjFixture {
protected:
    GOGameObj* Redirector(GameObjHandle third)
    {
        mArgs = {{sizeof(RedirectionArgs), 0x1, 1}, 0xAAAA, 0xBBBB, third};
        GOGameObj* object = Object("RedirectionObj");
        // The parameter block has to be in place before Constructor and Init run on the instance.
        gpParamBlockMgrPtr->Create(&mArgs.header, Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    RedirectionArgs mArgs{};
};

TEST_F(RedirectionObjTest, ForwardsToTheFirstTargetSet)
{
    GOGameObj* primary = Built("Primary");
    GOGameObj* third = Built("Third");
    GOGameObj* redirector = Redirector(third->GetHandle());
    RedirectionObj::Redirected seen{};
    Logic(third)->mOnMessage = [&seen](TestLogic&, uint32_t, void* data) {
        // Copied inside the handler, so that the checks do not depend on the wrapper outliving the
        // send.
        seen = *static_cast<RedirectionObj::Redirected*>(data);
        return 1u;
    };
    int payload = 7;
    EXPECT_EQ(Send(redirector, kForwarded, &payload), 1u);
    EXPECT_EQ(Received("Third", RedirectionObj::kMsgRedirected), 1u);
    EXPECT_EQ(seen.muiId, kForwarded);
    EXPECT_EQ(seen.mpData, &payload);
    EXPECT_EQ(seen.mhSender, redirector->GetHandle());

    GameObjHandle primaryHandle = primary->GetHandle();
    EXPECT_EQ(Send(redirector, RedirectionObj::kMsgSetPrimary, &primaryHandle), 1u);
    Send(redirector, kForwarded, &payload);
    // Once the primary is set it takes the message alone; the third target's count stays at 1 from
    // the first send.
    EXPECT_EQ(Received("Primary", RedirectionObj::kMsgRedirected), 1u);
    EXPECT_EQ(Received("Third", RedirectionObj::kMsgRedirected), 1u);
}

TEST_F(RedirectionObjTest, WithoutTargetsItAnswersAsAnyLogicObject)
{
    GOGameObj* redirector = Redirector(GOGameObj::kNoHandle);
    EXPECT_EQ(Send(redirector, kForwarded, nullptr), 0u);
    EXPECT_EQ(Send(redirector, BaseLogic::kMsgKillSelf, nullptr), 1u);
    EXPECT_TRUE(Killed(redirector));
}

TEST_F(RedirectionObjTest, TwoRedirectorsPointingAtEachOtherStop)
{
    GOGameObj* first = Redirector(GOGameObj::kNoHandle);
    GOGameObj* second = Redirector(first->GetHandle());
    GameObjHandle secondHandle = second->GetHandle();
    // First now leads to second and second to first. The send must still return, and with 0, since
    // no other object takes the message.
    Send(first, RedirectionObj::kMsgSetPrimary, &secondHandle);
    EXPECT_EQ(Send(first, kForwarded, nullptr), 0u);
}

} // namespace

} // namespace RedirectionObjTest_cpp
