# Assembles the demo product's installer folder the way tools/package does, without
# setup.exe and its libraries (the test copies those from the build's bin folder):
#   cmake -DPRODUCT=<product folder> -DOUT=<folder> -P packdemo.cmake
# OUT receives setup.cfg, setup.fil (files/ packed with Info-ZIP zip -r -X, members relative
# with "/" separators), the licence files present, the advertisement file that Advertise
# names, and members.txt: the archive's members in listing order, one a line (unzip -Z1).
foreach(var PRODUCT OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "packdemo: ${var} not given")
  endif()
endforeach()
find_program(ZIP zip REQUIRED)
find_program(UNZIP unzip REQUIRED)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${ZIP}" -q -r -X "${OUT}/setup.fil" .
                WORKING_DIRECTORY "${PRODUCT}/files" RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "packdemo: packing ${PRODUCT}/files failed")
endif()
execute_process(COMMAND "${UNZIP}" -Z1 "${OUT}/setup.fil" OUTPUT_FILE "${OUT}/members.txt"
                RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "packdemo: listing ${OUT}/setup.fil failed")
endif()
file(COPY "${PRODUCT}/setup.cfg" DESTINATION "${OUT}")
foreach(licence LICENSE.TXT LICENSEFR.TXT LIZENZ.TXT)
  if(EXISTS "${PRODUCT}/${licence}")
    file(COPY "${PRODUCT}/${licence}" DESTINATION "${OUT}")
  endif()
endforeach()
file(STRINGS "${PRODUCT}/setup.cfg" adverts REGEX "^Advertise(\\.[A-Za-z]+)?=.")
foreach(line IN LISTS adverts)
  string(REGEX REPLACE "^[^=]*=" "" advert "${line}")
  string(STRIP "${advert}" advert)
  file(COPY "${PRODUCT}/${advert}" DESTINATION "${OUT}")
endforeach()
