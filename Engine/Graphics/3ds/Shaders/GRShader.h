// The vertex-shader binary (a DVLB container: one DVLP program block and one
// DVLE block per entry point) turned into ready-made command words: one
// block that uploads the program and its operand descriptors, and per entry
// point the vertex-shader register state plus its constant uploads.
#pragma once

#include <cstdint>

constexpr uint32_t kGRShaderOutputMaps = 7;

struct GRShaderEntryPoint {
    const uint32_t* constantCmds = nullptr;
    uint32_t constantBytes = 0;
    uint16_t boolMask = 0;
    uint16_t boolValues = 0;
    uint16_t entryAddress = 0;
    uint16_t outputMask = 0;
    uint8_t inputCount = 0;
    uint8_t outputCount = 0;
    uint8_t outputAttrMode = 0;
    uint32_t outputMaps[kGRShaderOutputMaps] = {};
    uint32_t outputClock = 0;
};

// One DVLE block and the bytes it may use.
struct GRShExeImgInfo {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

class GRShader {
public:
    static constexpr uint32_t kPreambleWords = 84;
    static constexpr uint32_t kMaxDescriptors = 128;

    GRShader() = default;
    ~GRShader();
    GRShader(const GRShader&) = delete;
    GRShader& operator=(const GRShader&) = delete;

    // Builds everything from the binary, which must stay in memory. A
    // binary whose tables run past its size is refused.
    bool LoadFromShBin(const unsigned* binary, unsigned bytes);
    void Release();
    // Fills one record and writes its constant commands at record->constantCmds.
    void InitEntryPoint(GRShaderEntryPoint* record, const GRShExeImgInfo* dvle) const;
    // The fixed preamble; returns the position after it.
    static uint32_t* MakePrepareCmd(uint32_t* out);
    // Bytes of the prepare block for a program and a descriptor table.
    static uint32_t PrepareSize(uint32_t programWords, uint32_t descriptors);
    // Writes words to a register's upload port in chunks of at most 128.
    static uint32_t* WriteChunks(uint32_t* out, const uint32_t* words, uint32_t count, uint16_t reg);

    // Identity for the state cache: distinct per loaded binary, never -1.
    int32_t Id() const { return miId; }
    const uint32_t* PrepareCmds() const { return mpuiPrepareCmds; }
    uint32_t PrepareBytes() const { return muiPrepareBytes; }
    uint32_t EntryCount() const { return muiEntryCount; }
    const GRShaderEntryPoint* Entry(uint32_t index) const
    {
        return index < muiEntryCount ? &mpEntries[index] : nullptr;
    }

private:
    uint32_t* mpuiPrepareCmds = nullptr;
    uint32_t muiPrepareBytes = 0;
    const unsigned* mpuiBinary = nullptr;
    GRShaderEntryPoint* mpEntries = nullptr;
    uint32_t muiEntryCount = 0;
    uint8_t* mpuiEntryBlock = nullptr;
    int32_t miId = -1;
};
