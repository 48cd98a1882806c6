// The render-camera masks objects read: the main cameras' visibility mask,
// and the mask a package gives the drawables placed in it.
#pragma once

#include <cstdint>

// The main cameras' visibility mask; 0 before the camera manager exists.
uint32_t MainCamVisibilityMask();

// The low 16 bits of the package's render-camera mask; the default mask when
// there is no such package.
uint32_t PackageRenderCamMask(unsigned int packageIndex);
