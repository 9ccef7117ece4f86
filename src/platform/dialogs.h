#pragma once
#include <cstdint>
#include <string>

namespace tablora::platform {

// The open-file dialog, driven through properties as a common dialog control is.
// After showOpen() the file name holds the answer: empty (cancelled), one full path, or
// for several files the folder, NUL, name, NUL, name ... Building that string is the adapter's
// job; turning it into paths is the program's.
class OpenFileDialog {
public:
    static constexpr std::uint32_t kReadOnly = 0x1;
    static constexpr std::uint32_t kAllowMultiSelect = 0x200;
    static constexpr std::uint32_t kExplorer = 0x80000;
    static constexpr std::uint32_t kLongNames = 0x200000;

    virtual ~OpenFileDialog() = default;
    virtual void setFileName(const std::string& name) = 0;
    virtual std::string fileName() const = 0;
    virtual void setFlags(std::uint32_t flags) = 0;
    virtual void setDialogTitle(const std::string& title) = 0;
    // "Description|pattern|Description|pattern|..."
    virtual void setFilter(const std::string& filter) = 0;
    // Modal; returns when the dialog closes.
    virtual void showOpen() = 0;
};

// The folder-choice dialog. Returns the chosen folder's path, or "" when the user cancels.
// The root folder "/" is returned as "/", every other folder without a trailing "/".
class FolderDialog {
public:
    virtual ~FolderDialog() = default;
    virtual std::string browseForFolder(const std::string& prompt) = 0;
};

} // namespace tablora::platform
