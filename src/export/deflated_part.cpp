// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/deflated_part.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace exporter {
namespace {

// Chunks queued beyond the one being deflated; each is about 256 KiB.
constexpr std::size_t kMaxQueued = 3;
// A fresh chunk buffer is reserved at 320 KiB, above the roughly 256 KiB a chunk holds, so filling
// a chunk to that size need not grow the string.
constexpr std::size_t kChunkReserve = 320 * 1024;

// A file that has no name and goes with its last handle, beside the
// workbook where the system allows it (so a full disk there is the one
// reported), else in the system's temporary folder.
std::FILE* UnnamedTemporaryFile(const std::string& folder) {
#ifdef __linux__
    // O_TMPFILE makes a file with no name inside `folder`. If the filesystem refuses it, or fdopen
    // fails, the code falls back to tmpfile().
    if (!folder.empty()) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (std::FILE* f = ::fdopen(fd, "w+b")) return f;
            ::close(fd);
        }
    }
#else
    (void)folder;
#endif
    // This may return null; the constructor turns that into Failed() with the errno text.
    return std::tmpfile();
}

void InitRawDeflate(z_stream& z) {
    // Zeroing leaves zalloc, zfree and opaque null, so zlib uses its default allocator. The other
    // arguments are window bits -15 (raw) and memory level 9.
    std::memset(&z, 0, sizeof z);
    // Raw (-15): the zip entry carries its own CRC; level 1: an export is
    // waited for, and the fastest level still shrinks sheet XML tenfold.
    deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
}

}  // namespace

// Keeps zlib's z_stream out of the header; the destructor's deflateEnd frees the stream's internal
// state.
struct TDeflatedPart::TStream {
    z_stream z;
    TStream() { InitRawDeflate(z); }
    ~TStream() { deflateEnd(&z); }
};

TDeflatedPart::TDeflatedPart(const std::string& folder)
    : file_(UnnamedTemporaryFile(folder)), stream_(std::make_unique<TStream>()), out_(256 * 1024) {
    // crc32 with no data gives the starting CRC, which crc32_z then carries on across chunks.
    crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    if (!file_) {
        error_ = std::string("cannot make a temporary file: ") + std::strerror(errno);
        failed_ = true;
    }
}

TDeflatedPart::~TDeflatedPart() {
    // Closing the file releases its last handle, and with it the unnamed file.
    if (file_) std::fclose(file_);
}

void TDeflatedPart::Take(const std::string& chunk, bool last) {
    // After a failure, later chunks are dropped, so Crc, Size and DeflatedSize stop at what came
    // before.
    if (failed_) return;
    // CRC and Size cover the uncompressed bytes, which is what a zip entry records.
    crc_ = static_cast<std::uint32_t>(
        crc32_z(crc_, reinterpret_cast<const Bytef*>(chunk.data()), chunk.size()));
    size_ += chunk.size();
    z_stream& z = stream_->z;
    // zlib's next_in is not const, but deflate only reads the input.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    z.avail_in = static_cast<uInt>(chunk.size());
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    // Each pass drains into out_. A completely filled out_ may leave output pending, so the loop
    // runs again. With Z_NO_FLUSH it stops once deflate leaves room, meaning all input is
    // absorbed. For the last chunk it runs until Z_STREAM_END.
    do {
        z.next_out = out_.data();
        z.avail_out = static_cast<uInt>(out_.size());
        result = deflate(&z, flush);
        const std::size_t produced = out_.size() - z.avail_out;
        if (produced > 0 && std::fwrite(out_.data(), 1, produced, file_) != produced) {
            error_ = std::string("cannot write a temporary file: ") + std::strerror(errno);
            failed_ = true;
            return;
        }
        deflatedSize_ += produced;
    } while (z.avail_out == 0 || (last && result != Z_STREAM_END));
    // The last chunk is flushed so that a reader of File() sees every deflated byte.
    if (last && std::fflush(file_) != 0) {
        error_ = std::string("cannot write a temporary file: ") + std::strerror(errno);
        failed_ = true;
    }
}

std::string DeflateHead(const std::string& data) {
    z_stream z;
    InitRawDeflate(z);
    // deflateBound plus 16 bytes leaves room for the sync flush's empty stored block. One deflate
    // call can then take all the input.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // A sync flush ends on a byte boundary without a final block.
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// thread_ is the last member declared, so the mutex, condition and queues exist before Run starts.
TDeflateWorker::TDeflateWorker() : thread_([this] { Run(); }) {}

// Run returns only once jobs_ is empty, so queued chunks are still deflated before the join.
TDeflateWorker::~TDeflateWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TDeflateWorker::Deflate(TDeflatedPart& part, std::string& chunk, bool last) {
    std::unique_lock lock(mutex_);
    // At most kMaxQueued (3) jobs wait, plus one in Take, so about four chunks are alive at once.
    changed_.wait(lock, [this] { return jobs_.size() < kMaxQueued; });
    jobs_.push_back({&part, std::move(chunk), last});
    // The caller's chunk is swapped for a recycled buffer from spare_, so buffers circulate rather
    // than being reallocated.
    if (!spare_.empty()) {
        chunk = std::move(spare_.back());
        spare_.pop_back();
    } else {
        chunk = std::string();
        chunk.reserve(kChunkReserve);
    }
    lock.unlock();
    changed_.notify_all();
}

void TDeflateWorker::Drain() {
    std::unique_lock lock(mutex_);
    // busy_ covers a job already popped but still in Take; an empty queue alone does not mean
    // done.
    changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void TDeflateWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Reached only when stopping with nothing queued.
        if (jobs_.empty()) return;
        TJob job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        // Popping frees a queue slot, which a Deflate waiting at kMaxQueued needs to hear about.
        changed_.notify_all();
        job.part->Take(job.chunk, job.last);
        // clear() keeps the capacity, so the spare buffer stays reserved for reuse.
        job.chunk.clear();
        lock.lock();
        spare_.push_back(std::move(job.chunk));
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace exporter
