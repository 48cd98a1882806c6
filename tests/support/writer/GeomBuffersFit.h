// Fixture help for geometries whose drawing data does not matter.
#pragma once

#include "support/writer/ModelWriter.h"

namespace romwriter {

// Grows the LOD's buffers with zeros until every primitive's vertices (at
// the widest layout) and 16-bit indices fit, each index naming vertex 0.
void FitBuffers(GeomLOD& lod);

} // namespace romwriter
