#pragma once
// Helpers of the workbook reader tests: a temporary folder and a ZIP writer that can also write
// what no honest writer would (wrong checksums, wrong sizes, parts too big to hold in memory).
#include "range_lookup.h"
#include "sheet/range.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tablora::sheet::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = true;
    // Overrides of what the headers declare.
    std::int64_t declaredSize = -1;
    std::int64_t declaredCrc = -1;
};

// Writes a ZIP archive of the entries.
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries);
// Writes a ZIP archive with one extra part of `prefix` followed by `fillBytes` bytes of `fill`
// (deflated by repeating one compressed block, so it is quick to make however large it is).
void writeZipWithHugePart(const std::string& path, std::vector<ZipEntry> entries, const std::string& hugeName,
                          const std::string& prefix, char fill, std::uint64_t fillBytes);

// The parts of a minimal workbook of one sheet.
std::vector<ZipEntry> minimalWorkbook(const std::string& sheetXml, const std::string& sharedStrings = "",
                                      const std::string& styles = "");
std::string sheetXml(const std::string& sheetData, const std::string& before = "",
                     const std::string& after = "");

// Where an Open XML package keeps its parts and how its relationships name them: each target is
// written as given, each part stored under its own ZIP name (which may differ in case).
struct PackageLayout {
    std::string workbookTarget = "xl/workbook.xml", workbookPart = "xl/workbook.xml";
    std::string workbookRelsPart = "xl/_rels/workbook.xml.rels";
    std::string sheetTarget = "worksheets/sheet1.xml", sheetPart = "xl/worksheets/sheet1.xml";
    std::string stringsTarget = "sharedStrings.xml", stringsPart = "xl/sharedStrings.xml";
    std::string stylesTarget = "styles.xml", stylesPart = "xl/styles.xml";
    bool strict = false;          // ISO 29500 strict namespaces
    std::string workbookChildren; // before <sheets>
    std::string workbookTail;     // after </sheets>
};
// A package of that layout whose one sheet holds `sheetData`, with one shared string "shared", and
// styles 1 ("0.00") and 2 ("yyyy-mm-dd"); [Content_Types].xml lists overrides only.
std::vector<ZipEntry> laidOutWorkbook(const PackageLayout& layout, const std::string& sheetData);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& data);

} // namespace tablora::sheet::test
