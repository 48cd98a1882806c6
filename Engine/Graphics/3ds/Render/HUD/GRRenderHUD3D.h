// Draws the object of a HUD window's 3D attribute (a 3D object or an
// emitter) in the middle of the HUD pass, through the HUD manager's camera.
// Each 3D window of a screen's tree gets its own slice of the depth range,
// later windows nearer, so that no window's object hides behind an earlier
// one's; the viewport is the window's visible rectangle, shifted by the
// parallax of the image being drawn. The whole-screen viewport and depth
// range come back after the draw.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"

class HUD3DWindow;

class GRRenderHUD3D {
public:
    // Object flags both needed to draw: active and in range.
    static constexpr uint32_t kObjFlagsDrawn = 0x81;
    // Pass flags the object is drawn with: children, opaque and
    // transparent parts, emitter children, and the HUD's own bits.
    static constexpr unsigned kRenderFlags = 0x869;
    // The projection's depth span, mapped onto [0, 1].
    static constexpr float kNear = 0.05f;
    static constexpr float kFar = 1000.0f;

    // count3D is the number of 3D windows in the screen's tree, index3D the
    // running counter: every window met advances it, drawn or not, except
    // one whose owner is wholly transparent.
    static void Render(HUD3DWindow* attribute, unsigned int count3D, unsigned int* index3D);
    // Depth slice, viewport, projection, view and light space of the window;
    // advances the counter.
    static void Begin(HUD3DWindow* attribute, unsigned int count3D, unsigned int* index3D);

    // The depth slice of the index-th of count windows. A count of 0, or an
    // index past it (the tree changed since it was counted), gives the
    // window the nearest slice of index + 1 windows.
    static void DepthSlice(unsigned index, unsigned count, float& nearValue, float& farValue);
    // The projection of a window of the aspect: perspective of the vertical
    // field of view, or orthographic for 0; the centre (fractions of the
    // window) places the object's origin.
    static BUMatrix Projection(float fov, float aspect, float centreX, float centreY);
};
