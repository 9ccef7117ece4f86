#pragma once
// The OpenDocument package: a ZIP archive whose parts are read with checked, counted decompression
// and streamed through expat. The limits of OdsLimits apply to the bytes actually produced.
#include "sheet/ods/ods_names.h"
#include "sheet/ods/ods_reader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct zip zip_t;

namespace tablora::sheet::ods {

class Archive {
public:
    // Opens an archive; throws Error naming `what` (or the path) when it cannot be read as one.
    static std::unique_ptr<Archive> fromMemory(std::string_view bytes, const std::string& what,
                                               const OdsLimits& limits);
    static std::unique_ptr<Archive> fromFile(const std::string& path, const OdsLimits& limits);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // "WHAT cannot be opened: WHY"
    [[noreturn]] void fail(const std::string& why) const;
    const std::string& what() const { return what_; }
    const OdsLimits& limits() const { return limits_; }

    // Refuses anything but an unencrypted OpenDocument spreadsheet (mimetype, content.xml, manifest).
    void checkSpreadsheet();

    std::optional<std::uint64_t> find(const char* name) const;

    // Streams a part to sink(data, size) -> bool (false: stop early). Throws on damage or size.
    void stream(std::uint64_t index, const char* name, std::uint64_t cap,
                const std::function<bool(const char*, std::size_t)>& sink);

private:
    Archive(zip_t* z, std::string what, const OdsLimits& limits);
    static std::unique_ptr<Archive> checked(std::unique_ptr<Archive> archive);
    void refuseDuplicateNames() const;
    std::string readSmall(const char* name, std::uint64_t cap);

    zip_t* z_;
    std::string what_;
    OdsLimits limits_;
    std::uint64_t total_ = 0;
};

// Element and text callbacks for one part.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void start(N name, const Attrs& attrs) = 0;
    virtual void end(N name) = 0;
    virtual void text(const char*, int) {}
    bool done = false; // set to stop reading early
};

// Streams one part through `handler`; nothing when the part does not exist. Handlers never let an
// exception cross expat: it is kept and rethrown afterwards.
void parseXml(Archive& zip, const char* part, XmlHandler& handler);

} // namespace tablora::sheet::ods
