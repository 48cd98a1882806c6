// Draws a screen's HUD: the window tree below a screen's root, after the
// scene, into the active command buffer. It clears depth, walks the tree
// (a window before its children, children in list order; in a window its
// background, then its 2D, 3D and text attributes), gives every window that
// draws its scissor box, draws backgrounds itself and hands the attributes
// to their renderers. It owns what those share: the stereo HUD switch, the
// parallax of the image being drawn and the conversion of a window's
// corners into the display's clip space.
//
// The display is mounted rotated: a screen point (x, y) lies in the render
// target at column TW - y and row TH - x, and at clip position
// (1 - 2y / H, 1 - 2x / W).
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector2.h"

class BURect;
class HUDWindow;

class GRRenderHUD {
public:
    static constexpr unsigned kCorners = 4;
    // Uber-shader entry of untextured HUD draws.
    static constexpr uint8_t kEntryUntextured = 4;
    // Pixels of shift per unit of maximum parallax and window depth.
    static constexpr float kParallaxScale = 400.0f;

    // A background corner as the GPU reads it.
    struct BackgroundVertex {
        float x, y;
        uint8_t colour[4]; // red, green, blue, alpha
    };

    // The upper screen's HUD is drawn per eye with parallax; set through
    // the engine API.
    static bool msbUpperHUDStereo;
    // Horizontal shift, in pixels per unit of window depth, of the image
    // being drawn; set at the start of every Render.
    static float msfParallaxMultiplier;

    // Draws the tree below root, root included. rect is not read; firstEye
    // is true only for the upper screen's left-eye image.
    static void Render(HUDWindow* root, const BURect& rect, bool firstEye);
    // One window, then its children that will render.
    static void RenderHierarchy(HUDWindow* window, unsigned int count3D, unsigned int* index3D);
    // The scissor box of the window's clip rectangle.
    static void SetScissoring(HUDWindow* window);
    static void DrawBackGround(HUDWindow* window);
    // The corners top-left, top-right, bottom-right, bottom-left of the
    // window's rectangle, shifted by the parallax and rotated about its
    // pivot, in clip space.
    static void ConvertAbsPosToProjSpace(HUDWindow* window, BUVector2 out[kCorners]);

    // A screen point turned by angle (clockwise on screen) about pivot.
    static BUVector2 Rotate(BUVector2 point, BUVector2 pivot, float angle);
    // A screen point in clip space.
    static BUVector2 ToClip(BUVector2 point);
    // A colour component as a byte: 0.99999 and above give 255, a smaller
    // one floor(256 c); below 0 and NaN give 0.
    static uint8_t ColorByte(float c);
};

static_assert(sizeof(GRRenderHUD::BackgroundVertex) == 12, "background vertex size");
