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

struct Gen3DParams {
    SeUniqueID m_ID;
    SePositioningType m_eType;
    SeUniqueID m_uAttenuationID;
    float m_fConeOutsideVolume;
    float m_fConeLoPass;
    SeVector m_Position;
    SePathMode m_ePathMode;
    SeTimeMs m_TransitionTime;
    SePathVertex* m_pArrayVertex;
    uint32_t m_ulNumVertices;
    SePathListItem* m_pArrayPlaylist;
    uint32_t m_ulNumPlaylistItem;
    bool m_bIsSpatialized;
    bool m_bIsConeEnabled;
    bool m_bIsPanningFromRTPC;
    bool m_bIsDynamic;
    bool m_bFollowOrientation;
    bool m_bIsLooping;
    // Counted reference, resolved from m_uAttenuationID on first use.
    CSeAttenuation* m_pAttenuation;
};

class CSeGen3DParams {
public:
    CSeGen3DParams();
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
