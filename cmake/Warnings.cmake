# Warnings: every target is built with -Wall -Wextra. With TESSALY_WERROR (the test command and CI
# turn it on) the programs, libraries and plug-ins that ship are built with warnings as errors, so
# a new warning stops the build there rather than piling up; a user's or packager's build, whatever
# its optimisation, only shows them, since compilers also warn falsely at higher levels.

add_compile_options(-Wall -Wextra)
option(TESSALY_WERROR "Treat warnings as errors in the programs, libraries and plug-ins" OFF)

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

# tessaly_warnings_as_errors(<folders...>): with TESSALY_WERROR, -Werror for every compiled target
# whose source folder is one of these or lies below one; run once every target exists.
function(tessaly_warnings_as_errors)
  if(NOT TESSALY_WERROR)
    return()
  endif()
  set(roots "")
  foreach(folder IN LISTS ARGN)
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "tessaly_warnings_as_errors: no folder ${folder}")
    endif()
    list(APPEND roots ${CMAKE_SOURCE_DIR}/${folder})
  endforeach()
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
        target_compile_options(${target} PRIVATE -Werror)
        break()
      endif()
    endforeach()
  endforeach()
endfunction()
