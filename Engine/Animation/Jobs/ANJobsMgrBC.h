// The animation job manager: every push runs its job at once on the
// calling thread; the job record names all that the job reads and writes.
#pragma once

class ANAnimationHandler;
class ANAnimationKF;
struct ANAnimBuffer;
struct ANJobBlendBuffers;
struct ANJobFinalizeUpdate;
struct ANJobReadKF_IN;
struct ANJobReadKF_OUT;
struct ANUpdateNode;

class ANJobsMgrBC {
public:
    // Marks the node's job run; runs the blend unless it would copy source
    // A onto itself.
    static void PushJobBlend(ANUpdateNode& node, ANJobBlendBuffers& job);
    // Runs the handler's JobFinalize at once.
    static void PushJobFinalizeUpdate(ANJobFinalizeUpdate& record);
    // Marks the node's job run, reads (in may be null: only the buffer is
    // written) and finishes the read; returns the slot's read result.
    static int PushJobReadKF(ANUpdateNode& node, const ANJobReadKF_IN* in, ANJobReadKF_OUT& out);
    // The animation's events between the node's old and new time, when the
    // node asks for events and time moved.
    static void PushJobSendMsg(ANAnimationHandler& handler, const ANUpdateNode& node, const ANAnimationKF& slot);
    // The root bone's motion since the last update, to the handler.
    static void PushJobMoveByAnim(ANAnimationHandler& handler, const ANUpdateNode& node, ANAnimationKF& slot,
                                  const ANAnimBuffer* buffer);
};
