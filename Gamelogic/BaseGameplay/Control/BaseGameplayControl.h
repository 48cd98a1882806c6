// The gameplay package's control object: it owns the gameplay factory of
// composite objects, so that factory slot 0 is served while the object
// exists. Its own object does nothing else and is deactivated.
#pragma once

#include "Gamelogic/BaseGameplay/CompositeObject/BaseGameplayCompositeObjectFactory.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class BaseGameplayControl : public BaseLogic {
public:
    explicit BaseGameplayControl(const BaseArgs* args);

    const BaseGameplayCompositeObjectFactory& GetFactory() const { return mFactory; }

private:
    BaseGameplayCompositeObjectFactory mFactory;
};

BaseObject* GLInstanciateBaseGameplayControl(const BaseArgs* args, uint32_t* first, uint32_t* second);
