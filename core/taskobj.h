#ifndef TASKOBJ_H
#define TASKOBJ_H

#include "candata.h"
#include <QObject>
#include <QQueue>

// One send task: a frame template and the rules to repeat and vary it.
class taskObj : public QObject
{
    Q_OBJECT
public:
    taskObj();
    explicit taskObj(QObject *parent);
    taskObj(const taskObj &other);
    taskObj &operator=(const taskObj &other);

    CanData at(int i) const; // an empty group when out of range
    int size() const;
    int getInterval() const { return interval; }
    int getTimes() const { return times; }
    int getFrames() const { return frames; }

    QQueue<CanData> groups; // the first frame of the first group is the template
    int frames = 0;         // frames per repetition
    int interval = 0;       // ms between repetitions
    int times = 0;          // repetitions
    int idRule = 0;         // 1: increase the identifier from frame to frame
    int dataRule = 0;       // 1: increase the data from frame to frame
};

typedef QQueue<taskObj> taskQueue;

#endif
