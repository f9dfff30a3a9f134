// Records of red-dot count and tip changes, and the formatter that turns them into lines for a debugging
// view. Nothing in the framework makes records (every node's StackList stays null); gameplay or tool code
// that keeps its own history supplies them, call stack included.
//
// Six display switches live in the stored settings (device-wide); writing any of them empties the cache of
// formatted call stacks. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "features/red_dot_key.h"

namespace kavo {

class RedDotData;

struct RedDotTime {
    int Year = 1;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

// A call stack as its creator recorded it, innermost frame first.
struct RedDotStackTrace {
    struct Frame {
        bool HasDeclaringType = true;
        std::string Namespace;  // empty when the type has none
        std::string TypeName;
        std::string MethodName;
        std::string FileName;  // empty when unknown
        int LineNumber = 0;
    };
    std::vector<Frame> Frames;
};

// Where a chain of changes began.
class FirstRedDotChangeData {
  public:
    FirstRedDotChangeData(std::shared_ptr<const RedDotData> changeData, int originalCount, int changeCount,
                          bool changeTips)
        : ChangeData(std::move(changeData)),
          OriginalCount(originalCount),
          ChangeCount(changeCount),
          ChangeTips(changeTips) {}

    std::shared_ptr<const RedDotData> ChangeData;
    int OriginalCount;
    int ChangeCount;
    bool ChangeTips;
};

struct RedDotStack {
    int Id = 0;
    RedDotTime DataTime;
    // Compared by identity: the formatted text is cached per trace object.
    std::shared_ptr<const RedDotStackTrace> StackTrace;
    ERedDotOSType RedDotOSType = ERedDotOSType::Count;
    int OriginalCount = 0;
    int ChangeCount = 0;
    bool ChangeTips = false;
    std::shared_ptr<const FirstRedDotChangeData> FirstData;
};

class RedDotStackHelper {
  public:
    RedDotStackHelper() = delete;

    // Stored as "RedDot_StackHideEngine" (default true) and so on; see the table in the .cpp.
    static bool StackHideEngine();
    static void SetStackHideEngine(bool value);
    static bool StackHideKAVOBind();
    static void SetStackHideKAVOBind(bool value);
    static bool StackHideKAVOFramework();
    static void SetStackHideKAVOFramework(bool value);
    static bool ShowStackIndex();
    static void SetShowStackIndex(bool value);
    static bool ShowFileNameStack();
    static void SetShowFileNameStack(bool value);
    static bool ShowFilePath();
    static void SetShowFilePath(bool value);

    // The change line: own when the chain began at `currentData`'s key. A record without a first node is
    // never own. An unknown kind logs "此枚举没有实现 <kind>" and gives "".
    static std::string GetOS(const RedDotStack& stack, const RedDotData* currentData);
    // "2024/03/05 - 09:07:02".
    static std::string GetTime(const RedDotStack& stack);
    // The first node's key and description, and the first change; "" without a first node.
    static std::string GetSource(const RedDotStack& stack);
    // The frames the switches let through, cached per trace; "无堆栈显示 可能都被屏蔽了" when none is.
    static std::string GetStackContent(const RedDotStack& stack);
};

}  // namespace kavo
