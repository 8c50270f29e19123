#pragma once
// Helpers shared by the test executables: fixture paths, temporary folders and
// bounded waits for coroutines and conditions, so a hang fails instead of freezing CI.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace zedaz::test {

// A file under tests/data of the source tree.
QString fixture(const QString& relativePath);

// Runs the event loop until `done` answers true or `timeoutMs` has passed; true when done.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Runs the event loop for `ms` milliseconds.
void spin(int ms);

// Awaits a task from plain test code; nullopt when it did not finish in time.
template<typename T>
std::optional<T> await(QCoro::Task<T> task, int timeoutMs = 10000)
{
    // Shared state: a task that outlives a timed-out wait must not write into a dead frame.
    struct State { std::optional<T> result; bool finished = false; };
    auto state = std::make_shared<State>();
    auto runner = [](QCoro::Task<T> t, std::shared_ptr<State> s) -> QCoro::Task<void> {
        s->result = co_await std::move(t);
        s->finished = true;
    };
    auto started = runner(std::move(task), state);
    waitUntil([&] { return state->finished; }, timeoutMs);
    return state->finished ? state->result : std::nullopt;
}

// Awaits a task without a result; false when it did not finish in time.
bool awaitVoid(QCoro::Task<void> task, int timeoutMs = 10000);

} // namespace zedaz::test
