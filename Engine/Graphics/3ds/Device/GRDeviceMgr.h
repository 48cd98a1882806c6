// The GPU device: the library's memory callbacks, the display buffers of
// both screens (three per display), the colour and depth render targets
// every camera draws into, the per-frame scratch buffers, the main and the
// upper-HUD command buffers, the v-sync wait, the stereo display mode and
// the end-of-frame flip.
//
// The render target is 256 x 512 and the screens are mounted rotated: its
// 256 columns carry a screen's 240-pixel side, its 512 rows the 400- or
// 320-pixel side. Each finished screen is transferred into the current
// display buffer of its display: upper left eye, upper right eye, lower.
#pragma once

#include <cstdint>

#include "BaseUtils/3ds/BUTimer.h"
#include "BaseUtils/Multithread/3ds/BUSemaphoreImp.h"
#include "nngx.h"

class GRCmdBuffer;
class BURect;
class GRTexture;
class MMBuffer;

// An off-screen render target.
struct GRRenderTarget {
    uint16_t muiWidth = 0;
    uint16_t muiHeight = 0;
    uint8_t mucFormat = 0;
    void* mpData = nullptr;
    uint8_t mucBytesPerPixel = 0;
};

class GRDeviceMgr {
public:
    static constexpr uint32_t kDisplays = 3;
    static constexpr uint32_t kBuffersPerDisplay = 3;
    static constexpr uint32_t kTargetWidth = 256;
    static constexpr uint32_t kTargetHeight = 512;
    static constexpr uint32_t kDisplayWidth = 240;
    static constexpr uint32_t kMainCmdBytes = 0x20000;
    static constexpr uint32_t kMainCmdRequests = 1024;
    static constexpr uint32_t kUpperHUDCmdRequests = 128;
    // Stereo flags.
    static constexpr uint8_t kStereoAllowed = 0x1;
    static constexpr uint8_t kStereoWanted = 0x2;
    static constexpr uint8_t kStereoSet = 0x4;
    static constexpr float kDefaultDepthSliderSensitivity = 1.0f;
    // Vertex-shader float constant 0 as every frame starts it.
    static constexpr float kConstant0X = 8.0f;

    static const GLenum skuiDisplays[kDisplays];
    static const uint32_t skuiDispWidth[kDisplays];
    static const uint32_t skuiDispHeight[kDisplays];
    static const GLenum skuiMemory[kDisplays][kBuffersPerDisplay];
    static const GLenum skuiColFmt[5];
    static const uint8_t skuiAlignments[8];

    GRDeviceMgr();
    ~GRDeviceMgr();
    GRDeviceMgr(const GRDeviceMgr&) = delete;
    GRDeviceMgr& operator=(const GRDeviceMgr&) = delete;

    // Scratch buffers, the GPU library, the VRAM banks, the v-sync callback
    // and the display mode. False when the library cannot start.
    bool InitLib();
    // Command buffers, frame buffer, display buffers and render targets;
    // clears the VRAM and starts the displays. False when a render target or
    // a display buffer cannot be had: the program cannot draw.
    bool InitResources();
    bool InitRenderTargets();
    void Flip();
    void UpdateStereoDisplay();
    static void VSyncCallback(GLenum display);
    void SetupScreen();
    // Queues the transfer of the render target to display 0 (upper left),
    // 1 (upper right) or 2 (lower).
    void CopyRBToDB(unsigned display);
    // Copies the rectangle's pixels of the render target (w x h in screen
    // terms) into the texture, through the screen texture and a resolve
    // draw over the texture's size; quad B (flag true) turns the rotated
    // screen upright, so the texture holds the picture as the player saw it.
    // False, with nothing done, when CanCopyRBToTexture refuses.
    bool CopyRBToTexture(GRTexture* texture, const BURect& rect, bool flag);
    // Whether the texture can take such a copy: pixels it can hold, tiled
    // sides the GPU can draw to, an area no larger than the colour target,
    // and a rectangle within the target (w rows of at most h = 256 columns).
    static bool CanCopyRBToTexture(const GRTexture* texture, const BURect& rect);
    void UpperHUDCmdBufBegin();
    void UpperHUDCmdBufEnd();
    void Terminate();

    // The library's allocator callbacks; also called directly by the
    // renderer. VRAM is handed out by bump pointers and never given back;
    // null when a bank cannot hold the request.
    static GLvoid* nngxAllocate(GLenum area, GLenum purpose, GLuint name, GLsizei size);
    static void nngxDeAllocate(GLenum area, GLenum purpose, GLuint name, GLvoid* address);

    GRCmdBuffer* GetMainCmdBuffer() const { return mpMainCmdBuffer; }
    GRCmdBuffer* GetUpperHUDCmdBuffer() const { return mpUpperHUDCmdBuffer; }
    // The scratch buffers of the frame being recorded.
    MMBuffer* GetCurrentMainScratch() const { return mapMainScratch[mucScratchIndex]; }
    MMBuffer* GetCurrentDeviceScratch() const { return mapDeviceScratch[mucScratchIndex]; }
    uint8_t GetDisplayBufferIndex() const { return mucDisplayBufferIndex; }
    GLuint GetDisplayBuffer(unsigned display, unsigned index) const { return muiDisplayBuffers[display][index]; }
    const GRRenderTarget& GetColorTarget() const { return mColorTarget; }
    const GRRenderTarget& GetDepthTarget() const { return mDepthTarget; }
    uint8_t GetStereoFlags() const { return mucStereoFlags; }
    void SetStereoWanted(bool wanted);
    bool IsHomePending() const { return mucHomePending != 0; }
    float GetDepthSliderSensitivity() const { return mfDepthSliderSensitivity; }
    void SetDepthSliderSensitivity(float sensitivity) { mfDepthSliderSensitivity = sensitivity; }

    static uintptr_t smuiCurVRAMA;
    static uintptr_t smuiCurVRAMB;
    static uintptr_t skuiVRAMAEnd;
    static uintptr_t skuiVRAMBEnd;
    // Released once per v-sync of the upper display; at most two remembered.
    static BUSemaphoreImp sVSyncSema;

    // Loads the render targets' addresses, sizes and formats into a cache.
    void SetTargetArea(uint32_t width, uint32_t height) const;
    void LoadRenderTargets(GRCmdBuffer* buffer) const;

private:
    void SetConstant0(GRCmdBuffer* buffer) const;
    void StartRecording(GRCmdBuffer* buffer) const;
    // Waits until the chain the GPU ran last frame is done, and clears it.
    void WaitForOtherChain() const;
    void ShowFinishedPictures() const;
    void OfferMovieTiming() const;
    void TakeHomePress();
    void SwitchScratchBuffers();
    bool CreateScratchBuffers();
    void DestroyScratchBuffers();
    void ReleaseCmdBuffer(GRCmdBuffer*& buffer);

    GRCmdBuffer* mpMainCmdBuffer = nullptr;
    GRCmdBuffer* mpUpperHUDCmdBuffer = nullptr;
    GLuint muiDisplayBuffers[kDisplays][kBuffersPerDisplay] = {};
    GRRenderTarget mColorTarget;
    GRRenderTarget mDepthTarget;
    MMBuffer* mapMainScratch[2] = {};
    MMBuffer* mapDeviceScratch[2] = {};
    GLuint muiFrameBuffer = 0;
    uint8_t mucScratchIndex = 0;
    uint8_t mucDisplayBufferIndex = 0;
    uint8_t mucStereoFlags = 0;
    float mfDepthSliderSensitivity = kDefaultDepthSliderSensitivity;
    BUTimer mFrameStopwatch;
    uint8_t mucHomePending = 0;
    GRTexture* mpScreenTexture = nullptr;
    void* mpScreenTextureData = nullptr;
    bool mbLibStarted = false;
};
