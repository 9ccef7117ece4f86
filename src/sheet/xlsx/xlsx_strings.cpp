// sharedStrings.xml: the text of each string item, its rich-text runs joined and its phonetic runs
// left out.
#include "sheet/workbook.h"
#include "sheet/xlsx/xlsx_package.h"
#include "sheet/xlsx/xlsx_parts.h"
#include "sheet/xlsx/xlsx_values.h"

namespace tablora::sheet::xlsx {

namespace {

class SharedStringsHandler : public XmlHandler {
public:
    explicit SharedStringsHandler(SharedStrings& s)
        : s_(s) {}
    void start(std::string_view name, const char**) override {
        if (name == "si") {
            start_ = s_.pool.size();
            inItem_ = true;
        } else if (name == "rPh") {
            ++phonetic_;
        } else if (name == "t" && inItem_ && phonetic_ == 0) {
            wantText_ = true;
        }
    }
    void end(std::string_view name) override {
        if (name == "t") {
            wantText_ = false;
        } else if (name == "rPh") {
            if (phonetic_ > 0) --phonetic_;
        } else if (name == "si" && inItem_) {
            inItem_ = false;
            decodeEscapes(s_.pool, start_);
            if (s_.pool.size() > 0xFFFFFFFFu) throw Error("its shared strings hold more than 4 GB of text");
            s_.items.emplace_back(static_cast<std::uint32_t>(start_),
                                  static_cast<std::uint32_t>(s_.pool.size() - start_));
        }
    }
    void text(const char* t, int n) override { s_.pool.append(t, static_cast<std::size_t>(n)); }

private:
    SharedStrings& s_;
    std::size_t start_ = 0;
    bool inItem_ = false;
    int phonetic_ = 0;
};

} // namespace

void readSharedStrings(Package& package, const std::string& part, SharedStrings& out) {
    SharedStringsHandler handler(out);
    out.read = package.read(part, handler);
}

} // namespace tablora::sheet::xlsx
