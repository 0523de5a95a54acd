// The send tab's "Task" page: an editable list of send tasks, sent once in order or in a cycle.
#ifndef UITABSENDTASKPAGE_H
#define UITABSENDTASKPAGE_H

#include "taskobj.h"
#include "uitabsendpage.h"

class QAction;
class QMenu;
class QTableWidget;
class UcTabSendTaskDelegate;

namespace Ui {
class UiTabSendTaskPage;
}

class UiTabSendTaskPage : public UiTabSendPage
{
    Q_OBJECT
public:
    enum Column {
        ColName,
        ColSendMode,
        ColId,
        ColFormat,
        ColType,
        ColData,
        ColFrames,
        ColIdRule,
        ColDataRule,
        ColTimes,
        ColInterval,
        ColumnCount
    };

    // The ColName item's role holding the DBC message a row was last set from (empty: none).
    static constexpr int MessageRole = Qt::UserRole + 1;

    // The send strategies offered by the strategy button (the channel's send strategy).
    enum Strategy { StrategyOrderly, StrategyRecyclable, StrategyConcurrent, StrategyCount };

    explicit UiTabSendTaskPage(QWidget *parent = nullptr, int channel = 0);
    ~UiTabSendTaskPage() override;

    QTableWidget *table() const;
    void disableSending() override;

    // Whether the table holds tasks that differ from what was last saved or loaded.
    bool hasUnsavedTasks() const;

    // Task files' own extension, added when a name without one is typed.
    static constexpr const char *kFileSuffix = "task";

    // The choices of the combo box columns: how many, their untranslated and shown texts.
    static int choiceCount(int column);
    static const char *choiceSource(int column, int value);
    static QString choiceText(int column, int value);
    // The range the editor of a number or choice column allows; a task file is held to it.
    static int valueMinimum(int column);
    static int valueMaximum(int column);
    // Replaces every row by the given tasks, in order, each linked to the message of the same
    // index in messages (when there is one and it is not empty).
    void setTasks(const QList<taskObj> &tasks, const QStringList &messages = {});
    // The DBC message a row is linked to, or empty.
    QString rowMessage(int row) const;
    void setRowMessage(int row, const QString &message);
    int strategy() const;
    // Sets the channel's send strategy, the button's icon and the checked menu entry.
    void setStrategy(int strategy);

signals:
    void start(taskQueue queue);
    void stop();
    void maxIdErrorSignal();
    void idFormatChangedSignal();

public slots:
    void addTask(const taskObj &task);
    void onAddTask();
    void onDelTask();
    void upTask();
    void downTask();
    void saveTasks();
    void loadTasks();
    void startSendData();
    void stopSendData();
    void onIdFormatChanged();
    void onStrategicChanged();
    void onStrategicOrder();
    void onStrategicRecycle();
    void onStrategicConcurrent();
    // Opens the signal editor for a row and writes its frame back on Ok.
    void editRowSignals(int row);
    void onEditSignals();
    void onActive() override;
    void onAnswerTaskRunning(bool running) override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void setupTable();
    void setHeaders();
    void setCell(int row, int column, const QString &text, const QVariant &value);
    void selectRow(int row);
    void swapRows(int a, int b);
    void retranslateStrategy();
    void onTableMenu(const QPoint &pos);
    // The rows as the task file holds them: what saving would write.
    QByteArray fileImage() const;
    QString fileFilter() const;

    Ui::UiTabSendTaskPage *ui;
    UcTabSendTaskDelegate *m_delegate;
    QAction *m_strategyActions[StrategyCount] = {};
    QMenu *m_strategyMenu = nullptr;
    QString m_lastSaveName;
    QByteArray m_savedImage;
    // The identifier format the rows are written in: converting twice would corrupt them.
    int m_rowsLeftAligned;
};

#endif
