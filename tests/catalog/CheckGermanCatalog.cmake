# Checks the shipped German catalogue against the texts the program translates:
#  1. every text that app/, panels/ and toolkit/ pass to Translate, TranslateWithNumbers or mark
#     with wxTRANSLATE has a translation in data/Translation/German.po;
#  2. so has every text of the shipped data files that reaches Translate: the item labels and
#     descriptions of the device type files and the demonstrations' titles, as the program
#     reads them (listed by the tool catalog-data-texts);
#  3. the catalogue passes msgfmt's format checks;
#  4. the committed German.mo is what German.po compiles to, so the program shows what the
#     .po file says.
# Run as: cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -DDATA_TEXTS=<tool>
#         -DXGETTEXT=... -DMSGMERGE=... -DMSGATTRIB=... -DMSGFMT=... -P CheckGermanCatalog.cmake
#
# With -DDATA_DIR=<folder> -DEXPECT=<file> it checks only that folder's data files against the
# catalogue and passes when the texts the catalogue lacks are exactly the lines of the file, in
# any order: a check of the check.

file(MAKE_DIRECTORY "${WORK_DIR}")
set(po "${SOURCE_DIR}/data/Translation/German.po")
set(mo "${SOURCE_DIR}/data/Translation/German.mo")
if(NOT DEFINED DATA_DIR)
  set(DATA_DIR "${SOURCE_DIR}/data")
endif()

# missing_texts(<template> <out>): the texts of the template that German.po lacks or leaves
# untranslated, each as "<where it is used>: <text>" (the text as the template writes it).
# A translation marked fuzzy counts as none: the program does not show it.
function(missing_texts template out)
  get_filename_component(name "${template}" NAME_WE)
  execute_process(COMMAND "${MSGATTRIB}" --clear-fuzzy --empty --no-wrap
                          -o "${WORK_DIR}/German-firm.po" "${po}"
                  RESULT_VARIABLE rc ERROR_VARIABLE report)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "msgattrib could not read German.po:\n${report}")
  endif()
  execute_process(COMMAND "${MSGMERGE}" --quiet --no-fuzzy-matching --no-wrap
                          -o "${WORK_DIR}/${name}-merged.po" "${WORK_DIR}/German-firm.po"
                          "${template}"
                  RESULT_VARIABLE rc ERROR_VARIABLE report)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "msgmerge could not read ${template}:\n${report}")
  endif()
  execute_process(COMMAND "${MSGATTRIB}" --untranslated --no-obsolete --no-wrap
                          "${WORK_DIR}/${name}-merged.po"
                  OUTPUT_VARIABLE untranslated RESULT_VARIABLE rc ERROR_VARIABLE report)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "msgattrib could not read the merged catalogue:\n${report}")
  endif()
  # Entries are separated by blank lines; a text may run on over several quoted lines.
  string(REPLACE ";" "\\;" untranslated "${untranslated}")
  string(REPLACE "\n\n" ";" entries "${untranslated}")
  set(found "")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "(^|\n)msgid (\"[^\n]*\"(\n\"[^\n]*\")*)" id "${entry}")
    if(NOT id)
      continue()
    endif()
    string(REGEX REPLACE "\"\n\"" "" text "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" text "${text}")
    if(text STREQUAL "")
      continue() # the header
    endif()
    # Where it is used: its first place and how many more, or what the template says of it.
    string(REGEX MATCHALL "#: [^\n]*" references "${entry}")
    string(REPLACE "#: " "" references "${references}")
    string(REPLACE " " ";" references "${references}")
    list(LENGTH references count)
    if(count EQUAL 0)
      string(REGEX MATCH "#\\. ([^\n]*)" comment "${entry}")
      set(where "${CMAKE_MATCH_1}")
    else()
      list(GET references 0 where)
      if(count GREATER 1)
        math(EXPR more "${count} - 1")
        string(APPEND where " and ${more} more")
      endif()
    endif()
    list(APPEND found "${where}: ${text}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The data files' texts.
execute_process(COMMAND "${DATA_TEXTS}" "${DATA_DIR}" "${WORK_DIR}/data-texts.pot"
                RESULT_VARIABLE rc ERROR_VARIABLE report)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The data files' texts could not be listed:\n${report}")
endif()
missing_texts("${WORK_DIR}/data-texts.pot" data_missing)

if(DEFINED EXPECT)
  file(STRINGS "${EXPECT}" expected)
  list(SORT expected)
  list(SORT data_missing)
  if(NOT data_missing STREQUAL expected)
    string(REPLACE ";" "\n  " got "${data_missing}")
    string(REPLACE ";" "\n  " want "${expected}")
    message(FATAL_ERROR "The check found in ${DATA_DIR}:\n  ${got}\nand should have found:\n  ${want}")
  endif()
  return()
endif()

# The sources' texts.
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/app/*.cpp" "${SOURCE_DIR}/app/*.h"
     "${SOURCE_DIR}/panels/*.cpp" "${SOURCE_DIR}/panels/*.h"
     "${SOURCE_DIR}/toolkit/*.cpp" "${SOURCE_DIR}/toolkit/*.h")
list(SORT sources)
string(REPLACE ";" "\n" list_text "${sources}")
file(WRITE "${WORK_DIR}/sources.txt" "${list_text}\n")

execute_process(
  COMMAND "${XGETTEXT}" --language=C++ --from-code=UTF-8 --omit-header
          --keyword= --keyword=Translate --keyword=TranslateWithNumbers --keyword=wxTRANSLATE
          --directory=${SOURCE_DIR} --files-from=${WORK_DIR}/sources.txt
          --output=${WORK_DIR}/source-texts.pot
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "xgettext could not read the sources")
endif()
if(NOT EXISTS "${WORK_DIR}/source-texts.pot")
  message(FATAL_ERROR "xgettext found no texts passed to translation")
endif()
missing_texts("${WORK_DIR}/source-texts.pot" source_missing)

set(missing ${source_missing} ${data_missing})
if(missing)
  string(REPLACE ";" "\n  " report "${missing}")
  message(FATAL_ERROR "German.po lacks texts the program translates:\n  ${report}")
endif()

execute_process(COMMAND "${MSGFMT}" --check -o "${WORK_DIR}/German.mo" "${po}"
                RESULT_VARIABLE rc ERROR_VARIABLE report)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "German.po does not compile:\n${report}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK_DIR}/German.mo" "${mo}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "German.mo is out of date: run 'msgfmt --check -o German.mo German.po' "
                      "in data/Translation and commit both files")
endif()
