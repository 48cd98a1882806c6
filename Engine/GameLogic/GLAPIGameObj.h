// The GameObj family of the engine API (79 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

#define APIGameObj_SLOTS(S)
GLAPI_DECLARE_TABLE(APIGameObj, APIGameObj_SLOTS)

inline constexpr char APIGameObjName[] = "GameObj";

class GLAPIGameObj : public GLBaseAPI_t<APIGameObj, APIGameObjName> {
public:
    static constexpr unsigned kPlatformSlotCount = 79;

    void InitAPI() override;

    // Makes every object the child handle names a child of the parent
    // object (leaving a previous parent first) and refreshes its sound
    // position; nothing when the parent is not found.
    static void AddChild(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                         GetObjParams* childParams);

    // Timers by handle. Creation gives the timer to the first object named
    // that gets one and returns its handle, 0 when none does; the other
    // operations do nothing for a handle that names no timer.
    static unsigned int TimerCreate(GameObjHandle handle, GetObjParams* params, unsigned int value);
    static void TimerKill(unsigned int timer);
    static void TimerReset(unsigned int timer);
    // 0 for a handle that names no timer.
    static float TimerGetTime(unsigned int timer);
    static void TimerSetInterval(unsigned int timer, float interval);
    static void TimerStart(unsigned int timer);
    static void TimerStop(unsigned int timer);
    // True: the timer counts the object's scaled step; false: the engine's
    // clamped frame time.
    static void TimerUseScale(unsigned int timer, bool useScale);
    // A running timer that fires once and goes.
    static unsigned int TimerSingleShot(GameObjHandle handle, GetObjParams* params, unsigned int value, float interval,
                                        bool useScale);
};

extern APIGameObj* gpAPIGameObj;
