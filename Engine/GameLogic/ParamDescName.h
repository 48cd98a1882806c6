// The name of a parameter description (the layout an argument record
// follows), as the parameter-block manager's name table keeps it. The text
// is a terminated copy; names live as long as the manager, so a name handed
// out stays valid while packages come and go.
#pragma once

#include <cstdint>

class ParamDescName {
public:
    // A copy of the first length bytes of text (up to a zero byte), or null
    // when there is no memory.
    static ParamDescName* Create(const char* text, uint32_t length);

    ~ParamDescName();
    ParamDescName(const ParamDescName&) = delete;
    ParamDescName& operator=(const ParamDescName&) = delete;

    const char* GetName() const { return mpszName; }

    // The manager's list of the names it owns.
    ParamDescName* mpNext = nullptr;

private:
    explicit ParamDescName(char* name) : mpszName(name) {}

    char* mpszName;
};
