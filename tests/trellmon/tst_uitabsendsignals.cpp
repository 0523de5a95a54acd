// A frame set by signal values on the base page goes out through the real device path and
// arrives on the other channel of the emulated adapter with the bytes worked out by hand; an
// outside DBC reader (canmatrix) decodes them into the values typed.
#include "dbclist.h"
#include "sendtab/ucsignaleditor.h"
#include "sendtab/uitabsend.h"
#include "sendtab/uitabsendbasepage.h"
#include "sendtabfixture.h"
#include "testsupport.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Upper limit in milliseconds for a frame to cross from one channel to the other; the check
// returns as soon as one is there.
const int kTimeout = 10000;
using Edits = QList<QPair<QString, QString>>;
using Values = QMap<QString, double>;

template <typename T> T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QString::fromLatin1(name));
    if (!widget) qFatal("no widget %s", name);
    return widget;
}

// Chooses a message the way a user would. The entries read as the name followed by " (", and this
// is part of the comparison so that a name which merely begins like the wanted one does not match.
void pick(UcSignalEditor *editor, const QString &message)
{
    auto *box = child<QComboBox>(editor, "signalMessageBox");
    // Entry 0 is passed over; the messages are looked for from entry 1 on.
    for (int i = 1; i < box->count(); ++i) {
        if (box->itemText(i).startsWith(message + QStringLiteral(" ("))) {
            box->setCurrentIndex(i);
            // Qt sends activated() only when a user chooses an entry, so after setCurrentIndex()
            // it is emitted by hand.
            emit box->activated(i);
            return;
        }
    }
    QFAIL(qPrintable(message));
}

// Types into a signal's value cell.
void typeValue(UcSignalEditor *editor, const QString &signal, const QString &text)
{
    auto *table = child<QTableWidget>(editor, "signalTable");
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, UcSignalEditor::ColSignal)->text() == signal) {
            // Setting the text makes the table report a changed item, as an edit in the cell
            // would, and so the value reaches the editor.
            table->item(row, UcSignalEditor::ColValue)->setText(text);
            return;
        }
    }
    QFAIL(qPrintable(signal));
}

// The frame's signals as canmatrix decodes them with the same DBC file.
bool decodeOutside(const QString &dbc, const VCI_CAN_OBJ &frame, Values *values, QString *error)
{
    // Only the DataLen bytes that were sent are passed on, so the outside reader sees the true
    // length.
    const QByteArray data(reinterpret_cast<const char *>(frame.Data), frame.DataLen);
    QProcess python;
    // File, identifier in hex, extended flag and data go in as separate arguments, so nothing has
    // to be quoted. The script prints one line "SIG name value" for each signal.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, canmatrix, canmatrix.formats\n"
                                 "db = canmatrix.formats.loadp_flat(sys.argv[1])\n"
                                 "f = db.frame_by_id(canmatrix.ArbitrationId(id=int(sys.argv[2], 16),"
                                 " extended=sys.argv[3] == '1'))\n"
                                 "for name, s in f.decode(bytes.fromhex(sys.argv[4])).items():\n"
                                 "    print('SIG', name, s.phys_value)\n"),
                  dbc, QString::number(frame.ID, 16), QString::number(frame.ExternFlag),
                  QString::fromLatin1(data.toHex())});
    // This also covers an interpreter that does not start, and a missing canmatrix, which makes
    // Python exit with an error and leaves its message for the caller.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        *error = QString::fromLocal8Bit(python.readAllStandardError());
        return false;
    }
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // Lines of any other shape are passed over, so other output of the library does no harm.
        if (parts.size() == 3 && parts[0] == "SIG")
            values->insert(QString::fromLatin1(parts[1]), parts[2].toDouble());
    }
    return true;
}

} // namespace

class TestUiTabSendSignals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sentBySignalValues_data();
    void sentBySignalValues();

private:
    SendTabBus *m_bus = nullptr;
    // The same file feeds the application and canmatrix, so both work from one description of the
    // frames.
    QString m_dbc;
};

void TestUiTabSendSignals::initTestCase()
{
    m_dbc = QFINDTESTDATA("data/sendsignals.dbc");
    QVERIFY(!m_dbc.isEmpty());
    // Loaded once for channel 0, the channel the tabs here are created for. The list is not tied
    // to a tab, so each data row finds it ready.
    const QStringList problems = DbcList::channel(0)->setFiles({m_dbc});
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
}

// Runs anew for each data row, so a late frame of one row cannot be taken for the next.
void TestUiTabSendSignals::init()
{
    m_bus = new SendTabBus;
    QVERIFY(m_bus->open());
}

void TestUiTabSendSignals::cleanup()
{
    m_bus->close();
    delete m_bus;
    m_bus = nullptr;
}

void TestUiTabSendSignals::sentBySignalValues_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<uint>("id");
    QTest::addColumn<int>("extended");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Values>("values");

    // Read low byte first, 4a 13 is 0x134a = 4938, four times 1234.5. 38 3f is 0x3f38: its low 12
    // bits, 0xf38, are -200 as a signed number, twice -100, and its top digit 3 is the number
    // behind "Drive". CoolantTemp and Spare are not typed but still expected.
    QTest::newRow("little-endian, signed, label")
        << "EngineData" << Edits{{"EngineSpeed", "1234.5"}, {"Torque", "-100"}, {"Gear", "Drive"}} << 0x100u
        << 0 << QByteArray::fromHex("4a1300383f000000")
        << Values{{"EngineSpeed", 1234.5}, {"CoolantTemp", -40}, {"Torque", -100}, {"Gear", 3}, {"Spare", 0}};
    // 02 is the mode, ec is -20 as a signed byte, 78 is 120, ten times 12, and the last byte is
    // the counter. Volt is not typed, so its 12 comes from the editor's starting values.
    QTest::newRow("multiplexed") << "ModeData" << Edits{{"Counter", "7"}, {"Mode", "2"}, {"Temp", "-20"}}
                                 << 0x300u << 0 << QByteArray::fromHex("02ec780000000007")
                                 << Values{{"Mode", 2}, {"Temp", -20}, {"Volt", 12}, {"Counter", 7}};
    // 2748 is 0xabc, which stands with its high digits first at the start of the data: ab c0.
    QTest::newRow("big-endian, four bytes")
        << "BodyStatus" << Edits{{"Pressure", "2748"}} << 0x200u << 0 << QByteArray::fromHex("abc01400")
        << Values{{"Pressure", 2748}, {"Level", 10}};
    QTest::newRow("J1939, extended") << "EngineTemp1939" << Edits{{"Rate", "200"}} << 0x18FEF100u << 1
                                     << QByteArray::fromHex("c800000000000000") << Values{{"Rate", 200}};
}

void TestUiTabSendSignals::sentBySignalValues()
{
    QFETCH(QString, message);
    QFETCH(Edits, edits);
    QFETCH(uint, id);
    QFETCH(int, extended);
    QFETCH(QByteArray, bytes);
    QFETCH(Values, values);

    QVERIFY(m_bus->start());
    UiTabSend tab(nullptr, 0);
    tab.onTaskChangeStatus();
    UiTabSendBasePage *base = tab.basePage();
    UcSignalEditor *editor = base->signalEditor();
    pick(editor, message);
    for (const auto &edit : edits)
        typeValue(editor, edit.first, edit.second);
    // An empty status means that the editor had no objection to the choice or the values.
    QCOMPARE(editor->statusText(), QString());

    auto *send = child<QPushButton>(base, "SendButton");
    // Checked first because a click on a disabled button is ignored and would only show as a
    // timeout.
    QVERIFY(send->isEnabled());
    send->click();
    QList<VCI_CAN_OBJ> frames;
    QTRY_VERIFY_WITH_TIMEOUT((frames << m_bus->received(), !frames.isEmpty()), kTimeout);
    QTest::qWait(100);
    frames << m_bus->received();

    QCOMPARE(frames.size(), 1);
    const VCI_CAN_OBJ &frame = frames.first();
    QCOMPARE(frame.ID, id);
    QCOMPARE(int(frame.ExternFlag), extended);
    QCOMPARE(int(frame.RemoteFlag), 0);
    // Compared as hex text, so that a failure prints readable bytes and a wrong length counts as a
    // difference too.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame.Data), frame.DataLen).toHex(' '),
             bytes.toHex(' '));

    Values decoded;
    QString error;
    QVERIFY2(decodeOutside(m_dbc, frame, &decoded, &error), qPrintable(error));
    // The names must match exactly, not just the values: a signal too many or too few, such as one
    // belonging to another mode, fails here.
    QCOMPARE(decoded.keys(), values.keys());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QVERIFY2(qAbs(decoded.value(it.key()) - it.value()) < 1e-9,
                 qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(decoded.value(it.key()))));
}

TRELLMON_TEST_MAIN(TestUiTabSendSignals)
#include "tst_uitabsendsignals.moc"
