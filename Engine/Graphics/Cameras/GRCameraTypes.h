// Kinds of render camera, as a bit mask: a camera's type mask, and the
// types a search accepts (-1: any).
#pragma once

enum CameraTypes_e : int {
    CAMERA_MAIN = 0x1,
    CAMERA_RESERVED = 0x2, // has a slot range, no camera class
    CAMERA_TEXTURE = 0x8,
    CAMERA_HUD = 0x10, // made by the HUD layer
    CAMERA_ANY = -1,
};
