// Linux only: Darwin has no <sys/timerfd.h>.
#error "<sys/timerfd.h> is Linux's; Darwin has no such header"
