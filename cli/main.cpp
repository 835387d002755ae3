#include "cli/clicommand.h"
#include "engine/filenamecodec.h"
#include "metadata/metadatareaders.h"
#include "transliteration/icutransliterator.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#endif

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // Large arrays come and go between the stages of a long batch (listing, order,
    // plan): kept in the heap, the next stage reuses their pages instead of asking the
    // system for fresh ones, page by page. The process is short-lived.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // The heap grows by 256 MB of address space at a time, which costs nothing until it
    // is written, and that space is asked for in 2 MB pages where the system has them:
    // one fault for 512 pages of a million items instead of one per 4 KB.
    mallopt(M_TOP_PAD, 256 << 20);
    const auto heapStart = reinterpret_cast<quintptr>(sbrk(0));
    // More than the heap has free, so that it grows now (volatile: kept though unused).
    void *volatile grown = malloc(1 << 20);
    free(grown);
    const auto heapEnd = reinterpret_cast<quintptr>(sbrk(0));
    constexpr quintptr hugePage = 2 << 20;
    const quintptr advised = (heapStart + hugePage - 1) & ~(hugePage - 1);
    if (heapEnd > advised)
        madvise(reinterpret_cast<void *>(advised), heapEnd - advised, MADV_HUGEPAGE);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaly-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSALY_VERSION));
    // Taken from argv as file names are read, so that a path or a text that is not
    // UTF-8 (a Latin-1 byte to find) arrives whole.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(decodeFileName(argv[i]));
    installMetadataReader();
    installAsciiTransliterator();
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    QTextStream err(stderr);
    return runCliCommand(arguments, out, err, ::isatty(STDOUT_FILENO) == 1);
}
