#pragma once
// Module AddFolder: the folder dialog, the breadth-first folder walk and the listing of one
// folder's files, shared by the folder scan, dropped folders and the sample files.
#include "platform/dialogs.h"
#include "platform/file_system.h"
#include "platform/list_control.h"

#include <functional>
#include <string>
#include <vector>

namespace tablora::filelist {

// Folder paths, each ending in "/"; the order in which their files are appended.
using FolderList = std::vector<std::string>;

// The folder dialog: the chosen folder ("/" for the root, other folders without a trailing "/"),
// or "" when the user cancels. The dialog's owner is the window the adapter belongs to.
std::string BrowseForFolder(platform::FolderDialog& dialog, const std::string& prompt);

// Extends `list` by every folder below the listed ones, level by level (breadth first, grouped by
// parent, listing order within a parent). Hidden and system folders (a folder that cannot be read
// is one) are passed over silently with everything below them. A link to a folder is followed
// only when its target lies inside one of the folders the walk started from, and every real
// folder is walked at most once, so cycles of links end. Pending window events run once after
// each folder is listed, before each entry, and before each found folder is appended.
// A failure (a folder whose listing fails, a path longer than the system allows) throws and
// leaves `list` as it was; given `skipped`, a failure below the listed folders is handed to it
// instead, with what went wrong, and the walk passes over that folder and goes on.
using SkippedFolder = std::function<void(const std::string& why)>;
void CollectSubfolders(platform::FileSystem& fs, platform::EventPump& events, FolderList& list, bool recurse,
                       const SkippedFolder& skipped = {});

// The names (no folder part) of the files in `folder` (with or without a trailing "/") that match
// `pattern`, hidden and system files included, folders never, in listing order.
std::vector<std::string> ListFolderFiles(platform::FileSystem& fs, const std::string& folder,
                                         const std::string& pattern);

// Room for names in ListFolderFiles: 100 at first, then 50 more whenever it is full; beyond a
// thousand names it grows by half, so a huge folder costs linear time.
std::size_t NextNameListCapacity(std::size_t capacity);

// Runs one numbered step of a routine that appends files: the folder scan reports a failing step
// and goes on, a drop ends at the first failure.
using StepRunner = std::function<void(int line, const std::function<void()>& body)>;

// For each folder of `folders`, in order: drop its trailing "/", list its files matching
// `pattern`, pass over names starting with "~", and append folder "/" name to the list.
void AppendFolderTreeFiles(platform::FileSystem& fs, platform::ListControl& list, const FolderList& folders,
                           const std::string& pattern, const StepRunner& run);

} // namespace tablora::filelist
