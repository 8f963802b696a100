#pragma once
// A message argument that owns its data: nothing, a 64-bit integer, a UTF-8
// text, or any copyable value. Messages are queued across threads, so an
// argument never points into the sender's memory. Copyable; not thread-safe
// by itself (each queued message has its own copy).

#include <any>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

// Result of a message handler.
using LRESULT = std::int64_t;

// The system messages the program uses; its own messages start at WM_USER.
inline constexpr unsigned WM_DESTROY = 0x2;
// The window was minimised (wParam SIZE_MINIMIZED) or given back its size.
inline constexpr unsigned WM_SIZE = 0x5;
inline constexpr unsigned SIZE_RESTORED = 0;
inline constexpr unsigned SIZE_MINIMIZED = 1;
inline constexpr unsigned WM_CLOSE = 0x10;
// The program is activated from outside (wParam 1): a second start asked
// the copy that runs to show its window.
inline constexpr unsigned WM_ACTIVATEAPP = 0x1C;
inline constexpr unsigned WM_TIMER = 0x113;
inline constexpr unsigned WM_USER = 0x400;

class Param {
public:
    Param() = default;
    Param(std::nullptr_t) {}

    template <typename T>
    requires std::is_integral_v<T> || std::is_enum_v<T> Param(T value) : value_(static_cast<std::int64_t>(value)) {}

    Param(const char* text) : value_(std::string(text ? text : "")) {}
    Param(std::string text) : value_(std::move(text)) {}

    // Any other copyable value, kept as is; read it back with As<T>().
    template <typename T>
    static Param Of(T value) {
        Param p;
        if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
            p.value_ = static_cast<std::int64_t>(value);
        } else if constexpr (std::is_convertible_v<T, std::string>) {
            p.value_ = std::string(std::move(value));
        } else {
            p.value_ = std::any(std::move(value));
        }
        return p;
    }

    bool IsEmpty() const { return std::holds_alternative<std::monostate>(value_); }
    bool IsInt() const { return std::holds_alternative<std::int64_t>(value_); }
    bool IsText() const { return std::holds_alternative<std::string>(value_); }

    // The integer, or 0 when the argument is not an integer.
    std::int64_t Int() const {
        const auto* v = std::get_if<std::int64_t>(&value_);
        return v ? *v : 0;
    }

    // The text, or an empty text when the argument is not a text.
    const std::string& Text() const {
        static const std::string empty;
        const auto* v = std::get_if<std::string>(&value_);
        return v ? *v : empty;
    }

    // The value when it is a T, else null. Integers are std::int64_t, texts std::string.
    template <typename T>
    const T* As() const {
        if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::string>) {
            return std::get_if<T>(&value_);
        } else {
            const auto* any = std::get_if<std::any>(&value_);
            return any ? std::any_cast<T>(any) : nullptr;
        }
    }

private:
    std::variant<std::monostate, std::int64_t, std::string, std::any> value_;
};

}  // namespace platform
