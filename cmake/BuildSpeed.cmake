# What keeps a build of the whole tree quick without changing what it
# checks: a fast linker where the machine has one (mold, else lld), and, when
# asked, debug information as line tables only (-g1): backtraces and the
# sanitizers' reports keep their files and lines, a debugger loses the local
# variables, and compiling and linking take a quarter less.
option(MORVA_LINE_TABLES "Debug information as line tables only (-g1), for quicker builds" OFF)
if(MORVA_LINE_TABLES)
  # Comes after the build type's -g on the command line, so it wins.
  add_compile_options(-g1)
endif()

option(MORVA_FAST_LINKER "Link with mold or lld where the machine has one" ON)
if(MORVA_FAST_LINKER AND NOT WIN32)
  include(CheckLinkerFlag)
  foreach(linker mold lld)
    check_linker_flag(CXX -fuse-ld=${linker} MORVA_LINKER_${linker})
    if(MORVA_LINKER_${linker})
      add_link_options(-fuse-ld=${linker})
      break()
    endif()
  endforeach()
endif()
