// A stand-in for a things: handler in the benchmarks: appends the CLOCK_MONOTONIC time at which
// its main ran to the file its first argument names, then stays up for as long as its second
// argument says (in milliseconds), as a handler that keeps running does.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

int main(int argc, char **argv)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (argc < 2)
        return 2;
    FILE *out = fopen(argv[1], "a");
    if (!out)
        return 1;
    fprintf(out, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    fclose(out);
    if (argc > 2 && argv[2][0] != '%') // "%u" when the desktop entry leaves it out
        usleep(useconds_t(atoi(argv[2])) * 1000);
    return 0;
}
