// Stand-in: the game manager's hero death entry (the kill request that
// starts the death transition and respawn, and the dying flag) and the
// camera options (inverted axes, gyroscope), until the game flow lands.
// Kill requests go to a test's hook.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector3.h"

class GameManagerStandIn {
public:
    struct KillHeroData {
        BXVector3 mPosition;
        float mfDelay = 0.0f;
        uint32_t muiKind = 0;
        uint32_t muiTransitionParams = 0;
    };

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void KillHero(const KillHeroData&) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void KillHero(KillHeroData* data)
    {
        if (spHooks != nullptr)
            spHooks->KillHero(*data);
    }

    static inline bool smbIsVNDying = false;
    // Options: the camera stick's axes inverted.
    static inline bool smbCameraXAxisInverted = false;
    static inline bool smbCameraYAxisInverted = false;
    // Option: the gyroscope may turn the camera.
    static inline bool smbGyroEnabled = false;

private:
    static inline Hooks* spHooks = nullptr;
};
