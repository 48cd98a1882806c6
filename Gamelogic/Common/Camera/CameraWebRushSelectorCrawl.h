// The web-rush target-selection camera while the hero crawls on a surface:
// an orbit camera whose reference forward is the surface normal (built once
// under a ceiling, followed elsewhere), anchored at the hero's wall-camera
// bone, with its angles bounded by an oval.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/CameraWebRushSelectorOval.h"

class CameraWebRushSelectorCrawl : public CameraWebRushSelectorOval {
public:
    // An anchor up below this y hangs under a ceiling.
    static constexpr float kCeilingUpY = -0.77f;
    // Entry of the hero's wall-camera bone in the player's bone indices.
    static constexpr uint32_t kWallCameraBoneEntry = 2;

    explicit CameraWebRushSelectorCrawl(const BaseArgs* args);
    ~CameraWebRushSelectorCrawl() override;

    void GetAnchorPosOri(BXVector3& pos, BXMatrix3& ori) override;
    void AttachToTarget() override;
    void ManageUpReference() override;
};

BaseObject* GLInstanciateCameraWebRushSelectorCrawl(const BaseArgs* args, uint32_t* first, uint32_t* second);
