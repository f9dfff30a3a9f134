// An in-memory Android host for tests and headless runs: packaged files from a table, call counters,
// short reads and injected failures, and the activity's side of the engine scene object: it remembers the
// name given by "setEngineSceneObjectName" and sends messages to that object.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/android/android_host.h"

namespace kavo::platform {

class FakeAndroidHost final : public AndroidHost, public std::enable_shared_from_this<FakeAndroidHost> {
  public:
    // What the host is missing, to exercise the failure paths.
    bool hasPlayerClass = true;
    bool hasActivity = true;
    bool hasAssetManager = true;

    // Stream behaviour: at most this many bytes per read (0 = all that fit); the value Available() reports
    // (-1 = the bytes left); a read that throws AndroidHostError after the given number of reads (-1 =
    // never).
    int maxReadChunk = 0;
    int availableHint = -1;
    int failReadAfter = -1;

    // Adds a packaged file; its folders appear in the listings.
    void AddFile(const std::string& path, const std::string& bytes);

    int ListCalls(const std::string& dir) const;
    int TotalListCalls() const;
    int OpenCalls() const { return m_openCalls; }
    int ReadCalls() const { return m_readCalls; }
    int CloseCalls() const { return m_closeCalls; }
    // Streams opened and not yet closed.
    int OpenStreams() const { return m_openCalls - m_closeCalls - m_failedOpens; }

    // The activity's void calls with one text argument, in order ({method, argument}). The activity knows
    // only "setEngineSceneObjectName"; any other method throws AndroidHostError (and is still recorded).
    const std::vector<std::pair<std::string, std::string>>& VoidCalls() const { return m_voidCalls; }
    // The name last given by "setEngineSceneObjectName"; empty before.
    const std::string& EngineSceneObjectName() const { return m_engineSceneObjectName; }
    // What the activity does with the user's answer: SendHostMessage to the named object (false when no
    // name was given yet, or nothing took the message).
    bool SendToEngineSceneObject(std::string_view method, const std::string& argument);

    bool HasPlayerClass() override { return hasPlayerClass; }
    std::shared_ptr<AndroidActivity> CurrentActivity() override;

  private:
    class Activity;
    class AssetManager;
    class Stream;

    std::map<std::string, std::string> m_files;
    std::map<std::string, int> m_listCalls;
    std::vector<std::pair<std::string, std::string>> m_voidCalls;
    std::string m_engineSceneObjectName;
    int m_openCalls = 0;
    int m_failedOpens = 0;
    int m_readCalls = 0;
    int m_closeCalls = 0;
};

}  // namespace kavo::platform
