# cmake -DFOLDER=<folder> -DSOURCE_DIR=<dir> -DFLOORS_DIR=<dir> -DROOTS=<include dirs> -DSTAMP=<file>
#       -P VornFloorCheck.cmake
# Fails when a header or source of FOLDER includes a header of a folder it does not see: one on a
# floor above, beside it, or below but not linked. The compiler would fail too, but only for the
# headers a source of the folder includes, and without naming the rule.
cmake_minimum_required(VERSION 3.25)

# What the folder sees: the folders its include roots link to (floors/<target>/<folder>).
set(visible "")
foreach(root ${ROOTS})
  string(FIND "${root}" "${FLOORS_DIR}/" at)
  if(NOT at EQUAL 0)
    continue()
  endif()
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  foreach(entry ${entries})
    if(IS_SYMLINK ${root}/${entry})
      list(APPEND visible ${entry})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES visible)

file(GLOB_RECURSE files ${SOURCE_DIR}/${FOLDER}/*.h ${SOURCE_DIR}/${FOLDER}/*.cpp)
set(faults "")
foreach(file ${files})
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    # Only headers of this source tree are checked; anything else is the compiler's to find.
    if(NOT EXISTS ${SOURCE_DIR}/${header})
      continue()
    endif()
    set(seen FALSE)
    foreach(folder ${visible})
      string(FIND "${header}" "${folder}/" at)
      if(at EQUAL 0)
        set(seen TRUE)
        break()
      endif()
    endforeach()
    if(NOT seen)
      file(RELATIVE_PATH where ${SOURCE_DIR} ${file})
      string(APPEND faults "  ${where} includes \"${header}\"\n")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN visible ", " seen_list)
  message(FATAL_ERROR "${FOLDER} includes a folder it does not link:\n${faults}"
    "${FOLDER} sees ${seen_list}. A folder includes only itself and the folders below it that its "
    "CMakeLists.txt links (target_link_libraries); a folder on its own floor or above is never linked.")
endif()
file(TOUCH ${STAMP})
