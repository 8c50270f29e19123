#pragma once
// The MD5 digest of a whole file, for telling catalog songs from the user's own copies.
// Blocking: it runs on a background worker and shares nothing with the caller.

#include <QString>

namespace zedaz {

struct FileDigest {
    QString hex;   // 32 lower-case hexadecimal digits; empty on failure
    QString error; // why the file could not be read
};

FileDigest md5File(const QString& path);

} // namespace zedaz
