// A caller's set-up for one engine: a log, an InstanceBlock in a named
// mapping, EngineParams over a data folder of this test, text tables, and
// a library folder of this test for engines in this process.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "CallerLog.h"
#include "EngineSeams.h"
#include "EventRecorder.h"
#include "StandInCaller.h"
#include "TestSupport.h"
#include "PrefixLibrary.h"
#include "cLibrary.h"
#include "cStore.h"

class EngineFixture : public testing::Test {
protected:
    // An engine started in this process made the tables process-wide; they
    // go with the fixture, so later tests must not find them.
    ~EngineFixture() override {
        seam::SetTextTables(nullptr, nullptr);
        cLibrary::SetDefaultLibraryBase(nullptr);
    }
    void SetUp() override {
        // Not the prefix's LocalAppData, which would be shared with every
        // other test and kept from one run to the next.
        cLibrary::SetDefaultLibraryBase(libraryBase_.path().c_str());
        logName_ = ts::UniqueName(L"log");
        ASSERT_TRUE(log_.Create(logName_));
        instanceName_ = ts::UniqueName(L"inst");
        instanceMapping_ = ts::UniqueName(L"instblock");
        ASSERT_TRUE(instance_.Create(instanceMapping_, instanceName_));
        instance_.block()->engineTextFallback = tables_.fallback.get();
        instance_.block()->engineTextCurrent = tables_.current.get();
        builder_.Index(0).DataFolder(data_.path()).Instance(instance_.block());
        builder_.Monitors({{0, 0, 1920, 1080, 7}});
    }
    EngineParams& params() { return builder_.params(); }
    std::wstring MainName() const { return store::BlockName(store::kMainPrefix, 0, 0, instanceName_.c_str()); }
    bool MainExists() const {
        UniqueHandle h(OpenFileMappingW(FILE_MAP_READ, FALSE, MainName().c_str()));
        return static_cast<bool>(h);
    }
    // Maps a squatter under the main block's name, too small to be it.
    UniqueHandle Squat() const {
        return UniqueHandle(
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, MainName().c_str()));
    }

    // Where this test's in-process engines keep their playlist files.
    std::wstring LibraryFolder() const { return libraryBase_.path() + L"\\Orvn\\Library\\Playlists"; }

    ts::TempDir libraryBase_;
    tb::CallerLog log_;
    ts::TempDir data_;
    std::wstring logName_, instanceName_, instanceMapping_;
    tb::InstanceMapping instance_;
    tb::TextTables tables_;
    tb::EngineParamsBuilder builder_;
};
