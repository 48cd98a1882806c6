// Placement and spawning of effects: the position record that level data
// attaches to spawn and move actions turned into a position, an orientation
// and an optional parent; the surface-normal probe; copies of templates
// spawned into the right package within a distance of the player's camera;
// the weighted choice among templates; and the copies a template left on
// an object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticList.h"

struct SpawnObjectParams;

namespace ParamDescBlocks {

// Where an effect goes, relative to a reference object (angles in degrees).
struct FXPositionArgs : BaseArgs {
    // -1: the acting object.
    static constexpr size_t kReference = 12;
    static constexpr size_t kBone = 16;
    static constexpr size_t kAttach = 20;
    static constexpr size_t kOffset = 24;
    static constexpr size_t kRotateRight = 36;
    static constexpr size_t kRotateUp = 40;
    static constexpr size_t kRotateAt = 44;
    static constexpr size_t kOrientation = 48;
    static constexpr size_t kRandomYaw = 52;
    static constexpr size_t kRandomPitch = 56;
    static constexpr size_t kRandomRoll = 60;
    // -1: the reference.
    static constexpr size_t kParent = 64;
    // -1: the reference's bone.
    static constexpr size_t kParentBone = 68;
    static constexpr size_t kPlacement = 72;
    static constexpr size_t kProbeLength = 76;
    static constexpr uint32_t kSize = 80;

    enum Orientation_e : uint32_t {
        ORIENT_KEEP = 0,
        ORIENT_GROUND = 1,
        ORIENT_SURFACE_ALONG_AT = 2,
        ORIENT_RANDOM = 3,
        ORIENT_WORLD_UP = 4,
    };
    enum Placement_e : uint32_t { PLACE_AT_REFERENCE = 0, PLACE_ON_GROUND = 1 };
};

// One weighted template of a random spawn.
struct FXPossibleObjectArgs : BaseArgs {
    static constexpr size_t kWeight = 12;
    static constexpr size_t kTemplate = 16;
    static constexpr uint32_t kSize = 20;
};

struct FXSpawnObjActionArgs : BaseArgs {
    static constexpr size_t kTemplate = 12;
    // An array holding one FXPositionArgs.
    static constexpr size_t kPosition = 16;
    static constexpr size_t kMaxDistance = 20;
    // An array holding one record: the spawn happens only when its word at
    // kConditionWord is not 0.
    static constexpr size_t kCondition = 24;
    static constexpr size_t kConditionWord = 16;
};

struct FXSpawnRandomObjActionArgs : BaseArgs {
    // An array of FXPossibleObjectArgs.
    static constexpr size_t kObjects = 12;
    static constexpr size_t kPosition = 16;
    static constexpr size_t kMaxDistance = 20;
};

struct FXKillObjActionArgs;
struct FXMoveObjActionArgs;
struct FXActivateObjActionArgs;
struct FXKillEmitterCopyActionArgs;
struct FXKillSpawnedObjActionArgs;
struct FXDetachSpawnedObjActionArgs;
struct FXKillSpawnedFXEmitterActionArgs;
struct FXStopSpawnedFXEmitterActionArgs;
struct FXStartSpawnedFXEmitterActionArgs;
struct FXActivateMotionTrailActionArgs;
struct FXActivateMotionTrailsActionArgs;
struct FXCreateDecalActionArgs;
struct FXCreateLayeredDecalActionArgs;
struct FXPlayMatAnimActionArgs;
struct FXStopMatAnimActionArgs;
struct FXSetMatAnimTimeScaleActionArgs;
struct FXSetMatColorActionArgs;
struct FXSwapMatActionArgs;
struct FXStartEnvMatAnimActionArgs;
struct FXStopEnvMatAnimActionArgs;
struct FXEnvSwapMatActionArgs;
struct FXSetTimeScaleActionArgs;

} // namespace ParamDescBlocks

struct PSRayIntersectionOut;

class VFXUtil {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr unsigned int kNoBone = 255;
    static constexpr uint32_t kMaxParentedInstances = 8;
    // Posted to a spawned copy: its spawner and bone.
    static constexpr uint32_t kMsgSpawnedBy = 0xC1B1E8A2;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    // The rays of the placement meet the environment of this mask.
    static constexpr uint32_t kRayEnvironmentMask = 1;
    // The normal probe starts this far back along its direction and runs
    // kNormalProbeLength along it.
    static constexpr float kNormalProbeBack = 0.1f;
    static constexpr float kNormalProbeLength = 20.0f;
    static constexpr float kDegreesToRadians = 0.017453292f;

    // The object of the name, or none for kNone or a name no object has.
    static GameObjHandle FindNamed(uint32_t name);
    // The three floats at offset of the record (zero where it ends first).
    static BXVector3 ReadVector(const BaseArgs& args, size_t offset);
    // A ray against the environment of kRayEnvironmentMask that ignores an
    // object; the hit, or false.
    static bool EnvironmentRay(const BXVector3& start, const BXVector3& ray, GameObjHandle ignored,
                               PSRayIntersectionOut& hit);

    // Payload of kMsgSpawnedBy.
    struct SpawnedBy_MsgData {
        GameObjHandle mhSpawner;
        uint32_t muiBone;
    };

    using ParentedInstances = StaticList<GameObjHandle, kMaxParentedInstances>;

    // The placement the record describes for the acting object; parent is
    // -1 unless the record attaches. On failure the outputs may already
    // hold the reference's transform.
    static bool FindObjectPosition(const ParamDescBlocks::FXPositionArgs& args, GameObjHandle acting, BXVector3& pos,
                                   BXVector3& up, BXVector3& at, GameObjHandle& parent, unsigned int& bone);
    // The normal of the surface met along dir from pos; -dir when none.
    static BXVector3 FindNormalOrientation(GameObjHandle object, const BXVector3& pos, const BXVector3& dir);
    // A placed, activated copy of the template; -1 on failure.
    static GameObjHandle SpawnObject(GameObjHandle source, unsigned int package, const BXVector3* pos,
                                     const BXVector3* up, const BXVector3* at, GameObjHandle parent, unsigned int bone,
                                     bool keepPosOri, GameObjHandle spawner);
    // The same for a request; -1 beyond its distance from the player's camera.
    static GameObjHandle SpawnObject(const SpawnObjectParams& params, GameObjHandle caller);
    static bool FindSpawnObjectParamsFromArgs(const ParamDescBlocks::FXSpawnObjActionArgs& args,
                                              SpawnObjectParams& params, GameObjHandle acting);
    static bool FindSpawnObjectParamsFromArgs(const ParamDescBlocks::FXSpawnRandomObjActionArgs& args,
                                              SpawnObjectParams& params, GameObjHandle acting);
    // A template drawn by weight from the array of record; -1 when none.
    // One draw of the shared generator is taken whatever the array holds.
    static GameObjHandle SelectObjectToSpawn(const BaseArgs& record,
                                             const GLArgBlockArray<ParamDescBlocks::FXPossibleObjectArgs>& objects,
                                             GameObjHandle acting);
    // Up to kMaxParentedInstances live children of the parent copied from
    // the template, on the bone when the parent is a 3D object that has it.
    static void FindParentedObjInstances(ParentedInstances& out, GameObjHandle acting, uint32_t templateHash,
                                         uint32_t parentHash, uint32_t boneHash);

    // The effect actions of level data, each given its record and the
    // object that fired it. Each stops at the first name that finds nothing.
    static void KillObject(const ParamDescBlocks::FXKillObjActionArgs& args, GameObjHandle acting);
    static void MoveObject(const ParamDescBlocks::FXMoveObjActionArgs& args, GameObjHandle acting);
    static void ActivateObject(const ParamDescBlocks::FXActivateObjActionArgs& args, GameObjHandle acting);
    static void KillEmitterCopy(const ParamDescBlocks::FXKillEmitterCopyActionArgs& args, GameObjHandle acting);
    static void KillSpawnedObj(const ParamDescBlocks::FXKillSpawnedObjActionArgs& args, GameObjHandle acting);
    static void DetachSpawnedObj(const ParamDescBlocks::FXDetachSpawnedObjActionArgs& args, GameObjHandle acting);
    static void KillSpawnedFXEmitter(const ParamDescBlocks::FXKillSpawnedFXEmitterActionArgs& args,
                                     GameObjHandle acting);
    static void StopSpawnedFXEmitter(const ParamDescBlocks::FXStopSpawnedFXEmitterActionArgs& args,
                                     GameObjHandle acting);
    static void StartSpawnedFXEmitter(const ParamDescBlocks::FXStartSpawnedFXEmitterActionArgs& args,
                                      GameObjHandle acting);
    static void ActivateMotionTrail(const ParamDescBlocks::FXActivateMotionTrailActionArgs& args, GameObjHandle acting);
    static void ActivateMotionTrails(const ParamDescBlocks::FXActivateMotionTrailsActionArgs& args,
                                     GameObjHandle acting);
    static void CreateDecal(const ParamDescBlocks::FXCreateDecalActionArgs& args, GameObjHandle acting);
    static void CreateLayeredDecal(const ParamDescBlocks::FXCreateLayeredDecalActionArgs& args, GameObjHandle acting);
    static void PlayMatAnim(const ParamDescBlocks::FXPlayMatAnimActionArgs& args, GameObjHandle acting);
    static void StopMatAnim(const ParamDescBlocks::FXStopMatAnimActionArgs& args, GameObjHandle acting);
    static void SetMatAnimTimeScale(const ParamDescBlocks::FXSetMatAnimTimeScaleActionArgs& args, GameObjHandle acting);
    static void SetMatColor(const ParamDescBlocks::FXSetMatColorActionArgs& args, GameObjHandle acting);
    static void SwapMat(const ParamDescBlocks::FXSwapMatActionArgs& args, GameObjHandle acting);
    static void StartEnvMatAnim(const ParamDescBlocks::FXStartEnvMatAnimActionArgs& args, GameObjHandle acting);
    static void StopEnvMatAnim(const ParamDescBlocks::FXStopEnvMatAnimActionArgs& args, GameObjHandle acting);
    static void EnvSwapMat(const ParamDescBlocks::FXEnvSwapMatActionArgs& args, GameObjHandle acting);
    // A request to the time-scale manager in the name of the running logic.
    static void SetTimeScale(const ParamDescBlocks::FXSetTimeScaleActionArgs& args);

private:
    static bool IsInPermanentPackage(unsigned int package);
};
