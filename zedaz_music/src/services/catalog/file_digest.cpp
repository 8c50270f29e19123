#include "catalog/file_digest.h"

#include <QCryptographicHash>
#include <QFile>

namespace zedaz {

FileDigest md5File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {{}, file.errorString()};
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Large reads without Qt's buffer keep the digest at the speed of the disk cache.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got < 0)
            return {{}, file.errorString()};
        if (got == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), got));
    }
    return {QString::fromLatin1(hash.result().toHex()), {}};
}

} // namespace zedaz
