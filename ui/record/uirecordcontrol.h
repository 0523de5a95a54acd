#ifndef UIRECORDCONTROL_H
#define UIRECORDCONTROL_H

#include <QObject>
#include <QTimer>

class ChannelRecorder;
class QAction;
class QLabel;
class QToolBar;
class QWidget;

// The channel window's Record action: streams every frame of the channel to a file, in any
// of the save formats, until Record is pressed again or the window closes. The tool bar shows
// the file, the frames written and the file's size meanwhile. The writing runs off the GUI
// thread; a write failure stops the recording with a message, and the file keeps every frame
// written before it.
class UiRecordControl : public QObject
{
    Q_OBJECT
public:
    UiRecordControl(QWidget *window, int channel, QToolBar *tools);
    ~UiRecordControl() override;

    QAction *action() const { return m_action; }
    QLabel *statusLabel() const { return m_label; }
    ChannelRecorder *recorder() const { return m_recorder; }
    bool isRecording() const;

    // Refresh period of the status text.
    static constexpr int kStatusMs = 500;

public slots:
    void onRecord(bool checked);
    void stop();

private slots:
    void onFailed(const QString &error);
    void updateStatus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    static QString sizeText(qint64 bytes);

    QWidget *m_window;
    ChannelRecorder *m_recorder;
    QAction *m_action;
    QLabel *m_label;
    QTimer m_timer;
    int m_channel = 0;
    quint64 m_lostAtStart = 0; // the channel's lost-frame count when recording began
};

#endif
