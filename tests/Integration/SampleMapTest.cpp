// The apartment hub and its city map as a player meets them, in this
// process on the hub's own ROM with the player's input script: the
// navigation camera starts on the television and the cursor turns it to
// the window onto the city, whose selection opens the map; on the map the
// +Control Pad moves the selection between places and A chooses one: its
// relay hears of it (and tells the hub) and the map closes, handing the
// hub back to navigation. Opened again, a tap on a place's icon selects it
// and a second tap chooses it. The television is then selected and left
// again. On the third visit the stylus held on an open spot puts the go-to
// marker there and a tap on the marker walks the hero's marker to it; with
// a place selected the marker stands on its icon, and the walk there ends
// with the question whether to go, whose yes chooses the place.
// The trace tells what changed, never when; the frames dumped show the map
// with its places on the lower screen and, on the upper screen, the map's
// title and the selected place's panel in readable letters; the go-to
// marker where the stylus was held, the hero's marker on it after the walk,
// and the question's dialog.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Gamelogic/BaseGameplay/HUD/HUDLevelSelectionMap.h"
#include "Gamelogic/BaseGameplay/Objects/ApartmentController.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Sample/SampleApartmentHubLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "HeroTraceTest.h"
#include "PngPicture.h"
#include "SampleScreenWatch.h"

namespace SampleMapTest_cpp {

namespace {

using samplescreens::LogicNamed;
using samplescreens::Count;

using namespace samplehero::hub;
using Map = HUDLevelSelectionMap;

constexpr const char* kScript = "input/SampleMap.txt";
constexpr const char* kGolden = "golden/SampleMap.txt";
constexpr unsigned kFrames = 1240;
constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kNoState = 0xFFFF;
constexpr int64_t kDumpEvery = 10;
// A picture is taken once the screen has settled.
constexpr int64_t kSettleFrames = 20;
// Pixel facts: the map's streets and blocks fill most of the lower screen,
// a place's icon (yellow, or orange when highlighted) some hundreds of
// pixels, and the upper screen's title and panel lines some hundreds of
// white letter pixels.
constexpr uint32_t kMapPixels = 30000;
constexpr uint32_t kIconPixels = 150;
constexpr uint32_t kLetterPixels = 300;
constexpr uint8_t kLetterAtLeast = 200;
constexpr uint8_t kGreyLow = 40, kGreyHigh = 160, kGreySpread = 24;
constexpr uint8_t kWarmRedAtLeast = 200, kWarmGreenAtLeast = 100, kWarmBlueAtMost = 60;
// The lower screen in pixels, where the stylus is held on the map (the
// script's spot), and the box round a marker searched for its colour: the
// go-to marker is cyan, the hero's marker red; some tens of their pixels
// are in a box round them.
constexpr float kLowerWidth = 320.0f, kLowerHeight = 240.0f;
constexpr int kHeldX = 200, kHeldY = 60;
constexpr int kMarkerBox = 12;
constexpr uint32_t kMarkerPixels = 30;
constexpr uint8_t kCyanRedAtMost = 100, kCyanGreenBlueAtLeast = 180;
constexpr uint8_t kHeroRedAtLeast = 180, kHeroGreenBlueAtMost = 60;
// The question's dialog: its purple frame across the lower screen's middle.
constexpr uint32_t kDialogPixels = 20000;
constexpr uint8_t kPurpleRedLow = 55, kPurpleRedHigh = 100, kPurpleGreenAtMost = 45, kPurpleBlueLow = 65,
                  kPurpleBlueHigh = 115;
// A marker's centre is half its size from its corner.
constexpr float kHalf = 0.5f;
// Map positions are told to two decimals.
constexpr float kHundredths = 100.0f;

uint32_t NameCrc(const char* name)
{
    return BUCRCGenerate(name);
}

std::string StateText(const BaseObject* logic)
{
    if (logic == nullptr)
        return "gone";
    const uint32_t state = logic->GetCurrentState(kMainSlot);
    return state == kNoState ? "rest" : std::to_string(state);
}

// The place a map point is, by its object.
std::string PlaceOf(const MapPOI* poi)
{
    for (const MapPlace& place : kPlaces)
        if (LogicNamed(NameCrc(place.point)) == poi)
            return place.label;
    return "unknown";
}

// A position on the map, as a place when its icon stands there.
std::string MapPosText(const BXVector2& pos)
{
    for (const MapPlace& place : kPlaces) {
        const BXVector2 icon = HUD(NameCrc((std::string(place.point) + "Icon").c_str())).GetPos();
        if (pos.x == icon.x && pos.y == icon.y)
            return place.label;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f,%.2f", std::round(pos.x * kHundredths) / kHundredths,
                  std::round(pos.y * kHundredths) / kHundredths);
    return text;
}

class SampleMapTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_APARTMENT_HUB_DIR; }
    std::string Script() const override { return kScript; }

    void SetUp() override
    {
        HeroTraceTest::SetUp();
        host::SystemAllocationScope system;
        host::Config().dumpFramesDir = Root() + "/frames";
        host::Config().dumpEvery = kDumpEvery;
        host::Config().dumpFrom = 0;
    }

    void TearDown() override
    {
        {
            host::SystemAllocationScope system;
            host::Config().dumpFramesDir.clear();
        }
        HeroTraceTest::TearDown();
    }

    void OnFrame(int64_t frame) override
    {
        const auto* hub = static_cast<const ApartmentController*>(LogicNamed(NameCrc(kControllerName)));
        Track("hub state", StateText(hub));
        if (hub != nullptr) {
            Track("hub shows", kObjects[std::min(hub->GetSelectedIndex(), kObjectCount - 1)].name);
            Track("hub cursor", kObjects[std::min(hub->GetTargetIndex(), kObjectCount - 1)].name);
        }
        const auto* map = static_cast<const Map*>(LogicNamed(MapPOI::kMapScreenName));
        Track("map state", StateText(map));
        if (map == nullptr)
            return;
        Track("map places", std::to_string(map->GetPointCount()));
        const uint32_t selected = map->GetSelected();
        Track("map selects", selected < map->GetPointCount() ? PlaceOf(map->GetPoint(selected).mpPoi) : "none");
        if (map->GetCurrentState(kMainSlot) == Map::STATE_ACTIVE && mMapAt < 0)
            mMapAt = frame;
        if (selected < map->GetPointCount() && mSelectedAt < 0)
            mSelectedAt = frame;
        TrackMarkers(map, frame);
        for (const MapPlace& place : kPlaces) {
            const auto* relay =
                static_cast<const SampleRelay*>(LogicNamed(NameCrc((std::string(place.point) + "Relay").c_str())));
            Track(std::string(place.label) + " chosen",
                  relay != nullptr ? std::to_string(relay->GetFiredCount()) : "gone");
        }
    }

    // The go-to marker wherever it is put; the hero's marker where a walk
    // ends. The frames of the hold, the walk's end and the question.
    void TrackMarkers(const Map* map, int64_t frame)
    {
        const HUD goTo(NameCrc(kGoToMarkerName));
        const HUD hero(NameCrc(kHeroMarkerName));
        Track("go-to marker at", MapPosText(goTo.GetPos()));
        const uint32_t state = map->GetCurrentState(kMainSlot);
        if (state == Map::STATE_SCROLLING && mHeldAt < 0)
            mHeldAt = frame;
        if (state == Map::STATE_GO_TO)
            mWalking = true;
        if (state != Map::STATE_GO_TO && mWalking) {
            mWalking = false;
            Track("hero marker at", MapPosText(hero.GetPos()));
            if (mWalkedAt < 0) {
                mWalkedAt = frame;
                const HUD picture(NameCrc(kMapPictureName));
                const BXVector2 centre = hero.GetPos() + hero.GetSize() * kHalf;
                const BXVector2 at =
                    picture.GetPos() + BXVector2(centre.x * picture.GetSize().x, centre.y * picture.GetSize().y);
                mWalkedToX = static_cast<int>(at.x * kLowerWidth);
                mWalkedToY = static_cast<int>(at.y * kLowerHeight);
            }
        }
        if (state == Map::STATE_CONFIRM_ACTIVATE_POI && mAskedAt < 0)
            mAskedAt = frame;
    }

    void Track(const std::string& what, const std::string& now)
    {
        std::string& last = mLast[what];
        if (last == now)
            return;
        last = now;
        mText += what + ": " + now + "\n";
    }

    // The first dump at or after the frame, one screen of it.
    PngPicture Dump(int64_t frame, const char* screen) const
    {
        const int64_t dumped = (frame + kDumpEvery - 1) / kDumpEvery * kDumpEvery;
        char name[48];
        std::snprintf(name, sizeof name, "/frame_%06lld_%s.png", static_cast<long long>(dumped), screen);
        PngPicture picture;
        EXPECT_TRUE(picture.Read(Root() + "/frames" + name)) << name;
        return picture;
    }

    std::map<std::string, std::string> mLast;
    std::string mText;
    int64_t mMapAt = -1;
    int64_t mSelectedAt = -1;
    int64_t mHeldAt = -1;
    int64_t mWalkedAt = -1;
    int64_t mAskedAt = -1;
    bool mWalking = false;
    // The hero's marker's centre on the lower screen, in pixels, when the
    // first walk ended.
    int mWalkedToX = 0, mWalkedToY = 0;
};

bool Letter(const uint8_t* c)
{
    return c[0] >= kLetterAtLeast && c[1] >= kLetterAtLeast && c[2] >= kLetterAtLeast;
}

// The pixels matching within a box of the given half size round a pixel.
uint32_t CountNear(const PngPicture& picture, int x, int y, int half, bool (*match)(const uint8_t*))
{
    uint32_t count = 0;
    for (int py = std::max(0, y - half); py < std::min<int>(picture.height, y + half); ++py)
        for (int px = std::max(0, x - half); px < std::min<int>(picture.width, x + half); ++px)
            count += match(&picture.rgb[(size_t(py) * picture.width + px) * PngPicture::kChannels]) ? 1 : 0;
    return count;
}

bool Cyan(const uint8_t* c)
{
    return c[0] <= kCyanRedAtMost && c[1] >= kCyanGreenBlueAtLeast && c[2] >= kCyanGreenBlueAtLeast;
}

bool HeroRed(const uint8_t* c)
{
    return c[0] >= kHeroRedAtLeast && c[1] <= kHeroGreenBlueAtMost && c[2] <= kHeroGreenBlueAtMost;
}

bool DialogPurple(const uint8_t* c)
{
    return c[0] >= kPurpleRedLow && c[0] <= kPurpleRedHigh && c[1] <= kPurpleGreenAtMost && c[2] >= kPurpleBlueLow &&
           c[2] <= kPurpleBlueHigh;
}

// The city's streets and blocks: greys.
bool CityGrey(const uint8_t* c)
{
    const uint8_t low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
    return low >= kGreyLow && high <= kGreyHigh && high - low <= kGreySpread;
}

// A place's icon: yellow at rest, orange highlighted.
bool Warm(const uint8_t* c)
{
    return c[0] >= kWarmRedAtLeast && c[1] >= kWarmGreenAtLeast && c[2] <= kWarmBlueAtMost;
}

TEST_F(SampleMapTest, TheWindowOpensTheMapWhosePlacesArePickedWalkedToAndChosen)
{
    ASSERT_TRUE(RunEngine());
    goldentext::ExpectSame(mText, kGolden, "SampleMap.actual.txt");

    // The map: the city over the lower screen with the places' icons; on
    // the upper screen its title and how to use it.
    ASSERT_GE(mMapAt, 0) << mText;
    const PngPicture mapLower = Dump(mMapAt + kSettleFrames, "lower");
    EXPECT_GE(Count(mapLower, CityGrey), kMapPixels);
    EXPECT_GE(Count(mapLower, Warm), kIconPixels);
    EXPECT_GE(Count(Dump(mMapAt + kSettleFrames, "upper"), Letter), kLetterPixels);

    // A place selected: its icon highlighted on the lower screen, its name
    // and what it is about on the upper.
    ASSERT_GE(mSelectedAt, 0) << mText;
    EXPECT_GE(Count(Dump(mSelectedAt + kSettleFrames, "lower"), Warm), kIconPixels);
    EXPECT_GE(Count(Dump(mSelectedAt + kSettleFrames, "upper"), Letter), 2 * kLetterPixels);

    // The stylus held on an open spot: the go-to marker under it.
    ASSERT_GE(mHeldAt, 0) << mText;
    EXPECT_GE(CountNear(Dump(mHeldAt + kSettleFrames, "lower"), kHeldX, kHeldY, kMarkerBox, Cyan), kMarkerPixels);

    // The walk's end: the hero's marker where the go-to marker stands.
    ASSERT_GE(mWalkedAt, 0) << mText;
    EXPECT_GE(CountNear(Dump(mWalkedAt + kSettleFrames, "lower"), mWalkedToX, mWalkedToY, kMarkerBox, HeroRed),
              kMarkerPixels);

    // Arrived on a place: the question in its dialog, in readable letters.
    ASSERT_GE(mAskedAt, 0) << mText;
    const PngPicture asked = Dump(mAskedAt + kSettleFrames, "lower");
    EXPECT_GE(Count(asked, DialogPurple), kDialogPixels);
    EXPECT_GE(Count(asked, Letter), kLetterPixels);
}

} // namespace

} // namespace SampleMapTest_cpp
