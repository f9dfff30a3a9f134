// The messages between the patch flow and the patch window, and the fixed texts of the patch flow.
// Patch events go out from the states; user events come back from the window's boxes. Each message class
// has a static SendEventMessage that builds the message and sends it on the event bus at once.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gameframework/event_bus.h"

namespace kavo {

struct PatchEventDefine {
    // The package could not be initialised.
    struct InitializeFailed : platform::gameframework::IEventMessage {
        static void SendEventMessage();
    };
    // A state was entered; Tips is its text.
    struct PatchStatesChange : platform::gameframework::IEventMessage {
        std::string Tips;
        static void SendEventMessage(const std::string& tips);
    };
    // Files to download were found.
    struct FoundUpdateFiles : platform::gameframework::IEventMessage {
        int TotalCount = 0;
        std::int64_t TotalSizeBytes = 0;
        static void SendEventMessage(int totalCount, std::int64_t totalSizeBytes);
    };
    struct DownloadProgressUpdate : platform::gameframework::IEventMessage {
        int TotalDownloadCount = 0;
        int CurrentDownloadCount = 0;
        std::int64_t TotalDownloadSizeBytes = 0;
        std::int64_t CurrentDownloadSizeBytes = 0;
        static void SendEventMessage(int totalDownloadCount, int currentDownloadCount,
                                     std::int64_t totalDownloadSizeBytes,
                                     std::int64_t currentDownloadSizeBytes);
    };
    struct PackageVersionUpdateFailed : platform::gameframework::IEventMessage {
        static void SendEventMessage();
    };
    struct PatchManifestUpdateFailed : platform::gameframework::IEventMessage {
        static void SendEventMessage();
    };
    // One per file that failed for good.
    struct WebFileDownloadFailed : platform::gameframework::IEventMessage {
        std::string FileName;
        std::string Error;
        static void SendEventMessage(const std::string& fileName, const std::string& error);
    };
};

struct UserEventDefine {
    struct UserTryInitialize : platform::gameframework::IEventMessage {
        static void SendEventMessage();
    };
    struct UserBeginDownloadWebFiles : platform::gameframework::IEventMessage {
        static void SendEventMessage();
    };
    struct UserTryUpdatePackageVersion : platform::gameframework::IEventMessage {
        static void SendEventMessage();
    };
    struct UserTryUpdatePatchManifest : platform::gameframework::IEventMessage {
        static void SendEventMessage();
    };
    struct UserTryDownloadWebFiles : platform::gameframework::IEventMessage {
        static void SendEventMessage();
    };
};

enum class MainStringType {
    initFailed = 0,
    newversionFailed = 1,
    checkversionFailed = 2,
    updateFailed = 3,
    downloadFailed = 4,
    createDownloader = 5,
    startDownloader = 6,
    startResource = 7,
    startScript = 8,
    startGame = 9,
    updateResourcelist = 10,
    getVersion = 11,
    loading = 12,
    createGet = 13,
};

class MainString {
  public:
    // The text of `type`; "" for a value outside 0 to 13.
    static std::string GetStringByType(MainStringType type);
};

}  // namespace kavo
