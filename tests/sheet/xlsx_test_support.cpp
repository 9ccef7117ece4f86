/*
 * Builds the files the workbook reader tests open: a temporary folder that removes itself, and ZIP
 * archives written byte by byte with zlib. Each ZipEntry goes through addEntry, which takes its
 * CRC-32 and optionally raw-deflates it. ZipOut::add then writes a local header and the body while
 * counting the offset. finish writes the central directory from the recorded entries, followed by
 * the end record. The workbook builders only return lists of entries, so a test can change any
 * part or declared value before passing the list to writeZip.
 */
#include "xlsx_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <zlib.h>

namespace tablora::sheet::test {

// mkdtemp overwrites the trailing XXXXXX in place and creates the folder, so the template must be
// a mutable std::string; a null return means no folder was made.
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tablora-xlsx-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

// The error_code overload keeps a failed removal from throwing out of a destructor; the folder and
// everything the test wrote under it are deleted.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {

// Appends the low 16 bits of v little-endian, the byte order of every ZIP header field; higher
// bits are dropped, so 0x12345 writes the bytes 45 23.
void put16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// Window bits of -15 make raw deflate with no zlib header or trailer, as ZIP stores it. Without
// reuse, the function makes, uses and ends its own level-6 stream, so flush should be Z_FINISH.
// With reuse, the caller owns init and end, and the stream's state carries across calls.
std::string deflateRaw(const std::string& in, int flush, z_stream* reuse = nullptr) {
    z_stream local{};
    z_stream* zs = reuse;
    if (!zs) {
        zs = &local;
        deflateInit2(zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    }
    std::string out;
    zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs->avail_in = static_cast<uInt>(in.size());
    char buf[65536];
    // deflate runs again while it fills the whole 64 KiB buffer, since a full buffer can mean more
    // output is pending; a partly filled buffer means the flush completed.
    do {
        zs->next_out = reinterpret_cast<Bytef*>(buf);
        zs->avail_out = sizeof buf;
        deflate(zs, flush);
        out.append(buf, sizeof buf - zs->avail_out);
    } while (zs->avail_out == 0);
    if (!reuse) deflateEnd(zs);
    return out;
}

// What finish needs to repeat an entry in the central directory: the declared CRC and sizes, where
// its local header starts, and its method.
struct Written {
    std::string name;
    std::uint32_t crc, compressed, size, offset;
    bool deflate;
};

class ZipOut {
public:
    explicit ZipOut(const std::string& path)
        : f_(path, std::ios::binary) {}
    // crc and size are written as given and never checked against the body, which is how entries
    // with wrong declared values are made. The compressed size is always the body's true length,
    // and size is narrowed to 32 bits.
    void add(const std::string& name, const std::string& compressed, std::uint32_t crc, std::uint64_t size,
             bool deflated) {
        // offset_ is read before anything is written, so it is where this entry's local header
        // begins.
        Written w{
            name,    crc,     static_cast<std::uint32_t>(compressed.size()), static_cast<std::uint32_t>(size),
            offset_, deflated};
        std::string h;
        put32(h, 0x04034b50);
        put16(h, 20);
        put16(h, 0);
        put16(h, deflated ? 8 : 0);
        put16(h, 0);
        put16(h, 0x21);
        put32(h, w.crc);
        put32(h, w.compressed);
        put32(h, w.size);
        put16(h, static_cast<std::uint32_t>(name.size()));
        put16(h, 0);
        h += name;
        write(h);
        write(compressed);
        entries_.push_back(w);
    }
    // Every byte of the archive passes through here so that offset_ stays equal to the file
    // position.
    void write(const std::string& s) {
        f_.write(s.data(), static_cast<std::streamsize>(s.size()));
        offset_ += static_cast<std::uint32_t>(s.size());
    }
    // Call this once, after the last add: it writes one central directory record per entry, then
    // the end record pointing back at the directory's start. Destroying ZipOut writes nothing, so
    // skipping finish leaves an archive with no directory.
    void finish() {
        const std::uint32_t start = offset_;
        std::string cd;
        for (const Written& w : entries_) {
            put32(cd, 0x02014b50);
            put16(cd, 20);
            put16(cd, 20);
            put16(cd, 0);
            put16(cd, w.deflate ? 8 : 0);
            put16(cd, 0);
            put16(cd, 0x21);
            put32(cd, w.crc);
            put32(cd, w.compressed);
            put32(cd, w.size);
            put16(cd, static_cast<std::uint32_t>(w.name.size()));
            put16(cd, 0);
            put16(cd, 0);
            put16(cd, 0);
            put16(cd, 0);
            put32(cd, 0);
            put32(cd, w.offset);
            cd += w.name;
        }
        write(cd);
        std::string e;
        put32(e, 0x06054b50);
        put16(e, 0);
        put16(e, 0);
        put16(e, static_cast<std::uint32_t>(entries_.size()));
        put16(e, static_cast<std::uint32_t>(entries_.size()));
        put32(e, static_cast<std::uint32_t>(cd.size()));
        put32(e, start);
        put16(e, 0);
        write(e);
    }

private:
    std::ofstream f_;
    std::uint32_t offset_ = 0;
    std::vector<Written> entries_;
};

// The CRC is always taken over the real uncompressed data. declaredCrc and declaredSize replace
// the declared values only when they are non-negative, so -1 keeps the true ones.
void addEntry(ZipOut& z, const ZipEntry& e) {
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    const std::string body = e.deflate ? deflateRaw(e.data, Z_FINISH) : e.data;
    z.add(e.name, body, e.declaredCrc >= 0 ? static_cast<std::uint32_t>(e.declaredCrc) : crc,
          e.declaredSize >= 0 ? static_cast<std::uint64_t>(e.declaredSize) : e.data.size(), e.deflate);
}

} // namespace

void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    ZipOut z(path);
    for (const auto& e : entries) addEntry(z, e);
    z.finish();
}

void writeZipWithHugePart(const std::string& path, std::vector<ZipEntry> entries, const std::string& hugeName,
                          const std::string& prefix, char fill, std::uint64_t fillBytes) {
    ZipOut z(path);
    for (const auto& e : entries) addEntry(z, e);
    // After a full flush the compressor forgets its history, so one compressed chunk repeated
    // inflates to the chunk repeated.
    const std::string chunk(1 << 20, fill);
    // A single level-9 stream serves all three deflateRaw calls below, so the prefix, the chunk
    // and the tail form one deflate stream.
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string head = deflateRaw(prefix, Z_FULL_FLUSH, &zs);
    // The full flush also ends on a byte boundary, so copies of body can be concatenated byte for
    // byte after head.
    const std::string body = deflateRaw(chunk, Z_FULL_FLUSH, &zs);
    const std::string tail = deflateRaw("", Z_FINISH, &zs);
    deflateEnd(&zs);
    // Only whole 1 MiB chunks are written: a fillBytes of 2.5 MiB gives 2 chunks and 2 MiB of
    // fill.
    const std::uint64_t chunks = fillBytes / chunk.size();
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(prefix.data()), static_cast<uInt>(prefix.size()));
    const uLong chunkCrc =
        crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    // crc32_combine extends the prefix's CRC by the chunk's CRC once per chunk, giving the CRC of
    // the whole inflated part without hashing it.
    for (std::uint64_t i = 0; i < chunks; ++i)
        crc = crc32_combine(crc, chunkCrc, static_cast<z_off_t>(chunk.size()));
    std::string compressed = head;
    compressed.reserve(head.size() + body.size() * chunks + tail.size());
    for (std::uint64_t i = 0; i < chunks; ++i) compressed += body;
    compressed += tail;
    const std::uint64_t size = prefix.size() + chunks * chunk.size();
    // A size past 32 bits does not fit the header field, so the declared size is capped at
    // 0xFFFFFFFE and then differs from the real inflated size.
    z.add(hugeName, compressed, static_cast<std::uint32_t>(crc), size > 0xFFFFFFFFu ? 0xFFFFFFFEu : size,
          true);
    z.finish();
}

std::string sheetXml(const std::string& sheetData, const std::string& before, const std::string& after) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           before + "<sheetData>" + sheetData + "</sheetData>" + after + "</worksheet>";
}

// The sheet's r:id rId1 is mapped to xl/worksheets/sheet1.xml by the workbook relationships.
// Shared strings and styles get a relationship and a part only when their text is non-empty. No
// [Content_Types].xml is written.
std::vector<ZipEntry> minimalWorkbook(const std::string& sheet, const std::string& sharedStrings,
                                      const std::string& styles) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::vector<ZipEntry> e;
    e.push_back({"_rels/.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"" +
                     rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
    e.push_back(
        {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"" +
                                rel +
                                "\"><sheets><sheet name=\"Only\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "</sheets></workbook>"});
    std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (!sharedStrings.empty())
        rels += "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!styles.empty())
        rels += "<Relationship Id=\"rId3\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>";
    rels += "</Relationships>";
    e.push_back({"xl/_rels/workbook.xml.rels", rels});
    e.push_back({"xl/worksheets/sheet1.xml", sheet});
    if (!sharedStrings.empty()) e.push_back({"xl/sharedStrings.xml", sharedStrings});
    if (!styles.empty()) e.push_back({"xl/styles.xml", styles});
    return e;
}

// Only the relationship and spreadsheet namespaces switch with strict; the package relationships
// namespace in pkg is the same either way.
std::vector<ZipEntry> laidOutWorkbook(const PackageLayout& l, const std::string& sheetData) {
    const std::string rel = l.strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships"
                                     : "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string main = l.strict ? "http://purl.oclc.org/ooxml/spreadsheetml/main"
                                      : "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    auto relationship = [&](const std::string& id, const std::string& type, const std::string& target) {
        return "<Relationship Id=\"" + id + "\" Type=\"" + rel + "/" + type + "\" Target=\"" + target +
               "\"/>";
    };
    auto override = [](const std::string& part, const std::string& type) {
        return "<Override PartName=\"/" + part +
               "\" ContentType=\"application/vnd.openxmlformats-officedocument." + type + "+xml\"/>";
    };
    std::vector<ZipEntry> e;
    e.push_back({"[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">" +
                     override(l.workbookPart, "spreadsheetml.sheet.main") +
                     override(l.sheetPart, "spreadsheetml.worksheet") +
                     override(l.stringsPart, "spreadsheetml.sharedStrings") +
                     override(l.stylesPart, "spreadsheetml.styles") + "</Types>"});
    e.push_back({"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\">" +
                                    relationship("rId1", "officeDocument", l.workbookTarget) +
                                    "</Relationships>"});
    // The workbook uses prefixed names (x: and rel:), and its sheet points at rIdS, which must
    // match the worksheet relationship's id below.
    e.push_back({l.workbookPart, "<x:workbook xmlns:x=\"" + main + "\" xmlns:rel=\"" + rel + "\">" +
                                     l.workbookChildren +
                                     "<x:sheets><x:sheet name=\"Laid out\" sheetId=\"1\" rel:id=\"rIdS\"/>"
                                     "</x:sheets>" +
                                     l.workbookTail + "</x:workbook>"});
    e.push_back({l.workbookRelsPart,
                 "<Relationships xmlns=\"" + pkg + "\">" + relationship("rIdT", "styles", l.stylesTarget) +
                     relationship("rIdS", "worksheet", l.sheetTarget) +
                     relationship("rIdX", "sharedStrings", l.stringsTarget) + "</Relationships>"});
    e.push_back({l.sheetPart,
                 "<worksheet xmlns=\"" + main + "\"><sheetData>" + sheetData + "</sheetData></worksheet>"});
    e.push_back({l.stringsPart, "<sst xmlns=\"" + main + "\"><si><t>shared</t></si></sst>"});
    // cellXfs index 1 refers to custom format 164 and index 2 to 165, which is how styles 1 and 2
    // get their formats.
    e.push_back({l.stylesPart, "<styleSheet xmlns=\"" + main +
                                   "\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.00\"/>"
                                   "<numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
                                   "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
                                   "</cellXfs></styleSheet>"});
    return e;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

} // namespace tablora::sheet::test
