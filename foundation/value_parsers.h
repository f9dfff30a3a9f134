// Reading back the engine's text forms of vectors, quaternions and rectangles: "(1.00, 2.00, 3.00)" and
// "(x:1.00, y:2.00, width:3.00, height:4.00)". Numbers follow StrConv's locale-free grammar.
#pragma once

#include <string_view>

#include "platform/engine/math_types.h"

namespace kavo {

// "(" x "," y ")": exactly two parts, each a float (spaces around it allowed). TryParse never raises: any
// mismatch gives false and the zero vector. Parse raises FormatError "The string {0} can not convert to
// Vector2." (Vector3, Vector4 alike).
class Vector2Extensions {
  public:
    Vector2Extensions() = delete;
    static bool TryParse(std::string_view text, Vector2& v);
    static Vector2 Parse(std::string_view text);
};

class Vector3Extensions {
  public:
    Vector3Extensions() = delete;
    static bool TryParse(std::string_view text, Vector3& v);
    static Vector3 Parse(std::string_view text);
};

class Vector4Extensions {
  public:
    Vector4Extensions() = delete;
    static bool TryParse(std::string_view text, Vector4& v);
    static Vector4 Parse(std::string_view text);
};

// The text must match ^\(x:(.*), y:(.*), width:(.*), height:(.*)\)$ with four floats; Parse raises
// FormatError "The string {0} can not convert to Rect.".
class RectExtensions {
  public:
    RectExtensions() = delete;
    static bool TryParse(std::string_view text, Rect& rect);
    static Rect Parse(std::string_view text);
};

class QuaternionExtensions {
  public:
    QuaternionExtensions() = delete;
    // The text without its first and last character, split at ","; the first four parts are x, y, z, w
    // (more are ignored). A text shorter than two characters or with fewer than four parts raises
    // ArgumentError, a part that is not a number FormatError.
    static Quaternion Parse(std::string_view text);
};

}  // namespace kavo
