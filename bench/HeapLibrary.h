// A cLibrary over a heap store, with its data and library folders in one
// folder of the run: the set-up of the benchmarks that time store work.
#pragma once

#include <cwchar>
#include <memory>
#include <string>

#include "EngineParams.h"
#include "HeapStore.h"
#include "cLibrary.h"

namespace bench {

struct HeapLibrary {
    explicit HeapLibrary(const std::wstring& folder)
        : params(std::make_unique<EngineParams>()), instance(std::make_unique<InstanceBlock>()) {
        wcscpy(params->dataFolder, folder.c_str());
        lib.Attach(&store, params.get(), instance.get(), folder.c_str());
    }
    EngineSharedBlock* shared() { return store.block(); }

    std::unique_ptr<EngineParams> params;
    std::unique_ptr<InstanceBlock> instance;
    HeapStore store;
    cLibrary lib;
};

}  // namespace bench
