// Hands the character's bones to game code once every evaluation: the
// animated object gets message 131 and, while its logic handles it, reads
// and writes bone matrices through the animation API; the bones it sets
// replace those of the animation when it ends with UserTerminate(true).
#pragma once

#include "Engine/Animation/AnimType/Procedural/ANProcUserData.h"
#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"

class ANProceduralUser : public ANProcedural {
public:
    // Flags.
    static constexpr uint32_t kFlagResultUsed = 0x1;
    // The message id that selects the short message.
    static constexpr uint32_t kShortMessage = 0xFFFFFFFFu;

    explicit ANProceduralUser(AnimationType_e type = ANIMTYPE_PROC_USER) : ANProcedural(type) {}

    void SetMessageId(uint32_t id) { muiMessageId = id; }
    // The kinds that solve bones themselves do it here; true when they did.
    virtual bool UpdateUser(ANAnimationHandler& handler, float step);

    // Game code, while message 131 is handled. A bone outside the table
    // reads as identity and is not set.
    bool UserInit(const unsigned int* bones, unsigned int length);
    void UserUseResultBuffer();
    BUMatrix UserGetLocalMat(unsigned int bone);
    BUMatrix UserGetObjSpaceMat(unsigned int bone);
    BUMatrix UserGetWorldMat(unsigned int bone);
    BUMatrix UserGetWorldInvMat(unsigned int bone);
    void UserSetLocalMat(unsigned int bone, const BUMatrix3* rotation, const BUVector3* position);
    void UserSetObjSpaceMat(unsigned int bone, const BUMatrix3* rotation, const BUVector3* position);
    void UserSetWorldMat(unsigned int bone, const BUMatrix3* rotation, const BUVector3* position);
    void UserSetWorldMat(unsigned int bone, const BUMatrix& matrix);
    BUMatrix UserGetLocalModelMat(unsigned int bone);
    void UserGetObjSpaceModelMat(unsigned int bone, BUMatrix& out);
    void UserTerminate(bool write);

protected:
    void PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count) override;
    int UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update) override;

private:
    bool InTable(unsigned int bone) const;
    void SetIn(unsigned int bone, ANProcUserData::Space space, const BUMatrix3* rotation, const BUVector3* position);

    uint32_t muiUserFlags = 0;
    uint32_t muiMessageId = 0;
    ANAnimationHandler* mpHandler = nullptr;
    ANProcUserData* mpUserData = nullptr;
    ANAnimBuffer* mpOutput = nullptr;
};
