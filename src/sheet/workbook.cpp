#include "sheet/workbook.h"

#include "sheet/readers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace tablora::sheet {

namespace {

constexpr unsigned char kOleMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::string_view kOdsMime = "application/vnd.oasis.opendocument.spreadsheet";

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Why a path is no file to read, or "" when it is a regular file.
std::string notAFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "the file does not exist";
        return std::string("the file cannot be examined (") + std::strerror(errno) + ")";
    }
    if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return "it is a pipe (FIFO), not a regular file";
    if (S_ISSOCK(st.st_mode)) return "it is a socket, not a regular file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device, not a regular file";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    return {};
}

// The first bytes of a regular file, read without ever blocking on anything else.
std::string head(const std::string& path, std::size_t size) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        out.resize(size);
        std::size_t got = 0;
        while (got < size) {
            ssize_t n = ::read(fd, out.data() + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        out.resize(got);
    }
    ::close(fd);
    return out;
}

Format zipFormat(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Format::Unknown;
    int err = 0;
    zip_t* za = zip_fdopen(fd, ZIP_RDONLY, &err);
    if (!za) {
        ::close(fd);
        // A damaged archive: let the reader its name suggests say what is wrong with it.
        const std::string name = lower(path);
        if (endsWith(name, ".ods") || endsWith(name, ".ots")) return Format::Ods;
        return Format::Xlsx;
    }
    Format format = Format::Unknown;
    if (zip_name_locate(za, "xl/workbook.xml", ZIP_FL_NOCASE) >= 0) {
        format = Format::Xlsx;
    } else if (zip_name_locate(za, "content.xml", 0) >= 0) {
        format = Format::Ods;
    } else if (zip_int64_t i = zip_name_locate(za, "mimetype", 0); i >= 0) {
        if (zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0)) {
            char buf[128] = {};
            zip_int64_t n = zip_fread(f, buf, sizeof buf - 1);
            zip_fclose(f);
            if (n > 0 && std::string_view(buf, static_cast<std::size_t>(n)).starts_with(kOdsMime))
                format = Format::Ods;
        }
    }
    if (format == Format::Unknown && zip_name_locate(za, "_rels/.rels", ZIP_FL_NOCASE) >= 0) {
        // A package whose workbook part has another name.
        zip_int64_t count = zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
            if (name && lower(name).starts_with("xl/")) {
                format = Format::Xlsx;
                break;
            }
        }
    }
    zip_discard(za);
    return format;
}

bool looksLikeText(std::string_view bytes) {
    return bytes.find('\0') == std::string_view::npos;
}

std::string why(const std::string& path) {
    const std::string h = head(path, 8);
    if (h.empty()) return "the file is empty";
    return "its content is not that of an Excel workbook (.xlsx, .xls), an OpenDocument spreadsheet (.ods) "
           "or delimited text (.csv, .txt, .tsv)";
}

} // namespace

Format detectFormat(const std::string& path) {
    if (!notAFile(path).empty()) return Format::Unknown;
    const std::string h = head(path, 4096);
    if (h.size() >= 4 && h.compare(0, 2, "PK") == 0 && (h[2] == 3 || h[2] == 5) && (h[3] == 4 || h[3] == 6))
        return zipFormat(path);
    if (h.size() >= 8 && std::memcmp(h.data(), kOleMagic, 8) == 0) return Format::Xls;
    const std::string name = lower(path);
    if ((endsWith(name, ".csv") || endsWith(name, ".txt") || endsWith(name, ".tsv")) && looksLikeText(h))
        return Format::DelimitedText;
    return Format::Unknown;
}

std::unique_ptr<Workbook> Workbook::open(const std::string& path) {
    if (std::string reason = notAFile(path); !reason.empty())
        throw Error("'" + path + "' cannot be opened: " + reason + ".");
    if (int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
        ::close(fd);
    else
        throw Error("'" + path + "' cannot be opened: " + std::strerror(errno) + ".");
    try {
        switch (detectFormat(path)) {
        case Format::Xlsx: return openXlsx(path);
        case Format::Ods: return openOds(path);
        case Format::Xls: return openXls(path);
        case Format::DelimitedText: return openDelimitedText(path);
        case Format::Unknown: break;
        }
    } catch (const std::bad_alloc&) {
        throw Error("'" + path + "' cannot be read: there is not enough memory to open it.");
    }
    throw Error("'" + path + "' is not a workbook this program can read: " + why(path) + ".");
}

} // namespace tablora::sheet
