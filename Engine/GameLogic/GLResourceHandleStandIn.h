// Stand-in: the old name of the resource handle's header, kept for the files
// that still include it.
#pragma once

#include "Engine/Resources/ResourceHandle.h"
