// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/zip_file.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace exporter {
namespace {

// In zip fields, 0xFFFFFFFF marks a value stored in the larger zip64 form, so every size and
// offset here must stay strictly below it.
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
// Version 2.0 is what is needed to extract deflated entries. The same value is written for "made
// by".
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kStored = 0, kDeflated = 8;
// 1980-01-01 00:00, the earliest a zip can say: the same workbook gives the same bytes.
constexpr std::uint16_t kDosTime = 0, kDosDate = (1 << 5) | 1;

}  // namespace

struct TZipFile::TBytes {
    std::string bytes;
    // Zip fields are little-endian. For example, U16(0x1234) writes 0x34 and then 0x12.
    void U16(std::uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    }
    // Takes a 64-bit value so sizes can be passed in directly. Any bits above 32 are dropped,
    // which is why Fits checks entries first.
    void U32(std::uint64_t v) {
        U16(static_cast<std::uint16_t>(v & 0xFFFF));
        U16(static_cast<std::uint16_t>((v >> 16) & 0xFFFF));
    }
};

void TZipFile::Put(const void* data, std::size_t size) {
    if (!error_.empty() || size == 0) return;
    // Some writes fail without setting errno, and EIO is used then. After the first error nothing
    // more is written, but offset_ still counts every byte handed in.
    if (std::fwrite(data, 1, size, file_) != size) error_ = std::strerror(errno ? errno : EIO);
    offset_ += size;
}

bool TZipFile::Fits(const TEntry& e) {
    if (e.size < kMax32 && e.deflatedSize < kMax32 && e.offset < kMax32) return true;
    if (error_.empty()) error_ = "the workbook would be larger than 4 GiB";
    return false;
}

// The fields a local header and its central directory entry share, from the
// version needed to extract to the length of the extra field (none).
void TZipFile::PutSharedFields(TBytes& b, const TEntry& e) {
    b.U16(kVersion);
    // General purpose flags: none.
    b.U16(0);
    b.U16(e.method);
    b.U16(kDosTime);
    b.U16(kDosDate);
    b.U32(e.crc);
    b.U32(e.deflatedSize);
    b.U32(e.size);
    b.U16(static_cast<std::uint16_t>(e.name.size()));
    b.U16(0);
}

void TZipFile::PutLocalHeader(const TEntry& e) {
    TBytes h;
    h.U32(0x04034b50);
    PutSharedFields(h, e);
    h.bytes += e.name;
    Put(h.bytes.data(), h.bytes.size());
}

void TZipFile::AddStored(std::string_view name, std::string_view data) {
    const auto crc = static_cast<std::uint32_t>(
        crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), data.size()));
    TEntry e{std::string(name), kStored, crc, data.size(), data.size(), offset_};
    // An entry that is too large is neither written nor listed, and the error it sets makes Close
    // fail.
    if (!Fits(e)) return;
    PutLocalHeader(e);
    Put(data.data(), data.size());
    entries_.push_back(std::move(e));
}

void TZipFile::AddDeflated(std::string_view name, const std::string& headData,
                           const std::string& head, TDeflatedPart& part) {
    if (part.Failed()) {
        if (error_.empty()) error_ = part.Error();
        return;
    }
    // The entry's CRC covers the head and the part's data as one text. crc32_combine joins the
    // head's CRC with the part's CRC, using the part's uncompressed length.
    const auto headCrc = crc32_z(crc32(0, nullptr, 0),
                                 reinterpret_cast<const Bytef*>(headData.data()), headData.size());
    const auto crc = static_cast<std::uint32_t>(
        crc32_combine(headCrc, part.Crc(), static_cast<z_off_t>(part.Size())));
    TEntry e{std::string(name),
             kDeflated,
             crc,
             headData.size() + part.Size(),
             head.size() + part.DeflatedSize(),
             offset_};
    if (!Fits(e)) return;
    PutLocalHeader(e);
    // The head's deflated bytes go directly in front of the part's deflated bytes, and the two
    // together form the entry's data.
    Put(head.data(), head.size());
    std::FILE* from = part.File();
    // The part's file is flushed and rewound, so everything deflated into it is read from the
    // start.
    if (std::fflush(from) != 0 || std::fseek(from, 0, SEEK_SET) != 0) {
        if (error_.empty())
            error_ = std::string("cannot read a temporary file: ") + std::strerror(errno);
        return;
    }
    std::vector<char> buffer(1 << 20);
    std::uint64_t copied = 0;
    while (error_.empty()) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), from);
        if (n == 0) break;
        Put(buffer.data(), n);
        copied += n;
    }
    // A short read would leave the entry shorter than its header says, so it counts as a failure.
    if (error_.empty() && copied != part.DeflatedSize())
        error_ = "cannot read a temporary file back";
    entries_.push_back(std::move(e));
}

bool TZipFile::Close(std::string& error) {
    // The central directory starts right after the last entry's data. Its offset and size go into
    // the end record.
    const std::uint64_t directory = offset_;
    for (const TEntry& e : entries_) {
        TBytes c;
        c.U32(0x02014b50);
        c.U16(kVersion);  // made by
        PutSharedFields(c, e);
        c.U16(0);  // comment
        c.U16(0);  // disk
        c.U16(0);  // internal attributes
        c.U32(0);  // external attributes
        c.U32(e.offset);
        c.bytes += e.name;
        Put(c.bytes.data(), c.bytes.size());
    }
    const std::uint64_t size = offset_ - directory;
    if (directory >= kMax32 || size >= kMax32) {
        if (error_.empty()) error_ = "the workbook would be larger than 4 GiB";
    }
    TBytes end;
    // End of central directory record: this disk and the directory's disk are both 0, the entry
    // count is given for this disk and in total, followed by the directory's size and offset, and
    // no comment.
    end.U32(0x06054b50);
    end.U16(0);
    end.U16(0);
    end.U16(static_cast<std::uint16_t>(entries_.size()));
    end.U16(static_cast<std::uint16_t>(entries_.size()));
    end.U32(size);
    end.U32(directory);
    end.U16(0);
    Put(end.bytes.data(), end.bytes.size());
    // Returns the first error recorded by any step, including the entries added before Close.
    if (!error_.empty()) error = error_;
    return error_.empty();
}

}  // namespace exporter
