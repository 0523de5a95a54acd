// The task file reader on arbitrary bytes, filling a real task page: a file it refuses leaves
// the page's rows as they were, and every row of a file it takes is one the editors allow.
#include "sendtab/sendtask.h"
#include "sendtab/uitabsendtaskpage.h"
#include "taskfile/xmltaskreader.h"

#include <cstdint>
#include <cstdlib>
#include <QApplication>
#include <QBuffer>
#include <QTableWidget>

static UiTabSendTaskPage *page;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    page = new UiTabSendTaskPage(nullptr, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Page = UiTabSendTaskPage;
    QTableWidget *table = page->table();
    page->setTasks({toTaskObj(SendTask())});

    QBuffer in;
    in.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly | QIODevice::Text);
    xmlTaskReader reader(page);
    if (!reader.readFile(&in)) {
        if (table->rowCount() != 1 || table->item(0, Page::ColFrames)->data(Qt::UserRole).toInt() != 1)
            std::abort();
        return 0;
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column : {Page::ColSendMode, Page::ColFormat, Page::ColType, Page::ColFrames,
                           Page::ColIdRule, Page::ColDataRule, Page::ColTimes, Page::ColInterval}) {
            const int value = table->item(row, column)->data(Qt::UserRole).toInt();
            if (value < Page::valueMinimum(column) || value > Page::valueMaximum(column)) std::abort();
        }
    }
    return 0;
}
