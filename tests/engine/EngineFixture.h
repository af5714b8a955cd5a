// A caller's set-up for one engine: a log, an InstanceBlock in a named
// mapping, EngineParams over a data folder of this test, text tables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "CallerLog.h"
#include "EngineSeams.h"
#include "EventRecorder.h"
#include "StandInCaller.h"
#include "TestSupport.h"
#include "cStore.h"

class EngineFixture : public testing::Test {
protected:
    // An engine started in this process made the tables process-wide; they
    // go with the fixture, so later tests must not find them.
    ~EngineFixture() override { seam::SetTextTables(nullptr, nullptr); }
    void SetUp() override {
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

    tb::CallerLog log_;
    ts::TempDir data_;
    std::wstring logName_, instanceName_, instanceMapping_;
    tb::InstanceMapping instance_;
    tb::TextTables tables_;
    tb::EngineParamsBuilder builder_;
};
