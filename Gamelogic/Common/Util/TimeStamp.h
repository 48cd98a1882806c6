// Keeps the play-time and level-time clocks. The clocks are static so the
// game reads and saves them without the object; counting pauses while it is
// switched off or while a game-state change runs.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class TimeStamp : public BaseLogic {
public:
    static constexpr float kSecondsPerMinute = 60.0f;
    static constexpr uint32_t kMinutesPerHour = 60;

    struct Clock {
        uint32_t muiHours;
        uint32_t muiMinutes;
        float mfSeconds;

        // Seconds carry into minutes and minutes into hours; the hour count
        // stops at its largest value.
        void Advance(float seconds);
    };

    static Clock smPlayTime;
    static Clock smLevelTime;
    static bool smbCalculateTime;
    static GameObjHandle smhInstance;

    explicit TimeStamp(const BaseArgs* args);

    void Init() override;

private:
    void Update(float step);
};
