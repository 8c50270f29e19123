#pragma once

#include <stdexcept>
#include <string>

namespace zedaz::audio {

// Raised by the engine's start-up, by loading a file and by use before start-up; what() is
// a one-line text fit for the debug log.
struct EngineError : std::runtime_error
{
    explicit EngineError(const std::string& text) : std::runtime_error(text) {}
};

// How a source reads its file: whole into memory first, or from disk as it plays.
enum class LoadMode { Memory, Stream };

} // namespace zedaz::audio
