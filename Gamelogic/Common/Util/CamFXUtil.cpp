/*
 * Turns the camera-shake records of level data into message payloads and posts them to the camera
 * holder. Plain start and stop requests share one message and differ in their step value and in
 * which words they fill. The by-distance request first resolves two objects and their bones, by
 * name or by default, and is posted only if both objects exist. Fields a record lacks fall back to
 * the defaults passed to ReadField.
 */
#include "Gamelogic/Common/Util/CamFXUtil.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Util/CameraShakeByDistance_MsgData.h"
#include "Gamelogic/Common/Util/CameraShake_MsgData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/VFXActionArgs.h"

using ParamDescBlocks::FXStartCamShakeActionArgs;
using ParamDescBlocks::FXStartCamShakeByDistanceActionArgs;
using ParamDescBlocks::FXStopCamShakeActionArgs;

namespace {

constexpr uint32_t kCamFXMsgShake = 0x1D0534A4;
constexpr uint32_t kCamFXMsgShakeByDistance = 0x8806A757;
constexpr uint32_t kCamFXNoName = 0xFFFFFFFFu;

// The holder is read from the shared player data at each post, so a request goes to whichever
// object is registered there at that moment.
void CamFXPost(uint32_t message, const void* data, uint32_t size)
{
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, message, data, size,
                            ENGINE_STATE_CURRENT_PHASE);
}

// The object a name gives, or the fallback for -1; its bone of the name at
// boneField (255 for -1) into bone.
GameObjHandle CamFXPlace(const BaseArgs& args, size_t field, GameObjHandle fallback, size_t boneField,
                         unsigned int& bone)
{
    // A missing field reads as -1 and so takes the same path as an explicit -1: the fallback
    // object, or no particular bone. A name that is given replaces the fallback even when the
    // search finds no object, so the caller has to test the returned handle.
    const uint32_t name = args.ReadField<uint32_t>(field, kCamFXNoName);
    const GameObjHandle object = name == kCamFXNoName ? fallback : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
    const uint32_t boneName = args.ReadField<uint32_t>(boneField, kCamFXNoName);
    bone = boneName == kCamFXNoName ? GLAPI3dObj::kNoBone : GLAPI3dObj::FindBoneIndexFromCRC(object, nullptr, boneName);
    return object;
}

} // namespace

void CamFXUtil::StartCamShake(const FXStartCamShakeActionArgs& args)
{
    const CameraShake_MsgData shake{args.ReadField<uint32_t>(FXStartCamShakeActionArgs::kFirst, 0),
                                    args.ReadField<uint32_t>(FXStartCamShakeActionArgs::kSecond, 0),
                                    args.ReadField<uint32_t>(FXStartCamShakeActionArgs::kThird, 0), kStartShakeStep,
                                    args.ReadField<uint32_t>(FXStartCamShakeActionArgs::kFourth, 0)};
    CamFXPost(kCamFXMsgShake, &shake, sizeof(shake));
}

void CamFXUtil::StopCamShake(const FXStopCamShakeActionArgs& args)
{
    // The stop record's first field goes into the last word, where a start request puts its
    // fourth, and the first word stays 0. The step of 0 instead of 0.01 sets the two requests
    // apart in the shared message.
    const CameraShake_MsgData shake{0, args.ReadField<uint32_t>(FXStopCamShakeActionArgs::kSecond, 0),
                                    args.ReadField<uint32_t>(FXStopCamShakeActionArgs::kThird, 0), kStopShakeStep,
                                    args.ReadField<uint32_t>(FXStopCamShakeActionArgs::kFirst, 0)};
    CamFXPost(kCamFXMsgShake, &shake, sizeof(shake));
}

void CamFXUtil::StartCamShakeByDistance(GameObjHandle acting, const FXStartCamShakeByDistanceActionArgs& args)
{
    using Args = FXStartCamShakeByDistanceActionArgs;
    unsigned int sourceBone = GLAPI3dObj::kNoBone;
    unsigned int targetBone = GLAPI3dObj::kNoBone;
    // The defaults differ: an unnamed source is the hero, an unnamed target is the acting object.
    const GameObjHandle source =
        CamFXPlace(args, Args::kSource, PlayerData::smPlayerInfo.mhHero, Args::kSourceBone, sourceBone);
    const GameObjHandle target = CamFXPlace(args, Args::kTarget, acting, Args::kTargetBone, targetBone);
    if (source == kNoGameObjHandle || target == kNoGameObjHandle)
        return;
    // Value-initialised because muiZero and mfLast are not assigned below and go out as 0.
    CameraShakeByDistance_MsgData shake{};
    // The numbers in the names pair up as value = 8 + 4 * field, which helps to check the
    // assignments: 56 goes with 12, 40 with 8 and 20 with 3.
    shake.mfField12 = args.ReadField<float>(Args::kValue56, 0.0f);
    shake.mfField8 = args.ReadField<float>(Args::kValue40, 0.0f);
    shake.mfStep = kStartShakeStep;
    shake.mfField9 = args.ReadField<float>(Args::kValue44, 0.0f);
    // The names cross over here: the record's source becomes the message's listener, and its
    // target becomes the message's source.
    shake.mListener.Init(source, sourceBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    shake.mSource.Init(target, targetBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    shake.mfField7 = args.ReadField<float>(Args::kValue36, 0.0f);
    shake.mfField6 = args.ReadField<float>(Args::kValue32, 0.0f);
    shake.mfField4 = args.ReadField<float>(Args::kValue24, 0.0f);
    shake.mfField3 = args.ReadField<float>(Args::kValue20, 0.0f);
    shake.mfField5 = args.ReadField<float>(Args::kValue28, 0.0f);
    CamFXPost(kCamFXMsgShakeByDistance, &shake, sizeof(shake));
}
