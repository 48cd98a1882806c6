// The close-view camera of the web-rush target selection: an orbit camera
// that starts at the pitch of the view on screen, except that a hero on the
// ground looking up starts at the rest pitch. It keeps its own blend time
// when the manager imposes one.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"

class CameraWebRushSelector1stPerson : public Camera3rd {
public:
    // Asked of the hero: its main module type (u32, preset 49); 0 is the
    // ground movement.
    static constexpr uint32_t kMsgHeroGetMainModuleType = 0x0639671F;
    static constexpr uint32_t kMainModuleQueryPreset = 49;
    static constexpr uint32_t kMainModuleGround = 0;

    explicit CameraWebRushSelector1stPerson(const BaseArgs* args);
    ~CameraWebRushSelector1stPerson() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void AttachToTarget() override;
};

BaseObject* GLInstanciateCameraWebRushSelector1stPerson(const BaseArgs* args, uint32_t* first, uint32_t* second);
