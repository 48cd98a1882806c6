// Builds the parameter blocks of the level flow in memory (level table,
// section mapping, permanent package list) and serves them through the
// resource API's parameter-block lookup.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/Common/Util/LevelUtil.h"

// SetLevelTable writes these to words 3, 4 and 6 of a seven-word package record; words 1, 2 and 5
// stay zero.
struct FixturePackage {
    uint32_t id;
    uint32_t deferred;
    uint32_t activation;
};

// In the built record the hash comes first, in word 4, and the id follows in word 5, the reverse
// of the order here.
struct FixtureSection {
    uint32_t id;
    uint32_t controllerHash;
    std::vector<FixturePackage> packages;
};

// The four scalars land in words 4 to 7 of the group record in this order, while sections become
// the array field in word 3 and leavingCheckpoints the one in word 8.
struct FixtureGroup {
    uint32_t entryCheckpoint;
    uint32_t gameLevel;
    uint32_t interiorCheckpoint;
    uint32_t interiorCheckpointContext2;
    std::vector<uint32_t> leavingCheckpoints;
    std::vector<FixtureSection> sections;
};

// Only one instance may live at a time, because the lookups go through Current() and the
// destructor clears it. gpAPIResource must already point to a valid table, since the constructor
// copies it.
class LevelTableFixture {
public:
    // Sizes count 32-bit words, while the stored sizes and offsets are in bytes: a package record
    // of 7 words carries 28 in its first word.
    static constexpr uint32_t kHeaderWords = 3;
    static constexpr uint32_t kGroupWords = 9;
    static constexpr uint32_t kSectionWords = 6;
    static constexpr uint32_t kPackageWords = 7;
    static constexpr uint32_t kMappingWords = 6;

    LevelTableFixture()
    {
        // The replaced API entries are lambdas without captures, so they can reach this object
        // only through Current().
        Current() = this;
        mpPrevious = gpAPIResource;
        // Copying the whole table keeps the entries that are not replaced below working as before.
        mResource = *gpAPIResource;
        // The name hash doubles as the handle, so GetParamBlock can look the block up with it
        // directly. The resource type is ignored.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e, uint32_t crc) -> ResourceHandle {
            return Current()->mBlocks.count(crc) != 0 ? crc : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t) -> GLParamBlock* {
            auto it = Current()->mBlocks.find(resource);
            return it != Current()->mBlocks.end() ? it->second.block.get() : nullptr;
        };
        gpAPIResource = &mResource;
        LevelUtil::smpPermanentPackageList = nullptr;
    }

    ~LevelTableFixture()
    {
        // The words belong to the vectors in mBlocks, so each parameter block lets go of them
        // before the map is destroyed.
        for (auto& [crc, block] : mBlocks)
            block.block->mpData = nullptr;
        LevelUtil::smpPermanentPackageList = nullptr;
        gpAPIResource = mpPrevious;
        Current() = nullptr;
    }

    // Builds the table breadth first at each level: all group records, then for each group its
    // checkpoint list, its section records and each section's packages. With two groups the
    // records start at words 4 and 13, and the first list at word 22.
    void SetLevelTable(const std::vector<FixtureGroup>& groups)
    {
        std::vector<uint32_t> words(kHeaderWords + 1, 0);
        const uint32_t groupsAt = Reserve(words, groups.size() * kGroupWords);
        Field(words, kHeaderWords, groupsAt, groups.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            const FixtureGroup& group = groups[g];
            const uint32_t at = groupsAt + static_cast<uint32_t>(g) * kGroupWords;
            words[at] = kGroupWords * 4;
            words[at + 4] = group.entryCheckpoint;
            words[at + 5] = group.gameLevel;
            words[at + 6] = group.interiorCheckpoint;
            words[at + 7] = group.interiorCheckpointContext2;
            // Reserve can move the vector's storage, so positions are kept as indices and never as
            // pointers.
            const uint32_t listAt = Reserve(words, group.leavingCheckpoints.size());
            Field(words, at + 8, listAt, group.leavingCheckpoints.size());
            for (size_t i = 0; i < group.leavingCheckpoints.size(); ++i)
                words[listAt + i] = group.leavingCheckpoints[i];
            const uint32_t sectionsAt = Reserve(words, group.sections.size() * kSectionWords);
            Field(words, at + 3, sectionsAt, group.sections.size());
            for (size_t s = 0; s < group.sections.size(); ++s) {
                const FixtureSection& section = group.sections[s];
                const uint32_t sat = sectionsAt + static_cast<uint32_t>(s) * kSectionWords;
                words[sat] = kSectionWords * 4;
                words[sat + 4] = section.controllerHash;
                words[sat + 5] = section.id;
                const uint32_t packagesAt = Reserve(words, section.packages.size() * kPackageWords);
                Field(words, sat + 3, packagesAt, section.packages.size());
                for (size_t p = 0; p < section.packages.size(); ++p) {
                    const uint32_t pat = packagesAt + static_cast<uint32_t>(p) * kPackageWords;
                    words[pat] = kPackageWords * 4;
                    words[pat + 3] = section.packages[p].id;
                    words[pat + 4] = section.packages[p].deferred;
                    words[pat + 6] = section.packages[p].activation;
                }
            }
        }
        Store(LevelUtil::kLevelTableBlock, words);
    }

    // {requested, replacement, checkpoint} entries.
    void SetMapping(const std::vector<std::vector<uint32_t>>& entries)
    {
        std::vector<uint32_t> words(kHeaderWords + 1, 0);
        const uint32_t at = Reserve(words, entries.size() * kMappingWords);
        Field(words, kHeaderWords, at, entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const uint32_t e = at + static_cast<uint32_t>(i) * kMappingWords;
            words[e] = kMappingWords * 4;
            for (uint32_t k = 0; k < 3; ++k)
                words[e + 3 + k] = entries[i][k];
        }
        Store(LevelUtil::kSectionMappingBlock, words);
    }

    // The ids are stored as a bare array without record headers. Two packages give 6 words: word 0
    // is 24, word 3 is 0x00020004 and the ids follow.
    void SetPermanent(const std::vector<uint32_t>& packages)
    {
        std::vector<uint32_t> words(kHeaderWords + 1, 0);
        const uint32_t at = Reserve(words, packages.size());
        Field(words, kHeaderWords, at, packages.size());
        for (size_t i = 0; i < packages.size(); ++i)
            words[at + i] = packages[i];
        Store(LevelUtil::kPermanentPackageBlock, words);
    }

private:
    struct Block {
        std::vector<uint32_t> words;
        std::unique_ptr<GLParamBlock> block;
    };

    static LevelTableFixture*& Current()
    {
        static LevelTableFixture* current = nullptr;
        return current;
    }

    // Appends zeroed words and returns the index of the first. A count of zero adds nothing and
    // returns the current end.
    static uint32_t Reserve(std::vector<uint32_t>& words, size_t count)
    {
        const uint32_t at = static_cast<uint32_t>(words.size());
        words.resize(words.size() + count, 0);
        return at;
    }

    // Packs an array reference into one word: the byte distance from the field itself in the low
    // half, the element count in the high half. Data at word 4 for a field at word 3 with one
    // element gives 0x00010004. Both parts must fit 16 bits, so data has to start less than 65,536
    // bytes after its field.
    static void Field(std::vector<uint32_t>& words, uint32_t field, uint32_t data, size_t count)
    {
        words[field] = ((data - field) * 4u) | (static_cast<uint32_t>(count) << 16);
    }

    // Storing the same hash again keeps the GLParamBlock and swaps its data, so a block pointer
    // handed out earlier stays valid while pointers into the old words do not.
    void Store(uint32_t crc, std::vector<uint32_t> words)
    {
        words[0] = static_cast<uint32_t>(words.size() * 4);
        words[2] = 1;
        Block& block = mBlocks[crc];
        if (block.block == nullptr)
            block.block = std::make_unique<GLParamBlock>();
        block.words = std::move(words);
        // Taken after the move, so that it points at the storage the map entry now owns.
        block.block->mpData = reinterpret_cast<BaseArgs*>(block.words.data());
    }

    APIResource mResource{};
    APIResource* mpPrevious = nullptr;
    std::map<uint32_t, Block> mBlocks;
};
