/*
 * Checks the cookie table that decides whether a bank completion still reaches its callback, and
 * the bucketed list that finds bank slots by id. A recording callback appends each delivered
 * completion to a shared vector, which the callback tests compare with what they registered.
 * Registration comes first: one AddCookie allows one later completion, and skipping or removing
 * uses that allowance up.
 */
#include "SoundEngine/SeAudiolib/CSeBankCallbackMgr.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeBankList.h"

namespace CSeBankCallbackMgrTest_cpp {

namespace {

struct Call {
    SeUniqueID bankID;
    SERESULT result;
    SeMemPoolId pool;
    void* cookie;
};
std::vector<Call> g_calls;

void Record(SeUniqueID bankID, SERESULT result, SeMemPoolId pool, void* cookie)
{
    g_calls.push_back(Call{bankID, result, pool, cookie});
}

class CSeBankCallbackMgrTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        g_calls.clear();
    }
    void TearDown() override
    {
        // The cookie records live in the engine heaps as well, so they go before the base fixture
        // ends.
        mCallbacks.Term();
        // The calls live in the engine heaps the fixture takes down.
        std::vector<Call>().swap(g_calls);
        SeEngineTest::TearDown();
    }

    CSeBankCallbackMgr mCallbacks;
    int mCookies[8] = {};
};

TEST_F(CSeBankCallbackMgrTest, UnregisteredCookieGetsNoCall)
{
    mCallbacks.DoCallback(&Record, 5, SE_Success, 3, &mCookies[0]);
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(mCallbacks.AddCookie(&mCookies[1]), SE_Success);
    mCallbacks.DoCallback(&Record, 5, SE_Success, 3, &mCookies[0]);
    // A null function makes no call and leaves the cookie registered, so the count below is still
    // 1.
    mCallbacks.DoCallback(nullptr, 5, SE_Success, 3, &mCookies[1]);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(mCallbacks.NumCookies(), 1u);
}

TEST_F(CSeBankCallbackMgrTest, CookieRegisteredTwiceGetsTwoCallsThenNone)
{
    ASSERT_EQ(mCallbacks.AddCookie(&mCookies[0]), SE_Success);
    ASSERT_EQ(mCallbacks.AddCookie(&mCookies[0]), SE_Success);
    // Counts distinct cookies, not registrations.
    EXPECT_EQ(mCallbacks.NumCookies(), 1u);
    // Three completions meet two registrations: banks 10 and 11 are delivered, 12 finds no record.
    for (int i = 0; i < 3; ++i)
        mCallbacks.DoCallback(&Record, 10 + i, SE_BankAlreadyLoaded, 4, &mCookies[0]);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].bankID, 10u);
    EXPECT_EQ(g_calls[1].bankID, 11u);
    EXPECT_EQ(g_calls[1].result, SE_BankAlreadyLoaded);
    EXPECT_EQ(g_calls[1].pool, 4);
    EXPECT_EQ(g_calls[1].cookie, &mCookies[0]);
    EXPECT_EQ(mCallbacks.NumCookies(), 0u);
}

TEST_F(CSeBankCallbackMgrTest, SkippedCompletionsUseUpTheCookieWithoutACall)
{
    ASSERT_EQ(mCallbacks.AddCookie(&mCookies[0]), SE_Success);
    ASSERT_EQ(mCallbacks.AddCookie(&mCookies[0]), SE_Success);
    // Of two registrations one is marked as skipped, so the first completion is swallowed and the
    // second, bank 2, is delivered.
    mCallbacks.SkipCallbacks(&mCookies[0], 1);
    mCallbacks.DoCallback(&Record, 1, SE_Success, 0, &mCookies[0]);
    EXPECT_TRUE(g_calls.empty());
    mCallbacks.DoCallback(&Record, 2, SE_Success, 0, &mCookies[0]);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].bankID, 2u);
}

TEST_F(CSeBankCallbackMgrTest, RecordsGrowPastOneBlockAndRemoveOneCookieDropsOneCount)
{
    // Room is taken before the first heap reading, so that recording calls does not change the
    // figure compared at the end.
    g_calls.reserve(8);
    const uint32_t before = Used();
    {
        CSeBankCallbackMgr callbacks;
        for (int& cookie : mCookies)
            ASSERT_EQ(callbacks.AddCookie(&cookie), SE_Success);
        // The last cookie now has a count of 2. Removing one leaves it registered, while cookie 2
        // had a count of 1 and goes: 8 records become 7.
        ASSERT_EQ(callbacks.AddCookie(&mCookies[7]), SE_Success);
        EXPECT_EQ(callbacks.NumCookies(), 8u);
        callbacks.RemoveOneCookie(&mCookies[7]);
        callbacks.RemoveOneCookie(&mCookies[2]);
        EXPECT_EQ(callbacks.NumCookies(), 7u);
        for (int& cookie : mCookies)
            callbacks.DoCallback(&Record, 0, SE_Success, -1, &cookie);
        EXPECT_EQ(g_calls.size(), 7u);
        EXPECT_EQ(callbacks.NumCookies(), 0u);
    }
    EXPECT_EQ(Used(), before);
}

using CSeBankListTest = SeEngineTest;

TEST_F(CSeBankListTest, SetKeepsTheFirstSlotOfAnIdAndRemoveUnlinksFromItsBucket)
{
    CSeBankList list;
    // 7, 38 and 69 share a bucket.
    CSeUsageSlot a(7), b(38), c(69), again(38);
    list.Set(&a);
    list.Set(&b);
    list.Set(&c);
    // Its id is already listed, so this slot is not linked: the length stays 3 and 38 still gives
    // b.
    list.Set(&again);
    EXPECT_EQ(list.Length(), 3u);
    EXPECT_EQ(list.Get(38), &b);
    list.Remove(&b);
    EXPECT_EQ(list.Get(38), nullptr);
    EXPECT_EQ(list.Get(7), &a);
    EXPECT_EQ(list.Get(69), &c);
    // This slot was never linked, so removing it must not lower the length.
    list.Remove(&again);
    EXPECT_EQ(list.Length(), 2u);
    list.Remove(&a);
    list.Remove(&c);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Length(), 0u);
}

} // namespace

} // namespace CSeBankCallbackMgrTest_cpp
