// Owns the live paths (bounded by the configured maximum) and advances the
// running ones once per audio frame. A path lives while it has users (play
// instances it moves) or potential users (plays that will continue it).
// Audio thread only, under g_csMain.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSePath.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSePathManager {
public:
    // Paths when none is configured.
    static constexpr uint32_t kDefaultMaxPaths = 255;
    // Most play instances one path moves.
    static constexpr uint32_t kMaxPathUsers = 8;

    CSePathManager() = default;
    CSePathManager(const CSePathManager&) = delete;
    CSePathManager& operator=(const CSePathManager&) = delete;

    // Reserves max entries (0: 255); SE_InsufficientMemory without memory.
    SERESULT Init(uint32_t max);
    // Terminates and frees every path.
    void Term();

    // A new Idle path, or null when the maximum is reached or without memory.
    CSePath* AddPathToList();
    SERESULT SetPathsList(CSePath* path, const SePathListItem* lists, uint16_t count, SePathMode mode, bool looping,
                          SePathState* state);
    SERESULT AddPathUser(CSePath* path, CSePBI* user);
    // The last user leaving a path without potential users frees it.
    SERESULT RemovePathUser(CSePath* path, CSePBI* user);
    void AddPotentialUser(CSePath* path);
    SERESULT RemovePotentialUser(CSePath* path);
    // Unlinks, terminates and frees the path; SE_PathNotFound when not listed.
    SERESULT RemovePathFromList(CSePath* path);

    // Starts an Idle path from the audio manager's current tick; in step
    // modes the owner's state then names the following list.
    SERESULT Start(CSePath* path, SePathState* state);
    SERESULT Pause(CSePath* path);
    SERESULT Resume(CSePath* path);

    // Moves every running path to tick.
    void ProcessPathsList(uint32_t tick);

    uint32_t MaxPaths() const { return m_uMaxPathNumber; }
    uint32_t NumPaths() const { return m_ActivePathsList.Length(); }

private:
    static void Destroy(CSePath* path);

    CSeArray<CSePath*> m_ActivePathsList;
    uint32_t m_uMaxPathNumber = 0;
};
