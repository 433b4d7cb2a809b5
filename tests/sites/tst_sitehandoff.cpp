/*
 * Follows a validated FTP site from the account file into the real main window. The site manager
 * loads the file when it is made, and validating copies the chosen site into App, closes the
 * manager and opens WImage laid out for that type.
 */
#include "TestSupport.h"

#include "app/App.h"
#include "main_window/WImage.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "sites/AccountFile.h"
#include "sites/WGestionnaireSite.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QtTest>

// The validated site reaches the real main window.
class TestSiteHandOff : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        App::instance()->setVersionCheck([](QString &) { return false; });
        App::instance()->setMainWindowAccessor([] { return WImage::instance(); });
        App::instance()->setMainWindowPreferences([] { return WImage::instance()->savedPreferences(); });
    }

    void validatingAnFtpSiteOpensTheMainWindowForIt()
    {
        QVERIFY(platform::ensureDataFolder());
        QFile f(FichierCompte::path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("True;Dossier\nFalse;Galerie;g.example.org;u;pw;;;0\nFalse;Serveur;f.example.org;fu;fpw;/www;;1\n");
        // Closing flushes the text, which must be on disk before the manager is made and reads it.
        f.close();

        WGestionnaireSite *w = WGestionnaireSite::instance();
        // No main window may exist yet, so that finding one later shows that validating made it.
        QVERIFY(!WImage::existing());
        // Rows count the folder: 0 is Dossier, 1 Galerie, 2 Serveur.
        w->lb->SetListIndex(2);
        w->BtnValid_Action();
        QVERIFY(!WGestionnaireSite::isOpen());
        WImage *main = WImage::existing();
        QVERIFY(main);
        QVERIFY(main->isVisible());
        QCOMPARE(App::instance()->PPBase_TypeSite, 1);
        QCOMPARE(App::instance()->PPBase_Password, QStringLiteral("fpw"));
        auto *highResolution = main->findChild<QCheckBox *>(QStringLiteral("CheckHighResol"));
        QVERIFY(highResolution);
        QVERIFY(highResolution->isHidden()); // laid out for an FTP site
        QVERIFY(QFile::exists(platform::dataFolder() + QStringLiteral("/MIrvaneMac.Pref")));
    }
};

MV_TEST_MAIN(TestSiteHandOff)
#include "tst_sitehandoff.moc"
