#pragma once
// Lists that share one buffer are equal without a look at their elements: the screens keep a
// shallow copy of what they last showed and compare it this way on every notification, so an
// unchanged list costs nothing. (The copy is kept so that its buffer cannot be reused by
// another list meanwhile.)

#include <QList>

namespace zedaz {

template<typename T>
bool sharesData(const QList<T>& a, const QList<T>& b)
{
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}

} // namespace zedaz
