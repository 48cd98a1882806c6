// The animation job manager: every push runs its job at once on the
// calling thread; the job record names all that the job reads and writes.
#pragma once

struct ANJobBlendBuffers;
struct ANUpdateNode;

class ANJobsMgrBC {
public:
    // Marks the node's job run; runs the blend unless it would copy source
    // A onto itself.
    void PushJobBlend(ANUpdateNode& node, ANJobBlendBuffers& job);
};
