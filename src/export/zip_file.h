// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "export/deflated_part.h"

// The zip container of a workbook, written front to back into an open file.
// Entries larger than 4 GiB are refused (no zip64): no sheet comes near it.
namespace exporter {

class TZipFile {
  public:
    explicit TZipFile(std::FILE* file) : file_(file) {}

    // A small entry, stored as it is.
    void AddStored(std::string_view name, std::string_view data);
    // An entry of `head` (raw deflate ending in a sync flush, of `headData`)
    // followed by the finished stream of `part`.
    void AddDeflated(std::string_view name, const std::string& headData, const std::string& head,
                     TDeflatedPart& part);
    // The central directory. False with the reason once anything could not be
    // written.
    bool Close(std::string& error);

  private:
    struct TEntry {
        std::string name;
        std::uint16_t method;
        std::uint32_t crc;
        std::uint64_t size, deflatedSize, offset;
    };
    struct TBytes;
    void Put(const void* data, std::size_t size);
    static void PutSharedFields(TBytes& b, const TEntry& e);
    void PutLocalHeader(const TEntry& e);
    bool Fits(const TEntry& e);

    std::FILE* file_;
    std::vector<TEntry> entries_;
    std::uint64_t offset_ = 0;
    std::string error_;
};

}  // namespace exporter
