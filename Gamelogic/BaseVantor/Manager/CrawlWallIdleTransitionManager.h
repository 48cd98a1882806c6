// Keeps the level's active crawl-to-wall-idle transition objects (each
// registers itself by a posted message) and finds the first one near a
// point for the crawl's stick magnet and edge checks. The list is
// class-wide; a new manager empties it.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BXMatrix3;
class BXVector3;
struct BaseArgs;

class CrawlWallIdleTransitionManager : public BaseLogic {
public:
    static constexpr uint32_t kuiMaxObjs = 32;
    // Posted by the transition objects; payload: the object's handle.
    static constexpr uint32_t kMsgRegisterObj = 0xF9A4756C;
    static constexpr uint32_t kMsgUnregisterObj = 0xED6315A0;

    static StaticArray<GameObjHandle, kuiMaxObjs> smhObjs;

    explicit CrawlWallIdleTransitionManager(const BaseArgs* args);
    ~CrawlWallIdleTransitionManager() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    // Takes the first entry equal to the handle out of the list (the last
    // entry moves into its place); nothing for an unknown handle.
    static void HandleUnregisterObj(GameObjHandle obj);

    // The first listed live object (in list order, not the nearest) whose
    // nearest point lies within radius of pos: a spline object's nearest
    // point, a point object's position. That point goes to `nearest` when
    // given; -1 when none. ori and flags are not used.
    static GameObjHandle GetObj(const BXVector3& pos, const BXMatrix3* ori, float radius, uint32_t flags,
                                BXVector3* nearest);

private:
    GameObjHandle mhSelf;
};

BaseObject* GLInstanciateCrawlWallIdleTransitionManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
