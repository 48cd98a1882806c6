// Packages of a test's own holding string tables, entered in a package
// manager of the test's own that stands as the engine's while it lives.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "support/writer/StringTableWriter.h"

class HUDTestStrings {
public:
    HUDTestStrings() { gpPackageMgrPtr = &mPackages; }
    ~HUDTestStrings()
    {
        gpPackageMgrPtr = nullptr;
        for (auto& package : mPackageList)
            mPackages.EnterPackage(package->GetIndex(), nullptr);
    }
    HUDTestStrings(const HUDTestStrings&) = delete;
    HUDTestStrings& operator=(const HUDTestStrings&) = delete;

    // A loaded package at index holding these tables (table t, string s of
    // the handle index << 20 | t << 16 | s).
    void Enter(unsigned index, const std::vector<romwriter::StringTable>& tables)
    {
        auto package = std::make_unique<PKPackage>(mPackages);
        package->Preload(index, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL, 0);
        // Picks the first language slot, which every table of the writer holds.
        package->UpdateActiveLanguage();
        mBytes.push_back(romwriter::StringTableLibraryChunk(tables).Build());
        romwriter::Bytes& bytes = mBytes.back();
        BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        package->LoadStringTableLibrary(chunk, stream);
        ASSERT_FALSE(stream.Fail());
        mPackages.EnterPackage(index, package.get());
        mPackageList.push_back(std::move(package));
    }

    // One table of strings, each a single sub-string with these times.
    static romwriter::StringTable Table(const std::vector<std::u16string>& strings, float start = 0.0f,
                                        float end = 0.0f)
    {
        romwriter::StringTable table;
        table.header.nameCRC = 0x5EED0000u + static_cast<uint32_t>(strings.size());
        for (size_t i = 0; i < strings.size(); ++i) {
            const auto offset = static_cast<uint32_t>(table.text.size());
            table.strings.push_back({static_cast<uint32_t>(0x70000 + i), {{offset, start, end}}});
            table.text += strings[i];
            table.text += u'\0';
        }
        return table;
    }

private:
    PKPackageMgr mPackages;
    std::vector<std::unique_ptr<PKPackage>> mPackageList;
    std::vector<romwriter::Bytes> mBytes;
};
