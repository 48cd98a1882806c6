// Stand-in: a particle emitter (game-object type 259) until the visual
// effects land: what the camera pass reads of it (render flags, parent
// emitter, render distance and clip box) and a draw that only reports
// itself. Nothing is emitted or simulated.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Graphics/Clipping/GRClipEntry.h"
#include "Engine/Graphics/Clipping/GRClippable.h"

class GOEmitter;
class GRCamera;

// An emitter's clip entry, which finds the emitter again.
class GOEmitterClipBox : public GRClippableObjBox {
public:
    GOEmitter* mpEmitter = nullptr;
};

class GOEmitter : public GOGameObj {
    BU_DECLARE_POOL(GOEmitter, 32)

public:
    static constexpr GRClipObjType_e kClipKind = GRClipObjType_e(1);
    // Render flags that keep the emitter from being drawn.
    static constexpr uint32_t kRenderFlagsNotDrawn = 0x44;

    explicit GOEmitter(unsigned int nameCrc) : GOGameObj(nameCrc, GAMEOBJ_EMITTER) { clipBox.mpEmitter = this; }
    // Leaves the visibility manager if it was registered there.
    ~GOEmitter() override;

    // True when this emitter and every emitter above it are active and not
    // removed.
    bool CanRender(unsigned int) const;
    // Draws the particles with the camera into the active command buffer;
    // here it only reports the call.
    void Render(GRCamera* camera, float distance);

    uint32_t renderFlags = 0;
    GOEmitter* parentEmitter = nullptr;
    // Not drawn farther than this; 0 for no limit.
    float maxRenderDistance = 0.0f;
    GOEmitterClipBox clipBox;
};
