/*
 * Turns the bloom, fog and halo actions of level data into engine calls, reading each field by its
 * byte offset in the action record. Bloom and fog become timed requests with a priority, sent to
 * PostFXManager for the lens that GetPlayerLense picks. Halo takes another path: it is written
 * straight to a 3D object's halo parameters and to the player's default camera, with neither
 * priority nor blend time.
 */
#include "Gamelogic/Common/Camera/PostFXUtil.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"

GameObjHandle PostFXUtil::GetPlayerLense()
{
    const GameObjHandle second = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND];
    return second != kNoGameObjHandle ? second : PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
}

void PostFXUtil::StartBloom(const BaseArgs& args)
{
    using Args = ParamDescBlocks::FXStartBloomActionArgs;
    PostFx_HDR hdr;
    hdr.level = args.ReadField<float>(Args::kAmount, 0.0f);
    PostFXManager::SetupHDR(GetPlayerLense(), hdr, args.ReadField<uint32_t>(Args::kPriority, 0),
                            args.ReadField<float>(Args::kTime, 0.0f));
}

// The priority has to be the one the bloom was started with, since the manager keeps one request
// per priority. The false asks for a clear that does not override.
void PostFXUtil::StopBloom(const BaseArgs& args)
{
    using Args = ParamDescBlocks::FXStopBloomActionArgs;
    PostFXManager::ClearHDR(GetPlayerLense(), args.ReadField<uint32_t>(Args::kPriority, 0), false,
                            args.ReadField<float>(Args::kTime, 0.0f));
}

void PostFXUtil::StartFog(const BaseArgs& args)
{
    using Args = ParamDescBlocks::FXStartFogActionArgs;
    PostFx_Fog fog;
    fog.values[0] = args.ReadField<float>(Args::kStart, 0.0f);
    fog.values[1] = args.ReadField<float>(Args::kEnd, 0.0f);
    // The four floats lie back to back from kRed on: c = 3 reads offset 24 + 12 = 36 into
    // values[5], just before kFlag at 40.
    for (uint32_t c = 0; c < 4; ++c)
        fog.values[2 + c] = args.ReadField<float>(Args::kRed + c * sizeof(float), 0.0f);
    fog.mode = args.ReadField<uint32_t>(Args::kFlag, 0) != 0 ? 1 : 0;
    fog.gamma = PostFXManager::kFogFactor;
    PostFXManager::SetupFog(GetPlayerLense(), fog, args.ReadField<uint32_t>(Args::kPriority, 0),
                            args.ReadField<float>(Args::kTime, 0.0f));
}

void PostFXUtil::StopFog(const BaseArgs& args)
{
    using Args = ParamDescBlocks::FXStopFogActionArgs;
    PostFXManager::ClearFog(GetPlayerLense(), args.ReadField<uint32_t>(Args::kPriority, 0), false,
                            args.ReadField<float>(Args::kTime, 0.0f));
}

// The fallback kGivenObject makes a record without a name mean the object passed in. Both callers
// test the handle they get back, as a name may match no object.
GameObjHandle PostFXUtil::HaloTarget(const BaseArgs& args, uint32_t field, GameObjHandle object)
{
    const uint32_t name = args.ReadField<uint32_t>(field, kGivenObject);
    return name == kGivenObject ? object : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
}

// The object's halo is switched on; the player's camera shows halos at full.
void PostFXUtil::StartHalo(const BaseArgs& args, GameObjHandle object)
{
    using Args = ParamDescBlocks::FXStartHaloActionArgs;
    const GameObjHandle target = HaloTarget(args, Args::kObject, object);
    HaloParams halo;
    halo.on = 1;
    halo.second = 0;
    halo.third = uint8_t(args.ReadField<uint32_t>(Args::kFlag, 0) != 0 ? 1 : 0);
    halo.red = args.ReadField<float>(Args::kRed, 0.0f);
    halo.green = args.ReadField<float>(Args::kGreen, 0.0f);
    halo.blue = args.ReadField<float>(Args::kBlue, 0.0f);
    halo.value = args.ReadField<float>(Args::kValue, 0.0f);
    if (target != kNoGameObjHandle && gpAPI3dObj != nullptr)
        gpAPI3dObj->HaloParamsSet(target, nullptr, halo);
    // Runs even when there is no target, and uses the default camera, not the secondary lens that
    // bloom and fog prefer.
    const GameObjHandle camera = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
    if (camera == kNoGameObjHandle || gpAPICamera == nullptr)
        return;
    PostFx_Halo shown;
    gpAPICamera->PostFxGetHalo(camera, nullptr, shown);
    shown.values[0] = 1.0f;
    shown.values[1] = 1.0f;
    gpAPICamera->PostFxSetHalo(camera, nullptr, &shown);
}

void PostFXUtil::StopHalo(const BaseArgs& args, GameObjHandle object)
{
    const GameObjHandle target = HaloTarget(args, ParamDescBlocks::FXStopHaloActionArgs::kObject, object);
    if (target == kNoGameObjHandle || gpAPI3dObj == nullptr)
        return;
    HaloParams halo;
    // Reading the current parameters first keeps the halo's colour and value; only the on flag
    // changes. The camera's halo setting made by StartHalo stays.
    gpAPI3dObj->HaloParamsGet(target, nullptr, halo);
    halo.on = 0;
    gpAPI3dObj->HaloParamsSet(target, nullptr, halo);
}
