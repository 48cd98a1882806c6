// Keeps the level's active ledge splines (each registers itself by a posted
// message while its object is active) and finds the one nearest a point for
// the hero's ledge run, crawl, perch and hurt. The list is class-wide: it
// outlives the manager and a new manager empties it.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BXMatrix3;
class BXVector3;
struct BaseArgs;

class LedgeRunManager : public BaseLogic {
public:
    static constexpr uint32_t kuiMaxSplines = 128;
    // Posted by the splines; payload: the spline's handle.
    static constexpr uint32_t kMsgRegisterSpline = 0x612739E8;
    static constexpr uint32_t kMsgUnregisterSpline = 0x996F6A6C;
    // GetSpline flags: reject points below, behind (with an orientation) or
    // above pos; measure the distance without the height.
    static constexpr uint32_t kFlagRejectBelow = 0x1;
    static constexpr uint32_t kFlagRejectBehind = 0x2;
    static constexpr uint32_t kFlagRejectAbove = 0x4;
    static constexpr uint32_t kFlagIgnoreHeight = 0x8;

    // Registration order, except that an unregistration moves the last
    // handle into the freed place.
    static StaticArray<GameObjHandle, kuiMaxSplines> smhSplines;

    explicit LedgeRunManager(const BaseArgs* args);
    ~LedgeRunManager() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    // Takes the first entry equal to the handle out of the list; nothing for
    // an unknown handle.
    static void HandleUnregisterSpline(GameObjHandle spline);

    // The listed spline whose nearest point lies within radius of pos and is
    // nearest (the earlier one on a tie), skipping `ignore`, killed objects
    // and points the flags reject; its point, direction and parameter go to
    // the outputs given. -1, outputs untouched, when none.
    static GameObjHandle GetSpline(const BXVector3& pos, const BXMatrix3* ori, float radius, uint32_t flags,
                                   BXVector3* outPoint, BXVector3* outTangent, float* outParam, GameObjHandle ignore);

private:
    GameObjHandle mhSelf;
};

BaseObject* GLInstanciateLedgeRunManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
