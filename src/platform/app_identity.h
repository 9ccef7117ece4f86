#pragma once
// Names and addresses the program shows or uses everywhere.

namespace tablora {

inline constexpr const char* kAppTitle = "Tablora";
inline constexpr const char* kSettingsOrganisation = "Quenwick";
inline constexpr const char* kSettingsApplication = "Tablora";
inline constexpr const char* kSettingsSection = "Tablora";
inline constexpr const char* kSupportAddress = "support@tablora.example";

} // namespace tablora
