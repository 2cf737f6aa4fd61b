# Each library of the program shows its dependents its own headers and nothing else: its folder
# is linked into an include directory of its own in the build tree, so "core/Titles.h" resolves
# for whoever links core, and "ui/EntryView.h" does not.

# The folder of per-system sources that the build picks (platform/appkit/System.h): mac on
# Apple systems, linux on every other.
if(APPLE)
    set(BRINDLEPAD_SYSTEM mac)
else()
    set(BRINDLEPAD_SYSTEM linux)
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
