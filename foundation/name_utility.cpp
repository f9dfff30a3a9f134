/*
 * Normalises member names without keeping any state. ChangeToBigName checks the prefix and passes
 * the index just past it to ToUpperByIndex, which filters the name through GetQualifiedName before
 * it changes one character. Both log unusable input and still return a string.
 */
#include "foundation/name_utility.h"

#include "foundation/logger.h"
#include "platform/core/format.h"

namespace kavo {

namespace {

// The one route to the error log of this file.
void LogError(std::string_view text) {
    Logger::LogError(text);
}

constexpr std::string_view kEmptyName = "名字是空的 无法判断 请检查";

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool NameUtility::CheckFirstName(std::string_view name, std::string_view otherName) {
    if (name.empty() || !name.starts_with(FirstName)) return false;
    return name.substr(FirstName.size()).starts_with(otherName);
}

// "(Clone)" goes first, because the character filter would strip only its brackets and leave
// "Clone" in the name.
std::string NameUtility::GetQualifiedName(std::string_view name) {
    constexpr std::string_view clone = "(Clone)";
    std::string withoutClones;
    withoutClones.reserve(name.size());
    for (size_t pos = 0; pos < name.size();) {
        if (name.substr(pos).starts_with(clone)) {
            pos += clone.size();
        } else {
            withoutClones += name[pos++];
        }
    }
    // Byte by byte: every byte of a multi-byte character is outside the set, so the character goes whole.
    std::string out;
    out.reserve(withoutClones.size());
    for (char c : withoutClones)
        if (IsNameChar(c)) out += c;
    return out;
}

std::string NameUtility::ToUpperByIndex(std::string_view name, uint32_t index) {
    if (name.empty()) {
        LogError(kEmptyName);
        return std::string(name);
    }
    std::string q = GetQualifiedName(name);
    // The index counts in the filtered name, so characters removed ahead of it shift what it
    // points at.
    if (index >= q.size()) {
        LogError(Format("替换后名称长度不符 {0} 长度:{1} < {2}", q, q.size(), index));
        return q;
    }
    char& c = q[index];
    if (c >= 'A' && c <= 'Z') return q;
    // A digit or "_" is overwritten, not shifted: "u_Com_x" at index 5 becomes "u_ComAx".
    c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : 'A';
    return q;
}

std::string NameUtility::ChangeToBigName(std::string_view name, std::string_view otherName) {
    if (name.empty()) {
        LogError(kEmptyName);
        return std::string(name);
    }
    if (!CheckFirstName(name, otherName)) {
        LogError("当前命名 不符合 u_" + std::string(otherName) + " 规范 无法检查是否大写");
        return std::string(name);
    }
    // For "u_ComtitleText" and "Com" the index is 2 + 3 = 5, giving "u_ComTitleText"; a bare
    // "u_Com" has no character 5, so it is logged and returned as it is.
    return ToUpperByIndex(name, static_cast<uint32_t>(FirstName.size() + otherName.size()));
}

}  // namespace kavo
