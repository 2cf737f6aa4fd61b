// The C library behind this SDK is the host's glibc. A Mac's C library offers POSIX 2008 and the
// BSD calls without being asked; glibc does so when asked like this (and not its GNU extensions,
// which a Mac lacks).
#ifndef _DEFAULT_SOURCE
#define _DEFAULT_SOURCE 1
#endif
#ifndef _XOPEN_SOURCE
#define _XOPEN_SOURCE 700
#endif
#include_next <features.h>
