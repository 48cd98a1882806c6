/*
 * Decides for each lens which fog, bloom and halo it shows, and fades the camera towards them. The
 * static Setup and Clear calls pack a request, and Deliver passes it to the manager's own object.
 * The On handlers change a priority table per lens and effect; when that affects the top entry, a
 * Start method takes the camera's present value as the start of a blend and raises a flag in
 * smbUpdate. UpdateActive steps the flagged blends and goes idle when no flag is left. Requests
 * made before Init has stored the manager's handle are dropped.
 */
#include "Gamelogic/Common/Camera/PostFXManager.h"

#include <cstddef>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Util/TimeScaleUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

// The address Deliver sends to. While it is kNoGameObjHandle, requests are dropped silently.
GameObjHandle PostFXManager::smhMyHandle = kNoGameObjHandle;
// The object told of each blending step and of the end of all blends; kNoGameObjHandle means
// nobody is told.
GameObjHandle PostFXManager::smhNotifiedObj = kNoGameObjHandle;
// One slot per lens, holding a priority table and blend progress for each effect. A slot is free
// when its handle is kNoGameObjHandle.
PostFXManager::PostFXLenseData PostFXManager::smLenses[PostFXManager::kLenses];
// Indexed by lens slot and effect kind; nonzero while that effect has a blend to step. AnyUpdate
// reads it to decide whether blending may stop.
uint8_t PostFXManager::smbUpdate[PostFXManager::kLenses][PostFXManager::kEffectKinds] = {};

namespace {

// Durations and halo values at or below this count as none.
constexpr float kPostFXEpsilon = 1e-6f;
// The own object is paused with the packages of this mask.
constexpr uint32_t kPostFXPausableMask = 2;
// Ids the manager accepts (when they carry a payload) for effects it does
// not produce.
constexpr uint32_t kPostFXAcceptedIds[] = {
    0x83A99EA8, 0x894F093E, 0x900B1607, 0x938807E1, 0x9C3B3BA8, 0xA1BF9C64, 0xAB9D66E3, 0xCA90B6E7, 0xCD55EDDE,
    0xE44A1840, 0xE5A438E6, 0xF2AC32E5, 0xF8C1A0C6, 0xFE9C1F4A, 0x15475872, 0x1804CFAD, 0x1E47C6F5, 0x2AC746EE,
    0x34071AE1, 0x4ED87933, 0x577EEEBA, 0x5E6141F9, 0x68607D0B, 0x6C0A16EE, 0x74EBC58D,
};

bool IsPostFXAcceptedId(uint32_t id)
{
    for (uint32_t accepted : kPostFXAcceptedIds) {
        if (accepted == id)
            return true;
    }
    return false;
}

// t is not clamped. The blend methods return before this once the time is up, so they pass a t
// below 1. From 2 to 6 at 0.25 gives 3.
float PostFXLerp(float from, float to, float t)
{
    return from + (to - from) * t;
}

// The fog of a side that fades in from or out to nothing: the colour kept,
// the distances neutral and no alpha.
PostFx_Fog PostFXFadedFog(const PostFx_Fog& colour)
{
    // Values 0 and 1 are the distances, 2 to 4 the colour and 5 the alpha. Keeping the colour
    // means a fade changes only the alpha, instead of drifting towards another tint. BlendFog
    // recognises the neutral distance and replaces it.
    PostFx_Fog fog = colour;
    fog.values[0] = PostFXManager::kNeutralFogDistance;
    fog.values[1] = PostFXManager::kNeutralFogDistance;
    fog.values[5] = 0.0f;
    return fog;
}

// Fallbacks for a lookup in a table without a winner. They are paired with a wanted flag of 0, so
// they are not shown as an effect of their own.
const PostFx_Fog kPostFXNeutralFog{};
const PostFx_Halo kPostFXNeutralHalo{};

} // namespace

BaseObject* GLInstanciatePostFXManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PostFXManager>(args, first, second);
}

PostFXManager::PostFXManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // Only the blending state gets a step function here, so UpdateActive runs just while there is
    // something to fade or finish.
    SetStateFn(STATE_BLENDING, static_cast<StepFn>(&PostFXManager::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

void PostFXManager::Init()
{
    // From here on Deliver can reach the manager.
    smhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    for (auto& row : smbUpdate) {
        for (uint8_t& flag : row)
            flag = 0;
    }
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPostFXPausableMask);
    const BaseArgs* args = GetArgs();
    // The record may be too short to hold a curve, so its extent is checked before the cast reads
    // that far.
    if (args != nullptr && args->Covers(PostFXManagerArgs::kBlendCurveAt, sizeof(GLCurveArgs))) {
        const auto* record = static_cast<const PostFXManagerArgs*>(args);
        mBlendCurve.Initialize(&record->mBlendCurve, *args);
    }
    SetNextState(STATE_IDLE, kExecutingSlot);
    TimeScaleUtil::SetUnaffectedByEngineTimeScale(smhMyHandle, false);
}

// --- Requests -------------------------------------------------------------------------

// Sent at once in the single-threaded part of the frame, posted from a
// constructor, an initialisation or another thread.
void PostFXManager::Deliver(uint32_t id, const void* data, uint32_t size)
{
    // Without a manager a request is lost, not queued, and the caller is not told.
    if (smhMyHandle == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    // A posted request is handled later, so callers cannot count on the tables or the camera
    // having changed when a Setup or Clear call returns.
    const bool post =
        gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing() || !gpAPIEngine->IsInSingleThreadedState();
    if (post) {
        gpAPILogic->PostMessage(smhMyHandle, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    gpAPILogic->SendMessage(smhMyHandle, nullptr, id, const_cast<void*>(data));
}

// Like the other Setup and Clear calls, this touches no table itself. The work is done in
// OnSetupFog when the message arrives.
void PostFXManager::SetupFog(GameObjHandle lens, const PostFx_Fog& fog, uint32_t priority, float time)
{
    const PostFXManagerSetupData<PostFx_Fog> request{lens, fog, priority, time, 0};
    Deliver(kMsgSetupFog, &request, sizeof(request));
}

void PostFXManager::SetupHDR(GameObjHandle lens, const PostFx_HDR& hdr, uint32_t priority, float time)
{
    const PostFXManagerSetupData<PostFx_HDR> request{lens, hdr, priority, time, 0};
    Deliver(kMsgSetupHDR, &request, sizeof(request));
}

void PostFXManager::SetupHalo(GameObjHandle lens, const PostFx_Halo& halo, uint32_t priority, float time)
{
    const PostFXManagerSetupData<PostFx_Halo> request{lens, halo, priority, time, 0};
    Deliver(kMsgSetupHalo, &request, sizeof(request));
}

// Without override the entry at this priority is removed and the next one down may show. With
// override an unwanted entry takes its place, which holds back lower priorities for as long as it
// is on top.
void PostFXManager::ClearFog(GameObjHandle lens, uint32_t priority, bool override, float time)
{
    const PostFXManagerClearData request{lens, priority, uint8_t(override ? 1 : 0), time, 0};
    Deliver(kMsgClearFog, &request, sizeof(request));
}

void PostFXManager::ClearHDR(GameObjHandle lens, uint32_t priority, bool override, float time)
{
    const PostFXManagerClearData request{lens, priority, uint8_t(override ? 1 : 0), time, 0};
    Deliver(kMsgClearHDR, &request, sizeof(request));
}

void PostFXManager::ClearHalo(GameObjHandle lens, uint32_t priority, bool override, float time)
{
    const PostFXManagerClearData request{lens, priority, uint8_t(override ? 1 : 0), time, 0};
    Deliver(kMsgClearHalo, &request, sizeof(request));
}

void PostFXManager::ClearAllPostFxPriority(GameObjHandle lens, uint32_t priority, bool override, float time)
{
    if (lens == kNoGameObjHandle)
        return;
    const PostFXManagerClearData request{lens, priority, uint8_t(override ? 1 : 0), time, 0};
    // One message covers fog, bloom and halo, as the handler runs all three clears on it.
    Deliver(kMsgClearAll, &request, sizeof(request));
}

void PostFXManager::ClearAllPostFx(GameObjHandle lens, float time)
{
    if (lens == kNoGameObjHandle)
        return;
    // Testing before the decrement makes the unsigned counter run from kPriorityCount - 1 down to
    // 0 and stop there. Each removal of a winner restarts the blend towards the next entry, and
    // the last one leaves nothing to show.
    for (uint32_t priority = kPriorityCount; priority-- > 0;)
        ClearAllPostFxPriority(lens, priority, false, time);
}

void PostFXManager::ClearBokeh(GameObjHandle, uint32_t, bool, uint32_t) {}

void PostFXManager::ClearColorization(GameObjHandle, uint32_t, bool, float, const void*) {}

void PostFXManager::Reset()
{
    for (PostFXLenseData& lens : smLenses) {
        if (lens.mhLense != kNoGameObjHandle && IsGone(lens.mhLense))
            ClearAllPostFx(lens.mhLense, 0.0f);
    }
    for (PostFXLenseData& lens : smLenses)
        lens.mhLense = kNoGameObjHandle;
}

void PostFXManager::ResetStatics()
{
    smhMyHandle = kNoGameObjHandle;
    smhNotifiedObj = kNoGameObjHandle;
    // Going through FreeLense empties the tables and the flags along with the handles.
    for (uint32_t i = 0; i < kLenses; ++i)
        FreeLense(i);
}

// --- Lenses ---------------------------------------------------------------------------

bool PostFXManager::IsGone(GameObjHandle lens)
{
    // A killed object may still resolve to a handle, and a handle may no longer resolve to an
    // object, so either test alone would miss a case.
    return GLAPIGameObj::IsKilled(lens, nullptr) || GLAPIGameObj::GetGameObj(lens, nullptr) == kNoGameObjHandle;
}

int32_t PostFXManager::GetLenseIndex(GameObjHandle lens)
{
    // Free slots hold kNoGameObjHandle too, so without this test a request for no lens would match
    // the first free slot.
    if (lens == kNoGameObjHandle)
        return -1;
    for (uint32_t i = 0; i < kLenses; ++i) {
        if (smLenses[i].mhLense == lens)
            return int32_t(i);
    }
    return -1;
}

void PostFXManager::FreeLense(uint32_t index)
{
    BU_ASSERT(index < kLenses, "lens index beyond the lens table");
    PostFXLenseData& lens = smLenses[index];
    lens.mhLense = kNoGameObjHandle;
    lens.mHalo.mPriorities.Clear();
    lens.mFog.mPriorities.Clear();
    lens.mBloom.mPriorities.Clear();
    // UpdateActive skips slots without a lens. A flag left behind on one would keep AnyUpdate true
    // and the manager would not go idle.
    for (uint8_t& flag : smbUpdate[index])
        flag = 0;
}

// Takes the first slot that is free or whose lens is gone, and returns -1 when all are held by
// live lenses. It does not look for the lens itself: calling it for a lens already in the table
// would give that lens a second slot, so FindOrRegister searches first.
int32_t PostFXManager::RegisterLense(GameObjHandle lens)
{
    if (lens == kNoGameObjHandle || IsGone(lens))
        return -1;
    for (uint32_t i = 0; i < kLenses; ++i) {
        const GameObjHandle held = smLenses[i].mhLense;
        if (held != kNoGameObjHandle && !IsGone(held))
            continue;
        // A slot left by an earlier lens starts without its requests.
        FreeLense(i);
        smLenses[i].mhLense = lens;
        return int32_t(i);
    }
    return -1;
}

int32_t PostFXManager::FindOrRegister(GameObjHandle lens)
{
    const int32_t index = GetLenseIndex(lens);
    return index >= 0 ? index : RegisterLense(lens);
}

// --- Messages -------------------------------------------------------------------------

uint32_t PostFXManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        EnterBlending();
        return 1;
    case kMsgPause:
        if (data == nullptr)
            return 0;
        // A nonzero byte pauses. The flags and elapsed times stay as they are, so a zero byte
        // later resumes the blends where they stopped, and only if one was under way.
        if (*static_cast<const uint8_t*>(data) != 0)
            SetNextState(STATE_IDLE, kExecutingSlot);
        else if (AnyUpdate())
            EnterBlending();
        return 1;
    case kMsgSetupFog:
        if (data != nullptr)
            OnSetupFog(*static_cast<const PostFXManagerSetupData<PostFx_Fog>*>(data));
        return 1;
    case kMsgSetupHDR:
        if (data != nullptr)
            OnSetupHDR(*static_cast<const PostFXManagerSetupData<PostFx_HDR>*>(data));
        return 1;
    case kMsgSetupHalo:
        if (data != nullptr)
            OnSetupHalo(*static_cast<const PostFXManagerSetupData<PostFx_Halo>*>(data));
        return 1;
    case kMsgClearFog:
        if (data != nullptr)
            OnClearFog(*static_cast<const PostFXManagerClearData*>(data));
        return 1;
    case kMsgClearHDR:
        if (data != nullptr)
            OnClearHDR(*static_cast<const PostFXManagerClearData*>(data));
        return 1;
    case kMsgClearHalo:
        if (data != nullptr)
            OnClearHalo(*static_cast<const PostFXManagerClearData*>(data));
        return 1;
    case kMsgClearAll:
        if (data != nullptr) {
            const auto& request = *static_cast<const PostFXManagerClearData*>(data);
            OnClearFog(request);
            OnClearHDR(request);
            OnClearHalo(request);
        }
        return 1;
    default:
        // These ids are answered here and not passed to the base class: 1 with a payload, 0
        // without.
        if (IsPostFXAcceptedId(id))
            return data != nullptr ? 1 : 0;
        return BaseObject::HandleMessage(id, data);
    }
}

void PostFXManager::EnterBlending()
{
    SetNextState(STATE_BLENDING, kExecutingSlot);
}

// Requests outside the priority range would take table room without ever
// winning (and a fourteenth distinct one would not fit): they are refused.
void PostFXManager::OnSetupFog(const PostFXManagerSetupData<PostFx_Fog>& request)
{
    if (request.muiPriority >= kPriorityCount)
        return;
    const int32_t index = FindOrRegister(request.mhLense);
    // No slot: the lens is gone or none, or the table is full. The request is dropped.
    if (index < 0)
        return;
    auto& channel = smLenses[index].mFog;
    channel.mfBlendDuration = request.mfTime;
    channel.mfBlendElapsed = 0.0f;
    // The second member marks the entry as wanted, in contrast to the 0 that an overriding clear
    // stores. A request at a priority already in the table replaces the earlier one.
    const uint32_t key = channel.mPriorities.AddOverwrite(FogEntry{request.mValue, 1}, request.muiPriority);
    // An entry below the top is only stored. It shows when the entries above it are cleared, as
    // the clear handlers then find a new top.
    if (key == channel.mPriorities.kuiNoKey || channel.mPriorities.GetTopKeyBelow(kPriorityCount) != key)
        return;
    // The blend has to start before the activation: it raises the flag without which UpdateActive
    // would go idle after one step. With a time of 0 no flag is raised, and that single step just
    // reports the end to the notified object.
    StartFogBlend(uint32_t(index), request.mfTime);
    gpAPILogic->SendMessage(smhMyHandle, nullptr, kMsgActivate, nullptr);
}

void PostFXManager::OnSetupHDR(const PostFXManagerSetupData<PostFx_HDR>& request)
{
    if (request.muiPriority >= kPriorityCount)
        return;
    const int32_t index = FindOrRegister(request.mhLense);
    if (index < 0)
        return;
    auto& channel = smLenses[index].mBloom;
    channel.mfBlendDuration = request.mfTime;
    channel.mfBlendElapsed = 0.0f;
    const uint32_t key = channel.mPriorities.AddOverwrite(HDREntry{request.mValue, 1}, request.muiPriority);
    // As for fog, only the table's top entry reaches the camera; others wait in the table.
    if (key == channel.mPriorities.kuiNoKey || channel.mPriorities.GetTopKeyBelow(kPriorityCount) != key)
        return;
    StartBloomBlend(uint32_t(index), request.mfTime);
    gpAPILogic->SendMessage(smhMyHandle, nullptr, kMsgActivate, nullptr);
}

void PostFXManager::OnSetupHalo(const PostFXManagerSetupData<PostFx_Halo>& request)
{
    if (request.muiPriority >= kPriorityCount)
        return;
    // A halo of no strength is the halo's clear at that priority.
    if (request.mValue.values[0] < kPostFXEpsilon) {
        // Turning it into a clear keeps a strength of 0 from sitting on top of the table as a
        // wanted halo and hiding weaker priorities.
        ClearHalo(request.mhLense, request.muiPriority, false, request.mfTime);
        return;
    }
    const int32_t index = FindOrRegister(request.mhLense);
    if (index < 0)
        return;
    auto& channel = smLenses[index].mHalo;
    channel.mfBlendDuration = request.mfTime;
    channel.mfBlendElapsed = 0.0f;
    const uint32_t key = channel.mPriorities.AddOverwrite(HaloEntry{request.mValue, 1}, request.muiPriority);
    if (key == channel.mPriorities.kuiNoKey || channel.mPriorities.GetTopKeyBelow(kPriorityCount) != key)
        return;
    StartHaloBlend(uint32_t(index), request.mfTime);
    gpAPILogic->SendMessage(smhMyHandle, nullptr, kMsgActivate, nullptr);
}

void PostFXManager::OnClearFog(const PostFXManagerClearData& request)
{
    if (request.muiPriority >= kPriorityCount)
        return;
    const int32_t index = FindOrRegister(request.mhLense);
    if (index < 0)
        return;
    auto& table = smLenses[index].mFog.mPriorities;
    // The top key is noted before the change so that the handler can tell whether the winner is a
    // different one afterwards.
    const uint32_t before = table.GetTopKeyBelow(kPriorityCount);
    if (request.mucOverride != 0) {
        // The camera's present fog supplies the colour of the unwanted entry, and the 0 marks it
        // as a request for no fog.
        PostFx_Fog current;
        gpAPICamera->PostFxGetFog(request.mhLense, nullptr, current);
        table.AddOverwrite(FogEntry{PostFXFadedFog(current), 0}, request.muiPriority);
    } else {
        table.RemovePriority(request.muiPriority);
    }
    // Clearing a priority that is not on top changes nothing visible. With fogs at 0 and 5,
    // clearing 0 ends here, while clearing 5 makes the fog at 0 the winner and blends to it.
    if (table.GetTopKeyBelow(kPriorityCount) == before)
        return;
    StartFogBlend(uint32_t(index), request.mfTime);
    EnterBlending();
}

void PostFXManager::OnClearHDR(const PostFXManagerClearData& request)
{
    if (request.muiPriority >= kPriorityCount)
        return;
    const int32_t index = FindOrRegister(request.mhLense);
    if (index < 0)
        return;
    auto& table = smLenses[index].mBloom.mPriorities;
    const uint32_t before = table.GetTopKeyBelow(kPriorityCount);
    if (request.mucOverride != 0) {
        PostFx_HDR current;
        gpAPICamera->PostFxGetBloom(request.mhLense, nullptr, current);
        // The stored level is not used as a target: with a wanted flag of 0 the bloom blends to 0
        // instead.
        table.AddOverwrite(HDREntry{current, 0}, request.muiPriority);
    } else {
        table.RemovePriority(request.muiPriority);
    }
    if (table.GetTopKeyBelow(kPriorityCount) == before)
        return;
    StartBloomBlend(uint32_t(index), request.mfTime);
    EnterBlending();
}

void PostFXManager::OnClearHalo(const PostFXManagerClearData& request)
{
    if (request.muiPriority >= kPriorityCount)
        return;
    const int32_t index = FindOrRegister(request.mhLense);
    if (index < 0)
        return;
    auto& table = smLenses[index].mHalo.mPriorities;
    const uint32_t before = table.GetTopKeyBelow(kPriorityCount);
    if (request.mucOverride != 0) {
        PostFx_Halo current;
        gpAPICamera->PostFxGetHalo(request.mhLense, nullptr, current);
        // An unwanted halo entry; BlendHalo fades the strength to 0 from what is shown and does
        // not aim at these values.
        table.AddOverwrite(HaloEntry{current, 0}, request.muiPriority);
    } else {
        table.RemovePriority(request.muiPriority);
    }
    if (table.GetTopKeyBelow(kPriorityCount) == before)
        return;
    StartHaloBlend(uint32_t(index), request.mfTime);
    EnterBlending();
}

// --- Blending -------------------------------------------------------------------------

void PostFXManager::StartFogBlend(uint32_t index, float time)
{
    BU_ASSERT(index < kLenses, "lens index beyond the lens table");
    PostFXLenseData& lens = smLenses[index];
    auto& channel = lens.mFog;
    // Any blend under way is dropped first, so the early return below leaves no flag that would
    // step an old blend over the new value.
    smbUpdate[index][kKindFog] = 0;
    channel.mfBlendDuration = time;
    channel.mfBlendElapsed = 0.0f;
    const uint32_t key = channel.mPriorities.GetTopKeyBelow(kPriorityCount);
    const FogEntry winner = channel.mPriorities.GetValue(key, FogEntry{kPostFXNeutralFog, 0});
    // Two cases mean no fog: an empty table, and a top entry left by an overriding clear.
    const bool wanted = key != channel.mPriorities.kuiNoKey && winner.mucWanted != 0;
    // No time to fade: the result goes to the camera at once, null standing for no fog, and the
    // flag stays down.
    if (time <= 0.0f) {
        gpAPICamera->PostFxSetFog(lens.mhLense, nullptr, wanted ? &winner.mValue : nullptr);
        return;
    }
    smbUpdate[index][kKindFog] = 1;
    // Starting from what the camera shows, not from the previous target, lets a request that
    // interrupts a blend carry on without a jump.
    if (!gpAPICamera->PostFxGetFog(lens.mhLense, nullptr, channel.mBlendStart)) {
        // The lens has no fog yet, so the blend begins with the winner's colour at alpha 0 and
        // only the density seems to grow.
        channel.mBlendStart = PostFXFadedFog(winner.mValue);
        // From no fog to no fog there is nothing to step.
        smbUpdate[index][kKindFog] = wanted ? 1 : 0;
    }
}

void PostFXManager::StartBloomBlend(uint32_t index, float time)
{
    BU_ASSERT(index < kLenses, "lens index beyond the lens table");
    PostFXLenseData& lens = smLenses[index];
    auto& channel = lens.mBloom;
    smbUpdate[index][kKindBloom] = 0;
    channel.mfBlendDuration = time;
    channel.mfBlendElapsed = 0.0f;
    const uint32_t key = channel.mPriorities.GetTopKeyBelow(kPriorityCount);
    const HDREntry winner = channel.mPriorities.GetValue(key, HDREntry{PostFx_HDR{}, 0});
    const bool wanted = key != channel.mPriorities.kuiNoKey && winner.mucEnabled != 0;
    if (time <= 0.0f) {
        gpAPICamera->PostFxSetBloom(lens.mhLense, nullptr, wanted ? &winner.mValue : nullptr);
        return;
    }
    smbUpdate[index][kKindBloom] = 1;
    PostFx_HDR current;
    if (gpAPICamera->PostFxGetBloom(lens.mhLense, nullptr, current)) {
        // Also taken in the middle of a running blend: interrupted at level 0.4, the new blend
        // starts from 0.4.
        channel.mBlendStart = current.level;
    } else {
        // A lens without bloom starts at level 0, and needs steps only if bloom is wanted.
        channel.mBlendStart = 0.0f;
        smbUpdate[index][kKindBloom] = wanted ? 1 : 0;
    }
}

void PostFXManager::StartHaloBlend(uint32_t index, float time)
{
    BU_ASSERT(index < kLenses, "lens index beyond the lens table");
    PostFXLenseData& lens = smLenses[index];
    auto& channel = lens.mHalo;
    smbUpdate[index][kKindHalo] = 0;
    channel.mfBlendDuration = time;
    channel.mfBlendElapsed = 0.0f;
    const uint32_t key = channel.mPriorities.GetTopKeyBelow(kPriorityCount);
    const HaloEntry winner = channel.mPriorities.GetValue(key, HaloEntry{kPostFXNeutralHalo, 0});
    const bool wanted = key != channel.mPriorities.kuiNoKey && winner.mucEnabled != 0;
    if (time <= 0.0f) {
        gpAPICamera->PostFxSetHalo(lens.mhLense, nullptr, wanted ? &winner.mValue : nullptr);
        return;
    }
    smbUpdate[index][kKindHalo] = 1;
    if (!gpAPICamera->PostFxGetHalo(lens.mhLense, nullptr, channel.mBlendStart)) {
        channel.mBlendStart = winner.mValue;
        // The winner's halo at strength 0: its second value and mode are in place from the start,
        // so only the strength grows.
        channel.mBlendStart.values[0] = 0.0f;
        smbUpdate[index][kKindHalo] = wanted ? 1 : 0;
    }
}

void PostFXManager::BlendFog(uint32_t index, float dt)
{
    BU_ASSERT(index < kLenses && smLenses[index].mhLense != kNoGameObjHandle, "blending a lens slot not held");
    PostFXLenseData& lens = smLenses[index];
    auto& channel = lens.mFog;
    const uint32_t key = channel.mPriorities.GetTopKeyBelow(kPriorityCount);
    const FogEntry winner = channel.mPriorities.GetValue(key, FogEntry{kPostFXNeutralFog, 0});
    const bool wanted = key != channel.mPriorities.kuiNoKey && winner.mucWanted != 0;
    // The winner is looked up afresh on each step. When none is wanted, the target is the starting
    // fog without alpha, so it fades out in its own colour.
    PostFx_Fog target = wanted ? winner.mValue : PostFXFadedFog(channel.mBlendStart);
    channel.mfBlendElapsed += dt;
    // The last step sets the winner itself, with its own mode and gamma, or null when no fog is
    // wanted. A duration of 0 also ends here, which keeps the division below from seeing zero.
    if (channel.mfBlendElapsed >= channel.mfBlendDuration) {
        smbUpdate[index][kKindFog] = 0;
        gpAPICamera->PostFxSetFog(lens.mhLense, nullptr, wanted ? &target : nullptr);
        return;
    }
    const float t = channel.mfBlendElapsed / channel.mfBlendDuration;
    PostFx_Fog start = channel.mBlendStart;
    // Fading in or out keeps the distances where they are.
    if (start.values[1] == kNeutralFogDistance) {
        // The neutral distance is a marker, not a place to blend from. A fog from 10 to 200 that
        // fades in shows those distances from its first step while the alpha rises. The exact
        // comparison works because PostFXFadedFog stores this very constant.
        start.values[0] = target.values[0];
        start.values[1] = target.values[1];
    } else if (target.values[1] == kNeutralFogDistance) {
        target.values[0] = start.values[0];
        target.values[1] = start.values[1];
    }
    // Only the distances follow the curve; colour and alpha run straight with t. With a duration
    // of 2 and steps of 0.5, the first step has t = 0.25, so an alpha going from 0 to 0.8 shows
    // 0.2.
    const float along = mBlendCurve.Sample(t);
    PostFx_Fog shown;
    shown.values[0] = PostFXLerp(start.values[0], target.values[0], along);
    shown.values[1] = PostFXLerp(start.values[1], target.values[1], along);
    for (uint32_t c = 2; c < 6; ++c)
        shown.values[c] = PostFXLerp(start.values[c], target.values[c], t);
    // Steps in between use mode 0 and the common factor; the winner's own mode arrives with the
    // final step.
    shown.mode = 0;
    shown.gamma = kFogFactor;
    gpAPICamera->PostFxSetFog(lens.mhLense, nullptr, &shown);
}

void PostFXManager::BlendBloom(uint32_t index, float dt)
{
    BU_ASSERT(index < kLenses && smLenses[index].mhLense != kNoGameObjHandle, "blending a lens slot not held");
    PostFXLenseData& lens = smLenses[index];
    auto& channel = lens.mBloom;
    const uint32_t key = channel.mPriorities.GetTopKeyBelow(kPriorityCount);
    const HDREntry winner = channel.mPriorities.GetValue(key, HDREntry{PostFx_HDR{}, 0});
    const bool wanted = key != channel.mPriorities.kuiNoKey && winner.mucEnabled != 0;
    // Without a wanted entry the level sinks to 0, and the final step then passes null to remove
    // the bloom.
    const float target = wanted ? winner.mValue.level : 0.0f;
    channel.mfBlendElapsed += dt;
    if (channel.mfBlendElapsed >= channel.mfBlendDuration) {
        smbUpdate[index][kKindBloom] = 0;
        gpAPICamera->PostFxSetBloom(lens.mhLense, nullptr, wanted ? &winner.mValue : nullptr);
        return;
    }
    const float t = channel.mfBlendElapsed / channel.mfBlendDuration;
    PostFx_HDR shown;
    // Fading out from level 1 over a duration of 4 with steps of 1 shows 0.75, 0.5 and 0.25; the
    // fourth step ends the blend above.
    shown.level = PostFXLerp(channel.mBlendStart, target, t);
    gpAPICamera->PostFxSetBloom(lens.mhLense, nullptr, &shown);
}

void PostFXManager::BlendHalo(uint32_t index, float dt)
{
    BU_ASSERT(index < kLenses && smLenses[index].mhLense != kNoGameObjHandle, "blending a lens slot not held");
    PostFXLenseData& lens = smLenses[index];
    auto& channel = lens.mHalo;
    const uint32_t key = channel.mPriorities.GetTopKeyBelow(kPriorityCount);
    const HaloEntry winner = channel.mPriorities.GetValue(key, HaloEntry{kPostFXNeutralHalo, 0});
    const bool wanted = key != channel.mPriorities.kuiNoKey && winner.mucEnabled != 0;
    PostFx_Halo target = winner.mValue;
    if (!wanted) {
        // Fading out keeps the starting halo's second value and mode, and takes only its strength
        // to 0.
        target = channel.mBlendStart;
        target.values[0] = 0.0f;
    }
    channel.mfBlendElapsed += dt;
    if (channel.mfBlendElapsed >= channel.mfBlendDuration) {
        smbUpdate[index][kKindHalo] = 0;
        gpAPICamera->PostFxSetHalo(lens.mhLense, nullptr, wanted ? &target : nullptr);
        return;
    }
    const float t = channel.mfBlendElapsed / channel.mfBlendDuration;
    // Copying the target brings in its mode from the first step; just the two values are blended.
    PostFx_Halo shown = target;
    shown.values[0] = PostFXLerp(channel.mBlendStart.values[0], target.values[0], t);
    shown.values[1] = PostFXLerp(channel.mBlendStart.values[1], target.values[1], t);
    gpAPICamera->PostFxSetHalo(lens.mhLense, nullptr, &shown);
}

bool PostFXManager::AnyUpdate()
{
    for (const auto& row : smbUpdate) {
        for (uint8_t flag : row) {
            if (flag != 0)
                return true;
        }
    }
    return false;
}

void PostFXManager::UpdateActive(float dt)
{
    for (uint32_t i = 0; i < kLenses; ++i) {
        if (smLenses[i].mhLense == kNoGameObjHandle)
            continue;
        // Tested before the blends so that the camera is not given effects for a lens that no
        // longer exists. Freeing the slot also drops its flags and requests.
        if (IsGone(smLenses[i].mhLense)) {
            FreeLense(i);
            continue;
        }
        if (smbUpdate[i][kKindFog] != 0)
            BlendFog(i, dt);
        if (smbUpdate[i][kKindBloom] != 0)
            BlendBloom(i, dt);
        if (smbUpdate[i][kKindHalo] != 0)
            BlendHalo(i, dt);
    }
    // Sent after all lenses have been stepped, so the receiver sees this step's values. On the
    // last step it gets this message and then kMsgBlendsDone.
    if (smhNotifiedObj != kNoGameObjHandle)
        gpAPILogic->SendMessage(smhNotifiedObj, nullptr, kMsgBlending, nullptr);
    // The blend methods lower their own flags when they finish, so the manager stays in this state
    // until the slowest blend on any lens is done.
    if (AnyUpdate())
        return;
    if (smhNotifiedObj != kNoGameObjHandle)
        gpAPILogic->SendMessage(smhNotifiedObj, nullptr, kMsgBlendsDone, nullptr);
    SetNextState(STATE_IDLE, kExecutingSlot);
}
