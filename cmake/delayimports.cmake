# Delay-load import libraries for the system libraries that a program needs only on some paths
# (the mail's sockets, the links' and the firewall's COM, the shell's folder calls): their
# functions are resolved at the first call by framework/osys/delayload.cpp, from the system
# folder, instead of the loader mapping each library at every start. Each library's functions
# are listed here once, with their stack size ("socket@12"); dlltool makes the import library
# from that list. A function a program calls that is not listed is imported as before through
# the library's ordinary import library (linked after this one), and tests/setup's import
# check then finds the library in setup.exe's import table.
#   nuvex_delay_imports(TARGET LIBRARY FUNCTION...)
find_program(NUVEX_DLLTOOL NAMES ${CMAKE_DLLTOOL} i686-w64-mingw32-dlltool REQUIRED)

function(nuvex_delay_imports target library)
  set(dir ${CMAKE_BINARY_DIR}/delayimports)
  set(def ${dir}/${library}.def)
  set(out ${dir}/lib${library}_delay.a)
  string(REPLACE ";" "\n  " exports "${ARGN}")
  file(MAKE_DIRECTORY ${dir})
  file(CONFIGURE OUTPUT ${def} CONTENT "LIBRARY ${library}.dll\nEXPORTS\n  ${exports}\n" @ONLY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${NUVEX_DLLTOOL} -k --input-def ${def} --dllname ${library}.dll --output-delaylib ${out}
    DEPENDS ${def} COMMENT "Delay-load import library for ${library}.dll" VERBATIM)
  add_custom_target(nuvex_delay_${library} DEPENDS ${out})
  add_dependencies(${target} nuvex_delay_${library})
  target_link_libraries(${target} PUBLIC ${out})
  # The linker leaves out the small code stub of a function that is reached only through its
  # import-table entry (a call through a declaration marked as imported), and the entry then
  # points nowhere: each listed function is therefore named as needed, which keeps its stub.
  # The resolver lives in the framework library and is named so too, since only the import
  # libraries that follow that library on the link line refer to it.
  list(TRANSFORM ARGN PREPEND "LINKER:-u,_" OUTPUT_VARIABLE keep)
  target_link_options(${target} INTERFACE ${keep} "LINKER:-u,___delayLoadHelper2@8")
endfunction()
