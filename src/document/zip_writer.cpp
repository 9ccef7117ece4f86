#include "document/zip_writer.h"

#include <ctime>
#include <stdexcept>
#include <utility>

namespace tablora::doc {

namespace {
constexpr std::size_t kOutSize = 256 * 1024;
constexpr std::uint64_t kMax32 = 0xFFFFFFFFull;

void put16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, std::uint64_t v) {
    put16(s, static_cast<std::uint32_t>(v & 0xFFFF));
    put16(s, static_cast<std::uint32_t>((v >> 16) & 0xFFFF));
}
} // namespace

ZipWriter::ZipWriter(AtomicFile& file, int level)
    : file_(file)
    , level_(level)
    , out_(kOutSize) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    if (t.tm_year < 80) t.tm_year = 80;
    dosTime_ = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    dosDate_ = static_cast<std::uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

ZipWriter::~ZipWriter() {
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        cv_.notify_all();
        worker_.join();
    }
    if (zInit_) deflateEnd(&z_);
}

namespace {
constexpr int kBackgroundBuffers = 4;
}

void ZipWriter::compressInBackground() {
    if (!inEntry_ || worker_.joinable()) throw std::logic_error("no zip entry to compress in background");
    closing_ = false;
    workerError_ = nullptr;
    buffersOut_ = 0;
    worker_ = std::thread([this] { backgroundLoop(); });
}

void ZipWriter::backgroundLoop() {
    for (;;) {
        std::string buf;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return !full_.empty() || closing_; });
            if (full_.empty()) return;
            buf = std::move(full_.front());
            full_.pop_front();
        }
        if (!workerError_) {
            try {
                deflateData(buf);
            } catch (...) {
                std::lock_guard lock(mutex_);
                workerError_ = std::current_exception();
            }
        }
        buf.clear();
        {
            std::lock_guard lock(mutex_);
            empty_.push_back(std::move(buf));
        }
        cv_.notify_all();
    }
}

void ZipWriter::stopBackground() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    cv_.notify_all();
    worker_.join();
    full_.clear();
    empty_.clear();
    if (workerError_) std::rethrow_exception(std::exchange(workerError_, nullptr));
}

void ZipWriter::checkLimit(std::uint64_t v) {
    if (v >= kMax32) file_.fail("the document is too large for the format (more than 4 GB).");
}

void ZipWriter::beginEntry(const std::string& name) {
    if (inEntry_) throw std::logic_error("zip entry already open");
    current_ = Entry{};
    current_.name = name;
    current_.offset = file_.size();
    checkLimit(current_.offset);
    current_.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    std::string h;
    put32(h, 0x04034b50);
    put16(h, 20); // version needed
    put16(h, 0);  // flags
    put16(h, 8);  // deflate
    put16(h, dosTime_);
    put16(h, dosDate_);
    put32(h, 0); // crc, sizes: patched by endEntry
    put32(h, 0);
    put32(h, 0);
    put16(h, static_cast<std::uint32_t>(name.size()));
    put16(h, 0);
    h += name;
    file_.write(h);
    if (zInit_) {
        deflateReset(&z_);
    } else {
        if (deflateInit2(&z_, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            file_.fail("the compressor could not be started.");
        zInit_ = true;
    }
    inEntry_ = true;
}

void ZipWriter::deflateSome(int flushMode) {
    for (;;) {
        z_.next_out = out_.data();
        z_.avail_out = static_cast<uInt>(out_.size());
        int rc = deflate(&z_, flushMode);
        if (rc == Z_STREAM_ERROR) file_.fail("compression failed.");
        std::size_t produced = out_.size() - z_.avail_out;
        if (produced) {
            file_.write(out_.data(), produced);
            current_.compressed += produced;
        }
        if (flushMode == Z_FINISH) {
            if (rc == Z_STREAM_END) return;
        } else if (z_.avail_in == 0 && z_.avail_out != 0) {
            return;
        }
    }
}

void ZipWriter::deflateData(std::string_view data) {
    while (!data.empty()) {
        // zlib counts in uInt; feed at most 1 GiB at a time.
        std::size_t n = std::min<std::size_t>(data.size(), 1u << 30);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z_.avail_in = static_cast<uInt>(n);
        deflateSome(Z_NO_FLUSH);
        data.remove_prefix(n);
    }
}

void ZipWriter::write(std::string_view data) {
    for (std::string_view rest = data; !rest.empty();) {
        std::size_t n = std::min<std::size_t>(rest.size(), 1u << 30);
        current_.crc = static_cast<std::uint32_t>(
            crc32(current_.crc, reinterpret_cast<const Bytef*>(rest.data()), static_cast<uInt>(n)));
        rest.remove_prefix(n);
    }
    current_.uncompressed += data.size();
    checkLimit(current_.uncompressed);
    if (!worker_.joinable()) {
        deflateData(data);
        return;
    }
    std::string buf;
    {
        std::unique_lock lock(mutex_);
        if (workerError_) {
            lock.unlock();
            stopBackground();
        }
        if (empty_.empty() && buffersOut_ < kBackgroundBuffers) {
            ++buffersOut_;
        } else {
            cv_.wait(lock, [&] { return !empty_.empty(); });
            buf = std::move(empty_.front());
            empty_.pop_front();
        }
    }
    buf.assign(data);
    {
        std::lock_guard lock(mutex_);
        full_.push_back(std::move(buf));
    }
    cv_.notify_all();
}

void ZipWriter::endEntry() {
    if (worker_.joinable()) stopBackground(); // the worker drains what is queued first
    z_.next_in = nullptr;
    z_.avail_in = 0;
    deflateSome(Z_FINISH);
    checkLimit(current_.compressed);
    std::string fields;
    put32(fields, current_.crc);
    put32(fields, current_.compressed);
    put32(fields, current_.uncompressed);
    file_.patch(current_.offset + 14, fields.data(), fields.size());
    lastSize_ = current_.uncompressed;
    entries_.push_back(std::move(current_));
    inEntry_ = false;
}

void ZipWriter::finish() {
    if (inEntry_) endEntry();
    std::uint64_t cdOffset = file_.size();
    std::string cd;
    for (const Entry& e : entries_) {
        put32(cd, 0x02014b50);
        put16(cd, 20 | (3 << 8)); // made by: Unix
        put16(cd, 20);
        put16(cd, 0);
        put16(cd, 8);
        put16(cd, dosTime_);
        put16(cd, dosDate_);
        put32(cd, e.crc);
        put32(cd, e.compressed);
        put32(cd, e.uncompressed);
        put16(cd, static_cast<std::uint32_t>(e.name.size()));
        put16(cd, 0);              // extra
        put16(cd, 0);              // comment
        put16(cd, 0);              // disk
        put16(cd, 0);              // internal attributes
        put32(cd, 0100644u << 16); // external attributes: regular file, rw-r--r--
        put32(cd, e.offset);
        cd += e.name;
    }
    checkLimit(cdOffset + cd.size());
    put32(cd, 0x06054b50);
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, static_cast<std::uint32_t>(entries_.size()));
    put16(cd, static_cast<std::uint32_t>(entries_.size()));
    put32(cd, cd.size() - 0); // patched below
    put32(cd, cdOffset);
    put16(cd, 0);
    // The directory's size excludes the end record (22 bytes).
    std::size_t dirSize = cd.size() - 22;
    cd[cd.size() - 22 + 12] = static_cast<char>(dirSize & 0xFF);
    cd[cd.size() - 22 + 13] = static_cast<char>((dirSize >> 8) & 0xFF);
    cd[cd.size() - 22 + 14] = static_cast<char>((dirSize >> 16) & 0xFF);
    cd[cd.size() - 22 + 15] = static_cast<char>((dirSize >> 24) & 0xFF);
    file_.write(cd);
}

} // namespace tablora::doc
