// Stand-in: the renderer of HUD 3D windows until it lands. It draws
// nothing and advances the screen's 3D-window counter, as for a window
// without an object; a test may watch its calls through the hook.
#pragma once

class HUD3DWindow;

class GRRenderHUD3D {
public:
    using Hook = void (*)(HUD3DWindow* attribute, unsigned int count3D, unsigned int* index3D);
    static Hook smpfnHook;

    static void Render(HUD3DWindow* attribute, unsigned int count3D, unsigned int* index3D);
};
