# Each library of the program shows its dependents its own headers and nothing else: its folder
# is linked into an include directory of its own in the build tree, so "core/Titles.h" resolves
# for whoever links core, and "ui/EntryView.h" does not.

# The folder of per-system sources that the build picks (platform/appkit/System.h), for the
# systems it has one for: mac on macOS, linux on Linux. Any other system needs a folder of its
# own first.
if(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
    set(BRINDLEPAD_SYSTEM mac)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(BRINDLEPAD_SYSTEM linux)
else()
    message(FATAL_ERROR "Brindlepad builds for Linux and macOS; ${CMAKE_SYSTEM_NAME} has no "
                        "folder of its own in platform/appkit/ (see platform/appkit/System.h)")
endif()

# brindlepad_public_headers(target folder): folder is relative to the project's root, such as
# "core" or "platform/foundation".
function(brindlepad_public_headers target folder)
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${folder})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
