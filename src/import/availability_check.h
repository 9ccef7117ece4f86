#pragma once
// Module IsInstalled: the start-up test that a document engine instance can be created.

namespace tablora::platform {
class MessageBox;
class WordServer;
} // namespace tablora::platform

namespace tablora::import {

// Defined in its own file (availability_message.cpp).
extern const char kWordMissingMessage[];

// Creates an instance and quits it; shows kWordMissingMessage when creation fails. Every failing
// step is skipped silently.
void CheckWordInstalled(platform::WordServer& word, platform::MessageBox& box);

} // namespace tablora::import
