#include "db/row_cache.h"

namespace levrano {

std::byte* TRowCache::Add(std::size_t size) {
    const std::size_t index = static_cast<std::size_t>(count_);
    if (index == blocks_.size() * kBlockSlots) AddBlock();
    std::byte* row = Allocate(size);
    (*blocks_[index / kBlockSlots])[index % kBlockSlots] = row;
    ++count_;
    return row;
}

std::byte* TRowCache::Allocate(std::size_t size) {
    if (size > kLargeRow) return AddLargeRow(size);
    // A row of 0 bytes still gets an address inside a chunk, so the first one needs a chunk too.
    if (chunks_.empty() || size > chunkFree_) AddChunk();
    std::byte* row = chunks_.back().get() + (kChunkSize - chunkFree_);
    chunkFree_ -= size;
    return row;
}

void TRowCache::AddBlock() {
    if (blocks_.empty()) blocks_.reserve(kInitialBlockRoom);
    blocks_.push_back(std::make_unique<Block>());
}

void TRowCache::AddChunk() {
    chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kChunkSize));
    chunkFree_ = kChunkSize;
}

std::byte* TRowCache::AddLargeRow(std::size_t size) {
    largeRows_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    return largeRows_.back().get();
}

void TRowCache::Clear() {
    count_ = 0;
    blocks_.clear();
    chunks_.clear();
    largeRows_.clear();
    chunkFree_ = 0;
}

}  // namespace levrano
