// The wildcard masks of Folder Options and the list's filter text, each matched against
// a name: any mask text and any name, in both letter-case modes.
#include "filelist/namefilter.h"
#include "filelist/wildcardmasks.h"
#include "fuzz/fuzzinput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QString> texts = fuzzTexts(data, size, 2);
    const QString &masks = texts.at(0);
    const QString &name = texts.at(1);
    WildcardMasks(masks, Qt::CaseSensitive).matches(name);
    WildcardMasks(masks, Qt::CaseInsensitive).matches(name);
    NameFilter(masks).matches(name);
    return 0;
}
