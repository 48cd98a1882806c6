// Closes the menu that activates it: the menu is told that it is done and
// play resumes.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class ResumeGame : public BaseLogic {
public:
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDone = 0x9B758EA4;

    explicit ResumeGame(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;

    GameObjHandle GetRequester() const { return mhRequester; }

private:
    GameObjHandle mhRequester = kNoGameObjHandle;
};

BaseObject* GLInstanciateResumeGame(const BaseArgs* args, uint32_t* first, uint32_t* second);
