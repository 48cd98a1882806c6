// The apartment hub and its city map as a player meets them, in this
// process on the hub's own ROM with the player's input script: the
// navigation camera starts on the television and the cursor turns it to
// the window onto the city, whose selection opens the map; on the map the
// +Control Pad moves the selection between places and A chooses one: its
// relay hears of it (and tells the hub) and the map closes, handing the
// hub back to navigation. Opened again, a tap on a place's icon selects it
// and a second tap chooses it. The television is then selected and left
// again.
// The trace tells what changed, never when; the frames dumped show the map
// with its places on the lower screen and, on the upper screen, the map's
// title and the selected place's panel in readable letters.
#include <algorithm>
#include <cstdint>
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
#include "Gamelogic/Sample/SampleApartmentHubLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "HeroTraceTest.h"
#include "PngPicture.h"

namespace SampleMapTest_cpp {

namespace {

using namespace samplehero::hub;
using Map = HUDLevelSelectionMap;

constexpr const char* kScript = "input/SampleMap.txt";
constexpr const char* kGolden = "golden/SampleMap.txt";
constexpr unsigned kFrames = 660;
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

uint32_t NameCrc(const char* name)
{
    return BUCRCGenerate(name);
}

const BaseObject* LogicNamed(uint32_t name)
{
    const GameObjHandle handle = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
    GOGameObj* object = handle != kNoGameObjHandle ? GOGameObjMgr::ResolveHandle(handle, false) : nullptr;
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const BaseObject*>(object->logicInstances->GetLogic());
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
        for (const MapPlace& place : kPlaces) {
            const auto* relay =
                static_cast<const SampleRelay*>(LogicNamed(NameCrc((std::string(place.point) + "Relay").c_str())));
            Track(std::string(place.label) + " chosen",
                  relay != nullptr ? std::to_string(relay->GetFiredCount()) : "gone");
        }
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
};

uint32_t Count(const PngPicture& picture, bool (*match)(const uint8_t*))
{
    uint32_t count = 0;
    for (size_t p = 0; p + 2 < picture.rgb.size(); p += PngPicture::kChannels)
        count += match(&picture.rgb[p]) ? 1 : 0;
    return count;
}

bool Letter(const uint8_t* c)
{
    return c[0] >= kLetterAtLeast && c[1] >= kLetterAtLeast && c[2] >= kLetterAtLeast;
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

TEST_F(SampleMapTest, TheWindowOpensTheMapWhosePlacesArePickedAndChosen)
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
}

} // namespace

} // namespace SampleMapTest_cpp
