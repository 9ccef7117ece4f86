#pragma once
// Files and folders dropped onto the list, and the same expansion for paths given on the command
// line: a file is appended unchanged, a folder is walked and every file below it appended.
#include "filelist/file_list.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tablora::filelist {

inline constexpr const char* kUriListFormat = "text/uri-list";

// What a drag over the list is told: refused, or a copy (never a move, so the source never
// removes the dropped files).
enum class DropEffect { None = 0, Copy = 1 };

// A drag is accepted only when it offers a list of files: the "text/uri-list" format whose URLs
// are all local file URLs (at least one). `uriList` is that format's data ("" when not offered).
DropEffect ListView1_OLEDragOver(const std::vector<std::string>& formats, const std::string& uriList);

// The URLs of "text/uri-list" data, in order (comment lines and blank lines skipped).
std::vector<std::string> ParseUriList(const std::string& uriList);
// The local path of a file URL ("file:///a%20b" -> "/a b"; "file://localhost/..." too), without a
// trailing "/" except for the root, or nothing for any other URL.
std::optional<std::string> FileUrlToPath(const std::string& url);
// The dropped paths of "text/uri-list" data, in order; URLs that are not local files are left out.
std::vector<std::string> DroppedPaths(const std::string& uriList);

// Appends the dropped paths, in order: a folder (found by a folder listing and carrying the folder
// attribute) is walked and its files matching "*.*" appended, names starting with "~" passed
// over; anything else is appended exactly as dropped. Pending window events run during the walk.
// A failure is reported with the error report and ends the handling; entries already appended
// stay.
void ListView1_OLEDragDrop(const FileListContext& c, const std::vector<std::string>& paths);

// Drops waiting their turn. The window takes a drop at once and hands it here; the drops are then
// handled one after the other, in the order they came. A drop that arrives while another is being
// handled (its walk lets window events run) waits until that one is done.
class DropQueue {
public:
    // Adds one drop's paths. True when the caller must arrange for run() to be called (none is
    // arranged yet and none is running).
    bool add(std::vector<std::string> paths);
    // Hands every waiting drop to `handle`, in order, also those that arrive meanwhile. A call
    // made while it runs returns at once.
    void run(const std::function<void(const std::vector<std::string>&)>& handle);
    std::size_t waiting() const { return waiting_.size(); }

private:
    std::deque<std::vector<std::string>> waiting_;
    bool arranged_ = false;
    bool running_ = false;
};

// True when a dropped path counts as a folder. Never throws: a path that cannot be examined is a file.
bool IsDroppedFolder(platform::FileSystem& fs, const std::string& path);

// The command line's PATH arguments expanded exactly as a drop: files unchanged, folders walked.
// A trailing "/" typed after a folder name is dropped first. A folder that cannot be walked is
// reported with what went wrong, and the other arguments are expanded all the same; a subfolder
// that cannot be walked is reported and passed over, and the rest of its tree expanded.
std::vector<std::string> ExpandPathArguments(platform::FileSystem& fs, const std::vector<std::string>& args,
                                             const std::function<void(const std::string&)>& report);

} // namespace tablora::filelist
