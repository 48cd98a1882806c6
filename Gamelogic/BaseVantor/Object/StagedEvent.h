// A level object that runs a staged event on the hero: its own argument
// record is the event's data. The object stays inactive as a game object;
// actions and messages drive it.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseVantor/Object/StagedEventModule.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class StagedEvent : public BaseLogic {
public:
    static constexpr uint32_t kNoStates = 0;

    explicit StagedEvent(const BaseArgs* args);
    ~StagedEvent() override;

    void PostInit() override;

    StagedEventModule<StagedEvent>& GetModule() { return mModule; }

private:
    StagedEventModule<StagedEvent> mModule;
};

BaseObject* GLInstanciateStagedEvent(const BaseArgs* args, uint32_t* first, uint32_t* second);
