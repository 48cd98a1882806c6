// A level object that is nothing but a permanent web-shot target.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class WebshotTarget : public BaseLogic {
public:
    explicit WebshotTarget(const BaseArgs* args) : BaseLogic(0, args) {}

    void PostInit() override;

    const WebshotTargetModule& GetTargetModule() const { return mTarget; }

private:
    WebshotTargetModule mTarget;
};

BaseObject* GLInstanciateWebshotTarget(const BaseArgs* args, uint32_t* first, uint32_t* second);
