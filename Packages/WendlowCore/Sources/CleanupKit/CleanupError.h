#pragma once

#include <exception>

// The cleanup engine's own error: no model is loaded when a request needs one. It carries no
// text; the dictation session words its notice.
class CleanupError : public std::exception
{
public:
    enum class Kind { notReady };

    static CleanupError notReady() { return CleanupError(Kind::notReady); }

    Kind kind() const { return m_kind; }
    const char *what() const noexcept override { return "cleanup model not ready"; }

private:
    explicit CleanupError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
};
