// Stand-in: the 3D text record of the HUD text manager, reduced to the
// links by which the graphics manager lists the environment's texts.
#pragma once

struct Text3DInfo {
    Text3DInfo* mpPrevEnv = nullptr;
    Text3DInfo* mpNextEnv = nullptr;
};
