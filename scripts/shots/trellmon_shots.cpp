// Makes the README's screenshots: runs the program's main window on the adapters of the
// device root ($HOSTLINK_DEVICE_ROOT, an emulator with demo traffic), works it as a user would
// (open the device, tile the channels, watch, signals, send tab, bus status, an opened log) in each
// language and saves
// each view as a PNG. Run by scripts/screenshots under Xvfb.
//   trellmon-shots OUTPUT_FOLDER
#include <cstdio>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>

#include "busstatus/uibusstatus.h"
#include "channel/uimdichildcangen.h"
#include "channel/uimdichildtools.h"
#include "common/uimessagebox.h"
#include "coremetatypes.h"
#include "dbclist.h"
#include "devcan.h"
#include "framelist/uicanobjlistwidget.h"
#include "logfile/logwriter.h"
#include "logview/uimdichildlog.h"
#include "sendtab/uitabsend.h"
#include "sendtab/uitabsendtaskpage.h"
#include "signals/uisignalpanel.h"
#include "trellmon.h"
#include "trellmonresources.h"
#include "uimdiarea.h"
#include "ulbuffer.h"

namespace {

void pause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Clicks Ok on the open-device dialog once it is up; the dialog itself picks the attached adapter.
void acceptNextDialog()
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
    });
    timer->start(20);
}

bool save(QWidget *widget, const QString &folder, const QString &name)
{
    // Few colours in a window: a palette keeps the files small and the text sharp.
    const QImage image =
        widget->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!image.save(path, "PNG", 0)) { // quality 0: the strongest compression
        std::fprintf(stderr, "trellmon-shots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

QList<UiMdiChildCanGen *> channelWindows(Trellmon &window)
{
    QList<UiMdiChildCanGen *> list;
    for (QMdiSubWindow *sub : window.mdiArea()->subWindowList(QMdiArea::CreationOrder))
        if (auto *child = qobject_cast<UiMdiChildCanGen *>(sub->widget())) list << child;
    return list;
}

} // namespace

int main(int argc, char *argv[])
{
    initTrellmonResources();
    QApplication app(argc, argv);
    applyTrellmonStyle();
    registerCoreMetaTypes();
    if (argc != 2) {
        std::fprintf(stderr, "Usage: trellmon-shots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The tasks added for the send tab are not kept.
    UiMessageBox::setResponder([](QWidget *, QMessageBox::Icon icon, const QString &, const QString &text) {
        if (icon != QMessageBox::Question)
            std::fprintf(stderr, "trellmon-shots: message: %s\n", qPrintable(text));
        return int(QMessageBox::Discard);
    });

    Trellmon window;
    window.show();
    auto action = [&window](const char *name) { return window.findChild<QAction *>(QLatin1String(name)); };
    bool ok = true;
    for (const char *language : {"en", "zh"}) {
        const QString suffix = QStringLiteral("-") + QLatin1String(language);
        action(language[0] == 'e' ? "actLanguage_en" : "actLanguage_zh")->trigger();
        pause(200);

        acceptNextDialog();
        window.openDevice();
        const QList<UiMdiChildCanGen *> channels = channelWindows(window);
        if (!DevCan::instance().isOpen() || channels.size() < 2) {
            std::fprintf(stderr, "trellmon-shots: no two-channel adapter opened\n");
            return 1;
        }

        // Both channels side by side, with live traffic.
        action("actSubWindow")->trigger();
        action("actTile")->trigger();
        pause(3000);
        ok &= save(&window, folder, QStringLiteral("main") + suffix);

        // Watch mode: one row per identifier, changed bytes marked.
        action("actTabbed")->trigger();
        action("actWatch")->trigger();
        pause(2500);
        ok &= save(&window, folder, QStringLiteral("watch") + suffix);
        action("actWatch")->trigger();

        // The demo DBC on channel 0: an engine frame's signals under the table, then the watch
        // view with the signals of every message.
        DbcList::channel(0)->setFiles({QStringLiteral(TRELLMON_DEMO_DBC)});
        UiMdiChildCanGen *first = channels.first();
        for (QMdiSubWindow *sub : window.mdiArea()->subWindowList())
            if (sub->widget() == first) window.mdiArea()->setActiveSubWindow(sub);
        // The send area folded away: the shots are about the table and its signals.
        const QList<int> sizes = first->splitter()->sizes();
        int height = 0;
        for (int h : sizes)
            height += h;
        first->splitter()->setSizes({height * 45 / 100, height - height * 45 / 100, 0});
        pause(1200);
        // Held still, so that the selected row and the signals show the same frame.
        action("actManualScroll")->trigger();
        pause(600);
        UiCanObjListWidget *table = first->frameTable();
        for (int r = std::min(table->rowCount(), table->visibleRowCount() - 1) - 1; r >= 0; --r) {
            UlCanObj o;
            const int p = table->item(r, 0)->data(Qt::UserRole).toString().toInt();
            if (p >= 0 && UlBuffer::instance(0).getObj(p, o) && o.frame.ID == 0x0C0) {
                table->selectRow(r);
                break;
            }
        }
        pause(1000);
        ok &= save(&window, folder, QStringLiteral("signals") + suffix);
        table->clearSelection();
        action("actAutoScroll")->trigger();
        action("actWatch")->trigger();
        pause(3000);
        ok &= save(&window, folder, QStringLiteral("signalwatch") + suffix);
        action("actWatch")->trigger();
        DbcList::channel(0)->setFiles({});
        first->splitter()->setSizes(sizes);

        // The send tab's task page with a few tasks.
        UiTabSendTaskPage *tasks = channels.first()->sendTab()->taskPage();
        for (int i = 0; i < 3; ++i)
            tasks->onAddTask();
        channels.first()->sendTab()->setCurrentIndex(1);
        pause(800);
        ok &= save(&window, folder, QStringLiteral("send") + suffix);
        channels.first()->sendTab()->setCurrentIndex(0);

        UiBusStatus::showBusStatus();
        pause(2500);
        QWidget *status = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<UiBusStatus *>(w) && w->isVisible()) status = w;
        if (status)
            ok &= save(status, folder, QStringLiteral("busstatus") + suffix);
        else
            ok = false;
        UiBusStatus::closeBusStatus();

        // An opened log: what channel 0 received, saved as ASC, with both Δt columns.
        QTemporaryDir dir;
        const QString capture = dir.filePath(QStringLiteral("demo.asc"));
        QList<LogFrame> frames;
        const qint64 startUs = QDateTime::currentMSecsSinceEpoch() * 1000;
        UlBuffer &live = UlBuffer::instance(0);
        for (int i = 0; i < live.count(); ++i) {
            UlCanObj o;
            if (live.getObj(i, o) && !o.isSend())
                frames << LogFrame::fromVci(o.frame, 0, false, startUs + qint64(o.frame.TimeStamp) * 100);
        }
        std::unique_ptr<LogWriter> writer = LogWriter::create(LogWriter::Asc);
        if (writer->open(capture, startUs, 1) && writer->write(frames.constData(), int(frames.size())) &&
            writer->close()) {
            window.closeDevice();
            if (UiMdiChildLog *log = window.openLogFiles({capture}).value(0)) {
                log->tools()->findChild<QAction *>(QStringLiteral("actDeltaById"))->trigger();
                log->tools()->findChild<QAction *>(QStringLiteral("actDeltaInList"))->trigger();
                pause(1200);
                ok &= save(&window, folder, QStringLiteral("log") + suffix);
                log->parentWidget()->close();
            } else {
                ok = false;
            }
        } else {
            ok = false;
        }
        window.closeDevice();
        pause(300);
    }
    window.close();
    return ok ? 0 : 1;
}
