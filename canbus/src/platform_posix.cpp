/*
 * Asks the dynamic linker which loaded file holds an address, giving its folder.
 */
#include "canbus/canbusconfig.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace canbus {

QString libraryFolderOf(const void *symbol)
{
    Dl_info info{};
    // dladdr returns 0 on failure, not on success.
    if (dladdr(symbol, &info) == 0 || !info.dli_fname) return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace canbus
