// Portable part of a logic-code resource: the name of one logic class, by
// which the logic runtime finds the class's factory, and the table of
// per-state records that the class's instances share.
#pragma once

#include <cstdint>

#include "Engine/Resources/RZResource.h"

struct BaseObjectStateEntry;

class RZLogicCodeBC : public RZResource {
public:
    static constexpr uint32_t kNameSize = 60;

    ~RZLogicCodeBC() override;

    const char* GetClassName() const { return macClassName; }
    uint32_t GetClassCRC() const;
    // The class's state table: made with count records on the first call,
    // the same table afterwards. A table cannot grow, so a later call for
    // more records than it has gets null.
    BaseObjectStateEntry* GetStatePointers(uint32_t count);

protected:
    explicit RZLogicCodeBC(unsigned int nameCRC, bool enter = false);
    // Copies at most kNameSize - 1 characters; the rest stays zero.
    void SetClassName(const char* name, uint32_t length);

private:
    char macClassName[kNameSize] = {};
    uint32_t muiStateCount = 0;
    BaseObjectStateEntry* mpStates = nullptr;
};
