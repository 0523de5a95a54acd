/*
 * Converts the flat SendTask of the send pages to and from the grouped taskObj, and reads and
 * writes the send settings held in the UlGlobalSet singleton. The conversions mirror each other
 * for a single frame only: fromTaskObj reads just the first frame of the first group, so further
 * frames are lost on a round trip.
 */
#include "sendtask.h"

#include "canobj.h"
#include "taskobj.h"
#include "ulglobalset.h"

#include <cstring>

taskObj toTaskObj(const SendTask &task)
{
    CanObj frame;
    frame.ID = task.id;
    frame.TimeStamp = 0;
    frame.TimeFlag = 0;
    frame.SendType = task.sendType;
    frame.RemoteFlag = task.remote;
    frame.ExternFlag = task.extended;
    frame.DataLen = task.dataLen;
    // Copies all 8 bytes whatever dataLen says, so bytes beyond the length are kept too.
    std::memcpy(frame.Data, task.data, 8);

    CanData group;
    group.push(frame);

    taskObj obj;
    obj.groups.enqueue(group);
    obj.frames = task.frames;
    obj.interval = task.interval;
    obj.times = task.times;
    obj.idRule = task.idRule;
    obj.dataRule = task.dataRule;
    return obj;
}

SendTask fromTaskObj(const taskObj &obj)
{
    SendTask task;
    task.frames = obj.getFrames();
    task.interval = obj.getInterval();
    task.times = obj.getTimes();
    task.idRule = obj.idRule;
    task.dataRule = obj.dataRule;
    if (obj.size() > 0 && !obj.at(0).isEmpty()) {
        const CanObj frame = obj.at(0).at(0);
        task.id = frame.ID;
        task.sendType = frame.SendType;
        task.remote = frame.RemoteFlag;
        task.extended = frame.ExternFlag;
        // Cut to the size of data, so 12 becomes 8 and loops up to dataLen stay inside the array.
        task.dataLen = frame.DataLen > 8 ? 8 : frame.DataLen;
        std::memcpy(task.data, frame.Data, 8);
    }
    return task;
}

bool idFormatLeftAligned()
{
    return UlGlobalSet::instance().idFormat == UlGlobalSet::IdAlignLeft;
}

int sendStrategy(int channel)
{
    return UlGlobalSet::instance().channel[channel].sendStrategy;
}

void setSendStrategy(int channel, int strategy)
{
    UlGlobalSet::instance().channel[channel].sendStrategy = strategy;
}

void setTaskRunning(int channel, bool running)
{
    UlGlobalSet::instance().channel[channel].taskRunning = running;
}
