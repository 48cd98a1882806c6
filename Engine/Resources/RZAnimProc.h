// Placeholder resource (type 19) that stands for one kind of procedural
// animation: made unnamed by the animation manager, one per kind; there is
// nothing to load.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/AnimationType.h"
#include "Engine/Resources/RZResource.h"

class RZAnimProc : public RZResource {
    BU_DECLARE_POOL(RZAnimProc, 16)

public:
    explicit RZAnimProc(AnimationType_e kind)
        : RZResource(CM_RESOURCE_ANIM_PROC, kUnnamed, true), meKind(kind)
    {
    }

    void Load(LDChunk&, BUStream&) override {}
    void Unload() override {}

    AnimationType_e GetKind() const { return meKind; }

private:
    AnimationType_e meKind;
};
