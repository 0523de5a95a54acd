// Identifier filter decisions by mode, list editing and copying.
#include "ulidfiltermannger.h"
#include <QtTest>

// Checks a filter that keeps or drops numeric identifiers according to a mode and two lists of
// ranges. The table in decisions_data() drives decisions(), which runs once per row and puts the
// single and batch calls to the same question. Most slots build their own local filters, while the
// copy and threading slots assign into shared instances 2 and 3, so neither disturbs the other.
// The threading slot is the one place where a second thread reads a filter as it changes.
class TstUlIdFilterMannger : public QObject
{
    Q_OBJECT
private slots:
    void decisions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withRanges");
        QTest::addColumn<uint>("id");
        QTest::addColumn<bool>("kept");
        // Not-receive ranges 100-1FF and 300-300; only-receive range 7F0-7FF.
        for (uint id : {0x100u, 0x1FFu, 0x300u})
            QTest::addRow("drop %x", id) << 1 << true << id << false;
        // These sit one outside the bounds: 0xFF is just below 0x100, and 0x200 just above 0x1FF,
        // so an off-by-one in either comparison fails a row.
        for (uint id : {0xFFu, 0x200u, 0x301u})
            QTest::addRow("keep %x", id) << 1 << true << id << true;
        QTest::newRow("only: inside") << 2 << true << 0x7F5u << true;
        QTest::newRow("only: low edge") << 2 << true << 0x7F0u << true;
        QTest::newRow("only: outside") << 2 << true << 0x150u << false;
        QTest::newRow("only, empty list keeps nothing") << 2 << false << 0x7F5u << false;
        QTest::newRow("not, empty list keeps all") << 1 << false << 0x150u << true;
        // 0x150 lies in a not-receive range and would be dropped in mode 1, so keeping it here
        // shows that the lists are ignored.
        QTest::newRow("disabled keeps all") << 0 << true << 0x150u << true;
        QTest::newRow("unknown mode keeps all") << 7 << true << 0x150u << true;
    }
    void decisions()
    {
        QFETCH(int, mode);
        QFETCH(bool, withRanges);
        QFETCH(uint, id);
        QFETCH(bool, kept);
        UlIdFilterMannger f;
        // Both lists are filled whatever the mode, so the mode alone must select which one counts.
        if (withRanges) {
            f.addNotReceive(UlIdFilter(0x100, 0x1FF));
            f.addNotReceive(UlIdFilter(0x300, 0x300));
            f.addOnlyReceive(UlIdFilter(0x7F0, 0x7FF));
        }
        f.setFilterMode(mode);
        QCOMPARE(f.isValid(id), kept);
        // The batch form decides the same.
        const uint32_t ids[2] = {id, id};
        // Starts with the opposite answer, so a batch call that leaves an entry unwritten fails.
        bool keep[2] = {!kept, !kept};
        f.isValid(ids, 2, keep);
        QCOMPARE(keep[0], kept);
        QCOMPARE(keep[1], kept);
    }

    void reversedRangeMatchesNothing()
    {
        UlIdFilterMannger f;
        f.setFilterMode(UlIdFilterMannger::OnlyReceive);
        // No identifier is both at least 0x200 and at most 0x100. 0x150 would be kept if the
        // bounds were swapped into order.
        f.addOnlyReceive(UlIdFilter(0x200, 0x100));
        QVERIFY(!f.isValid(0x150));
        QVERIFY(!f.isValid(0x200));
    }

    void modeSwitchKeepsLists()
    {
        UlIdFilterMannger f;
        f.addNotReceive(UlIdFilter(0x10, 0x20));
        f.setFilterMode(UlIdFilterMannger::Disable);
        QVERIFY(f.isValid(0x15));
        f.setFilterMode(UlIdFilterMannger::NotReceive);
        QVERIFY(!f.isValid(0x15));
        QCOMPARE(f.NotReceiveCount(), 1);
    }

    void editing()
    {
        UlIdFilterMannger f;
        f.addOnlyReceive(UlIdFilter(1, 2, "a"));
        f.addOnlyReceive(UlIdFilter(3, 4, "b"));
        // With two entries the valid indexes are 0 and 1, so -1 and 2 are the nearest misses on
        // either side.
        f.removeAtOnlyReceive(-1);
        f.removeAtOnlyReceive(2);
        QCOMPARE(f.OnlyReceiveCount(), 2);
        f.replaceOnlyReceive(1, UlIdFilter(5, 6, "c"));
        f.replaceOnlyReceive(9, UlIdFilter(7, 8, "x")); // out of range: ignored
        QCOMPARE(f.getOnlyReceive(1).low, 5u);
        QCOMPARE(f.getOnlyReceive(1).comment, QString("c"));
        QCOMPARE(f.getOnlyReceive(5).comment, QString()); // out of range: an empty range
        // The entry 5-6 moves from index 1 to the front, hence the high bound of 6 below.
        f.removeAtOnlyReceive(0);
        QCOMPARE(f.getOnlyReceiveQueue().size(), 1);
        QCOMPARE(f.getOnlyReceiveQueue().first().high, 6u);
        f.clearOnlyReceive();
        QCOMPARE(f.OnlyReceiveCount(), 0);
        f.addNotReceive(UlIdFilter(1, 1));
        f.clearNotReceive();
        QCOMPARE(f.NotReceiveCount(), 0);
    }

    void copyAndAssign()
    {
        UlIdFilterMannger a;
        a.setFilterMode(2);
        a.addNotReceive(UlIdFilter(1, 2, "n"));
        a.addOnlyReceive(UlIdFilter(3, 4, "o"));
        UlIdFilterMannger b(a);
        QCOMPARE(b.getFilterMode(), 2);
        QCOMPARE(b.getNotReceive(0).comment, QString("n"));
        UlIdFilterMannger &live = UlIdFilterMannger::instance(2);
        live = a;
        QCOMPARE(live.getOnlyReceive(0).high, 4u);
        a.clearOnlyReceive();
        QCOMPARE(live.OnlyReceiveCount(), 1); // independent after the copy
        QVERIFY(&UlIdFilterMannger::instance(0) != &UlIdFilterMannger::instance(1));
    }

    void applyIsAtomicForJudging()
    {
        // A frame is judged wholly by the old or wholly by the new filter while the GUI thread
        // swaps whole filters: keep-all (mode 0) and drop-all (mode 2 with nothing listed).
        UlIdFilterMannger &live = UlIdFilterMannger::instance(3);
        UlIdFilterMannger keepAll, dropAll;
        dropAll.setFilterMode(UlIdFilterMannger::OnlyReceive);
        std::atomic<bool> done{false};
        std::atomic<int> judged{0}, mixed{0};
        QThread *judge = QThread::create([&] {
            // Identical identifiers must get identical answers from one filter, so any difference
            // within a batch means two filters were used.
            const uint32_t ids[64] = {};
            bool keep[64];
            while (!done) {
                live.isValid(ids, 64, keep);
                for (int i = 1; i < 64; ++i)
                    if (keep[i] != keep[0]) ++mixed;
                ++judged;
            }
        });
        judge->start();
        QElapsedTimer clock;
        clock.start();
        // Even passes install dropAll and odd ones keepAll, until 2000 batches are judged or ten
        // seconds pass.
        for (int i = 0; judged < 2000 && clock.elapsed() < 10000; ++i)
            live = (i & 1) ? keepAll : dropAll;
        // The thread uses this function's locals by reference, so it must end before the checks,
        // which return early on failure.
        done = true;
        judge->wait();
        delete judge;
        // Without a judged batch, the zero below would prove nothing.
        QVERIFY(judged > 0);
        QCOMPARE(mixed.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TstUlIdFilterMannger)
#include "tst_ulidfiltermannger.moc"
