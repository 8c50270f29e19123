// The HTTP side of the catalog sync against a real HTTPS server on 127.0.0.1: charset rules,
// catalog bodies, names that must not leave the download folder, certificate checks, time
// limits, and downloads that replace a file only when they are complete.
#include "catalog/catalog_client.h"
#include "catalog_sync_server.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zedaz::CatalogClient;
using zedaz::CatalogError;
using namespace zedaz::test;
using namespace std::chrono_literals;

namespace {

// Each row feeds raw bytes and a Content-Type header to decodeBody() and names the text that must
// come out. The media type, the parameter name and the charset name match in any letter case, and
// the charset may be quoted.
TEST(CatalogText, charsetRules)
{
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray contentType;
        QString expected;
    };
    // U+00E9 is the bytes c3 a9 in UTF-8, the single byte e9 in Latin-1 and e9 00 in UTF-16LE, so
    // each result shows which decoder ran: c3 a9 read as Latin-1 gives two characters instead of
    // one. The utf16 row passes its length of 2, since a plain literal would end at the zero byte.
    const Case cases[] = {
        {"jsonWithoutCharsetIsUtf8", "\xc3\xa9", "application/json", QStringLiteral("\u00e9")},
        {"namedCharsetWins", "\xe9", "application/json; charset=iso-8859-1", QStringLiteral("\u00e9")},
        {"quotedAndCasedCharset", "\xc3\xa9", "Application/JSON; Charset=\"UTF-8\"", QStringLiteral("\u00e9")},
        {"utf16", QByteArray("\xe9\x00", 2), "application/json; charset=utf-16le", QStringLiteral("\u00e9")},
        {"otherTypeWithoutCharsetIsLatin1", "\xc3\xa9", "text/plain", QStringLiteral("\u00c3\u00a9")},
        {"noTypeIsLatin1", "\xc3\xa9", "", QStringLiteral("\u00c3\u00a9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CatalogClient::decodeBody(c.body, c.contentType), c.expected);
    }
    // An unknown charset is an error; there is no fallback to UTF-8 or Latin-1.
    EXPECT_THROW(CatalogClient::decodeBody("[]", "application/json; charset=no-such-charset"), CatalogError);
    // The byte ff cannot occur in UTF-8, so this holds only while decoding is strict and puts no
    // replacement character in its place.
    EXPECT_THROW(CatalogClient::decodeBody("[\"\xff\"]", "application/json"), CatalogError);
}

TEST(CatalogText, bodyMustBeAJsonArray)
{
    EXPECT_EQ(CatalogClient::catalogArray(QStringLiteral(" [ {\"name\": \"a.mp3\"} ] ")).size(), 1);
    // Apart from wrong top-level types, the list holds a cut-off array, an empty body and a second
    // array after a complete one, which must not be ignored as trailing text.
    for (const char* body : {"{}", "\"[]\"", "[", "", "null", "[] []"}) {
        SCOPED_TRACE(body);
        EXPECT_THROW(CatalogClient::catalogArray(QString::fromLatin1(body)), CatalogError);
    }
}

TEST(CatalogText, onlyPlainFileNamesAreAccepted)
{
    // Dots inside or in front of a name are fine. "conference.mp3" and "com10.mp3" begin like the
    // Windows devices con and com1 but are ordinary names, so a check by prefix would be too
    // strict.
    for (const char* name : {"song.mp3", "My Song (2).flac", ".hidden.mp3", "song..mp3", "conference.mp3",
                             "com10.mp3", "\xc3\xa4\xc3\xa4.ogg"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(CatalogClient::isPlainFileName(QString::fromUtf8(name)));
    }
    // These names are refused on every platform: dots and blanks alone, both kinds of slash, drive
    // and stream colons, control characters, and device names in any letter case, with or without
    // an extension. The literal "a\x01" is split because the escape would otherwise take in the
    // following b as a hex digit.
    for (const char* name : {"", ".", "..", "...", ". .", " ", "../x.mp3", "a/b.mp3", "..\\x.mp3", "a\\b.mp3",
                             "C:x.mp3", "C:", "song.mp3:stream", "a\x01" "b.mp3", "con", "CON.mp3", "nul.txt",
                             "com1.mp3", "LPT9", "aux .mp3"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(CatalogClient::isPlainFileName(QString::fromUtf8(name)));
    }
}

TEST(CatalogText, addressesEscapeNamesBelowTheBase)
{
    // The base has a path of its own. The leading slash of the requested path must neither discard
    // "/api" nor leave a double slash.
    const CatalogClient client(QUrl(QStringLiteral("https://catalog.example:8443/api/")));
    const QUrl url = client.address(QStringLiteral("/downloads/music/a #1?%.mp3"));
    // Unescaped, '#' would start a fragment and '?' a query, and the server would be asked for a
    // shorter name. The '%' becomes %25 so that it is not read as the start of an escape.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), QStringLiteral("https://catalog.example:8443/api/downloads/music/a%20%231%3F%25.mp3"));
}

class CatalogHttp : public ::testing::Test {
protected:
    // Runs a download to its end and returns its HTTP status. -100 is no HTTP status, so a
    // download that gave no result cannot pass for an answer.
    static int status(QCoro::Task<CatalogClient::Download> download)
    {
        const auto done = await(std::move(download), 30000);
        return done ? done->status : -100;
    }

    QString target(const QString& name) const { return m_folder.filePath(name); }
    // Hidden files are listed too, so that a temporary file whose name starts with a dot counts as
    // a leftover.
    QStringList folderEntries() const { return QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_folder;
};

TEST_F(CatalogHttp, catalogListAndStatus)
{
    TestCatalogServer server;
    CatalogClient client(server.base());
    server.setCatalog(R"([{"name": "a.mp3", "size": 3}])");
    const auto listing = await(client.catalog());
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(listing->status, 200);
    EXPECT_EQ(listing->songs.size(), 1);

    // An error status is returned, not thrown. The body "gone" is no JSON array, so the call can
    // succeed only if the body of such an answer is not parsed as a catalog.
    server.setCatalog("gone", "text/plain", 503);
    const auto failed = await(client.catalog());
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->status, 503);
    EXPECT_TRUE(failed->songs.isEmpty());
}

TEST_F(CatalogHttp, untrustedCertificateIsRefused)
{
    // Called for its effect: the default TLS configuration now holds the trusted certificate, and
    // the test shows that this does not let another self-signed one through.
    trustedCertificate();
    TestCatalogServer stranger(testCertificate(QStringLiteral("untrusted")));
    CatalogClient client(stranger.base());
    // Turns the exception into a value that await() can hand back; an empty string means that
    // nothing was thrown. The lambda is a named local because a coroutine reaches its captures
    // through the closure object, which must outlive it.
    auto refused = [&]() -> QCoro::Task<QString> {
        try {
            co_await client.catalog();
        } catch (const CatalogError& error) {
            co_return error.text();
        }
        co_return QString();
    };
    const auto error = await(refused());
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty()) << "an untrusted server was accepted";
}

TEST_F(CatalogHttp, silentServerFailsAtTheTimeLimit)
{
    TestCatalogServer server;
    server.setHang(true);
    CatalogClient client(server.base());
    // The test server holds its answer back for up to 30 seconds, so a failure within the five
    // seconds checked below comes from these limits.
    client.setLimits(300ms, 300ms);
    QElapsedTimer clock;
    clock.start();
    auto timedOut = [&]() -> QCoro::Task<bool> {
        try {
            co_await client.catalog();
        } catch (const CatalogError&) {
            co_return true;
        }
        co_return false;
    };
    // Comparing with a filled optional also fails the test when await() gives no result at all.
    EXPECT_EQ(await(timedOut(), 10000), std::optional<bool>(true));
    EXPECT_LT(clock.elapsed(), 5000);
    server.setHang(false);
}

TEST_F(CatalogHttp, downloadReplacesTheTargetOnlyWhenComplete)
{
    TestCatalogServer server;
    CatalogClient client(server.base());
    // The blank and the '#' take the escaping of names through a real request as well.
    const QString song = target(QStringLiteral("a #1.mp3"));
    QFile old(song);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The marker keeps a missing file apart from an empty one.
    auto contents = [&] {
        QFile file(song);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };

    // Missing on the server: the status comes back and the old file stays.
    const qint64 size = 512 * 1024;
    EXPECT_EQ(status(client.download(QStringLiteral("a #1.mp3"), song, size)), 404);
    EXPECT_EQ(contents(), "old");

    // The connection drops half-way: a failure, and still the old file, with no leftovers.
    const QByteArray fresh(size, 'n');
    server.setFile(QStringLiteral("a #1.mp3"), fresh);
    // Of the 524288 bytes announced, 262144 arrive. The target must stay untouched although the
    // status line and half the body were good.
    server.setCutDownloads(true);
    auto cut = [&]() -> QCoro::Task<bool> {
        try {
            co_await client.download(QStringLiteral("a #1.mp3"), song, size);
        } catch (const CatalogError&) {
            co_return true;
        }
        co_return false;
    };
    EXPECT_EQ(await(cut()), std::optional<bool>(true));
    EXPECT_EQ(contents(), "old");
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("a #1.mp3")});

    // Complete: replaced.
    server.setCutDownloads(false);
    EXPECT_EQ(status(client.download(QStringLiteral("a #1.mp3"), song, size)), 200);
    EXPECT_EQ(contents(), fresh);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("a #1.mp3")});
    // The server records decoded paths, so the name appears here as it was before escaping.
    EXPECT_TRUE(server.requests().contains(QStringLiteral("/downloads/music/a #1.mp3")));
}

TEST_F(CatalogHttp, bodyThatIsNotTheAnnouncedFileIsRefused)
{
    TestCatalogServer server;
    CatalogClient client(server.base());
    const QString song = target(QStringLiteral("a.mp3"));
    const QByteArray announced = "the announced song";
    const QByteArray md5 = QCryptographicHash::hash(announced, QCryptographicHash::Md5).toHex();
    // Same 18 bytes in length, with 'T' for 't', so only the digest can tell this body from the
    // announced one.
    QByteArray sameSize = announced;
    sameSize[0] = 'T';
    struct Case {
        const char* name;
        QByteArray body;
        QString md5;
    };
    // The announced size is 18 bytes. The bodies have 18 + 4194304, 19, 5, 0 and 18 bytes, so the
    // first four fail on size, and the last needs the digest.
    const Case cases[] = {
        {"longer", announced + QByteArray(4 * 1024 * 1024, 'x'), QString()},
        {"longerWithDigest", announced + "!", QString::fromLatin1(md5)},
        {"shorter", announced.left(5), QString()},
        {"empty", QByteArray(), QString()},
        {"sameSizeOtherDigest", sameSize, QString::fromLatin1(md5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setFile(QStringLiteral("a.mp3"), c.body);
        // A wrong body is not an exception: the result keeps the server's status 200 and gives the
        // reason in its refused text. Callers must look at both before they count on the file.
        const auto refused = await(client.download(QStringLiteral("a.mp3"), song, announced.size(), c.md5), 30000);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->status, 200);
        EXPECT_FALSE(refused->refused.isEmpty());
        EXPECT_FALSE(QFile::exists(song));
        EXPECT_TRUE(folderEntries().isEmpty()) << "no temporary file is left";
    }

    // The announced file is kept, with or without a digest, in either letter case.
    server.setFile(QStringLiteral("a.mp3"), announced);
    for (const QString& digest : {QString(), QString::fromLatin1(md5), QString::fromLatin1(md5).toUpper()}) {
        SCOPED_TRACE(qPrintable(digest));
        // Without this, the file kept in the previous round could hide a download that wrote
        // nothing.
        QFile::remove(song);
        const auto kept = await(client.download(QStringLiteral("a.mp3"), song, announced.size(), digest), 30000);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->status, 200);
        EXPECT_EQ(kept->refused, QString());
        QFile file(song);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), announced);
    }
}

TEST_F(CatalogHttp, unwritableTargetFails)
{
    TestCatalogServer server;
    server.setFile(QStringLiteral("a.mp3"), "bytes");
    CatalogClient client(server.base());
    auto failed = [&]() -> QCoro::Task<bool> {
        try {
            // The size 5 matches "bytes", which leaves the missing folder as the cause of the
            // failure. Parent folders are not created for the caller.
            co_await client.download(QStringLiteral("a.mp3"), target(QStringLiteral("no/such/folder/a.mp3")), 5);
        } catch (const CatalogError&) {
            co_return true;
        }
        co_return false;
    };
    EXPECT_EQ(await(failed()), std::optional<bool>(true));
}

} // namespace
