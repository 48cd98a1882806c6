// Stand-in: the renderer of HUD text attributes until HUD text drawing
// lands. It draws nothing; a test may watch its calls through the hook.
#pragma once

class HUDTextWindow;

class GRRenderHUDText {
public:
    using Hook = void (*)(HUDTextWindow* text, unsigned int count3D, unsigned int* index3D);
    static Hook smpfnHook;

    static void Render(HUDTextWindow* text, unsigned int count3D, unsigned int* index3D);
};
