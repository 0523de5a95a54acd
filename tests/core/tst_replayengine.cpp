// Replay over the real chain on a timed 1 Mbit/s bus: channel 0 plays a stored recording,
// channel 1 of the same bus receives it, and its adapter time stamps give the intervals.
#include "canwritethread.h"
#include "devcan.h"
#include "replay/replayengine.h"
#include "simfixture.h"
#include "ulbuffer.h"
#include "ulpipe.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <QElapsedTimer>
#include <QtTest>

namespace {

struct Recorded
{
    uint32_t id;
    uint32_t stamp; // 0.1 ms
};

VCI_CAN_OBJ record(uint32_t id, uint32_t stamp, uint8_t seq)
{
    VCI_CAN_OBJ f{};
    f.ID = id;
    f.TimeStamp = stamp;
    f.TimeFlag = 1;
    f.DataLen = 2;
    f.Data[0] = seq;
    f.Data[1] = uint8_t(id);
    return f;
}

// A stored recording: frames with the given identifiers and stamps, in order.
void fill(UlBuffer &buffer, const QList<Recorded> &frames)
{
    buffer.setMaxCount(100000);
    buffer.reset();
    uint8_t seq = 0;
    for (const Recorded &r : frames) {
        const VCI_CAN_OBJ f = record(r.id, r.stamp, seq++);
        buffer.addFrame(&f, 1, false);
    }
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

class TstReplayEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimDevice> m_sim;
    std::unique_ptr<CanWriteThread> m_writer;
    UlBuffer m_source;

    // What channel 1 received, waiting until count frames came or timeoutMs passed.
    QList<VCI_CAN_OBJ> receive(int count, int timeoutMs)
    {
        QList<VCI_CAN_OBJ> out;
        VCI_CAN_OBJ buffer[100];
        QElapsedTimer t;
        t.start();
        while (out.size() < count && t.elapsed() < timeoutMs) {
            const unsigned long n = DevCan::instance().Receive(1, buffer, 100, 10);
            for (unsigned long i = 0; i < n && i <= 100; ++i)
                out << buffer[i];
        }
        return out;
    }

    // Plays the source with the options until it ends by itself.
    bool play(const ReplayOptions &options, UlBuffer *source = nullptr)
    {
        ReplayEngine engine(source ? source : &m_source, 0);
        engine.setOptions(options);
        engine.start();
        const bool ended = engine.wait(30000);
        return ended && engine.completed();
    }

    // Compares received intervals with the recorded ones scaled by speed; returns the
    // errors in ms.
    QList<double> intervalErrors(const QList<VCI_CAN_OBJ> &got, const QList<Recorded> &want, double speed)
    {
        QList<double> errors;
        for (int i = 1; i < got.size() && i < want.size(); ++i) {
            const double rx = double(got[i].TimeStamp - got[i - 1].TimeStamp) / 10.0;
            const double rec = double(want[i].stamp - want[i - 1].stamp) / 10.0 / speed;
            errors << std::abs(rx - rec);
        }
        return errors;
    }

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimDevice>(hostlinksim::AdapterConfig{}); // timed bus
        QVERIFY(SimDevice::openAndStart());                                // 1 Mbit/s
        m_writer = std::make_unique<CanWriteThread>(0);
        m_writer->start();
    }
    void cleanupTestCase()
    {
        m_writer->stopAndWait(5000);
        m_writer.reset();
        DevCan::instance().closeDevice();
        m_sim.reset();
    }
    void init()
    {
        UlPipe::instance(0).clear();
        DevCan::instance().clearBuffer(1);
    }

    // The recorded intervals, uneven ones included, at 1x and scaled; due times count from the
    // start, so the whole span holds too.
    void timing_data()
    {
        QTest::addColumn<int>("timing");
        QTest::addColumn<double>("speed");
        QTest::newRow("as recorded") << int(ReplayOptions::AsRecorded) << 1.0;
        QTest::newRow("speed 4") << int(ReplayOptions::Scaled) << 4.0;
        QTest::newRow("speed 0.5") << int(ReplayOptions::Scaled) << 0.5;
    }
    void timing()
    {
        QFETCH(int, timing);
        QFETCH(double, speed);
        const int gaps[] = {50, 10, 200, 30, 100, 20, 500, 70, 150, 40, 80, 15, 300, 60, 25};
        QList<Recorded> want;
        uint32_t stamp = 123456; // a log starts anywhere
        for (int i = 0; i < 40; ++i) {
            want << Recorded{0x100u + uint32_t(i % 3), stamp};
            stamp += uint32_t(gaps[i % 15]) * 10 / (speed < 1 ? 4 : 1);
        }
        QStringList failures;
        for (int attempt = 0; attempt < 3; ++attempt) {
            fill(m_source, want);
            ReplayOptions o;
            o.timing = ReplayOptions::Timing(timing);
            o.speed = speed;
            QVERIFY(play(o));
            const QList<VCI_CAN_OBJ> got = receive(want.size(), 5000);
            QCOMPARE(got.size(), want.size());
            for (int i = 0; i < got.size(); ++i) {
                QCOMPARE(got[i].ID, want[i].id);
                QCOMPARE(got[i].Data[0], uint8_t(i));
            }
            const QList<double> errors = intervalErrors(got, want, speed);
            // Each frame's time since the first against the recording's: due times count from the
            // start, so a late frame does not shift the ones after it.
            // Measured against the frames' common offset, so a late first frame does not count.
            QList<double> signedOffsets, offsets;
            for (int i = 1; i < got.size(); ++i) {
                const double rx = double(got[i].TimeStamp - got[0].TimeStamp) / 10.0;
                signedOffsets << rx - double(want[i].stamp - want[0].stamp) / 10.0 / speed;
            }
            const double common = median(signedOffsets);
            for (double d : signedOffsets)
                offsets << std::abs(d - common);
            int within2 = 0;
            for (double e : errors)
                within2 += e <= 2.0;
            qInfo("interval error: median %.2f ms, worst %.2f ms, %d of %d within 2 ms; "
                  "offset error median %.2f ms",
                  median(errors), *std::max_element(errors.begin(), errors.end()), within2,
                  int(errors.size()), median(offsets));
            // Within a millisecond on a quiet machine (bench_replay reports the figures); a loaded
            // one holds frames back now and then, so the best of three runs counts.
            if (median(errors) <= 1.5 && median(offsets) <= 2.0) return;
            failures
                << QStringLiteral("median %1 ms, offsets %2 ms").arg(median(errors)).arg(median(offsets));
        }
        QFAIL(qPrintable(failures.join(QStringLiteral("; "))));
    }

    void asFastAsTheBusAllows()
    {
        QList<Recorded> want;
        for (int i = 0; i < 300; ++i)
            want << Recorded{0x200, uint32_t(1 + i * 100)}; // 10 ms apart: 3 s recorded
        fill(m_source, want);
        ReplayOptions o;
        o.timing = ReplayOptions::AsFast;
        QElapsedTimer t;
        t.start();
        QVERIFY(play(o));
        const QList<VCI_CAN_OBJ> got = receive(want.size(), 5000);
        QCOMPARE(got.size(), want.size());
        // Back to back at 1 Mbit/s: well under a millisecond a frame.
        const double span = double(got.last().TimeStamp - got.first().TimeStamp) / 10.0;
        QVERIFY2(span < 1500.0, qPrintable(QString::number(span))); // 3 s as recorded
        QVERIFY(t.elapsed() < 2500);
    }

    // A long recording as fast as the bus allows: the adapter's transmit buffer fills again and
    // again, and every frame still reaches the other channel, once, in order; what the sending
    // side counted is what arrived.
    void bulkReplayArrivesWhole()
    {
        constexpr int kFrames = 100000;
        m_source.setMaxCount(kFrames);
        m_source.reset();
        for (int i = 0; i < kFrames; ++i) {
            VCI_CAN_OBJ f = record(0x123, uint32_t(1 + i), 0);
            f.DataLen = 8;
            std::memcpy(f.Data, &i, sizeof i);
            m_source.addFrame(&f, 1, false);
        }
        std::atomic<qulonglong> counted{0};
        const QMetaObject::Connection c = connect(
            m_writer.get(), &CanWriteThread::sendSignal, m_writer.get(),
            [&counted](ulong n) { counted += n; }, Qt::DirectConnection);
        ReplayOptions o;
        o.timing = ReplayOptions::AsFast;
        ReplayEngine engine(&m_source, 0);
        engine.setOptions(o);
        engine.start();

        // Read as the analyser does, while it plays: the receive FIFO holds far fewer.
        int next = 0, wrong = 0;
        VCI_CAN_OBJ got[100];
        QElapsedTimer quiet;
        quiet.start();
        while (next < kFrames && quiet.elapsed() < 5000) {
            const unsigned long n = DevCan::instance().Receive(1, got, 100, 10);
            if (n && n <= 100) quiet.restart();
            for (unsigned long i = 0; i < n && i <= 100; ++i) {
                int seq;
                std::memcpy(&seq, got[i].Data, sizeof seq);
                if (seq != next) ++wrong;
                next = seq + 1;
            }
        }
        QVERIFY(engine.wait(10000));
        disconnect(c);
        QVERIFY(engine.completed());
        QCOMPARE(wrong, 0);
        QCOMPARE(next, kFrames);
        QCOMPARE(counted.load(), qulonglong(kFrames));
        QVERIFY(m_writer->isRunning()); // no "Send failed."
    }

    // Only the chosen identifiers go out, at their own recorded times; frames the analyser
    // sent (stamp 0) are left out, and a stamp that goes back sends its frame at once.
    void chosenIdentifiers()
    {
        QList<Recorded> want;
        for (int i = 0; i < 30; ++i)
            want << Recorded{0x100u * uint32_t(1 + i % 3), uint32_t(1000 + i * 100)};
        fill(m_source, want);
        const VCI_CAN_OBJ sent = record(0x200, 0, 99);
        m_source.addFrame(&sent, 1, true);
        ReplayOptions o;
        o.ids = {0x200, 0x7FF};
        QVERIFY(play(o));
        const QList<VCI_CAN_OBJ> got = receive(11, 2000);
        QCOMPARE(got.size(), 10);
        for (const VCI_CAN_OBJ &f : got)
            QCOMPARE(f.ID, 0x200u);
        QList<double> errors;
        for (int i = 1; i < got.size(); ++i)
            errors << std::abs(double(got[i].TimeStamp - got[i - 1].TimeStamp) / 10.0 - 30.0);
        QVERIFY2(median(errors) <= 1.5, qPrintable(QString::number(median(errors))));
    }

    void stampsGoingBack()
    {
        fill(m_source, {{0x10, 5000}, {0x11, 5500}, {0x12, 100}, {0x13, 600}});
        QElapsedTimer t;
        t.start();
        QVERIFY(play(ReplayOptions()));
        const QList<VCI_CAN_OBJ> got = receive(4, 2000);
        QCOMPARE(got.size(), 4);
        // 50 ms, then at once, then 50 ms (100 ms on a quiet machine, 200 seen on a loaded one):
        // not a wait of the wrapped difference, which would be days.
        const double span = double(got.last().TimeStamp - got.first().TimeStamp) / 10.0;
        QVERIFY2(span >= 50.0 && span < 1000.0, qPrintable(QString::number(span)));
    }

    void stopMidway()
    {
        QList<Recorded> want;
        for (int i = 0; i < 100; ++i)
            want << Recorded{0x300, uint32_t(1 + i * 200)}; // 20 ms apart: 2 s
        fill(m_source, want);
        ReplayEngine engine(&m_source, 0);
        engine.start();
        QTest::qWait(300);
        QVERIFY(engine.position() > 0 && engine.position() < 100);
        QVERIFY(engine.stopAndWait(2000));
        QVERIFY(!engine.completed());
        QVERIFY(UlPipe::instance(0).isEmpty());
        const QList<VCI_CAN_OBJ> got = receive(100, 500);
        QVERIFY2(got.size() >= 1 && got.size() <= 30, qPrintable(QString::number(got.size())));
        QVERIFY(qint64(got.size()) <= engine.sent()); // what was still queued is dropped
        // Nothing follows the stop.
        QVERIFY(receive(1, 300).isEmpty());
    }

    void looping()
    {
        fill(m_source, {{0x1, 10}, {0x2, 60}, {0x3, 110}});
        ReplayOptions o;
        o.loop = true;
        ReplayEngine engine(&m_source, 0);
        engine.setOptions(o);
        engine.start();
        QTRY_VERIFY_WITH_TIMEOUT(engine.passes() >= 3, 3000);
        QVERIFY(engine.stopAndWait(2000));
        QVERIFY(!engine.completed());
        const QList<VCI_CAN_OBJ> got = receive(int(engine.sent()), 1000);
        QVERIFY(got.size() >= 9);
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got[i].ID, uint32_t(1 + i % 3));
    }

    // A pass that selects nothing ends a looping run instead of spinning.
    void loopWithNothingSelectedEnds()
    {
        fill(m_source, {{0x1, 10}, {0x2, 60}});
        ReplayOptions o;
        o.loop = true;
        o.ids = {0x555};
        QVERIFY(play(o));
        QVERIFY(receive(1, 200).isEmpty());
    }

    // A live channel's own buffer as the source, onto the same channel: the replayed frames
    // land in that buffer as sent frames and are not played again.
    void sameChannelLiveBuffer()
    {
        UlBuffer &live = UlBuffer::instance(0);
        QList<Recorded> want;
        for (int i = 0; i < 20; ++i)
            want << Recorded{0x400u + uint32_t(i), uint32_t(1 + i * 20)};
        fill(live, want);
        QVERIFY(play(ReplayOptions(), &live));
        QCOMPARE(receive(21, 1000).size(), 20);
        QTRY_COMPARE(live.count(), 40);
        UlCanObj last;
        QVERIFY(live.getObj(39, last));
        QVERIFY(UlBuffer::isSendFrame(&last.frame));
        QCOMPARE(last.frame.ID, 0x413u);
        live.reset();
    }
};

QTEST_MAIN(TstReplayEngine)
#include "tst_replayengine.moc"
