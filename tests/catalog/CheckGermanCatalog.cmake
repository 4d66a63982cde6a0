# Checks the shipped German catalogue against the sources:
#  1. every text that app/, panels/ and toolkit/ pass to Translate, TranslateWithNumbers or mark
#     with wxTRANSLATE has a translation in data/Translation/German.po;
#  2. the catalogue passes msgfmt's format checks;
#  3. the committed German.mo is what German.po compiles to, so the program shows what the
#     .po file says.
# Run as: cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -DXGETTEXT=... -DMSGCMP=...
#         -DMSGFMT=... -P CheckGermanCatalog.cmake

file(MAKE_DIRECTORY "${WORK_DIR}")
set(po "${SOURCE_DIR}/data/Translation/German.po")
set(mo "${SOURCE_DIR}/data/Translation/German.mo")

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
          --output=${WORK_DIR}/used.pot
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "xgettext could not read the sources")
endif()
if(NOT EXISTS "${WORK_DIR}/used.pot")
  message(FATAL_ERROR "xgettext found no texts passed to translation")
endif()

# msgcmp reports every used text that the catalogue lacks or leaves untranslated.
execute_process(COMMAND "${MSGCMP}" "${po}" "${WORK_DIR}/used.pot"
                RESULT_VARIABLE rc ERROR_VARIABLE report)
string(REGEX REPLACE "[^\n]*warning: this message is not used\n" "" report "${report}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "German.po lacks texts the program translates:\n${report}")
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
