#pragma once
#include <optional>
#include <string>

namespace tablora::platform {

// The per-user key-value store of text values. The scope (organisation "Quenwick",
// application "Tablora", section "Tablora") is fixed by the adapter.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> get(const std::string& key) const = 0;
    virtual void set(const std::string& key, const std::string& value) = 0;
};

} // namespace tablora::platform
