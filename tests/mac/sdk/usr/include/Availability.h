// The macOS version macros and API_AVAILABLE, as far as the program's code, Qt's headers and the
// AppKit declarations beside this file use them. The deployment target comes from the compiler
// (-mmacosx-version-min); the newest macOS whose calls may be named is that of the SDK the Mac
// build uses, 14.
#ifndef AVAILABILITY_H
#define AVAILABILITY_H

#define __MAC_10_13 101300
#define __MAC_10_14 101400
#define __MAC_10_15 101500
#define __MAC_11_0 110000
#define __MAC_12_0 120000
#define __MAC_13_0 130000
#define __MAC_14_0 140000
#define __MAC_NA 9999
#define __IPHONE_NA 99999
#define __TVOS_NA 99999
#define __WATCHOS_NA 99999

#define __MAC_OS_X_VERSION_MIN_REQUIRED __ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__
#define __MAC_OS_X_VERSION_MAX_ALLOWED __MAC_14_0

// API_AVAILABLE(macos(14.0)) or API_AVAILABLE(macos(14.0), ios(17.0)): one availability
// attribute per platform named.
#define __API_AVAILABLE_macos(version) __attribute__((availability(macos, introduced = version)))
#define __API_AVAILABLE_ios(version) __attribute__((availability(ios, introduced = version)))
#define __API_AVAILABLE_1(a) __API_AVAILABLE_##a
#define __API_AVAILABLE_2(a, b) __API_AVAILABLE_##a __API_AVAILABLE_##b
#define __API_AVAILABLE_PICK(_1, _2, name, ...) name
#define API_AVAILABLE(...)                                                                         \
    __API_AVAILABLE_PICK(__VA_ARGS__, __API_AVAILABLE_2, __API_AVAILABLE_1, unused)(__VA_ARGS__)

#endif
