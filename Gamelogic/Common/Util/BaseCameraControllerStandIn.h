// Stand-in: the camera controllers' shared switch for manual camera control,
// until the game-camera work lands.
#pragma once

class BaseCameraControllerStandIn {
public:
    static inline bool smbManualControlActivated = true;
};
