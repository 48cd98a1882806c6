// Writes a node parameter block as banks carry it, from the parts a test
// describes; empty parts write their counts only.
#pragma once

#include <cstdint>
#include <vector>

#include "SeTestBytes.h"
#include "support/writer/SoundBankWriter.h"

using SeNodeBlock = romwriter::SoundNodeBlock;
