/*
 * Drives vy_ListBox and zovy_ListBox from outside and checks that the list box's own calls agree
 * with the Qt side: model roles, selection model, scroll bar and signals. The tests fill a fresh
 * widget through SetRoot, Append or set, then act by call or by simulated mouse, key and focus
 * events. Tests that simulate input first wait for the window to be exposed or active, since row
 * rectangles and focus depend on it.
 */
#include "TestSupport.h"
#include "TreeText.h"

#include "app/Pictures.h"
#include "platform/Json.h"
#include "treelist/ListBoxes.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

class TestTreeListView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheRows()
    {
        vy_ListBox lb;
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        lb.rowPicture = [&] { return picture; };
        // F is open and G closed, so S2 is in the tree but has no row yet. With the appended row
        // that makes five.
        lb.SetRoot(treetext::tree<vy_LBNode>(QStringLiteral("F+(S1,G(S2)),S3")));
        // Appended with no Rebuild after it, this row is expected to have no picture, though
        // rowPicture is set. Its markup must come back as plain text.
        lb.Append(QStringLiteral("<b>plain</b>"), false);
        lb.resize(200, 200);
        lb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lb));

        const QAbstractItemModel *m = lb.model();
        QCOMPARE(m->rowCount(), lb.ListCount());
        struct Expect {
            const char *text;
            int indent;
            bool folder;
            bool open;
            bool picture;
        };
        const Expect expected[] = {{"F", 0, true, true, true},    {"S1", 1, false, false, true},
                                   {"G", 1, true, false, true},   {"S3", 0, false, false, true},
                                   {"<b>plain</b>", 0, false, false, false}};
        for (int r = 0; r < 5; ++r) {
            const QModelIndex i = m->index(r, 0);
            QCOMPARE(i.data().toString(), QString::fromLatin1(expected[r].text));
            QCOMPARE(i.data(treelist::TreeListView::IndentRole).toInt(), expected[r].indent);
            QCOMPARE(i.data(treelist::TreeListView::FolderRole).toBool(), expected[r].folder);
            QCOMPARE(i.data(treelist::TreeListView::OpenRole).toBool(), expected[r].open);
            QCOMPARE(!i.data(Qt::DecorationRole).value<QImage>().isNull(), expected[r].picture);
        }
        QCOMPARE(lb.visualRect(m->index(0, 0)).height(), lb.DefaultRowHeight());
        QVERIFY(lb.DefaultRowHeight() >= 18);
        QVERIFY(lb.isHeaderHidden());

        // A click on G's triangle opens it, in the rows and in the view.
        const QRect g = lb.visualRect(m->index(2, 0));
        // G sits at indent 1, so its triangle starts one kIndent from the left edge of the row; 4
        // more pixels land inside it.
        QTest::mouseClick(lb.viewport(), Qt::LeftButton, {},
                          QPoint(g.left() + treelist::TreeListView::kIndent + 4, g.center().y()));
        QCOMPARE(treetext::rows(lb), QStringLiteral("F+ .S1 .G+ ..S2 S3 <b>plain</b>"));
        QCOMPARE(m->rowCount(), 6);
        QCOMPARE(m->index(3, 0).data(treelist::TreeListView::IndentRole).toInt(), 2);
    }

    void rowHeightFromTheFont_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("small font") << 8;
        QTest::newRow("large font") << 30;
    }

    void rowHeightFromTheFont()
    {
        QFETCH(int, pixelSize);
        zovy_ListBox lb;
        QFont font = lb.font();
        font.setPixelSize(pixelSize);
        lb.setFont(font);
        QSignalSpy open(&lb, &zovy_ListBox::Open);
        // Raises Open before the widget is shown. The font has to be set earlier, as the row
        // height is checked right after this, and the later show() must not raise Open again.
        lb.Event_Open();
        QCOMPARE(open.count(), 1);
        QCOMPARE(lb.DefaultRowHeight(), std::max(18, QFontMetrics(font).height()));
        lb.show();
        QCOMPARE(open.count(), 1); // opened once
    }

    void variantPictures()
    {
        vy_ListBox sites;
        zovy_ListBox categories;
        sites.Append(QStringLiteral("folder"), true);
        categories.Append(QStringLiteral("category"), false);
        // Rebuild has to run before the pictures are read: an appended row that was not rebuilt
        // has none, as showsTheRows expects.
        sites.Rebuild(false);
        categories.Rebuild(false);
        QCOMPARE(sites.RowPicture(0), imgreseau());
        QCOMPARE(categories.RowPicture(0), imgfolder());
        // Two null images compare equal, so without this check the first comparison could pass
        // with no picture at all.
        QVERIFY(!imgreseau().isNull());
    }

    // The selection changes by call, by click and by removal, and each must raise Change exactly
    // once. A view update that echoed back into the list box would show as an extra count.
    void selectionBothWays()
    {
        vy_ListBox lb;
        lb.SetRoot(treetext::tree<vy_LBNode>(QStringLiteral("A,B,C")));
        lb.resize(200, 200);
        lb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lb));
        QSignalSpy change(&lb, &vy_ListBox::Change);

        lb.SetListIndex(1);
        QCOMPARE(change.count(), 1);
        QCOMPARE(lb.selectionModel()->selectedRows().value(0).row(), 1);

        const QRect c = lb.visualRect(lb.model()->index(2, 0));
        QTest::mouseClick(lb.viewport(), Qt::LeftButton, {}, QPoint(c.left() + 40, c.center().y()));
        QCOMPARE(lb.ListIndex(), 2);
        QCOMPARE(change.count(), 2);

        lb.RemoveSelected();
        QCOMPARE(lb.ListIndex(), -1);
        QVERIFY(lb.selectionModel()->selectedRows().isEmpty());
        QCOMPARE(change.count(), 3);
    }

    void editingEnds_data()
    {
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("Return") << true;
        QTest::newRow("focus leaves") << false;
    }

    void editingEnds()
    {
        QFETCH(bool, byReturn);
        QWidget window;
        auto *lb = new vy_ListBox(&window);
        auto *other = new QLineEdit(&window);
        lb->setGeometry(0, 0, 200, 150);
        other->setGeometry(0, 160, 200, 20);
        lb->Append(QStringLiteral("old"), true);
        window.show();
        // The case where focus leaves needs real focus changes, and those happen in the active
        // window.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy lost(lb, &vy_ListBox::CellLostFocus);
        QStringList keys;
        QString cellAtKey;
        // Reads the cell during the callback, since a look afterwards could not tell whether the
        // text was stored before or after the key was reported.
        lb->onCellKeyDown = [&](int row, int column, const QString &key) {
            keys << QStringLiteral("%1,%2,%3").arg(row).arg(column).arg(key);
            cellAtKey = lb->Cell(0, 0);
            return false;
        };
        lb->EditCell(0, 0);
        auto *editor = lb->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setFocus();
        editor->setText(QStringLiteral("new"));
        if (byReturn) {
            QTest::keyClick(editor, Qt::Key_Return);
            QCOMPARE(keys, QStringList{QStringLiteral("0,0,\r")});
            QCOMPARE(cellAtKey, QStringLiteral("new")); // the cell holds the text already
        } else {
            other->setFocus();
        }
        // Storing the text and closing the editor may wait for the event loop, so both checks
        // poll. The editor may end up deleted or merely hidden.
        QTRY_COMPARE(lb->Cell(0, 0), QStringLiteral("new"));
        QTRY_VERIFY(!lb->findChild<QLineEdit *>() || !lb->findChild<QLineEdit *>()->isVisible());
        // Ending by Return raises no CellLostFocus; moving the focus away raises one, carrying row
        // and column.
        QCOMPARE(lost.count(), byReturn ? 0 : 1);
        if (!byReturn) {
            QCOMPARE(lost.at(0).at(0).toInt(), 0);
            QCOMPARE(lost.at(0).at(1).toInt(), 0);
        }
    }

    // Opening every folder at once: the view shows the new rows with the
    // selection and the first visible row it had.
    void openAllKeepsTheView()
    {
        zovy_ListBox lb;
        QString categories;
        // Gives 40 folders with one child each; uppercats is the path of ids from the top. For i =
        // 4 that is T4 with path 4 and C4 with path 4,1004.
        for (int i = 1; i <= 40; ++i)
            categories += QStringLiteral("{\"id\":%1,\"name\":\"T%1\",\"uppercats\":\"%1\"},"
                                         "{\"id\":%2,\"name\":\"C%1\",\"uppercats\":\"%1,%2\"},")
                              .arg(i)
                              .arg(1000 + i);
        categories.chop(1);
        lb.set(JSON::parse(QStringLiteral("{\"result\":{\"categories\":[") + categories + QStringLiteral("]}}")));
        // Ten rows high against 40 rows, so the scroll bar has room to reach 4.
        lb.resize(200, 10 * lb.DefaultRowHeight());
        lb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lb));
        lb.SetSelection({3, 5});
        lb.SetScrollPosition(4);
        QCOMPARE(lb.verticalScrollBar()->value(), 4);

        // Opening moves Tk from row k-1 to 2(k-1), with its child just below: T4 goes from 3 to 6,
        // T6 from 5 to 10. The selection follows the nodes, but the scroll position stays the row
        // number 4, which held T5 and now holds T3.
        lb.ExpandAll();
        QCOMPARE(lb.ListCount(), 80);
        const QAbstractItemModel *m = lb.model();
        QCOMPARE(m->rowCount(), 80);
        QCOMPARE(m->index(7, 0).data().toString(), QStringLiteral("C4"));
        QVERIFY(m->index(6, 0).data(treelist::TreeListView::OpenRole).toBool());
        QCOMPARE(m->index(7, 0).data(treelist::TreeListView::IndentRole).toInt(), 1);
        QList<int> shown;
        for (const QModelIndex &i : lb.selectionModel()->selectedRows())
            shown << i.row();
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, (QList<int>{6, 10})); // T4 and T6, their children above them now shown
        QCOMPARE(lb.ScrollPosition(), 4);
        QCOMPARE(lb.verticalScrollBar()->value(), 4);
        // Asks the view which row lies at its top edge, since the scroll bar value alone does not
        // prove that the rows moved.
        QCOMPARE(lb.indexAt(QPoint(40, 2)).row(), 4);

        // A new tree shows from the top, its first row selected.
        lb.set(JSON::parse(QStringLiteral("{\"result\":{\"categories\":[") + categories + QStringLiteral("]}}")));
        QCOMPARE(m->rowCount(), 40);
        QCOMPARE(lb.ScrollPosition(), 0);
        QCOMPARE(lb.verticalScrollBar()->value(), 0);
        QCOMPARE(lb.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(lb.selectionModel()->selectedRows().value(0).row(), 0);
    }

    void categoryVariant()
    {
        zovy_ListBox lb;
        QVERIFY(lb.MultipleSelection());
        QSignalSpy err(&lb, &zovy_ListBox::ErrMsg);
        lb.Append(QStringLiteral("leaf"), false);
        lb.SetListIndex(0);
        // A leaf cannot take a child, and the refusal is reported as -2 through ErrMsg.
        lb.AddChildToSelection(QStringLiteral("child"), false);
        QCOMPARE(err.count(), 1);
        QCOMPARE(err.at(0).at(0).toInt(), -2);

        // The path 1,2 puts B under A. A arrives closed, shown by the > after its name, so there
        // is one row.
        lb.set(JSON::parse(QStringLiteral("{\"result\":{\"categories\":[{\"id\":1,\"name\":\"A\","
                                          "\"uppercats\":\"1\"},{\"id\":2,\"name\":\"B\",\"uppercats\":\"1,2\"}]}}")));
        QCOMPARE(treetext::rows(lb), QStringLiteral("A>"));
        QCOMPARE(lb.model()->rowCount(), 1);
        QCOMPARE(lb.selectionModel()->selectedRows().value(0).row(), 0);
        QCOMPARE(lb.window()->cursor().shape(), Qt::ArrowCursor);
    }
};

MV_TEST_MAIN(TestTreeListView)
#include "tst_treelistview.moc"
