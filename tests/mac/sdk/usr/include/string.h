// Strings as Darwin has them: glibc's, without explicit_bzero (Darwin's is memset_s).
#ifndef SDK_STRING_H
#define SDK_STRING_H

#include_next <string.h>
#pragma GCC poison explicit_bzero

#endif
