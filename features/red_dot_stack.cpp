/*
 * Formats change records as text for display, governed by six stored switches. Each public getter
 * and setter goes through Get or Set to a settings object that is created on first use.
 * GetStackContent filters and formats a call stack once, then serves it from a cache. Switches and
 * cache share one lazily made state, which the host registration drops, and Set empties the cache
 * because a switch can alter the formatted text.
 */
#include "features/red_dot_stack.h"

#include <map>
#include <optional>
#include <string_view>

#include "features/red_dot_data.h"
#include "features/red_dot_mgr.h"
#include "foundation/collection_pools.h"
#include "foundation/logger.h"
#include "foundation/prefs.h"
#include "platform/core/format.h"
#include "platform/core/type_registry.h"
#include "platform/runtime/host.h"

namespace kavo {

namespace {

// The values index both kSwitchDefs and HelperState::switches, so a new switch goes before
// kSwitches, which serves as the array size, and needs a row at the same position in the table.
enum Switch {
    kHideEngine,
    kHideKAVOBind,
    kHideKAVOFramework,
    kShowIndex,
    kShowFileName,
    kShowFilePath,
    kSwitches
};

// The settings key a switch is stored under, and the value it has when nothing is stored.
struct SwitchDef {
    const char* key;
    bool def;
};
constexpr SwitchDef kSwitchDefs[kSwitches] = {
    {"RedDot_StackHideEngine", true},        {"RedDot_StackHideKAVOBind", true},
    {"RedDot_StackHideKAVOFramework", true}, {"RedDot_ShowStackIndex", false},
    {"RedDot_ShowFileNameStack", true},      {"RedDot_ShowFilePath", false},
};

// Made on first use and dropped with each host, so the switches read the store of the running one.
struct HelperState {
    // Each stays empty until its switch is first read or written.
    std::optional<BoolPrefs> switches[kSwitches];
    // Ordered by ownership, so two traces with equal frames remain separate entries. The key is a
    // shared pointer: a cached trace stays alive until the cache is emptied, and its identity
    // cannot pass to a new trace meanwhile.
    std::map<std::shared_ptr<const RedDotStackTrace>, std::string, std::owner_less<>> cache;
};

std::optional<HelperState>& StateSlot() {
    // A function-local static is constructed on the first call, so it does not depend on the
    // initialisation order of other globals.
    static std::optional<HelperState> state;
    return state;
}
HelperState& State() {
    auto& slot = StateSlot();
    if (!slot) slot.emplace();
    return *slot;
}

// The callback only empties the slot; the next call to State builds a fresh one.
const platform::HostRegistration kStackHelper({"red dot stack helper", {}, nullptr, [] {
                                                   StateSlot().reset();
                                               }});

BoolPrefs& SwitchPrefs(Switch s) {
    auto& prefs = State().switches[s];
    if (!prefs) prefs.emplace(kSwitchDefs[s].key, nullptr, kSwitchDefs[s].def);
    return *prefs;
}
bool Get(Switch s) {
    return SwitchPrefs(s).Value();
}
void Set(Switch s, bool value) {
    SwitchPrefs(s).SetValue(value);
    // Runs on every write, even one that stores the value already set.
    State().cache.clear();
}

// Matches a case-sensitive substring anywhere in the namespace, so "Game.EngineTools" counts as
// Engine. An empty namespace matches none of the three and is shown.
bool Hidden(std::string_view ns) {
    return (Get(kHideEngine) && ns.find("Engine") != std::string_view::npos) ||
           (Get(kHideKAVOBind) && ns.find("KAVOBind") != std::string_view::npos) ||
           (Get(kHideKAVOFramework) && ns.find("KAVOFramework") != std::string_view::npos);
}

std::string_view LastPathPart(std::string_view path) {
    // Accepts either separator, whichever comes last: "Game\UI/Mail.cs" gives "Mail.cs", and a
    // path without a separator is returned whole.
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string BuildStackContent(const RedDotStackTrace& trace) {
    auto sb = SbPool::Get();
    const bool showIndex = Get(kShowIndex);
    const bool showFile = Get(kShowFileName);
    const bool fullPath = Get(kShowFilePath);
    // The index printed is the position in the full trace, so hidden frames leave gaps: with frame
    // 1 hidden, the lines are numbered 0 and 2.
    for (size_t i = 0; i < trace.Frames.size(); ++i) {
        const auto& frame = trace.Frames[i];
        if (!frame.HasDeclaringType || Hidden(frame.Namespace)) continue;
        *sb += Format("{0} {1}.{2} : {3} : {4}", showIndex ? std::to_string(i) : std::string(),
                      frame.Namespace, frame.TypeName, frame.MethodName, frame.LineNumber);
        if (showFile && !frame.FileName.empty()) {
            *sb += "\n";
            *sb += Format("\tFile: {0}",
                          fullPath ? std::string_view(frame.FileName) : LastPathPart(frame.FileName));
        }
        *sb += "\n\n";
    }
    return SbPool::PutAndToStr(std::move(sb));
}

}  // namespace

bool RedDotStackHelper::StackHideEngine() {
    return Get(kHideEngine);
}
void RedDotStackHelper::SetStackHideEngine(bool value) {
    Set(kHideEngine, value);
}
bool RedDotStackHelper::StackHideKAVOBind() {
    return Get(kHideKAVOBind);
}
void RedDotStackHelper::SetStackHideKAVOBind(bool value) {
    Set(kHideKAVOBind, value);
}
bool RedDotStackHelper::StackHideKAVOFramework() {
    return Get(kHideKAVOFramework);
}
void RedDotStackHelper::SetStackHideKAVOFramework(bool value) {
    Set(kHideKAVOFramework, value);
}
bool RedDotStackHelper::ShowStackIndex() {
    return Get(kShowIndex);
}
void RedDotStackHelper::SetShowStackIndex(bool value) {
    Set(kShowIndex, value);
}
bool RedDotStackHelper::ShowFileNameStack() {
    return Get(kShowFileName);
}
void RedDotStackHelper::SetShowFileNameStack(bool value) {
    Set(kShowFileName, value);
}
bool RedDotStackHelper::ShowFilePath() {
    return Get(kShowFilePath);
}
void RedDotStackHelper::SetShowFilePath(bool value) {
    Set(kShowFilePath, value);
}

std::string RedDotStackHelper::GetOS(const RedDotStack& stack, const RedDotData* currentData) {
    // Compares keys, not node pointers, so a record still counts as own after the nodes have been
    // rebuilt.
    const bool own = stack.FirstData && stack.FirstData->ChangeData && currentData &&
                     stack.FirstData->ChangeData->Key() == currentData->Key();
    auto sb = SbPool::Get();
    switch (stack.RedDotOSType) {
        case ERedDotOSType::Tips:
            *sb += Format(own ? "自己改变提示 {0}  >>  {1}  >>  {2}" : "有子类改变提示 {0}  >>  {1}  >>  {2}",
                          stack.ChangeTips, stack.OriginalCount, stack.ChangeCount);
            break;
        // An own change from 2 to 5 reads "自己改变数量 2  >>  5"; one that began at another node gets
        // the other wording.
        case ERedDotOSType::Count:
            *sb += Format(own ? "自己改变数量 {0}  >>  {1}" : "有子类改变数量 {0}  >>  {1}",
                          stack.OriginalCount, stack.ChangeCount);
            break;
        default:
            Logger::LogError("此枚举没有实现 " + EnumName(stack.RedDotOSType));
            break;
    }
    return SbPool::PutAndToStr(std::move(sb));
}

std::string RedDotStackHelper::GetTime(const RedDotStack& stack) {
    // The fields are padded and not checked as a date; a default RedDotTime reads "01/01/01 -
    // 00:00:00".
    const RedDotTime& t = stack.DataTime;
    auto sb = SbPool::Get();
    *sb += Format("{0:D2}/{1:D2}/{2:D2} - {3:D2}:{4:D2}:{5:D2}", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                  t.Second);
    return SbPool::PutAndToStr(std::move(sb));
}

std::string RedDotStackHelper::GetSource(const RedDotStack& stack) {
    const FirstRedDotChangeData* first = stack.FirstData.get();
    if (!first || !first->ChangeData) return std::string();
    const ERedDotKeyType key = first->ChangeData->Key();
    auto mgr = RedDotMgr::Inst();
    // Without a manager, or for a key without a description, the line is still built with an empty
    // name.
    const std::string des = mgr ? mgr->GetKeyDes(key) : std::string();
    auto sb = SbPool::Get();
    *sb += Format("改变的红点ID: {0}  名称: {1}", ToInt(key), des);
    *sb += Format("    当前提示: {0}  >>  {1}  >>  {2}", first->ChangeTips, first->OriginalCount,
                  first->ChangeCount);
    return SbPool::PutAndToStr(std::move(sb));
}

std::string RedDotStackHelper::GetStackContent(const RedDotStack& stack) {
    auto& cache = State().cache;
    // Records without a trace share one entry, because empty shared pointers compare equivalent
    // under owner_less.
    auto it = cache.find(stack.StackTrace);
    if (it != cache.end()) return it->second;
    std::string text = stack.StackTrace ? BuildStackContent(*stack.StackTrace) : std::string();
    // Replaced before caching, so a fully filtered trace is not formatted again on the next call.
    if (text.empty()) text = "无堆栈显示 可能都被屏蔽了";
    cache.emplace(stack.StackTrace, text);
    return text;
}

}  // namespace kavo
