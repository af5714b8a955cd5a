// The block through which the list-import child hands over an online list:
// named shared memory that the host creates for one import and the child
// opens by the name its token gives. Every offset is shared with the child.
#pragma once

#include <cstdint>
#include <string>

#include "Abi.h"

namespace listimport {
constexpr uint32_t kBlockKind = 1;     // the kind digit of the block's name and the child's token
constexpr uint32_t kBlockNumber = 0;
constexpr int kMaxResults = 168;
constexpr int kUrlUnits = 260;
constexpr int kTitleUnits = 128;
constexpr int kLinkUnits = 62;
constexpr int kResultTitleUnits = 130;

enum Status : int32_t { kWorking = 0, kReady = 1, kFailed = 2 };

// "%x%d%d%s": the block kind, the instance index, the block number, the
// instance name.
std::wstring BlockName(int instanceIndex, const wchar_t* instanceName);
}  // namespace listimport

#pragma pack(push, 1)

struct ListImportResult {
    wchar_t link[listimport::kLinkUnits];          // zero-terminated
    wchar_t title[listimport::kResultTitleUnits];  // zero-terminated
};
ORVN_FIELD_AT(ListImportResult, title, 124);
ORVN_SIZE_IS(ListImportResult, 384);

struct ListImportBlock {
    volatile int32_t status;           // child: Status
    volatile int32_t progress;         // child: a growing count
    volatile int32_t batchCount;       // child: results in the block; host: 0 once taken; negative: the end
    volatile int32_t hostDone;         // host: 1 when it stops watching
    wchar_t url[listimport::kUrlUnits];        // host: at most 259 characters
    wchar_t title[listimport::kTitleUnits];    // child
    ListImportResult results[listimport::kMaxResults];  // child
};
ORVN_FIELD_AT(ListImportBlock, progress, 4);
ORVN_FIELD_AT(ListImportBlock, batchCount, 8);
ORVN_FIELD_AT(ListImportBlock, hostDone, 12);
ORVN_FIELD_AT(ListImportBlock, url, 16);
ORVN_FIELD_AT(ListImportBlock, title, 536);
ORVN_FIELD_AT(ListImportBlock, results, 792);
ORVN_SIZE_IS(ListImportBlock, 65304);

#pragma pack(pop)
