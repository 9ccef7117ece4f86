#pragma once
// The word-processor side of the import: the warning when a document engine is already running,
// and the column separation of the text formats.
#include <string>
#include <string_view>

namespace tablora::platform {
class MessageBox;
class WordServer;
} // namespace tablora::platform

namespace tablora::import {

// Every tab character of `text` replaced by `separator`; nothing else changes.
std::string separateColumns(std::string text, std::string_view separator);

// True when a running instance could be reached and gave its name as "Microsoft Word".
// Never fails: anything that goes wrong reads as not running.
bool IsWordRunning(platform::WordServer& word);

// False: the import may go on. True: the user declined. Asks at most one question.
bool CancelIfWordOpen(platform::WordServer& word, platform::MessageBox& box);

inline constexpr const char* kWordOpenQuestion =
    "Word may be open. It is recommended that you close Word first. Use Ctrl+Alt+Del > Task Manager > "
    "WINWORD.EXE if necessary.\r\n\r\nWould you like to proceed anyway?";

} // namespace tablora::import
