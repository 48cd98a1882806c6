/*
 * Loads a mixing bus from its bank body, links it into the bus tree and runs it there. Actions and
 * notifications travel down to the children, while play counts, activity counts and parameter sums
 * travel up through the parent buses. A mixing bus breaks the volume path: its own volume goes to
 * the lower engine rather than into the sums of the sounds below. Play counts also drive ducking,
 * which starts with the first play and is told to stop when none is left. Loading needs the bus
 * already indexed and its parent bus already loaded, because links are made by id.
 */
#include "SoundEngine/SeAudiolib/CSeBus.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeDuckItem.h"
#include "SoundEngine/SeAudiolib/CSeEnvironmentsMgr.h"
#include "SoundEngine/SeAudiolib/CSeFxBase.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeSIS.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

// Set and cleared together with g_MasterBusCtx.m_pBus under the audio-node index lock, so the two
// agree for whoever holds it.
CSeBus* CSeBus::s_pMasterBus = nullptr;
SE::CSeBusCtx g_MasterBusCtx;

namespace {

// One effect entry on file: slot u8, effect id u32, share set u8, unused u8.
constexpr uint32_t kFXEntrySize = 7;
// Effect slots with bypass bits.
constexpr uint32_t kNumBypassSlots = 8;
// Mute ratios multiply: 1 leaves the level alone and Mute moves the ratio to 0.
constexpr float kUnmuted = 1.0f;
constexpr uint64_t kMsPerSecond = 1000;
constexpr uint32_t kAllSelected = SE_PARAM_SELECT_VOLUME | SE_PARAM_SELECT_PITCH | SE_PARAM_SELECT_LPF;

// A parameter a bus adds up: its selection bit, property, game parameter
// and the sum it goes to.
struct BusParam {
    uint32_t select;
    SePropID prop;
    SeRTPC_ParameterID rtpc;
    float SeSoundParams::*sum;
};
// GetAudioParameters walks this table once per bus, so a parameter added here also needs its own
// selection bit and sum.
constexpr BusParam kBusParams[] = {
    {SE_PARAM_SELECT_VOLUME, SePropID_Volume, RTPC_Volume, &SeSoundParams::Volume},
    {SE_PARAM_SELECT_PITCH, SePropID_Pitch, RTPC_Pitch, &SeSoundParams::Pitch},
    {SE_PARAM_SELECT_LPF, SePropID_LPF, RTPC_LPF, &SeSoundParams::LPF},
};

// A bus that was never muted has no stored ratio and counts as unmuted.
float MuteRatioOf(const CSeSIS* sis)
{
    const SeSISValue* value = sis->m_values.FindProp(SePropID_MuteRatio);
    return value ? value->fValue : kUnmuted;
}

} // namespace

CSeBus* CSeBus::Create(SeUniqueID id)
{
    auto* bus = SeNew<CSeBus>(g_DefaultPoolId, id);
    if (!bus)
        return nullptr;
    bus->AddToIndex();
    // Test and assignment share one lock, so two buses created at once cannot both become the
    // master.
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxAudioNode.m_IndexLock);
    if (!s_pMasterBus) {
        s_pMasterBus = bus;
        g_MasterBusCtx.m_pBus = bus;
    }
    return bus;
}

CSeBus::~CSeBus()
{
    // The list holds plain pointers to items this bus owns, so each is ended and freed before the
    // list itself goes.
    for (DuckedEntry& entry : m_DuckedVolumeList) {
        entry.pItem->Term();
        SeDelete(g_DefaultPoolId, entry.pItem);
    }
    m_DuckedVolumeList.Term();
    m_ToDuckList.Term();
    if (this != s_pMasterBus)
        return;
    // The master pointer is cleared first, so it is already null when the bank manager is
    // signalled.
    ClearMasterBus();
    if (g_pBankManager)
        g_pBankManager->m_bIsFirstBusLoaded = false;
    CSeBankMgr::SignalLastBankUnloaded();
}

CSeBus* CSeBus::GetMasterBusAndAddRef()
{
    // ClearMasterBus takes the same lock, so the pointer cannot be cleared between the test and
    // the increment. The caller owes a Release.
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxAudioNode.m_IndexLock);
    if (s_pMasterBus)
        ++s_pMasterBus->m_lRef;
    return s_pMasterBus;
}

void CSeBus::ClearMasterBus()
{
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxAudioNode.m_IndexLock);
    s_pMasterBus = nullptr;
    g_MasterBusCtx.m_pBus = nullptr;
}

// ---- payload ----

SERESULT CSeBus::SetInitialValues(const uint8_t* data, uint32_t size)
{
    CSeBodyReader reader(data, size);
    uint32_t itemID = 0;
    uint32_t parentID = 0;
    if (!reader.ReadU32(itemID) || !reader.ReadU32(parentID))
        return SE_Fail;
    // Id 0 means no parent. Any other id must already be in the index, so parents have to load
    // before their children.
    if (parentID != 0) {
        CSeParameterNodeBase* parent = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(parentID);
        if (!parent)
            return SE_Fail;
        // AddChild looks this bus up by id, which works only because Create has put it in the
        // index.
        const SERESULT added = parent->AddChild(ID());
        // Drops only the lookup's reference; the link made by AddChild holds its own on the
        // parent.
        parent->Release();
        if (added != SE_Success)
            return added;
    }
    SERESULT result = SetInitialParams(reader);
    if (result != SE_Success)
        return result;

    uint8_t killNewest = 0;
    uint8_t useVirtual = 0;
    uint16_t maxInstances = 0;
    uint8_t overrideParent = 0;
    uint16_t channelConfig = 0;
    uint8_t unused = 0;
    uint8_t environmental = 0;
    uint32_t recoveryMs = 0;
    // The chain reads strictly in file order and stops at the first failure. Reading into unused
    // twice passes over two bytes, so neither read may be dropped.
    if (!reader.ReadU8(killNewest) || !reader.ReadU8(useVirtual) || !reader.ReadU16(maxInstances) ||
        !reader.ReadU8(overrideParent) || !reader.ReadU16(channelConfig) || !reader.ReadU8(unused) ||
        !reader.ReadU8(unused) || !reader.ReadU8(environmental) || !reader.ReadU32(recoveryMs) ||
        !reader.ReadF32(m_fMaxDuckVolume))
        return SE_Fail;
    SetMaxReachedBehavior(killNewest != 0);
    SetOverLimitBehavior(useVirtual != 0);
    m_u16MaxNumInstance = maxInstances;
    SetMaxNumInstOverrideParent(overrideParent != 0);
    m_uChannelConfig = channelConfig;
    // Relies on the parent link made above. Each bus up the chain is marked so that
    // ParamNotification lets volume changes through it even while it is idle.
    if (environmental) {
        m_bIsEnvironmental = true;
        for (CSeBus* above = ParentBusNode(); above; above = above->ParentBusNode())
            above->m_bEnvParent = true;
    }
    // Converts milliseconds to samples. The product is taken in 64 bits: at a rate of 48000, 1500
    // ms gives 72000 samples, but anything from 89479 ms up would overflow 32 bits before the
    // division.
    m_RecoveryTime = static_cast<uint32_t>(uint64_t{recoveryMs} * SE_CORE_SAMPLERATE / kMsPerSecond);

    if ((result = ReadDucks(reader)) != SE_Success)
        return result;
    // Must follow the environmental flag, which decides whether a bypass byte is present in the
    // effect data.
    if ((result = SetInitialFxParams(reader, false)) != SE_Success)
        return result;
    if ((result = SetInitialRTPC(reader)) != SE_Success)
        return result;
    if ((result = ReadStateChunk(reader)) != SE_Success)
        return result;
    m_bUseState = true;
    return ReadFeedbackInfo(reader);
}

SERESULT CSeBus::ReadDucks(CSeBodyReader& reader)
{
    // One duck on file: bus id u32, volume f32, fade-out and fade-in ms
    // u32, curve u8.
    constexpr uint32_t kDuckEntrySize = 17;
    uint32_t numDucks = 0;
    // Checks the whole list at once: 4 + 4 + 4 + 4 + 1 = 17 bytes per duck, so 3 ducks need 51
    // bytes left. The reads in the loop therefore cannot fail and their results are not tested.
    if (!reader.ReadU32(numDucks) || !reader.CanHold(numDucks, kDuckEntrySize))
        return SE_Fail;
    for (uint32_t i = 0; i < numDucks; ++i) {
        uint32_t busID = 0;
        SeDuckInfo info = {};
        uint32_t fadeOut = 0;
        uint32_t fadeIn = 0;
        uint8_t curve = 0;
        reader.ReadU32(busID);
        reader.ReadF32(info.DuckVolume);
        reader.ReadU32(fadeOut);
        reader.ReadU32(fadeIn);
        reader.ReadU8(curve);
        info.FadeOutTime = static_cast<SeTimeMs>(fadeOut);
        info.FadeInTime = static_cast<SeTimeMs>(fadeIn);
        info.FadeCurve = static_cast<SeCurveInterpolation>(curve);
        // Fails once the duck list is full, which ends the load of the bus.
        const SERESULT result = AddToDuckList(busID, info);
        if (result != SE_Success)
            return result;
    }
    return SE_Success;
}

SERESULT CSeBus::SetInitialParams(CSeBodyReader& reader)
{
    SERESULT result = SE_Success;
    uint8_t numProps = 0;
    if (!reader.ReadU8(numProps))
        return SE_Fail;
    // Running out of memory is reported as such; every other read failure becomes SE_Fail.
    if (!m_props.Read(reader, numProps, result))
        return result == SE_InsufficientMemory ? result : SE_Fail;
    return SE_Success;
}

SERESULT CSeBus::SetInitialFxParams(CSeBodyReader& reader, bool)
{
    uint8_t numFX = 0;
    if (!reader.ReadU8(numFX))
        return SE_Fail;
    uint8_t bypassBits = 0;
    // The byte is on file only when there are effects or the bus is environmental. Otherwise the
    // bits stay 0, and reading it anyway would shift every later field by one byte.
    if ((numFX > 0 || m_bIsEnvironmental) && !reader.ReadU8(bypassBits))
        return SE_Fail;
    // The mask 0x11 covers bits 0 and 4, and either one set bypasses the environments.
    if (m_bIsEnvironmental && g_pEnvironmentMgr)
        g_pEnvironmentMgr->m_bEnvironmentalBypass = (bypassBits & kEnvBypassBits) != 0;
    // With this check passed, the entry reads below cannot run out of data.
    if (!reader.CanHold(numFX, kFXEntrySize))
        return SE_Fail;
    for (uint8_t i = 0; i < numFX; ++i) {
        uint8_t slot = 0;
        uint32_t fxID = 0;
        uint8_t isShareSet = 0;
        uint8_t unused = 0;
        reader.ReadU8(slot);
        reader.ReadU32(fxID);
        reader.ReadU8(isShareSet);
        reader.ReadU8(unused);
        // An empty entry is skipped only after all 7 of its bytes are read, which keeps the reader
        // aligned on the next one.
        if (fxID == 0)
            continue;
        const SERESULT result = SetFX(slot, fxID, isShareSet != 0);
        if (result != SE_Success)
            return result;
    }
    MainBypassFX(bypassBits, SE_ALL_FX_BYPASS_BITS);
    return SE_Success;
}

// ---- children ----

SERESULT CSeBus::AddChild(SeUniqueID childID)
{
    if (childID == 0)
        return SE_InvalidID;
    CSeParameterNodeBase* child = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(childID);
    if (!child)
        return SE_IDNotFound;
    SERESULT result = CanAddChild(child);
    if (result == SE_Success) {
        // The list is kept in id order: the same InsertionIndex finds the child again in
        // RemoveChild.
        if (m_mapChildId.Insert(InsertionIndex(childID), child)) {
            child->ParentBus(this);
            // Each linked child holds one reference on its bus, given back in RemoveChild.
            AddRef();
        } else {
            result = SE_Fail;
        }
    }
    // Balances the lookup above, whether or not the child was added.
    child->Release();
    return result;
}

void CSeBus::RemoveChild(CSeParameterNodeBase* child)
{
    if (child->ParentBus() != this)
        return;
    // Unlinked before the Release below, so the child no longer points at a bus that may go away.
    child->ParentBus(nullptr);
    const uint32_t index = InsertionIndex(child->ID());
    BU_ASSERT(index < m_mapChildId.Length() && m_mapChildId[index] == child, "a child missing from its bus");
    m_mapChildId.Erase(index);
    // Comes last: this may be the final reference, so the bus must not be touched afterwards.
    Release();
}

SERESULT CSeBus::CanAddChild(CSeParameterNodeBase* child)
{
    // A child already under this very bus passes here and is reported as already connected by the
    // next test.
    if (child->ParentBus() && child->ParentBus() != this)
        return SE_ChildAlreadyHasAParent;
    if (FindChild(child->ID()))
        return SE_AlreadyConnected;
    // This bus or one it sends to: the loop would never end an upward walk.
    for (const CSeParameterNodeBase* above = this; above; above = above->ParentBus()) {
        // With A under B under C, adding C to A walks A, B, C and finds C, so it is refused.
        if (above == child)
            return SE_CannotAddItseflAsAChild;
    }
    return SE_Success;
}

// ---- actions and notifications ----

template <class F>
SERESULT CSeBus::ForChildren(const ActionParams& params, F&& execute)
{
    ActionParams fromBus = params;
    fromBus.bIsFromBus = true;
    SERESULT result = SE_Success;
    // Last to first: a child an action releases leaves the list behind us.
    for (uint32_t i = m_mapChildId.Length(); i-- > 0;) {
        // One action may release several children. With 5 children, if the call at index 4 removes
        // two, the length is 3, so index 3 is skipped and the walk goes on at 2.
        if (i >= m_mapChildId.Length())
            continue;
        // Keep folds each child's result into the one returned; a failing child does not stop the
        // walk.
        Keep(result, execute(m_mapChildId[i], fromBus));
    }
    return result;
}

SERESULT CSeBus::ExecuteAction(const ActionParams& params)
{
    if (!IsActive())
        return SE_Success;
    // Transitions on the bus are paused by a pause action and given false for any other type, but
    // only on a master call.
    if (params.bIsMasterCall)
        PauseTransitions(params.eType == ActionParamType_Pause);
    return ForChildren(params,
                       [](CSeParameterNodeBase* child, const ActionParams& p) { return child->ExecuteAction(p); });
}

SERESULT CSeBus::ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions)
{
    // Unlike ExecuteAction, this does not stop at an idle bus. A call without a game object
    // concerns the bus's own transitions too.
    if (!params.pGameObj)
        PauseTransitions(params.eType == ActionParamType_Pause);
    return ForChildren(params, [&](CSeParameterNodeBase* child, const ActionParams& p) {
        // An excepted child is passed over with everything below it, since the action never enters
        // it.
        if (IsException(child->ID(), &exceptions))
            return SE_Success;
        return child->ExecuteActionExcept(p, exceptions);
    });
}

void CSeBus::ParamNotification(const NotifParams& params)
{
    NotifParams fromBus = params;
    fromBus.bIsFromBus = true;
    if (params.eType == RTPC_Volume) {
        // The lower engine applies a mixing bus's volume to its mix.
        if (IsMixingBus()) {
            if (this != s_pMasterBus)
                CSeLEngine::SetBusVolume(ID(), params.fValue);
            // Children are not told: GetAudioParameters leaves a mixing bus's volume out of their
            // sums, so passing the change on would apply it twice.
            return;
        }
        // Idle environmental buses below still need their mix volume.
        if (m_bEnvParent) {
            // Goes to every child, not just the active ones as ForActive does below.
            for (CSeParameterNodeBase* child : m_mapChildId)
                child->ParamNotification(fromBus);
            return;
        }
    }
    if (!IsActive())
        return;
    ForActive([&](CSeParameterNodeBase* child) { child->ParamNotification(fromBus); });
}

void CSeBus::MuteNotification(float ratio, const SeMutedMapItem& item, bool)
{
    ForActive([&](CSeParameterNodeBase* child) { child->MuteNotification(ratio, item, true); });
}

void CSeBus::NotifyBypass(uint32_t bits, uint32_t, CSeRegisteredObj*, const SeRTPCExceptions*)
{
    // Only the environments' bypass follows from here, judged by bits 0 and 4 as at load.
    if (m_bIsEnvironmental && this != s_pMasterBus && g_pEnvironmentMgr)
        g_pEnvironmentMgr->m_bEnvironmentalBypass = (bits & kEnvBypassBits) != 0;
}

void CSeBus::RecalcNotification()
{
    // The volume is forced as far as the next mixing bus only, because that bus applies its own
    // volume to the mix it receives.
    if (IsMixingBus() && this != s_pMasterBus)
        CSeLEngine::ForceBusVolume(ID(), GetBusEffectiveVolume(BusVolumeType_ToNextBusWithEffect, SePropID_Volume));
    CSeActiveParent<CSeParameterNodeBase>::RecalcNotification();
}

// ---- hierarchy queries ----

bool CSeBus::IsMixingBus() const
{
    // Only slot 0 counts; an effect set in another slot does not make this a mixing bus.
    return m_bIsEnvironmental || (m_pFXChunk && m_pFXChunk->aFX[0].id != 0);
}

CSeParameterNodeBase* CSeBus::GetMixingBus()
{
    if (IsMixingBus() && this != s_pMasterBus)
        return this;
    return CSeParameterNodeBase::GetMixingBus();
}

CSeParameterNodeBase* CSeBus::GetLimitingBus()
{
    if (IsLimitingBus())
        return this;
    return CSeParameterNodeBase::GetLimitingBus();
}

bool CSeBus::IsOrIsChildOf(SeUniqueID nodeID) const
{
    for (const CSeBus* bus = this; bus; bus = bus->ParentBusNode()) {
        if (bus->ID() == nodeID)
            return true;
    }
    return false;
}

bool CSeBus::IsInstanceCountCompatible(SeUniqueID nodeID) const
{
    // The id is tested before the limit, so a limiting bus still matches itself. With A under
    // limiting bus L under M, A is compatible with L but not with M, as L does the counting for
    // everything below it.
    for (const CSeBus* bus = this; bus; bus = bus->ParentBusNode()) {
        if (bus->ID() == nodeID)
            return true;
        if (bus->IsLimitingBus())
            return false;
    }
    return false;
}

// ---- counting ----

SERESULT CSeBus::IncrementPlayCount(CounterParameters& params)
{
    SERESULT result = IncrementPlayCountValue();
    // Only the first limiting bus on the way up, or the top bus if none limits, counts against the
    // global limit. bMaxConsidered then tells the buses above to leave it alone, and it is set
    // even when this bus's own count failed.
    if (IsLimitingBus() || !ParentBus()) {
        if (!params.bMaxConsidered && result == SE_Success)
            result = IncrementPlayCountGlobal(params.fPriority, params.ui16NumKicked, params.pBusLimiter);
        params.bMaxConsidered = true;
    }
    if (ParentBus()) {
        const SERESULT parent = ParentBus()->IncrementPlayCount(params);
        // A parent's failure replaces the result, but a mere SE_MustBeVirtualized does not hide an
        // earlier problem: own SE_Fail with a parent asking for virtualization stays SE_Fail.
        if (parent != SE_Success && (parent != SE_MustBeVirtualized || result == SE_Success))
            result = parent;
    }
    // Exactly 1 means the first play has just begun. It also takes a bus that is waiting out its
    // recovery time back to ducking.
    if (m_pActivityChunk && m_pActivityChunk->m_PlayCount == 1) {
        m_eDuckingState = SeDuckingState_Ducking;
        UpdateDuckedBus();
    }
    return result;
}

void CSeBus::DecrementPlayCount(CounterParameters& params)
{
    // Mirrors IncrementPlayCount, so the same bus that counted the play globally gives it back.
    // The flag must start false for each walk.
    if (IsLimitingBus() || !ParentBus()) {
        if (!params.bMaxConsidered && m_pActivityChunk)
            DecrementPlayCountGlobal();
        params.bMaxConsidered = true;
    }
    DecrementPlayCountValue();
    if (ParentBus())
        ParentBus()->DecrementPlayCount(params);
    // A missing activity chunk counts as no plays.
    if (!m_pActivityChunk || m_pActivityChunk->m_PlayCount == 0)
        StopDucking();
}

void CSeBus::IncrementVirtualCount(CounterParameters& params)
{
    // Chooses the bus exactly as IncrementPlayCount does, so plays and virtual voices are counted
    // against the same limiter.
    if (IsLimitingBus() || !ParentBus()) {
        if (!params.bMaxConsidered && m_pActivityChunk)
            IncrementVirtualCountGlobal();
        params.bMaxConsidered = true;
    }
    if (ParentBus())
        ParentBus()->IncrementVirtualCount(params);
}

void CSeBus::DecrementVirtualCount(CounterParameters& params)
{
    if (IsLimitingBus() || !ParentBus()) {
        // The choice of bus must match IncrementVirtualCount, or one limiter would gain a count
        // that another loses.
        if (!params.bMaxConsidered && m_pActivityChunk)
            DecrementVirtualCountGlobal(params.ui16NumKicked, params.bAllowKick);
        params.bMaxConsidered = true;
    }
    if (ParentBus())
        ParentBus()->DecrementVirtualCount(params);
}

bool CSeBus::IncrementActivityCount(uint32_t)
{
    bool result = IncrementActivityCountValue();
    // The parent call stands first on purpose: with result in front, a failure here would
    // short-circuit and leave the buses above uncounted, while DecrementActivityCount still walks
    // all of them.
    if (ParentBus())
        result = ParentBus()->IncrementActivityCount(SE_ACTIVITY_STATE_TRANSITION) && result;
    return result;
}

void CSeBus::DecrementActivityCount(uint32_t)
{
    DecrementActivityCountValue();
    if (ParentBus())
        ParentBus()->DecrementActivityCount(SE_ACTIVITY_STATE_TRANSITION);
}

void CSeBus::ApplyMaxNumInstances(uint16_t max, CSeRegisteredObj* gameObj, const SeRTPCExceptions*, bool fromRTPC)
{
    // A bus limit is global, so values for one game object are ignored, and so is a curve when the
    // bus's own maximum is 0.
    if (gameObj || (fromRTPC && m_u16MaxNumInstance == 0))
        return;
    if (m_pActivityChunk)
        m_pActivityChunk->m_Limiter.m_u16LimiterMax = max;
    // A curve changes only the live limiter. With a stored maximum of 10, a curve value of 4
    // limits to 4 while the 10 is kept.
    if (!fromRTPC)
        m_u16MaxNumInstance = max;
}

// ---- parameters ----

SERESULT CSeBus::GetAudioParameters(SeSoundParams& params, uint32_t select, SeMutedMap& mutedMap,
                                    CSeRegisteredObj* gameObj, bool includeRange, SePBIModValues& ranges, bool)
{
    // A mixing bus's volume is the lower engine's to apply.
    if (IsMixingBus())
        select &= ~SE_PARAM_SELECT_VOLUME;
    else if (select & SE_PARAM_SELECT_VOLUME)
        params.Volume += GetDuckedVolume();
    // Comes after the volume bit is cleared for a mixing bus, so state volumes are left out there
    // too.
    GetAudioStateParams(params, select);
    for (const BusParam& param : kBusParams) {
        if (!(select & param.select))
            continue;
        const SePropValue* own = m_props.FindProp(param.prop);
        // Contributions add up: the stored property, then the curve, then the run-time offset. -6
        // stored, -2 from a curve and +1 at run time give -7.
        params.*param.sum += own ? own->fValue : 0.0f;
        if (g_pRTPCMgr && IsRTPCDriven(param.rtpc))
            params.*param.sum += g_pRTPCMgr->GetRTPCConvertedValue(this, param.rtpc, gameObj);
        if (m_pGlobalSIS) {
            if (const SeSISValue* value = m_pGlobalSIS->m_values.FindProp(param.prop))
                params.*param.sum += value->fValue;
        }
    }
    if (m_pGlobalSIS) {
        const float ratio = MuteRatioOf(m_pGlobalSIS);
        // Keyed by the bus's address, so several muted buses above one sound each keep their own
        // ratio. Unmuted buses add no entry.
        if (ratio != kUnmuted)
            mutedMap.Set(SeMutedMapItem{reinterpret_cast<uintptr_t>(this), true, false}, ratio);
    }
    // The narrowed selection goes up as well. Under plain bus A at -3 and mixing bus B, a sound
    // gets -3 from A and no volume from B or any bus above it; pitch and low-pass still add all
    // the way.
    if (ParentBus())
        ParentBus()->GetAudioParameters(params, select, mutedMap, gameObj, includeRange, ranges, false);
    return SE_Success;
}

float CSeBus::GetBusEffectiveVolume(BusVolumeType type, SePropID prop) const
{
    SeSoundParams states = {};
    GetAudioStateParams(states, SE_PARAM_SELECT_VOLUME);
    float volume = states.Volume + GetPropValue(prop).fValue + GetDuckedVolume();
    const SeRTPC_ParameterID rtpc = g_SePropRTPCID[prop];
    // Asked without a game object, since bus values are global.
    if (g_pRTPCMgr && IsRTPCDriven(rtpc))
        volume += g_pRTPCMgr->GetRTPCConvertedValue(this, rtpc, nullptr);
    if (m_pGlobalSIS) {
        if (const SeSISValue* value = m_pGlobalSIS->m_values.FindProp(prop))
            volume += value->fValue;
    }
    const CSeBus* parent = ParentBusNode();
    // Only a mixing parent ends the sum; this bus counts even if it mixes itself. With -3 here, -2
    // on a plain parent and -6 on a mixing bus above that, ToNextBusWithEffect gives -5 and the
    // entire tree -11.
    if (parent && !(type == BusVolumeType_ToNextBusWithEffect && parent->IsMixingBus()))
        volume += parent->GetBusEffectiveVolume(type, prop);
    return volume;
}

CSeSIS* CSeBus::GetSIS(CSeRegisteredObj*)
{
    g_pRegistryMgr->SetNodeIDAsModified(this);
    // One object serves all callers, made on first use and reused after that; the game object
    // passed in plays no part.
    if (m_pGlobalSIS)
        return m_pGlobalSIS;
    // Only bit 0, the bypass of slot 0, is carried over, since that is the slot GetFX serves.
    uint8_t bits = m_pFXChunk ? (m_pFXChunk->bitsMainFXBypass & 1) : 0;
    // A curve on the bypass overrides the stored bit, so the new object starts from the state in
    // force. Any value but 0 means bypassed.
    if (m_pFXChunk && m_pFXChunk->aFX[0].id != 0 && g_pRTPCMgr && IsRTPCDriven(RTPC_BypassFX0))
        bits = g_pRTPCMgr->GetRTPCConvertedValue(this, RTPC_BypassFX0, nullptr) != 0.0f ? 1 : 0;
    m_pGlobalSIS = SeNew<CSeSIS>(g_DefaultPoolId, this, nullptr, bits);
    return m_pGlobalSIS;
}

uint8_t CSeBus::GetRTPCSubscriberType() const
{
    return SubscriberType_CSeBus;
}

void CSeBus::SetSeProp(SePropID prop, CSeRegisteredObj*, SeValueMeaning meaning, float value,
                       SeCurveInterpolation curve, SeTimeMs ms)
{
    // Without memory for the run-time values the change is dropped.
    if (CSeSIS* sis = GetSIS(nullptr))
        StartSISTransition(sis, prop, value, meaning, curve, ms);
}

void CSeBus::ResetSeProp(SePropID prop, SeCurveInterpolation curve, SeTimeMs ms)
{
    if (!m_pGlobalSIS)
        return;
    const SeSISValue* value = m_pGlobalSIS->m_values.FindProp(prop);
    // Run-time values are offsets, so resetting means moving to 0. One already at 0, or never set,
    // needs no transition.
    if (value && value->fValue != 0.0f)
        SetSeProp(prop, nullptr, SeValueMeaning_Default, 0.0f, curve, ms);
}

void CSeBus::Mute(CSeRegisteredObj* gameObj, SeCurveInterpolation curve, SeTimeMs ms)
{
    if (gameObj)
        return;
    if (CSeSIS* sis = GetSIS(nullptr))
        StartSisMuteTransitions(sis, 0.0f, curve, ms);
}

void CSeBus::Unmute(CSeRegisteredObj* gameObj, SeCurveInterpolation curve, SeTimeMs ms)
{
    // Does nothing when no ratio was stored, and so avoids making run-time values just to unmute.
    if (gameObj || !m_pGlobalSIS || MuteRatioOf(m_pGlobalSIS) == kUnmuted)
        return;
    // Done by hand because this path uses m_pGlobalSIS directly instead of going through GetSIS,
    // which marks the node itself.
    g_pRegistryMgr->SetNodeIDAsModified(this);
    StartSisMuteTransitions(m_pGlobalSIS, kUnmuted, curve, ms);
}

void CSeBus::UnmuteAll(SeCurveInterpolation curve, SeTimeMs ms)
{
    Unmute(nullptr, curve, ms);
}

void CSeBus::ResetFXBypass(uint32_t bits, uint32_t mask)
{
    // Bits under the mask are replaced and the rest kept: bits 0x01 with mask 0x03 turn 0x06 into
    // 0x05. Bits set outside the mask would be added too. Without run-time values there is nothing
    // to reset, and GetFX reads the main bits.
    if (m_pGlobalSIS)
        m_pGlobalSIS->m_bitsFXBypass = static_cast<uint8_t>(bits | (m_pGlobalSIS->m_bitsFXBypass & ~mask));
}

void CSeBus::GetFX(uint32_t slot, SeFXDesc& out, CSeRegisteredObj*) const
{
    out.bIsBypassed = false;
    // A bus exposes one effect only; other slots come back empty and not bypassed.
    if (!m_pFXChunk || slot != 0) {
        out.Set(nullptr);
        return;
    }
    const FXStruct& fx = m_pFXChunk->aFX[0];
    CSeFxBase* found = nullptr;
    if (fx.id != 0) {
        // The flag picks the table, as shared and custom effects are indexed apart. Either lookup
        // takes a reference, which passes to out.
        if (fx.bShareSet)
            found = g_pIndex->m_idxFxShareSets.GetPtrAndAddRef(fx.id);
        else
            found = g_pIndex->m_idxFxCustom.GetPtrAndAddRef(fx.id);
    }
    out.Set(found);
    const SeRTPC_ParameterID bypassRTPC = RTPC_BypassFX0 + slot;
    // The bypass comes from the first source present: the curve, then the run-time bits, then the
    // bits loaded with the bus. An empty slot ignores the curve.
    if (fx.id != 0 && g_pRTPCMgr && IsRTPCDriven(bypassRTPC))
        out.bIsBypassed = g_pRTPCMgr->GetRTPCConvertedValue(this, bypassRTPC, nullptr) != 0.0f;
    else if (slot < kNumBypassSlots)
        out.bIsBypassed = ((m_pGlobalSIS ? m_pGlobalSIS->m_bitsFXBypass : m_pFXChunk->bitsMainFXBypass) >> slot) & 1;
}
