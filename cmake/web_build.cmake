# The browser build (preset web, with emscripten): every program but the page's game is a
# Node program with the real file system, so the tools make the data files and
# tarvelix-headless runs as natively. zlib and libpng: Debian ships them as native
# libraries only, so this build compiles Debian's own sources (fetched by
# scripts/web-sources) to WebAssembly, under the name the native build finds libpng by.
# A target with the property TARVELIX_PAGE is the page's instead.
define_property(TARGET PROPERTY TARVELIX_PAGE BRIEF_DOCS "Built for the page, not for Node"
                FULL_DOCS "A WebAssembly program that a browser page runs.")
# Machines are linked whole (see src/platform); CMake 3.25 knows no such feature for
# emscripten, whose linker takes the usual flags.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>"
    "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
# emscripten's linker runs its JavaScript optimiser under Node, which needs Debian's acorn
# module from /usr/share/nodejs; the build names that folder itself, so that a plain cmake
# --build, without the preset's environment, links too.
find_path(TARVELIX_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
          NO_CMAKE_FIND_ROOT_PATH
          DOC "The folder of Node modules that emscripten's tools need (acorn)")
if(NOT TARVELIX_NODE_MODULES)
  message(FATAL_ERROR "emscripten's tools need the Node module acorn (Debian: node-acorn)")
endif()
foreach(language C CXX)
  set(CMAKE_${language}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env
      NODE_PATH=${TARVELIX_NODE_MODULES})
endforeach()
# Bulk memory makes memcpy and memset WebAssembly's own instructions: without it, each
# copy of 512 bytes or more calls out to JavaScript (the picture's 64 KB windows every
# frame). Its vectors let the compiler vectorise loops as it does natively. Node 18 and the
# browsers of the last years have both.
add_compile_options(-mbulk-memory -msimd128)
add_link_options(-mbulk-memory -msimd128)
set(node_program "$<NOT:$<BOOL:$<TARGET_PROPERTY:TARVELIX_PAGE>>>")
# Node programs carry their WebAssembly inside the script: Node 20's fetch cannot load the
# separate file from a path, as emscripten 3.1.6 tries to.
add_link_options(-sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
                 "$<${node_program}:-sENVIRONMENT=node>" "$<${node_program}:-sNODERAWFS=1>"
                 "$<${node_program}:-sSINGLE_FILE=1>"
                 "$<${node_program}:-sEXPORTED_FUNCTIONS=[_main,_umask]>"
                 "$<${node_program}:SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/web_node.js>")

set(TARVELIX_WEB_SOURCES "${CMAKE_SOURCE_DIR}/build/web-sources" CACHE PATH
    "Where scripts/web-sources put the sources of zlib and libpng")
set(zlib_dir ${TARVELIX_WEB_SOURCES}/zlib)
set(png_dir ${TARVELIX_WEB_SOURCES}/libpng)
if(NOT EXISTS ${zlib_dir}/deflate.c OR NOT EXISTS ${png_dir}/pngwrite.c)
  message(FATAL_ERROR "The sources of zlib and libpng are missing from ${TARVELIX_WEB_SOURCES}: "
                      "run scripts/web-sources")
endif()

set(zlib_files adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast
               inflate inftrees trees uncompr zutil)
list(TRANSFORM zlib_files PREPEND ${zlib_dir}/)
list(TRANSFORM zlib_files APPEND .c)
add_library(web_zlib STATIC ${zlib_files})
target_include_directories(web_zlib SYSTEM PUBLIC ${zlib_dir})
target_compile_definitions(web_zlib PRIVATE HAVE_UNISTD_H)
target_compile_options(web_zlib PRIVATE -w)

set(png_files png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset
              pngtrans pngwio pngwrite pngwtran pngwutil)
list(TRANSFORM png_files PREPEND ${png_dir}/)
list(TRANSFORM png_files APPEND .c)
# The configuration libpng's own build makes by default, without the platform's SIMD code.
set(png_config ${CMAKE_BINARY_DIR}/web-png-config)
configure_file(${png_dir}/scripts/pnglibconf.h.prebuilt ${png_config}/pnglibconf.h COPYONLY)
add_library(web_png STATIC ${png_files})
target_include_directories(web_png SYSTEM PUBLIC ${png_dir} ${png_config})
target_compile_definitions(web_png PRIVATE PNG_ARM_NEON_OPT=0 PNG_INTEL_SSE_OPT=0
                                           PNG_MIPS_MSA_OPT=0 PNG_POWERPC_VSX_OPT=0)
target_compile_options(web_png PRIVATE -w)
target_link_libraries(web_png PUBLIC web_zlib)
add_library(PNG::PNG ALIAS web_png)
