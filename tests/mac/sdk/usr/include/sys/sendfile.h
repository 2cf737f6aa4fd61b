// Linux only: Darwin has no <sys/sendfile.h>.
#error "<sys/sendfile.h> is Linux's; Darwin has no such header"
