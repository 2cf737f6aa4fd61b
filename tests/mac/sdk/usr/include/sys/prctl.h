// Linux only: Darwin has no <sys/prctl.h>.
#error "<sys/prctl.h> is Linux's; Darwin has no such header"
