// Excel workbooks (.xls): the BIFF record stream inside a compound file, or for Excel 2.0-4.0 the
// file itself. The reader decodes the workbook globals (sheets, shared strings, fonts, formats,
// palette; xls_globals.cpp) and the active sheet's cells (xls_sheet.cpp), and hands everything to
// SheetBuilder, which renders and copies like the other readers do.
#include "sheet/file_open.h"
#include "sheet/readers.h"
#include "sheet/xls/cfb.h"
#include "sheet/xls/xls_crypto.h"
#include "sheet/xls/xls_globals.h"
#include "sheet/xls/xls_memory.h"
#include "sheet/xls/xls_sheet.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace tablora::sheet::xls {
namespace {

// A file's name without its folders and extension: the name of a single-sheet workbook's sheet.
std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

class XlsWorkbook : public Workbook {
public:
    XlsWorkbook(std::string path, std::string stream)
        : path_(std::move(path))
        , stream_(std::move(stream)) {
        decryptWorkbookStream(stream_);
        g_ = readGlobals(stream_, baseName(path_));
        if (g_.sheets.empty()) throw Error("the workbook holds no sheets.");
        active_ = g_.activeTab < g_.sheets.size() ? g_.activeTab : 0;
        if (g_.sheets[active_].visibility != 0) {
            for (std::size_t i = 0; i < g_.sheets.size(); ++i) {
                if (g_.sheets[i].visibility == 0) {
                    active_ = i;
                    break;
                }
            }
        }
    }
    std::string activeSheetName() const override { return g_.sheets[active_].name; }
    std::shared_ptr<const CopiedRange> copyActiveSheetUsedRange() override {
        const SheetEntry& s = g_.sheets[active_];
        if (s.type == 2)
            throw Error("'" + path_ + "' cannot be read: its active sheet is a chart, which holds no cells.");
        try {
            if (g_.bundle) { // the sheet's own stream, with its own fonts and formats
                if (s.type != 0) throw Error("its active sheet holds no cells.");
                const std::string_view sub = std::string_view(stream_).substr(s.offset);
                const Globals sg = readGlobals(sub, s.name, g_.codePageNumber);
                return readSheet(sg, sg.sheets[0], sub, locale());
            }
            return readSheet(g_, s, stream_, locale());
        } catch (const Error& e) {
            throw Error("'" + path_ + "' cannot be read: " + e.what());
        } catch (const std::bad_alloc&) {
            throw Error("'" + path_ +
                        "' cannot be read: there is not enough memory to read its active sheet.");
        }
    }

private:
    std::string path_;
    std::string stream_;
    Globals g_;
    std::size_t active_ = 0;
};

// The workbook stream of a compound file; the other containers an Excel workbook came in are
// named in the error.
std::string workbookStream(std::unique_ptr<ByteSource> source) {
    char head[8] = {};
    const std::string_view h(head, source->read(0, head, sizeof head));
    if (!hasCfbMagic(h)) {
        if (h.size() >= 4 && (h[0] == 0x09) && (h[1] == 0x00 || h[1] == 0x02 || h[1] == 0x04)) {
            // Excel 2.0-4.0: the record stream is the file.
            const std::uint64_t size = source->size();
            if (size > 0xFFFFFFFFu) throw Error("it is too large for an Excel 2.0-4.0 worksheet.");
            std::string all(static_cast<std::size_t>(size), '\0');
            all.resize(source->read(0, all.data(), all.size()));
            return all;
        }
        throw Error("it is not an Excel workbook.");
    }
    const CompoundFile cfb(std::move(source));
    if (const auto wb = cfb.findStream("Workbook")) return cfb.readStream(*wb);
    if (const auto book = cfb.findStream("Book")) return cfb.readStream(*book); // Excel 5.0-95
    if (cfb.findStream("EncryptedPackage")) {
        throw Error("encrypted or password-protected workbooks are not supported.");
    }
    throw Error("it is not an Excel workbook.");
}

std::unique_ptr<Workbook> openSource(const std::string& name, std::unique_ptr<ByteSource> source) {
    try {
        return std::make_unique<XlsWorkbook>(name, workbookStream(std::move(source)));
    } catch (const Error& e) {
        throw Error("'" + name + "' cannot be opened: " + e.what());
    } catch (const std::bad_alloc&) {
        throw Error("'" + name + "' cannot be opened: there is not enough memory to read it.");
    }
}

} // namespace

std::unique_ptr<Workbook> openFromMemory(const std::string& name, std::string bytes) {
    return openSource(name, memorySource(std::move(bytes)));
}

} // namespace tablora::sheet::xls

namespace tablora::sheet {

std::unique_ptr<Workbook> openXls(const std::string& path) {
    std::string why;
    std::optional<RegularFile> file = RegularFile::open(path, why);
    if (!file) throw Error("'" + path + "' cannot be opened: " + why + ".");
    return xls::openSource(path, xls::fileSource(std::move(*file)));
}

} // namespace tablora::sheet
