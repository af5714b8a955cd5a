// The host's side of an online-list import: the block, the child started
// through the launcher with its token, the poll for its answer and the
// batches it hands over. Blocks the calling thread for the whole exchange.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Result.h"
#include "StopSignal.h"

class ImportSink {
public:
    virtual ~ImportSink() = default;
    // The list's title, never empty, at most 127 characters.
    virtual void Title(const wchar_t* title) = 0;
    // One result: link (at most 61) and title (at most 129 characters);
    // false when it could not be kept (the store is full), which ends the
    // import.
    virtual bool Item(const wchar_t* link, const wchar_t* title) = 0;
};

struct ImportSetup {
    int instanceIndex = 0;
    const wchar_t* instanceName = L"";
    const char* moduleName = nullptr;  // the child module; null or empty: the default
    StopSignal stopRequest;
    volatile int32_t* progress = nullptr;  // where the shown progress goes
    // Results taken at most; the import ends at the next one.
    int64_t maxResults = INT64_MAX;
};

class cListImport {
public:
    static constexpr int kLogSource = 22;   // the import logs as the library
    static constexpr int kEngineLogTag = 13;  // its child's command line under the engine's source
    static constexpr int kPollMs = 33;
    static constexpr int kMaxPolls = 2000;
    // How long a child may take to end once the host stopped watching, and
    // how long a block that another child still maps may take to go,
    // before the child is ended or the import refused.
    static constexpr DWORD kChildEndMs = 2000;
    static constexpr DWORD kTerminateWaitMs = 5000;

    explicit cListImport(const ImportSetup& setup) : setup_(setup) {}

    // 0 done (also when the child reported a failure or ended), 0x80040101
    // the stop request ended it, 0x80040102 the child did not answer (or
    // could not start), 0x80040103 it ended at its result cap or at a result
    // the sink could not keep, 0x80004005 a link the block cannot hold or a
    // block that cannot be made or that an earlier child still holds. The
    // child is gone when it returns: ended by itself or by force.
    Result Run(const wchar_t* url, ImportSink& sink);

    // Fewer polls before giving up, for tests that wait for a silent child.
    static void SetPollLimit(int polls);
    // Another bound for a child's end and a held block's release (0: the
    // default), for tests whose holder must not race a loaded machine.
    static void SetChildEndWait(DWORD ms);

private:
    ImportSetup setup_;
};
