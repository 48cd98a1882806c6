// The 3D positioning parameters of a sound node: positioning type,
// attenuation (referenced once the volumes first ask for it), cone, the
// authored position and the authored path with its play lists.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSePath.h"
#include "SoundEngine/SeAudiolib/SePositioningParams.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeAttenuation;

// A play list on file: its first vertex and its vertex count.
struct SePathListItemOffset {
    uint32_t ulVerticesOffset;
    int32_t iNumVertices;
};

// New parameters: no attenuation or path, one unit ahead, dynamic and
// following the orientation.
struct Gen3DParams {
    SeUniqueID m_ID = 0;
    SePositioningType m_eType = SePositioningType_Undefined;
    SeUniqueID m_uAttenuationID = 0;
    float m_fConeOutsideVolume = 0.0f;
    float m_fConeLoPass = 0.0f;
    SeVector m_Position = {0.0f, 0.0f, 1.0f};
    SePathMode m_ePathMode = SeStepSequence;
    SeTimeMs m_TransitionTime = 0;
    SePathVertex* m_pArrayVertex = nullptr;
    uint32_t m_ulNumVertices = 0;
    SePathListItem* m_pArrayPlaylist = nullptr;
    uint32_t m_ulNumPlaylistItem = 0;
    bool m_bIsSpatialized = false;
    bool m_bIsConeEnabled = false;
    bool m_bIsPanningFromRTPC = false;
    bool m_bIsDynamic = true;
    bool m_bFollowOrientation = true;
    bool m_bIsLooping = false;
    // Counted reference, resolved from m_uAttenuationID on first use.
    CSeAttenuation* m_pAttenuation = nullptr;
};

class CSeGen3DParams {
public:
    CSeGen3DParams() = default;
    virtual ~CSeGen3DParams();
    CSeGen3DParams(const CSeGen3DParams&) = delete;
    CSeGen3DParams& operator=(const CSeGen3DParams&) = delete;

    // Copies the vertices and builds one play list per offset entry;
    // SE_InvalidParameter without vertices or lists, SE_Fail for a list
    // reaching past the vertices (nothing is kept then).
    SERESULT SetPath(const SePathVertex* vertices, uint32_t numVertices, const SePathListItemOffset* playlist,
                     uint32_t numPlaylistItems);
    // Frees the vertices and the play lists.
    void Term();
    void SetTransition(SeTimeMs transitionTime);
    // The last vertex of each list lasts the transition time.
    void UpdateTransitionTimeInVertex();
    // Hands the play lists to a path.
    SERESULT SetPathPlayList(CSePath* path, SePathState* state);

    Gen3DParams m_Params;
};

// With the state of the path between two plays.
class CSeGen3DParamsEx : public CSeGen3DParams {
public:
    ~CSeGen3DParamsEx() override;
    // Frees the played flags.
    void FreePathInfo();

    SePathState m_PathState = {};
};
