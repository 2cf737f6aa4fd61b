# Each library of the program shows its dependents its own headers and nothing else: its folder
# is linked into an include directory of its own in the build tree, so "core/Titles.h" resolves
# for whoever links core, and "ui/EntryView.h" does not.

# Which per-system sources the build picks: Mac on Apple systems, Linux on every other.
if(APPLE)
    set(BRINDLEPAD_SYSTEM Mac)
else()
    set(BRINDLEPAD_SYSTEM Linux)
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
