// The halo companion of a light: a copy of a named level object placed
// beside the light, whose opacity follows the answers to visibility queries
// asked while it is in the player's view and within its clip distance.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class LightHalo {
public:
    static constexpr uint32_t kNoSource = 0xFFFFFFFFu;
    // Engine message answering a visibility query: {u32, f32 visibility}.
    static constexpr uint32_t kMsgVisibilityAnswer = 156;

    struct VisibilityAnswer {
        uint32_t muiQuery;
        float mfVisibility;
    };

    // Copies the source next to the own object at offset and activates the
    // copy; true when the copy is a 3D object to be queried (query set).
    bool Create(uint32_t sourceName, const float offset[3], bool query);
    // One frame of queries; the answer comes as kMsgVisibilityAnswer.
    void UpdateQuery() const;
    // Takes an answer's visibility as the copy's opacity.
    void OnVisibility(const void* data) const;

    GameObjHandle GetCopy() const { return mhCopy; }

private:
    GameObjHandle mhCopy = kNoGameObjHandle;
    float mfClipDistanceSq = 0.0f;
};
