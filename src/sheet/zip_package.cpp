/*
 * Opens a workbook's ZIP package from a file or from memory, refuses an archive whose directory
 * repeats a name, and streams its parts out under a per-part limit and a limit for the whole
 * package. ZipPackage owns the libzip handle; each PartStream reads one entry and adds its bytes
 * to the package's running total, so all streams of one package draw on one budget. parseEntry
 * joins a PartStream to an expat parser through XmlFeed, passes callbacks to an XmlPartHandler
 * through XmlRun, and turns handler exceptions, document type declarations and malformed XML into
 * Error. Every failure goes through fail.
 */
#include "sheet/zip_package.h"

#include "sheet/file_open.h"
#include "sheet/sheet_common.h"
#include "sheet/workbook.h"
#include "sheet/xml_feed.h"

#include <algorithm>
#include <exception>
#include <expat.h>
#include <new>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace tablora::sheet {

namespace {

// The most read from an entry per zip_fread call, and the size of the buffer that drains a part
// once its handler has finished.
constexpr std::size_t kChunk = 256 * 1024;

// Gives the clause that follows the colon in an Error message; a code not listed falls back to
// libzip's own text inside "damaged (...)".
std::string zipErrorText(int code) {
    switch (code) {
    case ZIP_ER_NOZIP: return "it is not a ZIP archive, or the archive is cut short";
    case ZIP_ER_INCONS: return "the ZIP archive is inconsistent";
    case ZIP_ER_CRC: return "a part of the ZIP archive fails its checksum";
    case ZIP_ER_COMPNOTSUPP: return "the ZIP archive uses an unsupported compression method";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD: return "the workbook is encrypted";
    case ZIP_ER_ZLIB: return "a part of the ZIP archive cannot be decompressed";
    case ZIP_ER_EOF: return "the ZIP archive ends too early";
    case ZIP_ER_READ: return "the file cannot be read";
    case ZIP_ER_MEMORY: return "there is not enough memory";
    default: {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        std::string s = zip_error_strerror(&e);
        zip_error_fini(&e);
        return "the ZIP archive is damaged (" + s + ")";
    }
    }
}

// Whole megabytes, rounded down: 1,572,864 bytes shifted right by 20 reads "1 MB".
std::string sizeText(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

// The name of an entry the archive holds more than once, or nothing. An archive with two entries
// of one name is damaged, and either could be the one meant.
std::optional<std::string> duplicateEntryName(zip_t* zip, NameCase nameCase) {
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    std::vector<std::string> names;
    // A negative count, which libzip returns on error, reserves nothing and the loop runs no
    // times.
    names.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (!name) continue;
        names.emplace_back(name);
    }
    const auto lower = [&](unsigned char c) {
        return nameCase == NameCase::Ignored && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    };
    const auto less = [&](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
            return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
        });
    };
    std::sort(names.begin(), names.end(), less);
    const auto twice =
        std::adjacent_find(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            return !less(a, b) && !less(b, a);
        });
    if (twice == names.end()) return std::nullopt;
    return *twice;
}

// The parser's view of one part: its handler, and what stopped it.
struct XmlRun {
    XmlPartHandler* handler;
    XML_Parser parser;
    // Set when a handler callback throws; parseEntry rethrows it once the parser call has
    // returned, so the exception does not unwind through expat's C code.
    std::exception_ptr error;
    // Set by onDoctype; parseEntry reports it as a failure.
    bool doctype = false;
};

// Runs a handler callback; an exception stops the parser and is kept to be rethrown.
template <typename Call> void guarded(void* data, Call&& call) {
    auto& run = *static_cast<XmlRun*>(data);
    try {
        call(*run.handler);
        // A handler that reports itself finished also stops the parser; XML_FALSE makes the stop
        // final rather than resumable.
        if (run.handler->finished()) XML_StopParser(run.parser, XML_FALSE);
    } catch (...) {
        run.error = std::current_exception();
        XML_StopParser(run.parser, XML_FALSE);
    }
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
    guarded(data, [&](XmlPartHandler& h) { h.startElement(name, atts); });
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    guarded(data, [&](XmlPartHandler& h) { h.endElement(name); });
}

// Expat may split one run of text over several calls; length counts XML_Char units, and the text
// is not null-terminated.
void XMLCALL onText(void* data, const XML_Char* text, int length) {
    guarded(data, [&](XmlPartHandler& h) { h.characters(text, length); });
}

// Document type declarations have no place in a workbook; refusing them keeps entity expansion out.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto& run = *static_cast<XmlRun*>(data);
    run.doctype = true;
    XML_StopParser(run.parser, XML_FALSE);
}

} // namespace

// zip_ stays null until an opening constructor sets it, which the destructor checks.
ZipPackage::ZipPackage(ZipNaming naming, std::uint64_t totalLimit)
    : naming_(std::move(naming))
    , totalLimit_(totalLimit) {}

ZipPackage::ZipPackage(const std::string& path, ZipNaming naming, std::uint64_t totalLimit)
    : ZipPackage(std::move(naming), totalLimit) {
    // Never block on anything but a regular file, even one swapped in after a check.
    std::string why;
    // On failure why holds the reason and fail throws, so file is never dereferenced empty.
    std::optional<RegularFile> file = RegularFile::open(path, why);
    if (!file) fail(why);
    // From here the descriptor is closed by hand if zip_fdopen fails; on success the archive owns
    // it.
    const int fd = file->release();
    int err = 0;
    zip_ = zip_fdopen(fd, ZIP_RDONLY, &err);
    if (!zip_) {
        ::close(fd);
        // failToOpen always throws, so checkEntries runs only on an opened archive.
        failToOpen(err);
    }
    checkEntries();
}

ZipPackage::ZipPackage(InMemory memory, ZipNaming naming, std::uint64_t totalLimit)
    : ZipPackage(std::move(naming), totalLimit) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(memory.bytes.data(), memory.bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw std::bad_alloc();
    }
    zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!zip_) {
        // When opening fails the source stays with the caller and is freed here; on success the
        // archive owns it.
        zip_source_free(source);
        failToOpen(code);
    }
    checkEntries();
}

ZipPackage::~ZipPackage() {
    // zip_discard closes without writing anything back.
    if (zip_) zip_discard(zip_);
}

void ZipPackage::failToOpen(int zipError) const {
    // The naming's own text replaces the generic one only for the two codes a file of another
    // format yields; an empty notAnArchive or any other code falls through to zipErrorText.
    if (!naming_.notAnArchive.empty() && (zipError == ZIP_ER_NOZIP || zipError == ZIP_ER_INCONS))
        fail(naming_.notAnArchive);
    fail(zipErrorText(zipError));
}

void ZipPackage::checkEntries() {
    if (const auto name = duplicateEntryName(zip_, naming_.nameCase))
        fail("its ZIP archive holds two entries named " + quotedInput(*name) +
             ", so which one is meant cannot be told");
}

void ZipPackage::fail(const std::string& why) const {
    // With what "the workbook" and cannot "cannot be opened", an encrypted archive gives "the
    // workbook cannot be opened: the workbook is encrypted."
    throw Error(naming_.what + " " + naming_.cannot + ": " + why + ".");
}

std::optional<std::uint64_t> ZipPackage::findEntry(const std::string& name) const {
    const zip_int64_t index =
        zip_name_locate(zip_, name.c_str(), naming_.nameCase == NameCase::Ignored ? ZIP_FL_NOCASE : 0);
    if (index < 0) return std::nullopt;
    return static_cast<std::uint64_t>(index);
}

std::uint64_t ZipPackage::storedEntrySize(std::uint64_t entry) const {
    zip_stat_t st;
    zip_stat_init(&st);
    // 0 when libzip cannot stat the entry or does not know its compressed size.
    if (zip_stat_index(zip_, entry, 0, &st) != 0 || !(st.valid & ZIP_STAT_COMP_SIZE)) return 0;
    return st.comp_size;
}

PartStream::PartStream(ZipPackage& package, zip_file_t* file, std::string name, std::uint64_t limit)
    : package_(package)
    , file_(file)
    , name_(std::move(name))
    , limit_(limit) {}

PartStream::~PartStream() {
    zip_fclose(file_);
}

std::size_t PartStream::read(char* out, std::size_t size) {
    // At most kChunk per call, even when the caller offers more room.
    const zip_int64_t n = zip_fread(file_, out, std::min(size, kChunk));
    if (n < 0)
        package_.fail(zipErrorText(zip_error_code_zip(zip_file_get_error(file_))) + " (" + name_ + ")");
    bytes_ += static_cast<std::uint64_t>(n);
    // total_ is shared by every stream of the package, so two parts each within their own limit
    // can together pass totalLimit_.
    package_.total_ += static_cast<std::uint64_t>(n);
    // Counted before the check: with a 10 MB limit, a read that brings bytes_ to 10 MB plus one
    // byte throws instead of returning.
    if (bytes_ > limit_)
        package_.fail("its part " + name_ + " unpacks to more than " + sizeText(limit_) +
                      ", more than a workbook holds");
    if (package_.total_ > package_.totalLimit_)
        package_.fail("it unpacks to more than " + sizeText(package_.totalLimit_) +
                      ", more than a workbook holds");
    return static_cast<std::size_t>(n);
}

std::unique_ptr<PartStream> ZipPackage::openEntry(std::uint64_t entry, std::string name,
                                                  std::uint64_t limit) {
    zip_file_t* file = zip_fopen_index(zip_, entry, 0);
    if (!file) fail(zipErrorText(zip_error_code_zip(zip_get_error(zip_))) + " (" + name + ")");
    return std::unique_ptr<PartStream>(new PartStream(*this, file, std::move(name), limit));
}

void ZipPackage::parseEntry(std::uint64_t entry, std::string name, std::uint64_t limit,
                            XmlPartHandler& handler) {
    const std::unique_ptr<PartStream> stream = openEntry(entry, std::move(name), limit);
    const std::string& part = stream->name();
    XML_Parser parser = handler.namespaceSeparator()
                            ? XML_ParserCreateNS(handler.encoding(), handler.namespaceSeparator())
                            : XML_ParserCreate(handler.encoding());
    if (!parser) fail("there is not enough memory");
    // Frees the parser on every exit, including each throw from fail or rethrow_exception below.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> guard(parser,
                                                                                         &XML_ParserFree);
    XmlRun run{&handler, parser, nullptr};
    XML_SetUserData(parser, &run);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetStartDoctypeDeclHandler(parser, onDoctype);

    // A token over XmlFeed's limit is reported through fail, like every other package error.
    XmlFeed feed(parser, part, [this](const std::string& why) { fail(why); });
    for (;;) {
        const std::span<char> room = feed.space();
        const std::size_t n = stream->read(room.data(), room.size());
        // A read of 0 bytes means the entry is used up, so what is gathered is parsed as the final
        // buffer.
        const XML_Status status = n == 0 ? feed.finish() : feed.filled(n);
        // Checked before status, because a stop from guarded or onDoctype also returns
        // XML_STATUS_ERROR, and its cause rather than "not well-formed" must be reported.
        if (run.error) std::rethrow_exception(run.error);
        if (run.doctype)
            fail("its part " + part + " holds a document type declaration, which workbooks never do");
        // A finished handler has stopped the parser, so an error status here is ignored.
        if (handler.finished()) {
            // The rest is still unpacked, so that its checksum is checked.
            std::vector<char> rest(kChunk);
            // Draining still goes through read, so the size limits hold for the unparsed rest too.
            while (stream->read(rest.data(), rest.size()) > 0) {}
            return;
        }
        if (status == XML_STATUS_ERROR)
            fail("its part " + part + " is not well-formed XML (" +
                 XML_ErrorString(XML_GetErrorCode(parser)) + " at line " +
                 std::to_string(XML_GetCurrentLineNumber(parser)) + ")");
        // After finish succeeds the loop ends; any other read asks for more bytes.
        if (n == 0) break;
    }
}

} // namespace tablora::sheet
