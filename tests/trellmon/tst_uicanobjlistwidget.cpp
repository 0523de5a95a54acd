// The frame table: a 16-row window over the channel buffer.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTranslator>

#include "channel/uimdichildcangen.h"
#include "channel/uimdichildtools.h"
#include "devcan.h"
#include "framelist/uccolordataedit.h"
#include "framelist/uicanobjlistwidget.h"
#include "framelist/uigotolinedlg.h"
#include "hostlinksim/simulator.h"
#include "testsupport.h"
#include "trellmon.h"
#include "uimdiarea.h"
#include "ulbuffer.h"
#include "ulglobalset.h"

namespace {
// The channel whose buffer, options and table most tests use. The helpers below fill this buffer
// only; tests with real channel windows send their frames through the emulated adapter.
const int kChannel = 0;

// Builds a frame whose length follows the byte list, so a list may hold at most eight bytes, the
// size of a CAN frame's data. The stamp counts in 0.1 ms, and the tests pass 0 for a frame that
// has none. Value initialisation leaves unused data bytes at zero.
VCI_CAN_OBJ frame(uint32_t id, uint32_t stamp, std::initializer_list<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8},
                  bool extended = false)
{
    VCI_CAN_OBJ f{};
    f.ID = id;
    f.TimeStamp = stamp;
    f.ExternFlag = extended ? 1 : 0;
    f.DataLen = uint8_t(data.size());
    int i = 0;
    for (uint8_t b : data)
        f.Data[i++] = b;
    return f;
}

// n received frames with identifiers 0..n-1.
void fill(int n)
{
    // The frames are collected first and added in one call, so count() stays the same during the
    // loop. Identifiers therefore continue from what is stored: after 1000 frames, fill(5) gives
    // 1000 to 1004. In a buffer that has not overflowed, position p then holds identifier p &
    // 0x7FF, the rule painted() checks. The stamps start at 1 again on each call.
    std::vector<VCI_CAN_OBJ> frames;
    frames.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        frames.push_back(
            frame(uint32_t((UlBuffer::instance(kChannel).count() + i) & 0x7FF), uint32_t(i + 1)));
    UlBuffer::instance(kChannel).addFrame(frames.data(), n, false);
}

// n received frames with identifiers position & 0x7FF, their stamps 1 ms apart.
void fillStamped(int n)
{
    UlBuffer &buffer = UlBuffer::instance(kChannel);
    std::vector<VCI_CAN_OBJ> frames;
    for (int i = 0; i < n; ++i) {
        // The stamp grows with the position, also across calls: position 0 gets 10 and position
        // 4999 gets 50000, in units of 0.1 ms. Starting at 10 keeps 0 free for frames without a
        // stamp.
        const uint32_t p = uint32_t(buffer.count() + i);
        frames.push_back(frame(p & 0x7FF, 10 * (p + 1)));
    }
    buffer.addFrame(frames.data(), n, false);
}

// "hh:mm:ss:zzz.d" as 0.1 ms since midnight, -1 when the text is not one.
qint64 adapterTenths(const QString &text)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d\\d)\\.(\\d)$")).match(text);
    if (!m.hasMatch()) return -1;
    // Hours, minutes and seconds become seconds, then tenths of a millisecond. "01:02:03:004.5"
    // gives 3723 seconds, so 37230000 + 40 + 5 = 37230045. A clock time without the last digit
    // does not match the pattern, so a caller has to append ".0" to compare one.
    return ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 +
            m.captured(3).toLongLong()) *
               10000 +
           m.captured(4).toLongLong() * 10 + m.captured(5).toLongLong();
}

// Pixels in the band that stand out from its background: text drawn there.
int ink(const QImage &image, int top, int bottom)
{
    // The commonest colour in the band counts as its background, so a row with a highlight of its
    // own needs no special case. A pixel is ink when its grey value differs from that by more than
    // 60, which leaves out faint shades. A band of one colour gives 0.
    QHash<QRgb, int> colours;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            ++colours[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = colours.cbegin(); it != colours.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    int n = 0;
    for (auto it = colours.cbegin(); it != colours.cend(); ++it)
        if (qAbs(qGray(it.key()) - qGray(background)) > 60) n += it.value();
    return n;
}

// What a table paints, band by band of its viewport: the buffer position shown in each row
// band, -1 for a blank one. Fails the test when a row is not painted at its own place, when
// a band's ink does not match its row (text in a blank row, or none in a row with a frame),
// or when the cells of a row belong to different frames (identifiers are position & 0x7FF).
QList<int> painted(UiCanObjListWidget *t, bool checkIds = true)
{
    // The loop steps through the viewport in bands of 21 pixels, the row height, and includes a
    // last band that is only partly visible. Each failed check returns an empty list. The tests
    // compare with run(), which is not empty for a visible table, so the compare fails too and the
    // warning tells why.
    QList<int> out;
    const int rh = 21;
    const int height = t->viewport()->height();
    const QImage image = t->viewport()->grab().toImage();
    for (int r = 0; r * rh < height; ++r) {
        if (r >= t->rowCount()) {
            qWarning("no row for the band at y %d", r * rh);
            return {};
        }
        if (t->rowViewportPosition(r) != r * rh) {
            qWarning("row %d painted at y %d, not %d", r, t->rowViewportPosition(r), r * rh);
            return {};
        }
        QTableWidgetItem *index = r < t->rowCount() ? t->item(r, 0) : nullptr;
        // A blank row has to store -1 itself. An item without this data would read as 0, which is
        // the position of the first frame.
        const int p = index ? index->data(Qt::UserRole).toString().toInt() : -1;
        const int inked = ink(image, r * rh, qMin((r + 1) * rh, height));
        // Catches both mismatches: a row that claims a frame but shows no text, and a blank row
        // where old text is still painted.
        if ((p >= 0) != (inked > 0)) {
            qWarning("row %d: position %d but %d inked pixels", r, p, inked);
            return {};
        }
        // Relies on the identifier rule of fill() and on the right-aligned hexadecimal format that
        // init() selects. Tests of the watch view switch this check off, because their identifiers
        // have nothing to do with the row's position.
        if (p >= 0 && checkIds && t->item(r, 4)->text() != QString::asprintf("0x%08x", unsigned(p & 0x7FF))) {
            qWarning("row %d: position %d shows identifier %s", r, p, qPrintable(t->item(r, 4)->text()));
            return {};
        }
        out << p;
    }
    return out;
}

// Positions from..from+n-1, then blanks up to size bands.
QList<int> run(int from, int n, int size)
{
    // For example, run(996, 4, 5) gives 996, 997, 998, 999, -1: four whole rows with frames and a
    // blank fifth band.
    QList<int> out;
    for (int i = 0; i < size; ++i)
        out << (i < n ? from + i : -1);
    return out;
}

// Opens the emulated two-channel adapter through the open-device dialog.
void openAdapter(Trellmon &window)
{
    // The answer has to be registered first, because openDevice() waits for its dialog. The
    // emulated adapter must already be plugged in, or there is nothing for the dialog to open.
    onNextModal([](QDialog *d) {
        auto *select = d->findChild<QComboBox *>(QStringLiteral("m_ctrlDevSelect"));
        select->setCurrentIndex(select->findText(QStringLiteral("HOSTLINK-2I")));
        d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    });
    window.openDevice();
}

int bands(UiCanObjListWidget *t)
{
    // Rounds up, so a partly visible row counts: 215 pixels give 235 / 21 = 11 bands, while
    // exactly 315 pixels give 15.
    return (t->viewport()->height() + 20) / 21;
}
} // namespace

// Each test gets a fresh table over an emptied buffer, with ten whole rows and part of an eleventh
// in view. The usual course is to add frames, call updateList() as the periodic refresh would, and
// compare cells or painted bands. Buffer and settings are shared by the process, so init() sets
// every option the tests change.
class TestFrameTable : public QObject
{
    Q_OBJECT

    UiCanObjListWidget *table = nullptr;

    QString text(int row, int column) { return table->item(row, column)->text(); }
    // Resizes the table so that its viewport is that many pixels high.
    void setViewportHeight(int height)
    {
        // The header and the frame take part of the widget's height, so that difference is added
        // before resizing. The viewport may follow only once events have run, hence the waiting
        // compare.
        const int chrome = table->height() - table->viewport()->height();
        table->resize(900, chrome + height);
        QTRY_COMPARE(table->viewport()->height(), height);
    }
    int position(int row) { return table->item(row, 0)->data(Qt::UserRole).toString().toInt(); }

private slots:
    void init()
    {
        UlBuffer &buffer = UlBuffer::instance(kChannel);
        buffer.setMaxCount(UlBuffer::kDefaultMaxCount);
        buffer.reset();
        UlGlobalSet &set = UlGlobalSet::instance();
        // All settings are in place before the table is made, so its headers and hidden columns
        // start from them and not from what the previous test left behind.
        set.watch = false;
        set.idFormat = UlGlobalSet::IdAlignRight;
        set.channel[kChannel].numberBase = 1;
        set.channel[kChannel].timeMode = 2;
        set.channel[kChannel].taskRunning = false;
        set.channel[kChannel].deltaColumns = 0;
        set.channel[kChannel].watchById = false;

        table = new UiCanObjListWidget(nullptr, kChannel);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        // Ten whole rows and part of an eleventh fit.
        const int chrome = table->height() - table->viewport()->height();
        table->resize(900, chrome + 10 * 21 + 5);
        QTRY_COMPARE(table->viewport()->height(), 10 * 21 + 5);
        QCOMPARE(table->visibleRowCount(), 11);
    }

    void cleanup()
    {
        // Tests that work with real channel windows delete the table early and set the pointer to
        // null, which makes this delete harmless.
        delete table;
        table = nullptr;
        UlGlobalSet::instance().watch = false;
    }

    void layoutOfTheTable()
    {
        QCOMPARE(table->rowCount(), 16);
        QCOMPARE(table->columnCount(), 14);
        // The Δt columns and the watch figures show only when asked for.
        for (int c = UiCanObjListWidget::ColDeltaId; c < 14; ++c)
            QVERIFY(table->isColumnHidden(c));
        QVERIFY(table->verticalHeader()->isHidden());
        QVERIFY(table->columnWidth(8) >= 210);
        QCOMPARE(table->horizontalHeaderItem(4)->text(), QStringLiteral("Id(Align Right)"));
        QCOMPARE(table->horizontalHeaderItem(8)->text(), QStringLiteral("Data(HEX)"));
    }

    void emptyBufferShowsBlankRows()
    {
        table->updateList();
        for (int r = 0; r < 16; ++r) {
            QCOMPARE(text(r, 0), QString());
            QCOMPARE(position(r), -1);
        }
        QCOMPARE(table->verticalScrollBar()->maximum(), 0);

        MessageLog log;
        // An empty buffer has no line to go to. Accepting the dialog anyway must leave the top at
        // 0 and select nothing.
        onNextModal([](QDialog *d) { d->accept(); });
        table->onGoto();
        QCOMPARE(table->topPosition(), 0);
        QVERIFY(table->selectedItems().isEmpty());
    }

    void fewFramesFillFromTheTop()
    {
        fill(5);
        table->updateList();
        for (int r = 0; r < 5; ++r)
            QCOMPARE(text(r, 0), QString::number(r));
        for (int r = 5; r < 16; ++r)
            QCOMPARE(text(r, 0), QString());
        QCOMPARE(text(2, 1), QStringLiteral("Rx"));
        QCOMPARE(text(2, 4), QStringLiteral("0x00000002"));
        QCOMPARE(text(2, 8), QStringLiteral("01 02 03 04 05 06 07 08 "));
    }

    void autoScrollFollowsTheNewestFrame()
    {
        // With 1000 frames and ten whole rows, the window starts at 990 and the newest frame, 999,
        // stands in row 9. Row 10 is only partly visible and stays blank, so the newest frame is
        // not cut off.
        fill(1000);
        table->updateList();
        for (int r = 0; r < 10; ++r)
            QCOMPARE(text(r, 0), QString::number(990 + r));
        QCOMPARE(text(10, 0), QString());
        QCOMPARE(table->verticalScrollBar()->maximum(), 1000);

        // Manual scrolling: the view stays where the user put it while frames arrive.
        table->onManualScroll();
        // Moving the scroll bar changes the top position at once, without a refresh. The 50 frames
        // added next must not move it again.
        table->verticalScrollBar()->setValue(100);
        QCOMPARE(table->topPosition(), 100);
        fill(50);
        table->updateList();
        QCOMPARE(text(0, 0), QStringLiteral("100"));

        table->onAutoScroll();
        fill(1);
        table->updateList();
        QCOMPARE(text(9, 0), QStringLiteral("1050"));

        // Emptied while scrolled by hand: the new frames show from the top.
        table->onManualScroll();
        table->verticalScrollBar()->setValue(700);
        // The scroll position of 700 lies far beyond the three frames that follow. Unless the top
        // goes back to 0, the table would look empty.
        table->resetContents();
        fill(3);
        table->updateList();
        QCOMPARE(table->topPosition(), 0);
        QCOMPARE(text(2, 0), QStringLiteral("2"));
    }

    void clearContentsKeepsTheTableAndItsAlignment()
    {
        fill(5);
        table->updateList();
        // Clearing the table also empties the channel buffer. QTableWidget drops its items when
        // cleared, and the alignment belongs to the items, so rows filled later need theirs set
        // again.
        table->clearContents();
        QCOMPARE(UlBuffer::instance(kChannel).count(), 0);
        QCOMPARE(table->rowCount(), 16);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Index"));
        QVERIFY(!table->item(0, 0) || table->item(0, 0)->text().isEmpty());

        // Rows rendered afterwards look as before: columns 0 to 7 centred, the data not.
        fill(2);
        table->updateList();
        QCOMPARE(text(1, 0), QStringLiteral("1"));
        for (int c = 0; c < 8; ++c)
            QCOMPARE(table->item(1, c)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(table->item(1, 8)->textAlignment(), QTableWidgetItem().textAlignment());
    }

    void fullBufferFollowsOnlyARunningTask()
    {
        UlBuffer::instance(kChannel).setMaxCount(200);
        // Only the newest 200 of the 300 frames remain, so the last position is 199. Once the
        // buffer is full, count() no longer tells whether frames have arrived.
        fill(300);
        table->updateList();
        QCOMPARE(text(9, 0), QStringLiteral("199"));

        table->verticalScrollBar()->setValue(50);
        fill(10); // still full: the count does not change
        table->updateList();
        QCOMPARE(text(0, 0), QStringLiteral("50"));

        // With a running task the table follows even though the count stays at 200, and the top
        // moves to 200 - 10 = 190. The flag is cleared before the compare because a failed compare
        // leaves the test at once.
        UlGlobalSet::instance().channel[kChannel].taskRunning = true;
        table->updateList();
        UlGlobalSet::instance().channel[kChannel].taskRunning = false;
        QCOMPARE(text(0, 0), QStringLiteral("190"));
    }

    void identifierAndNumberFormats_data()
    {
        QTest::addColumn<int>("idFormat");
        QTest::addColumn<int>("numberBase");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<uint>("id");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("data");
        // In these rows idFormat 0 aligns right and 1 aligns left; numberBase 0 is decimal and 1
        // hexadecimal. Hexadecimal identifiers are padded to eight digits, decimal ones are not,
        // and each data byte is followed by a space.
        QTest::newRow("standard right DEC") << 0 << 0 << false << 0x123u << "291"
                                            << "10 255 ";
        QTest::newRow("standard right HEX") << 0 << 1 << false << 0x123u << "0x00000123"
                                            << "0a ff ";
        // Left alignment shifts a standard identifier of 11 bits up by 5, to the top of 16 bits:
        // 0x123 becomes 0x2460, which is 9312.
        QTest::newRow("standard left DEC") << 1 << 0 << false << 0x123u << "9312"
                                           << "10 255 ";
        QTest::newRow("standard left HEX") << 1 << 1 << false << 0x123u << "0x00002460"
                                           << "0a ff ";
        // An extended identifier of 29 bits moves up by 3, to the top of 32 bits: 0x1ABCDEF0
        // becomes 0xD5E6F780. The top bit is then set, so the value must be shown as unsigned.
        QTest::newRow("extended left HEX") << 1 << 1 << true << 0x1ABCDEF0u << "0xd5e6f780"
                                           << "0a ff ";
        QTest::newRow("extended right HEX") << 0 << 1 << true << 0x1ABCDEF0u << "0x1abcdef0"
                                            << "0a ff ";
    }

    void identifierAndNumberFormats()
    {
        QFETCH(int, idFormat);
        QFETCH(int, numberBase);
        QFETCH(bool, extended);
        QFETCH(uint, id);
        QFETCH(QString, shown);
        QFETCH(QString, data);
        UlGlobalSet &set = UlGlobalSet::instance();
        set.idFormat = idFormat;
        set.channel[kChannel].numberBase = numberBase;
        // The signals go out after both settings are written, so whatever reacts to them sees the
        // new values. The header texts of columns 4 and 8 are checked at the end.
        emit table->idFormatChangedSignal();
        emit table->digitalTypeChangedSignal();
        const VCI_CAN_OBJ f = frame(id, 5, {0x0a, 0xff}, extended);
        UlBuffer::instance(kChannel).addFrame(&f, 1, false);
        table->updateList();
        QCOMPARE(text(0, 4), shown);
        QCOMPARE(text(0, 8), data);
        QCOMPARE(text(0, 6), extended ? QStringLiteral("Extend") : QStringLiteral("Standard"));
        QCOMPARE(table->horizontalHeaderItem(4)->text(),
                 idFormat ? QStringLiteral("Id(Align Left)") : QStringLiteral("Id(Align Right)"));
        QCOMPARE(table->horizontalHeaderItem(8)->text(),
                 numberBase ? QStringLiteral("Data(HEX)") : QStringLiteral("Data(DEC)"));
    }

    void watchRowsMarkChangedBytesInRed()
    {
        // The table was following a long frame list before.
        fill(1000);
        table->updateList();
        // This old position matters: the watch view will have two rows, and a top left at 990
        // would hide both.
        QCOMPARE(table->topPosition(), 990);

        UlGlobalSet &set = UlGlobalSet::instance();
        set.watch = true;
        set.channel[kChannel].numberBase = 0;
        const VCI_CAN_OBJ first = frame(0x100, 10, {1, 2, 3, 4});
        // Compared with the frame before it, byte 0 changes from 1 to 17 and byte 2 from 3 to 19,
        // so these two turn red; bytes 1 and 3 stay black. Identifier 0x200 arrives once, has
        // nothing to differ from, and stays black.
        const VCI_CAN_OBJ second = frame(0x100, 20, {0x11, 2, 0x13, 4});
        const VCI_CAN_OBJ other = frame(0x200, 30, {9});
        UlBuffer::instance(kChannel).addFrame(&first, 1, false);
        UlBuffer::instance(kChannel).addFrame(&second, 1, false);
        UlBuffer::instance(kChannel).addFrame(&other, 1, false);
        table->updateList();

        QCOMPARE(table->topPosition(), 0);
        QCOMPARE(text(0, 0), QStringLiteral("0"));
        QCOMPARE(text(0, 4), QStringLiteral("256"));
        // The cell's own text is empty because the editor placed over it draws the bytes. Text in
        // both would be painted twice.
        QCOMPARE(text(0, 8), QString());
        auto *edit = qobject_cast<UcColorDataEdit *>(table->cellWidget(0, 8));
        QVERIFY(edit);
        QCOMPARE(edit->texts(), (QStringList{"17", "2", "19", "4"}));
        const QColor red(255, 0, 0), black(0, 0, 0);
        QCOMPARE(edit->color(0), red);
        QCOMPARE(edit->color(1), black);
        QCOMPARE(edit->color(2), red);
        for (int k = 3; k < 8; ++k)
            QCOMPARE(edit->color(k), black);
        auto *second_row = qobject_cast<UcColorDataEdit *>(table->cellWidget(1, 8));
        QVERIFY(second_row);
        QCOMPARE(second_row->color(0), black);

        // Back in normal mode the coloured editors go at the next refresh.
        set.watch = false;
        // Emptying the watch list leaves the normal list alone. It also received the three frames
        // sent during the watch, so it holds 1003 and the newest, 1002, stands in row 9 with its
        // single byte 9.
        UlBuffer::instance(kChannel).clearW();
        table->updateList();
        QVERIFY(!table->cellWidget(0, 8));
        QCOMPARE(text(9, 0), QStringLiteral("1002"));
        QCOMPARE(text(9, 8), QStringLiteral("9 "));
    }

    void colorDataEditDrawsEachByteInItsPlace()
    {
        UcColorDataEdit edit;
        // Each byte has a slot 20 pixels wide, starting 5 pixels in: 5, 25, 45.
        QCOMPARE(edit.textX(0), 5);
        QCOMPARE(edit.textX(1), 25);
        QCOMPARE(edit.textX(2), 45);
        edit.resize(200, 21);
        edit.setTexts({"88", "88", "88"});
        edit.setColor(1, Qt::red);
        edit.setColor(9, Qt::red); // ignored
        const QImage image = edit.grab().toImage();
        // The first inked column of each text, and the colour of the second one.
        auto firstInk = [&](int from, int to, QColor *colour) {
            for (int x = from; x < to; ++x)
                for (int y = 0; y < image.height(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    // Black text is dark in both channels, while red text is dark in green only,
                    // so either one counts as ink. The search goes column by column, so the first
                    // hit is the left edge of the text. The callers allow two pixels for the shape
                    // of the digit and its smoothing.
                    if (c.red() < 128 || c.green() < 128) {
                        if (colour) *colour = c;
                        return x;
                    }
                }
            return -1;
        };
        QColor colour;
        QVERIFY(qAbs(firstInk(0, 20, nullptr) - 5) <= 2);
        QVERIFY(qAbs(firstInk(20, 40, &colour) - 25) <= 2);
        QVERIFY(colour.red() > colour.green());
        QVERIFY(qAbs(firstInk(40, 60, nullptr) - 45) <= 2);
    }

    void comparativeTimeStartsAtTheFirstReceivedFrame()
    {
        UlGlobalSet::instance().channel[kChannel].timeMode = 1;
        const VCI_CAN_OBJ sent = frame(0x10, 0);
        // 0x2710 is 10000 and 0x4E25 is 20005, so the second received frame comes 10005 tenths of
        // a millisecond later, shown as 1.000.5 seconds. The sent frame has no stamp: it shows
        // NULL and does not become the starting point.
        const VCI_CAN_OBJ rx1 = frame(0x11, 0x2710);
        const VCI_CAN_OBJ rx2 = frame(0x12, 0x4E25);
        UlBuffer::instance(kChannel).addFrame(&sent, 1, true);
        UlBuffer::instance(kChannel).addFrame(&rx1, 1, false);
        UlBuffer::instance(kChannel).addFrame(&rx2, 1, false);
        table->updateList();
        QCOMPARE(text(0, 1), QStringLiteral("Tx"));
        QCOMPARE(text(0, 2), QStringLiteral("NULL"));
        QCOMPARE(text(1, 2), QStringLiteral("00:00:00.000.0"));
        QCOMPARE(text(2, 2), QStringLiteral("00:00:01.000.5"));

        // Clock time is the PC time of storing.
        UlGlobalSet::instance().channel[kChannel].timeMode = 2;
        // The same stored frames are shown again in another form, so the time mode affects the
        // display and needs no new frames.
        table->updateList();
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d$"))
                    .match(text(1, 2))
                    .hasMatch());
    }

    void keysMoveThroughTheBuffer()
    {
        fill(1000);
        table->updateList();
        table->setFocus();

        // Position 20 lands in row 10, the partly visible one, so the window starts at position
        // 10. The page steps below count from there.
        table->gotoLine(20, true);
        table->updateList();
        QCOMPARE(table->currentRow(), 10);
        QCOMPARE(position(10), 20);

        // A page is 11 frames here: the top goes from 10 to 21 and the cursor's frame from 20 to
        // 31, while the cursor stays in row 10. Page up takes the same 11 back.
        QTest::keyClick(table, Qt::Key_PageDown);
        QCOMPARE(text(0, 0), QStringLiteral("21"));
        QCOMPARE(table->currentRow(), 10);
        QCOMPARE(position(10), 31);

        QTest::keyClick(table, Qt::Key_PageUp);
        QCOMPARE(position(table->currentRow()), 20);

        QTest::keyClick(table, Qt::Key_Home);
        QCOMPARE(table->currentRow(), 0);
        QCOMPARE(text(0, 0), QStringLiteral("0"));

        // Up at the top of the buffer stays; Down moves the cursor inside the window.
        QTest::keyClick(table, Qt::Key_Up);
        QCOMPARE(text(0, 0), QStringLiteral("0"));
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentRow(), 1);

        QTest::keyClick(table, Qt::Key_End);
        // The last frame lands in the partly visible row, like every go-to target.
        QCOMPARE(table->currentRow(), 10);
        QCOMPARE(position(10), 999);
        QCOMPARE(text(10, 0), QStringLiteral("999"));

        // Down at the last row of the window moves the content by one frame.
        table->gotoLine(500, true);
        table->updateList();
        const int top = table->topPosition();
        // Row 9 is the last whole row. From there Down must scroll the content rather than step
        // into the cut-off row 10, so the top goes from 490 to 491.
        table->setCurrentCell(9, 0);
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->topPosition(), top + 1);
    }

    void rowsStayInPlaceAtEveryHeight_data()
    {
        // The heights lie on both sides of the 16 rows the table starts with. Fifteen whole rows
        // leave no cut-off band, while thirty and a part need 31 rows, more than the table has at
        // first.
        QTest::addColumn<int>("height");
        QTest::newRow("two rows and a part") << 2 * 21 + 10;
        QTest::newRow("ten rows and a part") << 10 * 21 + 5;
        QTest::newRow("fifteen whole rows") << 15 * 21;
        QTest::newRow("sixteen rows and a part") << 16 * 21 + 8;
        QTest::newRow("thirty rows and a part") << 30 * 21 + 12;
    }

    void rowsStayInPlaceAtEveryHeight()
    {
        QFETCH(int, height);
        setViewportHeight(height);
        // fit counts whole rows and bands() also the cut-off one. Following the newest frame fills
        // only fit rows: at 215 pixels that is 990 to 999 and then a blank band.
        const int fit = height / 21;
        fill(1000);
        table->updateList();
        // A tall window uses its height; the newest frame sits in the last whole row.
        QVERIFY(table->rowCount() >= bands(table));
        QCOMPARE(painted(table), run(1000 - fit, fit, bands(table)));

        // The wheel reaches the first frame, and each step shows the frames it says.
        table->onManualScroll();
        // The limit of 1000 turns keeps the test from running forever if the wheel does not move
        // the view. Each event carries a delta of 120, one notch of a common mouse wheel. The
        // fourth step is checked in full, away from both ends of the buffer.
        for (int i = 0; i < 1000 && table->verticalScrollBar()->value() > 0; ++i) {
            QWheelEvent up(QPointF(50, 50), table->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                           QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(table->viewport(), &up);
            if (i == 3) QCOMPARE(painted(table), run(table->topPosition(), bands(table), bands(table)));
        }
        QCOMPARE(table->topPosition(), 0);
        QCOMPARE(painted(table), run(0, bands(table), bands(table)));

        table->setFocus();
        QTest::keyClick(table, Qt::Key_End);
        // End puts the last frame into the last band even when that band is cut off, so here every
        // band is filled. Automatic scrolling leaves that band blank.
        QCOMPARE(painted(table), run(1000 - bands(table), bands(table), bands(table)));
        QCOMPARE(position(table->currentRow()), 999);

        table->gotoLine(0, true);
        table->updateList();
        QCOMPARE(painted(table), run(0, bands(table), bands(table)));
        QTest::keyClick(table, Qt::Key_PageDown);
        QCOMPARE(painted(table), run(table->topPosition(), bands(table), bands(table)));
        QVERIFY(table->currentRow() < bands(table));
        // The step is 11 frames at each tested height, from 0 to 11, and Up then goes to 10. In
        // the smallest window that is more than fits, so the view must move along to keep the
        // cursor's row visible.
        QCOMPARE(position(table->currentRow()), 11);
        QTest::keyClick(table, Qt::Key_Up);
        QCOMPARE(painted(table), run(table->topPosition(), bands(table), bands(table)));
        QCOMPARE(position(table->currentRow()), 10);

        // Back to automatic scrolling: the newest frame in the last whole row again.
        table->onAutoScroll();
        table->clearSelection();
        table->setCurrentItem(nullptr);
        fill(5);
        table->updateList();
        QCOMPARE(painted(table), run(1005 - fit, fit, bands(table)));
    }

    void resizingLeavesNoStaleRows()
    {
        setViewportHeight(30 * 21 + 12);
        fill(1000);
        table->updateList();
        // 30 whole rows show 970 to 999, and the band below them is blank.
        QCOMPARE(painted(table), run(970, 30, 31));

        // The rows follow the new size at once, not at the next refresh.
        setViewportHeight(4 * 21 + 3);
        QCOMPARE(painted(table), run(996, 4, 5));
        // Rows below the small viewport may still exist in the table. They must be blank, or old
        // frames would reappear when the window grows again.
        for (int r = 4; r < table->rowCount(); ++r)
            QCOMPARE(position(r), -1);

        setViewportHeight(12 * 21 + 3);
        QCOMPARE(painted(table), run(988, 12, 13));
        fill(1);
        table->updateList();
        // There are 1001 frames now, so twelve whole rows start at 1001 - 12 = 989.
        QCOMPARE(painted(table), run(989, 12, 13));

        // Few frames in a tall window fill it from the top, nothing below them.
        table->resetContents();
        fill(3);
        table->updateList();
        setViewportHeight(20 * 21);
        QCOMPARE(painted(table), run(0, 3, 20));
    }

    void columnsFitWhatTheyShow()
    {
        UlGlobalSet &set = UlGlobalSet::instance();
        set.channel[kChannel].timeMode = 1;
        set.channel[kChannel].numberBase = 0;
        set.idFormat = UlGlobalSet::IdAlignLeft;
        // Chosen to give wide text in each column: the largest 29-bit identifier, left-aligned in
        // decimal, is 4294967288, and every data byte has three digits. Its stamp of 1 is the
        // starting point for the other frame's time.
        const VCI_CAN_OBJ first = frame(0x1FFFFFFF, 1, {255, 255, 255, 255, 255, 255, 255, 255}, true);
        const VCI_CAN_OBJ later =
            frame(0x1FFFFFFF, 0x7FFFFFFF, {200, 201, 202, 203, 204, 205, 206, 207}, true);
        UlBuffer::instance(kChannel).addFrame(&first, 1, false);
        UlBuffer::instance(kChannel).addFrame(&later, 1, false);
        table->updateList();
        // 0x7FFFFFFF - 1 is 2147483646 tenths of a millisecond, or 214748.3646 seconds, which
        // makes 59 hours, 39 minutes and 8.3646 seconds.
        QCOMPARE(text(1, 2), QStringLiteral("59:39:08.364.6"));
        const QFontMetrics metrics(table->font());
        for (int c = 0; c < 9; ++c)
            QVERIFY2(metrics.horizontalAdvance(text(1, c)) + 8 <= table->columnWidth(c),
                     qPrintable(QStringLiteral("column %1 cuts \"%2\"").arg(c).arg(text(1, c))));

        // In the watch view each decimal byte keeps a gap to the next one.
        set.watch = true;
        UlBuffer::instance(kChannel).addFrame(&later, 1, false);
        table->updateList();
        auto *edit = qobject_cast<UcColorDataEdit *>(table->cellWidget(0, 8));
        QVERIFY(edit);
        QCOMPARE(edit->texts().size(), 8);
        const QFontMetrics own(edit->font());
        // Eight bytes have seven gaps. Each text plus the width of a space must end before the
        // next slot begins; the last text has no neighbour and is measured against the column's
        // edge instead.
        for (int i = 0; i < 7; ++i)
            QVERIFY(edit->textX(i) + own.horizontalAdvance(edit->texts().at(i)) +
                        own.horizontalAdvance(QLatin1Char(' ')) <=
                    edit->textX(i + 1));
        QVERIFY(edit->textX(7) + own.horizontalAdvance(edit->texts().at(7)) <= table->columnWidth(8));
    }

    void channelWindowsShowTheirFramesInTabsAndSubWindows()
    {
        // The channel windows bring their own tables, so the one from init() is not needed. The
        // pointer is cleared for cleanup().
        delete table; // the real windows instead
        table = nullptr;
        // Declared before the main window and therefore destroyed after it, so the emulated
        // adapter still exists while the window shuts down.
        hostlinksim::Simulator sim;
        hostlinksim::Adapter &adapter = sim.plug(hostlinksim::AdapterConfig());
        auto send = [&adapter](int channel, int n) {
            for (int i = 0; i < n; ++i) {
                hostlinksim::BusFrame f;
                // Identifiers start at 0 in each call. They match the positions painted() checks
                // only because each channel is sent frames once, into an empty buffer.
                f.id = uint32_t(i & 0x7FF);
                f.dataLen = 8;
                adapter.busFrame(channel, f);
            }
        };
        // The newest of count frames in the last whole row of the table.
        auto follows = [](UiCanObjListWidget *t, int count) {
            // With fewer frames than rows, the list starts at 0 and blanks follow: three frames
            // give 0, 1, 2. With 2000 frames and 10 whole rows it starts at 1990. An empty result
            // from painted() means a failed check and does not count as a match.
            const int fit = t->viewport()->height() / 21;
            const QList<int> shown = painted(t);
            return !shown.isEmpty() && shown == run(count - qMin(fit, count), qMin(fit, count), bands(t));
        };

        Trellmon window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        openAdapter(window);
        QVERIFY(DevCan::instance().isOpen());
        const QList<QMdiSubWindow *> subs = window.mdiArea()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(subs.size(), 2);
        UiCanObjListWidget *first = qobject_cast<UiMdiChildCanGen *>(subs.at(0)->widget())->frameTable();
        UiCanObjListWidget *second = qobject_cast<UiMdiChildCanGen *>(subs.at(1)->widget())->frameTable();

        // Three frames reach the channel of the tab in the background; its tab shows all three.
        send(1, 3);
        QTRY_COMPARE(UlBuffer::instance(1).count(), 3);
        // Waits longer than one refresh cycle, so the hidden tab has had its chance to refresh
        // before it comes to the front. Frames that arrived in the background must show all the
        // same.
        QTest::qWait(second->refreshCycle() + 100);
        window.mdiArea()->setActiveSubWindow(subs.at(1));
        QTRY_VERIFY(follows(second, 3));
        QVERIFY(bands(second) > 10);

        // Both channels in sub-windows, tiled: each table shows its newest frames.
        window.findChild<QAction *>(QStringLiteral("actSubWindow"))->trigger();
        window.mdiArea()->tileSubWindows();
        send(0, 2000);
        QTRY_COMPARE(UlBuffer::instance(0).count(), 2000);
        QTRY_VERIFY(follows(first, 2000));
        QTRY_VERIFY(follows(second, 3));

        // A larger main window: more rows, still the newest frames.
        const int before = bands(first);
        window.resize(window.width() + 200, window.height() + 400);
        window.mdiArea()->tileSubWindows();
        QTRY_VERIFY(bands(first) > before);
        QTRY_VERIFY(follows(first, 2000));

        // Back to tabs.
        window.findChild<QAction *>(QStringLiteral("actTabbed"))->trigger();
        window.mdiArea()->setActiveSubWindow(subs.at(0));
        QTRY_VERIFY(follows(first, 2000));
        window.close();
    }

    void deltaColumnsFollowTheRows()
    {
        using T = UiCanObjListWidget;
        UiMdiChildTools tools;
        tools.attachTable(table);
        tools.findChild<QAction *>(QStringLiteral("actDeltaById"))->trigger();
        tools.findChild<QAction *>(QStringLiteral("actDeltaInList"))->trigger();
        // Both actions together give 3 because each one sets its own bit. Triggering them again at
        // the end of the test switches the columns off.
        QCOMPARE(UlGlobalSet::instance().channel[kChannel].deltaColumns.load(), 3);
        // 5000 frames 1 ms apart, each identifier every 2048 frames.
        fillStamped(5000);
        // An identifier returns after 2048 frames, so positions 0 to 2047 have no earlier frame to
        // measure from and show an empty interval. From 2048 on it is 2048.0 ms. The interval in
        // the list is 1.0 ms everywhere but at position 0.
        table->updateList();
        QVERIFY(!table->isColumnHidden(T::ColDeltaId));
        QVERIFY(!table->isColumnHidden(T::ColDeltaList));
        QVERIFY(table->isColumnHidden(T::ColCount));
        // Right of the time, on screen, and wide enough for what they show.
        QCOMPARE(table->horizontalHeader()->visualIndex(T::ColDeltaId), 3);
        // The new columns are moved only on screen. Their logical numbers stay the same, so cells
        // are still read with the ColDelta constants.
        QCOMPARE(table->horizontalHeader()->visualIndex(T::ColDeltaList), 4);
        QVERIFY(table->columnViewportPosition(T::ColDeltaList) + table->columnWidth(T::ColDeltaList) <=
                table->viewport()->width());
        const QFontMetrics metrics(table->font());
        for (int c : {int(T::ColDeltaId), int(T::ColDeltaList)}) {
            // 214748364.8 ms is 2147483648 tenths, just past the largest signed 32-bit number, and
            // serves as the widest interval to make room for.
            QVERIFY(metrics.horizontalAdvance(QStringLiteral("214748364.8")) + 8 <= table->columnWidth(c));
            QVERIFY(metrics.horizontalAdvance(table->horizontalHeaderItem(c)->text()) <=
                    table->columnWidth(c));
        }

        // Every painted row shows the intervals of its own frame, wherever the window is.
        auto rowsMatch = [this]() {
            const QList<int> shown = painted(table);
            if (shown.isEmpty()) return false;
            for (int r = 0; r < shown.size(); ++r) {
                const int p = shown.at(r);
                const QString byId = p >= 2048 ? QStringLiteral("2048.0") : QString();
                const QString inList = p >= 1 ? QStringLiteral("1.0") : QString();
                if (p < 0) continue;
                if (text(r, T::ColDeltaId) != byId || text(r, T::ColDeltaList) != inList) {
                    qWarning("row %d (frame %d): %s %s", r, p, qPrintable(text(r, T::ColDeltaId)),
                             qPrintable(text(r, T::ColDeltaList)));
                    return false;
                }
            }
            return true;
        };
        QVERIFY(rowsMatch());
        table->onManualScroll();
        // The window now crosses position 2048: its first eight rows have no interval by
        // identifier, and the ninth is the first to show 2048.0.
        table->verticalScrollBar()->setValue(2040);
        QVERIFY(rowsMatch());
        table->verticalScrollBar()->setValue(0);
        QVERIFY(rowsMatch());
        setViewportHeight(30 * 21 + 12);
        QVERIFY(rowsMatch());
        table->setFocus();
        QTest::keyClick(table, Qt::Key_End);
        QVERIFY(rowsMatch());

        // A frame the analyser sent has no stamp: no interval, and the next received frame
        // measures from the last stamped one.
        table->onAutoScroll();
        const VCI_CAN_OBJ sent = frame(0x1, 0);
        UlBuffer::instance(kChannel).addFrame(&sent, 1, true);
        // Frame 4999 has stamp 50000 and this one 50015, so the list interval is 1.5 ms. Frame
        // 2952 has the same identifier and stamp 29530, which makes 20485 tenths, or 2048.5 ms.
        // The sent frame between them is skipped in both.
        const VCI_CAN_OBJ late = frame(2952 & 0x7FF, 10 * 5000 + 15); // as frame 2952, 2048.5 ms before
        UlBuffer::instance(kChannel).addFrame(&late, 1, false);
        table->updateList();
        // The index of the last whole row, where automatic scrolling puts the newest frame. The
        // sent frame is in the row above it.
        const int last = table->viewport()->height() / 21 - 1;
        QCOMPARE(position(last), 5001);
        QCOMPARE(text(last - 1, T::ColDeltaId), QString());
        QCOMPARE(text(last - 1, T::ColDeltaList), QString());
        QCOMPARE(text(last, T::ColDeltaList), QStringLiteral("1.5"));
        QCOMPARE(text(last, T::ColDeltaId), QStringLiteral("2048.5"));

        // Off again: the columns go, and frames are stored without the interval.
        tools.findChild<QAction *>(QStringLiteral("actDeltaById"))->trigger();
        tools.findChild<QAction *>(QStringLiteral("actDeltaInList"))->trigger();
        table->updateList();
        QVERIFY(table->isColumnHidden(T::ColDeltaId));
        QVERIFY(table->isColumnHidden(T::ColDeltaList));
        fillStamped(1);
        UlCanObj o;
        // Positions 5000 and 5001 were the sent and the late frame, so 5002 is the one just added.
        // The interval is worked out when a frame is stored, so a frame stored with the columns
        // off has none.
        QVERIFY(UlBuffer::instance(kChannel).getObj(5002, o));
        QVERIFY(!o.hasIdDelta());
    }

    void watchViewShowsCountsAndPeriodsAndSortsByIdentifier()
    {
        using T = UiCanObjListWidget;
        UiMdiChildTools tools;
        tools.attachTable(table);
        UlGlobalSet::instance().channel[kChannel].deltaColumns = 3; // not shown in the watch view
        UlGlobalSet::instance().watch = true;
        // 0x300 comes at 1000, 2000 and 3000, so its last and mean periods are both 100.0 ms. 0x10
        // comes at 1100, 1200 and 1350: the last period is 15.0 ms, the mean 250 / 2 = 125 tenths,
        // or 12.5 ms. Its fourth frame has stamp 0 and only raises the count.
        const VCI_CAN_OBJ f[] = {frame(0x300, 1000), frame(0x10, 1100), frame(0x10, 1200),
                                 frame(0x300, 2000), frame(0x10, 1350), frame(0x200, 1500),
                                 frame(0x300, 3000), frame(0x10, 0)};
        UlBuffer::instance(kChannel).addFrame(f, 8, false);
        table->updateList();
        QVERIFY(table->isColumnHidden(T::ColDeltaId));
        for (int c : {int(T::ColCount), int(T::ColPeriod), int(T::ColMeanPeriod)}) {
            QVERIFY(!table->isColumnHidden(c));
            QVERIFY(table->columnViewportPosition(c) + table->columnWidth(c) <= table->viewport()->width());
        }
        QCOMPARE(table->horizontalHeaderItem(T::ColCount)->text(), QStringLiteral("Count"));
        auto rows = [this]() {
            QStringList out;
            // The loop stops at the first blank band, so the result has one line per identifier.
            // The identifier check is off because watch rows are not positions in the frame list.
            const QList<int> shown = painted(table, false);
            for (int r = 0; r < shown.size() && shown.at(r) >= 0; ++r)
                out << QStringList{text(r, 4), text(r, T::ColCount), text(r, T::ColPeriod),
                                   text(r, T::ColMeanPeriod)}
                           .join(QLatin1Char(' '));
            return out;
        };
        // First seen first; the frame sent (no stamp) counts but takes no part in the periods.
        const QString a = QStringLiteral("0x00000300 3 100.0 100.0");
        const QString b = QStringLiteral("0x00000010 4 15.0 12.5");
        // A single frame has no period, so both cells are empty and only the separating spaces
        // follow the count.
        const QString c = QStringLiteral("0x00000200 1  ");
        QCOMPARE(rows(), (QStringList{a, b, c}));

        tools.findChild<QAction *>(QStringLiteral("actWatchById"))->trigger();
        QVERIFY(UlGlobalSet::instance().channel[kChannel].watchById.load());
        table->updateList();
        // Ordered by value: 0x10, 0x200, 0x300. The index column still counts from 0, so it
        // numbers the rows on screen and does not move with the identifiers.
        QCOMPARE(rows(), (QStringList{b, c, a}));
        QCOMPARE(text(0, 0), QStringLiteral("0"));

        // New frames update the figures at the next refresh.
        const VCI_CAN_OBJ more = frame(0x200, 1600);
        // The second frame comes 100 tenths after the first, at 1600 against 1500, so last and
        // mean period are both 10.0 ms.
        UlBuffer::instance(kChannel).addFrame(&more, 1, false);
        table->updateList();
        QCOMPARE(rows().at(1), QStringLiteral("0x00000200 2 10.0 10.0"));

        tools.findChild<QAction *>(QStringLiteral("actWatchById"))->trigger();
        table->updateList();
        QCOMPARE(rows().at(0), a);
        UlGlobalSet::instance().channel[kChannel].deltaColumns = 0;
    }

    void adapterTimeSplitsABatch()
    {
        UiMdiChildTools tools;
        tools.attachTable(table);
        tools.findChild<QAction *>(QStringLiteral("actAdapterTime"))->trigger();
        QCOMPARE(UlGlobalSet::instance().channel[kChannel].timeMode.load(),
                 int(UlChannelOptions::AdapterTime));
        // A clock of its own: an adapter opened by an earlier test had other stamps.
        UlBuffer::instance(kChannel).setClock(nullptr);
        const VCI_CAN_OBJ sent = frame(0x10, 0);
        UlBuffer::instance(kChannel).addFrame(&sent, 1, true);
        // The stamps are at most 125 tenths apart and arrive in one call, so the PC clock alone
        // could hardly tell the frames apart. Measured back from the newest, they lie 125, 124,
        // 122 and 0 tenths earlier.
        const VCI_CAN_OBJ batch[] = {frame(0x11, 5000), frame(0x12, 5001), frame(0x13, 5003),
                                     frame(0x14, 5125)};
        UlBuffer::instance(kChannel).addFrame(batch, 4, false);
        table->updateList();

        // The sent frame has no stamp: its PC time stands in.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d$"))
                    .match(text(0, 2))
                    .hasMatch());
        // The newest frame of the batch fixes the adapter's clock: the moment it was read, to the
        // tenth of a millisecond, within a millisecond of its PC time; the others by their stamps.
        const qint64 t4 = adapterTenths(text(4, 2));
        const qint64 pc4 =
            adapterTenths(UlBuffer::instance(kChannel).getFrame(4).clockTime + QStringLiteral(".0"));
        // A day has 864000000 tenths. Adding half a day before the remainder and taking it off
        // after gives a signed difference that survives midnight: 0 against 863999995 comes out as
        // 5, not as almost a whole day.
        const qint64 apart = (pc4 - t4 + 864000000 + 432000000) % 864000000 - 432000000;
        QVERIFY2(t4 >= 0 && qAbs(apart) <= 10, qPrintable(text(4, 2)));
        const qint64 before[] = {125, 124, 122, 0};
        for (int r = 1; r <= 4; ++r)
            QCOMPARE((t4 - adapterTenths(text(r, 2)) + 864000000) % 864000000, before[r - 1]);
        QVERIFY(table->columnWidth(2) >= QFontMetrics(table->font()).horizontalAdvance(text(4, 2)) + 8);

        // The choice shows in the menu of a window made later.
        UiMdiChildTools later;
        later.attachTable(table);
        QVERIFY(later.findChild<QAction *>(QStringLiteral("actAdapterTime"))->isChecked());
        tools.findChild<QAction *>(QStringLiteral("actClockTime"))->trigger();
    }

    // The emulator's demo traffic through BusGate and hostlink: the watch view's figures match
    // the periods the demo sends at, rows sort by identifier, and adapter time tells apart
    // frames the PC clock stored in one millisecond.
    void demoTrafficInTheWatchView()
    {
        delete table;
        table = nullptr;
        hostlinksim::Simulator sim;
        hostlinksim::Adapter &adapter = sim.plug(hostlinksim::AdapterConfig());
        // The traffic is chosen before the device is opened, so the channel sees nothing but the
        // demo from its first frame on.
        adapter.setProfile(hostlinksim::Profile::Demo);
        Trellmon window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        openAdapter(window);
        QVERIFY(DevCan::instance().isOpen());
        auto *child = qobject_cast<UiMdiChildCanGen *>(
            window.mdiArea()->subWindowList(QMdiArea::CreationOrder).at(0)->widget());
        UiCanObjListWidget *t = child->frameTable();
        window.mdiArea()->setActiveSubWindow(window.mdiArea()->subWindowList(QMdiArea::CreationOrder).at(0));
        window.showMaximized();

        window.findChild<QAction *>(QStringLiteral("actWatch"))->trigger();
        QVERIFY(UlGlobalSet::instance().isWatch());
        QElapsedTimer elapsed;
        elapsed.start();
        // Four seconds let even the slowest identifier, one frame a second, arrive often enough
        // for a mean period. The time is read after updateList(), so it covers all frames counted
        // in the table.
        QTest::qWait(4000);
        t->updateList();
        const double seconds = elapsed.elapsed() / 1000.0;

        const QMap<QString, double> periods{{QStringLiteral("0x000000c0"), 10.0},
                                            {QStringLiteral("0x000001a0"), 20.0},
                                            {QStringLiteral("0x000000c8"), 100.0},
                                            {QStringLiteral("0x000003e0"), 250.0},
                                            {QStringLiteral("0x18fef100"), 1000.0}};
        auto shownIds = [t]() {
            QStringList ids;
            const QList<int> shown = painted(t, false);
            for (int r = 0; r < shown.size() && shown.at(r) >= 0; ++r)
                ids << t->item(r, 4)->text();
            return ids;
        };
        QCOMPARE(shownIds().size(), 5);
        for (int r = 0; r < 5; ++r) {
            const QString id = t->item(r, 4)->text();
            QVERIFY2(periods.contains(id), qPrintable(id));
            const double period = periods.value(id);
            const double mean = t->item(r, UiCanObjListWidget::ColMeanPeriod)->text().toDouble();
            const double last = t->item(r, UiCanObjListWidget::ColPeriod)->text().toDouble();
            const double count = t->item(r, UiCanObjListWidget::ColCount)->text().toDouble();
            const QByteArray what = QStringLiteral("%1: count %2 last %3 mean %4 in %5 s")
                                        .arg(id)
                                        .arg(count)
                                        .arg(last)
                                        .arg(mean)
                                        .arg(seconds)
                                        .toLatin1();
            // The mean may be off by 5 % and 0.3 ms, which is 0.8 ms for the 10 ms identifier. A
            // single interval varies more and gets 30 % and 2 ms. The count may miss by 20 % and
            // two frames, which matters for the slowest identifier, with only about four.
            QVERIFY2(qAbs(mean - period) <= period * 0.05 + 0.3, what.constData());
            QVERIFY2(qAbs(last - period) <= period * 0.3 + 2.0, what.constData());
            const double expected = seconds * 1000.0 / period;
            QVERIFY2(qAbs(count - expected) <= expected * 0.2 + 2, what.constData());
        }
        const QStringList firstSeen = shownIds();
        child->tools()->findChild<QAction *>(QStringLiteral("actWatchById"))->trigger();
        t->updateList();
        QStringList sorted = firstSeen;
        // Sorting the texts gives numeric order because all of them have eight lower-case
        // hexadecimal digits. The check that the two orders differ shows that the action really
        // changed something.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(shownIds(), sorted);
        QVERIFY(firstSeen != sorted);
        child->tools()->findChild<QAction *>(QStringLiteral("actWatchById"))->trigger();

        // Frames stored in one millisecond of the PC clock, shown apart by adapter time.
        window.findChild<QAction *>(QStringLiteral("actWatch"))->trigger();
        child->tools()->findChild<QAction *>(QStringLiteral("actAdapterTime"))->trigger();
        UlBuffer &buffer = UlBuffer::instance(0);
        int pair = -1;
        // Looks for the first two neighbours with the same PC time. At clock resolution they look
        // simultaneous, which is the case adapter time is meant to separate.
        for (int p = 1; p < buffer.count() && pair < 0; ++p)
            if (buffer.getFrame(p).clockTime == buffer.getFrame(p - 1).clockTime) pair = p;
        QVERIFY(pair > 0);
        // Frames keep arriving from the demo. With automatic scrolling, the refresh after
        // gotoLine() would jump to the newest frame and lose the pair.
        t->onManualScroll();
        t->gotoLine(pair, false);
        t->updateList();
        int row = -1;
        // Starts at row 1 because the row above is read as well.
        for (int r = 1; r < t->rowCount(); ++r)
            if (t->item(r, 0)->text() == QString::number(pair)) row = r;
        QVERIFY(row > 0);
        const qint64 before = adapterTenths(t->item(row - 1, 2)->text());
        const qint64 at = adapterTenths(t->item(row, 2)->text());
        QVERIFY2(before >= 0 && at > before, qPrintable(t->item(row, 2)->text()));
        // Both frames fall in the same PC millisecond, so their adapter times must lie less than
        // 10 tenths apart, though not at the same value.
        QVERIFY(at - before < 10);
        // Over the whole window the adapter times run forward.
        for (int r = 1; r < t->viewport()->height() / 21 && t->item(r, 0)->text().toInt() > 0; ++r)
            QVERIFY(adapterTenths(t->item(r, 2)->text()) >= adapterTenths(t->item(r - 1, 2)->text()));
        child->tools()->findChild<QAction *>(QStringLiteral("actClockTime"))->trigger();
        window.close();
    }

    void gotoLineOnALargeBuffer()
    {
        UlBuffer::instance(kChannel).setMaxCount(200000);
        fill(200000);
        table->updateList();
        QCOMPARE(table->verticalScrollBar()->maximum(), 200000);

        QString label;
        onNextModal([&label](QDialog *d) {
            label = d->findChild<QLabel *>(QStringLiteral("label"))->text();
            d->findChild<QSpinBox *>(QStringLiteral("spinBox"))->setValue(150000);
            d->accept();
        });
        table->onGoto();
        QCOMPARE(label, QStringLiteral("Line Number(1 - 200000):"));
        QCOMPARE(position(table->currentRow()), 149999);
        QCOMPARE(table->currentRow(), 10);

        // Cancel leaves the view as it was.
        const int top = table->topPosition();
        // The number is changed before rejecting, so a dialog that applied it anyway would be
        // noticed.
        onNextModal([](QDialog *d) {
            d->findChild<QSpinBox *>(QStringLiteral("spinBox"))->setValue(1);
            d->reject();
        });
        table->onGoto();
        QCOMPARE(table->topPosition(), top);
        QCOMPARE(position(table->currentRow()), 149999);

        // Line 1 goes to the first frame.
        onNextModal([](QDialog *d) {
            d->findChild<QSpinBox *>(QStringLiteral("spinBox"))->setValue(1);
            d->accept();
        });
        table->onGoto();
        // No frames come before the first one, so it cannot stand in row 10 and the view stops at
        // the top.
        QCOMPARE(table->currentRow(), 0);
        QCOMPARE(text(0, 0), QStringLiteral("0"));
    }

    void headersFollowTheLanguage()
    {
        UlGlobalSet &set = UlGlobalSet::instance();
        set.idFormat = UlGlobalSet::IdAlignLeft;
        set.channel[kChannel].numberBase = 0;
        QTranslator zh;
        QVERIFY(zh.load(QStringLiteral(":/translations/Trellmon_zh.qm")));
        // Installing a translator makes Qt send language change events, and the table renews its
        // headers when it gets them. The waiting compare gives those events time to arrive.
        QApplication::installTranslator(&zh);
        QTRY_COMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("序号"));
        QCOMPARE(table->horizontalHeaderItem(4)->text(), QStringLiteral("帧ID(靠左对齐)"));
        QCOMPARE(table->horizontalHeaderItem(8)->text(), QStringLiteral("数据(十进制)"));
        QCOMPARE(table->horizontalHeaderItem(UiCanObjListWidget::ColMeanPeriod)->text(),
                 QStringLiteral("平均周期(ms)"));
        // Made while the translator is installed, so its action has the translated text from the
        // start.
        UiMdiChildTools tools;
        QCOMPARE(tools.findChild<QAction *>(QStringLiteral("actAdapterTime"))->text(),
                 QStringLiteral("适配器时间"));
        fill(1);
        // Words inside the rows, such as the direction and the frame type, are translated when a
        // row is filled, so they need a refresh.
        table->updateList();
        QCOMPARE(text(0, 1), QStringLiteral("接收"));
        QCOMPARE(text(0, 6), QStringLiteral("标准帧"));
        QApplication::removeTranslator(&zh);
        QTRY_COMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Index"));
        QCOMPARE(table->horizontalHeaderItem(8)->text(), QStringLiteral("Data(DEC)"));
    }
};

TRELLMON_TEST_MAIN(TestFrameTable)
#include "tst_uicanobjlistwidget.moc"
