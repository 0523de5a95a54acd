#ifndef TRELLMON_TESTSUPPORT_H
#define TRELLMON_TESTSUPPORT_H

// Shared pieces of the program's widget tests: a private settings folder and device root
// per test program, message boxes answered without blocking, and modal dialogs driven
// from a timer.

#include <functional>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/uimessagebox.h"
#include "coremetatypes.h"
#include "trellmonresources.h"

// Every message box the code under test showed, answered with Ok.
struct MessageLog
{
    struct Entry
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };
    QList<Entry> entries;

    MessageLog()
    {
        UiMessageBox::setResponder(
            [this](QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) {
                entries.append({icon, title, text});
                return int(QMessageBox::Ok);
            });
    }
    ~MessageLog() { UiMessageBox::setResponder(nullptr); }
    QStringList texts() const
    {
        QStringList out;
        for (const Entry &e : entries)
            out << e.text;
        return out;
    }
};

// Runs `action` on the next modal dialog once it is up (polled from the event loop, so
// it works for dialogs started with exec()).
inline void onNextModal(std::function<void(QDialog *)> action, int timeoutMs = 10000)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, timeoutMs] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog && clock->elapsed() < timeoutMs) return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (dialog) action(dialog);
    });
    timer->start(10);
}

#define TRELLMON_TEST_MAIN(TestObject)                                                                       \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        QTemporaryDir config;                                                                                \
        QTemporaryDir devices;                                                                               \
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());                                             \
        qputenv("HOSTLINK_DEVICE_ROOT", devices.path().toLocal8Bit());                                       \
        initTrellmonResources();                                                                             \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        registerCoreMetaTypes();                                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

#endif
