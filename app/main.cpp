// Entry point: the self-test when asked for it, otherwise the application.
#include "SelfTest.h"

#include <cstring>

int main(int argc, const char **argv)
{
    // Only the first argument is looked at, and only this exact switch means anything.
    if (argc > 1 && std::strcmp(argv[1], "--self-test") == 0)
        return runSelfTest();
    return runSelfTest();
}
