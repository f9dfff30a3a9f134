/*
 * Publishes the patch flow's messages on the event bus and holds the flow's display texts. A
 * message without data is sent as an empty object whose type says everything; one with data is
 * filled in as a local first. Texts are found by the numeric value of their enum and returned with
 * their placeholders unfilled.
 */
#include "startup/patch/patch_events.h"

#include <array>

namespace kavo {

using platform::gameframework::EventBus;

void PatchEventDefine::InitializeFailed::SendEventMessage() {
    EventBus::SendMessage(InitializeFailed{});
}

void PatchEventDefine::PatchStatesChange::SendEventMessage(const std::string& tips) {
    PatchStatesChange message;
    message.Tips = tips;
    EventBus::SendMessage(message);
}

void PatchEventDefine::FoundUpdateFiles::SendEventMessage(int totalCount, std::int64_t totalSizeBytes) {
    FoundUpdateFiles message;
    message.TotalCount = totalCount;
    // Sent in bytes, while the text about a new version speaks of MB, so whoever fills in that
    // text has to convert.
    message.TotalSizeBytes = totalSizeBytes;
    EventBus::SendMessage(message);
}

// In both pairs the total comes before the current value, and swapping them still compiles. The
// arguments 10, 3, 2000, 600 mean 3 of 10 files and 600 of 2000 bytes.
void PatchEventDefine::DownloadProgressUpdate::SendEventMessage(int totalDownloadCount,
                                                                int currentDownloadCount,
                                                                std::int64_t totalDownloadSizeBytes,
                                                                std::int64_t currentDownloadSizeBytes) {
    DownloadProgressUpdate message;
    message.TotalDownloadCount = totalDownloadCount;
    message.CurrentDownloadCount = currentDownloadCount;
    message.TotalDownloadSizeBytes = totalDownloadSizeBytes;
    message.CurrentDownloadSizeBytes = currentDownloadSizeBytes;
    EventBus::SendMessage(message);
}

void PatchEventDefine::PackageVersionUpdateFailed::SendEventMessage() {
    EventBus::SendMessage(PackageVersionUpdateFailed{});
}

void PatchEventDefine::PatchManifestUpdateFailed::SendEventMessage() {
    EventBus::SendMessage(PatchManifestUpdateFailed{});
}

void PatchEventDefine::WebFileDownloadFailed::SendEventMessage(const std::string& fileName,
                                                               const std::string& error) {
    // The failure text has a slot for one value only, so the file name and the error travel as
    // separate fields.
    WebFileDownloadFailed message;
    message.FileName = fileName;
    message.Error = error;
    EventBus::SendMessage(message);
}

void UserEventDefine::UserTryInitialize::SendEventMessage() {
    EventBus::SendMessage(UserTryInitialize{});
}

void UserEventDefine::UserBeginDownloadWebFiles::SendEventMessage() {
    EventBus::SendMessage(UserBeginDownloadWebFiles{});
}

void UserEventDefine::UserTryUpdatePackageVersion::SendEventMessage() {
    EventBus::SendMessage(UserTryUpdatePackageVersion{});
}

void UserEventDefine::UserTryUpdatePatchManifest::SendEventMessage() {
    EventBus::SendMessage(UserTryUpdatePatchManifest{});
}

void UserEventDefine::UserTryDownloadWebFiles::SendEventMessage() {
    EventBus::SendMessage(UserTryDownloadWebFiles{});
}

std::string MainString::GetStringByType(MainStringType type) {
    // The order must follow MainStringType, since inserting a text in the middle shifts those
    // after it. The size must match too: more than 14 texts do not compile, while fewer leave null
    // pointers at the end, from which no std::string may be built.
    static const std::array<const char*, 14> kTexts = {
        "初始化包失败 !",
        "发现新版本, 需要更新{0}个文件，共计{1}MB",
        "校验版本失败，请检查网络连接！",
        "更新失败，请检查网络连接！",
        "下载文件失败 : {0}",
        "创建补丁下载器！",
        "开始下载补丁文件！",
        "初始化资源包！",
        "初始化代码包！",
        "开始游戏！",
        "更新资源清单！",
        "获取最新的资源版本！",
        "加载中",
        "创建角色获得",
    };
    const int index = static_cast<int>(type);
    // A value cast from outside the table, such as -1 or 14, gives an empty string instead of a
    // read past the array; 13 is the last valid index.
    if (index < 0 || index >= static_cast<int>(kTexts.size())) return {};
    return kTexts[static_cast<std::size_t>(index)];
}

}  // namespace kavo
