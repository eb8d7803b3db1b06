# Warnings: every target is built with -Wall -Wextra. The programs, libraries and plug-ins that ship
# are compiled through cmake/record-warnings.sh, which keeps what the compiler warned about an object
# beside it; the test command and CI refuse a build that holds any (scripts/check-warnings.sh), so a
# new warning stops them there rather than piling up, while a user's or packager's build, whatever its
# optimisation, only shows them, since compilers also warn falsely at higher levels. The compile
# flags are the same either way, so the run command and the test command share one build and
# neither recompiles what the other compiled.

add_compile_options(-Wall -Wextra)

# Sets <out> to every compiled target defined in <dir> and the folders below it.
function(_tessaly_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _tessaly_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# tessaly_record_warnings(<folders...>): compiles every target whose source folder is one of these or
# lies below one through cmake/record-warnings.sh, in front of any launcher the build already uses
# (such as a compiler cache); run once every target exists.
function(tessaly_record_warnings)
  set(roots "")
  foreach(folder IN LISTS ARGN)
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "tessaly_record_warnings: no folder ${folder}")
    endif()
    list(APPEND roots ${CMAKE_SOURCE_DIR}/${folder})
  endforeach()
  set(recorder ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/record-warnings.sh)
  _tessaly_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(root IN LISTS roots)
      cmake_path(IS_PREFIX root "${source_dir}" NORMALIZE below)
      if(below)
        foreach(lang C CXX)
          get_target_property(launcher ${target} ${lang}_COMPILER_LAUNCHER)
          if(NOT launcher)
            set(launcher "")
          endif()
          set_property(TARGET ${target} PROPERTY ${lang}_COMPILER_LAUNCHER /bin/sh ${recorder} ${launcher})
        endforeach()
        break()
      endif()
    endforeach()
  endforeach()
endfunction()
