// Linux only: Darwin has no <sys/signalfd.h>.
#error "<sys/signalfd.h> is Linux's; Darwin has no such header"
