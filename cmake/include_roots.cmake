# tarvelix_include_root(TARGET PATH...): the headers of TARGET are included by their path from
# src/, as "FOLDER/name.h" or "FOLDER/SUBFOLDER/name.h". Its include root in the build tree
# holds those folders or headers of src/ alone (as links), and the target offers that root to
# whatever links it: so a target sees the headers of the targets it links, and none of the
# layers above it, nor the folders beside its own (one machine's of another's).
function(tarvelix_include_root target)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(path ${ARGN})
    set(link ${root}/${path})
    get_filename_component(parent ${link} DIRECTORY)
    # A folder that an earlier layout linked whole gives way to a folder of links.
    if(IS_SYMLINK ${parent})
      file(REMOVE ${parent})
    endif()
    file(MAKE_DIRECTORY ${parent})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} linked)
      if(NOT linked STREQUAL "${PROJECT_SOURCE_DIR}/src/${path}")
        file(REMOVE ${link})
      endif()
    endif()
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${path} ${link} SYMBOLIC)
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
