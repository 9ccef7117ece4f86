#include "sheet/ods/ods_settings.h"

#include "sheet/ods/ods_package.h"

namespace tablora::sheet::ods {
namespace {

class SettingsReader : public XmlHandler {
public:
    std::optional<std::string> activeTable;
    void start(N name, const Attrs& a) override {
        if (name == N::ConfigConfigItem && a.view(N::ConfigName) == "ActiveTable") {
            capturing_ = true;
            value_.clear();
        }
    }
    void end(N name) override {
        if (capturing_ && name == N::ConfigConfigItem) {
            activeTable = value_;
            done = true;
        }
    }
    void text(const char* s, int len) override {
        if (capturing_ && value_.size() < 4096) value_.append(s, std::size_t(len));
    }

private:
    bool capturing_ = false;
    std::string value_;
};

} // namespace

std::optional<std::string> readActiveTable(Archive& zip) {
    SettingsReader settings;
    parseXml(zip, "settings.xml", settings);
    return settings.activeTable;
}

} // namespace tablora::sheet::ods
