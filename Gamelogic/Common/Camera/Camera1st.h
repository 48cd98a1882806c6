// The first-person camera: the view sits at the hero's view bone, with that
// bone's axes. It blends in with an orbit blend that starts from the view as
// it was when the blend began, even if the previous camera moves on. It has
// no activation steps: its object is never switched and it asks for no lens
// values.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"

class Camera1st : public BaseCameraController {
public:
    // The hero's view bone in the shared player data.
    static constexpr uint32_t kViewBoneEntry = 1;
    // The point of interest lies this far behind the view bone.
    static constexpr float kPointOfInterestBack = 0.25f;

    explicit Camera1st(const BaseArgs* args);
    ~Camera1st() override;

    void Init() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;
    void EnterTransition(CamTransition* transition) override;
    bool UpdateTransition(float dt, CamTransition* transition) override;
    void ExitTransition() override;
    void GetPointOfInterestPos(BXVector3& out) const override;

private:
    static void GetViewBoneFrame(BXVector3& pos, BXMatrix3& axes);

    BXVector3 mSourcePos;
    BXMatrix3 mSourceAxes;
};

BaseObject* GLInstanciateCamera1st(const BaseArgs* args, uint32_t* first, uint32_t* second);
