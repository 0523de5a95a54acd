// Time of one refresh (updateList) of a frame table over buffers of 30,000 and
// 10,000,000 frames: in normal mode, with both Δt columns and adapter time (the frames stored
// before the columns were chosen, so every row's interval is looked for once), and in watch
// mode in first-seen and in identifier order. Runs offscreen; prints its figures.
//   bench_framelist [refreshes]
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "coremetatypes.h"
#include "framelist/uicanobjlistwidget.h"
#include "trellmonresources.h"
#include "ulbuffer.h"
#include "ulglobalset.h"

namespace {
const int kChannel = 0;

void fill(int frames, bool watch)
{
    UlGlobalSet::instance().watch = watch;
    UlBuffer &buffer = UlBuffer::instance(kChannel);
    buffer.setMaxCount(frames);
    buffer.reset();
    std::vector<VCI_CAN_OBJ> batch(1000);
    for (int done = 0; done < frames;) {
        const int n = std::min(int(batch.size()), frames - done);
        for (int i = 0; i < n; ++i) {
            VCI_CAN_OBJ &f = batch[size_t(i)];
            f = VCI_CAN_OBJ{};
            // In watch mode every frame is its own identifier, so the watch list is as long.
            f.ID = watch ? uint32_t(done + i) : uint32_t((done + i) & 0x7FF);
            f.ExternFlag = watch ? 1 : 0;
            f.TimeStamp = uint32_t(done + i + 1);
            f.DataLen = 8;
            for (int k = 0; k < 8; ++k)
                f.Data[k] = uint8_t(done + i + k);
        }
        buffer.addFrame(batch.data(), n, false);
        done += n;
    }
}

struct Figures
{
    double median, p95, max;
};

Figures measure(UiCanObjListWidget &table, int refreshes, bool paint)
{
    std::vector<double> us;
    us.reserve(size_t(refreshes));
    QElapsedTimer clock;
    for (int i = 0; i < refreshes; ++i) {
        // Alternate between the newest frames and a place in the middle, as a user would.
        if (i % 2)
            table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum() / 2);
        clock.start();
        table.updateList();
        if (paint)
            table.viewport()->repaint();
        us.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 95 / 100], us.back()};
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    initTrellmonResources();
    QApplication app(argc, argv);
    registerCoreMetaTypes();
    const int refreshes = argc > 1 ? std::max(10, atoi(argv[1])) : 200;

    std::printf("frame table refresh (updateList), %d refreshes each, microseconds\n", refreshes);
    std::printf("%-8s %10s %10s %10s %10s | %10s %10s\n", "mode", "frames", "median", "p95", "max",
                "+paint med", "+paint p95");
    UlChannelOptions &options = UlGlobalSet::instance().channel[kChannel];
    const char *const modes[] = {"normal", "dt+time", "watch", "watch-id"};
    for (int mode = 0; mode < 4; ++mode) {
        const bool watch = mode >= 2;
        options.deltaColumns = mode == 1 ? UlChannelOptions::DeltaById | UlChannelOptions::DeltaInList : 0;
        options.timeMode = mode == 1 ? UlChannelOptions::AdapterTime : UlChannelOptions::ClockTime;
        options.watchById = mode == 3;
        for (int frames : {30000, 10000000}) {
            fill(frames, watch);
            UiCanObjListWidget table(nullptr, kChannel);
            table.onManualScroll();
            table.resize(900, 400);
            table.show();
            QCoreApplication::processEvents();
            table.updateList(); // first layout
            const Figures plain = measure(table, refreshes, false);
            const Figures painted = measure(table, refreshes, true);
            const int count = watch ? UlBuffer::instance(kChannel).countW() : UlBuffer::instance(kChannel).count();
            std::printf("%-8s %10d %10.1f %10.1f %10.1f | %10.1f %10.1f\n", modes[mode], count,
                        plain.median, plain.p95, plain.max, painted.median, painted.p95);
            std::fflush(stdout);
        }
    }
    UlGlobalSet::instance().watch = false;
    options.deltaColumns = 0;
    options.timeMode = UlChannelOptions::ClockTime;
    options.watchById = false;
    UlBuffer::instance(kChannel).setMaxCount(UlBuffer::kDefaultMaxCount);
    return 0;
}
