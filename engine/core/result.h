/*
 * Carries either a value or an error text, with the presence of v_ alone deciding which. Callers
 * test ok() or the bool conversion first, since the accessors dereference the optional unchecked
 * and that is undefined when it is empty.
 */
#pragma once
#include <optional>
#include <string>
#include <utility>

namespace tv {

// A value or the reason there is none.
template <class T>
class Result {
public:
    // Implicit, so a function can simply return its value. Failure needs a named factory because
    // in Result<std::string> a plain string already means success.
    Result(T v) : v_(std::move(v)) {}
    static Result failure(std::string why) { Result r; r.error_ = std::move(why); return r; }
    explicit operator bool() const { return v_.has_value(); }
    bool ok() const { return v_.has_value(); }
    T& value() { return *v_; }
    const T& value() const { return *v_; }
    T& operator*() { return *v_; }
    const T& operator*() const { return *v_; }
    T* operator->() { return &*v_; }
    const T* operator->() const { return &*v_; }
    const std::string& error() const { return error_; }
private:
    Result() = default;
    std::optional<T> v_;
    std::string error_;
};

}  // namespace tv
