#include "sheet/workbook.h"

#include "sheet/file_open.h"
#include "sheet/readers.h"
#include "sheet/xlsx/xlsx_package.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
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

// Why a path is no file to read, or "" when it is a regular file that can be opened.
std::string notAFile(const std::string& path) {
    std::string why;
    return RegularFile::open(path, why) ? std::string() : why;
}

// The first bytes of a regular file, read without ever blocking on anything else.
std::string head(const std::string& path, std::size_t size) {
    std::string why;
    const std::optional<RegularFile> file = RegularFile::open(path, why);
    std::string out(size, '\0');
    std::size_t got = 0;
    if (!file || !file->readAt(0, out.data(), size, got)) return {};
    out.resize(got);
    return out;
}

Format zipFormat(const std::string& path) {
    std::string why;
    std::optional<RegularFile> file = RegularFile::open(path, why);
    if (!file) return Format::Unknown;
    const int fd = file->release();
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
    const bool package = format == Format::Unknown && zip_name_locate(za, "_rels/.rels", ZIP_FL_NOCASE) >= 0;
    bool underXl = false;
    for (zip_int64_t i = 0, count = package ? zip_get_num_entries(za, 0) : 0; i < count && !underXl; ++i) {
        const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        underXl = name && lower(name).starts_with("xl/");
    }
    zip_discard(za);
    if (!package) return format;
    // An Open XML package names its main document in its relationships, wherever it sits; a
    // text document or a presentation is no workbook.
    try {
        xlsx::Package opc(path);
        switch (xlsx::mainDocumentKind(opc)) {
        case xlsx::MainDocument::Workbook: return Format::Xlsx;
        case xlsx::MainDocument::BinaryWorkbook: return Format::Xlsb;
        case xlsx::MainDocument::OtherDocument: return Format::Unknown;
        case xlsx::MainDocument::None: break;
        }
    } catch (const std::exception&) {
        // Damaged relationships: the reader says what is wrong when the parts look like a workbook.
    }
    return underXl ? Format::Xlsx : Format::Unknown;
}

std::string why(const std::string& path) {
    const std::string h = head(path, 8);
    if (h.empty()) return "the file is empty";
    return "its content is not that of an Excel workbook (.xlsx, .xlsb, .xls), an OpenDocument spreadsheet "
           "(.ods) "
           "or delimited text (.csv, .txt, .tsv)";
}

} // namespace

Format detectFormat(const std::string& path) {
    if (!notAFile(path).empty()) return Format::Unknown;
    const std::string h = head(path, 8);
    if (h.size() >= 4 && h.compare(0, 2, "PK") == 0 && (h[2] == 3 || h[2] == 5) && (h[3] == 4 || h[3] == 6))
        return zipFormat(path);
    if (h.size() >= 8 && std::memcmp(h.data(), kOleMagic, 8) == 0) return Format::Xls;
    // Excel 2.0-4.0: a BOF record (BIFF2, BIFF3, BIFF4) of a worksheet or an Excel 4.0 workbook.
    if (h.size() >= 8 && h[0] == 0x09 && (h[1] == 0 || h[1] == 2 || h[1] == 4) && h[2] >= 4 && h[2] <= 16 &&
        h[3] == 0 &&
        ((h[7] == 0 && (h[6] == 0x10 || h[6] == 0x20 || h[6] == 0x40)) || (h[7] == 1 && h[6] == 0)))
        return Format::Xls;
    const std::string name = lower(path);
    // Any bytes can be text: a NUL is dropped wherever it stands, as spreadsheets drop it.
    if (endsWith(name, ".csv") || endsWith(name, ".txt") || endsWith(name, ".tsv"))
        return Format::DelimitedText;
    return Format::Unknown;
}

std::unique_ptr<Workbook> Workbook::open(const std::string& path, std::shared_ptr<const Locale> locale) {
    if (std::string reason = notAFile(path); !reason.empty())
        throw Error("'" + path + "' cannot be opened: " + reason + ".");
    std::unique_ptr<Workbook> workbook;
    try {
        switch (detectFormat(path)) {
        case Format::Xlsx: workbook = openXlsx(path); break;
        case Format::Xlsb: workbook = openXlsb(path); break;
        case Format::Ods: workbook = openOds(path, locale); break;
        case Format::Xls: workbook = openXls(path); break;
        case Format::DelimitedText: workbook = openDelimitedText(path); break;
        case Format::Unknown: break;
        }
    } catch (const std::bad_alloc&) {
        throw Error("'" + path + "' cannot be read: there is not enough memory to open it.");
    }
    if (!workbook) throw Error("'" + path + "' is not a workbook this program can read: " + why(path) + ".");
    workbook->setLocale(std::move(locale));
    return workbook;
}

} // namespace tablora::sheet
