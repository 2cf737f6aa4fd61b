// Linux only: Darwin has no <malloc.h>.
#error "<malloc.h> is Linux's; Darwin has no such header"
