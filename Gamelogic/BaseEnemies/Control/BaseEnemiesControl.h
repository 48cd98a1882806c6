// The enemies package's control object: placed in level data, it runs one
// state that does nothing.
#pragma once

#include <cstdint>

#include "Gamelogic/API/BaseObject.h"

class BaseEnemiesControl : public BaseObject {
public:
    static constexpr uint32_t kStateActive = 0;
    static constexpr uint32_t kStateCount = 1;
    static constexpr uint32_t kObjectGroup = 31;

    explicit BaseEnemiesControl(const BaseArgs* args);

    void Init() override {}

    // The enemies the web holds stuck now (torso, head or whole body).
    static inline uint32_t smuiEnemiesImmobilizedByWeb = 0;

private:
    void UpdateActive(float) {}
};

BaseObject* GLInstanciateBaseEnemiesControl(const BaseArgs* args, uint32_t* first, uint32_t* second);
