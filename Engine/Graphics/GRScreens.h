// The screens a picture is drawn for: the upper (stereoscopic) screen, the
// lower screen, or a texture.
#pragma once

enum Screens_e : int {
    SCREEN_TOP = 0,
    SCREEN_BOTTOM = 1,
    SCREEN_INTO_TEXTURE = 2,
};
