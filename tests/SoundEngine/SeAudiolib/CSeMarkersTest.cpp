// A source's marker table: the closest marker to a position, labels, a
// cue count from a media file too large for memory, and the markers a
// buffer passes over, reported only to an instance that asked for them.
#include "SoundEngine/SeAudiolib/CSeMarkers.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SeTestPBIs.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"

namespace CSeMarkersTest_cpp {

namespace {

std::vector<std::pair<uint32_t, uint32_t>>* gReported = nullptr;

void RecordMarker(SeCallbackType type, SeCallbackInfo* info)
{
    if (type != SE_Marker || !gReported)
        return;
    const auto* marker = static_cast<SeMarkerCallbackInfo*>(info);
    gReported->emplace_back(marker->uIdentifier, marker->uPosition);
}

class CSeMarkersTest : public SeEngineTest {
protected:
    void TearDown() override
    {
        mMarkers.Free();
        gReported = nullptr;
        SeEngineTest::TearDown();
    }

    void Fill(const std::vector<uint32_t>& positions)
    {
        ASSERT_EQ(mMarkers.Allocate(static_cast<uint32_t>(positions.size())), SE_Success);
        for (uint32_t i = 0; i < positions.size(); ++i) {
            mMarkers.m_pMarkers[i].dwIdentifier = i + 1;
            mMarkers.m_pMarkers[i].dwPosition = positions[i];
        }
    }

    CSeMarkers mMarkers;
};

TEST_F(CSeMarkersTest, ClosestMarkerIsTheFirstOfTheSmallestDistance)
{
    EXPECT_EQ(mMarkers.GetClosestMarker(10), nullptr);
    Fill({100, 300, 3000000000u});
    struct Case {
        uint32_t position;
        uint32_t identifier;
    };
    // Differences are taken as signed 32-bit values: from the top of the
    // range, 100 lies 101 samples on.
    const Case cases[] = {{0, 1}, {200, 1}, {201, 2}, {2999999999u, 3}, {UINT32_MAX, 1}};
    for (const Case& c : cases) {
        const SeAudioMarker* marker = mMarkers.GetClosestMarker(c.position);
        ASSERT_NE(marker, nullptr) << c.position;
        EXPECT_EQ(marker->dwIdentifier, c.identifier) << c.position;
    }
}

TEST_F(CSeMarkersTest, LabelsAreCopiedAndTerminated)
{
    Fill({100, 300});
    const char text[] = "hitXYZ";
    ASSERT_EQ(mMarkers.SetLabel(0, text, 3), SE_Success);
    ASSERT_EQ(mMarkers.SetLabel(1, text, 0), SE_Success);
    EXPECT_STREQ(mMarkers.m_pMarkers[0].strLabel, "hit");
    EXPECT_STREQ(mMarkers.m_pMarkers[1].strLabel, "");
    ASSERT_EQ(mMarkers.SetLabel(0, "end", 3), SE_Success);
    EXPECT_STREQ(mMarkers.m_pMarkers[0].strLabel, "end");
}

// A cue count no memory can hold fails cleanly, the table empty.
TEST_F(CSeMarkersTest, HugeCountFailsWithAnEmptyTable)
{
    Fill({100});
    EXPECT_EQ(mMarkers.Allocate(0xF0000000u), SE_InsufficientMemory);
    EXPECT_EQ(mMarkers.m_hdrMarkers.uNumMarkers, 0u);
    EXPECT_EQ(mMarkers.m_pMarkers, nullptr);
}

// A buffer from 1000 to 2000 reports 1000 and 1999, not 999 nor 2000, in
// table order; an instance without the marker callback hears nothing.
TEST_F(CSeMarkersTest, BufferReportsItsMarkersToRegisteredInstancesOnly)
{
    constexpr SePlayingID kPlayingID = 12;
    std::vector<std::pair<uint32_t, uint32_t>> reported;
    gReported = &reported;
    SeQueuedMsg_EventBase event{};
    event.PlayingID = kPlayingID;
    ASSERT_EQ(g_pPlayingMgr->AddPlayingID(event, RecordMarker, nullptr, SE_Marker, 1), SE_Success);
    Fill({1999, 999, 1000, 2000});
    SeTestPBIs pbis;
    SeTestPBI* pbi = pbis.Make(kPlayingID);
    mMarkers.NotifyRelevantMarkers(pbi, 1000, 2000);
    EXPECT_TRUE(reported.empty());
    pbi->m_uRegisteredNotif = SE_Marker;
    mMarkers.NotifyRelevantMarkers(pbi, 1000, 2000);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1, 1999}, {3, 1000}};
    EXPECT_EQ(reported, expected);
    g_pPlayingMgr->RemoveItemActiveCount(kPlayingID);
}

} // namespace

} // namespace CSeMarkersTest_cpp
