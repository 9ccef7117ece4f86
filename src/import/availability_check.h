#pragma once
// Module IsInstalled: the start-up test that a document engine instance can be created.

namespace tablora::platform {
class MessageBox;
class WordServer;
} // namespace tablora::platform

namespace tablora::import {

inline constexpr const char* kWordMissingMessage =
    "Word is not installed on this computer. You need to have it installed to use this software.";

// Creates an instance and quits it; shows kWordMissingMessage when creation fails. Every failing
// step is skipped silently.
void CheckWordInstalled(platform::WordServer& word, platform::MessageBox& box);

} // namespace tablora::import
