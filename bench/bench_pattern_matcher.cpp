// The pattern search's worst case: many "*" over a long run of one character with no match, on
// runs of 1 and 4 MB. Prints each time beside the anchor and the goal; equal MB/s for both sizes
// mean the time grows linearly with the text.
#include "core/sql/PatternMatcher.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

int main()
{
    const QString pattern = QStringLiteral("a*a*a*a*a*a*a*a*a*a*x");
    const QString compiled = CompileRegExp(pattern);
    std::printf("pattern %s over a run of \"a\" without an \"x\" (anchor: backtracking, exponential, did not end "
                "for a run of 100; goal: linear, >= 20 MB/s)\n",
                pattern.toLatin1().constData());
    for (int mb : {1, 4}) {
        const QString run(mb * 1000 * 1000, u'a');
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            int length = 0;
            if (FindRegExp(run, 1, compiled, false, length) != 0) {
                std::fprintf(stderr, "a match where there is none\n");
                return 1;
            }
            best = std::min(best, timer.nsecsElapsed() / 1e9);
        }
        std::printf("  %d MB: %8.1f ms  %8.1f MB/s\n", mb, best * 1000, mb / best);
    }
    return 0;
}
