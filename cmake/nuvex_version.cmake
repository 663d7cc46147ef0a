# What Windows shows in the properties of setup.exe and its language libraries (the version
# resource) and the identity of setup.exe's manifest, from build settings. Writes
# ${NUVEX_GENERATED_DIR}/nuvexversion.h for the resource scripts (lang/versioninfo.rc).
set(NUVEX_PRODUCT_NAME "NuVex Setup" CACHE STRING "Product name in the version resources")
set(NUVEX_COMPANY_NAME "NuVex" CACHE STRING "Company name in the version resources")
set(NUVEX_FILE_DESCRIPTION "NuVex Setup" CACHE STRING "File description of setup.exe")
set(NUVEX_FILE_VERSION "1.0.0.0" CACHE STRING
    "File version of setup.exe and its libraries and the manifest's version (four numbers)")
set(NUVEX_PRODUCT_VERSION "1.0.0.0" CACHE STRING "Product version (four numbers)")
set(NUVEX_COPYRIGHT "Copyright (C) NuVex" CACHE STRING "Copyright notice in the version resources")

foreach(setting NUVEX_FILE_VERSION NUVEX_PRODUCT_VERSION)
  if(NOT ${setting} MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "${setting} must be four numbers separated by dots, not \"${${setting}}\"")
  endif()
  foreach(part 1 2 3 4)
    if(CMAKE_MATCH_${part} GREATER 65535)
      message(FATAL_ERROR "${setting}: each number must be at most 65535")
    endif()
  endforeach()
  string(REPLACE "." "," ${setting}_NUMBERS "${${setting}}")
endforeach()

# Texts inside resource-script strings: a double quote is written twice; in the manifest's
# XML the five markup characters are entities.
foreach(setting NUVEX_PRODUCT_NAME NUVEX_COMPANY_NAME NUVEX_FILE_DESCRIPTION NUVEX_COPYRIGHT)
  string(REPLACE "\"" "\"\"" ${setting}_RC "${${setting}}")
  string(REPLACE "&" "&amp;" xml "${${setting}}")
  string(REPLACE "<" "&lt;" xml "${xml}")
  string(REPLACE ">" "&gt;" xml "${xml}")
  string(REPLACE "\"" "&quot;" xml "${xml}")
  string(REPLACE "'" "&apos;" ${setting}_XML "${xml}")
endforeach()

set(NUVEX_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
# Two manifests of one program: setup.exe asks for administrator rights, setupuser.exe (shipped
# as setup.exe for a product installed per user, InstallScope user or ask) runs with the rights
# of whoever starts it.
set(NUVEX_MANIFEST "${NUVEX_GENERATED_DIR}/setup.exe.manifest")
set(NUVEX_EXECUTION_LEVEL requireAdministrator)
configure_file("${CMAKE_SOURCE_DIR}/setup/setup.exe.manifest.in" "${NUVEX_MANIFEST}" @ONLY)
set(NUVEX_USER_MANIFEST "${NUVEX_GENERATED_DIR}/setupuser.exe.manifest")
set(NUVEX_EXECUTION_LEVEL asInvoker)
configure_file("${CMAKE_SOURCE_DIR}/setup/setup.exe.manifest.in" "${NUVEX_USER_MANIFEST}" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/cmake/nuvexversion.h.in"
               "${NUVEX_GENERATED_DIR}/nuvexversion.h" @ONLY)
