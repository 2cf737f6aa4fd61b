// For Apple targets clang defines __nonnull as the nullability keyword; glibc's headers use the
// same name for their nonnull attribute macro, so it is theirs while they are read.
#undef __nonnull
#include_next <sys/cdefs.h>
