// The street's collision map: what bodies rest on and rays meet.
#pragma once

#include "support/writer/ChunkWriter.h"

romwriter::ChunkWriter SampleCollisionMap();
