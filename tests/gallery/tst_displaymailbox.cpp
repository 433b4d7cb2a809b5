#include "TestSupport.h"

#include "gallery/DisplayMailbox.h"

#include <QElapsedTimer>
#include <QtTest>

#include <thread>

using gallery::DisplayMailbox;

// The worker's progress and replies reach the window coalesced: one
// delivery per frame at most, with the sum of the steps and the last reply.
class TestDisplayMailbox : public QObject {
    Q_OBJECT

private slots:
    void latestValuesOncePerFrame()
    {
        DisplayMailbox box;
        QSignalSpy arrived(&box, &DisplayMailbox::arrived);
        std::thread worker([&box] {
            for (int i = 0; i < 1000; ++i) {
                box.addSteps(2);
                box.setReply(QString::number(i));
            }
        });
        worker.join();
        QVERIFY(arrived.isEmpty()); // told on the owner's thread, later
        QVERIFY(arrived.wait(5000));
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(box.takeSteps(), 2000);
        QCOMPARE(box.takeReply(), std::optional<QString>(QStringLiteral("999")));
        QCOMPARE(box.takeSteps(), 0);
        QVERIFY(!box.takeReply());

        // Right after a delivery the next one waits for the frame's end.
        QElapsedTimer sinceDelivery;
        sinceDelivery.start();
        box.setReply(QStringLiteral("again"));
        QVERIFY(arrived.wait(5000));
        QVERIFY(sinceDelivery.elapsed() >= DisplayMailbox::kFrameMs - 1);
        QCOMPARE(arrived.size(), 2);
        QCOMPARE(box.takeReply(), std::optional<QString>(QStringLiteral("again")));
        QCOMPARE(box.takeSteps(), 0);

        // Taken early (the window set an absolute value): nothing is left
        // for the delivery.
        box.addSteps(5);
        QCOMPARE(box.takeSteps(), 5);
        QVERIFY(arrived.wait(5000));
        QCOMPARE(box.takeSteps(), 0);
    }
};

MV_TEST_MAIN(TestDisplayMailbox)
#include "tst_displaymailbox.moc"
