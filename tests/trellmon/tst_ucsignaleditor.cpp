// Sending by signal values: the signal editor's bytes against frames worked out by hand (and
// confirmed with canmatrix), values refused with the reason shown, bytes typed by hand decoded
// back, and the base and task pages the editor fills.
#include "dbclist.h"
#include "frametext.h"
#include "sendtab/sendtask.h"
#include "sendtab/ucsignaleditor.h"
#include "sendtab/uisignaldialog.h"
#include "sendtab/uitabsendbasepage.h"
#include "sendtab/uitabsendtaskpage.h"
#include "taskfile/xmltaskreader.h"
#include "taskfile/xmltaskwriter.h"
#include "ulglobalset.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>

#include <functional>

#include "testsupport.h"

namespace {

using Page = UiTabSendTaskPage;
using Edits = QList<QPair<QString, QString>>;

// Looks a widget up by object name anywhere below the parent. A missing name ends the whole run
// through qFatal, so callers use the result without a null check; renaming a widget in the pages
// or dialogs therefore breaks these tests at once.
template <typename T> T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QString::fromLatin1(name));
    if (!widget) qFatal("no widget %s", name);
    return widget;
}

// Lower-case byte pairs separated by single spaces. The expected strings in the data tables must
// have exactly this form, since they are compared as text.
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

QTableWidget *table(UcSignalEditor *editor)
{
    return child<QTableWidget>(editor, "signalTable");
}

QComboBox *messageBox(UcSignalEditor *editor)
{
    return child<QComboBox>(editor, "signalMessageBox");
}

// The signals the table shows, in order.
QStringList shownSignals(UcSignalEditor *editor)
{
    QStringList names;
    QTableWidget *t = table(editor);
    for (int row = 0; row < t->rowCount(); ++row)
        names << t->item(row, UcSignalEditor::ColSignal)->text();
    return names;
}

// Gives -1 when the signal is not in the table. Rows move when a multiplexer value changes, so the
// helpers look the row up by name each time and do not keep it.
int rowOf(UcSignalEditor *editor, const QString &signal)
{
    return shownSignals(editor).indexOf(signal);
}

// A signal that is not shown gives a readable text, so that a comparison fails with a message
// where item() on row -1 would give a null pointer to dereference.
QString shownValue(UcSignalEditor *editor, const QString &signal, int column = UcSignalEditor::ColValue)
{
    const int row = rowOf(editor, signal);
    return row < 0 ? QStringLiteral("(not shown)") : table(editor)->item(row, column)->text();
}

// Types a value into a signal's cell as the user does: the cell's text changes.
void typeValue(UcSignalEditor *editor, const QString &signal, const QString &text)
{
    const int row = rowOf(editor, signal);
    // A failed QVERIFY2 here returns from this helper only: the failure is recorded, but the
    // calling test goes on with its next line.
    QVERIFY2(row >= 0, qPrintable(signal));
    // setText makes the table emit its item change signal, which is the way a typed value reaches
    // the editor. The editor may write the cell again, rounded or back to the old value, so the
    // text can differ afterwards.
    table(editor)->item(row, UcSignalEditor::ColValue)->setText(text);
}

// Picks a message in the box as the user does.
void pick(UcSignalEditor *editor, const QString &message)
{
    QComboBox *box = messageBox(editor);
    // The name is matched together with the " (" that follows it, so a name that is merely the
    // beginning of another one does not match. An empty name matches nothing in the loop and
    // stands for entry 0, the raw one.
    int index = -1;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(message + QStringLiteral(" ("))) index = i;
    if (message.isEmpty()) index = 0;
    QVERIFY2(index >= 0, qPrintable(message));
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user.
    // Emitting it by hand completes the imitation of a user's pick.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Runs checks on the next modal dialog and closes it whatever they found, so that a failed
// check cannot leave the test waiting in exec().
void inDialog(std::function<void(QDialog *)> checks)
{
    // The checks are captured by value because they run later, once the dialog is open and this
    // function has returned. A QVERIFY that fails inside them leaves only the checks, so the line
    // after them still runs. The visibility test keeps the result of a dialog that the checks have
    // already accepted or closed.
    onNextModal([checks](QDialog *dialog) {
        checks(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
}

// The identifier format is one setting for the whole process, read by pages and editors alike. A
// test that changes it would affect the following ones if it were not put back.
void setLeftAligned(bool left)
{
    UlGlobalSet::instance().idFormat = left ? UlGlobalSet::IdAlignLeft : UlGlobalSet::IdAlignRight;
}

} // namespace

// Most tests work on the DBC list of channel 0, loaded once and left unchanged. The tests that
// need an empty or changing list create their own, so the order of the tests does not matter.
class TestUcSignalEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before each test function and each data row, so a test that stops halfway in the
    // left-aligned format does not pass it on to the next.
    void init() { setLeftAligned(false); }
    void cleanupTestCase() { setLeftAligned(false); }

    void pickStartsAtStartValues_data();
    void pickStartsAtStartValues();
    void valuesEncode_data();
    void valuesEncode();
    void labelPickedInTheCellEditor();
    void multiplexerSwitchesSignalsAndBytes();
    void refusedValueKeepsTheBytes_data();
    void refusedValueKeepsTheBytes();
    void longMessageIsRefused();
    void pickerFollowsTheDbcList();

    void basePageTakesTheMessage();
    void basePageBytesTypedAreDecoded();
    void basePageIdTypedByHandDropsTheMessage();

    void taskRowSetBySignals();
    void taskFileKeepsTheMessage();
    void followsTheLanguage();

private:
    // Path of the test database, kept after loading because the picker test gives the same file to
    // a list of its own.
    QString m_dbc;
};

// A failure here makes QtTest skip the other tests, which could only fail in confusing ways
// without the database.
void TestUcSignalEditor::initTestCase()
{
    m_dbc = QFINDTESTDATA("data/sendsignals.dbc");
    QVERIFY(!m_dbc.isEmpty());
    // setFiles returns the problems it met as texts; an empty list means the file was read. They
    // are joined into the failure message to show the cause.
    const QStringList problems = DbcList::channel(0)->setFiles({m_dbc});
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
}

void TestUcSignalEditor::pickStartsAtStartValues_data()
{
    // Each row names a message and what must follow from picking it alone: the bytes, the signals
    // in table order, and the identifier with its frame format. Start values are raw, so
    // EngineSpeed's 3200 is 0x0c80 and stands in the bytes as 80 0c, low byte first.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<uint>("id");
    QTest::addColumn<bool>("extended");

    // EngineSpeed starts at GenSigStartValue 3200 (800 rpm); the others at raw 0.
    QTest::newRow("start value") << "EngineData"
                                 << "80 0c 00 00 00 00 00 00"
                                 << QStringList{"EngineSpeed", "CoolantTemp", "Torque", "Gear", "Spare"}
                                 << 0x100u << false;
    // Level has no start value and raw 0 (0 %) is below its minimum of 10 %: raw 20.
    QTest::newRow("raw 0 moved into the range")
        << "BodyStatus"
        << "00 00 14 00" << QStringList{"Pressure", "Level"} << 0x200u << false;
    // Mode starts at 1, which carries Speed and not Temp or Volt.
    QTest::newRow("multiplexer start value")
        << "ModeData"
        << "01 00 00 00 00 00 00 00" << QStringList{"Mode", "Speed", "Counter"} << 0x300u << false;
    // The identifier is expected as the plain 29-bit number, without the flag bit by which DBC
    // files mark extended identifiers; that information is checked separately through the extended
    // column.
    QTest::newRow("J1939 identifier as in the file")
        << "EngineTemp1939"
        << "00 00 00 00 00 00 00 00" << QStringList{"Rate"} << 0x18FEF100u << true;
}

// Uses a fresh editor for every row, so the bytes come from the picked message's start values and
// not from an earlier message.
void TestUcSignalEditor::pickStartsAtStartValues()
{
    QFETCH(QString, message);
    QFETCH(QString, bytes);
    QFETCH(QStringList, shown);
    QFETCH(uint, id);
    QFETCH(bool, extended);

    UcSignalEditor editor;
    editor.setDbcList(DbcList::channel(0));
    QVERIFY(messageBox(&editor)->isEnabled());
    // Sorted by name, raw entry first.
    QCOMPARE(messageBox(&editor)->itemText(0), QStringLiteral("(no message: raw bytes)"));
    // Entry 1 and entry 3 together pin the order: BodyStatus, EngineData, EngineTemp1939. They
    // also pin the label format, with upper-case digits and no padding to a fixed width.
    QCOMPARE(messageBox(&editor)->itemText(1), QStringLiteral("BodyStatus (0x200)"));
    QCOMPARE(messageBox(&editor)->itemText(3), QStringLiteral("EngineTemp1939 (0x18FEF100)"));

    pick(&editor, message);
    QCOMPARE(editor.messageName(), message);
    QVERIFY(editor.isSendable());
    QCOMPARE(hex(editor.data()), bytes);
    QCOMPARE(shownSignals(&editor), shown);
    QCOMPARE(editor.id(), quint32(id));
    QCOMPARE(editor.extended(), extended);
}

void TestUcSignalEditor::valuesEncode_data()
{
    // The edits are typed in order on top of the message's start bytes, so untouched signals stay
    // visible in the expected bytes, such as 80 0c for EngineSpeed. The last three columns name
    // one signal to read back, as the value shown and as the raw number.
    QTest::addColumn<QString>("message");
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("raw");

    // 1234.5 rpm / 0.25 = 4938 = 0x134a, little-endian from bit 0.
    QTest::newRow("little-endian") << "EngineData" << Edits{{"EngineSpeed", "1234.5"}}
                                   << "4a 13 00 00 00 00 00 00"
                                   << "EngineSpeed"
                                   << "1234.5"
                                   << "4938";
    // -100 Nm / 0.5 = -200: 12 bits two's complement 0xf38 from bit 24, next to Gear.
    QTest::newRow("signed negative") << "EngineData" << Edits{{"Torque", "-100"}} << "80 0c 00 38 0f 00 00 00"
                                     << "Torque"
                                     << "-100"
                                     << "-200";
    // The raw value is the physical one less the offset of -40: 90 + 40 = 130 = 0x82, in byte 1.
    QTest::newRow("offset") << "EngineData" << Edits{{"CoolantTemp", "90"}} << "80 0c 82 00 00 00 00 00"
                            << "CoolantTemp"
                            << "90"
                            << "130";
    // Torque and Gear share byte 4. Torque's top nibble f is the low half and Gear's 3 the high
    // half, giving 3f; writing one must leave the other's bits alone.
    QTest::newRow("label typed") << "EngineData" << Edits{{"Torque", "-100"}, {"Gear", "Drive"}}
                                 << "80 0c 00 38 3f 00 00 00"
                                 << "Gear"
                                 << "Drive"
                                 << "3";
    // A number that has a label is accepted, but the cell then shows the label: 2 comes back as
    // Neutral.
    QTest::newRow("label's number typed") << "EngineData" << Edits{{"Gear", "2"}} << "80 0c 00 00 20 00 00 00"
                                          << "Gear"
                                          << "Neutral"
                                          << "2";
    // Labels do not limit what can be sent. 6 has none, so it is encoded as it is in the high
    // nibble of byte 4 and shown as a number.
    QTest::newRow("number without a label")
        << "EngineData" << Edits{{"Gear", "6"}} << "80 0c 00 00 60 00 00 00"
        << "Gear"
        << "6"
        << "6";
    // 0xabc big-endian from bit 7: byte 0 whole, the high nibble of byte 1.
    QTest::newRow("big-endian across bytes") << "BodyStatus" << Edits{{"Pressure", "2748"}} << "ab c0 14 00"
                                             << "Pressure"
                                             << "2748"
                                             << "2748";
    // Rounded to the signal's resolution, and shown as it is sent.
    QTest::newRow("rounded to the factor") << "BodyStatus" << Edits{{"Level", "33.3"}} << "00 00 43 00"
                                           << "Level"
                                           << "33.5"
                                           << "67";
    // 200 is 0xc8. Above 127, it also shows that the signal's byte is read back as unsigned.
    QTest::newRow("J1939") << "EngineTemp1939" << Edits{{"Rate", "200"}} << "c8 00 00 00 00 00 00 00"
                           << "Rate"
                           << "200"
                           << "200";
}

// Checks both directions: the typed values against the bytes, then the cells that the editor
// filled from those bytes.
void TestUcSignalEditor::valuesEncode()
{
    QFETCH(QString, message);
    QFETCH(Edits, edits);
    QFETCH(QString, bytes);
    QFETCH(QString, signal);
    QFETCH(QString, value);
    QFETCH(QString, raw);

    UcSignalEditor editor;
    editor.setDbcList(DbcList::channel(0));
    pick(&editor, message);
    // Created after the pick, so that only the changes made by the edits are counted.
    QSignalSpy changed(&editor, &UcSignalEditor::dataChanged);
    for (const auto &edit : edits)
        typeValue(&editor, edit.first, edit.second);
    // Exactly one signal for each edit. When the editor rewrites the cell itself, as with 33.3
    // becoming 33.5, that must not count as another edit.
    QCOMPARE(changed.size(), edits.size());
    // An empty status means that no edit was refused; otherwise a refused value could go unnoticed
    // behind bytes that happen to match.
    QCOMPARE(editor.statusText(), QString());
    QCOMPARE(hex(editor.data()), bytes);
    QCOMPARE(shownValue(&editor, signal), value);
    QCOMPARE(shownValue(&editor, signal, UcSignalEditor::ColRaw), raw);
}

void TestUcSignalEditor::labelPickedInTheCellEditor()
{
    UcSignalEditor editor;
    editor.setDbcList(DbcList::channel(0));
    pick(&editor, QStringLiteral("EngineData"));
    editor.show();
    QTableWidget *t = table(&editor);
    const int row = rowOf(&editor, QStringLiteral("Gear"));
    // Gear starts at raw 0, which is shown by its label, so a label and not a number is the cell's
    // normal text.
    QCOMPARE(shownValue(&editor, QStringLiteral("Gear")), QStringLiteral("Park"));
    QCOMPARE(t->item(row, UcSignalEditor::ColUnit)->text(), QString());

    // The cell's editor lists the labels and takes free numbers too.
    t->setCurrentCell(row, UcSignalEditor::ColValue);
    // Opens the delegate's editor as a double click would. It is created inside the table, which
    // is why it can be found as a child by its object name.
    t->editItem(t->item(row, UcSignalEditor::ColValue));
    auto *box = t->findChild<QComboBox *>(QStringLiteral("signalValueBox"));
    QVERIFY(box);
    QVERIFY(box->isEditable());
    // The labels are Park, Reverse, Neutral and Drive for raw 0 to 3, so here the index in the box
    // equals the raw value.
    QCOMPARE(box->count(), 4);
    QCOMPARE(box->itemText(1), QStringLiteral("Reverse"));
    QCOMPARE(box->currentText(), QStringLiteral("Park"));
    box->setCurrentIndex(1);
    // Choosing an entry must commit it at once: the next checks read the cell and the bytes
    // without closing the editor or running the event loop.
    emit box->activated(1);
    QCOMPARE(shownValue(&editor, QStringLiteral("Gear")), QStringLiteral("Reverse"));
    // Reverse is raw 1 in the high nibble of byte 4, hence 10.
    QCOMPARE(hex(editor.data()), QStringLiteral("80 0c 00 00 10 00 00 00"));

    // A signal without labels gets a plain line.
    const int speedRow = rowOf(&editor, QStringLiteral("EngineSpeed"));
    t->setCurrentCell(speedRow, UcSignalEditor::ColValue);
    t->editItem(t->item(speedRow, UcSignalEditor::ColValue));
    // Waits with the event loop running, so the line edit may also appear a little later than the
    // call that asks for it.
    QTRY_VERIFY(t->findChild<QLineEdit *>(QStringLiteral("signalValueEdit")));
}

// Walks one editor through several multiplexer values in turn. Each step starts from the bytes the
// previous one left, so the order of the steps matters to the expected strings.
void TestUcSignalEditor::multiplexerSwitchesSignalsAndBytes()
{
    UcSignalEditor editor;
    editor.setDbcList(DbcList::channel(0));
    pick(&editor, QStringLiteral("ModeData"));
    typeValue(&editor, QStringLiteral("Counter"), QStringLiteral("7"));
    typeValue(&editor, QStringLiteral("Speed"), QStringLiteral("123.4"));
    // 123.4 / 0.1 = 1234 = 0x04d2, low byte first in bytes 1 and 2; Counter is the last byte and
    // Mode the first.
    QCOMPARE(hex(editor.data()), QStringLiteral("01 d2 04 00 00 00 00 07"));
    QCOMPARE(shownSignals(&editor), QStringList({"Mode", "Speed", "Counter"}));

    // Mode 2 carries Temp and Volt where Speed was: Speed's bits cleared, Volt at its start
    // value 120 (12.0 V), Temp at raw 0; Counter, always carried, keeps its value.
    typeValue(&editor, QStringLiteral("Mode"), QStringLiteral("2"));
    QCOMPARE(shownSignals(&editor), QStringList({"Mode", "Temp", "Volt", "Counter"}));
    // Byte 1 held d2 and byte 2 held 04 from Speed. Temp and Volt now occupy them, so both must be
    // rewritten: 00 for Temp and 0x78 = 120 for Volt.
    QCOMPARE(hex(editor.data()), QStringLiteral("02 00 78 00 00 00 00 07"));
    QCOMPARE(shownValue(&editor, QStringLiteral("Volt")), QStringLiteral("12"));
    QCOMPARE(shownValue(&editor, QStringLiteral("Counter")), QStringLiteral("7"));

    typeValue(&editor, QStringLiteral("Temp"), QStringLiteral("-20"));
    // -20 in eight bits of two's complement is 256 - 20 = 236 = 0xec. The raw column shows the
    // signed number, not 236.
    QCOMPARE(hex(editor.data()), QStringLiteral("02 ec 78 00 00 00 00 07"));
    QCOMPARE(shownValue(&editor, QStringLiteral("Temp"), UcSignalEditor::ColRaw), QStringLiteral("-20"));

    // Back to 1: Temp and Volt gone, Speed from its start.
    typeValue(&editor, QStringLiteral("Mode"), QStringLiteral("1"));
    QCOMPARE(shownSignals(&editor), QStringList({"Mode", "Speed", "Counter"}));
    // The 123.4 typed earlier is not remembered: a signal that comes back through the multiplexer
    // begins at its start value.
    QCOMPARE(hex(editor.data()), QStringLiteral("01 00 00 00 00 00 00 07"));

    // A value no signal is selected by leaves only the always-carried ones, and no stale bits
    // of the signals it dropped.
    typeValue(&editor, QStringLiteral("Speed"), QStringLiteral("123.4"));
    typeValue(&editor, QStringLiteral("Mode"), QStringLiteral("9"));
    QCOMPARE(shownSignals(&editor), QStringList({"Mode", "Counter"}));
    // Only Mode's 9 and Counter's 7 remain. Speed was set just before, so its d2 04 would show
    // here if the bytes of dropped signals were not cleared.
    QCOMPARE(hex(editor.data()), QStringLiteral("09 00 00 00 00 00 00 07"));

    // Bytes set from outside switch the view the same way.
    editor.setData(QByteArray::fromHex("02f6640000000000"));
    QCOMPARE(shownSignals(&editor), QStringList({"Mode", "Temp", "Volt", "Counter"}));
    // 0xf6 is 246, or -10 as a signed byte, and 0x64 is 100, or 10.0 V. Here the values come from
    // the given bytes, not from the start values.
    QCOMPARE(shownValue(&editor, QStringLiteral("Temp")), QStringLiteral("-10"));
    QCOMPARE(shownValue(&editor, QStringLiteral("Volt")), QStringLiteral("10"));
}

void TestUcSignalEditor::refusedValueKeepsTheBytes_data()
{
    // All signals belong to EngineData. The message column is the complete text shown to the user,
    // so any change of wording or number format has to be made here as well.
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");

    QTest::newRow("above max")
        << "EngineSpeed"
        << "9000"
        << "EngineSpeed: 9000 is outside the signal's range 0 to 8000 rpm. The value is kept.";
    QTest::newRow("below min")
        << "Torque"
        << "-500.5"
        << "Torque: -500.5 is outside the signal's range -500 to 500 Nm. The value is kept.";
    // With no range in the database, the limit is what the bits can hold: 0 to 255 for eight
    // unsigned bits.
    QTest::newRow("no range, too wide for the bits")
        << "Spare"
        << "300"
        << "Spare: 300 does not fit in the signal's 8 bits. The value is kept.";
    QTest::newRow("no range, negative in unsigned bits")
        << "Spare"
        << "-1"
        << "Spare: -1 does not fit in the signal's 8 bits. The value is kept.";
    // Signals with labels get their own wording, because for them a word can be a valid entry.
    QTest::newRow("label's signal, unknown word")
        << "Gear"
        << "Sport"
        << "Gear: \"Sport\" is neither a number nor one of the signal's labels. The value is kept.";
    QTest::newRow("not a number") << "EngineSpeed"
                                  << "fast"
                                  << "EngineSpeed: \"fast\" is not a number. The value is kept.";
    // Empty text is refused with its own message and does not count as 0.
    QTest::newRow("empty") << "CoolantTemp"
                           << ""
                           << "CoolantTemp: enter a value. The value is kept.";
}

void TestUcSignalEditor::refusedValueKeepsTheBytes()
{
    QFETCH(QString, signal);
    QFETCH(QString, typed);
    QFETCH(QString, message);

    UcSignalEditor editor;
    editor.setDbcList(DbcList::channel(0));
    pick(&editor, QStringLiteral("EngineData"));
    // A label inside a window that is not shown is never visible, so without this the visibility
    // check on the status below would fail whatever the editor did.
    editor.show();
    const QByteArray before = editor.data();
    const QString shownBefore = shownValue(&editor, signal);
    QSignalSpy changed(&editor, &UcSignalEditor::dataChanged);

    typeValue(&editor, signal, typed);
    // A refused value must not be announced, or a page listening to the editor would take over
    // bytes that did not change.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(editor.data(), before);
    // The cell shows what the bytes hold, the reason shows under the table.
    QCOMPARE(shownValue(&editor, signal), shownBefore);
    auto *status = child<QLabel>(&editor, "signalStatusLabel");
    QVERIFY(status->isVisible());
    // The text is compared in full, so the signal name, the typed value and the limits must all
    // appear in it.
    QCOMPARE(status->text(), message);

    // The next accepted value clears it.
    typeValue(&editor, QStringLiteral("EngineSpeed"), QStringLiteral("8000"));
    QVERIFY(!status->isVisible());
    // 8000 is the maximum itself, so the range includes its ends. 8000 / 0.25 = 32000 = 0x7d00,
    // sent as 00 7d; five characters cover these two bytes and the space between them.
    QCOMPARE(hex(editor.data()).left(5), QStringLiteral("00 7d"));
}

void TestUcSignalEditor::longMessageIsRefused()
{
    UcSignalEditor editor;
    editor.setDbcList(DbcList::channel(0));
    editor.show();
    pick(&editor, QStringLiteral("LongFd"));
    // The message can be picked and is named in the reason, but nothing of it may be edited or
    // sent.
    QVERIFY(!editor.isSendable());
    QCOMPARE(table(&editor)->rowCount(), 0);
    QCOMPARE(editor.statusText(),
             QStringLiteral("LongFd is 64 bytes long: only classic frames of up to 8 bytes can be sent."));
    QVERIFY(child<QLabel>(&editor, "signalStatusLabel")->isVisible());
    // The call used by code is refused as well, not just the empty table, so no value gets into a
    // message that cannot be sent.
    QVERIFY(!editor.setSignalValue(QStringLiteral("Big"), QStringLiteral("1")));
}

void TestUcSignalEditor::pickerFollowsTheDbcList()
{
    // A list of its own, because this test empties it and channel 0 must keep its messages for the
    // others. It is declared before the editor and so outlives it.
    DbcList list;
    UcSignalEditor editor;
    editor.setDbcList(&list);
    QComboBox *box = messageBox(&editor);
    QVERIFY(!box->isEnabled());
    QCOMPARE(box->toolTip(), QStringLiteral("No DBC file for this channel: add one with Databases…"));
    QCOMPARE(box->count(), 1);

    list.setFiles({m_dbc});
    QVERIFY(box->isEnabled());
    // The raw entry and the five messages of the file.
    QCOMPARE(box->count(), 6);
    pick(&editor, QStringLiteral("EngineData"));
    typeValue(&editor, QStringLiteral("Torque"), QStringLiteral("-100"));

    // Read again: the same message, the same bytes.
    QSignalSpy picked(&editor, &UcSignalEditor::messagePicked);
    list.reload();
    // Listeners hear once that the message was picked again, even though its name is unchanged.
    QCOMPARE(picked.size(), 1);
    QCOMPARE(editor.messageName(), QStringLiteral("EngineData"));
    QCOMPARE(box->currentText(), QStringLiteral("EngineData (0x100)"));
    // Torque's -100 is still there. Picking by hand would have put back the start values, so a
    // reload must restore the choice without restarting the bytes.
    QCOMPARE(hex(editor.data()), QStringLiteral("80 0c 00 38 0f 00 00 00"));
    QCOMPARE(shownValue(&editor, QStringLiteral("Torque")), QStringLiteral("-100"));

    // Gone: raw entry again, said so, the bytes kept.
    list.setFiles({});
    QVERIFY(!box->isEnabled());
    QCOMPARE(box->count(), 1);
    // The message is gone but the bytes below remain: losing the database must not change what
    // would be sent.
    QVERIFY(!editor.message());
    QCOMPARE(editor.statusText(), QStringLiteral("EngineData is no longer in this channel's DBC files."));
    QCOMPARE(hex(editor.data()), QStringLiteral("80 0c 00 38 0f 00 00 00"));
    QCOMPARE(table(&editor)->rowCount(), 0);
}

void TestUcSignalEditor::basePageTakesTheMessage()
{
    UiTabSendBasePage page(nullptr, 0);
    UcSignalEditor *editor = page.signalEditor();
    QCOMPARE(editor->parentWidget()->objectName(), QStringLiteral("signalGroup"));
    auto *id = child<QLineEdit>(&page, "m_ctrlId");
    auto *data = child<QLineEdit>(&page, "m_ctrlData");
    auto *format = child<QComboBox>(&page, "m_ctrlFormat");
    auto *type = child<QComboBox>(&page, "m_ctrlType");
    type->setCurrentIndex(1); // a remote frame has no data: the message makes it a data frame

    pick(editor, QStringLiteral("EngineTemp1939"));
    // The item data, not the index, carries the meaning: 1 is an extended and 0 a standard
    // identifier in the format box, and 0 is a data frame in the type box.
    QCOMPARE(format->currentData().toInt(), 1);
    QCOMPARE(type->currentData().toInt(), 0);
    QCOMPARE(id->text(), QStringLiteral("18fef100"));
    QCOMPARE(data->text(), QStringLiteral("00 00 00 00 00 00 00 00"));

    pick(editor, QStringLiteral("BodyStatus"));
    QCOMPARE(format->currentData().toInt(), 0);
    // A standard identifier is written with four digits, an extended one with eight as above.
    QCOMPARE(id->text(), QStringLiteral("0200"));
    QCOMPARE(data->text(), QStringLiteral("00 00 14 00"));
    // Sets the value through the editor's own call, without the table. The data field must follow
    // in the same way as after typing in a cell.
    QVERIFY(editor->setSignalValue(QStringLiteral("Pressure"), QStringLiteral("2748")));
    QCOMPARE(data->text(), QStringLiteral("ab c0 14 00"));

    // Send takes what the fields say.
    taskObj task;
    // Builds the task from the page's fields, then turns it into the SendTask form, whose members
    // can be compared one by one.
    QVERIFY(page.buildTask(task));
    const SendTask t = fromTaskObj(task);
    QCOMPARE(t.id, 0x200u);
    QCOMPARE(t.extended, quint8(0));
    // The length follows the message, four bytes for BodyStatus, and is not filled up to eight.
    QCOMPARE(t.dataLen, quint8(4));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(t.data), 4).toHex(), QByteArray("abc01400"));

    // Too long to send: the fields stay as they were.
    pick(editor, QStringLiteral("LongFd"));
    // The editor shows LongFd now, but the fields still hold BodyStatus with its last bytes, so no
    // half-applied message can be sent.
    QCOMPARE(id->text(), QStringLiteral("0200"));
    QCOMPARE(data->text(), QStringLiteral("ab c0 14 00"));

    // "No message" leaves the raw entry as it is.
    pick(editor, QString());
    QCOMPARE(table(editor)->rowCount(), 0);
    data->setText(QStringLiteral("01 02"));
    QCOMPARE(table(editor)->rowCount(), 0);
    QCOMPARE(data->text(), QStringLiteral("01 02"));

    // In the left-aligned identifier format the field takes the register form.
    setLeftAligned(true);
    pick(editor, QStringLiteral("ModeData"));
    // Left-aligned, the 11 bits of a standard identifier sit at the top of 16: 0x300 shifted left
    // by 5 is 0x6000.
    QCOMPARE(id->text(), QStringLiteral("6000"));
    QVERIFY(page.buildTask(task));
    QCOMPARE(frametext::fromLeftAligned(fromTaskObj(task).id, false), 0x300u);
    // The field now says 6000 although the message has 0x300. The page must convert before it
    // compares, or its own entry would look like a foreign identifier and drop the message.
    QCOMPARE(editor->messageName(), QStringLiteral("ModeData"));
}

void TestUcSignalEditor::basePageBytesTypedAreDecoded()
{
    UiTabSendBasePage page(nullptr, 0);
    UcSignalEditor *editor = page.signalEditor();
    auto *data = child<QLineEdit>(&page, "m_ctrlData");
    pick(editor, QStringLiteral("EngineData"));

    QTest::keyClick(data, Qt::Key_A, Qt::ControlModifier);
    // The keys arrive one at a time after Ctrl+A has selected the old text, so the editor decodes
    // every half-typed state in between.
    QTest::keyClicks(data, QStringLiteral("40 1f 50 00 30 00 2a 00"));
    // The text must be exactly what was typed: if decoding wrote formatted bytes back into the
    // field, it would disturb the typing.
    QCOMPARE(data->text(), QStringLiteral("40 1f 50 00 30 00 2a 00"));
    // 40 1f is 0x1f40 = 8000, times 0.25 is 2000. Below, 0x50 = 80 less 40 is 40, the 3 in byte 4
    // is Drive and 0x2a is 42.
    QCOMPARE(shownValue(editor, QStringLiteral("EngineSpeed")), QStringLiteral("2000"));
    QCOMPARE(shownValue(editor, QStringLiteral("CoolantTemp")), QStringLiteral("40"));
    QCOMPARE(shownValue(editor, QStringLiteral("Gear")), QStringLiteral("Drive"));
    QCOMPARE(shownValue(editor, QStringLiteral("Spare")), QStringLiteral("42"));
    QCOMPARE(editor->messageName(), QStringLiteral("EngineData"));

    // Too short for a signal: shown as missing, not as a value.
    data->setText(QStringLiteral("40"));
    QCOMPARE(shownValue(editor, QStringLiteral("EngineSpeed")), QStringLiteral("\u2014"));
    QCOMPARE(shownValue(editor, QStringLiteral("Gear")), QStringLiteral("\u2014"));
    // A value set then gives the message's whole length again.
    QVERIFY(editor->setSignalValue(QStringLiteral("Gear"), QStringLiteral("Reverse")));
    // The one byte that was there, 40, is kept, the absent ones are filled with zeros, and Reverse
    // adds the 10 in byte 4.
    QCOMPARE(data->text(), QStringLiteral("40 00 00 00 10 00 00 00"));

    // Bytes of the multiplexed message switch the signals shown.
    pick(editor, QStringLiteral("ModeData"));
    data->setText(QStringLiteral("02 ec 78 00 00 00 00 00"));
    QCOMPARE(shownSignals(editor), QStringList({"Mode", "Temp", "Volt", "Counter"}));
    QCOMPARE(shownValue(editor, QStringLiteral("Temp")), QStringLiteral("-20"));
}

void TestUcSignalEditor::basePageIdTypedByHandDropsTheMessage()
{
    UiTabSendBasePage page(nullptr, 0);
    UcSignalEditor *editor = page.signalEditor();
    auto *id = child<QLineEdit>(&page, "m_ctrlId");
    auto *format = child<QComboBox>(&page, "m_ctrlFormat");

    // A J1939 message is its parameter group: another source address is still the message.
    pick(editor, QStringLiteral("EngineTemp1939"));
    // Only the lowest byte differs from 18fef100, and that is the J1939 source address.
    id->setText(QStringLiteral("18fef1fe"));
    QCOMPARE(editor->messageName(), QStringLiteral("EngineTemp1939"));

    pick(editor, QStringLiteral("EngineData"));
    QCOMPARE(format->currentData().toInt(), 0);
    // For a standard identifier the whole number counts, so a difference of one is already another
    // message.
    id->setText(QStringLiteral("0101"));
    QVERIFY(!editor->message());
    // The box must go back to the raw entry too, or it would name a message that the editor no
    // longer has.
    QCOMPARE(messageBox(editor)->currentIndex(), 0);
    QCOMPARE(table(editor)->rowCount(), 0);
    // Raw entry stays raw: typing the message's identifier back does not pick it again.
    id->setText(QStringLiteral("0100"));
    QVERIFY(!editor->message());
}

void TestUcSignalEditor::taskRowSetBySignals()
{
    Page page(nullptr, 0);
    page.onAddTask();
    QTableWidget *rows = page.table();
    // The task table ends its data text with a space, unlike the editor's field. The comparisons
    // with the row further down therefore contain it as well.
    QCOMPARE(rows->item(0, Page::ColData)->text(), QStringLiteral("00 01 02 03 04 05 06 07 "));
    // Makes row 0 the current one, which the signals button then works on.
    rows->setCurrentCell(0, Page::ColId);
    QVERIFY(child<QPushButton>(&page, "signalsButton"));

    // Has to be set up before the click: the click opens a modal dialog and returns only after it
    // has closed.
    inDialog([](QDialog *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("UiSignalDialog"));
        auto *editor = dialog->findChild<UcSignalEditor *>();
        QVERIFY(editor);
        // The row's identifier 0 belongs to no message: raw bytes shown as they are.
        QVERIFY(!editor->message());
        QCOMPARE(child<QLineEdit>(editor, "signalDataEdit")->text(),
                 QStringLiteral("00 01 02 03 04 05 06 07"));
        pick(editor, QStringLiteral("LongFd"));
        // OK is blocked while a message that cannot be sent is picked, and must come back with the
        // next usable one.
        QVERIFY(!child<QPushButton>(dialog, "signalOkButton")->isEnabled());
        pick(editor, QStringLiteral("EngineData"));
        QVERIFY(child<QPushButton>(dialog, "signalOkButton")->isEnabled());
        typeValue(editor, QStringLiteral("Gear"), QStringLiteral("Drive"));
        child<QPushButton>(dialog, "signalOkButton")->click();
    });
    child<QPushButton>(&page, "signalsButton")->click();

    QCOMPARE(rows->item(0, Page::ColId)->text(), QStringLiteral("0100"));
    QCOMPARE(rows->item(0, Page::ColFormat)->data(Qt::UserRole).toInt(), 0);
    QCOMPARE(rows->item(0, Page::ColType)->data(Qt::UserRole).toInt(), 0);
    QCOMPARE(rows->item(0, Page::ColData)->text(), QStringLiteral("80 0c 00 00 30 00 00 00 "));
    // The row keeps its data a second time under UserRole, and both copies must be written
    // together.
    QCOMPARE(rows->item(0, Page::ColData)->data(Qt::UserRole).toString(),
             QStringLiteral("80 0c 00 00 30 00 00 00 "));
    // The link to the message is stored with the row, apart from the name that the table shows.
    QCOMPARE(page.rowMessage(0), QStringLiteral("EngineData"));
    QCOMPARE(rows->item(0, Page::ColName)->text(), QStringLiteral("EngineData"));

    // Reopened: the same message, the row's bytes decoded; bytes typed in the dialog are
    // decoded there too, and Cancel changes nothing.
    inDialog([](QDialog *dialog) {
        auto *editor = dialog->findChild<UcSignalEditor *>();
        QCOMPARE(editor->messageName(), QStringLiteral("EngineData"));
        QCOMPARE(shownValue(editor, QStringLiteral("Gear")), QStringLiteral("Drive"));
        auto *data = child<QLineEdit>(editor, "signalDataEdit");
        data->selectAll();
        // Five bytes are just enough for Gear, which lies in the upper half of byte 4: 0x20 is raw
        // 2, Neutral.
        QTest::keyClicks(data, QStringLiteral("00 00 00 00 20"));
        QCOMPARE(shownValue(editor, QStringLiteral("Gear")), QStringLiteral("Neutral"));
        QCOMPARE(data->text(), QStringLiteral("00 00 00 00 20"));
        dialog->reject();
    });
    // Opens the dialog without the button and returns when it is closed. The row must still have
    // Drive's 30 and not the 20 typed before the cancel.
    page.editRowSignals(0);
    QCOMPARE(rows->item(0, Page::ColData)->text(), QStringLiteral("80 0c 00 00 30 00 00 00 "));

    // An extended message in the left-aligned format: the row takes the register form.
    setLeftAligned(true);
    // Changing the setting does not tell the page by itself, so it is informed here before its row
    // is edited.
    page.onIdFormatChanged();
    inDialog([](QDialog *dialog) {
        auto *editor = dialog->findChild<UcSignalEditor *>();
        pick(editor, QStringLiteral("EngineTemp1939"));
        // Accepts only if the value was taken. Otherwise the dialog is rejected by the helper and
        // the row checks below fail.
        if (editor->setSignalValue(QStringLiteral("Rate"), QStringLiteral("200"))) dialog->accept();
    });
    page.editRowSignals(0);
    // Left-aligned, 29 bits sit at the top of 32: 0x18fef100 shifted left by 3 is 0xc7f78800.
    QCOMPARE(rows->item(0, Page::ColId)->text(), QStringLiteral("c7f78800"));
    QCOMPARE(rows->item(0, Page::ColFormat)->data(Qt::UserRole).toInt(), 1);
    QCOMPARE(rows->item(0, Page::ColData)->text(), QStringLiteral("c8 00 00 00 00 00 00 00 "));
    QCOMPARE(page.rowMessage(0), QStringLiteral("EngineTemp1939"));

    // An identifier typed by hand unlinks the row.
    QAbstractItemDelegate *delegate = rows->itemDelegate();
    const QModelIndex index = rows->model()->index(0, Page::ColId);
    QStyleOptionViewItem option;
    auto *edit = qobject_cast<QLineEdit *>(delegate->createEditor(rows->viewport(), option, index));
    QVERIFY(edit);
    // Eight digits because the row is still extended and left-aligned; 0x800 shifted right by 3 is
    // 0x100, which is not the linked message's identifier.
    edit->setText(QStringLiteral("00000800"));
    delegate->setModelData(edit, rows->model(), index);
    // No view opened this editor, so no view will close it; it would otherwise stay in the
    // viewport.
    delete edit;
    QCOMPARE(page.rowMessage(0), QString());
}

void TestUcSignalEditor::taskFileKeepsTheMessage()
{
    Page page(nullptr, 0);
    page.onAddTask();
    page.onAddTask();
    // Only the second row is linked, so the test also sees a link written to the wrong row or to
    // both.
    page.setRowMessage(1, QStringLiteral("ModeData"));

    QBuffer file;
    file.open(QIODevice::WriteOnly);
    xmlTaskWriter writer(page.table(), -1);
    QVERIFY(writer.writeFile(&file));
    const QByteArray text = file.data();
    // Counts occurrences in the file's text, so both the attribute's name and the form of its
    // value are fixed here.
    QCOMPARE(text.count("Message=\"ModeData\""), 1);
    // Rows without a message write no attribute: files stay as before for them.
    QCOMPARE(text.count("Message="), 1);

    Page loaded(nullptr, 0);
    QBuffer in;
    in.setData(text);
    in.open(QIODevice::ReadOnly);
    xmlTaskReader reader(&loaded);
    QVERIFY2(reader.readFile(&in), qPrintable(reader.errorString()));
    QCOMPARE(loaded.table()->rowCount(), 2);
    QCOMPARE(loaded.rowMessage(0), QString());
    QCOMPARE(loaded.rowMessage(1), QStringLiteral("ModeData"));
    // The name column must be filled on loading too, not only when a message is picked in the
    // dialog.
    QCOMPARE(loaded.table()->item(1, Page::ColName)->text(), QStringLiteral("ModeData"));

    // A file from before the attribute loads unlinked.
    QBuffer old;
    old.setData("<?xml version=\"1.0\"?><!DOCTYPE xml><xml version=\"1.0\">"
                "<TaskObj Frames=\"1\" Interval=\"0\" Times=\"1\" IdIncrease=\"0\" DataIncrease=\"0\" "
                "ID=\"768\" SendType=\"0\" RemoteFlag=\"0\" ExternFlag=\"0\" DataLen=\"8\" "
                "Data=\"01 00 00 00 00 00 00 00\"/></xml>");
    old.open(QIODevice::ReadOnly);
    xmlTaskReader oldReader(&loaded);
    QVERIFY2(oldReader.readFile(&old), qPrintable(oldReader.errorString()));
    // Read into the page that already had two rows: loading replaces the rows and does not add to
    // them, and no link is left over in row 0.
    QCOMPARE(loaded.table()->rowCount(), 1);
    QCOMPARE(loaded.rowMessage(0), QString());

    // Unlinked, the dialog still finds the message by the row's identifier.
    inDialog([](QDialog *dialog) {
        auto *editor = dialog->findChild<UcSignalEditor *>();
        // The file's ID 768 is 0x300, ModeData's identifier. Finding it only preselects the
        // message in the dialog; the row itself was loaded without a link.
        QCOMPARE(editor->messageName(), QStringLiteral("ModeData"));
        QCOMPARE(shownSignals(editor), QStringList({"Mode", "Speed", "Counter"}));
        dialog->reject();
    });
    loaded.editRowSignals(0);
}

void TestUcSignalEditor::followsTheLanguage()
{
    // An empty list of its own, because the tooltip checked here is the one for a channel without
    // a DBC file.
    DbcList list;
    UcSignalEditor editor;
    editor.setDbcList(&list);
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/translations/Trellmon_zh.qm")));
    QCoreApplication::installTranslator(&chinese);
    // Widgets learn of the new language through events, so these must be handled before the texts
    // are read.
    QCoreApplication::processEvents();
    QCOMPARE(messageBox(&editor)->itemText(0), QStringLiteral("（无报文：原始字节）"));
    QCOMPARE(messageBox(&editor)->toolTip(), QStringLiteral("本通道没有 DBC 文件：请通过“数据库…”添加"));
    QCOMPARE(table(&editor)->horizontalHeaderItem(UcSignalEditor::ColSignal)->text(), QStringLiteral("信号"));
    // Later texts must be English again. If a check above fails first, the translator's destructor
    // takes it out of the application.
    QCoreApplication::removeTranslator(&chinese);
    QCoreApplication::processEvents();
    QCOMPARE(messageBox(&editor)->itemText(0), QStringLiteral("(no message: raw bytes)"));
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the class; without it the test slots would not link.
TRELLMON_TEST_MAIN(TestUcSignalEditor)
#include "tst_ucsignaleditor.moc"
