// Linux only: Darwin has no <sys/inotify.h>.
#error "<sys/inotify.h> is Linux's; Darwin has no such header"
