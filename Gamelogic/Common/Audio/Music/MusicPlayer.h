// The prioritised music statuses (play, stop, pause) that the pause screen,
// the loading screen and the credits ask for: the status of the highest
// priority applies, the later one among equals. A change of the top status
// goes to the older audio family's music calls.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Util/PriorityHelper.h"

struct AudioManagerMusicStatus_deprecatedData {
    enum Kind_e : uint8_t { KIND_PLAY = 0, KIND_STOP = 1, KIND_PAUSE = 2 };
    static constexpr uint32_t kNoWord = 0xFFFFFFFFu;

    uint8_t mucKind = KIND_STOP;
    float mfFadeTime = 0.0f;
    uint32_t muiFirst = kNoWord;
    uint32_t muiSecond = kNoWord;
};

namespace Enums {
// The priority of a music status; larger wins.
using AudioManager_MusicPriority_e = uint32_t;
} // namespace Enums

class MusicPlayer {
public:
    static constexpr uint32_t kNoStatus = 0xFFFFFFFFu;
    static constexpr uint32_t kCapacity = 10;

    // The status's handle; kNoStatus when the list is full.
    static uint32_t AddMusicStatus(const AudioManagerMusicStatus_deprecatedData& data,
                                   Enums::AudioManager_MusicPriority_e priority);
    static void RemoveMusicStatus(uint32_t handle);
    // Adds only while id is kNoStatus, and stores the new handle there.
    static void TryAddMusicStatus(uint32_t& id, const AudioManagerMusicStatus_deprecatedData& data,
                                  Enums::AudioManager_MusicPriority_e priority);
    // Removes unless id is kNoStatus, and sets it to kNoStatus.
    static void TryRemoveMusicStatus(uint32_t& id);

    // The status in effect: the top one, or {stop, fade 0} with none.
    static AudioManagerMusicStatus_deprecatedData GetTopStatus();

    static inline PriorityHelper<AudioManagerMusicStatus_deprecatedData, kCapacity> smMusicPriorityData;

private:
    static void ApplyChange(const AudioManagerMusicStatus_deprecatedData& from,
                            const AudioManagerMusicStatus_deprecatedData& to);
};
