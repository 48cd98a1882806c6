// Stand-in: the stream manager over files kept in memory, until the real
// one lands. Files are found by name or by id, each either shared or
// language-specific; the device block size is chosen by the test. Reads
// complete at once. Installed as the stream manager while it lives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "StreamManager/ISeStreamMgr.h"

// CreateStd notes the request, looks the file up by its name or id together with the language
// flag, and lets Open hand out a Stream over the stored bytes. A Stream keeps references to this
// object and to the file's vector, so the manager must outlive its streams.
class SeInMemoryStreamMgrStandIn : public SE::ISeStreamMgr {
public:
    // Stands in front of the stream manager the test's engine may have,
    // which is back once the last stand-in is gone.
    explicit SeInMemoryStreamMgrStandIn(uint32_t blockSize) : m_uBlockSize(blockSize)
    {
        // Only the first live instance saves the installed manager. A second one would otherwise
        // save the first, and a pointer to a dead object could be put back later.
        if (s_iLive++ == 0)
            s_pUnderlying = m_pStreamMgr;
        m_pStreamMgr = this;
    }
    ~SeInMemoryStreamMgrStandIn() override
    {
        // With A and then B alive, destroying B leaves no manager installed until A goes too,
        // which brings back the saved one. Destroying A first leaves B in place.
        if (--s_iLive == 0)
            m_pStreamMgr = s_pUnderlying;
        else if (m_pStreamMgr == this)
            m_pStreamMgr = nullptr;
    }

    void AddFile(const std::string& name, bool languageSpecific, std::vector<uint8_t> bytes)
    {
        // Adding under an existing key replaces the bytes in the same vector, so a stream already
        // open on it reads the new contents.
        m_byName[{name, languageSpecific}] = std::move(bytes);
    }
    void AddFile(uint32_t fileID, bool languageSpecific, std::vector<uint8_t> bytes)
    {
        m_byID[{fileID, languageSpecific}] = std::move(bytes);
    }

    SERESULT CreateStd(const char* fileName, SeFileSystemFlags* flags, SeOpenMode, SE::ISeStdStream*& out,
                       bool) override
    {
        // Noted before the lookup, so opens that fail are listed as well. The name must not be
        // null.
        m_opens.push_back(std::string(fileName) + (Language(flags) ? " lang" : " shared"));
        auto found = m_byName.find({fileName, Language(flags)});
        return Open(found == m_byName.end() ? nullptr : &found->second, out);
    }
    SERESULT CreateStd(uint32_t fileID, SeFileSystemFlags* flags, SeOpenMode, SE::ISeStdStream*& out, bool) override
    {
        // The codec is noted for the test to check but takes no part in the lookup. Null flags
        // count as shared with codec 0.
        m_opens.push_back(std::to_string(fileID) + (Language(flags) ? " lang" : " shared") + " codec " +
                          std::to_string(flags ? flags->uCodecID : 0));
        auto found = m_byID.find({fileID, Language(flags)});
        return Open(found == m_byID.end() ? nullptr : &found->second, out);
    }

    // Does nothing because whoever constructed the object owns it, and the destructor does the
    // uninstalling.
    void Destroy() override {}
    // Automatic streams are not served.
    SERESULT CreateAuto(const char*, SeFileSystemFlags*, const SeAutoStmHeuristics&, SeAutoStmBufSettings*,
                        SE::ISeAutoStream*&, bool) override
    {
        return SE_Fail;
    }
    SERESULT CreateAuto(uint32_t, SeFileSystemFlags*, const SeAutoStmHeuristics&, SeAutoStmBufSettings*,
                        SE::ISeAutoStream*&, bool) override
    {
        return SE_Fail;
    }

    // Every open asked for, in order ("name lang", "7 shared codec 0").
    std::vector<std::string> m_opens;
    // Streams not destroyed yet.
    int m_iLiveStreams = 0;

private:
    class Stream : public SE::ISeStdStream {
    public:
        Stream(SeInMemoryStreamMgrStandIn& owner, const std::vector<uint8_t>& file) : m_owner(owner), m_file(file) {}
        void Destroy() override
        {
            // The count goes down first, since the owner can't be reached through this object once
            // it is deleted.
            --m_owner.m_iLiveStreams;
            delete this;
        }
        void GetInfo(SeStreamInfo& out) override
        {
            out = {};
            out.uSize = m_file.size();
            out.bIsOpen = true;
        }
        uint32_t GetBlockSize() override { return m_owner.m_uBlockSize; }
        SERESULT Read(void* buffer, uint32_t reqSize, bool, SePriority, float, uint32_t& outSize) override
        {
            // SetPosition accepts places past the end, where the unsigned subtraction would wrap.
            // In a file of 100 bytes at position 128, 0 bytes are left.
            const uint64_t left = m_uPosition < m_file.size() ? m_file.size() - m_uPosition : 0;
            outSize = static_cast<uint32_t>(std::min<uint64_t>(reqSize, left));
            if (outSize > 0)
                std::memcpy(buffer, m_file.data() + m_uPosition, outSize);
            m_uPosition += outSize;
            // Reading at the end also succeeds, with an outSize of 0, so a caller has to look at
            // outSize to notice it.
            return SE_Success;
        }
        uint64_t GetPosition(bool* endOfStream) override
        {
            if (endOfStream)
                *endOfStream = m_uPosition >= m_file.size();
            return m_uPosition;
        }
        SERESULT SetPosition(int64_t move, SeMoveMethod method, int64_t* realMove) override
        {
            // Any method but SE_MoveBegin counts from the current position.
            const int64_t from = method == SE_MoveBegin ? 0 : static_cast<int64_t>(m_uPosition);
            int64_t absolute = from + move;
            if (absolute < 0)
                return SE_InvalidParameter;
            // Rounds down to a block start, so the block size must not be 0. With blocks of 2048,
            // moving 5000 from the beginning lands on 4096.
            absolute -= absolute % m_owner.m_uBlockSize;
            // Reports the distance really moved, after rounding: 4096 in that example. It can be
            // 0, as when moving 100 from 4096.
            if (realMove)
                *realMove = absolute - from;
            m_uPosition = static_cast<uint64_t>(absolute);
            return SE_Success;
        }
        SeStmStatus GetStatus() override { return SE_StmStatusCompleted; }

    private:
        SeInMemoryStreamMgrStandIn& m_owner;
        const std::vector<uint8_t>& m_file;
        uint64_t m_uPosition = 0;
    };

    static bool Language(const SeFileSystemFlags* flags) { return flags && flags->bIsLanguageSpecific; }

    SERESULT Open(const std::vector<uint8_t>* file, SE::ISeStdStream*& out)
    {
        // Cleared first so that a failed open leaves the caller with a null stream.
        out = nullptr;
        if (!file)
            return SE_FileNotFound;
        // The caller owns the stream and ends it with its Destroy, which also lowers the live
        // count.
        out = new Stream(*this, *file);
        ++m_iLiveStreams;
        return SE_Success;
    }

    uint32_t m_uBlockSize;
    static inline int s_iLive = 0;
    static inline SE::ISeStreamMgr* s_pUnderlying = nullptr;
    // The flag in the key lets a shared and a language version of one name exist side by side. Map
    // elements keep their address, so adding other files doesn't disturb open streams.
    std::map<std::pair<std::string, bool>, std::vector<uint8_t>> m_byName;
    std::map<std::pair<uint32_t, bool>, std::vector<uint8_t>> m_byID;
};
