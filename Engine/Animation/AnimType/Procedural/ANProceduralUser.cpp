/*
 * Lends an evaluation's bones to game code, or to a derived kind's UpdateUser, and reports whether
 * they were changed. UpdateProc opens a window by pointing mpUserData at a table on its stack and
 * mpOutput at the output buffer, and closes it before returning. Inside it the expected order is
 * UserInit, reads and writes, then UserTerminate. Outside it the table calls do nothing or return
 * identity, while the model-pose getters need just the handler kept by PlayProc.
 */
#include "Engine/Animation/AnimType/Procedural/ANProceduralUser.h"

#include <cstdio>

#include "BaseUtils/Math/BUMatrix3.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcUser_MsgData.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

// Stands in for a bone that can't be read, so game code gets a usable matrix instead of an error.
BUMatrix Identity()
{
    BUMatrix m;
    m.SetIdentity();
    return m;
}

} // namespace

// Keeps the handler because the User calls made by game code don't pass one. It is borrowed, not
// owned.
void ANProceduralUser::PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count)
{
    mpHandler = &handler;
    ANProcedural::PlayProc(handler, params, count);
}

// Returning false makes UpdateProc report 0, so a kind that doesn't override this counts as having
// changed nothing.
bool ANProceduralUser::UpdateUser(ANAnimationHandler&, float)
{
    return false;
}

int ANProceduralUser::UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update)
{
    // The table and the message are locals, so the receiver has to do its bone work before
    // SendMessage returns; the procedural pointer it was given gives no table access afterwards.
    ANProcUserData table;
    mpUserData = &table;
    mpOutput = update.mpOutput;
    // The output starts as the incoming pose, so it is valid even if nobody answers the message or
    // the work is dropped.
    Buffer::Copy(handler, *update.mpOutput, *update.mpInput);
    bool result = false;
    if (GetType() == ANIMTYPE_PROC_USER) {
        // Cleared before sending and read after it, so a result from an earlier evaluation can't
        // count for this one. UserTerminate(true) sets it in between.
        muiUserFlags &= ~kFlagResultUsed;
        // After-physics wins if both phase bits are set; with neither, the evaluation belongs to
        // the tree.
        const uint32_t phase = (update.muiPhase & ANProcUpdate::kAfterPhysics)    ? AnimCueProcUser_MsgData::kPhasePost
                               : (update.muiPhase & ANProcUpdate::kBeforePhysics) ? AnimCueProcUser_MsgData::kPhasePre
                                                                                  : AnimCueProcUser_MsgData::kPhaseTree;
        // Both forms share the message number and the record tag, but offset 16 holds the
        // procedural in the short one and the id in the long one. The size in the header tells
        // them apart.
        if (muiMessageId == kShortMessage) {
            AnimCueProcUserShort_MsgData message;
            message.muiPhase = phase;
            message.mfStep = update.mfStep;
            message.mpProcedural = this;
            handler.SendMessage(AnimCueProcUser_MsgData::kMessage, &message);
        } else {
            AnimCueProcUser_MsgData message;
            message.muiPhase = phase;
            message.mfStep = update.mfStep;
            message.muiId = muiMessageId;
            message.mpProcedural = this;
            handler.SendMessage(AnimCueProcUser_MsgData::kMessage, &message);
        }
        result = (muiUserFlags & kFlagResultUsed) != 0;
    } else {
        result = UpdateUser(handler, update.mfStep);
    }
    // A handler that never ended its table gives the work buffer back here.
    table.Terminate(false);
    // The table dies with this call, so the pointers are dropped to make later User calls fail
    // their null checks.
    mpUserData = nullptr;
    mpOutput = nullptr;
    return result ? 1 : 0;
}

bool ANProceduralUser::UserInit(const unsigned int* bones, unsigned int length)
{
    if (mpUserData == nullptr || mpHandler == nullptr)
        return false;
    return mpUserData->Init(*mpHandler, bones, length, GetBufferProc(*mpHandler));
}

// Loads the procedural buffer with what the output holds, which is the incoming pose until
// UserTerminate(true) replaces it.
void ANProceduralUser::UserUseResultBuffer()
{
    if (mpOutput != nullptr && mpHandler != nullptr && GetBufferProc(*mpHandler) != nullptr)
        Buffer::Copy(*mpHandler, *mpProcBuffer, *mpOutput);
}

// True also guarantees that mpUserData is set, which the accessors below rely on when they
// dereference it. Calls made with no table open end in the same message.
bool ANProceduralUser::InTable(unsigned int bone) const
{
    if (mpUserData != nullptr && mpUserData->Has(bone))
        return true;
    std::fprintf(stderr, "ANProceduralUser: bone %u is outside the bone table\n", bone);
    return false;
}

BUMatrix ANProceduralUser::UserGetLocalMat(unsigned int bone)
{
    return InTable(bone) ? mpUserData->GetLocalMat(bone) : Identity();
}

BUMatrix ANProceduralUser::UserGetObjSpaceMat(unsigned int bone)
{
    return InTable(bone) ? mpUserData->GetObjSpaceMat(bone) : Identity();
}

BUMatrix ANProceduralUser::UserGetWorldMat(unsigned int bone)
{
    return InTable(bone) ? mpUserData->GetWorldMat(bone) : Identity();
}

BUMatrix ANProceduralUser::UserGetWorldInvMat(unsigned int bone)
{
    return InTable(bone) ? mpUserData->GetWorldInvMat(bone) : Identity();
}

void ANProceduralUser::SetIn(unsigned int bone, ANProcUserData::Space space, const BUMatrix3* rotation,
                             const BUVector3* position)
{
    if (InTable(bone))
        mpUserData->Set(bone, space, rotation, position);
}

void ANProceduralUser::UserSetLocalMat(unsigned int bone, const BUMatrix3* rotation, const BUVector3* position)
{
    SetIn(bone, ANProcUserData::Space::Local, rotation, position);
}

void ANProceduralUser::UserSetObjSpaceMat(unsigned int bone, const BUMatrix3* rotation, const BUVector3* position)
{
    SetIn(bone, ANProcUserData::Space::Object, rotation, position);
}

void ANProceduralUser::UserSetWorldMat(unsigned int bone, const BUMatrix3* rotation, const BUVector3* position)
{
    SetIn(bone, ANProcUserData::Space::World, rotation, position);
}

void ANProceduralUser::UserSetWorldMat(unsigned int bone, const BUMatrix& matrix)
{
    BUMatrix3 rotation;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation.m[r][c] = matrix.m[r][c];
    // The upper three rows are taken as they are, without normalising, so any scale in them is
    // passed on in the rotation.
    const BUVector3 position = matrix.GetRow(3);
    SetIn(bone, ANProcUserData::Space::World, &rotation, &position);
}

// Reads the skeleton resource, not the table, so bones that weren't listed in UserInit can be
// asked for too.
BUMatrix ANProceduralUser::UserGetLocalModelMat(unsigned int bone)
{
    const RZHierarchy* hierarchy = mpHandler != nullptr ? mpHandler->GetHierarchy() : nullptr;
    if (hierarchy == nullptr || bone >= hierarchy->GetNodeCount())
        return Identity();
    return hierarchy->GetNodes()[bone].mLocal;
}

void ANProceduralUser::UserGetObjSpaceModelMat(unsigned int bone, BUMatrix& out)
{
    const RZHierarchy* hierarchy = mpHandler != nullptr ? mpHandler->GetHierarchy() : nullptr;
    out.SetIdentity();
    if (hierarchy == nullptr || bone >= hierarchy->GetNodeCount())
        return;
    const CMHierarchyNode* nodes = hierarchy->GetNodes();
    out = nodes[bone].mLocal;
    // Climbs to the root, whose parent index lies outside the node range and ends the loop. With
    // unrotated locals of x = 1 for the bone, 2 for its parent and 4 for the root, the result goes
    // 1, 3, 7.
    for (unsigned int a = nodes[bone].muiParent; a < hierarchy->GetNodeCount(); a = nodes[a].muiParent)
        out.Multiply(out, nodes[a].mLocal);
}

void ANProceduralUser::UserTerminate(bool write)
{
    if (mpUserData == nullptr)
        return;
    // The table is ended first because the output is then replaced from the procedural buffer it
    // was set up on. With write false the output keeps its pose and the flag stays clear.
    mpUserData->Terminate(write);
    if (!write || mpOutput == nullptr || mpProcBuffer == nullptr)
        return;
    ANJobsBlend::Replace(*mpOutput, *mpProcBuffer);
    muiUserFlags |= kFlagResultUsed;
}
