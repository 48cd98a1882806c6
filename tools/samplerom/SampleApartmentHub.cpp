#include "SampleApartmentHub.h"

#include <array>
#include <string>
#include <vector>

#include "Gamelogic/BaseGameplay/HUD/HUDLevelSelectionMap.h"
#include "Gamelogic/BaseGameplay/Objects/ApartmentController.h"
#include "Gamelogic/BaseGameplay/Objects/ApartmentObjectTV.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI_Trigger.h"
#include "Gamelogic/Sample/SampleApartmentHubLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleFrontEnd.h"
#include "SampleHeroCameras.h"
#include "SampleHeroMachinery.h"
#include "SampleLinkedArgs.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace hub;
using samplelinked::Action;
using samplelinked::LinkedArgs;

constexpr uint32_t kNoName = 0xFFFFFFFFu;

// The room: a floor round the hero, walls behind the hub objects and to
// either side, and the objects' pieces: the television on its stand, the
// window in the back wall, the poster on its board.
constexpr float kRoomHalfWidth = 8.0f, kRoomBack = 9.2f, kRoomFront = -8.0f;
constexpr float kWallThickness = 0.4f, kWallHeight = 4.0f;
constexpr uint32_t kFloorColour = 0x6A4E38FFu, kWallColour = 0xB8B0A0FFu;
constexpr uint32_t kTelevisionColour = 0x202028FFu, kWindowColour = 0x70B0E8FFu, kPosterColour = 0xE08828FFu;
constexpr Block kTelevision = {-5.0f, -3.0f, 5.8f, 6.2f, 3.2f};
constexpr Block kWindow = {-2.0f, 2.0f, 8.6f, 8.8f, 3.6f};
constexpr Block kPoster = {3.2f, 4.8f, 5.9f, 6.1f, 3.2f};

std::vector<Quad> Quads(const std::vector<Block>& blocks)
{
    std::vector<Quad> quads;
    for (const Block& block : blocks)
        for (const Quad& quad : BlockQuads(block))
            quads.push_back(quad);
    return quads;
}

std::vector<Piece> RoomPieces()
{
    const float w = kRoomHalfWidth, t = kWallThickness, h = kWallHeight;
    const std::vector<Block> walls = {Block{-w - t, w + t, kRoomBack - t, kRoomBack, h},
                                      Block{-w - t, -w, kRoomFront, kRoomBack, h},
                                      Block{w, w + t, kRoomFront, kRoomBack, h}};
    return {{"HubFloor", kFloorColour, {Top(-w, w, kRoomFront, kRoomBack, kFloorY)}},
            {"HubWalls", kWallColour, Quads(walls)},
            {"HubTelevisionSet", kTelevisionColour, Quads({kTelevision})},
            {"HubWindowPane", kWindowColour, Quads({kWindow})},
            {"HubPosterBoard", kPosterColour, Quads({kPoster})}};
}

GameObjRecord LogicObject(NameCrcFn crc, const char* name, const char* logicClass, const Bytes& args,
                          const std::array<float, 3>& at = {0.0f, 0.0f, 0.0f})
{
    GameObjRecord object = PlacedObject(crc(name), name, kNoNameHash, at[0], at[1], at[2]);
    object.logic = GameObjLogic{crc(logicClass)};
    object.logic->paramBlock = ParamBlockChunk(object.nameCrc, args);
    return object;
}

// A hub object: what being in view, selected, left and out of view again
// does (the window's selection opens the map; the others do nothing of
// their own), no close-up camera, no alternate lists and no call for
// attention.
Bytes HubObjectArgs(NameCrcFn crc, const HubObject& object, bool opensMap)
{
    const uint32_t element = crc("GLActionArgs");
    std::vector<Action> select;
    if (opensMap)
        select.push_back({MapPOI::kMapScreenName, HUDLevelSelectionMap::kActionOpen, {0, 0, kNoName, kNoName}});
    LinkedArgs args(crc(std::string(object.logicClass).append("Args").c_str()));
    args.Actions(element, {}).Actions(element, select).Actions(element, {}).Actions(element, {}).U32(kNoName);
    if (opensMap)
        return args.Build();
    constexpr uint32_t kNoAttention = 0;
    args.U32(kNoName).Actions(element, {}).Actions(element, {}).U32(kNoAttention);
    return args.Pos() == ApartmentObjectTV::kArgAttention + sizeof(uint32_t) ? args.Build() : Bytes{};
}

// The controller: its objects in cursor order, starting on the first, the
// navigation camera and the angle of its pans; no action lists.
Bytes ControllerArgs(NameCrcFn crc)
{
    const uint32_t element = crc("GLActionArgs");
    std::vector<uint32_t> names;
    for (const HubObject& object : kObjects)
        names.push_back(crc(object.name));
    LinkedArgs args(crc("ApartmentControllerArgs"));
    args.Words(names).U32(names.front()).U32(crc(kNavigationCameraName));
    args.Actions(element, {}).Actions(element, {}).F32(kPanAngle);
    for (uint32_t list = 0; list < 4; ++list)
        args.Actions(element, {});
    return args.Pos() == ApartmentController::kArgOnGetOutActionsAlt + sizeof(uint32_t) ? args.Build() : Bytes{};
}

// A place on the map: shown from the start, its icon (normal, highlighted
// half as large again), its name and what it is about in the upper
// screen's panel; choosing it tells its relay (which tells the hub the
// hero is getting out), then closes the map.
Bytes PlaceArgs(NameCrcFn crc, const MapPlace& place)
{
    constexpr uint32_t kRevealed = 1, kKeepDetecting = 0, kRegisterAtInit = 1;
    constexpr float kHighlightScale = 1.5f;
    const uint32_t element = crc("GLActionArgs");
    const std::string point = place.point;
    const Bytes icon = ArgsRecordWriter(crc("MapPOIIconArgs"))
                           .U32(crc((point + "Icon").c_str()))
                           .U32(crc("HubMapIcon"))
                           .U32(crc("HubMapIconHighlight"))
                           .F32(kHighlightScale)
                           .U32(kNoName)
                           .U32(kNoName)
                           .Build();
    const auto part = [crc](uint32_t window, uint32_t content) {
        return ArgsRecordWriter(crc("MapPOIPartArgs")).U32(window).U32(content).Build();
    };
    const Bytes description = LinkedArgs(crc("MapPOIDescriptionArgs"))
                                  .U32(crc("HubMapPanel"))
                                  .U32(crc("HubMapPanelTexture"))
                                  .Records({part(crc("HubMapCaption"), crc((point + "Name").c_str()))})
                                  .Records({part(crc("HubMapBody"), crc((point + "About").c_str()))})
                                  .Records({part(kNoName, kNoName)})
                                  .Build();
    LinkedArgs args(crc("MapPOI_TriggerArgs"));
    args.U32(kRevealed).U32(kKeepDetecting).Records({icon}).Records({description});
    args.Actions(element, {{crc((point + "Relay").c_str()), crc("HubMapChoose"), {}}}).U32(kRegisterAtInit);
    args.Actions(element, {{MapPOI::kMapScreenName, HUDLevelSelectionMap::kActionLeave, {}}});
    return args.Pos() == MapPOI_Trigger::kArgTriggerActions + sizeof(uint32_t) ? args.Build() : Bytes{};
}

} // namespace

Bytes ApartmentHubPackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course;
    course.description = "Sample ROM: the apartment hub";
    course.pieces = RoomPieces();
    course.logicClasses = {"ApartmentController", "ApartmentObjectTV", "ApartmentObjectExit",
                           "Camera3rd",           "MapPOI_Trigger",    machinery::kRelayClass};
    const samplefrontend::PauseScreens map = samplefrontend::HubMap(crc);
    course.logicClasses.insert(course.logicClasses.end(), map.classes.begin(), map.classes.end());
    course.courseHud = {map.libraries, map.records};
    course.objectsAfterHero.push_back(OrbitCamera(crc, kNavigationCameraName, "Camera3rd"));
    for (uint32_t i = 0; i < kObjectCount; ++i)
        course.objectsAfterHero.push_back(LogicObject(crc, kObjects[i].name, kObjects[i].logicClass,
                                                      HubObjectArgs(crc, kObjects[i], i == kMapObject),
                                                      kObjects[i].at));
    course.objectsAfterHero.insert(course.objectsAfterHero.end(), map.objects.begin(), map.objects.end());
    for (const MapPlace& place : kPlaces) {
        const std::string point = place.point;
        course.objectsAfterHero.push_back(LogicObject(crc, place.point, "MapPOI_Trigger", PlaceArgs(crc, place)));
        course.objectsAfterHero.push_back(RelayObject(crc, (point + "Relay").c_str(), SampleRelay::kCueAction,
                                                      kControllerName, ApartmentController::kMsgGetOut, {}, {}));
    }
    course.objectsAfterHero.push_back(LogicObject(crc, kControllerName, "ApartmentController", ControllerArgs(crc)));
    // His spawn returns him to the hub: navigation starts.
    course.respawnOnSpawn = true;
    course.respawnActions.push_back({kControllerName, ApartmentController::kActionReturn, 0});
    return HeroCoursePackage(crc, colour, course);
}

} // namespace samplehero
