#pragma once
// The OpenDocument package: its ZIP archive (sheet/zip_package.h) read under the limits of
// OdsLimits, checked to be an unencrypted spreadsheet, and its parts' XML streamed with the names
// of elements and attributes looked up.
#include "sheet/ods/ods_names.h"
#include "sheet/ods/ods_reader.h"
#include "sheet/zip_package.h"

#include <string>
#include <string_view>

namespace tablora::sheet::ods {

class Archive : public ZipPackage {
public:
    // Opens an archive held in `bytes` (named `what` in messages) or at `path`; throws Error when
    // it cannot be read as one. Its errors read "WHAT cannot be opened: WHY."
    Archive(std::string_view bytes, const std::string& what, const OdsLimits& limits);
    Archive(const std::string& path, const OdsLimits& limits);

    const OdsLimits& limits() const { return limits_; }

    // Refuses anything but an unencrypted OpenDocument spreadsheet (mimetype, content.xml, manifest).
    void checkSpreadsheet();

private:
    // A small part's bytes, "" when it does not exist.
    std::string readSmall(const char* name, std::uint64_t cap);

    OdsLimits limits_;
};

// Element and text callbacks for one part.
class XmlHandler : public XmlPartHandler {
public:
    XmlHandler()
        : XmlPartHandler("UTF-8", kNameSeparator) {}
    virtual void start(N name, const Attrs& attrs) = 0;
    virtual void end(N name) = 0;
    virtual void text(const char*, int) {}
    bool done = false; // set to stop reading early

    void startElement(const char* name, const char** attributes) final {
        start(lookup(name), Attrs(attributes));
    }
    void endElement(const char* name) final { end(lookup(name)); }
    void characters(const char* s, int length) final { text(s, length); }
    bool finished() const final { return done; }
};

// Streams one part through `handler`; nothing when the part does not exist.
void parseXml(Archive& zip, const char* part, XmlHandler& handler);

} // namespace tablora::sheet::ods
