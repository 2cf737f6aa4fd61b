# Configures the project as a Mac build would be, on Linux, so that the compile commands it
# writes name exactly the files and flags a Mac compiles. Nothing is built or linked from it:
# the tools a Mac build runs only when installing stand in by name, and the host's Qt and
# GoogleTest provide the headers. The compilers come from the command line.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(CMAKE_CXX_COMPILER_TARGET arm64-apple-macos)
set(CMAKE_OBJCXX_COMPILER_TARGET arm64-apple-macos)
set(CMAKE_OSX_SYSROOT / CACHE PATH "")
# No linker for Mach-O here: the compiler checks build static libraries only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_INSTALL_NAME_TOOL true CACHE FILEPATH "")
set(MACDEPLOYQT true CACHE FILEPATH "")
set(CODESIGN true CACHE FILEPATH "")
# Qt's Gui package looks for the OpenGL framework on Apple systems; only its name is linked.
set(OPENGL_gl_LIBRARY OpenGL CACHE STRING "")
set(OPENGL_INCLUDE_DIR /usr/include CACHE PATH "")
