#pragma once
// settings.xml: the view settings that name the table the document opens on.
#include <optional>
#include <string>

namespace tablora::sheet::ods {

class Archive;

// The name of the active table, if the settings give one.
std::optional<std::string> readActiveTable(Archive& zip);

} // namespace tablora::sheet::ods
