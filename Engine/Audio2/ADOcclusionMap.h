// The audio occlusion map an environment of a package carries (final
// class; everything is in the portable base).
#pragma once

#include "Engine/Audio2/ADOcclusionMapBC.h"

class ADOcclusionMap : public ADOcclusionMapBC {};
