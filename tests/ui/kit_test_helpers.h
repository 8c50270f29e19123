#pragma once
// Helpers for the kit's widget tests: a window with an overlay, and a task started now
// whose result is read later (a dialog is answered between the two).

#include "test_support.h"
#include "zedaz_overlay.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

namespace zedaz::test {

struct KitWindow {
    QWidget window;
    QWidget* page = nullptr;

    explicit KitWindow(QSize size = {800, 600})
    {
        window.resize(size);
        page = new QWidget(&window);
        page->resize(size);
        ZedazOverlay::install(&window);
        window.show();
    }
    ZedazOverlay* overlay() const { return ZedazOverlay::of(page); }
};

template<typename T>
struct Started {
    std::optional<T> result;
    bool finished = false;
};

// Runs `task` at once; the returned state fills in when it completes.
template<typename T>
std::shared_ptr<Started<T>> start(QCoro::Task<T> task)
{
    auto state = std::make_shared<Started<T>>();
    auto runner = [](QCoro::Task<T> t, std::shared_ptr<Started<T>> s) -> QCoro::Task<void> {
        s->result = co_await std::move(t);
        s->finished = true;
    };
    runner(std::move(task), state);
    return state;
}

template<typename T>
bool finishes(const std::shared_ptr<Started<T>>& state, int timeoutMs = 5000)
{
    return waitUntil([&] { return state->finished; }, timeoutMs);
}

} // namespace zedaz::test
