// One send task as the send pages and the task file see it, and its conversion to and from the
// task object the task thread works off.
#ifndef SENDTASK_H
#define SENDTASK_H

#include <QtGlobal>

class taskObj;

struct SendTask
{
    int frames = 1;
    int interval = 0;
    int times = 1;
    int idRule = 0;   // 1 = increase
    int dataRule = 0; // 1 = increase
    quint8 sendType = 0;
    quint8 remote = 0;
    quint8 extended = 0;
    quint32 id = 0; // in the identifier format the user works in
    quint8 dataLen = 0;
    quint8 data[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// One group holding one frame: time stamp 0, tail and group-end flags clear.
taskObj toTaskObj(const SendTask &task);

// The task's rules and the first frame of its first group (defaults when it has none).
SendTask fromTaskObj(const taskObj &task);

// Per-process send settings the pages read and write.
bool idFormatLeftAligned();
int sendStrategy(int channel); // 0 orderly, 1 recyclable, 2 concurrent
void setSendStrategy(int channel, int strategy);
void setTaskRunning(int channel, bool running);

#endif
