# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Removes what `cmake --install` wrote, as listed in MANIFEST (install_manifest.txt), and then the
# game's own folders (those with a "vantresk" in their path) that are left empty. Shared folders
# such as share/icons stay. Run by the uninstall target: cmake --build BUILD_DIR --target uninstall
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to remove: ${MANIFEST} does not exist (was it installed?)")
endif()
file(STRINGS "${MANIFEST}" files)
set(dirs)
foreach(file IN LISTS files)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
  get_filename_component(dir "${path}" DIRECTORY)
  while(dir MATCHES "/vantresk(/|$)")
    list(APPEND dirs "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
# Deepest first, so that a folder is empty by the time it is looked at.
list(REMOVE_DUPLICATES dirs)
list(SORT dirs ORDER DESCENDING)
foreach(dir IN LISTS dirs)
  file(GLOB left "${dir}/*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    message(STATUS "Removing ${dir}")
    file(REMOVE_RECURSE "${dir}")
  endif()
endforeach()
