// The camera of the Saurian's arena. It frames the hero from the radial frame
// around the arena's pivot object with authored keys laid out over the hero's
// distance from the pivot and height above it, and hands the view over to a
// delegate camera (or steps aside) while the player steers. That is the
// advanced focus camera with the pivot as its focus object, so it is built on
// it; only the class name, the one level data creates, is its own.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/CameraFocusAdvance.h"

class CameraSaurian : public CameraFocusAdvance {
public:
    using CameraKey = CameraKeySet::CameraKey;

    static constexpr size_t kArgPivotObject = kArgFocusObject;
    static constexpr size_t kArgHandOverTime = kArgQuietTime;
    // Pivot object := the handle given.
    static constexpr uint32_t kMsgSetPivot = kMsgSetFocusObject;

    explicit CameraSaurian(const BaseArgs* args);
    ~CameraSaurian() override;

    GameObjHandle GetPivot() const { return GetFocusObject(); }
};

BaseObject* GLInstanciateCameraSaurian(const BaseArgs* args, uint32_t* first, uint32_t* second);
