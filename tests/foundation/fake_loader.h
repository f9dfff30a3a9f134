// An in-memory loader behind KAVOLoadDI for the asset-loading tests: named objects, a new counted handle
// per successful load, programmable failures, throws, zero handles and held-back asynchronous loads.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/kavo_load_helper.h"
#include "platform/async/task_completion_source.h"
#include "platform/core/engine_object.h"

namespace kavo::test {

// Handles come from one place, Answer, for both kinds of load. The installed delegates capture
// this object, so it must stay at its address and outlive their use.
class FakeLoader {
  public:
    // Succeed applies to a name without a setting, but a name with no asset still fails.
    enum class Mode { Succeed, Fail, Throw, ZeroHandle };

    struct Call {
        std::string pkg;
        std::string res;
        const TypeInfo* type;
    };

    // The object served for `res` (in any package).
    void Add(std::string res, std::shared_ptr<platform::EngineObject> asset) {
        // A second Add under the same name replaces the object served.
        m_assets[std::move(res)] = std::move(asset);
    }
    void SetMode(std::string res, Mode mode) { m_modes[std::move(res)] = mode; }
    // Asynchronous loads wait for Complete() while held.
    void SetHoldAsync(bool hold) { m_hold = hold; }

    // Sets all five delegates.
    void Install() {
        KAVOLoadDI::SetLoadAssetFunc(
            [this](std::string_view pkg, std::string_view res, const TypeInfo& type) {
                // Recorded before answering, so a load that fails or throws is counted too.
                syncCalls.push_back({std::string(pkg), std::string(res), &type});
                return Answer(res);
            });
        KAVOLoadDI::SetLoadAssetAsyncFunc([this](std::string_view pkg, std::string_view res,
                                                 const TypeInfo& type) -> Task<LoadAssetResult> {
            asyncCalls.push_back({std::string(pkg), std::string(res), &type});
            // This delegate is a plain function and no coroutine: in Throw mode the exception
            // leaves at the call and not through the task.
            if (!m_hold) return FromResult(Answer(res));
            m_pending.push_back({std::string(res), TaskCompletionSource<LoadAssetResult>()});
            return m_pending.back().source.GetTask();
        });
        // Looks only at whether an asset exists; the mode set for the name has no influence.
        KAVOLoadDI::SetVerifyAssetValidityFunc(
            [this](std::string_view, std::string_view res) { return m_assets.count(std::string(res)) > 0; });
        KAVOLoadDI::SetReleaseAction([this](int handle) {
            released.push_back(handle);
            // Erase returns 0 for a handle that is not live, which catches a double release.
            if (!m_live.erase(handle)) ++badReleases;
        });
        KAVOLoadDI::SetReleaseAllAction([this] {
            ++releaseAllCalls;
            m_live.clear();
        });
    }

    // Completes the held loads, oldest first.
    void Complete() {
        // Taken out first, because completing a task can run code that starts another held load
        // and adds to m_pending during the loop.
        auto pending = std::move(m_pending);
        m_pending.clear();
        for (auto& p : pending) {
            if (ModeOf(p.res) == Mode::Throw) {
                p.source.SetException(std::make_exception_ptr(std::runtime_error("load failed: " + p.res)));
            } else {
                // Mode and handle are settled now and not at the request, so a synchronous load
                // made in between gets the lower handle.
                p.source.SetResult(Answer(p.res));
            }
        }
    }
    size_t PendingCount() const { return m_pending.size(); }
    // Handles given out and not given back.
    const std::set<int>& LiveHandles() const { return m_live; }
    // Gives 0 before the first successful load.
    int LastHandle() const { return m_nextHandle - 1; }

    std::vector<Call> syncCalls;
    std::vector<Call> asyncCalls;
    // Asynchronous loads asked for `res`.
    int AsyncLoadsOf(std::string_view res) const {
        int n = 0;
        for (const Call& c : asyncCalls)
            n += c.res == res ? 1 : 0;
        return n;
    }
    // Kept in order of release, including releases also counted as bad.
    std::vector<int> released;
    int badReleases = 0;  // releases of a handle that was not live (double or unknown)
    int releaseAllCalls = 0;

  private:
    struct Pending {
        std::string res;
        TaskCompletionSource<LoadAssetResult> source;
    };

    Mode ModeOf(const std::string& res) const {
        auto it = m_modes.find(res);
        return it == m_modes.end() ? Mode::Succeed : it->second;
    }

    LoadAssetResult Answer(std::string_view res) {
        std::string name(res);
        Mode mode = ModeOf(name);
        // Throwing is decided before the asset is looked up, so it works for unknown names as
        // well.
        if (mode == Mode::Throw) throw std::runtime_error("load failed: " + name);
        auto it = m_assets.find(name);
        if (mode == Mode::Fail || it == m_assets.end()) return {nullptr, 0};
        // The asset is real but no handle is recorded as live, so a release of it would count as
        // bad.
        if (mode == Mode::ZeroHandle) return {it->second, 0};
        int handle = m_nextHandle++;
        m_live.insert(handle);
        return {it->second, handle};
    }

    std::map<std::string, std::shared_ptr<platform::EngineObject>> m_assets;
    std::map<std::string, Mode> m_modes;
    std::vector<Pending> m_pending;
    std::set<int> m_live;
    // Starts at 1 because 0 means that there is no handle to release.
    int m_nextHandle = 1;
    bool m_hold = false;
};

}  // namespace kavo::test
