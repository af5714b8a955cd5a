// One layer's LayerBlock in named shared memory on the page file: the engine
// creates it (all zero, also when an orphaned child of an earlier run still
// holds a block of that name), a player opens it by the name its token gives.
// Owns the mapping and the view.
#pragma once

#include <windows.h>

#include <string>

#include "Handles.h"
#include "LayerBlock.h"
#include "LaunchRecord.h"
#include "Result.h"

// "%x%d%d%s" with 0, the instance index, the layer number and the instance
// name, bounded to 260 characters; empty when it would not fit.
std::wstring LayerBlockName(int instanceIndex, uint32_t layerNumber, const wchar_t* instanceName);
// The name a player builds from its token's record: kind 0, the instance
// index, the low 28 bits of the block number and the instance tail (its low
// bytes, up to a zero or all 63).
std::wstring LayerBlockNameFor(const LaunchRecord& record);

class LayerBlockMapping {
public:
    LayerBlockMapping() = default;
    LayerBlockMapping(const LayerBlockMapping&) = delete;
    LayerBlockMapping& operator=(const LayerBlockMapping&) = delete;

    // Creates (or takes over) the block and zeroes it whole.
    Result Create(const std::wstring& name);
    // Maps an existing block; fails when there is none.
    Result Open(const std::wstring& name);
    void Close();

    LayerBlock* block() const { return static_cast<LayerBlock*>(view_.get()); }
    // True when Create found a block of that name already there.
    bool tookOver() const { return tookOver_; }

private:
    UniqueHandle mapping_;
    UniqueView view_;
    bool tookOver_ = false;
};
