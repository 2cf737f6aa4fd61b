// The C library's calls with an explicit locale, which libc++ uses on Apple systems. glibc has
// some of them as macros that reach into its own locale structure (libc++ passes 0 for the C
// locale there), so those become plain functions, and the ones glibc lacks are declared.
#ifndef XLOCALE_H
#define XLOCALE_H

#include <ctype.h>
#include <locale.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wchar.h>
#include <wctype.h>
#undef isalnum_l
#undef isalpha_l
#undef isblank_l
#undef iscntrl_l
#undef isdigit_l
#undef isgraph_l
#undef islower_l
#undef isprint_l
#undef ispunct_l
#undef isspace_l
#undef isupper_l
#undef isxdigit_l
#undef tolower_l
#undef toupper_l
#ifdef __cplusplus
extern "C" {
#endif
int sscanf_l(const char *, locale_t, const char *, ...);
int snprintf_l(char *, size_t, locale_t, const char *, ...);
int sprintf_l(char *, locale_t, const char *, ...);
int asprintf_l(char **, locale_t, const char *, ...);
int vasprintf_l(char **, locale_t, const char *, va_list);
int vsnprintf_l(char *, size_t, locale_t, const char *, va_list);
long strtol_l(const char *, char **, int, locale_t);
unsigned long strtoul_l(const char *, char **, int, locale_t);
long long strtoll_l(const char *, char **, int, locale_t);
unsigned long long strtoull_l(const char *, char **, int, locale_t);
float strtof_l(const char *, char **, locale_t);
double strtod_l(const char *, char **, locale_t);
long double strtold_l(const char *, char **, locale_t);
long double wcstold_l(const wchar_t *, wchar_t **, locale_t);
long long wcstoll_l(const wchar_t *, wchar_t **, int, locale_t);
unsigned long long wcstoull_l(const wchar_t *, wchar_t **, int, locale_t);
wint_t btowc_l(int, locale_t);
int wctob_l(wint_t, locale_t);
size_t mbrlen_l(const char *, size_t, mbstate_t *, locale_t);
size_t mbrtowc_l(wchar_t *, const char *, size_t, mbstate_t *, locale_t);
size_t mbsnrtowcs_l(wchar_t *, const char **, size_t, size_t, mbstate_t *, locale_t);
size_t mbsrtowcs_l(wchar_t *, const char **, size_t, mbstate_t *, locale_t);
size_t wcrtomb_l(char *, wchar_t, mbstate_t *, locale_t);
size_t wcsnrtombs_l(char *, const wchar_t **, size_t, size_t, mbstate_t *, locale_t);
int mbtowc_l(wchar_t *, const char *, size_t, locale_t);
size_t mbstowcs_l(wchar_t *, const char *, size_t, locale_t);
size_t wcstombs_l(char *, const wchar_t *, size_t, locale_t);
int wcscoll_l(const wchar_t *, const wchar_t *, locale_t);
size_t wcsxfrm_l(wchar_t *, const wchar_t *, size_t, locale_t);
struct lconv *localeconv_l(locale_t);
int ___mb_cur_max_l(locale_t);
#ifdef __cplusplus
}
#endif

#endif
