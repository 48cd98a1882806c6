// Marks a spline object of the level as a tracker spline: its handle stays
// in a class-wide list, at most once, from its post-initialisation until
// its destruction.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

class ArkelTrackerSpline : public BaseLogic {
public:
    static constexpr uint32_t kuiMaxSplines = 64;

    static StaticArray<GameObjHandle, kuiMaxSplines> smSplineArray;

    explicit ArkelTrackerSpline(const BaseArgs* args);
    ~ArkelTrackerSpline() override;

    void PostInit() override;

    // Appends the spline unless the list is full or already holds it.
    static void RegisterSpline(GameObjHandle spline);
    // Takes the first entry equal to the handle out (the last entry moves
    // into its place); nothing for an unknown handle.
    static void UnregisterSpline(GameObjHandle spline);

private:
    GameObjHandle mhSelf;
};

BaseObject* GLInstanciateArkelTrackerSpline(const BaseArgs* args, uint32_t* first, uint32_t* second);
