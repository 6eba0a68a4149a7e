// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A worksheet's XML is too big to keep: it is deflated as it is written, on a
// thread of its own so that compressing and making the XML overlap, into an
// unnamed temporary file. The finished stream goes into the workbook's zip
// behind a head that is only known at the end (the column widths).
namespace exporter {

class TDeflatedPart;

// The thread that deflates the parts' chunks, in the order they were given.
class TDeflateWorker {
  public:
    TDeflateWorker();
    ~TDeflateWorker();
    TDeflateWorker(const TDeflateWorker&) = delete;
    TDeflateWorker& operator=(const TDeflateWorker&) = delete;

    // Takes `chunk` (left empty, with a buffer ready for the next one) and
    // deflates it into `part`; waits while several chunks are still queued,
    // so the memory used stays small.
    void Deflate(TDeflatedPart& part, std::string& chunk, bool last);
    // Waits until every chunk given so far is deflated.
    void Drain();

  private:
    struct TJob {
        TDeflatedPart* part;
        std::string chunk;
        bool last;
    };
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TJob> jobs_;
    std::vector<std::string> spare_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// One zip entry's data, deflated raw at the fastest level.
class TDeflatedPart {
  public:
    // `folder`: where the temporary file goes (empty: the system's place).
    explicit TDeflatedPart(const std::string& folder);
    ~TDeflatedPart();
    TDeflatedPart(const TDeflatedPart&) = delete;
    TDeflatedPart& operator=(const TDeflatedPart&) = delete;

    // Set by the worker once the part could not be written.
    bool Failed() const { return failed_; }
    // Why; read it after the worker's Drain.
    const std::string& Error() const { return error_; }

    std::uint32_t Crc() const { return crc_; }
    std::uint64_t Size() const { return size_; }
    std::uint64_t DeflatedSize() const { return deflatedSize_; }
    // The deflated bytes, from the start; for the zip writer once the last
    // chunk is in.
    std::FILE* File() const { return file_; }

  private:
    friend class TDeflateWorker;
    void Take(const std::string& chunk, bool last);

    std::FILE* file_ = nullptr;
    struct TStream;
    std::unique_ptr<TStream> stream_;
    std::vector<unsigned char> out_;
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t deflatedSize_ = 0;
    std::string error_;
    std::atomic<bool> failed_ = false;
};

// `data` deflated raw at the fastest level, ended with a sync flush and no
// final block, so the stream of a TDeflatedPart can follow it.
std::string DeflateHead(const std::string& data);

}  // namespace exporter
