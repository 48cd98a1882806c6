// Holds the caller's continuation list while a multi-play node starts its
// children, registered in the node's table, so that a branch that ends at
// once cannot hand the chain on before the others are registered.
#pragma once

class CSeContinuationList;
class CSeMultiPlayNode;
struct SePBIParams;

class SafeContinuationList {
public:
    SafeContinuationList(const SePBIParams& params, CSeMultiPlayNode* node);
    ~SafeContinuationList();
    SafeContinuationList(const SafeContinuationList&) = delete;
    SafeContinuationList& operator=(const SafeContinuationList&) = delete;

    CSeContinuationList* Get() const { return m_spBackupContinuationList; }

private:
    CSeContinuationList* m_spBackupContinuationList = nullptr;
};
