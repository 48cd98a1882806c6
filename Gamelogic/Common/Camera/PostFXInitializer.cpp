/*
 * Turns one argument record into post-effect requests for a lens. Messages and the reapply action
 * choose the lens and the time, then InitAllPostFx or InitPostFx reads the record afresh and hands
 * fog, bloom and halo to PostFXManager, which does the blending. Wind, far clip and light shaft go
 * straight to physics, the camera manager and graphics. InitAllPostFx remembers its lens in
 * mhCurrentLense, and InitPostFx works on that lens, so a full set-up has to come before a single
 * one. Nothing is set up unless the record enables it.
 */
#include "Gamelogic/Common/Camera/PostFXInitializer.h"

#include <cfloat>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/Physic/PSWindParams.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CamPropertySetData.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/Camera/PostFXUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

// The object whose InitAllPostFx last got past the enabled check; none until then.
GameObjHandle PostFXInitializer::smhCurrentInitializer = kNoGameObjHandle;

namespace {

// Times below this count as negative: the default time.
constexpr float kPostFXInitNegativeTime = -1e-6f;
// Wind strengths and direction lengths at or below this count as none.
constexpr float kPostFXInitWindEpsilon = 1e-6f;
constexpr float kPostFXInitDegToRad = 0.017453292f;
// At the lowest priority the level's own look gives way to other requests and comes back when they
// are cleared.
constexpr uint32_t kPostFXInitPriority = Enums::POSTFX_PRIORITY_LOWEST;
// Field offsets of the action's record after its header.
constexpr size_t kPostFXInitActionCamera = BaseArgs::kHeaderSize;
constexpr size_t kPostFXInitActionTime = BaseArgs::kHeaderSize + 4;

} // namespace

BaseObject* GLInstanciatePostFXInitializer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PostFXInitializer>(args, first, second);
}

PostFXInitializer::PostFXInitializer(const BaseArgs* args) : BaseLogic(0, args)
{
    // The set-up has no states (BaseLogic gets 0), so its work is done in message and action
    // handlers.
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

void PostFXInitializer::Init()
{
    BaseLogic::Init();
    // With no lens remembered, ChooseLense falls back to the player's lens.
    mhCurrentLense = kNoGameObjHandle;
    const BaseArgs* args = GetArgs();
    // The set-up itself does not use this word. It is kept for GetKeptWord, read again on
    // kMsgReadArgs and replaced by kMsgKeepWord.
    muiKeptWord = args != nullptr ? args->ReadField<uint32_t>(PostFXInitializerArgs::kKeptWord, 0) : 0;
}

bool PostFXInitializer::IsEnabled() const
{
    const BaseArgs* args = GetArgs();
    // A missing record counts as disabled. The Apply methods rely on this check in their callers,
    // as they use the record without testing it.
    return args != nullptr && args->ReadField<uint32_t>(PostFXInitializerArgs::kSetupEnabled, 0) != 0;
}

float PostFXInitializer::DefaultTime() const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<float>(PostFXInitializerArgs::kDefaultTime, 0.0f) : 0.0f;
}

float PostFXInitializer::TimeOrDefault(float time) const
{
    // A time of -1 gives the default, while 0 stays 0 and means at once. A rounding error such as
    // -1e-7 is above the limit and is passed on as it is.
    return time < kPostFXInitNegativeTime ? DefaultTime() : time;
}

GameObjHandle PostFXInitializer::ChooseLense() const
{
    // The remembered lens counts only while render camera 0 still shows it. Once the view has
    // moved to another camera, the player's lens is used.
    if (mhCurrentLense != kNoGameObjHandle && gpAPICamera != nullptr && gpAPICamera->GetRenderCam(0) == mhCurrentLense)
        return mhCurrentLense;
    return PostFXUtil::GetPlayerLense();
}

uint32_t PostFXInitializer::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgReadArgs:
        if (GetArgs() != nullptr)
            muiKeptWord = GetArgs()->ReadField<uint32_t>(PostFXInitializerArgs::kKeptWord, 0);
        InitAllPostFx(ChooseLense(), DefaultTime());
        return 1;
    case kMsgApply:
        // The time is used as it stands, without TimeOrDefault, so a negative one makes the
        // manager switch at once.
        if (data != nullptr)
            InitAllPostFx(ChooseLense(), *static_cast<const float*>(data));
        return 1;
    case kMsgKeepWord:
        if (data != nullptr)
            muiKeptWord = *static_cast<const uint32_t*>(data);
        return 1;
    case kMsgClearAllPostFx:
        if (data != nullptr) {
            const auto* request = static_cast<const LenseTime_MsgData*>(data);
            // Without override the manager drops only the entries at this priority, so requests of
            // other priorities stay in force.
            PostFXManager::ClearAllPostFxPriority(request->mhLense, kPostFXInitPriority, false,
                                                  TimeOrDefault(request->mfTime));
        }
        return 1;
    case kMsgInitAllPostFx:
        if (data != nullptr) {
            const auto* request = static_cast<const LenseTime_MsgData*>(data);
            InitAllPostFx(request->mhLense, TimeOrDefault(request->mfTime));
        }
        return 1;
    case kMsgInitPostFx:
        if (data != nullptr) {
            const auto* request = static_cast<const KindTime_MsgData*>(data);
            InitPostFx(request->mucKind, request->mfTime);
        }
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Clears the lens's effects of priority 0 and applies everything again, on
// the lens named and then on the player's secondary lens.
uint32_t PostFXInitializer::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr || action->muiTypeId != kActionReapply)
        return BaseLogic::HandleAction(context);
    // A record too short for the field reads as kNoCamera, and so means the player's lens.
    const uint32_t name = action->ReadField<uint32_t>(kPostFXInitActionCamera, kNoCamera);
    const float time = action->ReadField<float>(kPostFXInitActionTime, 0.0f);
    const GameObjHandle lens =
        name == kNoCamera ? PostFXUtil::GetPlayerLense() : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_CAMERA, name);
    Reapply(lens, time);
    const GameObjHandle second = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND];
    // Comparing with the first lens keeps one lens from being cleared and set up twice when both
    // are the same.
    if (second != kNoGameObjHandle && second != lens)
        Reapply(second, time);
    return 1;
}

void PostFXInitializer::Reapply(GameObjHandle lens, float time)
{
    if (lens == kNoGameObjHandle)
        return;
    // The clear must come first. With override it puts an unwanted entry at this priority, which
    // InitAllPostFx then overwrites with a set-up or removes where the record has the effect off.
    // When the whole set-up is disabled, InitAllPostFx returns early and the clear is all that
    // happens.
    PostFXManager::ClearAllPostFxPriority(lens, kPostFXInitPriority, true, time);
    InitAllPostFx(lens, time);
}

void PostFXInitializer::InitAllPostFx(GameObjHandle lens, float time)
{
    if (!IsEnabled())
        return;
    // Stored before anything is applied, because later InitPostFx calls take their lens from here.
    mhCurrentLense = lens;
    smhCurrentInitializer = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    ApplyFog(lens, time);
    ApplyBloom(lens, time);
    ApplyHalo(lens, time);
    ApplyWind();
    ApplyFarClip();
    ApplyLightShaft();
}

void PostFXInitializer::InitPostFx(uint32_t kind, float time)
{
    if (!IsEnabled())
        return;
    // Before the first full set-up this is no lens at all. The manager then drops the effect
    // request, but wind, far clip and light shaft below are still applied.
    const GameObjHandle lens = mhCurrentLense;
    switch (kind) {
    case PostFXManager::kKindFog:
        ApplyFog(lens, time);
        break;
    case PostFXManager::kKindBloom:
        ApplyBloom(lens, time);
        break;
    case PostFXManager::kKindHalo:
        ApplyHalo(lens, time);
        break;
    default:
        break;
    }
    // These three are not tied to a lens or a kind, so they run even for a kind the switch does
    // not know.
    ApplyWind();
    ApplyFarClip();
    ApplyLightShaft();
}

// A fog without alpha is no fog: it is cleared.
void PostFXInitializer::ApplyFog(GameObjHandle lens, float time) const
{
    BU_ASSERT(GetArgs() != nullptr, "applied only while enabled by its record");
    const BaseArgs& args = *GetArgs();
    const float alpha = args.ReadField<float>(PostFXInitializerArgs::kFogAlpha, 0.0f);
    if (args.ReadField<uint32_t>(PostFXInitializerArgs::kFogEnabled, 0) == 0 || alpha <= 0.0f) {
        PostFXManager::ClearFog(lens, kPostFXInitPriority, false, time);
        return;
    }
    PostFx_Fog fog;
    fog.values[0] = args.ReadField<float>(PostFXInitializerArgs::kFogStart, 0.0f);
    fog.values[1] = args.ReadField<float>(PostFXInitializerArgs::kFogEnd, 0.0f);
    // Three floats in a row at offsets 76, 80 and 84 fill values 2 to 4; the alpha at 88 goes to
    // value 5.
    for (uint32_t c = 0; c < 3; ++c)
        fog.values[2 + c] = args.ReadField<float>(PostFXInitializerArgs::kFogColour + c * sizeof(float), 0.0f);
    fog.values[5] = alpha;
    fog.mode = args.ReadField<uint32_t>(PostFXInitializerArgs::kFogFlag, 0) != 0 ? 1 : 0;
    fog.gamma = PostFXManager::kFogFactor;
    PostFXManager::SetupFog(lens, fog, kPostFXInitPriority, time);
}

void PostFXInitializer::ApplyBloom(GameObjHandle lens, float time) const
{
    BU_ASSERT(GetArgs() != nullptr, "applied only while enabled by its record");
    const BaseArgs& args = *GetArgs();
    if (args.ReadField<uint32_t>(PostFXInitializerArgs::kBloomEnabled, 0) == 0) {
        // Bloom is cut with time 0 whatever time was asked for, while fog and halo fade out over
        // it.
        PostFXManager::ClearHDR(lens, kPostFXInitPriority, false, 0.0f);
        return;
    }
    PostFx_HDR hdr;
    hdr.level = args.ReadField<float>(PostFXInitializerArgs::kBloomAmount, 0.0f);
    PostFXManager::SetupHDR(lens, hdr, kPostFXInitPriority, time);
}

void PostFXInitializer::ApplyHalo(GameObjHandle lens, float time) const
{
    BU_ASSERT(GetArgs() != nullptr, "applied only while enabled by its record");
    const BaseArgs& args = *GetArgs();
    if (args.ReadField<uint32_t>(PostFXInitializerArgs::kHaloEnabled, 0) == 0) {
        PostFXManager::ClearHalo(lens, kPostFXInitPriority, false, time);
        return;
    }
    PostFx_Halo halo;
    // The first value is the strength: the manager treats a halo whose first value is next to zero
    // as a clear.
    halo.values[0] = args.ReadField<float>(PostFXInitializerArgs::kHaloFirst, 0.0f);
    halo.values[1] = args.ReadField<float>(PostFXInitializerArgs::kHaloSecond, 0.0f);
    halo.mode = args.ReadField<uint8_t>(PostFXInitializerArgs::kHaloByte, 0);
    PostFXManager::SetupHalo(lens, halo, kPostFXInitPriority, time);
}

// The first wind record sets the global wind when it blows at all.
void PostFXInitializer::ApplyWind() const
{
    BU_ASSERT(GetArgs() != nullptr, "applied only while enabled by its record");
    const BaseArgs& args = *GetArgs();
    const auto& winds = GLArgBlockArray<PostFXWindArgs>::At(args, PostFXInitializerArgs::kWinds);
    const PostFXWindArgs* wind = winds.Get(args, 0, sizeof(PostFXWindArgs));
    // Without a wind worth the name the global wind stays as it was; it is not reset to calm.
    if (wind == nullptr || wind->mfMaxStrength <= kPostFXInitWindEpsilon || gpAPIPhysic == nullptr)
        return;
    PSWindParams params{};
    // The present parameters are read first so that fields not written below keep their values.
    gpAPIPhysic->GetGlobalWindParams(params);
    // The minimum never exceeds the maximum: a record with 5 and 3 gives 3 for both.
    params.mfMinStrength = wind->mfMinStrength < wind->mfMaxStrength ? wind->mfMinStrength : wind->mfMaxStrength;
    params.mfMaxStrength = wind->mfMaxStrength;
    params.mfStrengthFrequency = wind->mfStrengthFrequency;
    params.mDirection = BUVector3(wind->mafDirection[0], wind->mafDirection[1], wind->mafDirection[2]);
    // The squared length is tested, so a vector up to about 0.001 long counts as no direction and
    // the wind blows along +x.
    if (params.mDirection.LengthSq() <= kPostFXInitWindEpsilon)
        params.mDirection = BUVector3(1.0f, 0.0f, 0.0f);
    // The record holds degrees and the physics side gets radians: 90 becomes about 1.571.
    params.mfHeadingVariation = wind->mfHeadingDegrees * kPostFXInitDegToRad;
    params.mfElevationVariation = wind->mfElevationDegrees * kPostFXInitDegToRad;
    params.mfDirectionFrequency = wind->mfDirectionFrequency;
    gpAPIPhysic->SetGlobalWindParams(params);
}

void PostFXInitializer::ApplyFarClip() const
{
    BU_ASSERT(GetArgs() != nullptr, "applied only while enabled by its record");
    const float far = GetArgs()->ReadField<float>(PostFXInitializerArgs::kFarClip, 0.0f);
    if (far <= 0.0f || CameraManager::smhMyHandle == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    CamPropertySetData request{};
    request.mfValue = far;
    // The largest float as duration asks for a change that practically never runs out.
    request.mfDuration = FLT_MAX;
    request.muiProperty = kFarClipProperty;
    request.muiPriority = kFarClipPriority;
    // The change is aimed at one fixed camera, not at the lens that receives the effects.
    request.mhLens = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_CAMERA, kFarClipCamera);
    gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kPropertySet, &request);
}

void PostFXInitializer::ApplyLightShaft() const
{
    BU_ASSERT(GetArgs() != nullptr, "applied only while enabled by its record");
    const BaseArgs& args = *GetArgs();
    // When disabled, the colour set earlier stays in place.
    if (args.ReadField<uint32_t>(PostFXInitializerArgs::kLightShaftEnabled, 0) == 0 || gpAPIGraphics == nullptr)
        return;
    float colour[4];
    for (uint32_t c = 0; c < 4; ++c)
        colour[c] = args.ReadField<float>(PostFXInitializerArgs::kLightShaftColour + c * sizeof(float), 0.0f);
    gpAPIGraphics->SetLightShaftColor(BUVector4(colour[0], colour[1], colour[2], colour[3]));
}
