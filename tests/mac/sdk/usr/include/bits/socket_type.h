// Darwin's socket types, in place of glibc's: the same numbers, but no SOCK_CLOEXEC or
// SOCK_NONBLOCK to add to them (on a Mac those are set with fcntl() once the socket exists).
#ifndef BITS_SOCKET_TYPE_H
#define BITS_SOCKET_TYPE_H

#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define SOCK_RAW 3
#define SOCK_RDM 4
#define SOCK_SEQPACKET 5

#endif
