#include "sheet/ods/ods_package.h"

#include "sheet/sheet_common.h"
#include "sheet/workbook.h"
#include "sheet/xml_feed.h"
#include "sheet/zip_entries.h"

#include <exception>
#include <filesystem>
#include <vector>
#include <zip.h>

namespace tablora::sheet::ods {
namespace {

zip_t* openZip(zip_source_t* source, const std::string& what) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* z = zip_open_from_source(source, ZIP_RDONLY, &error);
    int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(source);
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
            throw Error(what + " cannot be opened: it is not an OpenDocument spreadsheet or it is damaged.");
        throw Error(what + " cannot be opened: the file cannot be read.");
    }
    return z;
}

} // namespace

std::unique_ptr<Archive> Archive::fromMemory(std::string_view bytes, const std::string& what,
                                             const OdsLimits& limits) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (!source) throw std::bad_alloc();
    return checked(std::unique_ptr<Archive>(new Archive(openZip(source, what), what, limits)));
}

std::unique_ptr<Archive> Archive::fromFile(const std::string& path, const OdsLimits& limits) {
    std::string what = "'" + path + "'";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw Error(what + " cannot be opened: it is not a file.");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
    zip_error_fini(&error);
    if (!source) throw Error(what + " cannot be opened: the file cannot be read.");
    return checked(std::unique_ptr<Archive>(new Archive(openZip(source, what), what, limits)));
}

std::unique_ptr<Archive> Archive::checked(std::unique_ptr<Archive> archive) {
    archive->refuseDuplicateNames();
    return archive;
}

void Archive::refuseDuplicateNames() const {
    if (const auto name = duplicateEntryName(z_, NameCase::Significant))
        fail("it holds two parts named " + quotedInput(*name) + ", so it is damaged.");
}

Archive::Archive(zip_t* z, std::string what, const OdsLimits& limits)
    : z_(z)
    , what_(std::move(what))
    , limits_(limits) {}

Archive::~Archive() {
    if (z_) zip_discard(z_);
}

void Archive::fail(const std::string& why) const {
    throw Error(what_ + " cannot be opened: " + why);
}

void Archive::checkSpreadsheet() {
    std::string mimetype = readSmall("mimetype", 256);
    if (!mimetype.empty() && mimetype.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) != 0)
        fail("it is an OpenDocument file but not a spreadsheet.");
    if (!find("content.xml")) fail("it is not an OpenDocument spreadsheet (content.xml is missing).");
    std::string manifest = readSmall("META-INF/manifest.xml", 4u << 20);
    if (manifest.find("encryption-data") != std::string::npos) fail("it is password-protected.");
}

std::optional<std::uint64_t> Archive::find(const char* name) const {
    zip_int64_t i = zip_name_locate(z_, name, 0);
    if (i < 0) return std::nullopt;
    return static_cast<std::uint64_t>(i);
}

void Archive::stream(std::uint64_t index, const char* name, std::uint64_t cap,
                     const std::function<bool(const char*, std::size_t)>& sink) {
    zip_file_t* f = zip_fopen_index(z_, index, 0);
    if (!f) {
        int code = zip_error_code_zip(zip_get_error(z_));
        if (code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD)
            fail("it is password-protected.");
        fail(std::string("its part ") + name + " is damaged.");
    }
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(f, &zip_fclose);
    std::vector<char> buffer(1 << 16);
    std::uint64_t partBytes = 0;
    bool wanted = true;
    while (true) {
        zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
        if (n < 0) {
            int code = zip_error_code_zip(zip_file_get_error(f));
            fail(std::string("its part ") + name +
                 (code == ZIP_ER_CRC ? " is damaged (checksum mismatch)." : " is damaged."));
        }
        if (n == 0) break;
        partBytes += std::uint64_t(n);
        total_ += std::uint64_t(n);
        if (partBytes > cap) fail(std::string("its part ") + name + " is larger than can be read.");
        if (total_ > limits_.maxTotalBytes) fail("it unpacks to more data than can be read.");
        // After the sink has what it needs, the rest is still read so the checksum is checked.
        if (wanted && !sink(buffer.data(), std::size_t(n))) wanted = false;
    }
}

std::string Archive::readSmall(const char* name, std::uint64_t cap) {
    std::string out;
    auto i = find(name);
    if (!i) return out;
    stream(*i, name, cap, [&](const char* d, std::size_t n) {
        out.append(d, n);
        return true;
    });
    return out;
}

void parseXml(Archive& zip, const char* part, XmlHandler& handler) {
    auto index = zip.find(part);
    if (!index) return;
    XML_Parser p = XML_ParserCreateNS("UTF-8", kNameSeparator);
    if (!p) throw std::bad_alloc();
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> guard(p, &XML_ParserFree);
    struct Ctx {
        XML_Parser p;
        XmlHandler* h;
        std::exception_ptr error;
        bool doctype = false;
    } ctx{p, &handler, nullptr};
    XML_SetUserData(p, &ctx);
    XML_SetElementHandler(
        p,
        [](void* u, const XML_Char* name, const XML_Char** atts) {
            auto* c = static_cast<Ctx*>(u);
            try {
                c->h->start(lookup(name), Attrs(atts));
                if (c->h->done) XML_StopParser(c->p, XML_FALSE);
            } catch (...) {
                c->error = std::current_exception();
                XML_StopParser(c->p, XML_FALSE);
            }
        },
        [](void* u, const XML_Char* name) {
            auto* c = static_cast<Ctx*>(u);
            try {
                c->h->end(lookup(name));
                if (c->h->done) XML_StopParser(c->p, XML_FALSE);
            } catch (...) {
                c->error = std::current_exception();
                XML_StopParser(c->p, XML_FALSE);
            }
        });
    XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) {
        auto* c = static_cast<Ctx*>(u);
        try {
            c->h->text(s, len);
        } catch (...) {
            c->error = std::current_exception();
            XML_StopParser(c->p, XML_FALSE);
        }
    });
    XML_SetStartDoctypeDeclHandler(p, [](void* u, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto* c = static_cast<Ctx*>(u);
        c->doctype = true;
        XML_StopParser(c->p, XML_FALSE);
    });
    bool stopped = false;
    auto check = [&](XML_Status status) {
        if (ctx.error) std::rethrow_exception(ctx.error);
        if (ctx.doctype)
            zip.fail(std::string("its part ") + part + " declares a document type, which is refused.");
        if (handler.done) {
            stopped = true;
            return false;
        }
        if (status != XML_STATUS_OK)
            zip.fail(std::string("its part ") + part + " is not well-formed XML (" +
                     XML_ErrorString(XML_GetErrorCode(p)) + " at line " +
                     std::to_string(XML_GetCurrentLineNumber(p)) + ").");
        return true;
    };
    XmlFeed feed(p, part, [&](const std::string& why) { zip.fail(why + "."); });
    zip.stream(*index, part, zip.limits().maxPartBytes,
               [&](const char* data, std::size_t n) { return check(feed.feed(data, n)); });
    if (!stopped) check(feed.finish());
}

} // namespace tablora::sheet::ods
