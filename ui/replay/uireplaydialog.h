// Plays an opened log (or any channel's frames) onto a started channel: timing, looping,
// the identifiers to send, progress and Stop.
#ifndef UIREPLAYDIALOG_H
#define UIREPLAYDIALOG_H

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class ReplayEngine;
class UiTabSend;
class UlBuffer;

class UiReplayDialog : public QDialog
{
    Q_OBJECT
public:
    // A channel the frames can go to: its number, the name shown, and its send tab, whose
    // write thread sends them.
    struct Target
    {
        int channel = 0;
        QString name;
        QPointer<UiTabSend> sendTab;
    };

    UiReplayDialog(UlBuffer *source, const QString &title, const QList<Target> &targets,
                   QWidget *parent = nullptr);
    ~UiReplayDialog() override;

    bool isPlaying() const;
    ReplayEngine *engine() const { return m_engine; }

    // Identifiers from a text of hexadecimal numbers separated by blanks, commas or
    // semicolons; false (with the bad piece in *bad) when one does not convert.
    static bool parseIds(const QString &text, QSet<quint32> *ids, QString *bad);

public slots:
    void startReplay();
    void stopReplay();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void updateProgress();
    void onEngineFinished();

private:
    void retranslate();
    void setPlaying(bool playing);
    // Ends a run, finished or stopped: the channel's pages may send again.
    void finishRun(bool stopped);

    UlBuffer *m_source;
    QString m_title;
    QList<Target> m_targets;
    ReplayEngine *m_engine = nullptr;
    QPointer<UiTabSend> m_sendTab; // the target of the run in progress
    QTimer m_progressTimer;
    bool m_stopRequested = false;

    QLabel *m_sourceLabel;
    QLabel *m_targetLabel;
    QComboBox *m_targetCombo;
    QRadioButton *m_recordedRadio;
    QRadioButton *m_scaledRadio;
    QDoubleSpinBox *m_speedSpin;
    QRadioButton *m_fastRadio;
    QCheckBox *m_loopCheck;
    QLabel *m_idsLabel;
    QLineEdit *m_idsEdit;
    QProgressBar *m_progress;
    QLabel *m_statusLabel;
    QPushButton *m_startButton;
    QPushButton *m_stopButton;
    QPushButton *m_closeButton;
};

#endif
