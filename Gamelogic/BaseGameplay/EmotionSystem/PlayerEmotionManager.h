// The level's emotion system: turns the player manager's emotion score into
// the suggestions of the shared emotion record, one channel each (camera,
// sound, voice, animation), every frame while it runs. It is built switched
// off and without a state; level data activates it and gives it its update
// state through the generic controls of logic objects.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionAnimManager.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionCameraManager.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionHealthManager.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionSFXManager.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionVFXManager.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionVOManager.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class PlayerEmotionManager : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_UPDATE = 0,
        STATE_COUNT = 1,
    };

    explicit PlayerEmotionManager(const BaseArgs* args);

    const PlayerEmotionCameraManager& GetCameraManager() const { return mCamera; }

private:
    void Update(float dt);

    PlayerEmotionCameraManager mCamera;
    PlayerEmotionHealthManager mHealth;
    PlayerEmotionVFXManager mVFX;
    PlayerEmotionSFXManager mSFX;
    PlayerEmotionVOManager mVO;
    PlayerEmotionAnimManager mAnim;
};

BaseObject* GLInstanciatePlayerEmotionManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
