// The OpenDocument spreadsheet reader (.ods): the package's settings name the active table, the
// styles of styles.xml and content.xml give its formats, and content.xml's table for it is streamed
// cell by cell into the sheet builder.
#include "sheet/ods/ods_reader.h"

#include "sheet/ods/ods_package.h"
#include "sheet/ods/ods_settings.h"
#include "sheet/ods/ods_styles.h"
#include "sheet/ods/ods_table.h"
#include "sheet/readers.h"
#include "sheet/sheet_builder.h"

#include <new>
#include <vector>

namespace tablora::sheet {
namespace ods {
namespace {

// The styles of both parts, then the one table of content.xml that is read; other tables are skipped.
class DocumentReader : public XmlHandler {
public:
    DocumentReader(Archive& zip, std::string target, bool pickFirst, std::shared_ptr<const Locale> locale)
        : zip_(zip)
        , target_(std::move(target))
        , pickFirst_(pickFirst)
        , locale_(std::move(locale)) {}

    std::vector<std::string> tableNames;
    std::unique_ptr<SheetBuilder> builder;
    std::string chosenName;
    bool readingContent = false;

    void start(N name, const Attrs& a) override {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        if (table_) return table_->start(name, a);
        if (name == N::TableTable && !styles_.inDefinition()) return tableBegin(a);
        styles_.start(name, a);
    }

    void end(N name) override {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return;
        }
        if (table_) {
            if (table_->end(name)) {
                table_.reset();
                done = true; // the rest of the document does not matter
            }
            return;
        }
        styles_.end(name);
    }

    void text(const char* s, int len) override {
        if (skipDepth_ > 0) return;
        if (table_) return table_->text(s, len);
        styles_.text(s, len);
    }

private:
    void tableBegin(const Attrs& a) {
        if (!readingContent) {
            skipDepth_ = 1; // tables belong in content.xml only
            return;
        }
        std::string name(a.view(N::TableName));
        tableNames.push_back(name);
        if (builder || !(pickFirst_ ? tableNames.size() == 1 : name == target_)) {
            skipDepth_ = 1; // not the table we read
            return;
        }
        chosenName = name;
        builder = std::make_unique<SheetBuilder>(name, locale_);
        table_ = std::make_unique<TableReader>(name, styles_, *builder, zip_);
    }

    Archive& zip_;
    std::string target_;
    bool pickFirst_;
    std::shared_ptr<const Locale> locale_;
    int skipDepth_ = 0;
    Styles styles_;
    std::unique_ptr<TableReader> table_;
};

class OdsWorkbook : public Workbook {
public:
    OdsWorkbook(std::string name, std::shared_ptr<const CopiedRange> range)
        : name_(std::move(name))
        , range_(std::move(range)) {}
    std::string activeSheetName() const override { return name_; }
    std::shared_ptr<const CopiedRange> copyActiveSheetUsedRange() override { return range_; }

private:
    std::string name_;
    std::shared_ptr<const CopiedRange> range_;
};

std::unique_ptr<Workbook> readArchive(Archive& zip, const std::shared_ptr<const Locale>& locale) {
    zip.checkSpreadsheet();
    std::optional<std::string> activeTable = readActiveTable(zip);

    auto read = [&](const std::string& target, bool pickFirst) {
        auto doc = std::make_unique<DocumentReader>(zip, target, pickFirst, locale);
        parseXml(zip, "styles.xml", *doc);
        doc->done = false;
        doc->readingContent = true;
        parseXml(zip, "content.xml", *doc);
        return doc;
    };
    std::unique_ptr<DocumentReader> doc;
    if (activeTable && !activeTable->empty()) doc = read(*activeTable, false);
    if (!doc || !doc->builder) {
        if (doc && doc->tableNames.empty()) zip.fail("it holds no sheet");
        doc = read({}, true);
    }
    if (!doc->builder) zip.fail("it holds no sheet");
    return std::make_unique<OdsWorkbook>(doc->chosenName, doc->builder->finish());
}

// Reads with `read`; running out of memory on the way is an error like any other.
template <typename Read> std::unique_ptr<Workbook> withinMemory(const std::string& what, Read&& read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw Error(what + " cannot be opened: there is not enough memory to read it.");
    }
}

} // namespace
} // namespace ods

std::unique_ptr<Workbook> openOdsMemory(std::string_view bytes, const std::string& what,
                                        const OdsLimits& limits, std::shared_ptr<const Locale> locale) {
    return ods::withinMemory(what, [&] {
        ods::Archive zip(bytes, what, limits);
        return ods::readArchive(zip, locale);
    });
}

std::unique_ptr<Workbook> openOdsFile(const std::string& path, const OdsLimits& limits,
                                      std::shared_ptr<const Locale> locale) {
    return ods::withinMemory("'" + path + "'", [&] {
        ods::Archive zip(path, limits);
        return ods::readArchive(zip, locale);
    });
}

std::unique_ptr<Workbook> openOds(const std::string& path, std::shared_ptr<const Locale> locale) {
    return openOdsFile(path, {}, std::move(locale));
}

} // namespace tablora::sheet
