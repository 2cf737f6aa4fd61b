// Linux only: Darwin has no <sys/sysinfo.h>.
#error "<sys/sysinfo.h> is Linux's; Darwin has no such header"
