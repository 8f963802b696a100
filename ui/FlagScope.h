#pragma once
// Sets a flag for the lifetime of a scope and clears it when the scope ends,
// whichever way it ends: the "busy" marks of a window's handlers.

class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;  // clears the flag once
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};
