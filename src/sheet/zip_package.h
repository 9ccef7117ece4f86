#pragma once
// The ZIP archive under every package-based workbook (.xlsx, .xlsb, .ods): opened from a file or
// from memory, refused when it names an entry twice, and read part by part with every part's
// bytes checked against its checksum and counted, as they unpack, against the part's limit and the
// whole archive's. A part's XML streams through expat, a little at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

namespace tablora::sheet {

enum class NameCase { Ignored, Significant };

// How a package's messages name it, and how it names its entries.
struct ZipNaming {
    std::string what;   // the file as messages name it ("'book.xlsx'")
    std::string cannot; // what cannot be done with it ("cannot be read")
    // Why, when the bytes are no ZIP archive at all; "" says so in terms of ZIP archives.
    std::string notAnArchive;
    // OOXML part names are compared without regard to ASCII case; ODF names are not.
    NameCase nameCase = NameCase::Ignored;
};

class ZipPackage;

// One entry's bytes as they unpack, counted against the entry's and the whole archive's limits.
class PartStream {
public:
    ~PartStream();
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;
    // Up to `size` bytes into `out`; 0 at the end of the entry. Throws Error when the archive is
    // damaged or a limit is passed.
    std::size_t read(char* out, std::size_t size);
    // The entry as messages name it.
    const std::string& name() const { return name_; }

private:
    friend class ZipPackage;
    PartStream(ZipPackage& package, zip_file_t* file, std::string name, std::uint64_t limit);
    ZipPackage& package_;
    zip_file_t* file_;
    std::string name_;
    std::uint64_t limit_, bytes_ = 0;
};

// Element and text callbacks for one part's XML, as the parser reports them.
class XmlPartHandler {
public:
    virtual ~XmlPartHandler() = default;
    virtual void startElement(const char* name, const char** attributes) = 0;
    virtual void endElement(const char* name) = 0;
    virtual void characters(const char* text, int length) = 0;
    // True once the handler has all it wants from the part: parsing stops, and the rest of the
    // part is still unpacked so that its checksum is checked.
    virtual bool finished() const { return false; }

    // The parser's encoding (nullptr: as the part declares) and, when not '\0', the separator of
    // namespace and local name in the names reported.
    const char* encoding() const { return encoding_; }
    char namespaceSeparator() const { return namespaceSeparator_; }

protected:
    explicit XmlPartHandler(const char* encoding = nullptr, char namespaceSeparator = '\0')
        : encoding_(encoding)
        , namespaceSeparator_(namespaceSeparator) {}

private:
    const char* encoding_;
    char namespaceSeparator_;
};

class ZipPackage {
public:
    // The archive at `path`, or held in `bytes` (which must outlive the package); throws Error
    // naming the file when it cannot be read as one. `totalLimit` caps the bytes of all the
    // entries read together.
    ZipPackage(const std::string& path, ZipNaming naming, std::uint64_t totalLimit);
    struct InMemory {
        std::string_view bytes;
    };
    ZipPackage(InMemory memory, ZipNaming naming, std::uint64_t totalLimit);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    const std::string& what() const { return naming_.what; }
    // "WHAT CANNOT: WHY." (`why` without its full stop).
    [[noreturn]] void fail(const std::string& why) const;

    // The entry of that name, compared as the naming says.
    std::optional<std::uint64_t> findEntry(const std::string& name) const;
    // The stored (compressed) size of an entry, 0 if unknown. Bounded by the file itself.
    std::uint64_t storedEntrySize(std::uint64_t entry) const;
    // An entry's bytes as they unpack, at most `limit` of them; `name` names it in messages.
    std::unique_ptr<PartStream> openEntry(std::uint64_t entry, std::string name, std::uint64_t limit);
    // Streams an entry's XML through `handler`, refusing a document type declaration (which keeps
    // entity expansion out). An exception a handler throws stops the parser and is rethrown.
    void parseEntry(std::uint64_t entry, std::string name, std::uint64_t limit, XmlPartHandler& handler);

private:
    friend class PartStream;
    ZipPackage(ZipNaming naming, std::uint64_t totalLimit);
    void checkEntries();
    [[noreturn]] void failToOpen(int zipError) const;

    ZipNaming naming_;
    zip_t* zip_ = nullptr;
    std::uint64_t total_ = 0, totalLimit_;
};

} // namespace tablora::sheet
