// Stand-in: the music player's statuses (a status record added at a
// priority, later removed by its id), until game audio lands. Goes to a
// test's hooks; without them nothing is added (id -1).
#pragma once

#include <cstdint>

class MusicPlayerStandIn {
public:
    static constexpr uint32_t kNoStatus = 0xFFFFFFFFu;

    // {type, value, two further words}
    struct MusicStatus {
        uint32_t muiType;
        float mfValue;
        uint32_t muiFirst;
        uint32_t muiSecond;
    };

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual uint32_t TryAddMusicStatus(const MusicStatus&, uint32_t) { return kNoStatus; }
        virtual void TryRemoveMusicStatus(uint32_t) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    // The status's id; kNoStatus when none was added.
    static uint32_t TryAddMusicStatus(const MusicStatus& status, uint32_t priority)
    {
        return spHooks != nullptr ? spHooks->TryAddMusicStatus(status, priority) : kNoStatus;
    }
    static void TryRemoveMusicStatus(uint32_t id)
    {
        if (spHooks != nullptr)
            spHooks->TryRemoveMusicStatus(id);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
