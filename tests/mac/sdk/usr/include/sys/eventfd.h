// Linux only: Darwin has no <sys/eventfd.h>.
#error "<sys/eventfd.h> is Linux's; Darwin has no such header"
