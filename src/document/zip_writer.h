#pragma once
// A zip writer that deflates entries as their bytes arrive, so an entry's content never has to be
// held whole in memory. Local headers are patched once an entry is finished (no data
// descriptors), which every zip reader accepts. Entries and the archive are limited to 4 GiB
// (no Zip64); going beyond throws a clear error.
#include "document/atomic_file.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <zlib.h>

namespace tablora::doc {

class ZipWriter {
public:
    // Level: zlib compression level (1 = fastest).
    ZipWriter(AtomicFile& file, int level);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void beginEntry(const std::string& name);
    // From here to endEntry, compression and file output run on a second thread while the
    // caller's thread goes on producing (and computes the checksum). Errors of the second thread
    // are thrown from the next write or from endEntry.
    void compressInBackground();
    void write(std::string_view data);
    void endEntry();
    // A whole entry at once.
    void addEntry(const std::string& name, std::string_view data) {
        beginEntry(name);
        write(data);
        endEntry();
    }
    // Writes the central directory. The file is then ready to be committed.
    void finish();

    // Uncompressed bytes of the last finished entry.
    std::uint64_t lastEntrySize() const { return lastSize_; }

private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t compressed = 0, uncompressed = 0, offset = 0;
    };
    void deflateSome(int flushMode);
    void deflateData(std::string_view data);
    void checkLimit(std::uint64_t v);
    void backgroundLoop();
    void stopBackground();

    AtomicFile& file_;
    int level_;
    z_stream z_{};
    bool zInit_ = false;
    bool inEntry_ = false;
    std::vector<Entry> entries_;
    Entry current_;
    std::vector<unsigned char> out_;
    std::uint64_t lastSize_ = 0;
    std::uint16_t dosTime_ = 0, dosDate_ = 0;

    // Background compression: full buffers go to the worker, empty ones come back.
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::string> full_, empty_;
    int buffersOut_ = 0;
    bool closing_ = false;
    std::exception_ptr workerError_;
};

} // namespace tablora::doc
