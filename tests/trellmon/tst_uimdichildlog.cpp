// The window of an opened log, through the real main window: the File menu and the command
// line, the frames as the table paints them, the channel picker, broken and unreadable files,
// Cancel while loading, the identifier filter and the watch view.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>

#include "channel/uimdichildtools.h"
#include "common/uifiledialog.h"
#include "framelist/uicanobjlistwidget.h"
#include "logfile/logwriter.h"
#include "logview/uilogloaddlg.h"
#include "logview/uimdichildlog.h"
#include "testsupport.h"
#include "trellmon.h"
#include "trellmoncommandline.h"
#include "uimdiarea.h"
#include "ulbuffer.h"
#include "ulglobalset.h"
#include "ulnamemapping.h"

namespace {
const qint64 kStartUs = 1700000000000000LL; // 2023-11-14 22:13:20 UTC

// Builds a frame afterUs microseconds after kStartUs. The clock time and the stamp come from the
// same offset, so tests of either can work from one number. len takes the full size of data while
// at most 8 bytes are copied, so data should not be longer than 8.
LogFrame frame(int channel, quint32 id, QByteArray data, qint64 afterUs, bool extended = false,
               bool remote = false)
{
    LogFrame f;
    f.timeUs = kStartUs + afterUs;
    f.id = id;
    f.channel = quint8(channel);
    f.len = quint8(data.size());
    f.extended = extended;
    f.remote = remote;
    // Stamps count tenths of a millisecond: 2500 µs becomes 25.
    f.stamp = quint32(afterUs / 100);
    for (int i = 0; i < data.size() && i < 8; ++i)
        f.data[i] = quint8(data[i]);
    return f;
}

// Four frames on channel 0 (0x123 twice) and one on channel 1.
QList<LogFrame> sampleFrames()
{
    // Times rise through the list, and on channel 0 they are exactly 1 ms apart. The second 0x123
    // follows the first by 2 ms and differs in its last byte; the interval and watch tests depend
    // on these distances.
    return {frame(0, 0x123, QByteArray::fromHex("deadbeef"), 1000),
            frame(0, 0x1ABCDEF0, QByteArray::fromHex("010203"), 2000, true),
            frame(1, 0x200, QByteArray::fromHex("0aff"), 2500),
            frame(0, 0x123, QByteArray::fromHex("deadbe00"), 3000),
            frame(0, 0x7FF, QByteArray::fromHex("00ff10"), 4000)};
}

// Writes a whole log and returns false as soon as one step fails. The && chain keeps the order
// open, write, close, and close() counts too, since a format may complete its file only there.
bool writeLog(const QString &path, LogWriter::Format format, const QList<LogFrame> &frames, int channels = 2)
{
    std::unique_ptr<LogWriter> writer = LogWriter::create(format);
    return writer->open(path, kStartUs, channels) && writer->write(frames.constData(), int(frames.size())) &&
           writer->close();
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // A short write also counts as failure. The local QFile closes on return, so the whole text is
    // on disk before the caller opens it.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// "00:00:01.002.3" as tenths of a millisecond; -1 for other text.
int tenthsOfMs(const QString &text)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d{3})\\.(\\d)$")).match(text);
    if (!m.hasMatch()) return -1;
    // Hours, minutes and seconds are folded into seconds and scaled by 10000, then milliseconds by
    // 10. For "00:00:01.002.3" this gives 10000 + 20 + 3 = 10023.
    return ((m.captured(1).toInt() * 60 + m.captured(2).toInt()) * 60 + m.captured(3).toInt()) * 10000 +
           m.captured(4).toInt() * 10 + m.captured(5).toInt();
}

// One painted row: the texts of its cells, for rows the viewport shows.
struct Row
{
    QString index, time, alias, id, length, data;
};
} // namespace

// Each test gets a fresh main window, opens a log written for it and compares what the table shows
// with the known frames. Logs come in by openFromMenu(), which answers the file dialog, or by
// openLogFiles(), the entry for files from the command line. painted() is the common way to read
// the result: it refreshes the table and takes only the rows in view. A log window has its own
// number base, time mode and filter, and several tests check that the live channel's settings stay
// as they were. Watch mode is global.
class TestUiMdiChildLog : public QObject
{
    Q_OBJECT

    Trellmon *window = nullptr;
    // One folder serves the whole run, so each test uses file names of its own.
    QTemporaryDir dir;
    // The filter text of the last file dialog, kept so that a test can check which formats were
    // offered.
    QString lastFilter;

    QString file(const QString &name) const { return dir.filePath(name); }
    QList<UiMdiChildLog *> logs() const { return window->logWindows(); }
    QAction *mainAction(const char *name) { return window->findChild<QAction *>(QLatin1String(name)); }
    static QAction *tool(UiMdiChildLog *log, const char *name)
    {
        return log->tools()->findChild<QAction *>(QLatin1String(name));
    }

    // Opens path through File > Open Log, the file dialog answered with path.
    void openFromMenu(const QString &path)
    {
        UiFileDialog::setResponder([this, path](UiFileDialog::Kind kind, QWidget *, const QString &,
                                                const QString &, const QString &filter) {
            lastFilter = filter;
            // Only an Open dialog is given the path; another kind gets no file name.
            return kind == UiFileDialog::Open ? path : QString();
        });
        auto *menu = window->findChild<QMenu *>(QStringLiteral("menuFile"));
        QVERIFY(menu->actions().contains(mainAction("actOpenLog")));
        // The trigger returns after the file has been loaded or refused, so callers can check the
        // outcome at once.
        mainAction("actOpenLog")->trigger();
        UiFileDialog::setResponder(nullptr);
    }

    // The rows the table paints now, after a refresh.
    static QList<Row> painted(UiMdiChildLog *log)
    {
        UiCanObjListWidget *table = log->frameTable();
        // The texts are only up to date after a refresh, so changes made just before by a test
        // must be drawn first.
        table->updateList();
        QList<Row> rows;
        for (int r = 0; r < table->rowCount(); ++r) {
            const QRect rect = table->visualItemRect(table->item(r, 0));
            // Rows outside the viewport are skipped, as their cells need not hold current text.
            if (!table->viewport()->rect().intersects(rect)) continue;
            // With fewer frames than rows the rest have no index text and do not count as frames.
            if (table->item(r, 0)->text().isEmpty()) continue;
            // The columns are index 0, time 2, alias 3, identifier 4, length 7 and data 8. The
            // order must match the members of Row. Data is trimmed so that padding in the cell
            // does not matter.
            rows.append({table->item(r, 0)->text(), table->item(r, 2)->text(), table->item(r, 3)->text(),
                         table->item(r, 4)->text(), table->item(r, 7)->text(),
                         table->item(r, 8)->text().trimmed()});
        }
        return rows;
    }
    static QStringList paintedIds(UiMdiChildLog *log)
    {
        QStringList ids;
        for (const Row &r : painted(log))
            ids << r.id;
        return ids;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The tests read the program's own English texts.
        QVERIFY(QDir(QStringLiteral(":/translations")).exists());
    }

    void init()
    {
        // A new main window for each test, so no log windows carry over. The language is set again
        // below because one test ends in Chinese.
        window = new Trellmon;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The tests read the program's own texts; one turns to Chinese on purpose.
        mainAction("actLanguage_en")->trigger();
    }

    void cleanup()
    {
        // cleanup() also runs after a failed check, when openFromMenu() may not have come to
        // removing its responder.
        UiFileDialog::setResponder(nullptr);
        window->close();
        delete window;
        window = nullptr;
        // Watch mode is a global switch that tests toggle on and off. One that fails in between
        // would leave it on for the next.
        UlGlobalSet::instance().watch = false;
    }

    void opensEachFormatFromTheMenu_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("ids"); // channel 0 as painted in HEX
        const QStringList channel0{"0x00000123", "0x1abcdef0", "0x00000123", "0x000007ff"};
        QTest::newRow("candump") << int(LogWriter::Candump) << channel0;
        QTest::newRow("asc") << int(LogWriter::Asc) << channel0;
        QTest::newRow("blf") << int(LogWriter::Blf) << channel0;
        QTest::newRow("pcapng") << int(LogWriter::Pcapng) << channel0;
        // Our CSV holds one channel: the frame of channel 1 is among the others.
        QTest::newRow("csv") << int(LogWriter::Csv)
                             << QStringList{"0x00000123", "0x1abcdef0", "0x00000200", "0x00000123",
                                            "0x000007ff"};
    }
    void opensEachFormatFromTheMenu()
    {
        QFETCH(int, format);
        QFETCH(QStringList, ids);
        const auto f = LogWriter::Format(format);
        const QString path = file(QStringLiteral("menu.") + LogWriter::suffix(f));
        QVERIFY(writeLog(path, f, sampleFrames()));
        MessageLog messages;
        openFromMenu(path);
        // The messages are joined into the failure text, so a refused file tells its reason in the
        // test output.
        QVERIFY2(messages.entries.isEmpty(), qPrintable(messages.texts().join('\n')));
        for (const char *pattern : {"*.log", "*.asc", "*.blf", "*.pcapng", "*.csv", "(*)"})
            QVERIFY2(lastFilter.contains(QLatin1String(pattern)), pattern);

        QCOMPARE(logs().size(), 1);
        UiMdiChildLog *log = logs().first();
        QCOMPARE(window->mdiArea()->activeSubWindow()->widget(), log);
        QVERIFY(log->windowTitle().contains(QFileInfo(path).fileName()));
        // The title ends with the number of the channel shown, and channel 0 is shown first.
        QVERIFY(log->windowTitle().endsWith(QLatin1String(" 0")));
        QVERIFY(log->frameTable()->isVisible());

        // Without a device: no start, stop, clear, save or send-frame choices.
        for (const char *name :
             {"actStart", "actStop", "actClear", "actSave", "actHideSendFrame", "actShowSendFrame"})
            QVERIFY2(!tool(log, name)->isVisible(), name);
        for (const char *name : {"actGoto", "actFilter", "actTimeShow", "actShowType"})
            QVERIFY2(tool(log, name)->isVisible(), name);

        // Channel 0 in file order, hexadecimal first.
        QCOMPARE(paintedIds(log), ids);
        QList<Row> rows = painted(log);
        QCOMPARE(rows[0].index, QStringLiteral("0"));
        QCOMPARE(rows[0].length, QStringLiteral("04"));
        QCOMPARE(rows[0].data, QStringLiteral("de ad be ef"));
        QCOMPARE(rows[1].data, QStringLiteral("01 02 03"));
        QCOMPARE(rows.last().data, QStringLiteral("00 ff 10"));

        // DEC is the window's own choice: the live channel 0 keeps hexadecimal.
        tool(log, "actDec")->trigger();
        rows = painted(log);
        // 0x123 is 291, and the bytes de ad be ef are 222 173 190 239.
        QCOMPARE(rows[0].id, QStringLiteral("291"));
        QCOMPARE(rows[0].data, QStringLiteral("222 173 190 239"));
        QCOMPARE(rows.last().data, QStringLiteral("0 255 16"));
        QCOMPARE(UlGlobalSet::instance().channel[0].numberBase.load(), 1);
        QVERIFY(log->frameTable()->horizontalHeaderItem(8)->text().contains(QLatin1String("DEC")) ||
                log->frameTable()->horizontalHeaderItem(8)->text().contains(QStringLiteral("十进制")));

        // Clock time is the frame's own time of day, not the time it was opened.
        const QString clock =
            QDateTime::fromMSecsSinceEpoch((kStartUs + 1000) / 1000).toLocalTime().toString("HH:mm:ss:zzz");
        // The first frame lies 1000 µs after the start, so its local time ends in 001
        // milliseconds.
        QCOMPARE(log->frameTable()->item(0, 2)->text(), clock);

        // Comparative time counts from the first frame's stamp; names come from the name table.
        tool(log, "actComparativeTime")->trigger();
        UlNameMapping::getSingleton()->add(0x7FF, QStringLiteral("Gearbox"));
        // The name table is shared by the whole program. A failed QCOMPARE returns from the test
        // at once, so the guard is what makes sure that "Gearbox" is removed.
        const auto forget = qScopeGuard([] { UlNameMapping::getSingleton()->clear(); });
        rows = painted(log);
        QCOMPARE(rows[0].time, QStringLiteral("00:00:00.000.0"));
        // Frames 1 ms and 3 ms after the first.
        QCOMPARE(tenthsOfMs(rows[1].time), 10);
        QCOMPARE(tenthsOfMs(rows.last().time) - tenthsOfMs(rows[1].time), 20);
        QCOMPARE(rows.last().alias, QStringLiteral("Gearbox"));
        QCOMPARE(rows[0].alias, QString());
        // Comparative time was chosen for the log only; the live channel stays on clock time.
        QCOMPARE(UlGlobalSet::instance().channel[0].timeMode.load(), 2);
    }

    void channelsArePicked()
    {
        const QString path = file(QStringLiteral("channels.log"));
        QVERIFY(writeLog(path, LogWriter::Candump, sampleFrames()));
        const QList<UiMdiChildLog *> opened = window->openLogFiles({path});
        QCOMPARE(opened.size(), 1);
        UiMdiChildLog *log = opened.first();
        QComboBox *picker = log->channelPicker();
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->count(), 2);

        // channelNumber() turns a position in the picker into the channel number from the file. In
        // this log the two happen to agree.
        QCOMPARE(log->channelNumber(0), 0);
        QCOMPARE(log->channelNumber(1), 1);
        QCOMPARE(paintedIds(log).size(), 4);

        picker->setCurrentIndex(1);
        QCOMPARE(log->currentChannel(), 1);
        QVERIFY(log->windowTitle().endsWith(QLatin1String(" 1")));
        const QList<Row> rows = painted(log);
        // Only the 0x200 frame belongs to channel 1; the other four were shown before.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].id, QStringLiteral("0x00000200"));
        QCOMPARE(rows[0].data, QStringLiteral("0a ff"));

        picker->setCurrentIndex(0);
        QCOMPARE(paintedIds(log).size(), 4);

        // The picker and the title follow the language.
        QCOMPARE(picker->itemText(1), QStringLiteral("Channel 1"));
        mainAction("actLanguage_zh")->trigger();
        // The language change arrives through the event loop, so the picker is polled. The title
        // is read once the picker has changed.
        QTRY_COMPARE(picker->itemText(1), QStringLiteral("通道 1"));
        QVERIFY(log->windowTitle().endsWith(QStringLiteral("通道 0")));
        QCOMPARE(mainAction("actOpenLog")->text(), QStringLiteral("打开日志…"));
    }

    void severalFilesOpenFromTheCommandLine()
    {
        // One file from an outside writer (python-can's Logger), one of ours.
        const QString a = file(QStringLiteral("capture.asc"));
        const QString b = file(QStringLiteral("b.csv"));
        QProcess writer;
        // This needs /usr/bin/python3 with the python-can package. The script writes three frames
        // 1 ms apart, the middle one extended and on channel 1, the last one without data.
        writer.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import can, sys\n"
                            "w = can.Logger(sys.argv[1])\n"
                            "for i, (aid, data, ext, ch) in enumerate([(0x123, 'deadbeef', False, 0),"
                            " (0x18FF0001, '0102', True, 1), (0x7FF, '', False, 0)]):\n"
                            "    w.on_message_received(can.Message(timestamp=1700000000 + i * 0.001,"
                            " arbitration_id=aid, data=bytes.fromhex(data), is_extended_id=ext,"
                            " channel=ch))\n"
                            "w.stop()\n"),
             a});
        QVERIFY(writer.waitForFinished(60000));
        // If the script fails, for instance at the import, its error output becomes the failure
        // text.
        QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
        // The first two sample frames are both on channel 0, so the CSV window shows two rows
        // below.
        QVERIFY(writeLog(b, LogWriter::Csv, sampleFrames().mid(0, 2)));

        TrellmonCommandLine line;
        QVERIFY(line.parse({QStringLiteral("trellmon"), a, b}));
        // The first argument is the program's own name and is not among the files.
        QCOMPARE(line.files(), QStringList({a, b}));
        MessageLog messages;
        window->openLogFiles(line.files());
        QVERIFY2(messages.entries.isEmpty(), qPrintable(messages.texts().join('\n')));
        QCOMPARE(logs().size(), 2);
        UiMdiChildLog *asc = logs()[0];
        QCOMPARE(asc->path(), a);
        QCOMPARE(asc->channelPicker()->count(), 2);
        QList<Row> rows = painted(asc);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].id, QStringLiteral("0x00000123"));
        QCOMPARE(rows[0].data, QStringLiteral("de ad be ef"));
        QCOMPARE(rows[1].id, QStringLiteral("0x000007ff"));
        // A frame without data still has its row, with length 00 and an empty data cell.
        QCOMPARE(rows[1].length, QStringLiteral("00"));
        QCOMPARE(rows[1].data, QString());
        asc->channelPicker()->setCurrentIndex(1);
        rows = painted(asc);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].id, QStringLiteral("0x18ff0001"));
        QCOMPARE(rows[0].data, QStringLiteral("01 02"));
        QCOMPARE(painted(logs()[1]).size(), 2);
        QVERIFY(mainAction("actTile")->isEnabled());

        // Closing a log window frees it and leaves the other.
        window->mdiArea()->subWindowList().first()->close();
        // The window is freed through the event loop after close(), so the number is polled.
        QTRY_COMPARE(logs().size(), 1);
    }

    void brokenFileKeepsTheFramesBeforeTheFault()
    {
        const QString path = file(QStringLiteral("broken.log"));
        // The fourth line has the identifier 12G, which is not hexadecimal. Reading ends there:
        // the three frames before it are kept and the valid fifth line is not shown.
        QVERIFY(writeText(path, "(1700000000.001000) can0 123#DEADBEEF\n"
                                "(1700000000.002000) can0 124#01\n"
                                "(1700000000.003000) can0 125#\n"
                                "(1700000000.004000) can0 12G#00\n"
                                "(1700000000.005000) can0 126#02\n"));
        MessageLog messages;
        const QList<UiMdiChildLog *> opened = window->openLogFiles({path});
        QCOMPARE(messages.entries.size(), 1);
        // A warning, since part of the file can be shown; a file that yields no frame gives a
        // critical message instead.
        QCOMPARE(messages.entries[0].icon, QMessageBox::Warning);
        QVERIFY2(messages.entries[0].text.contains(QLatin1String("Line 4")),
                 qPrintable(messages.entries[0].text));
        QVERIFY(messages.entries[0].text.contains(QDir::toNativeSeparators(path)));
        QCOMPARE(opened.size(), 1);
        UiMdiChildLog *log = opened.first();
        QCOMPARE(paintedIds(log), QStringList({"0x00000123", "0x00000124", "0x00000125"}));
        // The note stays in the window after the message is closed, so the user can still see that
        // the log is incomplete.
        QVERIFY(log->faultNote()->isVisible());
        QVERIFY(log->faultNote()->text().contains(QLatin1String("Line 4")));
    }

    void unreadableFilesOpenNoWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<QString>("told");
        QTest::newRow("missing") << "missing.asc" << QByteArray() << "does not exist";
        QTest::newRow("folder") << "folder.log" << QByteArray("dir") << "not a file";
        // The file name is expected in the message, because text in a .blf file gives no line
        // number to point to.
        QTest::newRow("no format") << "garbage.blf" << QByteArray("this is no log at all\n") << "garbage.blf";
        QTest::newRow("no frame") << "garbage.log" << QByteArray("this is no log at all\n") << "Line 1";
    }
    void unreadableFilesOpenNoWindow()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, told);
        const QString path = file(name);
        // The content "dir" is a marker for making a folder of that name. Null content makes
        // nothing, which is how the missing file comes about.
        if (content == "dir")
            QVERIFY(QDir().mkpath(path));
        else if (!content.isNull())
            QVERIFY(writeText(path, content));
        MessageLog messages;
        openFromMenu(path);
        QCOMPARE(logs().size(), 0);
        QCOMPARE(messages.entries.size(), 1);
        QCOMPARE(messages.entries[0].icon, QMessageBox::Critical);
        QVERIFY2(messages.entries[0].text.contains(told), qPrintable(messages.entries[0].text));
        // Without a window there is nothing to tile, so the action stays off.
        QVERIFY(!mainAction("actTile")->isEnabled());
    }

    void cancelStopsALargeFile()
    {
        const QString path = file(QStringLiteral("large.log"));
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QByteArray block;
            // Each line is 46 bytes, so the file comes to about 69 MB, enough for loading to be
            // still under way when Cancel is pressed.
            for (int i = 0; i < 1500000; ++i) {
                block += "(1700000000.";
                // The modulo keeps the fraction between 100000 and 999999, so it has six digits on
                // every line.
                block += QByteArray::number(100000 + i % 900000);
                block += ") can0 1A5#0011223344556677\n";
                // Blocks of about 1 MiB go to the file in turn, so the whole text is never held in
                // memory. The last part is written after the loop.
                if (block.size() > (1 << 20)) {
                    out.write(block);
                    block.clear();
                }
            }
            out.write(block);
        }
        int shownPercent = -1;
        bool cancelShown = false;
        // Arranged beforehand, because openLogFiles() returns only after the load dialog has
        // ended. The lambda writes to locals by reference, which is fine as it runs inside that
        // call.
        onNextModal([&](QDialog *d) {
            auto *bar = d->findChild<QProgressBar *>(QStringLiteral("progressBar"));
            auto *cancel = d->findChild<QPushButton *>(QStringLiteral("m_btnCancel"));
            cancelShown = cancel && cancel->isVisible();
            shownPercent = bar ? bar->value() : -1;
            cancel->click();
        });
        MessageLog messages;
        QElapsedTimer clock;
        clock.start();
        const QList<UiMdiChildLog *> opened = window->openLogFiles({path});
        QVERIFY(cancelShown);
        // A value below 100 shows that Cancel came in the middle of loading and not after it.
        QVERIFY(shownPercent >= 0 && shownPercent < 100);
        QVERIFY(opened.isEmpty());
        QCOMPARE(logs().size(), 0);
        // Cancelling is the user's own choice, so it gives neither a window nor a message.
        QVERIFY(messages.entries.isEmpty());
        // The time is only printed for information; no limit is set on it.
        qInfo("cancelled after %lld ms", clock.elapsed());
    }

    void filterHidesAnIdentifier()
    {
        const QString path = file(QStringLiteral("filter.asc"));
        QVERIFY(writeLog(path, LogWriter::Asc, sampleFrames()));
        UiMdiChildLog *log = window->openLogFiles({path}).value(0);
        QVERIFY(log);
        QCOMPARE(paintedIds(log).count(QStringLiteral("0x00000123")), 2);

        // The tool bar's Filter runs the filter dialog on the window's own filter.
        onNextModal([](QDialog *d) {
            d->findChild<QComboBox *>("m_comboxFilter")->setCurrentIndex(1);
            // The same value at both ends makes a range of one identifier. The fields are read as
            // hexadecimal: 0x123 disappears from the list.
            d->findChild<QLineEdit *>("m_editLow")->setText("123");
            d->findChild<QLineEdit *>("m_editHigh")->setText("123");
            d->findChild<QPushButton *>("m_btnAdd")->click();
            d->findChild<QPushButton *>("m_btnOk")->click();
        });
        tool(log, "actFilter")->trigger();
        QCOMPARE(paintedIds(log), QStringList({"0x1abcdef0", "0x000007ff"}));
        // The scroll range goes by the filtered frames: two of the four are left.
        QCOMPARE(log->frameTable()->verticalScrollBar()->maximum(), 2);
        // The live channel's filter is not touched.
        QCOMPARE(UlIdFilterMannger::instance(0).getFilterMode(), 0);

        // The watch view follows the filter too.
        mainAction("actWatch")->trigger();
        QCOMPARE(paintedIds(log), QStringList({"0x1abcdef0", "0x000007ff"}));
        mainAction("actWatch")->trigger();

        // Disabled again, every frame is back.
        log->filter().setFilterMode(UlIdFilterMannger::Disable);
        // The changed mode is brought into the view by applyFilter(), just as after adding a range
        // in the next test.
        log->applyFilter();
        QCOMPARE(paintedIds(log).size(), 4);
    }

    // The Δt columns, adapter time and the watch figures read an opened log's stamps, also
    // through a filtered view (where the frame before is the one shown before).
    void readsTrafficAsOnALiveChannel()
    {
        const QString path = file(QStringLiteral("traffic.blf"));
        QVERIFY(writeLog(path, LogWriter::Blf, sampleFrames()));
        UiMdiChildLog *log = window->openLogFiles({path}).value(0);
        QVERIFY(log);
        UiCanObjListWidget *table = log->frameTable();
        tool(log, "actDeltaById")->trigger();
        tool(log, "actDeltaInList")->trigger();
        table->updateList();
        const auto column = [table](int c) {
            QStringList texts;
            // Channel 0 has four frames, so the first four rows are the whole list.
            for (int r = 0; r < 4; ++r)
                texts << table->item(r, c)->text();
            return texts;
        };
        QVERIFY(!table->isColumnHidden(UiCanObjListWidget::ColDeltaId));
        QVERIFY(!table->isColumnHidden(UiCanObjListWidget::ColDeltaList));
        // The second 0x123 is at 3 ms and the first at 1 ms, which gives 2.0. The other
        // identifiers occur once and have no frame to measure from.
        QCOMPARE(column(UiCanObjListWidget::ColDeltaId), QStringList({"", "", "2.0", ""}));
        // The neighbours on channel 0 are 1 ms apart. The channel 1 frame at 2.5 ms is not in this
        // list and must not shorten the steps.
        QCOMPARE(column(UiCanObjListWidget::ColDeltaList), QStringList({"", "1.0", "1.0", "1.0"}));

        // Adapter time: the first frame's clock time, then the stamps' own intervals.
        tool(log, "actAdapterTime")->trigger();
        table->updateList();
        const QString first =
            QDateTime::fromMSecsSinceEpoch((kStartUs + 1000) / 1000).toLocalTime().toString("HH:mm:ss:zzz");
        // Adapter time has one digit more than clock time, for the tenths of a millisecond in the
        // stamp.
        QCOMPARE(table->item(0, 2)->text(), first + QStringLiteral(".0"));
        QVERIFY2(table->item(1, 2)->text() != table->item(0, 2)->text(), qPrintable(table->item(1, 2)->text()));

        // Hiding 0x1ABCDEF0: the frame shown second follows the first by 2 ms.
        log->filter().setFilterMode(UlIdFilterMannger::NotReceive);
        log->filter().addNotReceive(UlIdFilter(0x1ABCDEF0, 0x1ABCDEF0));
        log->applyFilter();
        table->updateList();
        QCOMPARE(paintedIds(log), QStringList({"0x00000123", "0x00000123", "0x000007ff"}));
        // With the frame at 2 ms hidden, the one before is now at 1 ms: 3 - 1 = 2.0. Both columns
        // agree, since that frame has the same identifier.
        QCOMPARE(table->item(1, UiCanObjListWidget::ColDeltaList)->text(), QStringLiteral("2.0"));
        QCOMPARE(table->item(1, UiCanObjListWidget::ColDeltaId)->text(), QStringLiteral("2.0"));

        // Watch: 0x123 twice, 2 ms apart.
        mainAction("actWatch")->trigger();
        table->updateList();
        QCOMPARE(table->item(0, 4)->text(), QStringLiteral("0x00000123"));
        QCOMPARE(table->item(0, UiCanObjListWidget::ColCount)->text(), QStringLiteral("2"));
        QCOMPARE(table->item(0, UiCanObjListWidget::ColPeriod)->text(), QStringLiteral("2.0"));
        mainAction("actWatch")->trigger();
    }

    void watchViewIsBuiltFromTheFrames()
    {
        const QString path = file(QStringLiteral("watch.log"));
        QVERIFY(writeLog(path, LogWriter::Candump, sampleFrames()));
        UiMdiChildLog *log = window->openLogFiles({path}).value(0);
        QVERIFY(log);
        mainAction("actWatch")->trigger();
        // The action sets the global watch mode, which the log window follows as a live one does.
        QVERIFY(UlGlobalSet::instance().isWatch());
        // One row per identifier; 0x123 shows its newer frame.
        QCOMPARE(paintedIds(log), QStringList({"0x00000123", "0x1abcdef0", "0x000007ff"}));
        // Four frames but three identifiers, as 0x123 occurs twice.
        QCOMPARE(log->buffer(0)->countW(), 3);
        // Another channel picked builds its own list.
        log->channelPicker()->setCurrentIndex(1);
        QCOMPARE(paintedIds(log), QStringList({"0x00000200"}));
        mainAction("actWatch")->trigger();
        // Leaving watch mode empties the list built for it; the frames of the log itself are still
        // there to be shown.
        QCOMPARE(log->buffer(1)->countW(), 0);
        QCOMPARE(paintedIds(log), QStringList({"0x00000200"}));
    }

    void commandLineIsChecked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("help");
        QTest::newRow("none") << QStringList{"trellmon"} << true << QStringList{} << false;
        QTest::newRow("files") << QStringList{"trellmon", "a.asc", "b c.log"} << true
                               << QStringList{"a.asc", "b c.log"} << false;
        // After "--" nothing is taken for an option, so a file name may begin with a dash.
        QTest::newRow("dash file") << QStringList{"trellmon", "--", "-x.log"} << true << QStringList{"-x.log"}
                                   << false;
        QTest::newRow("help") << QStringList{"trellmon", "--help"} << true << QStringList{} << true;
        // A failed parse reports no files, even though a.asc was given.
        QTest::newRow("unknown") << QStringList{"trellmon", "--bogus", "a.asc"} << false << QStringList{}
                                 << false;
        QTest::newRow("unknown short") << QStringList{"trellmon", "-q"} << false << QStringList{} << false;
    }
    void commandLineIsChecked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ok);
        QFETCH(QStringList, files);
        QFETCH(bool, help);
        TrellmonCommandLine line;
        QCOMPARE(line.parse(arguments), ok);
        QCOMPARE(line.files(), files);
        QCOMPARE(line.helpAsked(), help);
        // The error must name the option. The part after its last dash is looked for: "bogus" from
        // "--bogus", "q" from "-q".
        if (!ok) QVERIFY(line.errorText().contains(arguments[1].mid(arguments[1].lastIndexOf('-') + 1)));
    }

    void programRefusesAnUnknownOption()
    {
        QProcess p;
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        // The built program itself is run here, so its exit code and output streams are checked
        // too. The offscreen platform lets it run without a display.
        p.start(QStringLiteral(TRELLMON_PROGRAM),
                {QStringLiteral("--bogus"), QStringLiteral("-platform"), QStringLiteral("offscreen")});
        QVERIFY(p.waitForFinished(30000));
        // Tells a deliberate exit with code 2 from a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String("bogus")) && err.contains(QLatin1String("Usage")),
                 qPrintable(err));

        // The same QProcess can be started again because the first run has finished.
        p.start(QStringLiteral(TRELLMON_PROGRAM),
                {QStringLiteral("--help"), QStringLiteral("-platform"), QStringLiteral("offscreen")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        // Help that was asked for goes to standard output with code 0, while the usage text after
        // a wrong option goes to standard error.
        QVERIFY(p.readAllStandardOutput().contains("Usage"));
    }
};

TRELLMON_TEST_MAIN(TestUiMdiChildLog)
#include "tst_uimdichildlog.moc"
