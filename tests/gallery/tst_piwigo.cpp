// Publishing to a real Piwigo gallery (its 17.0 line) on loopback, through
// the program's own client and batch, and checking what the gallery stored:
// its tables and its upload folder, not only its replies.

#include "PiwigoPeer.h"
#include "TestSupport.h"

#include "gallery/GalleryBatch.h"
#include "gallery/GalleryClient.h"
#include "gallery/GalleryReply.h"
#include "imaging/PhotoBatch.h"
#include "imaging/PhotoPreparation.h"
#include "treelist/CategoryTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace gallery;

namespace {

const QString kDone = QStringLiteral("Opération de transfert des Photos Terminée");

QString md5Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex());
}

// Every node of the category tree as "name/name/..." with its id.
void walk(const zovy_LBNodePtr &node, const QString &path, QStringList &out)
{
    for (qint32 i = 1; i <= node->CountChildren(); ++i) {
        const zovy_LBNodePtr child = node->GetChild(i);
        const QString p = path.isEmpty() ? child->name : path + u'/' + child->name;
        out << child->ref1 + u' ' + p;
        walk(child, p, out);
    }
}

// One client session with its own handle and the messages it showed.
struct Session {
    GalleryCurl curl;
    GalleryClient client{curl};
    QStringList shown;

    Session(const QString &host, const QString &user, const QString &password)
    {
        client.site = {host, user, password};
        client.message = [this](const QString &t) { shown << t; };
        curl.setPlainAllowed(true); // the gallery is plain HTTP on loopback
    }
};

// --- Driving the client and the batch -----------------------------------------
// Kept to these few helpers, so that the test follows the client's own calling
// form in one place.

// The login's result: 0 opened, -1 refused, else a transport error.
int logIn(Session &s)
{
    return s.client.SendLogin();
}

// The user name the gallery puts on the session ("guest" without one).
QString sessionUser(Session &s)
{
    if (const Result<> status = s.client.Status(); !status) {
        s.client.reportTransportError(status.error());
        return QString();
    }
    const auto reply = s.client.parsedReply();
    const auto result = reply ? memberObject(*reply, QStringLiteral("result")) : std::nullopt;
    return result ? memberText(*result, QStringLiteral("username")) : QString();
}

// The category list as the window reads it; false when it was refused.
bool readCategories(Session &s, platform::Dictionary *reply)
{
    const auto list = s.client.GetCategories();
    if (!list) {
        s.client.reportTransportError(list.error());
        return false;
    }
    if (!list->has_value())
        return false;
    if (reply)
        *reply = **list;
    return true;
}

bool createCategory(Session &s, const QString &name, const QString &parent)
{
    const Result<> created = s.client.SendCreatCat(name, parent);
    if (!created)
        s.client.reportTransportError(created.error());
    return bool(created);
}

// Prepares the photos in the working folder and sends each into the
// categories, as the transfer window's batch does.
// Runs the window's batch over the photos and waits for its end.
// The files each photo was sent with go into *sentAs, by the photo's name.
bool sendBatch(Session &s, const QString &workFolder, const QStringList &photos,
               bool highResolution, const QString &categories,
               QMap<QString, PreparedPhoto> *sentAs = nullptr)
{
    GalleryBatch batch;
    batch.folder = workFolder;
    batch.message = s.client.message;
    ImageOptions o;
    o.size = 400;
    o.quality = 85;
    o.highResol = highResolution;
    batch.send = [&](const PreparedPhoto &photo) {
        if (sentAs)
            sentAs->insert(QFileInfo(photo.web).fileName(), photo);
        return s.client.SendImage(photo, categories, highResolution);
    };
    PhotoBatch photoBatch;
    for (const QString &p : photos)
        photoBatch.rows.append({p, true});
    photoBatch.options = o;
    photoBatch.preparation =
        PhotoPreparation::settingsFor(PhotoPreparation::Use::GalleryBatch, o, 0xFFFFFF,
                                      std::nullopt, std::nullopt, {}, workFolder);
    QSignalSpy finished(&batch, &GalleryBatch::finished);
    batch.Do_TraitePaquet(photoBatch);
    return finished.count() > 0 || finished.wait(120000);
}

} // namespace

class TestPiwigo : public QObject {
    Q_OBJECT

    std::unique_ptr<mvtest::PiwigoPeer> peer;
    QTemporaryDir sources;
    QTemporaryDir work;
    QElapsedTimer clock;

    QString table(const char *name) const { return peer->tablePrefix() + QLatin1String(name); }

    // A real photo: a gradient of its own colour with some noise, so that
    // every photo has its own sum.
    QString photo(const QString &name, QRgb colour)
    {
        QImage img(1600, 1200, QImage::Format_RGB32);
        QPainter painter(&img);
        QLinearGradient gradient(0, 0, 1600, 1200);
        gradient.setColorAt(0, QColor(colour));
        gradient.setColorAt(1, Qt::white);
        painter.fillRect(img.rect(), gradient);
        QRandomGenerator random(qHash(name));
        for (int i = 0; i < 400; ++i)
            painter.fillRect(random.bounded(1600), random.bounded(1200), 24, 24,
                             QColor::fromRgb(random.generate()));
        painter.end();
        const QString path = sources.filePath(name);
        const char *format = name.endsWith(".png") ? "PNG" : name.endsWith(".tif") ? "TIFF" : "JPEG";
        return img.save(path, format, 92) ? path : QString();
    }

    // What piwigo_images holds: file, name, md5sum, width, height, path.
    QList<QStringList> images() const
    {
        QList<QStringList> rows;
        peer->sql(QStringLiteral("SELECT file, name, md5sum, width, height, path FROM %1 ORDER BY id")
                      .arg(table("images")),
                  &rows);
        return rows;
    }

    QString categoryId(const QString &name) const
    {
        return peer->sqlValue(QStringLiteral("SELECT id FROM %1 WHERE name = '%2'")
                                  .arg(table("categories"), name));
    }

    // The photos of one category, by file name, sorted.
    QStringList filedIn(const QString &category) const
    {
        QList<QStringList> rows;
        peer->sql(QStringLiteral("SELECT i.name FROM %1 i JOIN %2 ic ON ic.image_id = i.id "
                                 "WHERE ic.category_id = %3 ORDER BY i.name")
                      .arg(table("images"), table("image_category"), category),
                  &rows);
        QStringList names;
        for (const QStringList &r : rows)
            names << r.value(0);
        return names;
    }

private slots:
    void initTestCase()
    {
        const QString lacking = mvtest::PiwigoPeer::missing();
        if (!lacking.isEmpty())
            QSKIP(qPrintable(QStringLiteral("No real Piwigo for this test: ") + lacking));
        clock.start();
        peer = std::make_unique<mvtest::PiwigoPeer>();
        QString error;
        QVERIFY2(peer->start(&error), qPrintable(error));
        qInfo("Piwigo installed on %s in %lld ms", qPrintable(peer->host()), clock.elapsed());
    }

    void cleanupTestCase()
    {
        // Every server goes with the peer, PHP's workers too.
        const QList<qint64> groups = peer ? peer->processGroups() : QList<qint64>();
        peer.reset();
        for (const qint64 g : groups)
            QVERIFY2(!mvtest::PiwigoPeer::groupAlive(g), qPrintable(QString::number(g)));
        if (clock.isValid())
            qInfo("Piwigo test done in %lld ms", clock.elapsed());
    }

    void login_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("sessionUser");
        QTest::newRow("right password") << QStringLiteral("Secret-Pass-17") << 0 << QStringList() << "admin";
        QTest::newRow("wrong password")
            << QStringLiteral("secret-pass-17") << -1
            << QStringList{QStringLiteral("Erreur de Login , Vérifier vos paramètres")} << "guest";
    }
    void login()
    {
        QFETCH(QString, password);
        QFETCH(int, result);
        QFETCH(QStringList, messages);
        QFETCH(QString, sessionUser);
        Session s(peer->host(), peer->adminName(), password);
        QCOMPARE(logIn(s), result);
        QCOMPARE(s.shown, messages);
        QCOMPARE(::sessionUser(s), sessionUser);
    }

    // 130 nested categories with names beyond ASCII, stored straight into
    // the gallery's table; the list must show every one at its place.
    void categoryList()
    {
        const QStringList tops{QStringLiteral("Été"), QStringLiteral("Ελλάδα"), QStringLiteral("Москва"),
                               QStringLiteral("日本の旅"), QStringLiteral("Œuvres « choisies »"),
                               QStringLiteral("Çà et là"), QStringLiteral("Ærø"), QStringLiteral("Łódź"),
                               QStringLiteral("Straße"), QStringLiteral("Señor"), QStringLiteral("Ğüzel")};
        QStringList values;
        int id = 1000;
        for (int t = 0; t < tops.size(); ++t) {
            const int top = ++id;
            values << QStringLiteral("(%1,'%2',NULL,'%1',%3,'%3')").arg(top).arg(tops[t]).arg(t + 1);
            for (int c = 1; c <= 5; ++c) {
                const int child = ++id;
                values << QStringLiteral("(%1,'%2 — n°%3',%4,'%4,%1',%3,'%5.%3')")
                              .arg(child).arg(tops[t]).arg(c).arg(top).arg(t + 1);
                for (int g = 1; g <= 1 + (c % 3); ++g)
                    values << QStringLiteral("(%1,'Sous-album %2 ÄÖÜ',%3,'%4,%3,%1',%2,'%5.%6.%2')")
                                  .arg(++id).arg(g).arg(child).arg(top).arg(t + 1).arg(c);
            }
        }
        QString error;
        QVERIFY2(peer->sql(QStringLiteral("INSERT INTO %1 (id, name, id_uppercat, uppercats, `rank`, "
                                          "global_rank) VALUES %2")
                               .arg(table("categories"), values.join(u',')),
                           nullptr, &error),
                 qPrintable(error));

        // What the list must show, from the table itself.
        QList<QStringList> rows;
        QVERIFY(peer->sql(QStringLiteral("SELECT id, name, uppercats FROM %1").arg(table("categories")), &rows));
        QVERIFY(rows.size() > 100);
        QHash<QString, QString> names;
        for (const QStringList &r : rows)
            names.insert(r.value(0), r.value(1));
        QStringList expected;
        for (const QStringList &r : rows) {
            QStringList path;
            for (const QString &up : r.value(2).split(u','))
                path << names.value(up);
            expected << r.value(0) + u' ' + path.join(u'/');
        }

        Session s(peer->host(), peer->adminName(), peer->adminPassword());
        QCOMPARE(logIn(s), 0);
        platform::Dictionary reply;
        QVERIFY(readCategories(s, &reply));
        QCOMPARE(s.shown, QStringList());
        treelist::CategoryList list;
        list.set(reply);
        QStringList shown;
        walk(list.GetRoot(), QString(), shown);
        shown.sort();
        expected.sort();
        QCOMPARE(shown, expected);
    }

    // A new category under a nested one.
    void newCategory()
    {
        const QString parent = categoryId(QStringLiteral("Москва — n°2"));
        QVERIFY(!parent.isEmpty());
        Session s(peer->host(), peer->adminName(), peer->adminPassword());
        QCOMPARE(logIn(s), 0);
        QVERIFY(createCategory(s, QStringLiteral("Été 2026"), parent));
        QCOMPARE(s.shown, QStringList{QStringLiteral("Album added")});
        QList<QStringList> rows;
        QVERIFY(peer->sql(QStringLiteral("SELECT id_uppercat, uppercats FROM %1 WHERE name = 'Été 2026'")
                              .arg(table("categories")),
                          &rows));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(0), parent);
        QCOMPARE(rows[0].value(1), peer->sqlValue(QStringLiteral("SELECT uppercats FROM %1 WHERE id = %2")
                                                      .arg(table("categories"), parent))
                                       + u',' + categoryId(QStringLiteral("Été 2026")));
    }

    // Three photos without their full-size copy, three with it, then all six
    // once more into two categories: the gallery files the known ones in the
    // new category and stores nothing twice.
    void publishAndSendAgain()
    {
        const QString summer = categoryId(QStringLiteral("Été 2026"));
        const QString other = categoryId(QStringLiteral("Ærø"));
        QVERIFY(!summer.isEmpty() && !other.isEmpty());
        const QStringList webOnly{photo("plage.jpg", 0x2060c0), photo("phare.jpg", 0xc04020),
                                  photo("port.jpg", 0x20a040)};
        const QStringList withHigh{photo("dune.jpg", 0xc0a020), photo("falaise.jpg", 0x606060),
                                   photo("marais.jpg", 0x208080)};
        for (const QString &p : webOnly + withHigh)
            QVERIFY(!p.isEmpty());
        const QString folder = work.path();

        Session s(peer->host(), peer->adminName(), peer->adminPassword());
        QCOMPARE(logIn(s), 0);
        QMap<QString, PreparedPhoto> sentAs;
        QVERIFY(sendBatch(s, folder, webOnly, false, summer, &sentAs));
        QCOMPARE(s.shown, QStringList{kDone});
        s.shown.clear();
        QVERIFY(sendBatch(s, folder, withHigh, true, summer, &sentAs));
        QCOMPARE(s.shown, QStringList{kDone});

        // Every photo once, under its web-size file's name, identified by the
        // sum of its full-size copy; the original the gallery keeps is the
        // web-size file, or the full-size copy when that was sent.
        const QList<QStringList> stored = images();
        QCOMPARE(stored.size(), 6);
        QStringList expectedFiles;
        for (int i = 0; i < 6; ++i) {
            const bool high = i >= 3;
            const QString name = QFileInfo((high ? withHigh : webOnly)[i % 3]).fileName();
            const QStringList &row = stored[i];
            QCOMPARE(row.value(0), name);
            QCOMPARE(row.value(1), name);
            const PreparedPhoto &sent = sentAs[name];
            QCOMPARE(row.value(2), sent.highSum);
            QCOMPARE(row.value(3) + u'x' + row.value(4), high ? QStringLiteral("1600x1200") : QStringLiteral("400x300"));
            QVERIFY2(row.value(5).startsWith(QLatin1String("./upload/")), qPrintable(row.value(5)));
            const QString kept = row.value(5).mid(int(qstrlen("./upload/")));
            QCOMPARE(md5Of(peer->uploadFolder() + u'/' + kept), high ? sent.highSum : sent.webSum);
            expectedFiles << kept;
        }
        expectedFiles.sort();
        QCOMPARE(peer->uploadedFiles(), expectedFiles);
        QStringList allNames{"dune.jpg", "falaise.jpg", "marais.jpg", "phare.jpg", "plage.jpg", "port.jpg"};
        QCOMPARE(filedIn(summer), allNames);
        QCOMPARE(filedIn(other), QStringList());

        // The same photos again, now into two categories: the last word says
        // they were there already.
        s.shown.clear();
        QVERIFY(sendBatch(s, folder, webOnly + withHigh, false, summer + u';' + other));
        QCOMPARE(s.shown, QStringList{QStringLiteral("Les photos étaient déjà dans la galerie : "
                                                     "elles sont maintenant dans les catégories "
                                                     "choisies.")});
        QCOMPARE(images(), stored);
        QCOMPARE(peer->uploadedFiles(), expectedFiles);
        QCOMPARE(filedIn(summer), allNames);
        QCOMPARE(filedIn(other), allNames);
        QCOMPARE(peer->sqlValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table("image_category"))),
                 QStringLiteral("12"));
    }

    // PNG and TIFF photos: the prepared JPEG files go under the photo's name
    // with ".jpg", which the gallery takes (it refuses a JPEG named ".png").
    void otherPhotoTypesArePublishedAsJpeg()
    {
        const QString summer = categoryId(QStringLiteral("Été 2026"));
        const QStringList photos{photo(QStringLiteral("été à la plage.png"), 0x3080e0),
                                 photo(QStringLiteral("phare rouge.tif"), 0xe03030)};
        for (const QString &p : photos)
            QVERIFY(!p.isEmpty());
        Session s(peer->host(), peer->adminName(), peer->adminPassword());
        QCOMPARE(logIn(s), 0);
        const qsizetype before = images().size();
        QVERIFY(sendBatch(s, work.path(), photos, true, summer));
        QCOMPARE(s.shown, QStringList{kDone});
        const QList<QStringList> stored = images().mid(before);
        QCOMPARE(stored.size(), 2);
        const QStringList names{QStringLiteral("été à la plage.jpg"), QStringLiteral("phare rouge.jpg")};
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(stored[i].value(0), names[i]);
            QCOMPARE(stored[i].value(1), names[i]);
            QCOMPARE(stored[i].value(3) + u'x' + stored[i].value(4), QStringLiteral("1600x1200"));
            QVERIFY2(stored[i].value(5).endsWith(QLatin1String(".jpg")), qPrintable(stored[i].value(5)));
        }
    }
};

MV_TEST_MAIN(TestPiwigo)
#include "tst_piwigo.moc"
