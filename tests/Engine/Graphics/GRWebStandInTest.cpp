// The web-line stand-in: strips in the lowest free slot, refused point
// counts, a full table, and refreshed points.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Engine/Graphics/GRWebStandIn.h"

namespace GRWebStandInTest_cpp {

namespace {

constexpr ResourceHandle kTexture = 0x00030001u;

// Each point has its own x, so a check on one point shows which was stored. Calls with a count of
// 2 use the first two.
const BUVector3 kLine[3] = {BUVector3(0, 0, 0), BUVector3(1, 0, 0), BUVector3(2, 0, 0)};

} // namespace

TEST(GRWebMgrBCTest, StripsTakeTheLowestFreeSlot)
{
    auto webs = std::make_unique<GRWebMgrBC>();
    EXPECT_EQ(webs->AddWeb(3, kLine, 0.5f, kTexture), 0);
    EXPECT_EQ(webs->AddWeb(2, kLine, 0.25f, kTexture), 1);
    GRWebMgrBC::Strip* web = webs->GetWeb(0);
    ASSERT_NE(web, nullptr);
    ASSERT_EQ(web->GetPointCount(), 3u);
    EXPECT_EQ(web->GetPoint(2), BUVector3(2, 0, 0));
    EXPECT_EQ(web->GetWidth(), 0.5f);
    EXPECT_EQ(web->GetTexture(), kTexture);
    // Slot 1 stays in use, so the next strip shows that the gap at 0 is filled before slot 2 is
    // tried.
    webs->RemoveWeb(0);
    EXPECT_EQ(webs->GetWeb(0), nullptr);
    EXPECT_EQ(webs->GetWebCount(), 1u);
    EXPECT_EQ(webs->AddWeb(2, kLine, 0.5f, kTexture), 0);
}

TEST(GRWebMgrBCTest, RefusedStripsAndSlots)
{
    auto webs = std::make_unique<GRWebMgrBC>();
    struct Case {
        int count;
        const BUVector3* points;
    };
    // One point over the limit with a valid pointer, so only the count can be the reason for the
    // refusal.
    const std::vector<BUVector3> tooMany(GRWebMgrBC::kMaxPoints + 1);
    for (const Case& c : {Case{1, kLine}, Case{0, kLine}, Case{-3, kLine}, Case{3, nullptr},
                          Case{static_cast<int>(tooMany.size()), tooMany.data()}})
        EXPECT_EQ(webs->AddWeb(c.count, c.points, 0.5f, kTexture), GRWebMgrBC::kNoWeb) << c.count;
    // Every strip above was refused, so the table is still empty and slot 7 gives null just like
    // the numbers outside the table.
    for (int slot : {GRWebMgrBC::kNoWeb, GRWebMgrBC::kSlots, 7})
        EXPECT_EQ(webs->GetWeb(slot), nullptr) << slot;
    // Removing a slot outside the table must do nothing; the fill below would show a disturbed
    // table.
    webs->RemoveWeb(GRWebMgrBC::kSlots);
    webs->RemoveWeb(-5);

    // Getting exactly slot i each time also proves that the refused strips used up no slot.
    for (int i = 0; i < GRWebMgrBC::kSlots; ++i)
        ASSERT_EQ(webs->AddWeb(2, kLine, 0.5f, kTexture), i);
    EXPECT_EQ(webs->AddWeb(2, kLine, 0.5f, kTexture), GRWebMgrBC::kNoWeb) << "every slot taken";
    EXPECT_EQ(webs->GetWebCount(), static_cast<unsigned>(GRWebMgrBC::kSlots));
}

TEST(GRWebMgrBCTest, RefreshReplacesThePoints)
{
    auto webs = std::make_unique<GRWebMgrBC>();
    GRWebMgrBC::Strip* web = webs->GetWeb(webs->AddWeb(2, kLine, 0.5f, kTexture));
    ASSERT_NE(web, nullptr);
    // A refresh may change the number of points: the strip was made with 2 and now has 3.
    web->RefreshBasePositions(3, kLine);
    ASSERT_EQ(web->GetPointCount(), 3u);
    EXPECT_EQ(web->GetPoint(2), kLine[2]);
    EXPECT_EQ(web->GetRefreshCount(), 1u);
    // A single point and a null pointer are refused as they are by AddWeb, and neither raises the
    // refresh count.
    web->RefreshBasePositions(1, kLine);
    web->RefreshBasePositions(3, nullptr);
    EXPECT_EQ(web->GetPointCount(), 3u) << "refused refreshes keep the points";
    EXPECT_EQ(web->GetRefreshCount(), 1u);
}

} // namespace GRWebStandInTest_cpp
