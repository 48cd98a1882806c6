// An emitter moving along lists of vertices, one straight segment per
// vertex, each vertex offset at random within its list's ranges. Step modes
// play one list per play; continuous modes run through the lists one after
// another. The play instances using the path receive its position every
// audio frame.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSePBI;

// A point of a path and the time (ms) to travel on to the next one.
struct SePathVertex {
    SeVector Vertex;
    int32_t Duration;
};

// One list of vertices with its random offset ranges (X and Z).
struct SePathListItem {
    const SePathVertex* pVertices;
    int32_t iNumVertices;
    float fRangeX;
    float fRangeY;
};

// What the owner keeps between two plays in step modes: the next list and
// one played flag per list.
struct SePathState {
    uint32_t ulCurrentListIndex;
    bool* pbPlayed;
};

// Bit 0 random, bit 1 continuous.
enum SePathMode : uint8_t {
    SeStepSequence = 0,
    SeStepRandom = 1,
    SeContinuousSequence = 2,
    SeContinuousRandom = 3,
};

class CSePath {
public:
    enum State : uint8_t {
        Idle = 0,
        Running = 1,
        Paused = 2,
    };

    CSePath() = default;
    CSePath(const CSePath&) = delete;
    CSePath& operator=(const CSePath&) = delete;

    // SE_Fail when not Idle or the played flags cannot be made.
    SERESULT SetPathsList(const SePathListItem* lists, uint16_t count, SePathMode mode, bool looping,
                          SePathState* state);
    // The first segment of the current list from tick; SE_Fail without a
    // list, SE_PathNoVertices for an empty one.
    SERESULT Start(uint32_t tick);
    // Writes the position at tick into the users; the next segment at its end.
    void UpdatePosition(uint32_t tick);
    // Moves on to the next list; SE_NoMoreData when the play ends there.
    SERESULT GetNextPathList();
    void Pause(uint32_t tick);
    void Resume(uint32_t tick);
    // Idle; frees the users' array and the played flags it owns.
    void Term();
    bool IsIdle() const { return m_eState == Idle; }

    // Writes the start position into every user.
    void WriteStartPosition();

    State m_eState = Idle;
    const SePathListItem* m_pPathsList = nullptr;
    bool* m_pbPlayed = nullptr;
    const SePathListItem* m_pCurrentList = nullptr;
    uint16_t m_ulCurrentListIndex = 0;
    uint16_t m_ulListSize = 0;
    uint16_t m_uCurrentVertex = 0;
    SePathMode m_PathMode = SeStepSequence;
    bool m_bWasStarted = false;
    bool m_bIsLooping = false;
    CSeArray<CSePBI*> m_PBIsList;
    uint8_t m_iPotentialUsers = 0;
    uint8_t m_iNumUsers = 0;
    uint32_t m_StartTime = 0;
    uint32_t m_EndTime = 0;
    uint32_t m_Duration = 0;
    float m_fa = 0.0f;
    float m_fb = 0.0f;
    uint32_t m_TimePaused = 0;
    SeVector m_StartPosition = {};
    SeVector m_Direction = {};
    SeUniqueID m_ulSoundUniqueID = 0;
    SePlayingID m_playingID = 0;
    // The played flags were made here and not yet handed to an owner's state.
    bool m_bOwnsPlayedFlags = false;

    bool IsRandom() const { return (m_PathMode & SeStepRandom) != 0; }
    bool IsContinuous() const { return (m_PathMode & SeContinuousSequence) != 0; }
    // Takes the owner's flags and list index, freeing flags of its own.
    void AdoptState(const SePathState& state);
    // The flags now belong to the owner's state.
    void HandOverState(SePathState& state);

private:
    // Draws the next list; true when every list had been played.
    bool PickRandomList();
    // Next list by the mode; true when the lists wrapped around.
    bool ChooseNextList();
    void NextVertex();
    SeVector RandomizePosition(const SePathVertex& vertex) const;
    void SetSegment(uint32_t start, uint32_t duration);
    void SetDurationFrom(const SePathVertex& vertex);
    void WritePosition(const SeVector& position);
    void FreePlayedFlags();
};
