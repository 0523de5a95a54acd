/*
 * Lets the user pick an adapter model and index, shows one settings page per channel, and opens
 * the device when Ok is pressed. The constructor merges the stored choice with what a probe of the
 * USB indexes finds, then builds the pages. The model table drives the rest: its row decides the
 * page class, the number of pages and the device type, and changing the model, or the index of a
 * canbus device, rebuilds them. Ok opens the device first, then applies the pages in channel
 * order, and stores the choice only once each of them has succeeded.
 */
#include "uiopendevice.h"

#include <algorithm>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

#include "canbus/canbusconfig.h"
#include "devcan.h"
#include "uidevpagecanbus.h"
#include "uidevpagenet.h"
#include "uidevpagepci.h"
#include "uidevpageusb.h"
#include "vcierrors.h"

// The select numbers are written to the settings as devSelect, so renumbering a row changes what a
// stored choice means. Rows may share a device type, as HOSTLINK-2I and Trellmon-II do, which is
// why the choice is kept by select and not by type. The first two rows must stay the one-channel
// and two-channel USB models, because modelOfBoard() falls back to them by position.
const UiOpenDevice::Model UiOpenDevice::kModels[9] = {
    {1, "HOSTLINK-I", VCI_DEV_USB1, UsbPage, 1},
    {2, "HOSTLINK-2I", VCI_DEV_USB2, UsbPage, 2},
    {3, "Trellmon-II", VCI_DEV_USB2, UsbPage, 2},
    {4, "NETBOX-E1", 0, NetPage, 1},
    {5, "CARDLINK-D2", VCI_DEV_PCI2, PciPage, 2},
    {6, "CARDLINK-D4", VCI_DEV_PCI4, PciPage, 4},
    {7, "Pondra-I", VCI_DEV_USB1, UsbPage, 1},
    {8, "Stackline-II", VCI_DEV_PCI2, PciPage, 2},
    {9, "SocketCAN / Qt SerialBus", VCI_DEV_CANBUS, CanbusPage, 0},
};

namespace {
const char *const kOrganisation = "QuorSoft";
const char *const kInitApplication = "INIT";

// Finds a row by its select number, not its position; a number no row carries gives null, which
// the caller has to check.
const UiOpenDevice::Model *modelOf(int select)
{
    for (const UiOpenDevice::Model &m : UiOpenDevice::kModels)
        if (m.select == select) return &m;
    return nullptr;
}

// The USB model row an adapter's board information names: by its type text, else by its
// channel count.
int modelOfBoard(const VCI_BOARD_INFO &info)
{
    // The length is bounded by the array size, so a type text that fills the whole field without a
    // terminating zero is not read past its end.
    const QString type =
        QString::fromLatin1(info.HardwareType, int(qstrnlen(info.HardwareType, sizeof info.HardwareType)));
    // Only USB rows are compared, and the name must match exactly, including case. A board
    // reporting "Trellmon-II" gives 3; an unknown text gives 1 when the board has one channel and
    // 2 for any other count.
    for (const UiOpenDevice::Model &m : UiOpenDevice::kModels)
        if ((m.devType == VCI_DEV_USB1 || m.devType == VCI_DEV_USB2) && type == QLatin1String(m.name))
            return m.select;
    return info.ChannelCount == 1 ? UiOpenDevice::kModels[0].select : UiOpenDevice::kModels[1].select;
}

// Reads an integer setting and gives the fallback when the key is missing, is not a number or
// holds -1. With a fallback of 0, a stored "3" gives 3, while "abc" and "-1" both give 0.
int storedInt(const QSettings &settings, const char *key, int fallback)
{
    const QVariant value = settings.value(QLatin1String(key));
    bool ok = false;
    const int n = value.toInt(&ok);
    return (!value.isValid() || !ok || n == -1) ? fallback : n;
}
} // namespace

UiOpenDevice::UiOpenDevice(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UiOpenDevice"));
    resize(469, 315);

    m_lblDevice = new QLabel(this);
    m_ctrlDevSelect = new QComboBox(this);
    m_ctrlDevSelect->setObjectName(QStringLiteral("m_ctrlDevSelect"));
    m_lblIndex = new QLabel(this);
    m_ctrlDevIndex = new QComboBox(this);
    m_ctrlDevIndex->setObjectName(QStringLiteral("m_ctrlDevIndex"));
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("m_tabWidget"));
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &UiOpenDevice::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &UiOpenDevice::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(m_lblDevice);
    row->addWidget(m_ctrlDevSelect, 1);
    row->addWidget(m_lblIndex);
    row->addWidget(m_ctrlDevIndex);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_tabWidget, 1);
    // Hidden until showInUse() finds the chosen index among those held by another program.
    m_lblInUse = new QLabel(this);
    m_lblInUse->setObjectName(QStringLiteral("m_lblInUse"));
    m_lblInUse->setWordWrap(true);
    m_lblInUse->setStyleSheet(QStringLiteral("QLabel { color: #a00000; }"));
    m_lblInUse->hide();
    layout->addWidget(m_lblInUse);
    layout->addWidget(m_buttonBox);

    for (const Model &m : kModels)
        m_ctrlDevSelect->addItem(QString::fromLatin1(m.name), m.select);
    for (int i = 0; i <= kLastIndex; ++i)
        m_ctrlDevIndex->addItem(QString::number(i), i);

    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kOrganisation),
                       QLatin1String(kInitApplication));
    // The defaults for a first start are the first table row at index 0. The stored type is only
    // provisional, since buildPages() replaces it with the type that belongs to the selected
    // model.
    int select = storedInt(settings, "devSelect", kModels[0].select);
    m_devType = storedInt(settings, "devType", VCI_DEV_USB2);
    int index = storedInt(settings, "devIndex", 0);
    // A newcomer should not have to know which model is attached: the last choice stands
    // while it names an attached adapter, else the first adapter found is offered.
    // An adapter another program holds cannot say what it is: the last choice for its index
    // stands, and the dialog says it is in use rather than offering another model.
    QList<Attached> attached = attachedAdapters();
    // Kept for the life of the dialog: the probe runs once, here, and showInUse() looks up later
    // index changes in this list.
    for (const Attached &a : std::as_const(attached))
        if (a.inUse) m_inUse.append(a.index);
    const bool storedAttached = std::any_of(attached.begin(), attached.end(), [&](const Attached &a) {
        return a.index == index && (a.inUse || a.select == select);
    });
    // With model 2 at index 0 stored and a one-channel adapter found at index 0, nothing matches,
    // so the selection becomes model 1 at index 0. With no adapter found, the stored choice stays.
    if (!attached.isEmpty() && !storedAttached) {
        // An adapter that could be identified is preferred to one in use, even at a higher index.
        // If all of them are in use, only the index is taken over and the stored model stays,
        // because an entry in use carries no model.
        const auto known =
            std::find_if(attached.begin(), attached.end(), [](const Attached &a) { return !a.inUse; });
        const Attached &first = known != attached.end() ? *known : attached.first();
        if (!first.inUse) select = first.select;
        index = first.index;
    }
    // findData() gives -1 for a value that is not in the list, such as a stored index of 9; the
    // first entry is then chosen instead of none.
    m_ctrlDevSelect->setCurrentIndex(qMax(0, m_ctrlDevSelect->findData(select)));
    m_ctrlDevIndex->setCurrentIndex(qMax(0, m_ctrlDevIndex->findData(index)));
    // The index has to be known before the pages are built, because a canbus device finds its
    // interfaces by it.
    m_devIndex = m_ctrlDevIndex->currentData().toInt();
    buildPages(m_ctrlDevSelect->currentData().toInt());

    // Connected only after the initial selection, so that setting the two boxes above does not
    // build pages before the index and model are settled.
    connect(m_ctrlDevSelect, &QComboBox::currentIndexChanged, this, &UiOpenDevice::ChangedCanDevSelect);
    connect(m_ctrlDevIndex, &QComboBox::currentIndexChanged, this, &UiOpenDevice::ChangedCanDevIndex);

    retranslate();
}

// Probes indexes 0 to kLastIndex, so the result is in ascending index order with at most one entry
// per index. An index whose probe fails for a reason other than being in use is left out. An entry
// in use has select 0, which is no table row, so its inUse flag must be checked before select is
// used.
QList<UiOpenDevice::Attached> UiOpenDevice::attachedAdapters()
{
    // Only the USB module can say what is attached. Asked as the one-channel type, a close
    // resets no channel a one-channel adapter lacks.
    QList<Attached> found;
    DevCan &dev = DevCan::instance();
    for (int i = 0; i <= kLastIndex; ++i) {
        VCI_BOARD_INFO info{};
        quint32 error = 0;
        if (dev.probeBoardInfo(VCI_DEV_USB1, ulong(i), &info, &error))
            found.append({modelOfBoard(info), i, false});
        else if (error & VCI_ERR_IN_USE)
            found.append({0, i, true});
    }
    return found;
}

void UiOpenDevice::deletePages()
{
    // removeTab() takes a page out of the tab widget without deleting it, hence the delete. The
    // pointers in m_pages dangle from here until the list is cleared.
    while (m_tabWidget->count() > 0) {
        QWidget *page = m_tabWidget->widget(0);
        m_tabWidget->removeTab(0);
        delete page;
    }
    m_pages.clear();
}

// Replaces the pages with those of the given model and discards unsaved edits on the old ones. An
// unknown select leaves no pages and the device type as it was.
void UiOpenDevice::buildPages(int select)
{
    deletePages();
    m_devSelect = select;
    const Model *model = modelOf(select);
    if (!model) return;
    // Handled apart because the table gives 0 channels for this kind: the loop below would build
    // nothing, and the first page it relies on afterwards would not exist.
    if (model->kind == CanbusPage) {
        buildCanbusPages();
        m_devType = model->devType;
        return;
    }
    for (int channel = 0; channel < model->channels; ++channel) {
        UiDevPage *page = nullptr;
        switch (model->kind) {
        case UsbPage:
            page = new UiDevPageUsb(m_tabWidget, channel);
            break;
        case PciPage:
            page = new UiDevPagePci(m_tabWidget, channel);
            break;
        case CanbusPage:
            break;
        case NetPage: {
            auto *net = new UiDevPageNet(m_tabWidget, channel);
            // The table gives no device type for this kind. The page supplies the first one
            // through deviceType() after the loop and reports later changes through this signal.
            connect(net, &UiDevPageNet::devTypeChanged, this, &UiOpenDevice::ChangedCanDevType);
            page = net;
            break;
        }
        }
        page->setObjectName(QStringLiteral("devPage%1").arg(channel));
        const QString title =
            model->kind == NetPage ? QStringLiteral("CAN") : QStringLiteral("CAN%1").arg(channel);
        m_tabWidget->addTab(page, title);
        m_pages.append(page);
    }
    // A table type of 0 means asking the first page, so a row with type 0 needs at least one
    // channel.
    m_devType = model->devType != 0 ? model->devType : m_pages.first()->deviceType();
}

// One page per interface the chosen index means, read as the module reads it; an index that
// means none gets one page that says why.
void UiOpenDevice::buildCanbusPages()
{
    const QString kernelModules = canbus::libraryFolderOf(reinterpret_cast<const void *>(&VCI_OpenDevice)) +
                                  QStringLiteral("/kerneldlls");
    const canbus::DeviceConfig config = canbus::resolveDevice(unsigned(m_devIndex), kernelModules);
    // A configuration that cannot be resolved still counts as one page, so there is somewhere to
    // show the error text.
    const int count = config.ok() ? int(config.interfaces.size()) : 1;
    for (int channel = 0; channel < count; ++channel) {
        auto *page =
            config.ok()
                ? new UiDevPageCanbus(m_tabWidget, channel, config.plugin, config.interfaces.at(channel))
                : new UiDevPageCanbus(m_tabWidget, channel, QString(), QString(), config.errorText);
        page->setObjectName(QStringLiteral("devPage%1").arg(channel));
        m_tabWidget->addTab(page, QStringLiteral("CAN%1").arg(channel));
        m_pages.append(page);
    }
}

void UiOpenDevice::ChangedCanDevSelect()
{
    const int select = m_ctrlDevSelect->currentData().toInt();
    // Selecting the model already shown keeps its pages, and with them what has been edited there.
    if (select != m_devSelect || m_pages.isEmpty()) buildPages(select);
}

void UiOpenDevice::ChangedCanDevIndex()
{
    // Updated before the calls below, since both the in-use notice and the canbus pages read
    // m_devIndex.
    m_devIndex = m_ctrlDevIndex->currentData().toInt();
    showInUse();
    // Which interfaces a canbus device has depends on its index.
    for (const Model &m : kModels) {
        if (m.select == m_devSelect && m.kind == CanbusPage) buildPages(m_devSelect);
    }
}

void UiOpenDevice::ChangedCanDevType(int nType)
{
    m_devType = nType;
}

void UiOpenDevice::showInUse()
{
    const bool inUse = m_inUse.contains(m_devIndex);
    if (inUse)
        m_lblInUse->setText(tr("The adapter at index %1 is in use by another program.").arg(m_devIndex));
    m_lblInUse->setVisible(inUse);
}

QString UiOpenDevice::describeFailure(quint32 code) const
{
    // The general text for the code is the answer unless the canbus configuration itself has an
    // error to report; a sound configuration leaves it in place.
    QString why = vcierrors::text(code);
    // The canbus module's configuration is read here as the module reads it, so the dialog can
    // name the file and line, the plugin or the interface.
    if (m_devType == VCI_DEV_CANBUS && (code & (VCI_ERR_CONFIG | VCI_ERR_PLUGIN | VCI_ERR_NO_DEVICE))) {
        const QString kernelModules =
            canbus::libraryFolderOf(reinterpret_cast<const void *>(&VCI_OpenDevice)) +
            QStringLiteral("/kerneldlls");
        const canbus::DeviceConfig config = canbus::resolveDevice(unsigned(m_devIndex), kernelModules);
        if (!config.errorText.isEmpty()) why = config.errorText;
    }
    return why;
}

// Opens the device and sets up its channels, ending the dialog either way: with 1 on success, or
// with kFailed and a reason in m_failure. After a failure the device is not left open and the
// stored choice is unchanged.
void UiOpenDevice::accept()
{
    // The open call takes a single reserved value for the whole device, so the first page provides
    // it; without pages it is 0.
    const int reserved = m_pages.isEmpty() ? 0 : m_pages.first()->openReserved();
    DevCan &dev = DevCan::instance();
    m_failure.clear();
    if (dev.openDevice(ulong(m_devType), ulong(m_devIndex), ulong(reserved)) != 1) {
        m_failure = describeFailure(dev.openError());
        done(kFailed);
        return;
    }
    // A channel that cannot be initialised has closed the device: the open failed.
    for (int ch = 0; ch < m_pages.size(); ++ch) {
        if (!m_pages.at(ch)->apply()) {
            VCI_ERR_INFO info{};
            // The channel's error is fetched before the device is closed below.
            dev.readErrInfo(ulong(ch), &info);
            const QString why = describeFailure(info.ErrCode);
            m_failure = why.isEmpty() ? tr("Channel %1 could not be set up.").arg(ch)
                                      : tr("Channel %1: %2").arg(ch).arg(why);
            // The failed apply() may already have closed the device, so it is closed here only if
            // it is still open.
            if (dev.isOpen()) dev.closeDevice();
            done(kFailed);
            return;
        }
    }
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kOrganisation),
                       QLatin1String(kInitApplication));
    settings.setValue(QStringLiteral("devSelect"), m_devSelect);
    settings.setValue(QStringLiteral("devType"), m_devType);
    settings.setValue(QStringLiteral("devIndex"), m_devIndex);
    QDialog::accept();
}

void UiOpenDevice::retranslate()
{
    setWindowTitle(tr("Open Device"));
    m_lblDevice->setText(tr("   Device:"));
    m_lblIndex->setText(tr("    Index:"));
    m_buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Ok"));
    m_buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    // The notice contains translated text with the index filled in, so it is composed again here.
    // The constructor also relies on this call to show it the first time.
    showInUse();
}

void UiOpenDevice::changeEvent(QEvent *event)
{
    // Lets an open dialog follow a change of the application's language.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDialog::changeEvent(event);
}
