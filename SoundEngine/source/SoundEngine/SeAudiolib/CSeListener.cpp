/*
 * Turns listener and sound positions into gains per channel and speaker, plus low-pass values. The
 * setters fill a static table of listeners, whose matrices and scaling factors the volume code
 * reads later. Get3DVolumes picks the game-defined or the user-defined path; both take distance
 * and curve attenuation from GetListenerVolume, pan the channels, add up in dB and convert to
 * linear gain at the end. IsInitiallyUnderThreshold runs the same computation for one mono channel
 * to decide whether an instance would start below the threshold.
 */
#include "SoundEngine/SeAudiolib/CSeListener.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeAttenuation.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeEnvironmentsMgr.h"
#include "SoundEngine/SeAudiolib/CSeGen3DParams.h"
#include "SoundEngine/SeAudiolib/CSeSpeakerPan.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

constexpr float kSqrtHalf = 0.70710677f;
constexpr uint32_t kAllListeners = 0xFFFFFFFFu;
constexpr float kSilentDB = CSeSpeakerPan::kSilentDB;
constexpr float kDecibelsPerLog = 20.0f;
// Full low-pass, and the scale of obstruction and occlusion levels.
constexpr float kMaxLPF = 100.0f;
constexpr float kPercent = 100.0f;
// A stored level of 51 divided by this gives 0.2, and times kPercent the 20 at which the
// obstruction and occlusion curves are read.
constexpr float kPackedLevelScale = 255.0f;
// A 2D sound in a 3D volume computation: centred.
constexpr float kCentre = 0.5f;
constexpr uint32_t kSide = 3;
// Panning uses rows 0 and 2 of a frame, side and front. The top row is skipped, so height affects
// distance but not the pan.
constexpr uint32_t kRowX = 0;
constexpr uint32_t kRowZ = 2;

SeVector Sub(const SeVector& a, const SeVector& b)
{
    return SeVector{a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

float Row(const float matrix[9], uint32_t row, const SeVector& v)
{
    const float* r = matrix + row * kSide;
    return r[0] * v.X + r[1] * v.Y + r[2] * v.Z;
}

// A gain of 0.5 gives about -6 dB. Zero has no logarithm and maps to the silent floor, which keeps
// infinities out of later sums and maxima.
float GainTodB(float gain)
{
    return gain > 0.0f ? kDecibelsPerLog * SeMath::FastLog10(gain) : kSilentDB;
}

// Keeps the loops inside the arrays of kMaxChannels entries: a mask of 8 channels yields 6. The
// caller's mix arrays need at least this many entries.
uint32_t NumChannels(SeChannelMask mask)
{
    return std::min(SeChannelCount(mask), CSeListener::kMaxChannels);
}

// Gains in dB of a sound that is not spatialised: centred.
void CentredGainsdB(float divergenceCenter, SeChannelMask mask, SeSIMDSpeakerVolumes* gains, uint32_t n)
{
    for (uint32_t c = 0; c < n; ++c)
        gains[c].Set(0.0f);
    CSeSpeakerPan::GetSpeakerVolumes2DPan(kCentre, kCentre, divergenceCenter, true, mask, gains);
    // The pan yields linear gains, while both callers add the result to values in dB.
    for (uint32_t c = 0; c < n; ++c) {
        for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s)
            gains[c][s] = GainTodB(gains[c][s]);
    }
}

bool IsSpeakerRule()
{
    return CSeLEngine::m_panningRule == SePanningRule_Speakers;
}

} // namespace

const SeListenerPosition g_DefaultListenerPosition = {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
// Stands in for a sound whose position array is null, on both volume paths.
const SeSoundPosition g_DefaultSoundPosition = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}};

ListenerData CSeListener::m_listeners[SE_NUM_LISTENERS];
uint32_t CSeListener::m_uAudioMask = kAllListeners;
uint32_t CSeListener::m_uFeedbackMask = 0;
// Turns x and z by 45 degrees about the vertical axis: x' = 0.707 (x + z) and z' = 0.707 (z - x).
// A sound straight ahead at (0, 0, 1) lands at about (0.707, 0, 0.707).
const float CSeListener::m_matRot[9] = {kSqrtHalf, 0.0f, kSqrtHalf, 0.0f, 1.0f, 0.0f, -kSqrtHalf, 0.0f, kSqrtHalf};
const float CSeListener::m_matIdentity[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// Volumes need this to have run: the scaling factor divides the distance, so it has to be
// non-zero.
SERESULT CSeListener::Init()
{
    for (uint32_t i = 0; i < SE_NUM_LISTENERS; ++i) {
        ListenerData& listener = m_listeners[i];
        listener.Listener.VolumeOffset.Set(0.0f);
        listener.Listener.bSpatialized = true;
        listener.fScalingFactor = 1.0f;
        SetListenerPosition(i, g_DefaultListenerPosition);
    }
    m_uAudioMask = kAllListeners;
    m_uFeedbackMask = 0;
    return SE_Success;
}

SERESULT CSeListener::SetListenerPosition(uint32_t index, const SeListenerPosition& position)
{
    if (index >= SE_NUM_LISTENERS)
        return SE_InvalidParameter;
    SeListenerPosition& stored = m_listeners[index].Listener.Pos;
    stored = position;
    SeVector& front = stored.OrientationFront;
    SeVector& top = stored.OrientationTop;
    // The top is made unit first: only then does removing its share leave
    // the front orthogonal to it.
    SeMath::Normalise(top);
    // Front (0, 1, 1) with top (0, 1, 0) gives a share of 1 and leaves (0, 0, 1). Removing the
    // share changes the front's length, so it is normalised afterwards.
    const float along = SeMath::DotProduct(front, top);
    front = Sub(front, SeVector{top.X * along, top.Y * along, top.Z * along});
    SeMath::Normalise(front);
    // Both inputs are unit and orthogonal by now, so the side is a unit vector too. Top (0, 1, 0)
    // and front (0, 0, 1) give side (1, 0, 0), and the rows form the identity.
    const SeVector side = SeMath::CrossProduct(top, front);
    const float rows[9] = {side.X, side.Y, side.Z, top.X, top.Y, top.Z, front.X, front.Y, front.Z};
    float* matrix = m_listeners[index].Matrix;
    // The rule is read when the position is set, so the matrix keeps the frame of the rule in
    // force at that moment.
    if (IsSpeakerRule())
        SeMath::MatrixMul3by3(m_matRot, rows, matrix);
    else
        std::copy(rows, rows + 9, matrix);
    return SE_Success;
}

void CSeListener::SetScalingFactor(uint32_t index, float factor)
{
    // Comes with a queued message: a listener that does not exist is ignored.
    if (index < SE_NUM_LISTENERS)
        m_listeners[index].fScalingFactor = factor;
}

// Unlike the setter, this relies on the caller for a valid index.
float CSeListener::GetScalingFactor(uint32_t index)
{
    BU_ASSERT(index < SE_NUM_LISTENERS, "listener index past the listeners");
    return m_listeners[index].fScalingFactor;
}

void CSeListener::SetListenerPipeline(uint32_t index, bool audio, bool feedback)
{
    if (index >= SE_NUM_LISTENERS)
        return;
    // Listener 3 has the bit of value 8. Just that bit changes in the two masks, so the other
    // listeners keep their state.
    const uint32_t bit = 1u << index;
    m_uAudioMask = audio ? m_uAudioMask | bit : m_uAudioMask & ~bit;
    m_uFeedbackMask = feedback ? m_uFeedbackMask | bit : m_uFeedbackMask & ~bit;
}

SERESULT CSeListener::SetListenerSpatialization(uint32_t index, bool spatialized, const SeSpeakerVolumes* offsets)
{
    if (index >= SE_NUM_LISTENERS)
        return SE_InvalidParameter;
    SeListenerData& listener = m_listeners[index].Listener;
    listener.bSpatialized = spatialized;
    if (offsets)
        listener.VolumeOffset.volumes = *offsets;
    return SE_Success;
}

// Stores the pointer it finds in the params, so that later calls do not look it up and add a
// reference again. A lookup that yields null is repeated on the next call, and callers must cope
// with a null result.
CSeAttenuation* CSeListener::ResolveAttenuation(CSeGen3DParams* params)
{
    Gen3DParams& p = params->m_Params;
    if (!p.m_pAttenuation && p.m_uAttenuationID != SE_INVALID_UNIQUE_ID)
        p.m_pAttenuation = g_pIndex->m_idxAttenuations.GetPtrAndAddRef(p.m_uAttenuationID);
    return p.m_pAttenuation;
}

void CSeListener::GetListenerVolume(CSeGen3DParams* params, const SeSoundPosition& sound, const SeVector& listenerPos,
                                    float& ioMinCone, float& outDistance, float& outDryDB, float& outWetDB,
                                    float scaling)
{
    // The factor scales the distance before the curves see it: 100 units with a scaling of 2 are
    // read at 50. It must not be zero.
    outDistance = SeMath::Distance(listenerPos, sound.Position) / scaling;
    const CSeAttenuation* attenuation = ResolveAttenuation(params);
    outDryDB = 0.0f;
    outWetDB = 0.0f;
    if (attenuation) {
        const CSeConversionTable<float>* dry = attenuation->GetCurve(CSeAttenuation::CurveDry);
        const CSeConversionTable<float>* wet = attenuation->GetCurve(CSeAttenuation::CurveWet);
        if (dry)
            outDryDB = dry->Convert(outDistance, 0);
        // Equal pointers mean one shared curve, whose result is reused. Two null curves also end
        // here, with 0 dB for both.
        if (wet == dry)
            outWetDB = outDryDB;
        else if (wet)
            outWetDB = wet->Convert(outDistance, 0);
    }
    const Gen3DParams& p = params->m_Params;
    const bool orientable = p.m_eType == Se3DGameDef || (p.m_eType == Se3DUserDef && p.m_bFollowOrientation);
    // Without a cone the factor drops to 0, so Get3DVolumes adds no cone low-pass.
    if (attenuation && attenuation->IsConeEnabled() && orientable)
        ComputeConeEffect(params, sound, Sub(listenerPos, sound.Position), outDistance, ioMinCone, outDryDB);
    else
        ioMinCone = 0.0f;
}

// Blends from no change at the inside angle to the full outside volume at the outside angle. The
// dot product is divided by the direction's length alone, so the sound's orientation has to be a
// unit vector.
void CSeListener::ComputeConeEffect(CSeGen3DParams* params, const SeSoundPosition& sound, const SeVector& direction,
                                    float distance, float& ioMinCone, float& ioDryDB)
{
    // The angle comes from the direction's own length: the distance given
    // is divided by the scaling factors.
    const float length = SeMath::Magnitude(direction);
    // A listener right at the sound has no direction, so it counts as straight ahead, at angle 0.
    // Elsewhere rounding can push the quotient slightly past 1, for which acos returns NaN, hence
    // the clamp.
    float cosine = 1.0f;
    if (distance != 0.0f && length > 0.0f)
        cosine = std::clamp(SeMath::DotProduct(direction, sound.Orientation) / length, -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    BU_ASSERT(params->m_Params.m_pAttenuation, "cone without an attenuation");
    const CSeAttenuation::ConeParams& cone = params->m_Params.m_pAttenuation->m_ConeParams;
    // Midway between the two angles a linear blend gives 0.5; an outside volume of -12 dB then
    // takes 6 dB off the dry path. The wet path is left alone.
    const float factor = SeMath::Interpolate(cone.fInsideAngle, 0.0f, cone.fOutsideAngle, 1.0f, angle);
    ioMinCone = std::min(ioMinCone, factor);
    ioDryDB += params->m_Params.m_fConeOutsideVolume * factor;
}

// Combines the listeners in the object's mask with the sound's positions. Gains stay in dB while
// maxima are taken, starting from the silent floor, and turn linear in the last loop. Cone,
// occlusion, obstruction and distance low-pass keep their minima, so the least muffled path
// counts. Returns false when a multi-position sound has no positions.
bool CSeListener::GameDefinedVolumes(CSePBI* pbi, const SeSoundPositioningParams& params, SeChannelMask mask,
                                     SeAudioMix* outWet, SeAudioMix* outDry, float& ioLPF, float* outObstructionLPF,
                                     float& ioMinCone, bool environmental, float volume)
{
    CSeGen3DParams* p3d = pbi->m_p3DSound;
    const CSeRegisteredObj* obj = pbi->m_pGameObj;
    const SeSoundPositionRef* ref = params.pPosRef;
    BU_ASSERT(obj && ref, "game-defined instance without its game object's positions");
    const uint32_t n = NumChannels(mask);
    for (uint32_t c = 0; c < n; ++c) {
        outWet[c].Next.Set(kSilentDB);
        outDry[c].Next.Set(kSilentDB);
    }

    const bool multi = ref->m_eMultiPositionType != MultiPositionType_SingleSource;
    const bool multiSource = ref->m_eMultiPositionType == MultiPositionType_MultiSources;
    const SeSoundPosition* positions = ref->m_aPos ? ref->m_aPos : &g_DefaultSoundPosition;
    uint32_t numPositions = 1;
    if (multi) {
        numPositions = ref->m_aPos ? ref->m_uNumPos : 0;
        // These zeros are linear gains, so they mean silence and not 0 dB. On false Get3DVolumes
        // returns at once, leaving its low-pass output as the caller set it and sending no
        // callback.
        if (numPositions == 0) {
            for (uint32_t c = 0; c < n; ++c) {
                outWet[c].Next.Set(0.0f);
                outDry[c].Next.Set(0.0f);
            }
            *outObstructionLPF = 0.0f;
            return false;
        }
    }

    const CSeAttenuation* attenuation = ResolveAttenuation(p3d);
    const CSeConversionTable<float>* spreadCurve =
        attenuation ? attenuation->GetCurve(CSeAttenuation::CurveSpread) : nullptr;
    const CSeConversionTable<float>* lpfCurve = attenuation ? attenuation->GetCurve(CSeAttenuation::CurveLPF) : nullptr;
    // The minima start at the top of their ranges, so that the first value can replace them. With
    // no listener in the mask they stay there, which means full low-pass.
    float minOcclusion = 1.0f;
    float minObstruction = 1.0f;
    float distLPF = kMaxLPF;

    for (uint32_t l = 0; l < SE_NUM_LISTENERS; ++l) {
        if (!(ref->m_uListenerMask & (1u << l)))
            continue;
        const ListenerData& listener = m_listeners[l];
        const bool audible = (m_uAudioMask & (1u << l)) != 0;
        const float scaling = obj->m_fScalingFactor * listener.fScalingFactor;
        // The sums start afresh for each listener: positions add up within one listener, while
        // listeners are compared by maximum.
        SeSIMDSpeakerVolumes sumDry[kMaxChannels] = {};
        SeSIMDSpeakerVolumes sumWet[kMaxChannels] = {};
        for (uint32_t p = 0; p < numPositions; ++p) {
            const SeSoundPosition& position = positions[p];
            float distance = 0.0f, dryDB = 0.0f, wetDB = 0.0f;
            GetListenerVolume(p3d, position, listener.Listener.Pos.Position, ioMinCone, distance, dryDB, wetDB,
                              scaling);
            const float occlusion = obj->m_fOcclusionValue[l] / kPackedLevelScale;
            const float occDB = g_pEnvironmentMgr->GetCurveValue(CSeEnvironmentsMgr::CurveOcc,
                                                                 CSeEnvironmentsMgr::CurveVol, occlusion * kPercent);
            minOcclusion = std::min(minOcclusion, occlusion);
            const float obstruction = obj->m_fObstructionValue[l] / kPackedLevelScale;
            const float obsDB = g_pEnvironmentMgr->GetCurveValue(CSeEnvironmentsMgr::CurveObs,
                                                                 CSeEnvironmentsMgr::CurveVol, obstruction * kPercent);
            minObstruction = std::min(minObstruction, obstruction);

            SeSIMDSpeakerVolumes gains[kMaxChannels] = {};
            // The offsets take the place of panning and are the same for each channel; distance
            // attenuation, obstruction and occlusion still apply on top.
            if (!listener.Listener.bSpatialized) {
                for (uint32_t c = 0; c < n; ++c)
                    gains[c] = listener.Listener.VolumeOffset;
            } else if (p3d->m_Params.m_bIsSpatialized) {
                const SeVector relative = Sub(position.Position, listener.Listener.Pos.Position);
                const float spread = spreadCurve ? spreadCurve->Convert(distance, 0) : 0.0f;
                CSeSpeakerPan::GetSpeakerVolumes(Row(listener.Matrix, kRowX, relative),
                                                 Row(listener.Matrix, kRowZ, relative), params.fDivergenceCenter,
                                                 spread, gains, n);
            } else {
                CentredGainsdB(params.fDivergenceCenter, mask, gains, n);
            }
            // Values of 30 and 10 leave 10. Without a curve, distance asks for no low-pass.
            distLPF = lpfCurve ? std::min(distLPF, lpfCurve->Convert(distance, 0)) : 0.0f;

            // A listener outside the audio mask adds no gain, but its cone, occlusion, obstruction
            // and low-pass values have already entered the minima above.
            if (!audible)
                continue;
            for (uint32_t c = 0; c < n; ++c) {
                for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s) {
                    // Occlusion weighs on both paths, obstruction on the dry path alone.
                    const float wet = gains[c][s] + wetDB + occDB;
                    const float dry = gains[c][s] + dryDB + obsDB + occDB;
                    // Simultaneous sources add as linear amplitudes: two at -6 dB give about 0.5 +
                    // 0.5 = 1, or 0 dB. Otherwise the loudest position is kept, here -6 dB.
                    if (multiSource) {
                        sumDry[c][s] += SeMath::dBToLin(dry);
                        sumWet[c][s] += SeMath::dBToLin(wet);
                    } else {
                        outDry[c].Next[s] = std::max(outDry[c].Next[s], dry);
                        outWet[c].Next[s] = std::max(outWet[c].Next[s], wet);
                    }
                }
            }
        }
        if (!multiSource || !audible)
            continue;
        for (uint32_t c = 0; c < n; ++c) {
            for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s) {
                outDry[c].Next[s] = std::max(outDry[c].Next[s], GainTodB(sumDry[c][s]));
                outWet[c].Next[s] = std::max(outWet[c].Next[s], GainTodB(sumWet[c][s]));
            }
        }
    }

    ioLPF = std::max(pbi->m_EffectiveParams.LPF, distLPF);
    for (uint32_t c = 0; c < n; ++c) {
        for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s) {
            // The instance volume joins in dB before the conversion. Without environmental
            // processing the wet gains stay in dB, so they must not be read as linear.
            outDry[c].Next[s] = SeMath::dBToLin(outDry[c].Next[s] + volume);
            if (!environmental)
                continue;
            outDry[c].Next[s] *= obj->m_fDryLevelValue;
            outWet[c].Next[s] = SeMath::dBToLin(outWet[c].Next[s] + volume);
        }
    }
    // The strongest low-pass demand wins; demands do not add up. The obstruction low-pass is
    // returned apart and not mixed into this value.
    ioLPF = std::max(ioLPF, g_pEnvironmentMgr->GetCurveValue(CSeEnvironmentsMgr::CurveOcc, CSeEnvironmentsMgr::CurveLPF,
                                                             minOcclusion * kPercent));
    *outObstructionLPF = g_pEnvironmentMgr->GetCurveValue(CSeEnvironmentsMgr::CurveObs, CSeEnvironmentsMgr::CurveLPF,
                                                          minObstruction * kPercent);
    return true;
}

// The position is taken as relative to the listener: distance is measured from the origin, and the
// object's scaling factor applies without a listener's. Obstruction and occlusion play no part.
void CSeListener::UserDefinedVolumes(CSePBI* pbi, const SeSoundPositioningParams& params, SeChannelMask mask,
                                     SeAudioMix* outWet, SeAudioMix* outDry, float& ioLPF, float* outObstructionLPF,
                                     float& ioMinCone, bool environmental, float volume)
{
    CSeGen3DParams* p3d = pbi->m_p3DSound;
    const CSeRegisteredObj* obj = pbi->m_pGameObj;
    BU_ASSERT(obj, "user-defined instance without a game object");
    const SeSoundPositionRef* ref = params.pPosRef;
    const SeSoundPosition& position = ref && ref->m_aPos ? ref->m_aPos[0] : g_DefaultSoundPosition;
    const uint32_t n = NumChannels(mask);
    const SeVector origin = {0.0f, 0.0f, 0.0f};
    float distance = 0.0f, dryDB = 0.0f, wetDB = 0.0f;
    GetListenerVolume(p3d, position, origin, ioMinCone, distance, dryDB, wetDB, obj->m_fScalingFactor);

    const CSeAttenuation* attenuation = ResolveAttenuation(p3d);
    SeSIMDSpeakerVolumes gains[kMaxChannels] = {};
    const Gen3DParams& p = p3d->m_Params;
    if (p.m_bIsSpatialized) {
        const CSeConversionTable<float>* spreadCurve =
            attenuation ? attenuation->GetCurve(CSeAttenuation::CurveSpread) : nullptr;
        const CSeConversionTable<float>* lpfCurve =
            attenuation ? attenuation->GetCurve(CSeAttenuation::CurveLPF) : nullptr;
        const float spread = spreadCurve ? spreadCurve->Convert(distance, 0) : 0.0f;
        if (lpfCurve)
            ioLPF = std::max(ioLPF, lpfCurve->Convert(distance, 0));
        for (uint32_t c = 0; c < n; ++c)
            gains[c].Set(kSilentDB);
        const uint32_t listenerMask = ref ? ref->m_uListenerMask : 0;
        // One fixed frame serves a sound that follows orientation or has no listener. Otherwise
        // the position is turned into the frame of each listener in the mask, and the loudest
        // result per speaker is kept.
        const bool singleFrame = listenerMask == 0 || p.m_bFollowOrientation;
        // GetListenerVolume has already applied the cone for a user-defined sound that follows
        // orientation; doing it again would lower the dry gain twice.
        const bool cone = attenuation && attenuation->IsConeEnabled() && !p.m_bFollowOrientation;
        for (uint32_t l = 0; l < SE_NUM_LISTENERS; ++l) {
            if (!singleFrame && !(listenerMask & (1u << l)))
                continue;
            // Listener matrices contain the 45-degree turn of the speaker rule already; the fixed
            // frame has to choose it here.
            const float* frame = singleFrame ? (IsSpeakerRule() ? m_matRot : m_matIdentity) : m_listeners[l].Matrix;
            const float x = Row(frame, kRowX, position.Position);
            const float z = Row(frame, kRowZ, position.Position);
            SeSIMDSpeakerVolumes frameGains[kMaxChannels] = {};
            CSeSpeakerPan::GetSpeakerVolumes(x, z, params.fDivergenceCenter, spread, frameGains, n);
            if (cone) {
                const SeVector direction =
                    IsSpeakerRule() ? SeVector{kSqrtHalf * (z - x), 0.0f, -kSqrtHalf * (x + z)} : SeVector{x, 0.0f, z};
                ComputeConeEffect(p3d, position, direction, distance, ioMinCone, dryDB);
            }
            for (uint32_t c = 0; c < n; ++c) {
                for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s)
                    gains[c][s] = std::max(gains[c][s], frameGains[c][s]);
            }
            if (singleFrame)
                break;
        }
    } else {
        CentredGainsdB(params.fDivergenceCenter, mask, gains, n);
    }

    // The wet path has its own attenuation and is not scaled by the dry level. When the instance
    // is not environmental, outWet is left unwritten.
    for (uint32_t c = 0; c < n; ++c) {
        for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s) {
            const float dry = SeMath::dBToLin(gains[c][s] + volume + dryDB);
            if (!environmental) {
                outDry[c].Next[s] = dry;
                continue;
            }
            outDry[c].Next[s] = dry * obj->m_fDryLevelValue;
            outWet[c].Next[s] = SeMath::dBToLin(gains[c][s] + volume + wetDB);
        }
    }
    *outObstructionLPF = 0.0f;
}

void CSeListener::Get3DVolumes(CSePBI* pbi, const SeSoundPositioningParams& params, SeChannelMask mask,
                               SeAudioMix* outWet, SeAudioMix* outDry, float* outLPF, float* outObstructionLPF,
                               bool environmental)
{
    CSeGen3DParams* p3d = pbi->m_p3DSound;
    BU_ASSERT(p3d, "3D volumes of an instance without 3D parameters");
    // A positive volume is capped for 3D sounds: +3 dB counts as 0 dB, while -3 dB stays.
    const float volume = std::min(pbi->m_EffectiveParams.Volume, 0.0f);
    float lpf = pbi->m_EffectiveParams.LPF;
    float minCone = 1.0f;
    const CSeAttenuation* attenuation = ResolveAttenuation(p3d);
    if (params.ePosType == Se3DGameDef) {
        if (!GameDefinedVolumes(pbi, params, mask, outWet, outDry, lpf, outObstructionLPF, minCone, environmental,
                                volume))
            return;
    } else if (params.ePosType == Se3DUserDef) {
        UserDefinedVolumes(pbi, params, mask, outWet, outDry, lpf, outObstructionLPF, minCone, environmental, volume);
    }
    // A cone factor of 0.5 with a cone low-pass of 40 asks for 20, which counts if it exceeds the
    // value so far.
    if (attenuation && attenuation->IsConeEnabled() && p3d->m_Params.m_fConeLoPass > 0.0f)
        lpf = std::max(lpf, minCone * p3d->m_Params.m_fConeLoPass);
    *outLPF = lpf;

    if (!(pbi->m_uRegisteredNotif & SE_SpeakerVolumeMatrix) || !g_pPlayingMgr)
        return;
    const uint32_t n = NumChannels(mask);
    SeSpeakerVolumeMatrixCallbackInfo info = {};
    // The callback gets the first two channels, through pointers straight into the mix arrays.
    // Absent channels and an unused wet path stay null.
    info.pVolumesDry = n > 0 ? &outDry[0].Next.volumes : nullptr;
    info.pVolumesDryExtra = n > 1 ? &outDry[1].Next.volumes : nullptr;
    if (environmental) {
        info.pVolumesWet = n > 0 ? &outWet[0].Next.volumes : nullptr;
        info.pVolumesWetExtra = n > 1 ? &outWet[1].Next.volumes : nullptr;
    }
    info.uChannelMask = mask;
    info.bIsEnvironmental = environmental;
    g_pPlayingMgr->NotifySpeakerVolumeMatrix(pbi->m_UserParams.PlayingID, info);
}

bool CSeListener::IsInitiallyUnderThreshold(CSePBI* pbi)
{
    pbi->CalcEffectiveParams();
    // Without 3D parameters the volume is compared in dB; further down the gains are linear and
    // meet the linear threshold. A value equal to its threshold counts as under it in both cases.
    if (!pbi->m_p3DSound)
        return pbi->m_EffectiveParams.Volume <= g_fVolumeThresholdDB;
    const bool environmental = pbi->GetBusContext().IsEnvironmental();
    SeSoundPositioningParams params = {};
    pbi->Get3DPositioningParams(&params);
    // The mono setup below has one channel, so one entry is enough; a wider mask would need larger
    // arrays.
    SeAudioMix wet[1] = {};
    SeAudioMix dry[1] = {};
    float lpf = 0.0f;
    float obstructionLPF = 0.0f;
    Get3DVolumes(pbi, params, SE_SPEAKER_SETUP_MONO, wet, dry, &lpf, &obstructionLPF, environmental);
    // One speaker above the threshold is enough. Wet is tested for environmental instances alone,
    // since otherwise it holds no linear gain.
    for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s) {
        if (dry[0].Next[s] > g_fVolumeThreshold)
            return false;
        if (environmental && wet[0].Next[s] > g_fVolumeThreshold)
            return false;
    }
    return true;
}
