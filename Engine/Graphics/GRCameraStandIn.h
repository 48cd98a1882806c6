// Stand-in: a main render camera and the camera manager's per-screen camera
// lists as the graphics frame uses them, until render cameras land. Each
// camera records into its own command buffer: ViewBegin starts from the
// default state with the render targets bound and clears its screen to the
// screen's clear colour; Render draws its passes; SetupCam sets the eye's
// constants when the chain replays the camera for one output.
#pragma once

#include <cstdint>

#include "Engine/Graphics/GRRenderMovieStandIn.h"

class GRCmdBuffer;

class GRCameraStandIn {
public:
    static constexpr uint32_t kCmdBufferBytes = 261120;
    static constexpr uint32_t kCmdBufferRequests = 512;
    static constexpr uint32_t kMaxCamerasPerScreen = 4;
    // Every pass of the camera.
    static constexpr unsigned kAllPasses = 0x00FFFFFF;

    GRCameraStandIn() = default;
    ~GRCameraStandIn();
    GRCameraStandIn(const GRCameraStandIn&) = delete;
    GRCameraStandIn& operator=(const GRCameraStandIn&) = delete;

    // Creates the command buffer; false when it cannot be had.
    bool Init();
    void ViewBegin();
    void Render();
    void ViewEnd();
    void SetupCam(unsigned output);

    GRCmdBuffer* GetCmdBuffer() const { return mpCmdBuffer; }

    // What the passes read of the camera's game object.
    bool mbBloom = false;
    bool mbFog = false;
    float mfFogStart = 0.0f;
    float mfFogEnd = 0.0f;

    // The camera manager's render cameras of a screen, in recording order.
    static void SetScreenCameras(Screens_e screen, GRCameraStandIn* const* cameras, uint32_t count);
    static GRCameraStandIn* const* GetScreenCameras(Screens_e screen, uint32_t& count);

private:
    GRCmdBuffer* mpCmdBuffer = nullptr;

    static GRCameraStandIn* smapCameras[2][kMaxCamerasPerScreen];
    static uint32_t smauiCameraCounts[2];
};
