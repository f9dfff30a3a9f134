// Reads the application's packaged files on Android, where they are reached through the current
// activity's asset manager rather than the file system. A static service for the downloaded code; main
// thread only.
#pragma once

#include <string>
#include <unordered_set>

namespace kavo {

class PackagedFiles {
  public:
    // The whole file decoded as UTF-8 (invalid bytes become U+FFFD). A missing file raises the host's
    // error (platform::AndroidHostError); without an asset manager an error is logged and "" returned.
    static std::string ReadAllText(const std::string& filePath);

    // Whether the packaged folder of `filePath` lists its file name. Each folder is listed once.
    static bool Existed(const std::string& filePath);

    // Forgets the asset manager and the folder listings, so that the next call initialises again
    // (a new host, or a test).
    static void ResetState();

  private:
    static const std::unordered_set<std::string>& GetFilesInDir(const std::string& dir);
};

}  // namespace kavo
