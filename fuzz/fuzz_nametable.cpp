// The name table: strict UTF-8, then fields, quotes, keys and paths; a table that is
// read names an item by path or by name, or leaves it its own name.
#include "engine/nametable.h"
#include "engine/tessalyerror.h"
#include "filelist/textfiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const QString text =
            decodeUtf8Strictly(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        const NameTable table = NameTable::parse(text, QStringLiteral("/base"));
        RenameItems items{makeRenameItem(QStringLiteral("/base/a.txt")),
                          makeRenameItem(QStringLiteral("/other/a.txt"))};
        applyNameTable(items, table);
        for (const RenameItem &item : items) {
            // A name the table gives is never empty; an item it does not name keeps its own.
            if (item.newName.isEmpty())
                std::abort();
            if (!table.find(item) && item.newName != item.fileName)
                std::abort();
        }
    } catch (const TessalyError &) {
    }
    return 0;
}
