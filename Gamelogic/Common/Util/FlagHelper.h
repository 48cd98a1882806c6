#pragma once

// A set of raised flags in which one flag bit may be held by several
// requesters at once. Each raise returns an id that lowers exactly that raise;
// FlagStateChange tells the owner when a bit (or a raised mask) gets its first
// holder and when its last holder goes.
class FlagHelper {
public:
    enum FlagHelperCountType {
        FLAGCOUNT_ANY = 0, // entries sharing any bit with the mask
        FLAGCOUNT_ALL = 1  // entries holding every bit of the mask
    };

    static constexpr unsigned int kuiEntryCount = 32;
    static constexpr unsigned int kuiMaxUsed = kuiEntryCount - 1;
    static constexpr unsigned int kuiFirstId = 0xF00000;

    FlagHelper() = default;
    virtual ~FlagHelper() = default;

    // The raise's id; 0 when 31 raises are already held.
    unsigned int AddFlagMask(unsigned int mask);
    unsigned int AddFlag(unsigned int bit);
    void RemoveFlag(unsigned int id);

    unsigned int GetFlagCount(unsigned int bit) const;
    unsigned int GetFlagMaskCount(unsigned int mask, FlagHelperCountType type) const;
    // Raised flags of every kind.
    unsigned int GetCount() const { return muiCount; }
    // The largest raised mask as an unsigned number, 0 when none is raised.
    unsigned int GetHighestFlag() const;
    // Forgets every raise without notifying; ids keep increasing.
    void Reset() { muiCount = 0; }

protected:
    // `mask` is a single bit or a whole raised mask. Defined here so that
    // the table of virtual functions goes with every user of the class.
    virtual void FlagStateChange(unsigned int /*mask*/, bool /*raised*/) {}

private:
    struct Entry {
        unsigned int muiId;
        unsigned int muiMask;
    };

    unsigned int CountHoldingAll(unsigned int mask) const;
    void NotifyBits(unsigned int mask, unsigned int holders, bool raised);

    Entry mEntries[kuiEntryCount] = {};
    unsigned int muiCount = 0;
    unsigned int muiNextId = kuiFirstId;
};
