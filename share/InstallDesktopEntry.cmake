# Installs the desktop entry, run by `cmake --install` once the prefix is known. In the system's
# prefixes, whose bin folders are on every session's PATH, the entry names the program by its
# name; anywhere else (~/.local, /opt/...) by its absolute path, which a launcher finds whatever
# the PATH of the session that started it.
# Set beforehand: BRINDLEPAD_DESKTOP_ENTRY (the entry as written, with Exec=brindlepad),
# BRINDLEPAD_BINDIR, BRINDLEPAD_DATADIR and BRINDLEPAD_STAGING (a folder of the build).
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${CMAKE_INSTALL_PREFIX}")

if(prefix STREQUAL "/usr" OR prefix STREQUAL "/usr/local")
    set(command brindlepad)
else()
    if(IS_ABSOLUTE "${BRINDLEPAD_BINDIR}")
        set(program "${BRINDLEPAD_BINDIR}/brindlepad")
    else()
        set(program "${prefix}/${BRINDLEPAD_BINDIR}/brindlepad")
    endif()
    # A literal % is written %% (a single one starts a field code).
    string(REPLACE "%" "%%" command "${program}")
    if(NOT command MATCHES "^[A-Za-z0-9/._+%-]+$")
        # Quoted, where ", `, $ and \ take a backslash; then the entry's own string escaping
        # doubles every backslash.
        string(REPLACE "\\" "\\\\" command "${command}")
        string(REPLACE "\"" "\\\"" command "${command}")
        string(REPLACE "`" "\\`" command "${command}")
        string(REPLACE "$" "\\$" command "${command}")
        string(REPLACE "\\" "\\\\" command "${command}")
        set(command "\"${command}\"")
    endif()
endif()

file(READ "${BRINDLEPAD_DESKTOP_ENTRY}" entry)
string(FIND "${entry}" "\nExec=brindlepad\n" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${BRINDLEPAD_DESKTOP_ENTRY} has no line Exec=brindlepad")
endif()
string(REPLACE "\nExec=brindlepad\n" "\nExec=${command}\n" entry "${entry}")

# One staged copy per prefix, so that installs to several prefixes at once do not meet.
string(MD5 tag "${prefix}")
get_filename_component(name "${BRINDLEPAD_DESKTOP_ENTRY}" NAME)
set(staged "${BRINDLEPAD_STAGING}/${tag}/${name}")
file(WRITE "${staged}" "${entry}")
if(IS_ABSOLUTE "${BRINDLEPAD_DATADIR}")
    set(applications "${BRINDLEPAD_DATADIR}/applications")
else()
    set(applications "${prefix}/${BRINDLEPAD_DATADIR}/applications")
endif()
file(INSTALL DESTINATION "${applications}" TYPE FILE FILES "${staged}")
