// The GameObj family of the engine API (79 slots on this platform): handles
// and names, copying and killing, the hierarchy, placement, groups, time
// scale, activation and pausing, package membership, timers, automatic
// deactivation, parameter blocks and the discardable data of the resources
// an object uses. Every slot resolves objects of any type.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/GameObj/GameObjectTypes.h"

class BUVector3;
struct BaseArgs;
struct GetObjParams;
struct GODeactivableDistances;

// clang-format off
#define APIGameObj_SLOTS(S)                                                                                           \
    S(GameObjHandle, Copy, (GameObjHandle, GetObjParams*, const BaseArgs*, unsigned int flags))                     \
    S(GameObjHandle, GetGameObj, (GameObjHandle, GetObjParams*))                                                    \
    S(GameObjHandle, GetObjByName, (const char*))                                                                   \
    S(const char*, GetObjName, (GameObjHandle, GetObjParams*))                                                      \
    S(void, SetObjName, (GameObjHandle, GetObjParams*, char*))                                                      \
    S(void, Kill, (GameObjHandle, GetObjParams*))                                                                   \
    S(void, KillWithChildren, (GameObjHandle, GetObjParams*))                                                       \
    S(bool, IsKilled, (GameObjHandle, GetObjParams*))                                                               \
    S(GameObjHandle, GetParent, (GameObjHandle, GetObjParams*))                                                     \
    S(void, LeaveParent, (GameObjHandle, GetObjParams*))                                                            \
    S(unsigned int, GetParentBone, (GameObjHandle, GetObjParams*))                                                  \
    S(GameObjHandle, GetChild, (GameObjHandle, GetObjParams*))                                                      \
    S(GameObjHandle, GetSibling, (GameObjHandle, GetObjParams*))                                                    \
    S(void, AddChild, (GameObjHandle, GetObjParams*, GameObjHandle, GetObjParams*))                                 \
    S(void, GetPos, (GameObjHandle, GetObjParams*, BUVector3*, BUVector3*, BUVector3*, BUVector3*))                 \
    S(void, GetLocalPos, (GameObjHandle, GetObjParams*, BUVector3*, BUVector3*, BUVector3*, BUVector3*))            \
    S(void, SetPos, (GameObjHandle, GetObjParams*, const BUVector3*, const BUVector3*, const BUVector3*))           \
    S(void, SetPosAt, (GameObjHandle, GetObjParams*, const BUVector3*, const BUVector3*, const BUVector3*))         \
    S(void, SetYawPitchRoll, (GameObjHandle, GetObjParams*, float, float, float))                                   \
    S(void, Rotate, (GameObjHandle, GetObjParams*, const BUVector3&, float))                                        \
    S(unsigned int, GetGroupMask, (GameObjHandle, GetObjParams*))                                                   \
    S(void, AddGroupMask, (GameObjHandle, GetObjParams*, unsigned int))                                             \
    S(void, RemoveGroupMask, (GameObjHandle, GetObjParams*, unsigned int))                                          \
    S(unsigned int, GetGroupId, (GameObjHandle, GetObjParams*))                                                     \
    S(void, SetGroupId, (GameObjHandle, GetObjParams*, unsigned int))                                               \
    S(void, SetTimeScale, (GameObjHandle, GetObjParams*, float))                                                    \
    S(float, GetTimeScale, (GameObjHandle, GetObjParams*))                                                          \
    S(void, SetScaleWithEngine, (GameObjHandle, GetObjParams*, bool))                                               \
    S(bool, GetScaleWithEngine, (GameObjHandle, GetObjParams*))                                                     \
    S(void, Activate, (GameObjHandle, GetObjParams*, unsigned int))                                                 \
    S(bool, IsActive, (GameObjHandle, GetObjParams*))                                                               \
    S(void, AutoDeactivationSetReferenceObject, (GameObjHandle, GetObjParams*))                                     \
    S(void, AutoDeactivationAddDeactivableObjects, (GameObjHandle, GetObjParams*, const GODeactivableDistances&))   \
    S(void, AutoDeactivationRemoveDeactivableObjects, (GameObjHandle, GetObjParams*))                               \
    S(void, Scale, (GameObjHandle, GetObjParams*, const BUVector3&))                                                \
    S(void, SetPackage, (GameObjHandle, GetObjParams*, unsigned int))                                               \
    S(unsigned int, GetPackage, (GameObjHandle, GetObjParams*))                                                     \
    S(void, Pause, (GameObjHandle, GetObjParams*, bool))                                                            \
    S(bool, IsPaused, (GameObjHandle, GetObjParams*))                                                               \
    S(void, SetPackagePausable_Deprecated, (GameObjHandle, GetObjParams*, bool))                                    \
    S(bool, HasPhysic, (GameObjHandle, GetObjParams*))                                                              \
    S(unsigned int, TimerCreate, (GameObjHandle, GetObjParams*, unsigned int))                                      \
    S(void, TimerKill, (unsigned int))                                                                              \
    S(void, TimerReset, (unsigned int))                                                                             \
    S(float, TimerGetTime, (unsigned int))                                                                          \
    S(void, TimerSetInterval, (unsigned int, float))                                                                \
    S(void, TimerStart, (unsigned int))                                                                             \
    S(void, TimerStop, (unsigned int))                                                                              \
    S(void, TimerUseScale, (unsigned int, bool))                                                                    \
    S(GameObjectTypes_e, GetType, (GameObjHandle, GetObjParams*))                                                   \
    S(GameObjHandle, FindGameObjFromCRC, (GameObjectTypes_e, unsigned int))                                         \
    S(unsigned int, GetGameObjCRC, (GameObjHandle, GetObjParams*))                                                  \
    S(unsigned int, TimerSingleShot, (GameObjHandle, GetObjParams*, unsigned int, float, bool))                     \
    S(bool, IsCopyAllowed, ())                                                                                      \
    S(void, GetAutoDeactivationDistances, (GameObjHandle, GetObjParams*, GODeactivableDistances&))                  \
    S(GameObjHandle, GetSourceGameObj, (GameObjHandle, GetObjParams*))                                              \
    S(void, SafeSetPos, (GameObjHandle, GetObjParams*, const BUVector3*, const BUVector3*, const BUVector3*))       \
    S(void, SafeSetPosAt, (GameObjHandle, GetObjParams*, const BUVector3*, const BUVector3*, const BUVector3*))     \
    S(unsigned int, Unfilled58, ())                                                                                 \
    S(void, AutoDeactivationRemoveReferenceObject, ())                                                              \
    S(void, LoadUsedResourcesDiscardableData, (GameObjHandle, GetObjParams*))                                       \
    S(void, UnloadUsedResourcesDiscardableData, (GameObjHandle, GetObjParams*))                                     \
    S(unsigned int, GetPackagePausableMask, (GameObjHandle, GetObjParams*))                                         \
    S(void, SetPackagePausableMask, (GameObjHandle, GetObjParams*, unsigned int))                                   \
    S(bool, IsUsedResourcesDiscardableDataLoaded, (GameObjHandle, GetObjParams*))                                   \
    S(void, SetScaleWithPackage, (GameObjHandle, GetObjParams*, bool))                                              \
    S(bool, GetScaleWithPackage, (GameObjHandle, GetObjParams*))                                                    \
    S(unsigned int, GetParamBlock_Deprecated1, (GameObjHandle, GetObjParams*))                                      \
    S(unsigned int, GetActivationState, (GameObjHandle, GetObjParams*))                                             \
    S(unsigned int, GetParamBlock_Deprecated, (GameObjHandle, GetObjParams*, unsigned int))                         \
    S(unsigned int, GetParamBlockCount, (GameObjHandle, GetObjParams*))                                             \
    S(unsigned int, FindParamBlockIndexFromCRC, (GameObjHandle, GetObjParams*, unsigned int))                       \
    S(const void*, GetParamBlock, (GameObjHandle, GetObjParams*, unsigned int))                                     \
    S(void, SetScaledPos, (GameObjHandle, GetObjParams*, const BUVector3*, const BUVector3*, const BUVector3*,     \
                           const BUVector3*))                                                                       \
    S(void, SafeSetScaledPos, (GameObjHandle, GetObjParams*, const BUVector3*, const BUVector3*, const BUVector3*, \
                               const BUVector3*))                                                                   \
    S(void, TranslateGOWithUpAndAtLimitations, (GameObjHandle, GetObjParams*, const BUVector3&, const BUVector3&))  \
    S(void, LeaveParentResetScale, (GameObjHandle, GetObjParams*))                                                  \
    S(void, SetRenderPosOverrideMgr, (GameObjHandle, GetObjParams*))                                                \
    S(void, SetEnableRenderPosOverride, (GameObjHandle, GetObjParams*, bool))
// clang-format on
GLAPI_DECLARE_TABLE(APIGameObj, APIGameObj_SLOTS)

inline constexpr char APIGameObjName[] = "GameObj";

class GLAPIGameObj : public GLBaseAPI_t<APIGameObj, APIGameObjName> {
public:
    static constexpr unsigned kPlatformSlotCount = 79;
    static_assert(APIGameObj::kSlotCount == kPlatformSlotCount);

    // Copy flags: also copy the children; passed on to the manager's copy.
    static constexpr unsigned int kCopyChildren = 0x1;
    static constexpr unsigned int kCopyOption = 0x4;
    // Activate modes: 1 switches on; 2 (and any other) switches off, 2
    // with the unregistering argument.
    static constexpr unsigned int kActivateOn = 1;
    static constexpr unsigned int kActivateOffUnregister = 2;
    // A lookup that finds no index.
    static constexpr unsigned int kNotFound = 0xFFFFFFFFu;

    void InitAPI() override;

    // --- Handles, names, copying and killing ---------------------------------
    // A copy of the first designated object (with copies of its children
    // under kCopyChildren), in the running logic's package when that package
    // depends on the source's; -1 when there is nothing to copy.
    static GameObjHandle Copy(GameObjHandle handle, GetObjParams* params, const BaseArgs* args, unsigned int flags);
    static GameObjHandle GetGameObj(GameObjHandle handle, GetObjParams* params);
    // Names are not kept: only "" names an object, the first one met.
    static GameObjHandle GetObjByName(const char* name);
    static const char* GetObjName(GameObjHandle handle, GetObjParams* params);
    static void SetObjName(GameObjHandle handle, GetObjParams* params, char* name);
    static void Kill(GameObjHandle handle, GetObjParams* params);
    static void KillWithChildren(GameObjHandle handle, GetObjParams* params);
    // True for the handles 0 and -1 and whatever resolves nothing.
    static bool IsKilled(GameObjHandle handle, GetObjParams* params);
    static bool IsCopyAllowed();
    static unsigned int GetGameObjCRC(GameObjHandle handle, GetObjParams* params);
    // The object of that type (265: any) with the name id; the name 0x80000001
    // is the calling object's handle, -1 finds nothing.
    static GameObjHandle FindGameObjFromCRC(GameObjectTypes_e type, unsigned int nameId);
    // The object's type; 256 when there is none.
    static GameObjectTypes_e GetType(GameObjHandle handle, GetObjParams* params);
    // The object this one was copied from.
    static GameObjHandle GetSourceGameObj(GameObjHandle handle, GetObjParams* params);

    // --- Hierarchy -------------------------------------------------------------
    static GameObjHandle GetParent(GameObjHandle handle, GetObjParams* params);
    static void LeaveParent(GameObjHandle handle, GetObjParams* params);
    static void LeaveParentResetScale(GameObjHandle handle, GetObjParams* params);
    // The index of the bone of a 3D parent the object hangs from; 255 when
    // there is none.
    static unsigned int GetParentBone(GameObjHandle handle, GetObjParams* params);
    // Hierarchy of the first designated object; -1 when there is none.
    static GameObjHandle GetChild(GameObjHandle handle, GetObjParams* params);
    static GameObjHandle GetSibling(GameObjHandle handle, GetObjParams* params);
    // Makes every object the child handle names a child of the parent
    // object (leaving a previous parent first) and refreshes its sound
    // position; nothing when the parent is not found.
    static void AddChild(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                         GetObjParams* childParams);

    // --- Placement ---------------------------------------------------------------
    // The first designated object's world axes and position into the outputs
    // given; right (1, 0, 0), up (0, 1, 0), at (0, 0, 1) at the origin when
    // there is none.
    static void GetPos(GameObjHandle handle, GetObjParams* params, BUVector3* right, BUVector3* up, BUVector3* at,
                       BUVector3* position);
    // The same from the local matrix; four zero vectors when there is none.
    static void GetLocalPos(GameObjHandle handle, GetObjParams* params, BUVector3* right, BUVector3* up, BUVector3* at,
                            BUVector3* position);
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
    // The rows as given, scale included; nothing unless all three are given.
    static void SetScaledPos(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                             const BUVector3* right, const BUVector3* position);
    static void SafeSetScaledPos(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                                 const BUVector3* right, const BUVector3* position);
    static void SetYawPitchRoll(GameObjHandle handle, GetObjParams* params, float yaw, float pitch, float roll);
    // Turns the local axes about axis by angle radians; 0 does nothing.
    static void Rotate(GameObjHandle handle, GetObjParams* params, const BUVector3& axis, float angle);
    // Gives each local axis the length of its component of scale.
    static void Scale(GameObjHandle handle, GetObjParams* params, const BUVector3& scale);
    // Moves by delta and turns to at about the vertical, keeping up.
    static void TranslateGOWithUpAndAtLimitations(GameObjHandle handle, GetObjParams* params, const BUVector3& at,
                                                  const BUVector3& delta);

    // --- Groups, time scale, activation, pausing, packages ------------------------
    static unsigned int GetGroupMask(GameObjHandle handle, GetObjParams* params);
    static void AddGroupMask(GameObjHandle handle, GetObjParams* params, unsigned int mask);
    static void RemoveGroupMask(GameObjHandle handle, GetObjParams* params, unsigned int mask);
    static unsigned int GetGroupId(GameObjHandle handle, GetObjParams* params);
    static void SetGroupId(GameObjHandle handle, GetObjParams* params, unsigned int id);
    // Emitters take any finite scale, other objects only one of 0 or more.
    static void SetTimeScale(GameObjHandle handle, GetObjParams* params, float scale);
    static float GetTimeScale(GameObjHandle handle, GetObjParams* params);
    static void SetScaleWithEngine(GameObjHandle handle, GetObjParams* params, bool scaled);
    static bool GetScaleWithEngine(GameObjHandle handle, GetObjParams* params);
    static void SetScaleWithPackage(GameObjHandle handle, GetObjParams* params, bool scaled);
    static bool GetScaleWithPackage(GameObjHandle handle, GetObjParams* params);
    // Off the main thread, or for an object between states or running its
    // own logic in the logic or object phase, the change is queued to the
    // manager's next activation pass.
    static void Activate(GameObjHandle handle, GetObjParams* params, unsigned int mode);
    static bool IsActive(GameObjHandle handle, GetObjParams* params);
    // Bit 0: switched on; bit 1: in range.
    static unsigned int GetActivationState(GameObjHandle handle, GetObjParams* params);
    // A held pause survives Pause(false).
    static void Pause(GameObjHandle handle, GetObjParams* params, bool paused);
    static bool IsPaused(GameObjHandle handle, GetObjParams* params);
    // Membership follows the package's pause at once.
    static void SetPackage(GameObjHandle handle, GetObjParams* params, unsigned int package);
    static unsigned int GetPackage(GameObjHandle handle, GetObjParams* params);
    static void SetPackagePausable_Deprecated(GameObjHandle handle, GetObjParams* params, bool pausable);
    static unsigned int GetPackagePausableMask(GameObjHandle handle, GetObjParams* params);
    static void SetPackagePausableMask(GameObjHandle handle, GetObjParams* params, unsigned int mask);
    static bool HasPhysic(GameObjHandle handle, GetObjParams* params);

    // --- Automatic deactivation ------------------------------------------------------
    static void AutoDeactivationSetReferenceObject(GameObjHandle handle, GetObjParams* params);
    static void AutoDeactivationRemoveReferenceObject();
    static void AutoDeactivationAddDeactivableObjects(GameObjHandle handle, GetObjParams* params,
                                                      const GODeactivableDistances& distances);
    static void AutoDeactivationRemoveDeactivableObjects(GameObjHandle handle, GetObjParams* params);
    // Untouched when there is no object.
    static void GetAutoDeactivationDistances(GameObjHandle handle, GetObjParams* params, GODeactivableDistances& out);

    // --- Timers ------------------------------------------------------------------------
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

    // --- Parameter blocks, discardable data, render position override -----------------
    // The first word of a present block's record (its size); 0 without one.
    static unsigned int GetParamBlock_Deprecated1(GameObjHandle handle, GetObjParams* params);
    static unsigned int GetParamBlock_Deprecated(GameObjHandle handle, GetObjParams* params, unsigned int index);
    static unsigned int GetParamBlockCount(GameObjHandle handle, GetObjParams* params);
    static unsigned int FindParamBlockIndexFromCRC(GameObjHandle handle, GetObjParams* params, unsigned int crc);
    // The block (a GLParamBlock) when it is present and holds data; null
    // otherwise, an index past the count included.
    static const void* GetParamBlock(GameObjHandle handle, GetObjParams* params, unsigned int index);
    static void LoadUsedResourcesDiscardableData(GameObjHandle handle, GetObjParams* params);
    static void UnloadUsedResourcesDiscardableData(GameObjHandle handle, GetObjParams* params);
    static bool IsUsedResourcesDiscardableDataLoaded(GameObjHandle handle, GetObjParams* params);
    static void SetRenderPosOverrideMgr(GameObjHandle handle, GetObjParams* params);
    static void SetEnableRenderPosOverride(GameObjHandle handle, GetObjParams* params, bool enabled);

private:
    void InitPlacementSlots();
    void InitStateSlots();
    void InitTimerSlots();
    void InitDataSlots();
};

extern APIGameObj* gpAPIGameObj;
