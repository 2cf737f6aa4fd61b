// Linux only: Darwin has no <sys/epoll.h>.
#error "<sys/epoll.h> is Linux's; Darwin has no such header"
