// An adapter's clock against the PC's: anchored without looking ahead of a reading, shared by
// channels, drift followed without steps, a restarted counter re-anchored.
#include "adapterclock.h"
#include <cmath>
#include <QtTest>

namespace {
constexpr int64_t kStartUs = 1765800000000000LL;

// A bus seen through an adapter whose crystal is off by ppm: frames every periodUs of PC time,
// read in batches every batchUs with a delay between minDelayUs and maxDelayUs.
struct DriftRun
{
    double ppm;
    int64_t periodUs = 10000;
    int64_t batchUs = 50000;
    int64_t minDelayUs = 200;
    int64_t maxDelayUs = 30000;
    uint32_t firstStamp = 123456;
    // The first readings fix the offset to within the smallest delay seen; judged after that.
    int64_t settleUs = 10000000;

    struct Result
    {
        int64_t worstErrorUs = 0;  // |time given - true time|
        int64_t worstStepUs = 0;   // largest change of that error from one frame to the next
        int64_t aheadOfReadUs = 0; // largest amount a time passed its reading (0: never)
        bool inOrder = true;
    };

    Result run(AdapterClock &clock, double hours) const
    {
        Result r;
        uint64_t lcg = 12345;
        const auto delay = [&] {
            lcg = lcg * 6364136223846793005ULL + 1442695040888963407ULL;
            return minDelayUs + int64_t((lcg >> 33) % uint64_t(maxDelayUs - minDelayUs + 1));
        };
        const int64_t end = int64_t(hours * 3600e6);
        int64_t next = 0; // true time of the next frame since the start
        int64_t lastError = 0, lastTime = 0;
        bool judged = false;
        uint32_t stamps[64];
        int64_t truth[64], times[64];
        for (int64_t batchEnd = batchUs; batchEnd < end; batchEnd += batchUs) {
            int n = 0;
            while (next <= batchEnd && n < 64) {
                truth[n] = next;
                stamps[n] =
                    firstStamp + uint32_t(int64_t(std::llround(double(next) * (1.0 + ppm * 1e-6) / 100.0)));
                ++n;
                next += periodUs;
            }
            if (!n) continue;
            const int64_t readUs = kStartUs + truth[n - 1] + delay();
            clock.toHost(stamps, n, readUs, times);
            for (int i = 0; i < n; ++i) {
                const int64_t error = times[i] - (kStartUs + truth[i]);
                r.aheadOfReadUs = std::max(r.aheadOfReadUs, times[i] - readUs);
                if (judged) {
                    r.worstErrorUs = std::max(r.worstErrorUs, std::abs(error));
                    r.worstStepUs = std::max(r.worstStepUs, std::abs(error - lastError));
                    r.inOrder = r.inOrder && times[i] >= lastTime;
                }
                lastError = error;
                lastTime = times[i];
            }
            judged = truth[n - 1] >= settleUs;
        }
        return r;
    }
};
} // namespace

class TstAdapterClock : public QObject
{
    Q_OBJECT

private slots:
    void newestFrameOfTheFirstBatchIsTheAnchor()
    {
        AdapterClock c;
        const uint32_t stamps[] = {1000, 1010, 1250};
        int64_t t[3];
        c.toHost(stamps, 3, kStartUs, t);
        QCOMPARE(t[2], kStartUs);
        QCOMPARE(t[0], kStartUs - 25000);
        QCOMPARE(t[1], kStartUs - 24000);
        // A frame read with less delay than the first lowers the offset.
        QCOMPARE(c.toHost(1300, kStartUs + 4000), kStartUs + 4000);
        QCOMPARE(c.toHost(1350, kStartUs + 90000), kStartUs + 9000);
    }

    // One counter for the adapter: each channel reads the same bus frame at its own moment,
    // both get one time.
    void channelsReadingApartAgree()
    {
        AdapterClock c;
        const uint32_t bus[] = {500000, 500100, 500230};
        int64_t ch0[3], ch1[3];
        c.toHost(bus, 3, kStartUs, ch0);
        c.toHost(bus, 3, kStartUs + 41000, ch1);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(ch1[i], ch0[i]);
        // And the other way round: the second reader saw it sooner.
        const uint32_t more[] = {500300};
        c.toHost(more, 1, kStartUs + 9000, ch1);
        c.toHost(more, 1, kStartUs + 40000, ch0);
        QCOMPARE(ch0[0], ch1[0]);
        QVERIFY(ch0[0] <= kStartUs + 9000);
    }

    // Crystals are off by up to a hundred ppm or so: hours of traffic stay within a few
    // milliseconds of the truth, with no step and never ahead of a reading.
    void driftFollowedWithoutSteps_data()
    {
        QTest::addColumn<double>("ppm");
        QTest::addColumn<double>("hours");
        QTest::newRow("exact") << 0.0 << 1.0;
        QTest::newRow("adapter slow 100 ppm") << -100.0 << 6.0;
        QTest::newRow("adapter fast 100 ppm") << 100.0 << 6.0;
        QTest::newRow("adapter slow 180 ppm") << -180.0 << 1.0;
        QTest::newRow("adapter fast 180 ppm") << 180.0 << 1.0;
    }
    void driftFollowedWithoutSteps()
    {
        QFETCH(double, ppm);
        QFETCH(double, hours);
        AdapterClock c;
        DriftRun run;
        run.ppm = ppm;
        // The counter wraps during the run.
        run.firstStamp = 0xFFFFFFFFu - 200000000u;
        const DriftRun::Result r = run.run(c, hours);
        const QByteArray what = "error " + QByteArray::number(qlonglong(r.worstErrorUs)) + " µs, step " +
                                QByteArray::number(qlonglong(r.worstStepUs)) + " µs";
        // Within a few milliseconds: the delay of the quickest recent reading plus the drift
        // since; a reading quicker than the last lowers the offset by no more than that. A
        // re-anchoring clock jumps by seconds here.
        QVERIFY2(r.worstErrorUs <= 4000, what);
        QVERIFY2(r.worstStepUs <= 3000, what);
        QCOMPARE(r.aheadOfReadUs, 0LL);
        QVERIFY(r.inOrder);
        QCOMPARE(c.restarts(), 0);
    }

    // A reader that paused: frames read seconds late keep the times they had on the bus.
    void lateReadingKeepsTheBusTimes()
    {
        AdapterClock c;
        QCOMPARE(c.toHost(10000, kStartUs), kStartUs);
        const uint32_t stamps[] = {20000, 50000, 60000};
        int64_t t[3];
        c.toHost(stamps, 3, kStartUs + 5000000 + 200, t); // read 5 s after the first, 200 µs late
        QCOMPARE(t[0], kStartUs + 1000000);
        QCOMPARE(t[1], kStartUs + 4000000);
        QCOMPARE(t[2], kStartUs + 5000000);
        QCOMPARE(c.restarts(), 0);
    }

    // The counter began again (a power cycle of the adapter's controller): times go on from
    // the reading, and the step is counted.
    void restartedCounterIsAnchoredAgain()
    {
        AdapterClock c;
        QCOMPARE(c.toHost(90000000, kStartUs), kStartUs);
        const uint32_t stamps[] = {90000100, 5, 105};
        int64_t t[3];
        c.toHost(stamps, 3, kStartUs + 20000, t);
        QCOMPARE(t[0], kStartUs + 10000);
        QCOMPARE(t[1], kStartUs + 10000);
        QCOMPARE(t[2], kStartUs + 20000);
        QCOMPARE(c.restarts(), 1);
        // Stamps far in the future of their reading: also a new count.
        QCOMPARE(c.toHost(3000000000u, kStartUs + 30000), kStartUs + 30000);
        QCOMPARE(c.restarts(), 2);
        c.reset();
        QCOMPARE(c.restarts(), 0);
        QCOMPARE(c.toHost(7, kStartUs + 50000), kStartUs + 50000);
    }

    // The PC clock set back: nothing is given a time past its reading.
    void pcClockSetBack()
    {
        AdapterClock c;
        QCOMPARE(c.toHost(1000, kStartUs), kStartUs);
        const int64_t t = c.toHost(1100, kStartUs - 60000000);
        QVERIFY(t <= kStartUs - 60000000);
        QCOMPARE(c.toHost(1200, kStartUs - 59990000), kStartUs - 59990000);
    }
};

QTEST_GUILESS_MAIN(TstAdapterClock)
#include "tst_adapterclock.moc"
