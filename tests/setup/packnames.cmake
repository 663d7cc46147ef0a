# Packs files named outside code page 1252 (Greek, Cyrillic, Chinese) beside names inside it
# with Info-ZIP zip under a UTF-8 locale, as a vendor on Linux would:
#   cmake -DOUT=<archive> -P packnames.cmake
# The tree is made next to the archive (OUT.tree); the test cannot run Linux tools.
if(NOT DEFINED OUT)
  message(FATAL_ERROR "packnames: OUT not given")
endif()
find_program(ZIP zip REQUIRED)
set(tree "${OUT}.tree")
file(REMOVE_RECURSE "${tree}")
file(REMOVE "${OUT}")
file(WRITE "${tree}/Ελληνικά.txt" "Greek")
file(WRITE "${tree}/Кириллица/файл.txt" "Cyrillic")
file(WRITE "${tree}/漢字/說明.txt" "Chinese")
file(WRITE "${tree}/Größe €.txt" "code page 1252")
file(WRITE "${tree}/readme.txt" "ASCII")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 "${ZIP}" -q -r -X "${OUT}" .
                WORKING_DIRECTORY "${tree}" RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "packnames: packing ${tree} failed")
endif()
