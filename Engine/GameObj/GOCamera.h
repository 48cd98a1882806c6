// The camera object with its pool.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GameObj/3ds/GOCameraImp.h"

// The concrete camera type: GOCameraImp supplies the behaviour, this class the pool, the cleanup
// and the creation of copies.
class GOCamera : public GOCameraImp {
    BU_DECLARE_POOL(GOCamera, 16)

public:
    explicit GOCamera(unsigned nameCrc) : GOCameraImp(nameCrc) {}
    ~GOCamera() override;

    GOGameObj* Copy(const BaseArgs* args, bool flag, unsigned int packageIndex, GOGameObj* target) override;
};
