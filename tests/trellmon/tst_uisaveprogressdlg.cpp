// The channel window's Save: file choice, the write check, and the progress dialog that
// cannot go away while its thread runs.

#include "common/uifiledialog.h"
#include "common/uimessagebox.h"
#include "csvreader.h"
#include "savecsv/uisaveprogressdlg.h"
#include "savethread.h"
#include "ulbuffer.h"

#include "channel/uimdichildcangen.h"
#include "testsupport.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// One message box as the responder caught it in place of showing it.
struct Shown
{
    QString title;
    QString text;
};

// Refills channel 0's shared buffer, which the dialog and the channel window save from. The
// capacity is set to n so that all frames fit, but to at least 1 for the empty case.
void fillBuffer(int n)
{
    UlBuffer &b = UlBuffer::instance(0);
    b.setMaxCount(qMax(n, 1));
    b.reset();
    QVector<VCI_CAN_OBJ> frames(n);
    for (int i = 0; i < n; ++i) {
        frames[i] = VCI_CAN_OBJ{};
        // Cycles through 0x100 to 0x7FF, all valid 11-bit identifiers; frame 1792 is back at
        // 0x100.
        frames[i].ID = 0x100 + i % 0x700;
        frames[i].TimeStamp = 1 + i;
        frames[i].DataLen = 8;
    }
    if (n) b.addFrame(frames.data(), n, false);
}

// A file that cannot be opened gives no rows, so the caller's row count check fails.
QList<QStringList> readRows(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return readCsv(QString::fromUtf8(f.readAll()));
}
} // namespace

class TestUiSaveProgressDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form();
    void cancelledFileChoiceDoesNothing();
    void unwritableTargetWarns();
    void savesAndCloses();
    void emptyBufferClosesAtOnce();
    void escapeCancelsAndWaitsForTheThread();

    void channelWindowSaves();

private:
    // Shared by all tests of the class, which therefore use different file names.
    QTemporaryDir m_dir;
    QList<Shown> m_boxes;
    // What the next save dialog returns; empty stands for Cancel. init() does not reset it, so a
    // test that reaches the file choice sets it first.
    QString m_answer;
    QString m_caption;
    QString m_filter;
};

// Answers message boxes and file dialogs by code. A real modal one would block the test until
// somebody clicked it.
void TestUiSaveProgressDlg::init()
{
    m_boxes.clear();
    UiMessageBox::setResponder(
        [this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
            m_boxes << Shown{title, text};
            return int(QMessageBox::Ok);
        });
    UiFileDialog::setResponder([this](UiFileDialog::Kind kind, QWidget *, const QString &caption,
                                      const QString &, const QString &filter) {
        m_caption = caption;
        m_filter = filter;
        // Any kind of dialog other than Save is answered as cancelled.
        return kind == UiFileDialog::Save ? m_answer : QString();
    });
}

// Both responders capture this test object, so they are taken out again after each test.
void TestUiSaveProgressDlg::cleanup()
{
    UiMessageBox::setResponder(nullptr);
    UiFileDialog::setResponder(nullptr);
}

void TestUiSaveProgressDlg::form()
{
    fillBuffer(10);
    UiSaveProgressDlg dlg(nullptr, 0, m_dir.filePath("form.csv"));
    QCOMPARE(dlg.objectName(), QStringLiteral("UiSaveProgressDlg"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Saving"));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    auto *bar = dlg.findChild<QProgressBar *>("progressBar");
    auto *button = dlg.findChild<QPushButton *>("pushButton");
    QVERIFY(bar && button);
    QCOMPARE(button->text(), QStringLiteral("Cancel"));
    // The maximum is the buffer's frame count and is already set before exec().
    QCOMPARE(bar->maximum(), 10);
    // Nobody presses a button: exec() returns when the dialog accepts itself at the end of the
    // save.
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QCOMPARE(bar->value(), 10);
}

void TestUiSaveProgressDlg::cancelledFileChoiceDoesNothing()
{
    fillBuffer(3);
    m_answer.clear();
    QWidget window;
    UiSaveProgressDlg::saveChannel(&window, 0);
    QCOMPARE(m_caption, QStringLiteral("Save"));
    // CSV first, then the logs other tools read.
    QCOMPARE(m_filter, QStringLiteral("CSV File(*.CSV);;candump log(*.log);;ASC log(*.asc);;BLF log(*.blf);;"
                                      "PCAP-NG capture(*.pcapng)"));
    QVERIFY(m_boxes.isEmpty());
}

void TestUiSaveProgressDlg::unwritableTargetWarns()
{
    fillBuffer(3);
    // A folder cannot be opened for writing, whoever runs the test.
    m_answer = m_dir.path();
    QWidget window;
    UiSaveProgressDlg::saveChannel(&window, 0);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].title, QStringLiteral("Warning"));
    const QStringList lines = m_boxes[0].text.split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Cannot write file %1,").arg(m_answer));
    // Only the presence of the second line is checked, not its wording.
    QVERIFY(!lines[1].isEmpty());
}

void TestUiSaveProgressDlg::savesAndCloses()
{
    fillBuffer(5000);
    m_answer = m_dir.filePath("saved"); // typed without the extension: it is added
    QWidget window;
    UiSaveProgressDlg::saveChannel(&window, 0);
    QVERIFY(m_boxes.isEmpty());
    QVERIFY(!QFile::exists(m_answer));
    const QList<QStringList> rows = readRows(m_dir.filePath("saved.csv"));
    // One header row and 5000 frames; the first column counts from 0, so the last row reads 4999.
    QCOMPARE(rows.size(), 5001);
    QCOMPARE(rows.last().at(0), QStringLiteral("4999"));
}

void TestUiSaveProgressDlg::emptyBufferClosesAtOnce()
{
    fillBuffer(0);
    m_answer = m_dir.filePath("empty.csv");
    QWidget window;
    UiSaveProgressDlg::saveChannel(&window, 0);
    QVERIFY(m_boxes.isEmpty());
    QVERIFY(QFile::exists(m_answer));
    // Without frames the file is created but stays at zero bytes, without even the header row.
    QCOMPARE(QFileInfo(m_answer).size(), 0);
}

// Cancelling only asks the thread to stop. The dialog must stay open until the thread has ended,
// which is checked by holding the thread still in between.
void TestUiSaveProgressDlg::escapeCancelsAndWaitsForTheThread()
{
    const int n = 100000;
    fillBuffer(n);
    const QString path = m_dir.filePath("escape.csv");
    UiSaveProgressDlg dlg(nullptr, 0, path);
    // Returns the save thread, not the thread the dialog lives in as QObject::thread() would.
    saveThread *thread = dlg.thread();

    // Hold the thread at its last progress report, so that it is surely still running
    // while Escape and the close request arrive. Writing 100,000 lines takes far longer
    // than making this connection.
    QSemaphore arrived, release;
    connect(
        thread, &saveThread::statusSignal, thread,
        [&](int value) {
            // The report with value n is the last one; all earlier ones pass without a stop.
            if (value == n) {
                arrived.release();
                release.acquire();
            }
        },
        Qt::DirectConnection);
    // show() and not exec(), so that the test keeps control while the dialog is open.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(arrived.tryAcquire(1, 30000));

    QTest::keyClick(&dlg, Qt::Key_Escape);
    // Escape has cleared the run flag, yet the thread is still held and the dialog refuses to
    // close.
    QVERIFY(!thread->isRunFlagSet());
    QVERIFY(!dlg.close());
    QCoreApplication::processEvents();
    QVERIFY(dlg.isVisible());
    QVERIFY(thread->isRunning());

    // Must come before the wait below: the dialog goes away only after the thread ends.
    release.release();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 30000);
    QVERIFY(thread->isFinished());
    // A cancelled save is accepted too, so the result does not tell it from a full one.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    const QList<QStringList> rows = readRows(path);
    // The cancel came after the last progress report, so the header and all n frames are in the
    // file; nine columns in every row show that no line was cut short.
    QCOMPARE(rows.size(), n + 1);
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), 9);
}

void TestUiSaveProgressDlg::channelWindowSaves()
{
    fillBuffer(20);
    m_answer = m_dir.filePath("window.csv");
    UiMdiChildCanGen window(nullptr, 0); // no device: its start fails, the buffer is still there
    // Drops the messages the failed start may have raised, leaving only those of the save.
    m_boxes.clear();
    window.onSave();
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(readRows(m_answer).size(), 21);
}

TRELLMON_TEST_MAIN(TestUiSaveProgressDlg)
#include "tst_uisaveprogressdlg.moc"
