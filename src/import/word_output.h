#pragma once
// The word-processor side of the import: the warning when a document engine is already running,
// and the column separation of the text formats.
#include <string>
#include <string_view>

namespace tablora::platform {
class ClipboardContent;
class MessageBox;
class WordServer;
} // namespace tablora::platform

namespace tablora::import {

// Every tab character of `text` replaced by `separator`; nothing else changes. In place for a
// one-character separator, otherwise into one new buffer. Throws std::runtime_error, before
// building anything, when the result would pass sheet::maxCopyTextBytes().
std::string separateColumns(std::string text, std::string_view separator);

// The clipboard's plain text with its columns separated by `separator`. A range copied by this
// process is written out once, straight with the separator; its text is never built with tabs
// first. Throws as separateColumns when the text would be too large.
std::string separatedText(const platform::ClipboardContent& content, std::string_view separator);

// True when a running instance could be reached and gave its name as "Microsoft Word".
// Never fails: anything that goes wrong reads as not running.
bool IsWordRunning(platform::WordServer& word);

// False: the import may go on. True: the user declined. Asks at most one question.
bool CancelIfWordOpen(platform::WordServer& word, platform::MessageBox& box);

inline constexpr const char* kWordOpenQuestion =
    "Word may be open. It is recommended that you close Word first. Use Ctrl+Alt+Del > Task Manager > "
    "WINWORD.EXE if necessary.\r\n\r\nWould you like to proceed anyway?";

} // namespace tablora::import
