// Stand-in: what the animation handler's pre- and post-physics lists need
// of a procedural animation until procedurals land: a link to the next one
// and the two steps, each non-zero when it changed the pose.
#pragma once

class ANAnimationHandler;

class ANProcedural {
public:
    virtual ~ANProcedural() = default;

    virtual int UpdatePrePhysic(ANAnimationHandler& handler, float dt) = 0;
    virtual int UpdatePostPhysic(ANAnimationHandler& handler, float dt) = 0;

    ANProcedural* mpNext = nullptr;
};
