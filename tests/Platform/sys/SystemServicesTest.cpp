/*
 * Checks that system services take their starting values from the host options, and that the coin
 * service keeps its count in a file across restarts. A readable stored count wins over the option,
 * and injected faults make chosen calls fail.
 */
#include "Platform/ServicesTest.h"
#include "nn/cfg.h"
#include "nn/ptm.h"

namespace SystemServicesTest_cpp {

namespace {

using SystemServicesTest = ServicesTest;

TEST_F(SystemServicesTest, LanguageCodeComesFromTheOption)
{
    for (const int code : {0, 1, 8, 9, 11}) {
        host::Config().language = code;
        nn::cfg::Initialize();
        EXPECT_EQ(nn::cfg::GetLanguage(), code);
        nn::cfg::Finalize();
    }
}

TEST_F(SystemServicesTest, PowerServiceComesUpAndDown)
{
    nn::ptm::Initialize();
    nn::ptm::Finalize();
}

TEST_F(SystemServicesTest, CoinsStartFromTheOptionAndSpendingIsStored)
{
    host::Config().coins = 10;
    nn::pl::Initialize();
    uint16_t count = 0;
    ASSERT_TRUE(nn::pl::GetGameCoinCount(count));
    EXPECT_EQ(count, 10);
    ASSERT_TRUE(nn::pl::CTR::UseGameCoin(count, 3));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(ReadFile("system/playcoins"), "7\n");

    // A restart with 50 coins in the option must still give the stored 7.
    nn::pl::Finalize();
    host::Config().coins = 50;
    nn::pl::Initialize();
    ASSERT_TRUE(nn::pl::GetGameCoinCount(count));
    EXPECT_EQ(count, 7);
}

TEST_F(SystemServicesTest, SpendingMoreCoinsThanLeftFails)
{
    host::Config().coins = 2;
    nn::pl::Initialize();
    // The 99 shows that a refused spend leaves the output untouched; spending exactly what is
    // left, 2 of 2, succeeds.
    uint16_t count = 99;
    EXPECT_FALSE(nn::pl::CTR::UseGameCoin(count, 3));
    EXPECT_EQ(count, 99);
    EXPECT_TRUE(nn::pl::CTR::UseGameCoin(count, 2));
    EXPECT_EQ(count, 0);
}

TEST_F(SystemServicesTest, UnreadableCoinFileStartsFromTheOption)
{
    host::Config().coins = 4;
    WriteFile("system/playcoins", "many");
    nn::pl::Initialize();
    uint16_t count = 0;
    ASSERT_TRUE(nn::pl::GetGameCoinCount(count));
    EXPECT_EQ(count, 4);
}

TEST_F(SystemServicesTest, InjectedCoinFaultsFail)
{
    nn::pl::Initialize();
    std::string error;
    ASSERT_TRUE(host::Faults().Add("pl:use", error));
    // times=1 limits this fault to one call, so the first read fails and the second succeeds; the
    // spend fault carries no such limit.
    ASSERT_TRUE(host::Faults().Add("pl:get@times=1", error));
    uint16_t count = 0;
    EXPECT_FALSE(nn::pl::GetGameCoinCount(count));
    EXPECT_TRUE(nn::pl::GetGameCoinCount(count));
    EXPECT_FALSE(nn::pl::CTR::UseGameCoin(count, 1));
}

} // namespace

} // namespace SystemServicesTest_cpp
