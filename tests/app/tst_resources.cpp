/*
 * Checks the picture file types and the pictures shipped with the program. The type tables are
 * filled once, before the first test, and the type tests then try names, file acceptance and
 * dialog filters against them. The picture tests use a cache over a temporary folder first, then
 * the shipped pictures themselves.
 */
#include "TestSupport.h"

#include "app/FileTypes.h"
#include "app/Pictures.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

class TestResources : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { _InitFileTypes(); }

    void setTexts()
    {
        // A semicolon closes the last name too, and resolve() must not turn that ending into a
        // seventh, empty type.
        QCOMPARE(TypeIMAGE::All(), QString("jpeg;png;gif;PDF;PICT;PSD;"));
        QCOMPARE(Tous::All(), QString("Tous;Tous2;"));
        const auto types = FileTypes::resolve(TypeIMAGE::All());
        QStringList names;
        for (const FileType *t : types)
            names << t->name;
        QCOMPARE(names, QStringList({"jpeg", "png", "gif", "PDF", "PICT", "PSD"}));
        // The addresses are compared, not the values: both calls must give the one registered
        // object.
        QCOMPARE(&TypeIMAGE::Jpeg(), &TypeIMAGE::Jpeg());
        QCOMPARE(TypeIMAGE::Jpeg().toString(), QString("jpeg"));
    }

    void pictureSetAcceptance_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("picture");
        QTest::newRow("jpg") << "a.jpg" << true;
        QTest::newRow("JPEG upper") << "B.JPEG" << true;
        QTest::newRow("jfif") << "c.jfif" << true;
        QTest::newRow("jpe") << "d.jpe" << true;
        QTest::newRow("png") << "e.png" << true;
        QTest::newRow("gif") << "f.gif" << true;
        QTest::newRow("pdf") << "g.pdf" << true;
        QTest::newRow("psd") << "h.psd" << true;
        QTest::newRow("tiff") << "i.tiff" << false;
        QTest::newRow("bmp") << "j.bmp" << false;
        QTest::newRow("no extension") << "k" << false;
        // QFileInfo would report "jpg" as the suffix of ".jpg", so the refusal depends on a base
        // name being required.
        QTest::newRow("suffix only") << ".jpg" << false;
    }
    void pictureSetAcceptance()
    {
        QFETCH(QString, file);
        QFETCH(bool, picture);
        QCOMPARE(FileTypes::accepts(TypeIMAGE::All(), "/photos/" + file), picture);
        QVERIFY(FileTypes::accepts(Tous::All(), "/photos/" + file));
    }

    void dialogFilters()
    {
        QCOMPARE(FileTypes::nameFilter("jpeg"),
                 QString("Images (*.jfif *.JFIF *.jpe *.JPE *.jpeg *.JPEG *.jpg *.JPG)"));
        QVERIFY(FileTypes::nameFilter(TypeIMAGE::All()).contains("*.psd"));
        // "*.tif" is also the start of "*.tiff", so this one check rules out both spellings.
        QVERIFY(!FileTypes::nameFilter(TypeIMAGE::All()).contains("*.tif"));
        QCOMPARE(FileTypes::nameFilter(Tous::All()), QString("* (*)"));
    }

    void picturesLoadOnceAndRetryWhileMissing()
    {
        QTemporaryDir dir;
        PictureCache cache(dir.path());
        // A miss must not be remembered, or the file saved below would still come back as a null
        // picture.
        QVERIFY(cache.picture("Hamster.PICT").isNull());
        QImage source(8, 6, QImage::Format_RGB32);
        source.fill(Qt::red);
        // The format is named because Qt cannot choose a writer from the suffix "PICT".
        QVERIFY(source.save(dir.path() + "/Hamster.PICT", "PNG"));
        const QImage first = cache.picture("Hamster.PICT");
        QCOMPARE(first.size(), QSize(8, 6));
        // With the file gone, the next picture can only come from memory. An equal cache key shows
        // that it is the same image data, not a second load.
        QFile::remove(dir.path() + "/Hamster.PICT");
        QCOMPARE(cache.picture("Hamster.PICT").cacheKey(), first.cacheKey());

        PictureCache none(dir.path() + "/missing");
        QVERIFY(none.picture("Hamster.PICT").isNull());
    }

    void shippedPicturesAllLoad()
    {
        QVERIFY(QDir(platform::resourcesFolder()).exists());
        const QList<QImage> pictures = {Hamster(), imDocument(), imgfolder(), imgnone(), imgplus(), imLogoPiwi(),
                                        imOuvDos(), ImPicture(), imMiniMoz(), imMiniPDF(), imHamster(), imgreseau()};
        for (const QImage &p : pictures)
            QVERIFY(!p.isNull());
        QVERIFY(QFile::exists(platform::resourcesFolder() + "/MiniMoz.pict"));
        QVERIFY(QFile::exists(platform::resourcesFolder() + "/Hamster1.PICT"));
        QCOMPARE(Hamster().cacheKey(), Hamster().cacheKey());
    }
};

MV_TEST_MAIN(TestResources)
#include "tst_resources.moc"
