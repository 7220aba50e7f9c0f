/*
 * Lets a function return either a value or the reason for its failure. Callers test ok() or the
 * bool conversion before reading a side, since reading the wrong one throws std::logic_error. The
 * void form holds just an optional error.
 */
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace caisse {

// The failure side of a Result, built with err(...).
template <class E>
struct Err {
    E error;
};

template <class E>
Err<std::decay_t<E>> err(E&& e) {
    return {std::forward<E>(e)};
}
// Chosen over the template for string literals, which would otherwise be stored as a bare const
// char* instead of an owned string.
inline Err<std::string> err(const char* e) { return {std::string(e)}; }

// A value or the reason it could not be produced. Failures that are answers
// (error codes for the page) travel in this; exceptions are for bugs only.
template <class T, class E = std::string>
class [[nodiscard]] Result {
public:
    // Implicit, so a function can simply return its value. The side is picked by index rather than
    // type, which keeps Result<std::string> unambiguous although both alternatives are strings.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <class E2>
    Result(Err<E2> e) : state_(std::in_place_index<1>, std::move(e.error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return checked_value(); }
    // The const_cast shares one check between both overloads; checked_value changes nothing, and
    // the result is const again.
    const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
    T&& value() && { return std::move(checked_value()); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const& {
        if (ok()) throw std::logic_error("Result::error() on a value");
        return std::get<1>(state_);
    }
    // On an expiring Result the error is moved out instead of copied.
    E&& error() && {
        if (ok()) throw std::logic_error("Result::error() on a value");
        return std::move(std::get<1>(state_));
    }

private:
    T& checked_value() {
        if (!ok()) throw std::logic_error("Result::value() on an error: " + describe());
        return std::get<0>(state_);
    }
    std::string describe() const {
        // Decided at compile time, so error types without a string conversion still compile and
        // show a fixed text.
        if constexpr (std::is_convertible_v<const E&, std::string>) {
            return std::string(std::get<1>(state_));
        } else {
            return "(error)";
        }
    }
    std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
public:
    // No error means success, so a default-constructed result is ok and "return {};" reports
    // success.
    Result() = default;
    template <class E2>
    Result(Err<E2> e) : error_(std::move(e.error)) {}

    bool ok() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }
    void value() const {
        if (!ok()) throw std::logic_error("Result::value() on an error");
    }
    const E& error() const& {
        if (ok()) throw std::logic_error("Result::error() on a value");
        return *error_;
    }

private:
    std::optional<E> error_;
};

}  // namespace caisse
