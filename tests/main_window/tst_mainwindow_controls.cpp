// The main window's small controls and helpers on their own: the new-name
// field, the image field, the striped list, the picture test, the export
// quality and the emptying of the working folder.

#include "TestSupport.h"

#include "imaging/WorkingFolder.h"
#include "imaging/ModulePrepPhoto.h"
#include "main_window/ARListBox.h"
#include "main_window/ChampFichier.h"
#include "main_window/ClChampImage.h"
#include "main_window/JpegExport.h"
#include "main_window/PictureFile.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QtTest>

namespace {

// Checks the controls and helpers by giving each a small input and comparing the result with a
// value worked out by hand. The functions before the class build file paths, one-byte files, key
// events and plain images. The test class runs a slot once, or once per row of the table that its
// partner ending in _data fills. The init slot comes before each of those runs, so files made
// under the home folder are set up by the test that needs them.
QString home(const QString &relative)
{
    return mvtest::homeFolder() + QLatin1Char('/') + relative;
}

// Creates the parent folders first, because opening for writing does not make them. A failed
// QVERIFY returns from this helper only; the test is marked as failed but the caller carries on.
// The single byte is no decodable picture, which the broken-file and suffix tests depend on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Types a key's text the way a keyboard delivers it (also non-ASCII keys).
void typeKey(QWidget *widget, const QString &text)
{
    // The key code is unknown on purpose, so the text is all the field has to judge the key by.
    // sendEvent delivers at once, which lets both events live on the stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before use.
    image.fill(QColor(40, 90, 160));
    return image;
}

} // namespace

class TestMainWindowControls : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row.
    void init() { mvtest::resetHome(); }

    void nameFieldKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("inserted");
        for (const char *k : {"A", "z", "7", " ", "+", "-"})
            QTest::newRow(k) << QString::fromUtf8(k) << true;
        // The accented letter takes two bytes in UTF-8, so the keys are kept as C strings and
        // decoded with fromUtf8.
        for (const char *k : {"é", ".", "_", "/", "*", "\\"})
            QTest::newRow(k) << QString::fromUtf8(k) << false;
    }
    void nameFieldKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, inserted);
        ChampFichier field;
        field.setText(QStringLiteral("ab"));
        // Event_KeyDown returns true when it refuses the key, hence the negation. The typed key
        // that follows checks that the field obeys: "ab" becomes "abA" for A, but stays "ab" for a
        // slash.
        QCOMPARE(field.Event_KeyDown(key), !inserted);
        typeKey(&field, key);
        QCOMPARE(field.text(), inserted ? QStringLiteral("ab") + key : QStringLiteral("ab"));
    }

    void nameFieldEditingKeysAndLimit()
    {
        ChampFichier field;
        field.setText(QStringLiteral("abc"));
        // Editing and control characters must get false here, or the field would swallow
        // Backspace, Tab, Return, Escape and Delete.
        for (const QString &control : {QStringLiteral("\b"), QStringLiteral("\t"),
                                       QStringLiteral("\r"), QStringLiteral("\x1b"),
                                       QStringLiteral("\x7f")})
            QVERIFY(!field.Event_KeyDown(control));
        QTest::keyClick(&field, Qt::Key_Backspace);
        QCOMPARE(field.text(), QStringLiteral("ab"));
        // Left puts the cursor between a and b, so Delete removes the b and leaves "a".
        QTest::keyClick(&field, Qt::Key_Left);
        QTest::keyClick(&field, Qt::Key_Delete);
        QCOMPARE(field.text(), QStringLiteral("a"));

        // Twenty characters is the limit. The extra key is a y among x's, an otherwise allowed
        // letter, so only the length can be what stops it.
        field.setText(QString(20, QLatin1Char('x')));
        QTest::keyClick(&field, Qt::Key_End);
        typeKey(&field, QStringLiteral("y"));
        QCOMPARE(field.text(), QString(20, QLatin1Char('x')));
    }

    // Text that arrives other than by typing is refused as a whole when a
    // key could not have added it.
    void nameFieldRefusesForeignText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << QStringLiteral("Vacances 2024") << true;
        QTest::newRow("slash") << QStringLiteral("a/b") << false;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
        QTest::newRow("dots") << QStringLiteral("..") << false;
        QTest::newRow("control") << QStringLiteral("a\nb") << false;
        QTest::newRow("accent") << QStringLiteral("été") << false;
    }
    void nameFieldRefusesForeignText()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(ChampFichier::isAcceptableName(text), accepted);

        ChampFichier field;
        // The known text set first shows that a refusal keeps the old content instead of clearing
        // or filtering it: "a/b" must leave "Image", not "ab".
        field.setText(QStringLiteral("Image"));
        field.setText(text);
        QCOMPARE(field.text(), accepted ? text : QStringLiteral("Image"));

        field.setText(QStringLiteral("Image"));
        // With everything selected, an accepted paste replaces the whole text, while a refused one
        // must not delete the selection either.
        field.selectAll();
        QGuiApplication::clipboard()->setText(text);
        field.paste();
        QCOMPARE(field.text(), accepted ? text : QStringLiteral("Image"));
    }

    void imageFieldFits_data()
    {
        QTest::addColumn<QSize>("field");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("shown");
        // The expected sizes leave 20 pixels of the field free in each direction, so 381 x 414
        // offers 361 x 394. The wide picture is halved to fit 361; the tall one is scaled by
        // 394/800, giving 197 x 394.
        QTest::newRow("wide") << QSize(381, 414) << QSize(722, 480) << QSize(361, 240);
        QTest::newRow("tall") << QSize(381, 414) << QSize(400, 800) << QSize(197, 394);
        QTest::newRow("small, never enlarged") << QSize(381, 414) << QSize(300, 200)
                                               << QSize(300, 200);
        // A 15-pixel field is smaller than the margin, and a 5000 x 2 picture would shrink to a
        // height of 0.14. Both sides are held to at least 1, so the result is never an empty size.
        QTest::newRow("no room") << QSize(15, 15) << QSize(300, 200) << QSize(1, 1);
        QTest::newRow("thin picture") << QSize(381, 414) << QSize(5000, 2) << QSize(361, 1);
    }
    void imageFieldFits()
    {
        QFETCH(QSize, field);
        QFETCH(QSize, source);
        QFETCH(QSize, shown);
        QCOMPARE(ClChampImage::fittedSize(field.width(), field.height(), source.width(),
                                          source.height()),
                 shown);
        ClChampImage well;
        well.resize(field);
        // The field keeps two images: the reduced one for display and the source at full size,
        // which must come back unscaled.
        well.MOuvrir(picture(source.width(), source.height()));
        QCOMPARE(well.PImageMini().size(), shown);
        QCOMPARE(well.MRecupImage().size(), source);
    }

    void imageFieldFilesAndClearing()
    {
        const QString path = home(QStringLiteral("big.png"));
        QVERIFY(picture(4000, 3000).save(path));
        ClChampImage well;
        well.resize(381, 414);
        well.MOuvrirFichier(path);
        QCOMPARE(well.MRecupImage().size(), QSize(4000, 3000));
        // 3000 x 361 / 4000 is 270.75, so the fitted height is cut down to 270, not rounded.
        QCOMPARE(well.PImageMini().size(), QSize(361, 270));

        // A null image clears both the source and the reduced copy. A missing or undecodable file
        // must likewise leave a null source.
        well.MOuvrir(QImage());
        QVERIFY(well.MRecupImage().isNull());
        QVERIFY(well.PImageMini().isNull());

        well.MOuvrirFichier(home(QStringLiteral("missing.jpg")));
        QVERIFY(well.MRecupImage().isNull());
        touch(home(QStringLiteral("broken.jpg")));
        well.MOuvrirFichier(home(QStringLiteral("broken.jpg")));
        QVERIFY(well.MRecupImage().isNull());
    }

    void listStripes()
    {
        ARListBox list;
        QImage canvas(100, 40, QImage::Format_RGB32);
        // The canvas is whitened on each call so no stripe survives from the previous one. The
        // painter is destroyed when the lambda returns, before the pixels are read.
        auto paintRows = [&] {
            canvas.fill(Qt::white);
            QPainter g(&canvas);
            for (int row = 0; row < 4; ++row)
                QVERIFY(!list.Event_CellBackgroundPaint(g, QRect(0, row * 10, 100, 10), row, 0));
        };
        QVERIFY(list.bAlternateRows);
        paintRows();
        // Each sample lies in the middle of a 10-pixel row, and the mask drops the alpha byte.
        // Even rows, counted from 0, get the tint.
        QCOMPARE(canvas.pixel(50, 5) & 0xFFFFFF, 0xEDF3FEu);
        QCOMPARE(canvas.pixel(50, 15) & 0xFFFFFF, 0xFFFFFFu);
        QCOMPARE(canvas.pixel(50, 25) & 0xFFFFFF, 0xEDF3FEu);
        list.bAlternateRows = false;
        paintRows();
        QCOMPARE(canvas.pixel(50, 5) & 0xFFFFFF, 0xFFFFFFu);
    }

    void listRowsAndSelection()
    {
        ARListBox list;
        list.AddRow(QStringLiteral("b.jpg"), QStringLiteral("/x/b.jpg"));
        list.AddRow(QStringLiteral("a.jpg"), QStringLiteral("/y/a.jpg"));
        list.AddRow(QStringLiteral("a.jpg"), QStringLiteral("/x/a.jpg"));
        QCOMPARE(list.ListIndex(), -1);
        // SetSelected adds to the selection, so two rows are selected afterwards, whereas
        // SetListIndex replaces it with a single row.
        list.SetSelected(2, true);
        list.SetSelected(1, true);
        QCOMPARE(list.ListIndex(), 1);
        QCOMPARE(list.SelCount(), 2);
        list.SetListIndex(0);
        QCOMPARE(list.SelCount(), 1);
        QCOMPARE(list.ListIndex(), 0);
        // The transfer windows read whole selected rows through the model.
        QVERIFY(list.selectionModel()->isRowSelected(0, QModelIndex()));
        QVERIFY(!list.selectionModel()->isRowSelected(1, QModelIndex()));
        QCOMPARE(list.model()->index(0, 1).data().toString(), QStringLiteral("/x/b.jpg"));
        list.selectAll();
        QVERIFY(list.selectionModel()->isRowSelected(2, QModelIndex()));
        list.clearSelection();
        list.SetSelected(1, true);
        QVERIFY(list.selectionModel()->isRowSelected(1, QModelIndex()));
        list.SetListIndex(0);

        // Sorting by the hidden path column reorders the former rows as 2, 0, 1. The selected
        // b.jpg was row 0 and is now row 1.
        list.SortByColumn(1);
        QCOMPARE(QStringList({list.Cell(0, 1), list.Cell(1, 1), list.Cell(2, 1)}),
                 QStringList({"/x/a.jpg", "/x/b.jpg", "/y/a.jpg"}));
        QVERIFY(list.Selected(1)); // the selection stays with its row
        list.SortByColumn(0);
        QCOMPARE(QStringList({list.Cell(0, 0), list.Cell(1, 0), list.Cell(2, 0)}),
                 QStringList({"a.jpg", "a.jpg", "b.jpg"}));
        QVERIFY(list.isColumnHidden(1));
        // An index of -1 means no row, both when set and when read.
        list.SetListIndex(-1);
        QCOMPARE(list.ListIndex(), -1);
    }

    void pictureTest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("picture");
        QTest::newRow("jpg") << "photo.jpg" << false << true;
        QTest::newRow("JPEG") << "PHOTO.JPEG" << false << true;
        QTest::newRow("Tiff") << "scan.Tiff" << false << true;
        QTest::newRow("jp2") << "archive.jp2" << false << true;
        QTest::newRow("jfif") << "x.jfif" << false << true;
        QTest::newRow("psd") << "layers.PSD" << false << true;
        // The whole suffix must match, in any letter case, so one that merely begins with a known
        // suffix is refused.
        QTest::newRow("jpeg2") << "photo.jpeg2" << false << false;
        QTest::newRow("txt") << "notes.txt" << false << false;
        QTest::newRow("no suffix") << "picture" << false << false;
        QTest::newRow("pdf") << "doc.pdf" << false << false;
        // A folder passes on its name alone, so a caller that needs a file must check for that
        // itself.
        QTest::newRow("folder named like a picture") << "holiday.jpg" << true << true;
    }
    void pictureTest()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(bool, picture);
        const QString path = home(name);
        if (folder)
            QVERIFY(QDir().mkpath(path));
        else
            touch(path);
        QCOMPARE(isPictureFile(path), picture);
        // A good suffix is not enough: the path must exist, and an empty path is refused.
        QVERIFY(!isPictureFile(home(QStringLiteral("absent.jpg"))));
        QVERIFY(!isPictureFile(QString()));
    }

    void infoText()
    {
        // The size is in thousands of bytes, rounded up: 2457123 gives 2458, while exactly 2000
        // stays 2 and 0 stays 0.
        QCOMPARE(pictureInfoText(4000, 3000, 2457123, QStringLiteral("IMG_0001.JPG")),
                 QStringLiteral("4000x3000-2458 ko\nIMG_0001.JPG"));
        QCOMPARE(pictureInfoText(10, 20, 2000, QStringLiteral("a.png")),
                 QStringLiteral("10x20-2 ko\na.png"));
        QCOMPARE(pictureInfoText(10, 20, 0, QStringLiteral("a.png")),
                 QStringLiteral("10x20-0 ko\na.png"));
    }

    void jpegQualityScale_data()
    {
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("quality");
        // The slider's 0 to 100 maps onto 0 to 1024, so 25 gives 256 and 75 gives 768. Multiplying
        // before the integer division keeps the fraction from being lost.
        for (int q : {0, 25, 50, 75, 100})
            QTest::newRow(qPrintable(QString::number(q))) << q << q * 1024 / 100;
    }
    void jpegQualityScale()
    {
        QFETCH(int, slider);
        QFETCH(int, quality);
        QCOMPARE(exportQuality(slider), quality);
    }

    void workingFolderEmptying()
    {
        QCOMPARE(WDaFTPRoutines::MVideRepertoire(QString()), WDaFTPRoutines::EmptyResult::NotSet);

        const QString folder = WDaFTPRoutines::expectedWorkingFolder();
        const QString outside = home(QStringLiteral("keep/original.jpg"));
        touch(outside);
        touch(folder + QStringLiteral("/a.jpg"));
        touch(folder + QStringLiteral("/TN-a.jpg"));
        touch(folder + QStringLiteral("/thumbnail/TN-b.jpg"));
        // The link leads to a folder outside the working folder. Emptying must remove the link
        // itself and not follow it, or original.jpg would be deleted too.
        QVERIFY(QFile::link(QFileInfo(outside).absolutePath(), folder + QStringLiteral("/link")));
        QCOMPARE(WDaFTPRoutines::MVideRepertoire(folder), WDaFTPRoutines::EmptyResult::Emptied);
        QVERIFY(QDir(folder).exists());
        // Hidden entries are listed as well, so a leftover dot file would fail the check. The
        // folder itself has to remain.
        QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
        QVERIFY(QFile::exists(outside));

        // A folder that a transfer window has deleted already: nothing to do.
        QVERIFY(QDir(folder).removeRecursively());
        // A missing folder counts as Emptied, unlike the empty path above, which gives NotSet.
        QCOMPARE(WDaFTPRoutines::MVideRepertoire(folder), WDaFTPRoutines::EmptyResult::Emptied);
    }
};

// The moc output is included after this because a Q_OBJECT class declared in a .cpp file needs its
// generated code in the same file.
MV_TEST_MAIN(TestMainWindowControls)
#include "tst_mainwindow_controls.moc"
