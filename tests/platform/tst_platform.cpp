/*
 * Checks the platform helpers: reading numbers from text, comparing text without case, the ordered
 * dictionary, and writing and emptying on a real disk. The number tests run from tables, and one
 * dictionary test compares key folding with Qt's comparison over the whole Unicode range. The file
 * tests work in folders below the test home folder. They provoke failures with a folder closed to
 * writing, a file size limit or targets that are not regular files, then read the disk back to see
 * what was left.
 */
#include "FileSizeLimit.h"
#include "TestSupport.h"

#include "platform/Dictionary.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

class TestPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numberInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << "800" << 800;
        QTest::newRow("unit after") << "800px" << 800;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blanks and sign") << "  -15" << -15;
        QTest::newRow("plus") << "+7" << 7;
        // Reading stops at the first character that is no digit, so 12.9 gives 12 without
        // rounding.
        QTest::newRow("fraction dropped") << "12.9" << 12;
        QTest::newRow("sign alone") << "-" << 0;
        QTest::newRow("clamped high") << "99999999999" << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int, so its negation would
        // not have type int either.
        QTest::newRow("clamped low") << "-99999999999" << int(-2147483647 - 1);
    }
    void numberInText()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(platform::numberInText(text), expected);
    }

    void toInt32_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("expected");
        QTest::newRow("truncates up") << 2.99 << 2;
        QTest::newRow("truncates toward zero") << -2.99 << -2;
        // 4294967297 is 2^32 + 1, and keeping the low 32 bits leaves 1. Out-of-range values wrap
        // here, whereas numberInText() clamps them.
        QTest::newRow("narrows to 32 bits") << 4294967297.0 << 1;
    }
    void toInt32()
    {
        QFETCH(double, x);
        QFETCH(int, expected);
        QCOMPARE(platform::toInt32(x), expected);
    }

    void textEqualsIgnoresCase()
    {
        QVERIFY(platform::textEquals("PPRedPrefix", "ppredprefix"));
        QVERIFY(platform::textEquals("Été", "éTÉ"));
        QVERIFY(!platform::textEquals("a", "b"));
    }

    void dictionaryKeepsOrderAndSpelling()
    {
        platform::Dictionary d;
        d.setValue("Rigth", true);
        d.setValue("Caption", "x");
        // The same key in another case replaces the value but keeps the first spelling and place,
        // as the key list below shows.
        d.setValue("rigth", false);
        QCOMPARE(d.keys(), QStringList({"Rigth", "Caption"}));
        QCOMPARE(d.value("RIGTH").toBool(), false);
        QVERIFY(!d.value("missing").isValid());
    }

    // Removing a key moves the later ones up: each is still found at its
    // place, and a key stored again goes to the end.
    void dictionaryRemoveKeepsTheRestFound()
    {
        platform::Dictionary d;
        for (const char *k : {"Un", "Deux", "Trois", "Été", "Straße"})
            d.setValue(QString::fromUtf8(k), QString::fromUtf8(k));
        d.remove("DEUX");
        // Removing a key that is not there has no effect.
        d.remove("absent");
        QCOMPARE(d.keys(), QStringList({"Un", "Trois", "Été", "Straße"}));
        QCOMPARE(d.value("trois").toString(), QStringLiteral("Trois"));
        QCOMPARE(d.value("éTÉ").toString(), QStringLiteral("Été"));
        // Folding maps one character to one character, so ß is not widened to ss.
        QCOMPARE(d.value("STRASSE"), QVariant()); // letters, not spellings, match
        d.setValue("deux", 2);
        d.setValue("UN", 1);
        // "deux" was removed and comes back at the end, while "UN" still existed and is updated
        // where it stands.
        QCOMPARE(d.keys(), QStringList({"Un", "Trois", "Été", "Straße", "deux"}));
        QCOMPARE(d.value("Un").toInt(), 1);
        QCOMPARE(d.count(), 5);
        d.clear();
        QVERIFY(!d.hasKey("un"));
        // Storing after clear() shows that no position from the earlier keys survives.
        d.setValue("x", 1);
        QCOMPARE(d.keys(), QStringList({"x"}));
    }

    // Two keys are one key exactly when Qt's case-blind comparison finds
    // them equal: checked for every code point against its upper, lower and
    // title case.
    void dictionaryFoldAgreesWithCaseBlindComparison()
    {
        int mismatches = 0;
        QString first;
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            // Surrogate values are not characters by themselves, so they are left out.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QString a = QString::fromUcs4(&c, 1);
            // Besides the case variants, each character is compared with its neighbour c + 1,
            // which is mostly unrelated. This also tests that different keys stay different.
            for (const char32_t o : {QChar::toUpper(c), QChar::toLower(c), QChar::toTitleCase(c),
                                     QChar::toCaseFolded(c), char32_t(c + 1)}) {
                const QString b = QString::fromUcs4(&o, 1);
                const bool same = a.compare(b, Qt::CaseInsensitive) == 0;
                const bool sameHash = platform::Dictionary::foldedHash(a) == platform::Dictionary::foldedHash(b);
                // Folded texts must be equal exactly when Qt finds the originals equal. The hash
                // is held to one direction only: equal keys need equal hashes, while different
                // keys may share one.
                if (same != (platform::Dictionary::fold(a) == platform::Dictionary::fold(b)) || (same && !sameHash)) {
                    // Only the first differing pair is kept, in hexadecimal, so a failure prints
                    // one example instead of thousands.
                    if (!mismatches++)
                        first = QString::number(uint(c), 16) + u' ' + QString::number(uint(o), 16);
                }
            }
        }
        QVERIFY2(mismatches == 0, qPrintable(first));
        QCOMPARE(platform::Dictionary::fold(QStringLiteral("A\U00010400b")),
                 QStringLiteral("a\U00010428b")); // Deseret, beyond 16 bits
    }

    void dataFolderIsOwnerOnlyInUserData()
    {
        // The data folder must lie below the test home, so that the run does not touch the user's
        // own data.
        QVERIFY(platform::dataFolder().startsWith(mvtest::homeFolder()));
        QVERIFY(platform::ensureDataFolder());
        const auto perms = QFileInfo(platform::dataFolder()).permissions();
        QVERIFY(perms & QFileDevice::ReadOwner);
        QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
    }

    void atomicWriteKeepsOldFileOnFailure()
    {
        const QString dir = mvtest::homeFolder() + "/atomic";
        QDir().mkpath(dir);
        const QString path = dir + "/f.txt";
        QVERIFY(platform::writeFileAtomically(path, "old", platform::FileAccess::OwnerOnly));
        QVERIFY(!(QFileInfo(path).permissions() & QFileDevice::ReadOther));
        // Read and enter, but not write: no file can be created or replaced in the folder, so the
        // next write has to fail.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QString error;
        const bool ok = platform::writeFileAtomically(path, "new", platform::FileAccess::Default, &error);
        // The rights are restored before any check can leave the test, or the folder would stay
        // closed to later runs.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A user such as root writes despite the folder's permissions, and then there is no
        // failure to examine.
        if (ok)
            QSKIP("running with rights that ignore folder permissions");
        QVERIFY(!error.isEmpty());
        QByteArray content;
        QVERIFY(platform::readWholeFile(path, content));
        QCOMPARE(content, QByteArray("old"));
    }

    // A disk that fills up (a size limit, which binds root too): the write
    // fails whole, says why and leaves the old file as it was, whether
    // nothing fits, the content is cut short or only its last byte is lost.
    void atomicWriteFailsOnAFullDisk_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::newRow("small, nothing fits") << 100 << 0;
        QTest::newRow("small, cut") << 100 << 40;
        QTest::newRow("small, last byte lost") << 100 << 99;
        QTest::newRow("large, cut") << (1 << 20) << (64 << 10);
        // Minus binds tighter than <<, so the second value is 1048576 - 1 = 1048575, one byte less
        // than the content needs.
        QTest::newRow("large, last byte lost") << (1 << 20) << (1 << 20) - 1;
    }
    void atomicWriteFailsOnAFullDisk()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        const QString dir = mvtest::homeFolder() + "/full";
        // All rows use the same folder, so each starts by clearing it; the file listing below
        // would otherwise count leftovers.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        const QString path = dir + "/f.txt";
        QVERIFY(platform::writeFileAtomically(path, "old content"));
        QByteArray content(size, 'n');
        QString error;
        bool ok = true;
        {
            // The limit lasts for this block only. The reading and the second write after it run
            // without it.
            const mvtest::FileSizeLimit full{rlim_t(limit)};
            QVERIFY(full.active());
            ok = platform::writeFileAtomically(path, content, platform::FileAccess::OwnerOnly,
                                               &error);
        }
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
        QByteArray kept;
        QVERIFY(platform::readWholeFile(path, kept));
        QCOMPARE(kept, QByteArray("old content"));
        // Hidden files are listed too, so a temporary file left behind by the failed write would
        // be found.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"f.txt"});
        // Once there is room again the same write goes through.
        QVERIFY(platform::writeFileAtomically(path, content));
        QVERIFY(platform::readWholeFile(path, kept));
        QCOMPARE(kept, content);
    }

    void atomicWriteLeavesNonFilesAlone()
    {
        const QString dir = mvtest::homeFolder() + "/atomic-odd";
        QDir().mkpath(dir + "/folder");
        const QString pipe = dir + "/pipe";
        // Opening a pipe for writing waits until someone reads from it, so the write must refuse
        // such a target before opening it, or this test would hang.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QVERIFY(QFile::link(pipe, dir + "/link-to-pipe"));
        for (const QString &target : {pipe, dir + "/link-to-pipe", dir + "/folder"}) {
            QString error;
            QVERIFY2(!platform::writeFileAtomically(target, "x", platform::FileAccess::Default, &error),
                     qPrintable(target));
            QVERIFY(!error.isEmpty());
        }
        // The pipe must still be a pipe: it exists, yet is no regular file, so it was not replaced
        // by one.
        QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
        QVERIFY(QFileInfo(dir + "/link-to-pipe").isSymLink());
        QVERIFY(QFileInfo(dir + "/folder").isDir());
    }

    void emptyFolderFollowsNoLink()
    {
        const QString outside = mvtest::homeFolder() + "/outside";
        const QString work = mvtest::homeFolder() + "/work";
        QDir().mkpath(outside);
        QDir().mkpath(work + "/sub/deeper");
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        QFile(outside + "/keep.txt").open(QIODevice::WriteOnly);
        QFile(work + "/a.jpg").open(QIODevice::WriteOnly);
        QFile(work + "/sub/deeper/b.jpg").open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(outside, work + "/link"));
        QVERIFY(platform::emptyFolder(work));
        QVERIFY(QDir(work).exists());
        // Hidden and system entries are included so that dot files and broken links count as
        // content too.
        QVERIFY(QDir(work).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        // The link in the work folder is removed as a link, and the folder it points to keeps its
        // file.
        QVERIFY(QFile::exists(outside + "/keep.txt"));
    }
};

MV_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
