/*
 * Drives the site manager window by calling its handlers, setting its fields and sending some real
 * key and mouse events, then checks the tree nodes, App's PPBase fields and the account file on
 * disk. The window is a single instance that reads the account file when it is created, so a test
 * that wants its own sites writes that file before calling open(). Qt Test calls init() before
 * each test function and each data row, which drops the window, the home folder, the recorded
 * dialogs and App's connection fields. Questions take their answers from a queue, so an answer
 * must be queued before the action that asks. The hooks set up in initTestCase() stay in place for
 * the whole run and report through the members.
 */
#include "TestSupport.h"

#include "app/App.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "sites/AccountFile.h"
#include "sites/OldSiteFiles.h"
#include "sites/WGestionnaireSite.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using platform::MessageAnswer;

namespace {

// The folder is made first because the home has just been reset and nothing may have created the
// data folder yet. A QVERIFY that fails here marks the test as failed but returns from this helper
// alone, so the caller runs on.
void writeText(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives the raw bytes instead of parsed folders, so a test can check how a field is written, such
// as a password that must not appear as typed.
QByteArray accountFileContent()
{
    QByteArray bytes;
    platform::readWholeFile(FichierCompte::path(), bytes);
    return bytes;
}

// Types a name into a row and confirms it with Return.
void nameRow(WGestionnaireSite *w, int row, const QString &name)
{
    // SetCell alone only changes the cell's text. The key handler is called by hand to store the
    // name in the node, so no focus or active window is needed.
    w->lb->SetCell(row, 0, name);
    w->lb_CellKeyDown(row, 0, QStringLiteral("\r"));
}

// Types into a field and leaves it.
void type(QLineEdit *field, const QString &text, WGestionnaireSite *w)
{
    // setText moves no focus, so the matching LostFocus handler has to be called for the value to
    // reach the node. A field that is none of the four tested ones is treated as the comment
    // field.
    field->setText(text);
    if (field == w->ChHote)
        w->ChHote_LostFocus();
    else if (field == w->ChIdent)
        w->ChIdent_LostFocus();
    else if (field == w->ChMdp)
        w->ChMdp_LostFocus();
    else if (field == w->ChDirectory)
        w->ChDirectory_LostFocus();
    else
        w->ChCommentaire_LostFocus();
}

} // namespace

class TestSiteManager : public QObject {
    Q_OBJECT
private:
    // Set by the endProgram hook in place of ending the process, so a test can see that quitting
    // went through and still run on.
    bool m_ended = false;
    // Counts calls of the version check hook, which itself reports false and leaves its string
    // argument alone.
    int m_versionChecks = 0;
    // Stays null until the accessor is first asked for the main window, so a non-null value shows
    // that the site manager wanted it.
    QWidget *m_main = nullptr;

    // Creates the window when there is none and otherwise returns the one already open; a test
    // that needs the file read again must first get rid of the old window.
    WGestionnaireSite *open()
    {
        WGestionnaireSite *w = WGestionnaireSite::instance();
        QCoreApplication::processEvents(); // the deferred update check
        return w;
    }

private Q_SLOTS:
    // The hooks capture this and are installed once, which is enough because the test object
    // outlives every test function. init() resets the values they write, not the hooks.
    void initTestCase()
    {
        WGestionnaireSite::endProgram = [this] { m_ended = true; };
        App::instance()->setVersionCheck([this](QString &) {
            ++m_versionChecks;
            return false;
        });
        // The widget has no parent, so this class owns it: init() deletes it and clears the
        // pointer, and the next request builds a new one.
        App::instance()->setMainWindowAccessor([this] {
            if (!m_main) {
                m_main = new QWidget;
                m_main->setObjectName(QStringLiteral("WImage"));
            }
            return m_main;
        });
    }

    // The window goes first, so whatever its teardown writes or reports is wiped by the resets
    // that follow and cannot leak into the next test.
    void init()
    {
        // isOpen() is asked first because instance() would create a window just to have it
        // deleted.
        if (WGestionnaireSite::isOpen())
            delete WGestionnaireSite::instance();
        delete m_main;
        m_main = nullptr;
        m_ended = false;
        m_versionChecks = 0;
        mvtest::resetHome();
        mvtest::dialogs().reset();
        // App lasts through the run. Without this, the address that newUserRoundTrip validates
        // would still be there when a later test expects an empty one.
        App *app = App::instance();
        app->PPbase_BaseUrl.clear();
        app->PPBase_User.clear();
        app->PPBase_Password.clear();
        app->PPBase_Directory.clear();
        app->PPBase_TypeSite = 0;
    }

    // With no account file the window starts with one selected folder in memory and reports no
    // error.
    void firstOpeningOnAFreshDataFolder()
    {
        WGestionnaireSite *w = open();
        QCOMPARE(WGestionnaireSite::instance(), w); // single instance
        QVERIFY(QDir(platform::dataFolder()).exists());
        QCOMPARE(w->windowTitle(), QStringLiteral("Gestionnaire de Sites - ") + App::LongVersion());
        QCOMPARE(w->lb->ListCount(), 1);
        QCOMPARE(w->lb->ListIndex(), 0);
        QCOMPARE(w->lb->Cell(0, 0), QStringLiteral("Mes Sites"));
        QVERIFY(w->lb->GetNodeAtRow(0)->IsContainer());
        QCOMPARE(w->TypeSite->count(), 2);
        QVERIFY(w->ChDirectory->isHidden());
        QVERIFY(!QFile::exists(FichierCompte::path())); // written at the first save only
        QVERIFY(mvtest::dialogs().messages.isEmpty());
        // instance() was called twice above but gave the same window, so the check ran once.
        QCOMPARE(m_versionChecks, 1);
    }

    // A new user makes a folder, a gallery site and an FTP site, validates,
    // and finds them again at the next opening.
    void newUserRoundTrip()
    {
        WGestionnaireSite *w = open();
        w->BtnNewDossier_Action();
        // Row 0 is the default folder, so the new folder lands at row 1, the last one, and is
        // selected.
        const int folderRow = w->lb->ListCount() - 1;
        QCOMPARE(w->lb->ListIndex(), folderRow);
        nameRow(w, folderRow, QStringLiteral("Mes galeries"));
        type(w->ChCommentaire, QStringLiteral("tout"), w);

        // The new site goes into the selected folder: the gallery takes row 2 and the FTP site
        // below takes row 3.
        w->BtnNewSite_Action();
        int row = w->lb->ListIndex();
        QCOMPARE(w->lb->GetNodeAtRow(row), w->lb->GetLastAddedNode());
        QVERIFY(!w->lb->RowPicture(row).isNull());
        nameRow(w, row, QStringLiteral("Galerie"));
        type(w->ChHote, QStringLiteral("photos.example.org"), w);
        type(w->ChIdent, QStringLiteral("moi"), w);
        type(w->ChMdp, QStringLiteral("s3cr3t pass"), w);
        type(w->ChCommentaire, QStringLiteral("la galerie"), w);

        w->BtnNewSite_Action(); // after the gallery site, same folder
        row = w->lb->ListIndex();
        nameRow(w, row, QStringLiteral("Serveur"));
        // Index 1 is FTP. The change shows the directory field and switches the host label, which
        // is what the next two checks look at.
        w->TypeSite->setCurrentIndex(1);
        QVERIFY(!w->ChDirectory->isHidden());
        QCOMPARE(w->StatHote->text(), QStringLiteral("Serveur FTP:// "));
        type(w->ChHote, QStringLiteral("ftp.example.org"), w);
        type(w->ChIdent, QStringLiteral("ftpuser"), w);
        // The directory is set without its leave handler too, so the value found in App and in the
        // reopened node shows that validating gathers it from the field.
        w->ChDirectory->setText(QStringLiteral("/www/photos"));
        w->ChMdp->setText(QStringLiteral("ftp-pass")); // not left: Valider stores it
        w->BtnValid_Action();

        App *app = App::instance();
        // Validating closes the window, so w must not be used from here until open() gives a new
        // one.
        QVERIFY(!WGestionnaireSite::isOpen());
        QCOMPARE(app->PPBase_TypeSite, 1);
        QCOMPARE(app->PPbase_BaseUrl, QStringLiteral("ftp.example.org"));
        QCOMPARE(app->PPBase_User, QStringLiteral("ftpuser"));
        QCOMPARE(app->PPBase_Password, QStringLiteral("ftp-pass"));
        QCOMPARE(app->PPBase_Directory, QStringLiteral("/www/photos"));
        // The main window exists only if the site manager asked the accessor for it, and it must
        // also have been shown.
        QVERIFY(m_main && m_main->isVisible());

        const QByteArray file = accountFileContent();
        // Neither password may be found as typed. The host and user stay readable, and the marker
        // stands at the start of the password field.
        QVERIFY(!file.contains("s3cr3t"));
        QVERIFY(!file.contains("ftp-pass"));
        QVERIFY(file.contains(";photos.example.org;moi;-EncodDarnu-"));

        // The new window rebuilds its tree from the file, so the values below have been through
        // both writing and reading. The four rows are the default folder, the new folder and its
        // two sites.
        w = open();
        QCOMPARE(w->lb->ListCount(), 4);
        QCOMPARE(w->lb->Cell(1, 0), QStringLiteral("Mes galeries"));
        const auto gallery = w->lb->GetNodeAtRow(2);
        const auto server = w->lb->GetNodeAtRow(3);
        QCOMPARE(gallery->name, QStringLiteral("Galerie"));
        QCOMPARE(gallery->Mdp, QStringLiteral("s3cr3t pass"));
        QCOMPARE(gallery->Commentaire, QStringLiteral("la galerie"));
        QCOMPARE(gallery->TypeSite, 0);
        QCOMPARE(server->name, QStringLiteral("Serveur"));
        QCOMPARE(server->TypeSite, 1);
        QCOMPARE(server->Directory, QStringLiteral("/www/photos"));
        QCOMPARE(server->Mdp, QStringLiteral("ftp-pass"));
        QCOMPARE(w->lb->GetNodeAtRow(1)->Commentaire, QStringLiteral("tout"));
        // Selecting a row must fill the fields from its node, including the type that decides how
        // the host is labelled.
        w->lb->SetListIndex(3);
        QCOMPARE(w->ChHote->text(), QStringLiteral("ftp.example.org"));
        QCOMPARE(w->TypeSite->currentIndex(), 1);
    }

    void enableStatesPerRowKind()
    {
        // The first field tells a folder (True) from a site (False). A site line goes on with
        // name, host, user and password; the sixth field is the directory and the eighth the type.
        writeText(FichierCompte::path(), "True;Dossier\nFalse;Site;h;u;p;;;0\n");
        WGestionnaireSite *w = open();
        struct Expect { int row; bool fields, type, valid, del; };
        // The order of the cases matters. The type box is off for the folder, on for the site, and
        // with no row it keeps its last state, so -1 has to follow the site row for true to be
        // right.
        for (const Expect e : {Expect{0, false, false, false, true}, Expect{1, true, true, true, true},
                               Expect{-1, false, true, false, false}}) {
            w->lb->SetListIndex(e.row);
            QCOMPARE(w->ChHote->isEnabled(), e.fields);
            QCOMPARE(w->ChIdent->isEnabled(), e.fields);
            QCOMPARE(w->ChMdp->isEnabled(), e.fields);
            QCOMPARE(w->TypeSite->isEnabled(), e.type); // kept from the site row when none
            QCOMPARE(w->BtnValid->isEnabled(), e.valid);
            QCOMPARE(w->BtnDel->isEnabled(), e.del);
            QCOMPARE(w->BtnRen->isEnabled(), e.del);
            // Adding a site and typing a comment stay possible in all three cases, even with no
            // row selected.
            QVERIFY(w->BtnNewSite->isEnabled());
            QVERIFY(w->ChCommentaire->isEnabled());
        }
        QCOMPARE(w->ChHote->text(), QString()); // emptied with no row
        // A comment typed with no row selected is stored nowhere.
        type(w->ChCommentaire, QStringLiteral("perdu"), w);
        QCOMPARE(w->lb->GetNodeAtRow(0)->Commentaire, QString());
        QCOMPARE(w->lb->GetNodeAtRow(1)->Commentaire, QString());
    }

    void fieldsStoreOnFocusLoss()
    {
        writeText(FichierCompte::path(), "True;Dossier\nFalse;Site;old.example.org;u;p;/dir;;0\n");
        WGestionnaireSite *w = open();
        w->lb->SetListIndex(1);
        // The node is kept so that each check reads what was stored, apart from what the field
        // shows.
        const auto node = w->lb->GetNodeAtRow(1);

        // The text holds both a colon and a slash, and the slash is the one named: the check tries
        // the characters in a fixed order, not by their place in the text. The stored host stays
        // as it was.
        type(w->ChHote, QStringLiteral("http://new.example.org"), w);
        QCOMPARE(mvtest::dialogs().messageTexts().last(), QStringLiteral("Caractère invalide « / » Dans l'URL"));
        QCOMPARE(node->baseUrl, QStringLiteral("old.example.org"));
        type(w->ChHote, QStringLiteral(" new.example.org"), w);
        QCOMPARE(node->baseUrl, QStringLiteral(" new.example.org")); // as typed

        type(w->ChIdent, QStringLiteral("user"), w);
        type(w->ChMdp, QStringLiteral(" pw "), w);
        type(w->ChCommentaire, QStringLiteral("note"), w);
        QCOMPARE(node->Identifiant, QStringLiteral("user"));
        QCOMPARE(node->Mdp, QStringLiteral(" pw "));
        QCOMPARE(node->Commentaire, QStringLiteral("note"));
        QCOMPARE(node->Directory, QStringLiteral("/dir")); // untouched by the comment

        w->ChCommentaire->setText(QStringLiteral("by return"));
        // Return stores the comment without leaving the field, and the handler gives false for it.
        QVERIFY(!w->ChCommentaire_KeyDown(QStringLiteral("\r")));
        QCOMPARE(node->Commentaire, QStringLiteral("by return"));

        // A password the account file cannot keep is refused, never altered.
        const int before = int(mvtest::dialogs().messages.size());
        type(w->ChMdp, QString::fromUtf8("Łódź"), w);
        // Exactly one more message than before, so the refusal is told once and the earlier
        // password stays in the node.
        QCOMPARE(mvtest::dialogs().messages.size(), before + 1);
        QCOMPARE(node->Mdp, QStringLiteral(" pw "));

        // Switching the type back to HTTP hides the folder but keeps it.
        w->TypeSite->setCurrentIndex(1);
        QCOMPARE(node->TypeSite, 1);
        w->TypeSite->setCurrentIndex(0);
        QVERIFY(w->ChDirectory->isHidden());
        QCOMPARE(w->StatHote->text(), QStringLiteral("Serveur HTTP:// "));
        QCOMPARE(node->Directory, QStringLiteral("/dir"));

        // A type the editor does not know shows as FTP and stays as read
        // until the user changes it.
        writeText(FichierCompte::path(), "True;D\nFalse;s;h;u;p;;;0\nFalse;t;h;u;p;;;7\n");
        // The window reads the file on creation, so the old one has to go before the rewritten
        // file can show up. The node taken above belongs to the old tree.
        delete w;
        w = open();
        w->lb->SetListIndex(2);
        // Showing type 7 as FTP moves the box to index 1 from code. That move must not be taken
        // for a choice by the user, or the node would turn from 7 into 1.
        QCOMPARE(w->TypeSite->currentIndex(), 1);
        QCOMPARE(w->lb->GetNodeAtRow(2)->TypeSite, 7);
        // Going to the HTTP row moves the box from 1 to 0. Stored too early, the 0 would overwrite
        // the 7 of row 2; stored wrongly on arrival, the 1 would end up in row 1.
        w->lb->SetListIndex(1);
        QCOMPARE(w->lb->GetNodeAtRow(1)->TypeSite, 0);
        QCOMPARE(w->lb->GetNodeAtRow(2)->TypeSite, 7);
    }

    // Leaving a field for the list stores it into the row that was edited,
    // before the list's selection moves.
    void leavingAFieldForAnotherRowStoresIntoTheEditedRow()
    {
        // Lines may stop after the name; the fields that are left out read as empty.
        writeText(FichierCompte::path(), "True;A\nFalse;s1\nFalse;s2\n");
        WGestionnaireSite *w = open();
        // This test depends on real focus changes, which need an active window, unlike the tests
        // that call the handlers directly.
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->lb->SetListIndex(1);
        w->ChIdent->setFocus();
        QTest::keyClicks(w->ChIdent, QStringLiteral("alice"));
        // The click goes to the viewport, where an item view receives its mouse events, so the
        // row's rectangle is used in viewport coordinates.
        const QRect second = w->lb->visualRect(w->lb->model()->index(2, 0));
        QTest::mouseClick(w->lb->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(w->lb->ListIndex(), 2);
        // Were the selection to move before the field was stored, "alice" would land in row 2 and
        // row 1 would stay empty.
        QCOMPARE(w->lb->GetNodeAtRow(1)->Identifiant, QStringLiteral("alice"));
        QCOMPARE(w->lb->GetNodeAtRow(2)->Identifiant, QString());
        QCOMPARE(w->ChIdent->text(), QString());
    }

    // Names typed in place: leaving the cell trims and checks the name,
    // Return takes it as typed.
    void namesTypedInPlace()
    {
        WGestionnaireSite *w = open();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->BtnNewDossier_Action();
        // Adding a folder opens its name for editing. The wait lasts until some widget other than
        // the list has the focus, which is then the cell's editor.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != w->lb);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("  Voyages "));
        w->ChCommentaire->setFocus(); // leaves the cell
        const auto folder = w->lb->GetNodeAtRow(1);
        QTRY_COMPARE(folder->name, QStringLiteral("Voyages"));

        // The folder is selected again so that the new site becomes its child, as the count at the
        // end checks.
        w->lb->SetListIndex(1);
        w->BtnNewSite_Action();
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != w->lb);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" a:b "));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w->lb->GetLastAddedNode()->name, QStringLiteral(" a:b "));
        QCOMPARE(folder->CountChildren(), 1);
    }

    void hostCheck_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("refused");
        QTest::newRow("scheme: slash before colon") << "http://example.org" << "/";
        QTest::newRow("port") << "example.org:8080" << ":";
        QTest::newRow("backslash") << "exa\\mple" << "\\";
        QTest::newRow("quote before slash") << "a/\"b" << "\"";
        QTest::newRow("empty passes") << "" << "";
        QTest::newRow("blanks pass") << "  " << "";
        QTest::newRow("bare host") << "192.168.0.1" << "";
    }
    void hostCheck()
    {
        QFETCH(QString, host);
        QFETCH(QString, refused);
        WGestionnaireSite *w = open();
        // Cleared after opening, so the messages checked below come from this one call. The
        // returned value and the message must agree.
        mvtest::dialogs().reset();
        QCOMPARE(w->ControleURL(host), refused.isEmpty());
        if (refused.isEmpty())
            QVERIFY(mvtest::dialogs().messages.isEmpty());
        else
            QCOMPARE(mvtest::dialogs().messageTexts(),
                     QStringList{"Caractère invalide « " + refused + " » Dans l'URL"});
    }

    void validerRefusesABadHostAndNeedsARow()
    {
        writeText(FichierCompte::path(), "True;Dossier\nFalse;Site;h;u;p;;;0\n");
        WGestionnaireSite *w = open();
        w->lb->SetListIndex(-1);
        w->BtnValid_Action(); // no row: nothing at all
        QVERIFY(WGestionnaireSite::isOpen());
        QVERIFY(mvtest::dialogs().messages.isEmpty());
        w->lb->SetListIndex(1);
        // The field is not left, so the refusal comes from the check that validating makes itself.
        // It stops before anything is stored: the node keeps "h" and App stays empty.
        w->ChHote->setText(QStringLiteral("host:21"));
        w->BtnValid_Action();
        QVERIFY(WGestionnaireSite::isOpen());
        QCOMPARE(App::instance()->PPbase_BaseUrl, QString());
        QCOMPARE(w->lb->GetNodeAtRow(1)->baseUrl, QStringLiteral("h"));
    }

    void deletionAsksFirst()
    {
        writeText(FichierCompte::path(), "True;A\nFalse;s1\nFalse;s2\nTrue;B\n");
        WGestionnaireSite *w = open();
        QCOMPARE(w->lb->ListCount(), 4);
        w->lb->SetListIndex(0);
        // Cancel must leave all four rows in place.
        mvtest::dialogs().messageAnswers.enqueue(MessageAnswer::Cancel);
        w->BtnDel_Action();
        QCOMPARE(w->lb->ListCount(), 4);
        QCOMPARE(mvtest::dialogs().messageTexts().last(),
                 QStringLiteral("Voulez vous vraiment supprimer l'élèment ?"));

        mvtest::dialogs().messageAnswers.enqueue(MessageAnswer::Action);
        w->BtnDel_Action(); // the folder goes with its sites
        // Rows 0 to 2 are the folder A and its two sites, so deleting A alone leaves B.
        QCOMPARE(w->lb->ListCount(), 1);
        QCOMPARE(w->lb->Cell(0, 0), QStringLiteral("B"));
        // No row is selected in place of the deleted one, which is why deleting and validating are
        // now off.
        QCOMPARE(w->lb->ListIndex(), -1);
        QVERIFY(!w->BtnDel->isEnabled());
        QVERIFY(!w->BtnValid->isEnabled());
        QVERIFY(w->BtnNewSite->isEnabled());
        // The tree is checked as well as the list, since a row could vanish from view while its
        // node stayed and was saved again.
        QCOMPARE(w->lb->GetRoot()->CountChildren(), 1);
    }

    void newFolderGetsNoOtherSitesFields()
    {
        writeText(FichierCompte::path(), "True;A\nFalse;s;host;user;pw;;;0\n");
        WGestionnaireSite *w = open();
        // Selecting the site first puts its host, user and password into the fields, where they
        // could be stored into the folder created next.
        w->lb->SetListIndex(1);
        w->BtnNewDossier_Action();
        const int row = w->lb->LastIndex();
        w->lb->SetCell(row, 0, QStringLiteral("  Nouveau  "));
        // Leaving the cell trims the name, where Return would have kept the blanks.
        w->lb_CellLostFocus(row, 0);
        const auto folder = w->lb->GetNodeAtRow(row);
        QCOMPARE(folder->name, QStringLiteral("Nouveau"));
        QCOMPARE(folder->baseUrl, QString());
        QCOMPARE(folder->Identifiant, QString());
        QCOMPARE(folder->Mdp, QString());
    }

    // Closing the window while a name is being edited ends the edit during the
    // teardown: the window no longer takes it (no message, no node renamed).
    void teardownDuringAnEdit()
    {
        writeText(FichierCompte::path(), "True;A\nFalse;s;h;u;p;;;0\n");
        WGestionnaireSite *w = open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->lb->SetListIndex(1);
        const auto node = w->lb->GetNodeAtRow(1);
        w->lb->EditCell(1, 0);
        auto *editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(editor));
        // "a:b" is refused with a message when a cell is left normally, so a message or a changed
        // name below would show that the handler still ran during the teardown.
        static_cast<QLineEdit *>(editor)->setText(QStringLiteral("a:b"));
        mvtest::dialogs().reset();
        delete w;
        // Carries out pending deleteLater calls at once, without waiting for an event loop to do
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!WGestionnaireSite::isOpen());
        QCOMPARE(mvtest::dialogs().messageTexts(), QStringList());
        // The node is read after the window is gone, so this relies on GetNodeAtRow giving a
        // handle that keeps its node alive.
        QCOMPARE(node->name, QStringLiteral("s"));
    }

    void namesOnLeavingTheCell()
    {
        writeText(FichierCompte::path(), "True;A\nFalse;s\n");
        WGestionnaireSite *w = open();
        w->lb->SetListIndex(1);
        const auto node = w->lb->GetNodeAtRow(1);
        w->lb->SetCell(1, 0, QStringLiteral("a:b"));
        // Leaving the cell puts the name through the same kind of check as a host, which is why
        // the message speaks of the URL. The node keeps its old name although the cell held the
        // new text.
        w->lb_CellLostFocus(1, 0);
        QCOMPARE(mvtest::dialogs().messageTexts().last(), QStringLiteral("Caractère invalide « : » Dans l'URL"));
        QCOMPARE(node->name, QStringLiteral("s"));
        // Return takes the name as typed, blanks and colon included.
        nameRow(w, 1, QStringLiteral(" a:b "));
        QCOMPARE(node->name, QStringLiteral(" a:b "));

        // The handler puts the error number it is given into the text, here -1.
        w->lb_ErrMsg(-1);
        QCOMPARE(mvtest::dialogs().messageTexts().last(), QStringLiteral("Erreur :Duplicate node.  (-1)"));
    }

    void newSiteNeedsASelection()
    {
        WGestionnaireSite *w = open();
        // The default folder exists but is not selected. The new site must not fall into it on its
        // own; the user gets a message and no row is added.
        w->lb->SetListIndex(-1);
        w->BtnNewSite_Action();
        QCOMPARE(mvtest::dialogs().messageTexts(),
                 QStringList{QStringLiteral("Vous devez sélectionner un dossier...")});
        QCOMPARE(w->lb->ListCount(), 1);
    }

    void quitterAsksThenSaves()
    {
        WGestionnaireSite *w = open();
        mvtest::dialogs().messageAnswers.enqueue(MessageAnswer::Cancel);
        w->BtnQuit_Action();
        QVERIFY(!m_ended);
        QVERIFY(!QFile::exists(FichierCompte::path()));
        // The queued Cancel was used up by the first call, so this one relies on the default
        // answer letting it go on. It then saves and ends, and the file appears for the first
        // time.
        w->BtnQuit_Action();
        QVERIFY(m_ended);
        QVERIFY(accountFileContent().startsWith("True;Mes Sites;;;-EncodDarnu-"));
    }

    void collapsedFolderSitesAreSaved()
    {
        writeText(FichierCompte::path(), "True;A\nFalse;s1\nTrue;B\nFalse;s2\n");
        WGestionnaireSite *w = open();
        QCOMPARE(w->lb->ListCount(), 4);
        // Collapsing hides the row of s1, taking the list from four rows to three, but its node
        // stays in the tree. Saving must therefore go through the nodes; a walk over the rows
        // would lose s1.
        w->lb->SetExpanded(0, false);
        QCOMPARE(w->lb->ListCount(), 3);
        QVERIFY(w->SauvegardeListeSite());
        QList<AccountFolder> back;
        QCOMPARE(FichierCompte::read(FichierCompte::path(), back), FichierCompte::ReadStatus::Read);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(0).sites.size(), 1);
        QCOMPARE(back.at(0).sites.at(0).name, QStringLiteral("s1"));
    }

    void unreadableAccountFile()
    {
        // The path exists but cannot be read as a file. That differs from a missing file, which
        // gives the default folder: here an error is shown and the list stays empty.
        QVERIFY(QDir().mkpath(FichierCompte::path())); // a folder in the file's place
        WGestionnaireSite *w = open();
        QCOMPARE(mvtest::dialogs().messageTexts(), QStringList{QStringLiteral("Erreur lecture fichier compte")});
        QCOMPARE(w->lb->ListCount(), 0);
        // The old files find no folder: each is refused, none is taken.
        mvtest::dialogs().reset();
        mvtest::dialogs().messageAnswers.enqueue(MessageAnswer::Action);
        w->BtnQuit_Action();
        QCOMPARE(mvtest::dialogs().messages.size(), 1); // the quit question only
    }

    void oldSiteFilesAreImportedAndRemovedAfterSaving()
    {
        const QString cnt = OldSiteFiles::folderPath(OldSiteFiles::kGalleryFolder);
        const QString ftp = OldSiteFiles::folderPath(OldSiteFiles::kFtpFolder);
        // The file's name becomes the site's name. A gallery file holds user, host and plain
        // password; an FTP file holds user, host, directory and encoded password.
        writeText(cnt + "/Ancienne galerie", "vieux\ngalerie.example.org\nmotdepasse\n");
        // A hidden file is not a site: it must not be imported, nor keep the folder from being
        // removed later.
        writeText(cnt + "/.cache", "x");
        writeText(ftp + "/Ancien ftp", "ftpu\nftp.example.org\n/html\n"
                                           + PassCodage::MEncodePassword("pw").toLatin1() + "\n");
        writeText(FichierCompte::path(), "True;Premier\nFalse;deja\nTrue;Second\n");

        WGestionnaireSite *w = open();
        // Into the first folder, after its own site: gallery sites, then FTP sites.
        QCOMPARE(w->lb->GetRoot()->GetChild(1)->CountChildren(), 3);
        // Children are counted from 1. The first is the folder's own site "deja", so the gallery
        // is the second and the FTP site the third.
        const auto gallery = w->lb->GetRoot()->GetChild(1)->GetChild(2);
        const auto server = w->lb->GetRoot()->GetChild(1)->GetChild(3);
        QCOMPARE(gallery->name, QStringLiteral("Ancienne galerie"));
        QCOMPARE(gallery->Identifiant, QStringLiteral("vieux"));
        QCOMPARE(gallery->baseUrl, QStringLiteral("galerie.example.org"));
        QCOMPARE(gallery->Mdp, QStringLiteral("motdepasse"));
        QCOMPARE(gallery->TypeSite, 0);
        QCOMPARE(server->Directory, QStringLiteral("/html"));
        QCOMPARE(server->Mdp, QStringLiteral("pw"));
        QCOMPARE(server->TypeSite, 1);

        // Closed without saving: the old files stay, and come back once.
        w->close();
        // Makes sure the closed window is really gone, so that open() below creates a new one that
        // reads the files again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(QFile::exists(cnt + "/Ancienne galerie"));
        w = open();
        // Still three and not five: nothing was saved, so the account file does not yet hold the
        // imported sites and they are taken from the old files once more.
        QCOMPARE(w->lb->GetRoot()->GetChild(1)->CountChildren(), 3);

        w->lb->SetListIndex(0);
        // The old folders go once the save has worked, since from then on the account file holds
        // their sites.
        QVERIFY(w->SauvegardeListeSite());
        QVERIFY(!QDir(cnt).exists());
        QVERIFY(!QDir(ftp).exists());
        QVERIFY(accountFileContent().contains("False;Ancien ftp;ftp.example.org;ftpu;"));
    }
};

// The class carries Q_OBJECT inside a .cpp file, so moc's output is included after it, at the end.
MV_TEST_MAIN(TestSiteManager)
#include "tst_sitemanager.moc"
