// The GameObj family of the engine API (79 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/GameObj/GameObjectTypes.h"

class BUVector3;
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

    // The first designated object's world axes and position into the outputs
    // given; right (1, 0, 0), up (0, 1, 0), at (0, 0, 1) at the origin when
    // there is none.
    static void GetPos(GameObjHandle handle, GetObjParams* params, BUVector3* right, BUVector3* up, BUVector3* at,
                       BUVector3* position);
    // The same from the local matrix; four zero vectors when there is none.
    static void GetLocalPos(GameObjHandle handle, GetObjParams* params, BUVector3* right, BUVector3* up,
                            BUVector3* at, BUVector3* position);
    // Places every designated object: an orthonormal frame built around up
    // (at straightened against it), each given part applied. Zero vectors
    // stand for (0, 1, 0) and (0, 0, 1); without up only the position
    // changes. The safe forms leave a body with a key primitive unmarked.
    static void SetPos(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                       const BUVector3* position);
    static void SafeSetPos(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                           const BUVector3* position);
    // As SetPos with the frame built around at (up straightened against
    // it); the rotation applies only when both directions are given.
    static void SetPosAt(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                         const BUVector3* position);
    static void SafeSetPosAt(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                             const BUVector3* position);

    // Hierarchy of the first designated object; -1 when there is none.
    static GameObjHandle GetChild(GameObjHandle handle, GetObjParams* params);
    static GameObjHandle GetSibling(GameObjHandle handle, GetObjParams* params);
    // The object this one was copied from.
    static GameObjHandle GetSourceGameObj(GameObjHandle handle, GetObjParams* params);
    // The object's type; 256 when there is none.
    static GameObjectTypes_e GetType(GameObjHandle handle, GetObjParams* params);
    // The object of that type (265: any) with the name id; the name 0x80000001
    // is the calling object's handle, -1 finds nothing.
    static GameObjHandle FindGameObjFromCRC(GameObjectTypes_e type, unsigned int nameId);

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
