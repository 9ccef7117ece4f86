#pragma once
// The word-processor side of the import: the warning when a document engine is already running,
// and the column separation of the text formats.
#include "sheet/range.h"

#include <cstddef>
#include <memory>
#include <optional>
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

// The clipboard's plain text with its columns separated by a separator, made a piece of whole
// rows at a time so that typing it piece by piece never holds it whole beside the range it comes
// from and the paragraphs it becomes. A range copied by this process is written out straight with
// the separator; its text is never built with tabs first. Another program's text is one piece.
class SeparatedText {
public:
    static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

    // Throws as separateColumns, before building anything, when the text would be too large.
    SeparatedText(const platform::ClipboardContent& content, std::string_view separator);
    // Replaces `piece` with the next piece; false once the whole text has come. The first piece
    // comes even when the text is empty.
    bool next(std::string& piece);

private:
    std::shared_ptr<const sheet::CopiedRange> range_;
    std::optional<sheet::PlainTextPieces> pieces_;
    std::string whole_;
    bool given_ = false;
};

// True when a running instance could be reached and gave its name as "Microsoft Word".
// Never fails: anything that goes wrong reads as not running.
bool IsWordRunning(platform::WordServer& word);

// False: the import may go on. True: the user declined. Asks at most one question.
bool CancelIfWordOpen(platform::WordServer& word, platform::MessageBox& box);

inline constexpr const char* kWordOpenQuestion =
    "Word may be open. It is recommended that you close Word first. Use Ctrl+Alt+Del > Task Manager > "
    "WINWORD.EXE if necessary.\r\n\r\nWould you like to proceed anyway?";

} // namespace tablora::import
