// The sound engine's eight listeners, and the 3D volumes of a playing
// instance: for each of its channels the dry and environmental gains on the
// four speakers from distance curves, cones, obstruction, occlusion and
// panning, with the low-pass that distance, cone and occlusion ask for.
// Audio thread only.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SePositioningParams.h"
#include "SoundEngine/SeAudiolib/SeSpeakerMix.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeGen3DParams;
class CSeAttenuation;
class CSePBI;

inline constexpr uint32_t SE_NUM_LISTENERS = 8;

struct SeListenerData {
    SeListenerPosition Pos;
    // dB offsets heard instead of panning when not spatialised.
    SeSIMDSpeakerVolumes VolumeOffset;
    bool bSpatialized;
};

struct ListenerData {
    SeListenerData Listener;
    // Rows side, top, front of the listener's frame; turned by 45 degrees
    // under the speaker rule.
    float Matrix[9];
    float fScalingFactor;
};

extern const SeListenerPosition g_DefaultListenerPosition;
extern const SeSoundPosition g_DefaultSoundPosition;

class CSeListener {
public:
    // Most channels of one instance the volumes are computed for.
    static constexpr uint32_t kMaxChannels = 6;

    static SERESULT Init();
    // SE_InvalidParameter for an index above 7.
    static SERESULT SetListenerPosition(uint32_t index, const SeListenerPosition& position);
    static void SetScalingFactor(uint32_t index, float factor);
    static float GetScalingFactor(uint32_t index);
    static void SetListenerPipeline(uint32_t index, bool audio, bool feedback);
    // Offsets in dB, kept when null.
    static SERESULT SetListenerSpatialization(uint32_t index, bool spatialized, const SeSpeakerVolumes* offsets);

    // Distance from a listener at listenerPos (over scaling), the dry and
    // wet attenuation in dB, and the cone when it applies.
    static void GetListenerVolume(CSeGen3DParams* params, const SeSoundPosition& sound, const SeVector& listenerPos,
                                  float& ioMinCone, float& outDistance, float& outDryDB, float& outWetDB,
                                  float scaling);
    static void ComputeConeEffect(CSeGen3DParams* params, const SeSoundPosition& sound, const SeVector& direction,
                                  float distance, float& ioMinCone, float& ioDryDB);
    // The Next gains of each channel of the mask (linear for the dry path,
    // and for the wet path of an environmental instance), the low-pass and
    // the obstruction low-pass.
    static void Get3DVolumes(CSePBI* pbi, const SeSoundPositioningParams& params, SeChannelMask mask,
                             SeAudioMix* outWet, SeAudioMix* outDry, float* outLPF, float* outObstructionLPF,
                             bool environmental);
    // A new instance would start below the volume threshold.
    static bool IsInitiallyUnderThreshold(CSePBI* pbi);

    static ListenerData m_listeners[SE_NUM_LISTENERS];
    static uint32_t m_uAudioMask;
    static uint32_t m_uFeedbackMask;
    static const float m_matRot[9];
    static const float m_matIdentity[9];

private:
    static CSeAttenuation* ResolveAttenuation(CSeGen3DParams* params);
    static bool GameDefinedVolumes(CSePBI* pbi, const SeSoundPositioningParams& params, SeChannelMask mask,
                                   SeAudioMix* outWet, SeAudioMix* outDry, float& ioLPF, float* outObstructionLPF,
                                   float& ioMinCone, bool environmental, float volume);
    static void UserDefinedVolumes(CSePBI* pbi, const SeSoundPositioningParams& params, SeChannelMask mask,
                                   SeAudioMix* outWet, SeAudioMix* outDry, float& ioLPF, float* outObstructionLPF,
                                   float& ioMinCone, bool environmental, float volume);
};
