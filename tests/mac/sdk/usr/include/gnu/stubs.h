// glibc's list of functions it only pretends to have, chosen by processor; nothing here uses it.
