// Loaded with LD_PRELOAD, notes the CPU time a process has used (all its threads) when it
// makes its first renameat2 that may not replace anything: the work a renamer does before
// it renames a file. Writes "USER SYSTEM WALL" in seconds to the file FIRST_RENAME_REPORT
// names, then renames as asked; WALL is the time since FIRST_RENAME_START (the realtime
// clock in nanoseconds, `date +%s%N` just before the command), or 0 without it. The undo
// log's own exchange (RENAME_EXCHANGE) does not count.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

typedef int (*Renameat2)(int, const char *, int, const char *, unsigned int);

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    static Renameat2 next;
    static int noted;
    if (!next)
        next = (Renameat2)dlsym(RTLD_NEXT, "renameat2");
    if (!noted && (flags & RENAME_NOREPLACE)) {
        noted = 1;
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const char *start = getenv("FIRST_RENAME_START");
        const double wall =
            start ? (double)now.tv_sec + (double)now.tv_nsec / 1e9 - (double)atoll(start) / 1e9
                  : 0.0;
        struct rusage usage;
        const char *report = getenv("FIRST_RENAME_REPORT");
        FILE *out = report ? fopen(report, "w") : NULL;
        if (out && getrusage(RUSAGE_SELF, &usage) == 0) {
            fprintf(out, "%ld.%06ld %ld.%06ld %.6f\n", (long)usage.ru_utime.tv_sec,
                    (long)usage.ru_utime.tv_usec, (long)usage.ru_stime.tv_sec,
                    (long)usage.ru_stime.tv_usec, wall);
        }
        if (out)
            fclose(out);
    }
    return next(fromFolder, from, toFolder, to, flags);
}
