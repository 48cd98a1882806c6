// The gameplay package's control object: it owns the gameplay factory of
// composite objects, so that factory slot 0 is served while the object
// exists, and names the cutscene player's two default cutscene cameras for
// its life. Its own object does nothing else and is deactivated.
#pragma once

#include <cstddef>

#include "Gamelogic/BaseGameplay/CompositeObject/BaseGameplayCompositeObjectFactory.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class BaseGameplayControl : public BaseLogic {
public:
    // Arguments: name hashes of the camera-cutscene objects.
    static constexpr size_t kArgCameraCutscene = 12;
    static constexpr size_t kArgControllableCameraCutscene = 16;

    explicit BaseGameplayControl(const BaseArgs* args);
    ~BaseGameplayControl() override;

    const BaseGameplayCompositeObjectFactory& GetFactory() const { return mFactory; }

private:
    BaseGameplayCompositeObjectFactory mFactory;
};

BaseObject* GLInstanciateBaseGameplayControl(const BaseArgs* args, uint32_t* first, uint32_t* second);
