# tarvelix_include_root(TARGET FOLDER...): the headers of TARGET are included by their folder,
# as "FOLDER/name.h". Its include root in the build tree holds those folders of src/ alone (as
# links), and the target offers that root to whatever links it: so a target sees the headers of
# the targets it links, and none of the layers above it.
function(tarvelix_include_root target)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${ARGN})
    if(NOT IS_SYMLINK ${root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()

# tarvelix_uses_platform(TARGET): TARGET is written against the platform interface
# (platform/platform.h) without linking a machine, which the program that links it chooses.
function(tarvelix_uses_platform target)
  target_include_directories(${target} PRIVATE
                             $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include-roots/tarvelix_platform_pc>)
endfunction()
