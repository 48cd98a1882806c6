// Effects started by animation events and by gameplay code: copies of
// effect templates placed at an object, at one of its bones or in the
// world, optionally parented, oriented to the ground, restarted and
// activated; objects spawned by weighted choice; effects an earlier event
// parented to an object removed; emitters started on objects; motion trails
// switched. The direct forms run on the thread that updates the object's
// logic; the thread-safe forms post one request to the object that runs
// the calling logic, which carries it out at its next flush.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct AnimEvent_MsgData;
struct GetObjParams;

namespace ParamDescBlocks {

struct FXSpawnObjArgs : BaseArgs {
    // -1: the calling object.
    static constexpr size_t kReference = 12;
    // -1, or a name that finds nothing: chosen from kTemplates.
    static constexpr size_t kTemplate = 16;
    static constexpr size_t kBone = 20;
    static constexpr size_t kParent = 24;
    static constexpr size_t kRandomYaw = 28;
    static constexpr size_t kRandomPitch = 32;
    static constexpr size_t kRandomRoll = 36;
    static constexpr size_t kOffset = 40;
    static constexpr size_t kUseChildInstance = 60;
    // Records with a template name at 12 and a weight in percent at 16.
    static constexpr size_t kTemplates = 64;
    static constexpr size_t kOrientation = 68;
    static constexpr size_t kEntryTemplate = 12;
    static constexpr size_t kEntryWeight = 16;
    static constexpr uint32_t kEntrySize = 20;
};

struct FXActivateFXEmitterOnObjectArgs : BaseArgs {
    static constexpr size_t kUseBoneAndParent = 12;
    static constexpr size_t kObject = 16;
    static constexpr size_t kBone = 20;
    // Else the calling object.
    static constexpr size_t kUseObject = 24;
    static constexpr size_t kEmitter = 28;
    static constexpr size_t kGround = 36;
    static constexpr size_t kOffset = 40;
    static constexpr size_t kUseChildInstance = 56;
};

struct FXKillParentedObjArgs : BaseArgs {
    static constexpr size_t kBone = 12;
    // -1: the calling object.
    static constexpr size_t kParent = 16;
    static constexpr size_t kGeometry = 20;
    // Else emitters are sent DeActivate.
    static constexpr size_t kKillEmitters = 24;
    // -1, or a name that finds nothing: copies of any source.
    static constexpr size_t kSource = 28;
};

} // namespace ParamDescBlocks

class AnimEventFXUtil {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kNoBone = 255;
    // The requests posted to the object that runs the calling logic.
    static constexpr uint32_t kMsgStartFx = 0x4066ACD7;
    static constexpr uint32_t kMsgStartFxParentAtBone = 0x53017726;
    static constexpr uint32_t kMsgStartFxPosAtObject = 0x509A6D84;
    static constexpr uint32_t kMsgStartFxPosInWorld = 0x7080398E;
    // Sent to a new copy.
    static constexpr uint32_t kMsgSetRefObject = 0x94D9120C;
    static constexpr uint32_t kMsgRestart = 0xACD3BB77;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    // Motion trails are numbered from 1 in the events.
    static constexpr uint32_t kFirstTrailNumber = 1;
    static constexpr uint32_t kLastTrailNumber = 98;
    // The ground probe runs this far down; the surface probe of an object
    // starts this far above it and runs kSurfaceProbeLength up.
    static constexpr float kProbeBack = 0.1f;
    static constexpr float kProbeLength = 20.0f;
    static constexpr float kSurfaceProbeRaise = 0.5f;
    static constexpr float kSurfaceProbeLength = 20.0f;
    // The reference object's distance: the copy takes its own.
    static constexpr float kNoRefDistance = -1.0f;
    static constexpr float kPercent = 100.0f;

    struct FXUtilStartFXParams {
        static constexpr uint32_t kNone = 0xFFFFFFFFu;
        static constexpr uint32_t kNoBone = 255;

        // The template to copy; -1 or 0 starts nothing.
        uint32_t muiEffect = kNone;
        // The object the effect starts at; -1 starts it in the world.
        uint32_t muiObject = kNone;
        // Receives the started effect's handle; null when the caller keeps none.
        GameObjHandle* mphResult = nullptr;
        uint32_t muiBone = kNoBone;
        // Parent the copy to the object (to the bone when one is given).
        uint8_t mucFirst = 0;
        // Turn the copy's up axis to the ground below it.
        uint8_t mucSecond = 0;
        BXVector3 mUp{0.0f, 1.0f, 0.0f};
        BXVector3 mFront{0.0f, 0.0f, 1.0f};
        // Without an object, the world position.
        BXVector3 mOffset{0.0f, 0.0f, 0.0f};
        // Keep the at axis when building the orientation.
        uint8_t mucFlags = 0;
    };

    // The payload of the parent-at-bone, position-at-object and in-world
    // requests. The query record is read when the request is carried out.
    struct FXUtilStartFXRequest {
        static constexpr uint8_t kFlagUp = 0x1;
        static constexpr uint8_t kFlagAt = 0x2;
        static constexpr uint8_t kFlagOffset = 0x4;
        static constexpr uint8_t kFlagKeepAt = 0x8;
        static constexpr uint8_t kFlagProbe = 0x10;
        static constexpr uint8_t kFlagCopyOption = 0x20;

        GameObjHandle mhObject = kNoGameObjHandle;
        GetObjParams* mpQuery = nullptr;
        GameObjHandle mhTemplate = kNoGameObjHandle;
        GameObjHandle* mphResult = nullptr;
        uint32_t muiBone = kNoBone;
        BXVector3 mUp;
        BXVector3 mAt;
        BXVector3 mOffset;
        uint8_t mucFlags = 0;
    };

    // Payload of kMsgSetRefObject.
    struct FXSetRefObject_MsgData {
        GameObjHandle mhObject;
        float mfDistance;
    };

    static GameObjHandle StartFxEvent(const FXUtilStartFXParams& params);
    static void StartFxEventThreadSafe(const FXUtilStartFXParams& params);
    static GameObjHandle StartFxEventPosInWorld(GameObjHandle source, const BXVector3* pos, const BXVector3* up,
                                                const BXVector3* at, bool keepAt = false, bool copyOption = false);
    static GameObjHandle StartFxEventParentAtBone(GameObjHandle object, GetObjParams* query, GameObjHandle source,
                                                  unsigned int bone, const BXVector3* up, const BXVector3* at,
                                                  const BXVector3* offset, bool keepAt, bool copyOption);
    static void StartFxEventParentAtBoneThreadSafe(GameObjHandle object, GetObjParams* query, GameObjHandle source,
                                                   unsigned int bone, GameObjHandle* out, const BXVector3* up,
                                                   const BXVector3* at, const BXVector3* offset, bool keepAt,
                                                   bool copyOption);
    static GameObjHandle StartFxEventPosAtObject(GameObjHandle object, GetObjParams* query, GameObjHandle source,
                                                 unsigned int bone, bool probe, const BXVector3* up,
                                                 const BXVector3* at, const BXVector3* offset, bool keepAt,
                                                 bool copyOption);
    // Carries out the four posted requests; true when the message was one.
    static bool CheckAnimEventForFxAndSound(GameObjHandle object, GetObjParams* query, uint32_t message, void* data);
    // The normal of the surface met along dir from pos; dir when none.
    static BXVector3 FindNormalOrientation(GameObjHandle object, const BXVector3& pos, const BXVector3& dir);
    static GameObjHandle SpawnGameObject(const ParamDescBlocks::FXSpawnObjArgs* args, GameObjHandle caller,
                                         unsigned int package, ResourceHandle anim);
    static void KillParentedObj(const ParamDescBlocks::FXKillParentedObjArgs* args, GameObjHandle caller);
    static void ActivateFXEmitterOnObject(GameObjHandle caller,
                                          const ParamDescBlocks::FXActivateFXEmitterOnObjectArgs* args,
                                          ResourceHandle anim);
    static void StartFXEnableMotionTrail(GameObjHandle object, GetObjParams* query, AnimEvent_MsgData* event);

private:
    // Restarts and activates a new copy, telling it its reference object
    // first when there is one.
    static void Launch(GameObjHandle copy, GameObjHandle reference);
    static GameObjHandle CopyOf(GameObjHandle source, bool copyOption);
    static void Place(GameObjHandle copy, const BXVector3& up, const BXVector3& at, const BXVector3& pos, bool keepAt);
};
