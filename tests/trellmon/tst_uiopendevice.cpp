// The open-device dialog: models, pages, settings bytes and their persistence, and the
// open itself on the emulated adapter.
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>

#include "common/fieldcheck.h"
#include "devcan.h"
#include "hostlinksim/simulator.h"
#include "opendevice/uidevpagenet.h"
#include "opendevice/uidevpagesja.h"
#include "opendevice/uiopendevice.h"
#include "testsupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using hostlinksim::AdapterConfig;
using hostlinksim::Simulator;

namespace {
// QSettings can be neither copied nor moved; returning the unnamed object builds it directly in
// the caller. Callers use it as a temporary that lives for one statement.
QSettings settings(const char *application)
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QuorSoft"),
                     QLatin1String(application));
}
} // namespace

// Exercises the open-device dialog from its widgets down to the emulated adapter and back to the
// stored settings. Each dialog reads the settings and asks for attached adapters while it is
// constructed, so a case must store values and plug adapters before creating one. Edits go into a
// page, settingsBytes() turns them into 13 bytes, and accept() opens the device and then persists
// those bytes per channel along with the chosen model and index. The settings and the DevCan
// instance are shared by all cases, so init() clears the former and cases that open the device
// close it again.
class TestOpenDevice : public QObject
{
    Q_OBJECT

    template <class T> static T *child(QWidget *parent, const char *name)
    {
        T *w = parent->findChild<T *>(QLatin1String(name));
        // A misspelt or renamed widget ends the whole run with its name in the message, instead of
        // a null pointer failing somewhere later.
        if (!w) qFatal("no widget %s", name);
        return w;
    }
    static void selectModel(UiOpenDevice &dialog, const char *name)
    {
        auto *select = child<QComboBox>(&dialog, "m_ctrlDevSelect");
        // findText() needs the exact item text. With no match it returns -1, which would leave the
        // list without a selection.
        select->setCurrentIndex(select->findText(QLatin1String(name)));
    }
    static QByteArray stored(const char *application, int channel)
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QuorSoft"),
                    QLatin1String(application));
        // The value is the hexadecimal text of the page's bytes, one key per channel ("canValue0",
        // "canValue1" and so on). It is empty when nothing was saved.
        return s.value(QStringLiteral("canValue%1").arg(channel)).toByteArray();
    }
    static void store(const char *application, int channel, const QByteArray &hex)
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QuorSoft"),
                    QLatin1String(application));
        s.setValue(QStringLiteral("canValue%1").arg(channel), hex);
    }

private slots:
    void init()
    {
        // INIT holds the chosen model and index; the other three hold page bytes for different
        // families of models. A value left in any of them would replace the defaults that later
        // cases expect.
        for (const char *app : {"INIT", "HOSTLINK", "CARDLINK", "REDIVI"}) {
            QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QuorSoft"),
                        QLatin1String(app));
            s.clear();
        }
    }

    void firstStartShowsTheDefaults()
    {
        UiOpenDevice dialog;
        QCOMPARE(dialog.size(), QSize(469, 315));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Open Device"));
        QCOMPARE(child<QComboBox>(&dialog, "m_ctrlDevSelect")->currentText(), QStringLiteral("HOSTLINK-I"));
        QCOMPARE(child<QComboBox>(&dialog, "m_ctrlDevSelect")->count(), 9);
        QCOMPARE(child<QComboBox>(&dialog, "m_ctrlDevIndex")->currentText(), QStringLiteral("0"));
        QCOMPARE(child<QComboBox>(&dialog, "m_ctrlDevIndex")->count(), 7);
        auto *tabs = child<QTabWidget>(&dialog, "m_tabWidget");
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("CAN0"));
        // The device type is a separate number from the model's place in the list: HOSTLINK-I has
        // type 3.
        QCOMPARE(dialog.deviceType(), 3);
        QWidget *page = tabs->widget(0);
        QCOMPARE(child<QLineEdit>(page, "m_ctrlAccCode")->text(), QStringLiteral("00000000"));
        QCOMPARE(child<QLineEdit>(page, "m_ctrlMaskCode")->text(), QStringLiteral("FFFFFFFF"));
        QCOMPARE(child<QComboBox>(page, "m_ctrlBaudrate")->currentText(), QStringLiteral("125kbps"));
        QCOMPARE(child<QLineEdit>(page, "m_ctrlBTR0")->text(), QStringLiteral("03"));
        QCOMPARE(child<QLineEdit>(page, "m_ctrlBTR1")->text(), QStringLiteral("1C"));
        QCOMPARE(child<QComboBox>(page, "m_ctrlFilter")->currentText(), QStringLiteral("SingleFilter"));
        QCOMPARE(child<QComboBox>(page, "m_ctrlMode")->currentText(), QStringLiteral("Normal"));
        QVERIFY(!child<QLineEdit>(page, "m_ctrlBTR0")->isEnabled());
        QVERIFY(!child<QLineEdit>(page, "m_ctrlBTR1")->isEnabled());
        // The layout the other cases rely on: 00000000 is the acceptance code, ffffffff the mask,
        // 08 the row of the bit rate (125kbps), 03 and 1c the BTR0 and BTR1 values, 01 the single
        // filter and 00 the normal mode.
        QCOMPARE(dialog.pages().first()->settingsBytes().toHex(), QByteArray("00000000ffffffff08031c0100"));
    }

    void bitRateTable_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("btr0");
        QTest::addColumn<QString>("btr1");
        const char *rows[][3] = {{"5kbps", "BF", "FF"},   {"10kbps", "31", "1C"},  {"20kbps", "18", "1C"},
                                 {"40kbps", "87", "FF"},  {"50kbps", "09", "1C"},  {"80kbps", "83", "FF"},
                                 {"100kbps", "04", "1C"}, {"125kbps", "03", "1C"}, {"200kbps", "81", "FA"},
                                 {"250kbps", "01", "1C"}, {"400kbps", "80", "FA"}, {"500kbps", "00", "1C"},
                                 {"666kbps", "80", "B6"}, {"800kbps", "00", "16"}, {"1000kbps", "00", "14"}};
        // Row 0 of the list is Custom, so the table is shifted by one: 5kbps is row 1 and 1000kbps
        // row 15.
        for (int i = 0; i < 15; ++i)
            QTest::newRow(rows[i][0]) << i + 1 << rows[i][0] << rows[i][1] << rows[i][2];
    }

    void bitRateTable()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QString, btr0);
        QFETCH(QString, btr1);
        UiOpenDevice dialog;
        QWidget *page = dialog.pages().first();
        auto *rate = child<QComboBox>(page, "m_ctrlBaudrate");
        rate->setCurrentIndex(0); // from Custom, so every row is a change
        rate->setCurrentIndex(row);
        QCOMPARE(rate->currentText(), text);
        QCOMPARE(child<QLineEdit>(page, "m_ctrlBTR0")->text(), btr0);
        QCOMPARE(child<QLineEdit>(page, "m_ctrlBTR1")->text(), btr1);
        // The timing fields still follow the chosen rate but cannot be edited; only Custom enables
        // them.
        QVERIFY(!child<QLineEdit>(page, "m_ctrlBTR0")->isEnabled());
        const QByteArray bytes = dialog.pages().first()->settingsBytes();
        // Byte 8 records the row itself, not the rate, so reordering the list would change the
        // meaning of settings already stored.
        QCOMPARE(int(quint8(bytes.at(8))), row);
        QCOMPARE(int(quint8(bytes.at(9))), btr0.toInt(nullptr, 16));
        QCOMPARE(int(quint8(bytes.at(10))), btr1.toInt(nullptr, 16));
    }

    void customTimingIsTyped()
    {
        UiOpenDevice dialog;
        QWidget *page = dialog.pages().first();
        auto *rate = child<QComboBox>(page, "m_ctrlBaudrate");
        auto *btr0 = child<QLineEdit>(page, "m_ctrlBTR0");
        auto *btr1 = child<QLineEdit>(page, "m_ctrlBTR1");
        rate->setCurrentIndex(rate->findText(QStringLiteral("500kbps")));
        // Custom brings no values of its own. It unlocks the fields with what the previous rate
        // left there, here 00 and 1C from 500kbps.
        rate->setCurrentIndex(0);
        QCOMPARE(rate->currentText(), QStringLiteral("Custom"));
        QVERIFY(btr0->isEnabled() && btr1->isEnabled());
        QCOMPARE(btr0->text(), QStringLiteral("00"));
        QCOMPARE(btr1->text(), QStringLiteral("1C"));
        // A validator restrains typing but not setText(), so these two values test the conversion
        // to bytes: lower-case "3f" gives 0x3F, and "g7" gives 0x07.
        btr0->setText(QStringLiteral("3f"));
        btr1->setText(QStringLiteral("g7")); // the non-hex character is ignored
        const QByteArray bytes = dialog.pages().first()->settingsBytes();
        QCOMPARE(quint8(bytes.at(8)), quint8(0));
        QCOMPARE(quint8(bytes.at(9)), quint8(0x3F));
        QCOMPARE(quint8(bytes.at(10)), quint8(0x07));
    }

    void hexFieldsTakeHexDigitsOnly_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QByteArray>("bytes"); // settings bytes B0..B10 afterwards, in hex
        // A short code is filled up with zeros on the left, so "12" becomes 00000012 in the bytes.
        QTest::newRow("code, other characters") << "m_ctrlAccCode"
                                                << "12XY"
                                                << "12" << QByteArray("00000012ffffffff08031c");
        QTest::newRow("code, 8 digits at most") << "m_ctrlAccCode"
                                                << "123456789"
                                                << "12345678" << QByteArray("12345678ffffffff08031c");
        QTest::newRow("mask, a space") << "m_ctrlMaskCode"
                                       << "7ff "
                                       << "7ff" << QByteArray("00000000000007ff08031c");
        // The BTR rows run with Custom selected, so byte 8 is 00 instead of 08, while the field
        // that is not touched keeps its value from 125kbps (here BTR1 = 1c).
        QTest::newRow("BTR0, 2 digits at most") << "m_ctrlBTR0"
                                                << "1f3"
                                                << "1f" << QByteArray("00000000ffffffff001f1c");
        QTest::newRow("BTR1, a sign") << "m_ctrlBTR1"
                                      << "4-"
                                      << "4" << QByteArray("00000000ffffffff000304");
    }

    void hexFieldsTakeHexDigitsOnly()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QByteArray, bytes);
        // The last key typed is the one refused.
        UiOpenDevice dialog;
        // The dialog has to be on screen before focus and key events reach its fields as they
        // would for a user.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget *page = dialog.pages().first();
        // The BTR fields are disabled under a listed rate and would take no keys.
        if (field.startsWith(QLatin1String("m_ctrlBTR")))
            child<QComboBox>(page, "m_ctrlBaudrate")->setCurrentIndex(0); // Custom
        auto *edit = page->findChild<QLineEdit *>(field);
        edit->setFocus();
        // The fields start out full, for example with the eight digits 00000000, so the old text
        // has to go before new digits fit.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), kept);
        QVERIFY(FieldCheck::isMarked(edit));
        const QString width = field.startsWith(QLatin1String("m_ctrlBTR")) ? QStringLiteral("at most 2")
                                                                           : QStringLiteral("at most 8");
        QVERIFY2(edit->toolTip().contains(width), qPrintable(edit->toolTip()));
        // Only the first 11 bytes are compared; the filter and mode bytes that follow play no part
        // here.
        QCOMPARE(dialog.pages().first()->settingsBytes().left(11).toHex(), bytes);

        // A pasted text with anything else in it is refused whole.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QStringLiteral("1"));
        // An accepted digit clears the mark left by the typing above. The mark checked after the
        // paste can therefore only come from the paste.
        QVERIFY(!FieldCheck::isMarked(edit));
        QApplication::clipboard()->setText(QStringLiteral("XY12"));
        edit->paste();
        // The valid digits of "XY12" are not picked out: the field stays at "1" and does not
        // become "112".
        QCOMPARE(edit->text(), QStringLiteral("1"));
        QVERIFY(FieldCheck::isMarked(edit));
    }

    void preselectsTheAttachedAdapter_data()
    {
        QTest::addColumn<QStringList>("adapters"); // hardware types at indices 0, 1, ...
        QTest::addColumn<int>("storedSelect");     // 0: nothing stored
        QTest::addColumn<int>("storedIndex");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("index");
        QTest::newRow("two-channel adapter, first start")
            << QStringList{"HOSTLINK-2I"} << 0 << 0 << "HOSTLINK-2I" << 0;
        // Choice 6 is CARDLINK-D4. An adapter that answers takes precedence over it, so both the
        // stored model and the stored index 2 give way.
        QTest::newRow("one-channel adapter, a card stored")
            << QStringList{"HOSTLINK-I"} << 6 << 2 << "HOSTLINK-I" << 0;
        // The emulated adapter gets two channels for any type text other than HOSTLINK-I, so an
        // unknown text leads to the two-channel model.
        QTest::newRow("type text unknown: by channel count")
            << QStringList{"OTHER"} << 0 << 0 << "HOSTLINK-2I" << 0;
        QTest::newRow("stored choice attached stays")
            << QStringList{"HOSTLINK-I", "HOSTLINK-2I"} << 2 << 1 << "HOSTLINK-2I" << 1;
        // The stored index is kept and the model is corrected to what sits there. The dialog does
        // not move to index 1, although the stored model is attached at that place.
        QTest::newRow("stored index holds another model")
            << QStringList{"HOSTLINK-I", "HOSTLINK-2I"} << 2 << 0 << "HOSTLINK-I" << 0;
        QTest::newRow("nothing attached: the stored choice") << QStringList{} << 6 << 3 << "CARDLINK-D4" << 3;
    }

    void preselectsTheAttachedAdapter()
    {
        QFETCH(QStringList, adapters);
        QFETCH(int, storedSelect);
        QFETCH(int, storedIndex);
        QFETCH(QString, model);
        QFETCH(int, index);
        Simulator sim;
        QList<hostlinksim::Adapter *> plugged;
        for (int i = 0; i < adapters.size(); ++i) {
            AdapterConfig config;
            config.name = "adapter" + std::to_string(i);
            config.hardwareType = adapters[i].toStdString();
            config.channelCount = adapters[i] == QLatin1String("HOSTLINK-I") ? 1 : 2;
            plugged << &sim.plug(config);
        }
        // Leaving INIT empty for 0 reproduces a first start. The values must be written before the
        // dialog below is constructed, since that is when it reads them.
        if (storedSelect) {
            settings("INIT").setValue("devSelect", storedSelect);
            settings("INIT").setValue("devIndex", storedIndex);
        }
        UiOpenDevice dialog;
        auto *select = child<QComboBox>(&dialog, "m_ctrlDevSelect");
        auto *indexList = child<QComboBox>(&dialog, "m_ctrlDevIndex");
        QCOMPARE(select->currentText(), model);
        QCOMPARE(indexList->currentText(), QString::number(index));
        QCOMPARE(dialog.deviceIndex(), index);
        // The model number is the item's data, which need not equal its position in the list.
        QCOMPARE(dialog.selectedModel(), select->currentData().toInt());
        // Every choice stays open, and asking left nothing open.
        QCOMPARE(select->count(), 9);
        QCOMPARE(indexList->count(), 7);
        QVERIFY(!DevCan::instance().isOpen());
        // Finding out what is attached must neither leave a connection nor start a channel. The
        // count is polled because the adapter may notice the disconnect a little after the
        // constructor has returned.
        for (hostlinksim::Adapter *a : plugged) {
            QTRY_COMPARE(a->connections(), 0);
            QVERIFY(!a->channelState(0).started);
        }
        // The preselected model must also be one that really opens. The device is closed
        // afterwards because DevCan is shared with the cases that follow.
        if (!adapters.isEmpty()) {
            dialog.accept();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            DevCan::instance().closeDevice();
        }
    }

    // Another program holds the adapter: what it is cannot be asked, and the dialog says it is
    // in use rather than quietly offering another model; the stored choice for it stands.
    void adapterHeldElsewhereIsShownInUse_data()
    {
        QTest::addColumn<int>("storedSelect"); // 0: nothing stored
        QTest::addColumn<QString>("model");
        QTest::newRow("two-channel adapter stored") << 2 << "HOSTLINK-2I";
        // The adapter is a HOSTLINK-2I, but as it cannot be asked, the dialog falls back to its
        // default model.
        QTest::newRow("nothing stored") << 0 << "HOSTLINK-I";
    }

    void adapterHeldElsewhereIsShownInUse()
    {
        QFETCH(int, storedSelect);
        QFETCH(QString, model);
        Simulator sim;
        AdapterConfig config;
        config.hardwareType = "HOSTLINK-2I";
        sim.plug(config);
        if (storedSelect) {
            settings("INIT").setValue("devSelect", storedSelect);
            settings("INIT").setValue("devIndex", 0);
        }
        // The lock another process would hold on index 0.
        const QByteArray lockPath = qgetenv("HOSTLINK_DEVICE_ROOT") + "/HUXHOSTLINK0.lock";
        // O_CREAT covers the case that no lock file exists yet. The path is built from
        // HOSTLINK_DEVICE_ROOT, so that variable must be set by the time this runs.
        const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        // Closing the descriptor drops the lock. The guard does it even when a failed comparison
        // returns early, which would otherwise leave index 0 locked for the next case.
        auto release = qScopeGuard([&] { ::close(held); });
        // A flock() lock belongs to the open file description, not to the process. A second open()
        // of the same file in this process therefore conflicts just as one from another program
        // would. LOCK_NB makes a lock that is already taken fail at once instead of blocking.
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

        UiOpenDevice dialog;
        QCOMPARE(child<QComboBox>(&dialog, "m_ctrlDevSelect")->currentText(), model);
        QCOMPARE(dialog.deviceIndex(), 0);
        auto *note = child<QLabel>(&dialog, "m_lblInUse");
        // The dialog is never shown here, so isVisible() would be false in any case; isVisibleTo()
        // tells whether the note would appear along with the dialog.
        QVERIFY(note->isVisibleTo(&dialog));
        QCOMPARE(note->text(), QStringLiteral("The adapter at index 0 is in use by another program."));
        // Another index is not in use.
        child<QComboBox>(&dialog, "m_ctrlDevIndex")->setCurrentIndex(1);
        QVERIFY(!note->isVisibleTo(&dialog));
        child<QComboBox>(&dialog, "m_ctrlDevIndex")->setCurrentIndex(0);
        // Ok says why it cannot open.
        dialog.accept();
        QCOMPARE(dialog.result(), UiOpenDevice::kFailed);
        QCOMPARE(dialog.failureText(), QStringLiteral("the device is in use by another program"));
    }

    // Follows one set of edits through every stage: fields to bytes, bytes to the adapter's
    // registers, then to the stored settings and into a second dialog. The two channels get
    // different values so that a mix-up between pages would show.
    void codeEditAndOpenOnTheAdapter()
    {
        Simulator sim;
        AdapterConfig config;
        config.hardwareType = "HOSTLINK-2I";
        hostlinksim::Adapter &adapter = sim.plug(config);

        UiOpenDevice dialog;
        selectModel(dialog, "HOSTLINK-2I");
        QCOMPARE(dialog.pages().size(), 2);
        QWidget *page0 = dialog.pages().at(0);
        QWidget *page1 = dialog.pages().at(1);
        child<QLineEdit>(page0, "m_ctrlAccCode")->setText(QStringLiteral("123"));
        QCOMPARE(dialog.pages().at(0)->settingsBytes().left(4).toHex(), QByteArray("00000123"));
        child<QLineEdit>(page0, "m_ctrlMaskCode")->setText(QStringLiteral("1FFFF"));
        // Row 12 is 500kbps, which is where the 00 and 1C expected on channel 0 come from.
        child<QComboBox>(page0, "m_ctrlBaudrate")->setCurrentIndex(12);
        // Custom must be chosen before BTR0 is set. BTR1 is not touched, so channel 1 opens with
        // 1C left over from the default rate.
        child<QComboBox>(page1, "m_ctrlBaudrate")->setCurrentIndex(0);
        child<QLineEdit>(page1, "m_ctrlBTR0")->setText(QStringLiteral("31"));
        // Row 1 is ReadOnly, which the adapter sees as listen-only; filter row 0 below turns the
        // single filter off.
        child<QComboBox>(page1, "m_ctrlMode")->setCurrentIndex(1);
        child<QComboBox>(page1, "m_ctrlFilter")->setCurrentIndex(0);

        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(DevCan::instance().isOpen());
        QVERIFY(DevCan::instance().isInited(0) && DevCan::instance().isInited(1));
        QCOMPARE(adapter.channelState(0).accCode, 0x123u);
        QCOMPARE(adapter.channelState(0).maskCode, 0x1FFFFu);
        QCOMPARE(adapter.channelState(0).btr0, uint8_t(0x00));
        QCOMPARE(adapter.channelState(0).btr1, uint8_t(0x1C));
        QVERIFY(adapter.channelState(0).singleFilter);
        QCOMPARE(adapter.channelState(1).btr0, uint8_t(0x31));
        QVERIFY(adapter.channelState(1).listenOnly);
        QVERIFY(!adapter.channelState(1).singleFilter);
        DevCan::instance().closeDevice();

        // Persisted per channel, and the choice of model and index.
        QCOMPARE(stored("HOSTLINK", 0), QByteArray("000001230001ffff0c001c0100"));
        // Read by position: code and mask at their defaults, 00 for Custom, 31 and 1c for the
        // timing, 00 for the filter and 01 for ReadOnly. Channel 0 has 0c in byte 8 instead, which
        // is row 12.
        QCOMPARE(stored("HOSTLINK", 1), QByteArray("00000000ffffffff00311c0001"));
        QCOMPARE(settings("INIT").value("devSelect").toInt(), 2);
        // devSelect identifies the model and devType the kind of device to open. Both are needed
        // because models can share a type, as HOSTLINK-2I and Trellmon-II share 4.
        QCOMPARE(settings("INIT").value("devType").toInt(), 4);
        QCOMPARE(settings("INIT").value("devIndex").toInt(), 0);

        // The next dialog starts from them.
        UiOpenDevice again;
        QCOMPARE(child<QComboBox>(&again, "m_ctrlDevSelect")->currentText(), QStringLiteral("HOSTLINK-2I"));
        QCOMPARE(child<QLineEdit>(again.pages().at(0), "m_ctrlAccCode")->text(), QStringLiteral("00000123"));
        // Codes come back as eight upper-case digits, so the typed "1FFFF" returns as "0001FFFF".
        QCOMPARE(child<QLineEdit>(again.pages().at(0), "m_ctrlMaskCode")->text(), QStringLiteral("0001FFFF"));
        QCOMPARE(child<QComboBox>(again.pages().at(0), "m_ctrlBaudrate")->currentText(),
                 QStringLiteral("500kbps"));
        QCOMPARE(child<QComboBox>(again.pages().at(1), "m_ctrlBaudrate")->currentText(),
                 QStringLiteral("Custom"));
        // Restoring Custom from the stored bytes must unlock the timing fields just as choosing it
        // by hand does.
        QVERIFY(child<QLineEdit>(again.pages().at(1), "m_ctrlBTR0")->isEnabled());
        QCOMPARE(child<QComboBox>(again.pages().at(1), "m_ctrlMode")->currentText(),
                 QStringLiteral("ReadOnly"));
    }

    void failedOpenPersistsNothing()
    {
        UiOpenDevice dialog; // no adapter
        child<QLineEdit>(dialog.pages().at(0), "m_ctrlAccCode")->setText(QStringLiteral("55"));
        dialog.accept();
        QCOMPARE(dialog.result(), UiOpenDevice::kFailed);
        QVERIFY(!DevCan::instance().isOpen());
        // Page bytes and the chosen model are written only after a successful open, so a failed
        // attempt leaves the earlier settings as they were.
        QVERIFY(stored("HOSTLINK", 0).isEmpty());
        QVERIFY(!settings("INIT").contains("devSelect"));
    }

    void storedBytesPerModelAndChannel()
    {
        // The code is 11223344 and the mask 55667788; 0f is row 15 (1000kbps) with timing 00 and
        // 14, then 00 for the filter and 01 for ReadOnly. Storing it for channel 3 alone shows
        // that each tab reads its own key.
        store("CARDLINK", 3,
              "1122334455667788"
              "0f00140001");
        store("CARDLINK", 1, "0102"); // too short: the default
        settings("INIT").setValue("devSelect", 6);
        settings("INIT").setValue("devIndex", 9); // no such row: the first
        UiOpenDevice dialog;
        QCOMPARE(child<QComboBox>(&dialog, "m_ctrlDevSelect")->currentText(), QStringLiteral("CARDLINK-D4"));
        QCOMPARE(dialog.deviceType(), 14);
        // The index list has seven entries, so the stored 9 falls outside it.
        QCOMPARE(dialog.deviceIndex(), 0);
        auto *tabs = child<QTabWidget>(&dialog, "m_tabWidget");
        QCOMPARE(tabs->count(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(tabs->tabText(i), QStringLiteral("CAN%1").arg(i));
        QCOMPARE(child<QLineEdit>(tabs->widget(3), "m_ctrlAccCode")->text(), QStringLiteral("11223344"));
        QCOMPARE(child<QComboBox>(tabs->widget(3), "m_ctrlBaudrate")->currentText(),
                 QStringLiteral("1000kbps"));
        QCOMPARE(child<QComboBox>(tabs->widget(3), "m_ctrlMode")->currentText(), QStringLiteral("ReadOnly"));
        // Two bytes were stored where 13 are needed. The whole default is used, not the short
        // value filled up with defaults.
        QCOMPARE(dialog.pages().at(1)->settingsBytes().toHex(), QByteArray("00000000ffffffff08031c0100"));
        // The USB models keep theirs apart.
        selectModel(dialog, "HOSTLINK-2I");
        QCOMPARE(child<QLineEdit>(tabs->widget(0), "m_ctrlAccCode")->text(), QStringLiteral("00000000"));
    }

    void sameModelKeepsItsPages()
    {
        UiOpenDevice dialog;
        selectModel(dialog, "HOSTLINK-2I");
        UiDevPage *page = dialog.pages().first();
        child<QLineEdit>(page, "m_ctrlAccCode")->setText(QStringLiteral("ABC"));
        // Runs the handler for a model change although the model is the same. The pages must
        // survive it, because the typed code exists nowhere but in the page.
        dialog.ChangedCanDevSelect();
        QCOMPARE(dialog.pages().first(), page);
        // Trellmon-II has the same device type and number of channels as HOSTLINK-2I, yet its page
        // starts from the default code. Pages are kept per model, not per type.
        selectModel(dialog, "Trellmon-II");
        QCOMPARE(dialog.pages().size(), 2);
        QCOMPARE(child<QLineEdit>(dialog.pages().first(), "m_ctrlAccCode")->text(),
                 QStringLiteral("00000000"));
        QCOMPARE(dialog.deviceType(), 4);
        selectModel(dialog, "Stackline-II");
        QCOMPARE(dialog.deviceType(), 5);
        selectModel(dialog, "Pondra-I");
        QCOMPARE(dialog.deviceType(), 3);
    }

    void cancelDiscardsEdits()
    {
        UiOpenDevice dialog;
        child<QLineEdit>(dialog.pages().at(0), "m_ctrlAccCode")->setText(QStringLiteral("77"));
        // Nothing typed into a page reaches the settings before accept(), so closing the dialog
        // this way leaves no trace of the edit.
        dialog.reject();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(stored("HOSTLINK", 0).isEmpty());
    }

    // The network page also yields 13 bytes, but stores its numbers as packed decimal, two digits
    // to a byte: byte 0 is the work mode, bytes 1 to 3 the local port, 4 to 8 the address as one
    // number, and 10 to 12 the work port.
    void networkPage()
    {
        UiOpenDevice dialog;
        selectModel(dialog, "NETBOX-E1");
        auto *tabs = child<QTabWidget>(&dialog, "m_tabWidget");
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("CAN"));
        auto *page = qobject_cast<UiDevPageNet *>(dialog.pages().first());
        QVERIFY(page);
        auto *mode = child<QComboBox>(page, "m_ctrlWorkMode");
        auto *local = child<QSpinBox>(page, "m_ctrlLocalPort");
        auto *address = child<QLineEdit>(page, "m_ctrlIpAddress");
        auto *work = child<QSpinBox>(page, "m_ctrlWorkPort");
        QCOMPARE(mode->currentText(), QStringLiteral("TCP CLIENT"));
        QCOMPARE(local->value(), 40001);
        QCOMPARE(work->value(), 40001);
        // The default address number 3232235617 is 192.168.0.97.
        QCOMPARE(address->text(), QStringLiteral("192.168.000.097"));
        QCOMPARE(dialog.deviceType(), 17);
        // The mode decides which fields count: a client uses the remote address and work port, a
        // server only the local port, and the mode in row 2 uses all three.
        QVERIFY(!local->isEnabled() && address->isEnabled() && work->isEnabled());

        local->setValue(8000);
        // 8000 is padded to the six digits 008000 and stored as the bytes 00 80 00, not as the
        // binary value 0x1F40.
        QCOMPARE(page->settingsBytes().mid(1, 3).toHex(), QByteArray("008000"));
        QCOMPARE(UiDevPageNet::readDecimal(page->settingsBytes(), 1, 3), 8000ull);
        work->setValue(65535);
        QCOMPARE(page->settingsBytes().mid(10, 3).toHex(), QByteArray("065535"));
        address->setText(QStringLiteral("10.0.0.1"));
        QCOMPARE(page->settingsBytes().mid(4, 5).toHex(), QByteArray("0167772161"));
        address->setText(QStringLiteral("10.0.0"));
        // An incomplete address becomes zero as a whole; the three parts that were given are not
        // kept.
        QCOMPARE(page->settingsBytes().mid(4, 5).toHex(), QByteArray("0000000000"));
        // Puts a complete address back, because the bytes stored at the end of this case contain
        // it.
        address->setText(QStringLiteral("192.168.0.97"));

        mode->setCurrentIndex(2);
        // For this model the device type depends on the work mode, so it has to be read after the
        // mode is set. Row 2 gives 12, the client and server modes 17.
        QCOMPARE(dialog.deviceType(), 12);
        QCOMPARE(page->openReserved(), 8000);
        QVERIFY(local->isEnabled() && address->isEnabled() && work->isEnabled());
        mode->setCurrentIndex(0);
        QCOMPARE(dialog.deviceType(), 17);
        // The local port is passed on only in the row 2 mode. In server mode the result is 0
        // although the field still holds 8000.
        QCOMPARE(page->openReserved(), 0);
        QVERIFY(local->isEnabled() && !address->isEnabled() && !work->isEnabled());
        QCOMPARE(quint8(page->settingsBytes().at(0)), quint8(0));

        // The page persists its bytes whatever the device does.
        page->apply();
        // In order: 00 for the server mode, 008000, 3232235617, the unused byte 00, and 065535.
        // Address and work port are stored even though their fields are disabled in this mode.
        QCOMPARE(stored("REDIVI", 0), QByteArray("00008000323223561700065535"));
        UiOpenDevice again;
        // Only the page was applied and the dialog was never accepted, so the new dialog has to be
        // switched to this model by hand.
        selectModel(again, "NETBOX-E1");
        auto *net = again.pages().first();
        // A fresh page starts as TCP CLIENT, so seeing TCP SERVER here proves that the stored
        // bytes were read.
        QCOMPARE(child<QComboBox>(net, "m_ctrlWorkMode")->currentText(), QStringLiteral("TCP SERVER"));
        QCOMPARE(child<QSpinBox>(net, "m_ctrlLocalPort")->value(), 8000);
        QCOMPARE(child<QSpinBox>(net, "m_ctrlWorkPort")->value(), 65535);
    }
};

TRELLMON_TEST_MAIN(TestOpenDevice)
#include "tst_uiopendevice.moc"
